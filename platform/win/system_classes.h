#pragma once
// System window classes (BUTTON, STATIC, EDIT, ...): each lives in its own
// file and is entered here, the first time a class name is not found.

#include "platform/win/win_types.h"

// Enters a class that windows of any module can be created with.
void registerSystemWindowClass(const WNDCLASSA& wc);
// Registers every system class of the layer (system_classes.cpp).
void registerSystemWindowClasses();

// Drawing in one solid colour, for the classes that paint themselves: a filled
// rectangle, and a one-pixel line whose end pixel is left out.
void fillSolid(HDC hdc, const RECT& r, COLORREF colour);
void lineSolid(HDC hdc, int x0, int y0, int x1, int y1, COLORREF colour);
