// Drawing into device contexts: lines, rectangle fills and frames, regions,
// inversion, focus rectangles, pixels and DIB copies. Shapes exclude their
// right and bottom edges; lines exclude their last point.
#include "platform/win/win_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace winlayer {

namespace {

// px and py are the position inside one 8 by 8 tile, 0 to 7 each, which paintBrushPixel works out
// before calling. With y growing downwards, HS_BDIAGONAL marks (0,7), (3,4) and (7,0), a stroke
// rising to the right. A hatch value not listed has no foreground pixels.
bool hatchPixel(int hatch, int px, int py)
{
    switch (hatch) {
    case HS_HORIZONTAL: return py == 0;
    case HS_VERTICAL: return px == 0;
    case HS_FDIAGONAL: return px == py;
    case HS_BDIAGONAL: return px + py == 7;
    case HS_CROSS: return px == 0 || py == 0;
    case HS_DIAGCROSS: return px == py || px + py == 7;
    default: return false;
    }
}

// Visits the pixels of r that lie in the clip, one clip rectangle after another. InvertRect
// depends on the clip's rectangles not overlapping, since a pixel visited twice would be inverted
// back.
template <class F>
void forEachPixel(const Region& clip, RECT r, F f)
{
    for (const RECT& c : clip.rects) {
        RECT i = intersectRects(c, r);
        for (int y = i.top; y < i.bottom; ++y)
            for (int x = i.left; x < i.right; ++x)
                f(x, y);
    }
}

void penDot(const Canvas& canvas, const Region& clip, const GdiObject* pen, int x, int y)
{
    // The pen's mark is a filled square. Width 3 at x covers x-1 to x+1; an even width leans to
    // the left and top, so width 2 covers x-1 and x. The clip is applied to each dot, so the
    // centre itself may lie outside it.
    int w = pen->penWidth;
    int x0 = x - w / 2, y0 = y - w / 2;
    forEachPixel(clip, RECT{x0, y0, x0 + w, y0 + w}, [&](int px, int py) { canvas.set(px, py, pen->color); });
}

// A line much longer than the canvas is cut to the part that can touch it,
// so that a far-off coordinate costs no time; false when nothing is left.
bool clipLongLine(const Canvas& canvas, int penWidth, POINT* a, POINT* b)
{
    // Lines up to four times this span are walked as they are, which keeps their exact pixel
    // pattern, as cutting rounds the ends. An 800 by 600 canvas with a pen of width 1 gives 1402,
    // so cutting starts beyond a combined dx and dy of 5608.
    long span = long(canvas.width) + long(canvas.height) + 2L * penWidth;
    long dx = long(b->x) - a->x, dy = long(b->y) - a->y;
    if (std::labs(dx) + std::labs(dy) <= 4 * span)
        return true;
    // The box is the canvas grown by the pen's width and one more pixel, because a wide dot whose
    // centre is just outside still reaches onto the canvas.
    double x0 = -penWidth - 1.0, y0 = -penWidth - 1.0;
    double x1 = canvas.width + penWidth + 1.0, y1 = canvas.height + penWidth + 1.0;
    double t0 = 0.0, t1 = 1.0;
    // One entry for each side: left, right, top, bottom. The point at parameter t of the line is
    // within side i when t * p[i] <= q[i], with t running from 0 at a to 1 at b.
    const double p[4] = {-double(dx), double(dx), -double(dy), double(dy)};
    const double q[4] = {a->x - x0, x1 - a->x, a->y - y0, y1 - a->y};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so it is either wholly beyond it or never limited
        // by it. Taking this case first also keeps the division below from meeting a zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        // A negative p means the line enters through this side and raises t0; a positive one means
        // it leaves and lowers t1. On a 100 by 100 canvas with pen width 1, the line (0,50) to
        // (10000,50) has q = 102 for the right side, so t1 becomes 0.0102 and the end moves to
        // (102,50).
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    // The line would leave the box before entering it, so it passes by without touching.
    if (t0 > t1)
        return false;
    // Both new ends are computed before either is stored, since each needs the old start point.
    POINT na{LONG(std::lround(a->x + t0 * dx)), LONG(std::lround(a->y + t0 * dy))};
    POINT nb{LONG(std::lround(a->x + t1 * dx)), LONG(std::lround(a->y + t1 * dy))};
    *a = na;
    *b = nb;
    return true;
}

GdiObject* brushObject(HBRUSH brush)
{
    // Window classes and fills may pass a small integer in place of a brush handle, so the value
    // is tested as a number before it is looked up as a handle. Zero goes on to the ordinary
    // lookup.
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= 31) {
        // A system colour index + 1, as window classes may give; the
        // colours are kept to the classic greys.
        static const COLORREF colours[31] = {
            RGB(192, 192, 192), RGB(58, 110, 165), RGB(0, 0, 128),   RGB(128, 128, 128), RGB(192, 192, 192),
            RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),     RGB(0, 0, 0),       RGB(255, 255, 255),
            RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),   RGB(255, 255, 255),
            RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),     RGB(192, 192, 192),
            RGB(255, 255, 255), RGB(0, 0, 0),      RGB(223, 223, 223), RGB(0, 0, 0),     RGB(255, 255, 225),
            RGB(0, 0, 0),      RGB(0, 0, 255),    RGB(16, 132, 208), RGB(181, 181, 181), RGB(0, 0, 128),
            RGB(192, 192, 192)};
        // One object serves all system colours and is overwritten by each such call. The returned
        // pointer therefore describes the requested colour only until the next lookup of a system
        // colour, and must not be kept or freed.
        static GdiObject system;
        system.kind = GdiKind::Brush;
        // Value 6, for example, takes entry 5, which is white. The range test above keeps the
        // index within the 31 entries.
        system.color = colours[v - 1];
        return &system;
    }
    return gdi(brush, GdiKind::Brush);
}

