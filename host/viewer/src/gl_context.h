// The viewer's offscreen OpenGL context, rendering into memory so that no
// display is needed: Mesa's OSMesa on Linux, a WGL context on a DIB section
// of a memory device context on Windows. A compatibility-profile context, so
// the fixed-function pipeline and client arrays of GL 1.x are there.
#pragma once

#include <cstddef>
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

// A colour buffer of four bytes a pixel, bottom row first (as both contexts
// keep it; read directly, it sidesteps whatever pixel-pack state a
// manipulator left), into RGB top row first; pRed and pBlue: their bytes
// within a pixel.
inline void FlipToTopRowRgb(const std::uint8_t* pPixels, std::size_t pWidth, std::size_t pHeight, int pRed, int pBlue,
                            std::vector<std::uint8_t>& pRgb) {
  pRgb.resize(pWidth * pHeight * 3);
  if (!pPixels) return;
  for (std::size_t y = 0; y < pHeight; ++y) {
    const std::uint8_t* src = pPixels + (pHeight - 1 - y) * pWidth * 4;
    std::uint8_t* dst = pRgb.data() + y * pWidth * 3;
    for (std::size_t x = 0; x < pWidth; ++x) {
      dst[x * 3 + 0] = src[x * 4 + pRed];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + pBlue];
    }
  }
}

}  // namespace viewer
}  // namespace orhost
