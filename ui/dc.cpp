/*
 * Wraps GDI so that the same drawing calls work on a window, the screen, a bitmap or a windowless
 * window's part of its root. acquire and qvPaintDC::begin obtain a context, release and end give
 * it back in the matching way. For a windowless owner both borrow the root's hostDC through
 * takeHostContext, shift its origin with moveOriginTo and put it back afterwards. The flags
 * acquired, memoryContext and releaseOnDestroy tell the destructors which cleanup applies. Pens,
 * fonts and brushes remember the object they replaced, so that it can be selected again before
 * they are deleted.
 */
#include "ui/dc.h"

#include "platform/win/win_api.h"
#include "ui/bitmap.h"
#include "ui/window.h"

#include <cstring>
#include <vector>

namespace {

// DrawTextA format: flag bit 0 centres, bit 1 centres vertically.
UINT textFormat(int flags, bool wordBreak)
{
    UINT format = wordBreak ? UINT(DT_WORDBREAK) : 0u;
    if (flags & 1)
        format |= DT_CENTER;
    if (flags & 2)
        format |= DT_VCENTER;
    return format;
}

// DT_VCENTER holds for single lines only: text that may wrap is centred
// by measuring it first.
void centreVertically(HDC hdc, const char* text, RECT* rect, UINT format)
{
    if (!(format & DT_VCENTER) || text == nullptr)
        return;
    // DT_CALCRECT rewrites the rectangle it is given, so the measuring works on a copy.
    RECT measured = *rect;
    int height = DrawTextA(hdc, text, -1, &measured, format | DT_CALCRECT);
    int spare = (rect->bottom - rect->top) - height;
    // In a rectangle 100 high, text 40 high leaves 60 spare and the top moves down by 30. Text
    // taller than the rectangle keeps its top. DrawTextA ignores DT_VCENTER without DT_SINGLELINE,
    // so the shift is not applied twice.
    if (spare > 0)
        rect->top += spare / 2;
}

}  // namespace

// ---- qvDC ----

qvDC::qvDC(qvWindow* window, bool acquireNow)
{
    reset();
    owner = window;
    if (acquireNow)
        acquire();
}

qvDC::qvDC(HBITMAP section)
{
    reset();
    // The screen context only serves as the model for the memory context and can go back at once.
    HDC screen = GetDC(nullptr);
    deviceContext = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The replaced bitmap is kept because the destructor must select it again before deleting the
    // context. The section itself is not deleted there; it stays its owner's.
    previousBitmap = SelectObject(deviceContext, section);
    memoryContext = true;
}

qvDC::qvDC(HDC foreign)
{
    reset();
    deviceContext = foreign;
    // A context handed in belongs to the caller, so the destructor leaves it alone.
    releaseOnDestroy = false;
}

qvDC::~qvDC()
{
    if (memoryContext) {
        if (previousBitmap != nullptr)
            SelectObject(deviceContext, previousBitmap);
        DeleteDC(deviceContext);
        deviceContext = nullptr;
    } else if (releaseOnDestroy) {
        // Does nothing unless acquire ran; a qvPaintDC has already finished in end by this time.
        release();
    }
}

void qvDC::moveTo(int x, int y)
{
    MoveToEx(deviceContext, x, y, nullptr);
}

void qvDC::lineTo(int x, int y)
{
    LineTo(deviceContext, x, y);
}

void qvDC::rectangle(const qvRect& r)
{
    // Right and bottom lie outside the rectangle, hence the - 1: a 10 by 10 rectangle at 0, 0 is
    // outlined on pixels 0 and 9. LineTo leaves out its end point, which the next segment draws.
    // The lines use the pen selected in the context, and the inside is not filled.
    MoveToEx(deviceContext, r.left(), r.top(), nullptr);
    LineTo(deviceContext, r.left(), r.bottom() - 1);
    LineTo(deviceContext, r.right() - 1, r.bottom() - 1);
    LineTo(deviceContext, r.right() - 1, r.top());
    LineTo(deviceContext, r.left(), r.top());
}