// One device pixel under a brush: solid, or hatched over the background
// colour when the background mode is opaque.
void paintBrushPixel(const DeviceContext* d, const Canvas& canvas, const GdiObject* brush, int x, int y)
{
    // Only a hatched brush leaves the switch and goes on to the pattern below.
    switch (brush->brushStyle) {
    case BrushStyle::Null: return;
    case BrushStyle::Solid: canvas.set(x, y, brush->color); return;
    case BrushStyle::Hatched: break;
    }
    // The second addition and remainder bring negative offsets into 0 to 7: for -3 the first
    // remainder is -3, then 5. Without it the pattern would break left of and above the brush
    // origin. Counting from that origin rather than from the shape lets neighbouring fills join
    // without a seam.
    int px = ((x - d->brushOrg.x) % 8 + 8) % 8;
    int py = ((y - d->brushOrg.y) % 8 + 8) % 8;
    if (hatchPixel(brush->hatch, px, py))
        canvas.set(x, y, brush->color);
    else if (d->bkMode == OPAQUE)
        canvas.set(x, y, d->bkColor);
}


// A line in device pixels with the pen, its last point excluded.
void drawDeviceLine(DeviceContext* d, const GdiObject* pen, POINT from, POINT to)
{
    Canvas canvas = d->canvas();
    // A missing pen draws nothing, so callers may pass the result of their pen lookup unchecked.
    if (pen == nullptr || pen->penStyle == PS_NULL || !canvas.valid())
        return;
    Region clip = d->drawable();
    // The ends have to be cut before the step terms are derived from them, as both the slope and
    // the number of steps come from the new ends.
    if (!clipLongLine(canvas, pen->penWidth, &from, &to))
        return;
    // Bresenham's method with dy held negative, so that err = dx + dy serves all eight directions;
    // sx and sy carry the signs.
    int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int err = dx + dy;
    int px = from.x, py = from.y;
    // One dot for each step along the longer axis, stopping short of the end point. From (0,0) to
    // (4,2) the dots are (0,0), (1,1), (2,1) and (3,2). A line of no length draws nothing, and
    // joined lines do not paint their shared point twice with a thin pen.
    long steps = std::max(dx, -dy);
    for (long i = 0; i < steps; ++i) {
        penDot(canvas, clip, pen, px, py);
        // Taken before either update, so both tests judge the same error. When both pass, the step
        // is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

// Adds a point to the open path's last figure (starting one at the current
// position when there is none).
void addPathPoint(DeviceContext* d, double x, double y)
{
    // Path points are doubles with the window origin already subtracted, so filling and stroking
    // use them directly as device pixels. The first line after BeginPath needs this starting
    // point, because BeginPath records none.
    if (d->figures.empty())
        d->figures.push_back({{double(d->position.x - d->windowOrg.x), double(d->position.y - d->windowOrg.y)}});
    d->figures.back().push_back({x, y});
}

}  // namespace

// The rectangle is already in device pixels; applying the window origin again would shift it. Text
// backgrounds use this too, with the background colour.
void fillDeviceRectColor(DeviceContext* d, const Region& clip, RECT r, COLORREF color)
{
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return;
    forEachPixel(clip, r, [&](int x, int y) { canvas.set(x, y, color); });
}

// A null brush pointer is treated like the null brush and paints nothing, which lets FillRect,
// FrameRect and FillRgn pass on the result of brushObject unchecked.
void fillDeviceRect(DeviceContext* d, const Region& clip, RECT r, const GdiObject* brush)
{
    if (brush == nullptr || brush->brushStyle == BrushStyle::Null)
        return;
    // A solid brush needs neither the brush origin nor the background mode, so it skips the
    // decision for every pixel.
    if (brush->brushStyle == BrushStyle::Solid) {
        fillDeviceRectColor(d, clip, r, brush->color);
        return;
    }
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return;
    forEachPixel(clip, r, [&](int x, int y) { paintBrushPixel(d, canvas, brush, x, y); });
}

}  // namespace winlayer

