/*
 * Registers the layer's own window classes and gives self-painting ones solid fills and lines
 * through short-lived GDI objects.
 */
#include "platform/win/system_classes.h"

#include "platform/win/controls.h"
#include "platform/win/win_api.h"

// Each system class's file offers one registration function; call it here.
void registerSystemWindowClasses()
{
    registerDialogClasses();
}

void fillSolid(HDC hdc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void lineSolid(HDC hdc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    // The old pen goes back first, because a pen should not be deleted while selected into a DC.
    SelectObject(hdc, old);
    DeleteObject(pen);
}
