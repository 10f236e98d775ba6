#include "gl_context.h"

#include <GL/osmesa.h>
#include <GL/gl.h>

#include <cstring>

namespace orhost {
namespace viewer {

GlContext::~GlContext() { Destroy(); }

void GlContext::Destroy() {
  if (mContext) OSMesaDestroyContext(static_cast<OSMesaContext>(mContext));
  mContext = nullptr;
  mBuffer.clear();
  mWidth = mHeight = 0;
}

bool GlContext::MakeCurrent(int pWidth, int pHeight, std::string& pError) {
  if (!mContext) {
    // 24-bit depth for the scene, 8-bit stencil for manipulators that mask.
    mContext = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    if (!mContext) {
      pError = "cannot create the offscreen OpenGL context (OSMesa refused; is Mesa's libOSMesa installed?)";
      return false;
    }
  }
  if (pWidth != mWidth || pHeight != mHeight) {
    mBuffer.assign(static_cast<std::size_t>(pWidth) * static_cast<std::size_t>(pHeight) * 4, 0);
    mWidth = pWidth;
    mHeight = pHeight;
  }
  if (!OSMesaMakeCurrent(static_cast<OSMesaContext>(mContext), mBuffer.data(), GL_UNSIGNED_BYTE, mWidth, mHeight)) {
    pError = "cannot make the offscreen OpenGL context current at " + std::to_string(mWidth) + " x " +
             std::to_string(mHeight);
    return false;
  }
  return true;
}

void GlContext::ReadRgbTopRowFirst(std::vector<std::uint8_t>& pRgb) const {
  glFinish();
  const std::size_t w = static_cast<std::size_t>(mWidth), h = static_cast<std::size_t>(mHeight);
  pRgb.resize(w * h * 3);
  // OSMesa keeps OpenGL's order, bottom row first, in the buffer it was given;
  // reading it directly sidesteps whatever pixel-pack state a manipulator left.
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = mBuffer.data() + (h - 1 - y) * w * 4;
    std::uint8_t* dst = pRgb.data() + y * w * 3;
    for (std::size_t x = 0; x < w; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
}

}  // namespace viewer
}  // namespace orhost
