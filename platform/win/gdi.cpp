// GDI objects and device contexts: creation, selection, clip regions, window
// origin and colours; painting contexts and the update areas of windows.
#include "platform/win/win_state.h"

#include "platform/host/host_block.h"
#include "platform/win/dc_pixels.h"

#include <algorithm>
#include <cstring>

namespace winlayer {

namespace {

// GDI objects and device contexts sit in tables of the shared state, and a handle is a base value
// plus the index in its table; deletion empties a slot without removing it, so other handles stay
// valid. Selection counts how many context slots hold an object, and DeleteObject refuses while
// that count is above zero. A context looks up its pixels through its window or bitmap whenever
// asked, then narrows them by paint area and clip region. Windows gather invalid areas into one
// bounding rectangle, which BeginPaint moves into a new painting context and EndPaint drops with
// that context.
void selectInto(HGDIOBJ& slot, HGDIOBJ object)
{
    // Releasing the old object before counting the new one keeps the count right when both are the
    // same: 1 goes to 0 and back to 1.
    if (GdiObject* old = gdi(slot))
        --old->selectedCount;
    slot = object;
    if (GdiObject* o = gdi(object))
        ++o->selectedCount;
}

COLORREF setDcColor(HDC hdc, COLORREF DeviceContext::*field, COLORREF color)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return CLR_INVALID;
    COLORREF old = d->*field;
    // Dropping the top byte keeps a colour set here from ever equalling CLR_INVALID, which callers
    // get as the error answer.
    d->*field = color & 0xFFFFFF;
    return old;
}

void addUpdate(Window* w, const RECT& clientRect, bool erase)
{
    RECT r = intersectRects(clientRect, RECT{0, 0, w->surfaceWidth, w->surfaceHeight});
    // An area wholly outside the surface also leaves the erase flag as it was.
    if (rectEmpty(r))
        return;
    if (!w->updatePending) {
        w->update = r;
        w->updatePending = true;
    } else {
        // The pending area is one bounding box, not a region: (0,0,10,10) joined with
        // (50,50,60,60) becomes (0,0,60,60), so the space between is repainted too.
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    }
    // The flag is only ever raised here; a later request without erase does not cancel an earlier
    // one.
    if (erase)
        w->erasePending = true;
}

// One hook at a time; null means no one is told.
BitmapReleaseHook bitmapReleaseHook = nullptr;

}  // namespace

void notifyBitmapRelease(HGDIOBJ handle, const GdiObject* o)
{
    // Accepts a null object. The hook gets the address of the pixels, so this has to run while
    // they still exist. Bitmaps without pixels, like the stock one, are passed over.
    if (bitmapReleaseHook && o && o->kind == GdiKind::Bitmap && !o->bits.empty())
        bitmapReleaseHook(static_cast<HBITMAP>(handle), o->bits.data());
}

HGDIOBJ addGdiObject(std::unique_ptr<GdiObject> o)
{
    auto& objects = state().gdiObjects;
    objects.push_back(std::move(o));
    // New objects are always appended, so an emptied slot is not filled again from here and an old
    // handle does not come to name a newer object.
    return reinterpret_cast<HGDIOBJ>(kFirstGdi + objects.size() - 1);
}

void ensureStock()
{
    State& s = state();
    // The pen stands for the whole set, because all four stock objects are made in one go.
    if (s.stockPen != nullptr)
        return;
    auto pen = std::make_unique<GdiObject>();
    pen->kind = GdiKind::Pen;
    pen->stock = true;
    s.stockPen = addGdiObject(std::move(pen));
    auto brush = std::make_unique<GdiObject>();
    brush->kind = GdiKind::Brush;
    brush->color = RGB(255, 255, 255);
    brush->stock = true;
    s.stockBrush = addGdiObject(std::move(brush));
    auto font = std::make_unique<GdiObject>();
    font->kind = GdiKind::Font;
    font->fontHeight = 16;
    font->fontWeight = FW_BOLD;
    font->face = "System";
    font->stock = true;
    s.stockFont = addGdiObject(std::move(font));
    // This bitmap has no pixels, so a memory context that still holds it has an empty canvas and
    // nothing can be drawn into it.
    auto bitmap = std::make_unique<GdiObject>();
    bitmap->kind = GdiKind::Bitmap;
    bitmap->stock = true;
    s.stockBitmap = addGdiObject(std::move(bitmap));
}

