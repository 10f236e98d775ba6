// The viewer's offscreen OpenGL context, rendering into memory so that no
// display is needed: Mesa's OSMesa on Linux, a WGL context on a DIB section
// of a memory device context on Windows. A compatibility-profile context, so
// the fixed-function pipeline and client arrays of GL 1.x are there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orhost {
namespace viewer {

class GlContext {
 public:
  GlContext() = default;
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  ~GlContext();

  // Creates the context on first use, (re)sizes its colour buffer and makes
  // it current. False with pError when Mesa refuses.
  bool MakeCurrent(int pWidth, int pHeight, std::string& pError);
  bool IsCreated() const { return mContext != nullptr; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Waits for the frame and copies it out as RGB, top row first.
  void ReadRgbTopRowFirst(std::vector<std::uint8_t>& pRgb) const;
  void Destroy();

 private:
  void* mContext = nullptr;           // OSMesaContext; HGLRC
  std::vector<std::uint8_t> mBuffer;  // OSMesa's colour buffer
  void* mDevice = nullptr;            // HDC of the DIB section (Windows)
  void* mBitmap = nullptr;            // HBITMAP, bottom row first, BGRA
  void* mOldBitmap = nullptr;
  const std::uint8_t* mPixels = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

}  // namespace viewer
}  // namespace orhost
