#pragma once
// The pixels behind a device context, for the OpenGL layer (platform/gl),
// which draws into DIB sections and window surfaces directly. Not a Win32
// call: nothing but the GL layer uses it.

#include <cstdint>

#include "platform/win/win_types.h"

struct DcPixels {
    uint8_t* bits = nullptr;  // row 0 first in memory
    int width = 0;
    int height = 0;
    int stride = 0;           // bytes from one memory row to the next
    int bitsPerPixel = 0;
    bool bottomUp = false;    // memory row 0 is the bottom row of the picture
    HWND window = nullptr;    // a window context's window
    HBITMAP bitmap = nullptr; // a memory context's selected DIB section
};

// False for an unknown handle. A context with nothing to draw on (a memory
// context without a DIB section, a window of no size) answers with no bits.
bool dcPixels(HDC hdc, DcPixels* out);

// Called with a DIB section and its bits just before the bits are freed
// (DeleteObject, or resetWindowLayer for every section still alive).
using BitmapReleaseHook = void (*)(HBITMAP bitmap, const uint8_t* bits);
void setBitmapReleaseHook(BitmapReleaseHook hook);