using namespace winlayer;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    DeviceContext* d = dc(hdc);
    // In an open path each move begins a new figure. A figure left with this single point is
    // harmless: it has no segment to stroke and no edge that a scan row can cross.
    if (d != nullptr && d->pathState == DeviceContext::PathState::Open)
        d->figures.push_back({{double(x - d->windowOrg.x), double(y - d->windowOrg.y)}});
    return setDcPoint(hdc, &DeviceContext::position, x, y, previous);
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return FALSE;
    // While a path is open nothing is painted, but the position still moves, because later
    // relative starts such as the next AngleArc read it.
    if (d->pathState == DeviceContext::PathState::Open) {
        addPathPoint(d, x - d->windowOrg.x, y - d->windowOrg.y);
        d->position = POINT{x, y};
        return TRUE;
    }
    // The start is converted before the position is overwritten below. The position itself stays
    // in logical coordinates, so a later change of the window origin applies to it.
    POINT from = toDevice(d, d->position.x, d->position.y);
    POINT to = toDevice(d, x, y);
    d->position = POINT{x, y};
    drawDeviceLine(d, gdi(d->pen), from, to);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || rect == nullptr)
        return 0;
    // The result is 1 for a valid context and rectangle even when clipping or a missing brush
    // leaves nothing painted.
    fillDeviceRect(d, d->drawable(), deviceRect(d, *rect), brushObject(brush));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || rect == nullptr)
        return 0;
    RECT r = deviceRect(d, *rect);
    // An empty rectangle must stop here, since the strips below are one pixel thick and would mark
    // pixels outside it.
    if (rectEmpty(r))
        return 1;
    GdiObject* b = brushObject(brush);
    Region clip = d->drawable();
    // The top and bottom strips take the full width and the side strips leave out the corners. For
    // a box from (10,10) to (14,13) the strips cover rows 10 and 12, and the sides only row 11. In
    // a box one pixel high the side strips come out empty.
    fillDeviceRect(d, clip, RECT{r.left, r.top, r.right, r.top + 1}, b);
    fillDeviceRect(d, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b);
    fillDeviceRect(d, clip, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b);
    fillDeviceRect(d, clip, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || rect == nullptr)
        return FALSE;
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return TRUE;
    // The mask keeps the unused top byte zero while the three colour bytes flip: 0x0000FF becomes
    // 0xFFFF00. Inverting the same area again restores it.
    forEachPixel(d->drawable(), deviceRect(d, *rect),
                 [&](int x, int y) { canvas.set(x, y, ~canvas.get(x, y) & 0xFFFFFF); });
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    DeviceContext* d = dc(hdc);
    GdiObject* r = gdi(region, GdiKind::Region);
    if (d == nullptr || r == nullptr)
        return FALSE;
    // The window origin is applied to a local region, so the region object behind the handle keeps
    // its logical coordinates for the next use.
    Region shape = r->region;
    shape.offset(-d->windowOrg.x, -d->windowOrg.y);
    Region clip = d->drawable();
    GdiObject* b = brushObject(brush);
    // Each piece is filled by itself; the hatch stays continuous across pieces because it is
    // aligned to the brush origin.
    for (const RECT& piece : shape.rects)
        fillDeviceRect(d, clip, piece, b);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    DeviceContext* d = dc(hdc);
    GdiObject* r = gdi(region, GdiKind::Region);
    GdiObject* b = brushObject(brush);
    if (d == nullptr || r == nullptr || b == nullptr)
        return FALSE;
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return TRUE;
    Region shape = r->region;
    shape.offset(-d->windowOrg.x, -d->windowOrg.y);
    Region clip = d->drawable();
    // The clip's bounding box limits the walk, so a huge region costs no more than the part that
    // can be drawn. The exact clip is still tested for each pixel.
    RECT near = clip.box();
    // A width or height below 1 is raised to 1, so the frame never vanishes.
    int frameWidth = std::max(1, width), frameHeight = std::max(1, height);
    for (const RECT& whole : shape.rects) {
        RECT piece = intersectRects(whole, near);
        for (int y = piece.top; y < piece.bottom; ++y)
            for (int x = piece.left; x < piece.right; ++x) {
                if (!clip.contains(x, y))
                    continue;
                // A pixel belongs to the frame when a step of up to frameWidth sideways or
                // frameHeight up or down leaves the region. For columns 0 to 9 and width 2,
                // columns 0, 1, 8 and 9 qualify by the sideways test. The whole shape is asked,
                // not the current piece, so no frame appears where two pieces of the region meet.
                bool edge = false;
                for (int k = 1; k <= frameWidth && !edge; ++k)
                    edge = !shape.contains(x - k, y) || !shape.contains(x + k, y);
                for (int k = 1; k <= frameHeight && !edge; ++k)
                    edge = !shape.contains(x, y - k) || !shape.contains(x, y + k);
                if (edge)
                    paintBrushPixel(d, canvas, b, x, y);
            }
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || rect == nullptr)
        return FALSE;
    Canvas canvas = d->canvas();
    RECT r = deviceRect(d, *rect);
    if (!canvas.valid() || rectEmpty(r))
        return TRUE;
    Region clip = d->drawable();
    // Every border pixel is visited once, so a second call undoes the first.
    auto toggle = [&](int x, int y) {
        // Every second pixel is inverted, chosen by the device position and not by the rectangle's
        // corner. The choice must be the same on each call, or a repeated call would not erase the
        // dots.
        if (((x + y) & 1) == 0 && clip.contains(x, y))
            canvas.set(x, y, canvas.get(x, y) ^ 0xFFFFFF);
    };
    // The limits only save time for rectangles reaching far off the canvas; the clip test in
    // toggle decides what is really drawn.
    int xFrom = std::max<int>(r.left, -1), xTo = std::min<int>(r.right, canvas.width + 1);
    int yFrom = std::max<int>(r.top + 1, -1), yTo = std::min<int>(r.bottom - 1, canvas.height + 1);
    for (int x = xFrom; x < xTo; ++x) {
        toggle(x, r.top);
        // In a rectangle one row high the top and bottom are the same row, and toggling it twice
        // would leave nothing visible. The test for the right-hand column below has the same
        // purpose.
        if (r.bottom - 1 > r.top)
            toggle(x, r.bottom - 1);
    }
    // The rows start below the top edge and end above the bottom one, as the corners have already
    // been toggled by the loop over columns.
    for (int y = yFrom; y < yTo; ++y) {
        toggle(r.left, y);
        if (r.right - 1 > r.left)
            toggle(r.right - 1, y);
    }
    return TRUE;
}

