// OpenGL past 1.1 for the HUD renderer (and its tests). Linux's GL library exports
// every entry point; Windows' opengl32 exports GL 1.1 only, and the rest
// comes from the context's driver through wglGetProcAddress, so there each
// function used here is a small forwarder that looks its entry point up on
// its first call (in ViewExpose, with the host viewer's context current).
// The Windows SDK has no <GL/glext.h>: the few GL 1.3 and 1.5 names used here
// are declared below, with the values of the GL registry.
// Include instead of <GL/gl.h> and <GL/glext.h>.
#pragma once

#if defined(_WIN32)
#include <windows.h>  // before gl.h: the Windows SDK's needs its APIENTRY and WINGDIAPI
#include <GL/gl.h>

#ifndef GL_TEXTURE0
#define GL_TEXTURE0 0x84C0
#define GL_ACTIVE_TEXTURE 0x84E0
#define GL_CLIENT_ACTIVE_TEXTURE 0x84E1
#endif
#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_ARRAY_BUFFER_BINDING 0x8894
#define GL_ELEMENT_ARRAY_BUFFER_BINDING 0x8895
#endif

#define VERIMAST_GL_LATE(name, params, args)                                                           \
    inline void name params {                                                                          \
        using Entry = void(APIENTRY*) params;                                                          \
        static Entry entry = nullptr;                                                                  \
        if (!entry) entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(wglGetProcAddress(#name))); \
        if (entry) entry args;                                                                         \
    }
namespace hud_gl {
VERIMAST_GL_LATE(glActiveTexture, (GLenum t), (t))
VERIMAST_GL_LATE(glClientActiveTexture, (GLenum t), (t))
VERIMAST_GL_LATE(glBindBuffer, (GLenum t, GLuint b), (t, b))
VERIMAST_GL_LATE(glGenBuffers, (GLsizei n, GLuint* b), (n, b))
}  // namespace hud_gl
#undef VERIMAST_GL_LATE
using namespace hud_gl;
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
