// OpenGL past 1.1 for the HUD renderer (and its tests). Linux's GL library exports
// every entry point; Windows' opengl32 exports GL 1.1 only, and the rest
// comes from the context's driver through wglGetProcAddress, so there each
// function used here is a small forwarder that looks its entry point up on
// its first call (in ViewExpose, with the host viewer's context current).
// Include instead of <GL/gl.h> and <GL/glext.h>.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#define VERIMAST_GL_LATE(name, type, params, args)                                                     \
    inline void name params {                                                                          \
        static type entry = nullptr;                                                                   \
        if (!entry) entry = reinterpret_cast<type>(reinterpret_cast<void*>(wglGetProcAddress(#name))); \
        if (entry) entry args;                                                                         \
    }
namespace hud_gl {
VERIMAST_GL_LATE(glActiveTexture, PFNGLACTIVETEXTUREPROC, (GLenum t), (t))
VERIMAST_GL_LATE(glClientActiveTexture, PFNGLCLIENTACTIVETEXTUREPROC, (GLenum t), (t))
VERIMAST_GL_LATE(glBindBuffer, PFNGLBINDBUFFERPROC, (GLenum t, GLuint b), (t, b))
VERIMAST_GL_LATE(glGenBuffers, PFNGLGENBUFFERSPROC, (GLsizei n, GLuint* b), (n, b))
}  // namespace hud_gl
#undef VERIMAST_GL_LATE
using namespace hud_gl;
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
