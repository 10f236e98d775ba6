/*
 * Renders through OSMesa into mBuffer, which this class owns. MakeCurrent creates the context
 * once, fits the buffer to the pane and binds the two; ReadRgbTopRowFirst then copies the pixels
 * straight from that memory.
 */
#include "gl_context.h"

#include <GL/osmesa.h>
#include <GL/gl.h>

#include <cstring>

namespace orhost {
namespace viewer {

GlContext::~GlContext() { Destroy(); }

// Can be called repeatedly; the zeroed size makes a later MakeCurrent allocate the buffer again.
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
    // Four bytes a pixel: 800 x 600 takes 1,920,000. Reallocation can move the storage, so the
    // bind below must follow it.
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
  // Drawing may still be pending; the buffer is complete only after this.
  glFinish();
  // OSMesa keeps OpenGL's order, RGBA, in the buffer it was given.
  FlipToTopRowRgb(mBuffer.data(), static_cast<std::size_t>(mWidth), static_cast<std::size_t>(mHeight), 0, 2, pRgb);
}

}  // namespace viewer
}  // namespace orhost