Canvas GdiObject::canvas()
{
    Canvas c;
    if (kind != GdiKind::Bitmap || bits.empty())
        return c;
    // Borrowed from the bitmap's own storage, so the canvas must not outlive the object.
    c.bits = bits.data();
    c.width = header.biWidth;
    c.height = std::abs(header.biHeight);
    c.bytesPerPixel = header.biBitCount / 8;
    c.stride = int(dibRowBytes(header.biWidth, header.biBitCount));
    // In a DIB a positive height means that the bottom row comes first in memory; a negative one
    // means top row first.
    c.bottomUp = header.biHeight > 0;
    return c;
}

Canvas DeviceContext::canvas() const
{
    // Nothing is cached: a context follows its window's current surface, and one whose window is
    // gone gets an empty canvas. Screen contexts get an empty one as well.
    if (kind == DcKind::Window) {
        if (Window* w = window(hwnd))
            return w->canvas();
    } else if (kind == DcKind::Memory) {
        if (GdiObject* b = gdi(bitmap))
            return b->canvas();
    }
    return Canvas();
}

Region DeviceContext::drawable() const
{
    Canvas c = canvas();
    Region r;
    if (!c.valid())
        return r;
    r.setRect(RECT{0, 0, c.width, c.height});
    // A context from BeginPaint can reach only the area that was invalid when painting began,
    // however wide its clip region is.
    if (paintContext)
        r.intersectRect(paintArea);
    if (hasClip)
        r.intersect(clip);
    return r;
}

POINT toDevice(const DeviceContext* d, int x, int y)
{
    // With the window origin at (10,20), the logical point (15,25) lands on device pixel (5,5).
    return POINT{x - d->windowOrg.x, y - d->windowOrg.y};
}

RECT deviceRect(const DeviceContext* d, const RECT& r)
{
    // Both corners move by the same origin, so the size stays and a reversed rectangle remains
    // reversed.
    POINT a = toDevice(d, r.left, r.top), b = toDevice(d, r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
}

BOOL setDcPoint(HDC hdc, POINT DeviceContext::*field, int x, int y, POINT* previous)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return FALSE;
    // Read before the field is overwritten; callers that don't want the old point pass null.
    if (previous != nullptr)
        *previous = d->*field;
    d->*field = POINT{x, y};
    return TRUE;
}

HDC newDc(DcKind kind, HWND hwnd)
{
    // Must come first, as the stock handles selected below are null until then.
    ensureStock();
    State& s = state();
    auto d = std::make_unique<DeviceContext>();
    d->kind = kind;
    d->hwnd = hwnd;
    // The handle is worked out from the size before the push, so no other context may be added
    // between here and push_back.
    HDC h = reinterpret_cast<HDC>(kFirstDc + s.dcs.size());
    d->handle = h;
    selectInto(d->pen, s.stockPen);
    selectInto(d->brush, s.stockBrush);
    selectInto(d->font, s.stockFont);
    // Only memory contexts hold a bitmap; window and screen contexts are given none.
    if (kind == DcKind::Memory)
        selectInto(d->bitmap, s.stockBitmap);
    s.dcs.push_back(std::move(d));
    return h;
}

void deleteDc(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return;
    // Emptying the slots lowers the objects' selection counts. Without it, whatever was selected
    // here could never be deleted.
    selectInto(d->pen, nullptr);
    selectInto(d->brush, nullptr);
    selectInto(d->font, nullptr);
    selectInto(d->bitmap, nullptr);
    // The slot is emptied rather than erased, because erasing would shift the index behind every
    // later handle.
    state().dcs[reinterpret_cast<uintptr_t>(hdc) - kFirstDc].reset();
}