namespace {

// The canvas and device point of a logical point that may be drawn on.
bool drawablePixel(HDC hdc, int x, int y, Canvas* canvas, POINT* device)
{
    // Both outputs are filled as soon as the context exists, even if the answer is false, so
    // callers must go by the result and not by the outputs.
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return false;
    *canvas = d->canvas();
    *device = toDevice(d, x, y);
    return canvas->valid() && d->drawable().contains(device->x, device->y);
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Canvas canvas;
    POINT p;
    if (!drawablePixel(hdc, x, y, &canvas, &p))
        return CLR_INVALID;
    // The top byte is dropped from both the stored pixel and the result, so a successful result
    // cannot equal CLR_INVALID.
    canvas.set(p.x, p.y, color & 0xFFFFFF);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Canvas canvas;
    POINT p;
    // Reading obeys the clip as well: a point that could not be drawn on gives CLR_INVALID, even
    // if it lies on the canvas.
    if (!drawablePixel(hdc, x, y, &canvas, &p))
        return CLR_INVALID;
    return canvas.get(p.x, p.y);
}

int SetDIBitsToDevice(HDC hdc, int destX, int destY, DWORD width, DWORD height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || bits == nullptr || info == nullptr)
        return 0;
    // A core header (12 bytes) has 16-bit sizes, bottom-up rows only, no
    // compression and a palette of three-byte entries.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    bool core = h.biSize == sizeof(BITMAPCOREHEADER);
    // The same bytes seen as the older header. Its fields after the size have other widths and
    // offsets, so c is read only when core is true.
    const BITMAPCOREHEADER& c = reinterpret_cast<const BITMAPCOREHEADER&>(h);
    long dibWidth = core ? long(c.bcWidth) : long(h.biWidth);
    long signedHeight = core ? long(c.bcHeight) : long(h.biHeight);
    int bpp = core ? c.bcBitCount : h.biBitCount;
    if (dibWidth <= 0 || signedHeight == 0 || (!core && h.biCompression != BI_RGB) ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return 0;
    // The sign of the height carries the row order, positive meaning bottom-up; from here on only
    // the magnitude is used as a row count.
    long dibHeight = std::labs(signedHeight);
    bool bottomUp = signedHeight > 0;
    long stride = long(dibRowBytes(dibWidth, bpp));
    const uint8_t* data = static_cast<const uint8_t*>(bits);
    // The colour table starts right after the header. Both header kinds begin with their size, so
    // this holds for either.
    const uint8_t* palette = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    int paletteStride = core ? 3 : 4;  // blue, green, red (and a reserved byte)
    // Above 8 bits the pixels hold colours and no table is used. Otherwise the header's count
    // applies, up to 256, or the full 2 to the power of bpp when the count is zero or the header
    // has none: 16 entries for 4 bits.
    int paletteSize = bpp > 8 ? 0 : (!core && h.biClrUsed != 0 ? int(std::min<DWORD>(h.biClrUsed, 256)) : 1 << bpp);
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return int(scanLines);
    Region clip = d->drawable();
    long w = long(std::min<DWORD>(width, 32768)), hgt = long(std::min<DWORD>(height, 32768));
    POINT base = toDevice(d, destX, destY);
    // Rows and columns off the canvas are skipped by starting later, not by moving the image: with
    // base.y = -5 the first row is 5, and its source scan is still worked out from row 5.
    long rowFrom = std::max(0L, -long(base.y)), rowTo = std::min(hgt, long(canvas.height) - base.y);
    long colFrom = std::max(0L, -long(base.x)), colTo = std::min(w, long(canvas.width) - base.x);
    for (long row = rowFrom; row < rowTo; ++row) {
        // Scan numbers count from the bottom row of a bottom-up DIB, from the
        // top of a top-down one; the source rectangle's top lands on destY.
        long scan = bottomUp ? long(srcY) + hgt - 1 - row : long(srcY) + row;
        // Only scans inside the supplied band are drawn, so an image can be sent in several calls.
        // For a bottom-up source with srcY 0 and height 4, row 0 takes scan 3 and row 3 takes scan
        // 0.
        if (scan < long(startScan) || scan >= long(startScan) + long(scanLines) || scan < 0 || scan >= dibHeight)
            continue;
        // The data begins with scan startScan, not with scan 0, so the offset is counted from
        // there.
        const uint8_t* line = data + (scan - long(startScan)) * stride;
        int y = base.y + int(row);
        for (long col = colFrom; col < colTo; ++col) {
            long sx = srcX + col;
            // Destination pixels with no source column keep what they had.
            if (sx < 0 || sx >= dibWidth)
                continue;
            int x = base.x + int(col);
            if (!clip.contains(x, y))
                continue;
            COLORREF colour;
            if (bpp >= 24) {
                // Pixels are stored as blue, green, red; the fourth byte of a 32-bit pixel is
                // ignored.
                const uint8_t* p = line + sx * (bpp / 8);
                colour = RGB(p[2], p[1], p[0]);
            } else {
                // Packed pixels run from the high bits down, the leftmost pixel first. With 1 bit
                // per pixel, column 10 is in byte 1, shifted right by 5; with 4 bits, even columns
                // take the upper half of the byte.
                int index;
                if (bpp == 8)
                    index = line[sx];
                else if (bpp == 4)
                    index = (line[sx / 2] >> ((sx & 1) ? 0 : 4)) & 0xF;
                else
                    index = (line[sx / 8] >> (7 - (sx & 7))) & 1;
                // An index past the table would read beyond it, so that pixel is left as it was.
                if (index >= paletteSize)
                    continue;
                const uint8_t* entry = palette + index * paletteStride;
                colour = RGB(entry[2], entry[1], entry[0]);
            }
            canvas.set(x, y, colour);
        }
    }
    // Reports the number of scans given, whatever clipping left visible, the same as when there is
    // no canvas.
    return int(scanLines);
}

// ---- shapes and paths ----

namespace {

// A filled shape as one span [left, right) of device pixels per row.
struct Spans {
    // The device row that rows[0] describes; it can be -1 when the shape reaches above the canvas.
    int top = 0;
    std::vector<std::pair<int, int>> rows;

