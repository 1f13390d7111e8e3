#pragma once
// OpenGL layer: the WGL and pixel-format calls that the renderer makes, under
// their Win32 names, over Mesa's off-screen renderer (OSMesa, llvmpipe), with
// OpenGL itself and GLU from their own headers.
//
// Implemented:
//   ChoosePixelFormat, SetPixelFormat, GetPixelFormat, DescribePixelFormat,
//   wglCreateContext, wglDeleteContext, wglMakeCurrent, wglGetCurrentContext,
//   wglGetCurrentDC, SwapBuffers.
//
// Two pixel formats exist:
//   1  window: double-buffered, 32-bit BGRA colour with 8 alpha bits, 24-bit
//      depth; for window device contexts. The context draws into a back
//      buffer of its own; SwapBuffers copies it into the window's surface,
//      upright (GL's bottom row becomes the surface's bottom row).
//   2  bitmap: single-buffered, 32-bit BGRA colour with 8 alpha bits, 24-bit
//      depth; for memory device contexts holding a 32-bit DIB section. The
//      context draws into the section's own bits, GL row y in memory row y
//      whatever the section's row order.
// Both have 24 depth bits whatever depth is asked, as a driver answers with
// its nearest format.
// ChoosePixelFormat answers 0 when the request does not fit the context: a
// window format for a memory context or the reverse, no OpenGL support asked,
// colour-index pixels, or a bitmap request on anything but a 32-bit section.
//
// Context handles count up from 1 and are never reused, so a cache keyed on
// them never meets a stale record. Every make-current sets the viewport to the
// whole drawing surface. A context drawing into a DIB section whose bits are
// freed is finished and detached from them first; it draws nowhere until it
// is made current again.
//
// Left out on purpose: layer planes, overlay and underlay formats, shared
// display lists (wglShareLists), wglGetProcAddress, contexts on other
// threads, and accumulation, stencil and auxiliary buffers.

// OpenGL beyond 1.1 (glMultiDrawElements) is called directly: OSMesa exports it.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/win/win_types.h"

WIN_DECLARE_HANDLE(HGLRC);

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes");

enum : DWORD {
    PFD_DOUBLEBUFFER = 0x00000001,
    PFD_DRAW_TO_WINDOW = 0x00000004,
    PFD_DRAW_TO_BITMAP = 0x00000008,
    PFD_SUPPORT_GDI = 0x00000010,
    PFD_SUPPORT_OPENGL = 0x00000020,
};

enum : BYTE {
    PFD_TYPE_RGBA = 0,
    PFD_TYPE_COLORINDEX = 1,
    PFD_MAIN_PLANE = 0,
};

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// The format set on the context (or, for a window context, on its window), or 0.
int GetPixelFormat(HDC hdc);
// Fills the descriptor of a format; answers the number of formats, 0 for a
// format outside 1 ... 2.
int DescribePixelFormat(HDC hdc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor);

HGLRC wglCreateContext(HDC hdc);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL SwapBuffers(HDC hdc);

// Deletes every context (tests start clean with resetWindowLayer).
void resetGlLayer();
