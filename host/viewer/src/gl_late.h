// OpenGL past 1.1 for the host's drawing code. Linux's GL library exports
// every entry point; Windows' opengl32 exports GL 1.1 only, and the rest
// comes from the context's driver through wglGetProcAddress, so there each
// function used here is a small forwarder that looks its entry point up on
// its first call (with the viewer's context current, as drawing always is).
// Include instead of <GL/gl.h> and <GL/glext.h>.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#define ORHOST_GL_LATE(name, type, params, args)                                                   \
  inline void name params {                                                                        \
    static type entry = nullptr;                                                                   \
    if (!entry) entry = reinterpret_cast<type>(reinterpret_cast<void*>(wglGetProcAddress(#name))); \
    if (entry) entry args;                                                                         \
  }
namespace orhost_gl {
ORHOST_GL_LATE(glActiveTexture, PFNGLACTIVETEXTUREPROC, (GLenum t), (t))
ORHOST_GL_LATE(glClientActiveTexture, PFNGLCLIENTACTIVETEXTUREPROC, (GLenum t), (t))
ORHOST_GL_LATE(glBindBuffer, PFNGLBINDBUFFERPROC, (GLenum t, GLuint b), (t, b))
ORHOST_GL_LATE(glGenBuffers, PFNGLGENBUFFERSPROC, (GLsizei n, GLuint* b), (n, b))
ORHOST_GL_LATE(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, (GLenum t, GLuint f), (t, f))
ORHOST_GL_LATE(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC, (GLuint a), (a))
ORHOST_GL_LATE(glBlendEquation, PFNGLBLENDEQUATIONPROC, (GLenum m), (m))
ORHOST_GL_LATE(glProvokingVertex, PFNGLPROVOKINGVERTEXPROC, (GLenum m), (m))
ORHOST_GL_LATE(glUseProgram, PFNGLUSEPROGRAMPROC, (GLuint p), (p))
}  // namespace orhost_gl
#undef ORHOST_GL_LATE
using namespace orhost_gl;
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