void eraseBackground(HWND hwnd, HDC hdc)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return;
    // A class without a background brush gets no erasing, and its old pixels stay.
    HBRUSH brush = w->windowClass->wc.hbrBackground;
    if (brush == nullptr)
        return;
    RECT r{0, 0, w->surfaceWidth, w->surfaceHeight};
    FillRect(hdc, &r, brush);
}

}  // namespace winlayer

using namespace winlayer;

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Pen;
    o->penStyle = style;
    // A width of zero or less becomes one pixel.
    o->penWidth = std::max(1, width);
    o->color = color & 0xFFFFFF;
    return static_cast<HPEN>(addGdiObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Brush;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(addGdiObject(std::move(o)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // Hatch numbers outside the known range make no object at all.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Brush;
    o->brushStyle = BrushStyle::Hatched;
    o->hatch = hatch;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(addGdiObject(std::move(o)));
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD, DWORD, DWORD,
                  DWORD, DWORD, DWORD, LPCSTR face)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Font;
    // Kept with its sign, as the caller gave it.
    o->fontHeight = height;
    o->fontWeight = weight;
    o->italic = italic != 0;
    o->underline = underline != 0;
    // A std::string must not be built from a null pointer, so a missing face name is stored as
    // empty.
    o->face = face != nullptr ? face : "";
    return static_cast<HFONT>(addGdiObject(std::move(o)));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    // Cleared before any check, so that every failure leaves the caller with a null pixel pointer.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed 24- and 32-bit bitmaps are accepted, up to 32768 pixels each way. The
    // lower bound on the height also keeps std::abs below within the range of int.
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 24 && h.biBitCount != 32) ||
        h.biCompression != BI_RGB || h.biWidth > 32768 || h.biHeight < -32768 || h.biHeight > 32768)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Bitmap;
    o->header = h;
    o->header.biSize = sizeof(BITMAPINFOHEADER);
    size_t size = size_t(dibRowBytes(h.biWidth, h.biBitCount)) * size_t(std::abs(h.biHeight));
    o->header.biSizeImage = DWORD(size);
    reserveOnHugePages(o->bits, size);
    o->bits.assign(size, 0);
    // Taken before the object is moved into the table, since o is null afterwards. The move hands
    // over ownership only, so the pixels stay at this address.
    void* data = o->bits.data();
    HBITMAP handle = static_cast<HBITMAP>(addGdiObject(std::move(o)));
    if (bits != nullptr)
        *bits = data;
    return handle;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = gdi(object);
    // Deleting a stock object reports success but leaves it in place, since all contexts share it.
    if (o == nullptr || o->stock)
        return o != nullptr ? TRUE : FALSE;
    if (o->selectedCount > 0)
        return FALSE;  // still selected into a DC: deleting it would leave the DC dangling
    // Before the reset, which frees the pixels whose address the hook receives.
    notifyBitmapRelease(object, o);
    state().gdiObjects[reinterpret_cast<uintptr_t>(object) - kFirstGdi].reset();
    return TRUE;
}

HDC CreateCompatibleDC(HDC)
{
    return newDc(DcKind::Memory, nullptr);
}

