#include "gl_context.h"

#include <windows.h>
#include <GL/gl.h>

namespace orhost {
namespace viewer {

namespace {
void SelectBitmap(HDC pDevice, HBITMAP pBitmap, void*& pOld) {
  HGDIOBJ old = SelectObject(pDevice, pBitmap);
  if (!pOld) pOld = old;
}
}  // namespace

GlContext::~GlContext() { Destroy(); }

void GlContext::Destroy() {
  HDC dc = static_cast<HDC>(mDevice);
  if (mContext) {
    if (wglGetCurrentContext() == static_cast<HGLRC>(mContext)) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(mContext));
  }
  if (dc && mOldBitmap) SelectObject(dc, static_cast<HGDIOBJ>(mOldBitmap));
  if (mBitmap) DeleteObject(static_cast<HGDIOBJ>(mBitmap));
  if (dc) DeleteDC(dc);
  mContext = mDevice = mBitmap = mOldBitmap = nullptr;
  mPixels = nullptr;
  mWidth = mHeight = 0;
}

bool GlContext::MakeCurrent(int pWidth, int pHeight, std::string& pError) {
  const std::string size = std::to_string(pWidth) + " x " + std::to_string(pHeight);
  if (!mDevice) {
    mDevice = CreateCompatibleDC(nullptr);
    if (!mDevice) {
      pError = "cannot create a memory device context for the offscreen OpenGL context";
      return false;
    }
  }
  HDC dc = static_cast<HDC>(mDevice);
  if (pWidth != mWidth || pHeight != mHeight || !mBitmap) {
    // A new bitmap in the same device context: the context keeps its
    // objects (a plug-in's textures), only its drawing surface changes.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pWidth;
    info.bmiHeader.biHeight = pHeight;  // positive: bottom row first, as OpenGL reads
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
      pError = "cannot create the offscreen bitmap at " + size;
      return false;
    }
    if (mContext && wglGetCurrentContext() == static_cast<HGLRC>(mContext)) wglMakeCurrent(nullptr, nullptr);
    SelectBitmap(dc, bitmap, mOldBitmap);
    if (mBitmap) DeleteObject(static_cast<HGDIOBJ>(mBitmap));
    mBitmap = bitmap;
    mPixels = static_cast<const std::uint8_t*>(bits);
    mWidth = pWidth;
    mHeight = pHeight;
  }
  if (!mContext) {
    // 24-bit depth for the scene, 8-bit stencil for manipulators that mask.
    PIXELFORMATDESCRIPTOR want = {};
    want.nSize = sizeof want;
    want.nVersion = 1;
    want.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 32;
    want.cDepthBits = 24;
    want.cStencilBits = 8;
    want.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc, &want);
    if (!format || !SetPixelFormat(dc, format, &want)) {
      pError =
          "cannot set an OpenGL pixel format on the offscreen bitmap (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    mContext = wglCreateContext(dc);
    if (!mContext) {
      pError = "cannot create the offscreen OpenGL context (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
  }
  if (!wglMakeCurrent(dc, static_cast<HGLRC>(mContext))) {
    pError = "cannot make the offscreen OpenGL context current at " + size;
    return false;
  }
  return true;
}

void GlContext::ReadRgbTopRowFirst(std::vector<std::uint8_t>& pRgb) const {
  glFinish();
  GdiFlush();
  // The DIB holds what was drawn as BGRA.
  FlipToTopRowRgb(mPixels, static_cast<std::size_t>(mWidth), static_cast<std::size_t>(mHeight), 2, 0, pRgb);
}

}  // namespace viewer
}  // namespace orhost