void qvDC::frameRect(const qvRect& r, qvBrush& brush)
{
    RECT rr;
    r.toRECT(&rr);
    FrameRect(deviceContext, &rr, static_cast<HBRUSH>(brush.gdiHandle));
}

void qvDC::hatchedFrame(const qvRect& r)
{
    qvBrush red(qvColor(0xFFFF, 0, 0, 0));
    qvBrush white(qvColor(0xFFFF, 0xFFFF, 0xFFFF, 0));
    frameHatched(r, red, white);
}

void qvDC::frameHatched(const qvRect& r, qvBrush&, qvBrush&)
{
    // In opaque mode a hatch brush fills its gaps with the background colour, so red shows between
    // the white diagonals.
    SetBkColor(deviceContext, RGB(255, 0, 0));
    SetBrushOrgEx(deviceContext, 0, 0, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(deviceContext, hatch);
    RECT rr;
    r.toRECT(&rr);
    FrameRect(deviceContext, &rr, hatch);
    // The hatch has to be out of the context before it can be deleted.
    SelectObject(deviceContext, old);
    DeleteObject(hatch);
}

void qvDC::invertRect(const qvRect& r)
{
    RECT rr;
    r.toRECT(&rr);
    InvertRect(deviceContext, &rr);
}

void qvDC::fillRgn(qvRegion& region, qvBrush& brush)
{
    FillRgn(deviceContext, region.region, static_cast<HBRUSH>(brush.gdiHandle));
}

void qvDC::frameRgn(qvRegion& region, qvBrush& brush)
{
    FrameRgn(deviceContext, region.region, static_cast<HBRUSH>(brush.gdiHandle), 1, 1);
}

void qvDC::fillRect(const qvRect& r, qvBrush& brush)
{
    RECT rr;
    r.toRECT(&rr);
    FillRect(deviceContext, &rr, static_cast<HBRUSH>(brush.gdiHandle));
}

int qvDC::drawText(const char* text, const qvRect& r, int flags)
{
    RECT rr;
    r.toRECT(&rr);
    UINT format = textFormat(flags, true);
    centreVertically(deviceContext, text, &rr, format);
    return DrawTextA(deviceContext, text, -1, &rr, format);
}

int qvDC::drawTextInRect(const char* text, const qvRect& r, int flags, bool wordBreak)
{
    int oldMode = SetBkMode(deviceContext, TRANSPARENT);
    RECT rr;
    r.toRECT(&rr);
    UINT format = textFormat(flags, wordBreak);
    centreVertically(deviceContext, text, &rr, format);
    int height = DrawTextA(deviceContext, text, -1, &rr, format);
    // SetBkMode answers 0 when it fails, and then there is no earlier mode to put back.
    if (oldMode != 0)
        SetBkMode(deviceContext, oldMode);
    return height;
}

int qvDC::tabbedTextExtent(const char* text)
{
    if (text == nullptr)
        return 0;
    // The low word of the result is the width, the high word the height. No tab stops are given,
    // so the default spacing applies.
    return LOWORD(GetTabbedTextExtentA(deviceContext, text, int(std::strlen(text)), 0, nullptr));
}

void qvDC::drawFocusRect(const qvRect& r)
{
    RECT rr;
    r.toRECT(&rr);
    DrawFocusRect(deviceContext, &rr);
}

void qvDC::setBkColor(const qvColor& colour)
{
    SetBkColor(deviceContext, colour.colorRef());
}

void qvDC::clientRect(qvRect* out)
{
    // Without an owner the caller's rectangle is left as it was.
    if (owner != nullptr)
        owner->getClientRect(out);
}

void qvDC::acquire()
{
    acquired = true;
    releaseOnDestroy = true;
    // No owner means the whole screen.
    if (owner == nullptr) {
        deviceContext = GetDC(nullptr);
        return;
    }
    if (!owner->isWindowless()) {
        deviceContext = GetDC(owner->handle());
        return;
    }
    // Windowless: the root's host context, its origin moved to our place.
    moveOriginTo(takeHostContext());
}

qvRect qvDC::takeHostContext()
{
    deviceContext = owner->rootWindow()->hostDC;
    // The origin has to be saved before moveOriginTo changes it, because release and
    // qvPaintDC::end restore it from these fields.
    POINT saved{0, 0};
    GetWindowOrgEx(deviceContext, &saved);
    savedOriginX = int16_t(saved.x);
    savedOriginY = int16_t(saved.y);
    qvRect place;
    owner->rectInRoot(&place);
    return place;
}

void qvDC::moveOriginTo(const qvRect& place)
{
    // With a saved origin of 0, 0 and a place at 30, 20 the origin becomes -30, -20, so drawing at
    // 0, 0 lands on 30, 20 of the root.
    SetWindowOrgEx(deviceContext, savedOriginX - place.left(), savedOriginY - place.top(), nullptr);
}

void qvDC::release()
{
    if (!acquired)
        return;
    // The host context is only borrowed: its origin is restored, but it is not released.
    if (owner != nullptr && owner->isWindowless()) {
        SetWindowOrgEx(deviceContext, savedOriginX, savedOriginY, nullptr);
    } else {
        // The window given here must match the one acquire used, null for the screen.
        ReleaseDC(owner != nullptr ? owner->handle() : nullptr, deviceContext);
        deviceContext = nullptr;
    }
    acquired = false;
}

void qvDC::reset()
{
    owner = nullptr;
    deviceContext = nullptr;
    acquired = false;
    memoryContext = false;
    previousBitmap = nullptr;
    releaseOnDestroy = true;
}

// ---- qvPaintDC ----

qvPaintDC::qvPaintDC(qvWindow* window) : qvDC(window, false)
{
    // The base was told not to acquire, since BeginPaint or the host context supplies the context
    // in begin.
    clearClip();
    begin();
}

qvPaintDC::~qvPaintDC()
{
    end();
}

void qvPaintDC::clearClip()
{
    savedClip = nullptr;
}

void qvPaintDC::begin()
{
    // begun makes a second begin harmless and lets end run just once, whether called directly or
    // by the destructor.
    if (owner == nullptr || begun)
        return;
    begun = true;
    if (!owner->isWindowless()) {
        deviceContext = BeginPaint(owner->handle(), &paint);
        return;
    }
    qvRect r = takeHostContext();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // 1 means that the context has a clip region, now copied into ours. Otherwise savedClip stays
    // null and end leaves the clipping alone.
    if (GetClipRgn(deviceContext, region) == 1) {
        savedClip = region;
        // Clip rectangles are in logical coordinates and r is in the root's, so this must come
        // before the origin is moved.
        IntersectClipRect(deviceContext, r.left(), r.top(), r.right(), r.bottom());
    } else {
        DeleteObject(region);
    }
    moveOriginTo(r);
}

void qvPaintDC::end()
{
    if (!begun)
        return;
    begun = false;
    if (!owner->isWindowless()) {
        EndPaint(owner->handle(), &paint);
        deviceContext = nullptr;
        return;
    }
    // The origin goes back first, because the rectangle excluded below is again in root
    // coordinates.
    SetWindowOrgEx(deviceContext, savedOriginX, savedOriginY, nullptr);
    if (savedClip != nullptr) {
        // Painted: this window's area is taken out of what its parent may paint.
        qvRect r;
        owner->rectInRoot(&r);
        SelectClipRgn(deviceContext, savedClip);
        ExcludeClipRect(deviceContext, r.left(), r.top(), r.right(), r.bottom());
        // SelectClipRgn uses a copy of the region, so ours is still ours to delete.
        DeleteObject(savedClip);
        savedClip = nullptr;
    }
}

// ---- qvDibDC ----

qvDibDC::qvDibDC(qvWindow* window)
{
    reset();
    owner = window;
    qvRect r;
    window->getClientRect(&r);
    width = r.width();
    height = r.height();
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    // A positive height stores the rows from the bottom up. Each row is padded to a multiple of 4
    // bytes: 5 pixels take 15 bytes and occupy 16.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // 0 is allowed for uncompressed BI_RGB data.
    header.biSizeImage = 0;
    HDC screen = GetDC(nullptr);
    // The pixel memory behind bits belongs to the section and goes away with it.
    section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                               nullptr, 0);
    deviceContext = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    previousSection = SelectObject(deviceContext, section);
    // This class's own destructor frees the context. memoryContext stays false, which is how that
    // destructor tells this case from the one over a bitmap.
    releaseOnDestroy = false;
}