BOOL DeleteDC(HDC hdc)
{
    if (dc(hdc) == nullptr)
        return FALSE;
    deleteDc(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext* d = dc(hdc);
    GdiObject* o = gdi(object);
    if (d == nullptr || o == nullptr)
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
    case GdiKind::Pen:
        previous = d->pen;
        selectInto(d->pen, object);
        break;
    case GdiKind::Brush:
        previous = d->brush;
        selectInto(d->brush, object);
        break;
    case GdiKind::Font:
        previous = d->font;
        selectInto(d->font, object);
        break;
    case GdiKind::Bitmap:
        // Window contexts draw on their window's surface, so a bitmap can't replace it.
        if (d->kind != DcKind::Memory)
            return nullptr;
        previous = d->bitmap;
        selectInto(d->bitmap, object);
        break;
    case GdiKind::Region:
        // The answer for a region is the clip's complexity code in the shape of a handle, not a
        // previous object, so it must not be selected back.
        return reinterpret_cast<HGDIOBJ>(uintptr_t(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return d->pen;
    case OBJ_BRUSH: return d->brush;
    case OBJ_FONT: return d->font;
    case OBJ_BITMAP: return d->bitmap;
    default: return nullptr;
    }
}

int GetClipRgn(HDC hdc, HRGN out)
{
    DeviceContext* d = dc(hdc);
    GdiObject* r = gdi(out, GdiKind::Region);
    if (d == nullptr || r == nullptr)
        return -1;
    if (!d->hasClip)
        return 0;
    // A copy, in device coordinates; later clip changes don't reach the caller's region. The
    // answers are 1 for a copied clip, 0 for none and -1 for a bad handle.
    r->region = d->clip;
    return 1;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return RGN_ERROR;
    // Null removes the clip altogether, which is different from an empty region that lets nothing
    // through.
    if (region == nullptr) {
        d->hasClip = false;
        d->clip = Region();
        return SIMPLEREGION;
    }
    GdiObject* r = gdi(region, GdiKind::Region);
    if (r == nullptr)
        return RGN_ERROR;
    d->hasClip = true;
    // Copied, so the caller may change or delete its region object straight away; that is also why
    // regions carry no selection count.
    d->clip = r->region;
    return d->clip.complexity();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return RGN_ERROR;
    // The rectangle arrives in logical coordinates while the clip is kept in device ones. Later
    // moves of the window origin therefore leave the clip where it is.
    RECT r = deviceRect(d, RECT{left, top, right, bottom});
    // No clip means no limit, so the first rectangle becomes the clip as it stands.
    if (!d->hasClip) {
        d->hasClip = true;
        d->clip.setRect(r);
    } else {
        d->clip.intersectRect(r);
    }
    return d->clip.complexity();
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return RGN_ERROR;
    if (!d->hasClip) {
        // Something must be there to cut from, so an unlimited clip first becomes the full canvas.
        // On a 100 by 50 canvas, excluding (0,0,100,10) leaves rows 10 to 49.
        Canvas c = d->canvas();
        d->hasClip = true;
        d->clip.setRect(RECT{0, 0, c.width, c.height});
    }
    d->clip.subtractRect(deviceRect(d, RECT{left, top, right, bottom}));
    return d->clip.complexity();
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return setDcPoint(hdc, &DeviceContext::windowOrg, x, y, previous);
}

BOOL GetWindowOrgEx(HDC hdc, POINT* out)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || out == nullptr)
        return FALSE;
    *out = d->windowOrg;
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return setDcPoint(hdc, &DeviceContext::brushOrg, x, y, previous);
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return setDcColor(hdc, &DeviceContext::bkColor, color);
}

