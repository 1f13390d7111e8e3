#pragma once
// A memory device context over a DIB section of a given depth and row order,
// with the OpenGL layer's bitmap pixel format, for tests that draw with GL.

#include <cstdint>

#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"

inline PIXELFORMATDESCRIPTOR pixelFormatRequest(DWORD flags)
{
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = 32;
    d.cAlphaBits = 8;
    d.cDepthBits = 32;
    return d;
}

constexpr DWORD kBitmapFormatFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
constexpr DWORD kWindowFormatFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;

struct GlSection {
    GlSection(int w, int h, int bits = 32, bool topDown = true) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(bits);
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        hdc = CreateCompatibleDC(nullptr);
        old = SelectObject(hdc, bitmap);
    }
    ~GlSection()
    {
        SelectObject(hdc, old);
        DeleteDC(hdc);
        DeleteObject(bitmap);
    }
    GlSection(const GlSection&) = delete;
    GlSection& operator=(const GlSection&) = delete;

    // Sets the bitmap format and makes a context; false when the format
    // cannot be set.
    bool setBitmapFormat()
    {
        PIXELFORMATDESCRIPTOR d = pixelFormatRequest(kBitmapFormatFlags);
        return SetPixelFormat(hdc, ChoosePixelFormat(hdc, &d), &d) != FALSE;
    }
    HGLRC newContext() { return setBitmapFormat() ? wglCreateContext(hdc) : nullptr; }
    // Memory row r (of a 32-bit section).
    const uint8_t* row(int memoryRow) const
    {
        return static_cast<const uint8_t*>(pixels) + size_t(memoryRow) * size_t(width) * 4;
    }

    int width, height;
    void* pixels = nullptr;
    HBITMAP bitmap;
    HDC hdc;
    HGDIOBJ old;
};