    bool contains(int x, int y) const
    {
        // A row without an entry counts as outside the shape, which is what makes paintShape see
        // an outline at the top and bottom.
        if (y < top || y >= top + int(rows.size()))
            return false;
        const std::pair<int, int>& r = rows[size_t(y - top)];
        return x >= r.first && x < r.second;
    }
};

// The rounded rectangle of the device box with elliptic corners of the given
// size; a corner as large as the box gives an ellipse. A pixel belongs to it
// when its centre does.
Spans roundedSpans(RECT box, int cornerWidth, int cornerHeight, const Canvas& canvas)
{
    Spans s;
    int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return s;
    // The corner sizes are full widths and heights, cut to the box, and halved here into the radii
    // a and c. A negative size gives square corners.
    double a = std::min(std::max(cornerWidth, 0), width) / 2.0;
    double c = std::min(std::max(cornerHeight, 0), height) / 2.0;
    // Rows far outside the canvas are never looked at.
    int from = std::max<int>(box.top, -1), to = std::min<int>(box.bottom, canvas.height + 1);
    s.top = from;
    for (int y = from; y < to; ++y) {
        // dy is how far the row's centre reaches into the upper or lower corner zone, and 0
        // between them. The ellipse equation then gives the inset from each side. A 4 by 4 ellipse
        // has a = c = 2; row 0 has dy 1.5 and an inset of about 0.68, giving the span 1 to 3,
        // while row 1 spans 0 to 4.
        double py = y - box.top + 0.5, inset = 0.0;
        double dy = py < c ? c - py : py > height - c ? py - (height - c) : 0.0;
        if (dy > 0.0 && c > 0.0)
            inset = a - a * std::sqrt(std::max(0.0, 1.0 - (dy / c) * (dy / c)));
        // The halves turn the edge into a test of pixel centres: x belongs when x + 0.5 is not
        // left of the inset edge, and likewise on the right.
        int left = int(std::ceil(box.left + inset - 0.5));
        int right = int(std::floor(box.right - inset - 0.5)) + 1;
        // A row too narrow to hold any pixel centre becomes an empty span instead of a reversed
        // one.
        s.rows.emplace_back(left, std::max(left, right));
    }
    return s;
}

// Fills the shape with the brush and outlines it with the pen: a pixel of the
// shape is outline when a pixel within the pen's width beside it is not.
void paintShape(DeviceContext* d, const Spans& shape)
{
    Canvas canvas = d->canvas();
    if (!canvas.valid())
        return;
    Region clip = d->drawable();
    const GdiObject* pen = gdi(d->pen);
    const GdiObject* brush = gdi(d->brush);
    // Zero means no outline. The edge loop then never runs, so pen->color is read only when there
    // is a pen.
    int penWidth = pen != nullptr && pen->penStyle != PS_NULL ? std::max(1, pen->penWidth) : 0;
    for (size_t i = 0; i < shape.rows.size(); ++i) {
        int y = shape.top + int(i);
        if (y < 0 || y >= canvas.height)
            continue;
        int from = std::max(shape.rows[i].first, 0), to = std::min(shape.rows[i].second, canvas.width);
        for (int x = from; x < to; ++x) {
            if (!clip.contains(x, y))
                continue;
            // The outline lies inside the shape and replaces the brush there instead of being
            // drawn over it. Only the four straight directions are tested, not the diagonals.
            bool edge = false;
            for (int k = 1; k <= penWidth && !edge; ++k)
                edge = !shape.contains(x - k, y) || !shape.contains(x + k, y) || !shape.contains(x, y - k) ||
                       !shape.contains(x, y + k);
            if (edge)
                canvas.set(x, y, pen->color);
            else if (brush != nullptr)
                paintBrushPixel(d, canvas, brush, x, y);
        }
    }
}

BOOL drawRounded(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return FALSE;
    Canvas canvas = d->canvas();
    // The box is converted to device pixels here, while the corner sizes pass unchanged because
    // they are lengths and not positions. Without a canvas the call still succeeds.
    if (canvas.valid())
        paintShape(d, roundedSpans(deviceRect(d, RECT{left, top, right, bottom}), cornerWidth, cornerHeight, canvas));
    return TRUE;
}

// Every figure closed, filled alternately: a pixel is inside when its centre
// is crossed by an odd number of edges to its left.
void fillFigures(DeviceContext* d)
{
    Canvas canvas = d->canvas();
    const GdiObject* brush = gdi(d->brush);
    if (!canvas.valid() || brush == nullptr)
        return;
    Region clip = d->drawable();
    double top = 1e30, bottom = -1e30;
    for (const auto& f : d->figures)
        for (const auto& p : f) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    int from = std::max(0, int(std::floor(top))), to = std::min(canvas.height, int(std::ceil(bottom)) + 1);
    std::vector<double> crossings;
    for (int y = from; y < to; ++y) {
        double py = y + 0.5;
        crossings.clear();
        for (const auto& f : d->figures)
            for (size_t i = 0; i < f.size(); ++i) {
                // The remainder joins the last point back to the first, so an open figure is
                // filled as though closed, without changing the stored points.
                const auto& a = f[i];
                const auto& b = f[(i + 1) % f.size()];
                // Each edge includes its upper end and excludes its lower one, so a vertex where
                // two edges continue downwards is counted once and the parity stays right. A
                // horizontal edge meets neither test, which also keeps the division from dividing
                // by zero.
                if ((a.y <= py && py < b.y) || (b.y <= py && py < a.y))
                    crossings.push_back(a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        // The crossings come in figure order and must be sorted before pairing: the row is inside
        // between the first and second, the third and fourth, and so on.
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels are taken by their centres, the right-hand crossing excluded. Crossings at
            // 2.3 and 5.5 give pixels 2, 3 and 4, so shapes sharing an edge do not both paint it.
            int x0 = std::max(0, int(std::ceil(crossings[i] - 0.5)));
            int x1 = std::min(canvas.width, int(std::ceil(crossings[i + 1] - 0.5)));
            for (int x = x0; x < x1; ++x)
                if (clip.contains(x, y))
                    paintBrushPixel(d, canvas, brush, x, y);
        }
    }
}

void strokeFigures(DeviceContext* d, bool close)
{
    const GdiObject* pen = gdi(d->pen);
    for (const auto& f : d->figures) {
        size_t n = f.size();
        // Closing adds one more segment, from the last point to the first: three points give two
        // lines open and three closed. With only two points it would merely retrace the line, so
        // it is left out.
        for (size_t i = 0; i + 1 < n + (close && n > 2 ? 1 : 0); ++i) {
            const auto& a = f[i];
            const auto& b = f[(i + 1) % n];
            // Points keep their fractions until this moment, so a figure from AngleArc is rounded
            // once for each point.
            POINT pa{LONG(std::lround(a.x)), LONG(std::lround(a.y))};
            POINT pb{LONG(std::lround(b.x)), LONG(std::lround(b.y))};
            drawDeviceLine(d, pen, pa, pb);
        }
    }
}

// The path of a context that has one ready (EndPath done), else null.
DeviceContext* readyPath(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    return d != nullptr && d->pathState == DeviceContext::PathState::Closed ? d : nullptr;
}

void dropPath(DeviceContext* d)
{
    // After this readyPath finds nothing, so a finished path can be stroked or filled only once.
    d->figures.clear();
    d->pathState = DeviceContext::PathState::None;
}

}  // namespace

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    return drawRounded(hdc, left, top, right, bottom, cornerWidth, cornerHeight);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    // Corners as large as the box leave no straight sides, so the rounded rectangle becomes an
    // ellipse.
    return drawRounded(hdc, left, top, right, bottom, right - left, bottom - top);
}

BOOL BeginPath(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return FALSE;
    // Starting again discards a path that was recorded but not used. From here LineTo and AngleArc
    // record points instead of drawing.
    d->figures.clear();
    d->pathState = DeviceContext::PathState::Open;
    return TRUE;
}

BOOL EndPath(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || d->pathState != DeviceContext::PathState::Open)
        return FALSE;
    // Drawing calls paint again from here on, while the figures wait for one of the stroke or fill
    // calls.
    d->pathState = DeviceContext::PathState::Closed;
    return TRUE;
}

