// A software RGBA picture with the few primitives panels are drawn with.
// Everything clips to the picture and to the current clip rectangle.
#pragma once

#include <fbsdk/fbregions.h>

#include <cstdint>
#include <vector>

namespace orhost {
namespace panels {

struct Rgba {
  std::uint8_t r, g, b, a;
};

class Canvas {
 public:
  Canvas(int pWidth, int pHeight, Rgba pBackground);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Rows top first, four bytes a pixel.
  const std::vector<std::uint8_t>& Pixels() const { return mPixels; }
  Rgba At(int pX, int pY) const;

  void SetClip(const ORSDK2015::FBRegionRect& pClip);
  const ORSDK2015::FBRegionRect& Clip() const { return mClip; }
  void ResetClip();

  // Blends one pixel with a coverage of 0..255.
  void Blend(int pX, int pY, Rgba pColour, int pCoverage = 255);
  void Fill(const ORSDK2015::FBRegionRect& pRect, Rgba pColour);
  // A frame pWidth pixels thick inside pRect: pTopLeft on the top and left
  // sides, pBottomRight on the others (equal colours: a flat frame).
  // pRadius rounds the corners.
  void Frame(const ORSDK2015::FBRegionRect& pRect, int pWidth, Rgba pTopLeft, Rgba pBottomRight, float pRadius = 0.0f);
  // A filled triangle.
  void Triangle(float pX0, float pY0, float pX1, float pY1, float pX2, float pY2, Rgba pColour);
  // An RGBA picture scaled to fit pRect, keeping its shape, centred.
  void Picture(const ORSDK2015::FBRegionRect& pRect, const std::uint8_t* pRgba, int pWidth, int pHeight);
  // A line one pixel wide.
  void Line(int pX0, int pY0, int pX1, int pY1, Rgba pColour);

 private:
  int mWidth, mHeight;
  std::vector<std::uint8_t> mPixels;
  ORSDK2015::FBRegionRect mClip;
};

}  // namespace panels
}  // namespace orhost
