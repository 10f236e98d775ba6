// One TrueType face baked at one pixel size (printable ASCII; other
// characters show as '?').
#pragma once

#include "canvas.h"

#include <memory>
#include <string>

namespace orhost {
namespace panels {

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // False with pError when the file cannot be read or is not a font.
  bool Load(const std::string& pPath, float pPixelHeight, std::string& pError);
  bool IsLoaded() const;
  int Measure(const std::string& pText) const;
  // Height from the top of the tallest letters to the baseline.
  int Ascent() const;
  int LineHeight() const;
  // pTop is the top of the line; clipped to the canvas's clip rectangle.
  void Draw(Canvas& pCanvas, int pX, int pTop, const std::string& pText, Rgba pColour) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// The panels' face: $ORHOST_FONT, else Roboto (fonts-roboto), else Arimo
// (fonts-croscore), else Roboto beside the program, else Roboto or Arial in
// the system's font folder. Empty with pError naming what was looked for.
std::string FindPanelFont(std::string& pError);

}  // namespace panels
}  // namespace orhost