qvDibDC::qvDibDC(qvBitmap& bitmap) : qvDC(bitmap.section)
{
    // The pixels are borrowed, so the bitmap must outlive this object.
    bits = bitmap.bits;
    header = bitmap.dibHeader;
    width = bitmap.width();
    height = bitmap.height();
}

qvDibDC::~qvDibDC()
{
    if (memoryContext)
        return;  // over a bitmap: the base puts its selection back
    if (previousSection != nullptr)
        SelectObject(deviceContext, previousSection);
    // The section was deselected above, so it can be deleted once the context is gone.
    DeleteDC(deviceContext);
    DeleteObject(section);
    deviceContext = nullptr;
}

void qvDibDC::copyTo(qvDC& target)
{
    qvRect r;
    target.clientRect(&r);
    SetDIBitsToDevice(target.hdc(), r.left(), r.top(), DWORD(r.width()), DWORD(r.height()), 0, 0, 0,
                      UINT(height), bits, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS);
}

void qvDibDC::copyRectTo(qvDC& target, const qvPoint& source, const qvRect& destination)
{
    // Copying the top 20 rows of an image 100 high needs source.y = 80. Pixels are copied without
    // scaling.
    SetDIBitsToDevice(target.hdc(), destination.left(), destination.top(), DWORD(destination.width()),
                      DWORD(destination.height()), source.x(), source.y(), 0, UINT(height), bits,
                      reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS);
}