COLORREF GetBkColor(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    return d != nullptr ? d->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    DeviceContext* d = dc(hdc);
    // An unknown mode is refused and the current one kept; 0 is the error answer.
    if (d == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    return d != nullptr ? d->bkMode : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return setDcColor(hdc, &DeviceContext::textColor, color);
}

COLORREF GetTextColor(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    return d != nullptr ? d->textColor : CLR_INVALID;
}

// ---- window painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (hwnd == nullptr) {
        // A null window stands for every top-level window, each invalidated whole.
        for (HWND h : state().topLevel)
            InvalidateRect(h, nullptr, erase);
        return TRUE;
    }
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    addUpdate(w, rect != nullptr ? *rect : RECT{0, 0, w->surfaceWidth, w->surfaceHeight}, erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    // One rectangle can't describe an area with a hole, so validating just a part changes nothing
    // and the whole area remains pending.
    if (rect == nullptr || (rect->left <= w->update.left && rect->top <= w->update.top &&
                            rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
        w->updatePending = false;
        w->erasePending = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    // Only reports: the area remains pending after this call.
    if (out != nullptr)
        *out = w->updatePending ? w->update : RECT{0, 0, 0, 0};
    return w->updatePending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    if (w->updatePending && visibleTree(hwnd)) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
        // Looked up again, because the paint handler may have destroyed the window. If the handler
        // never called BeginPaint, the area is still pending and is dropped here.
        if ((w = window(hwnd)) != nullptr && w->updatePending)
            ValidateRect(hwnd, nullptr);
    }
    if ((w = window(hwnd)) == nullptr)
        return TRUE;
    // A copy, since painting one child may add or remove others and would upset a loop over the
    // live list. Children are visited even when this window had nothing to paint.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        UpdateWindow(c);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = window(hwnd);
    if (w == nullptr || ps == nullptr)
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    HDC hdc = newDc(DcKind::Window, hwnd);
    DeviceContext* d = dc(hdc);
    d->paintContext = true;
    // With nothing pending the paint area is empty, so drawing through this context has no effect.
    d->paintArea = w->updatePending ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->erasePending;
    // Cleared before the erase message goes out, so that anything invalidated while erasing or
    // painting is kept for the next round.
    w->updatePending = false;
    w->erasePending = false;
    ps->hdc = hdc;
    ps->rcPaint = d->paintArea;
    ps->fErase = FALSE;
    // A nonzero answer means the background was erased, so fErase is TRUE only when that work is
    // left to the caller. The handler may destroy the window, so w and d are not used after this.
    if (erase)
        ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps)
{
    if (ps == nullptr)
        return FALSE;
    // Only the context goes; the update area was already taken over in BeginPaint, and newer
    // invalid areas stay pending.
    deleteDc(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (hwnd == nullptr)
        return newDc(DcKind::Screen, nullptr);
    if (window(hwnd) == nullptr)
        return nullptr;
    // Each call makes a fresh context with default settings, to be given back through ReleaseDC.
    return newDc(DcKind::Window, hwnd);
}

int ReleaseDC(HWND, HDC hdc)
{
    DeviceContext* d = dc(hdc);
    // Memory contexts are refused here; they end through DeleteDC.
    if (d == nullptr || d->kind == DcKind::Memory)
        return 0;
    deleteDc(hdc);
    return 1;
}

COLORREF windowPixel(HWND hwnd, int x, int y)
{
    Window* w = window(hwnd);
    if (w == nullptr || x < 0 || y < 0 || x >= w->surfaceWidth || y >= w->surfaceHeight)
        return CLR_INVALID;
    return w->canvas().get(x, y);
}

void setBitmapReleaseHook(BitmapReleaseHook hook)
{
    winlayer::bitmapReleaseHook = hook;
}

bool dcPixels(HDC hdc, DcPixels* out)
{
    using namespace winlayer;
    DeviceContext* d = dc(hdc);
    if (d == nullptr || out == nullptr)
        return false;
    // A window of no size or a context without a section still answers,
    // with no bits.
    Canvas c = d->canvas();
    *out = DcPixels();
    if (c.valid()) {
        // The pixels are lent, not copied, so the pointer holds only as long as the window surface
        // or bitmap behind it.
        out->bits = c.bits;
        out->width = c.width;
        out->height = c.height;
        out->stride = c.stride;
        out->bitsPerPixel = c.bytesPerPixel * 8;
        out->bottomUp = c.bottomUp;
    }
    out->window = d->kind == DcKind::Window ? d->hwnd : nullptr;
    // May be the stock bitmap, in which case the pixel fields above keep their defaults.
    out->bitmap = d->kind == DcKind::Memory ? static_cast<HBITMAP>(d->bitmap) : nullptr;
    return true;
}

int GetDeviceCaps(HDC hdc, int index)
{
    using namespace winlayer;
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return 0;
    switch (index) {
    case BITSPIXEL:
        // Windows and the screen count as 32 bits deep, whatever is drawn on them.
        if (d->kind != DcKind::Memory)
            return 32;
        if (GdiObject* b = gdi(d->bitmap, GdiKind::Bitmap); b && !b->stock)
            return b->header.biBitCount;
        return 1;  // a memory context's initial one-pixel monochrome bitmap
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}