BOOL AbortPath(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr)
        return FALSE;
    dropPath(d);
    return TRUE;
}

BOOL CloseFigure(HDC hdc)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || d->pathState != DeviceContext::PathState::Open || d->figures.empty())
        return FALSE;
    // The next point starts a new figure at the figure's start.
    const DeviceContext::PathPoint start = d->figures.back().front();
    // start is a copy of the point, since adding a figure may move the storage it came from.
    d->figures.push_back({start});
    return TRUE;
}

BOOL AngleArc(HDC hdc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || radius > 0x7FFFFFFF || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return FALSE;
    double r = radius;
    // More than a full turn would only draw over itself. A negative sweep is kept and runs the
    // other way.
    double sweep = std::max(-360.0, std::min(360.0, double(sweepAngle)));
    // The number of segments follows the radius, held between 8 and 512 for half a turn, and is
    // never below 4. Radius 100 with a sweep of 90 degrees gives 50 segments.
    int steps = std::max(4, int(std::ceil(std::fabs(sweep) / 180.0 * std::max(8.0, std::min(r, 512.0)))));
    const double toRadians = 3.14159265358979323846 / 180.0;
    bool recording = d->pathState == DeviceContext::PathState::Open;
    // Starting from the current position makes the first segment the straight line that joins it
    // to the start of the arc.
    POINT last = toDevice(d, d->position.x, d->position.y);
    for (int i = 0; i <= steps; ++i) {
        double angle = (startAngle + sweep * i / steps) * toRadians;
        // The sine is subtracted because y grows downwards, so positive angles turn anticlockwise
        // on the screen.
        double px = x + r * std::cos(angle), py = y - r * std::sin(angle);
        if (recording) {
            addPathPoint(d, px - d->windowOrg.x, py - d->windowOrg.y);
        } else {
            POINT next = toDevice(d, int(std::lround(px)), int(std::lround(py)));
            drawDeviceLine(d, gdi(d->pen), last, next);
            last = next;
        }
    }
    double end = (startAngle + sweep) * toRadians;
    // Stored in logical coordinates, without subtracting the window origin, so that a following
    // LineTo continues from the arc's end.
    d->position = POINT{LONG(std::lround(x + r * std::cos(end))), LONG(std::lround(y - r * std::sin(end)))};
    return TRUE;
}

BOOL StrokePath(HDC hdc)
{
    DeviceContext* d = readyPath(hdc);
    if (d == nullptr)
        return FALSE;
    strokeFigures(d, false);
    dropPath(d);
    return TRUE;
}

BOOL FillPath(HDC hdc)
{
    DeviceContext* d = readyPath(hdc);
    if (d == nullptr)
        return FALSE;
    fillFigures(d);
    dropPath(d);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC hdc)
{
    DeviceContext* d = readyPath(hdc);
    if (d == nullptr)
        return FALSE;
    // The fill goes first so that the outline stays on top, and the path is dropped only after
    // both have used it.
    fillFigures(d);
    strokeFigures(d, true);
    dropPath(d);
    return TRUE;
}