// ---- GDI objects ----

HGDIOBJ qvGdiObject::select(qvDC& dc)
{
    // A second selection would overwrite previous and lose the object to put back, so it is
    // refused until restore has run.
    if (previous != nullptr || gdiHandle == nullptr)
        return nullptr;
    selectedInto = &dc;
    selectedHdc = dc.hdc();
    previous = SelectObject(selectedHdc, gdiHandle);
    return previous;
}

void qvGdiObject::restore()
{
    if (previous == nullptr)
        return;
    SelectObject(selectedHdc, previous);
    forgetSelection();
}

void qvGdiObject::clear()
{
    // Drops the handle without deleting it; pens, fonts and brushes override this to keep theirs.
    gdiHandle = nullptr;
    forgetSelection();
}

void qvGdiObject::forgetSelection()
{
    previous = nullptr;
    selectedInto = nullptr;
    selectedHdc = nullptr;
}

void qvGdiObject::destroy()
{
    // GDI does not delete a pen or brush that is still selected, so the earlier object goes back
    // first.
    restore();
    if (gdiHandle != nullptr)
        DeleteObject(gdiHandle);
}

qvPen::qvPen(int width, const qvColor* colour)
{
    gdiHandle = CreatePen(PS_SOLID, width, colour != nullptr ? colour->colorRef() : RGB(0, 0, 0));
}

qvPen::~qvPen()
{
    // Each derived destructor calls destroy itself, since the base destructor does nothing.
    destroy();
}

qvFont::qvFont(const char* face, int height, bool bold, bool italic)
{
    // A positive height is the height of the character cell, a negative one that of the characters
    // alone.
    gdiHandle = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, ANSI_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face);
}

qvFont::~qvFont()
{
    destroy();
}

qvBrush::qvBrush(const qvColor& colour)
{
    gdiHandle = CreateSolidBrush(colour.colorRef());
}

qvBrush::~qvBrush()
{
    destroy();
}

qvRegion::qvRegion(const qvPoint* points, int count)
{
    // A negative count must not become a huge size; it gives an empty vector.
    std::vector<POINT> pts(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        points[i].toPOINT(&pts[size_t(i)]);
    // ALTERNATE fills by odd and even crossings, so an outline that crosses itself can leave
    // holes. On failure the region is null, which the destructor checks.
    region = CreatePolygonRgn(pts.data(), count, ALTERNATE);
}

qvRegion::~qvRegion()
{
    if (region != nullptr)
        DeleteObject(region);
}
