// Snapshots: a window's picture as the screen would show it (frame and caption
// for a top-level window, then the client surface, then its visible children
// bottom of the z-order first), written as an RGB PNG.
#include "platform/win/win_state.h"

#include "foundation/binary_file.h"
#include "foundation/replace_file.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace winlayer {

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    void set(int x, int y, COLORREF c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = GetRValue(c);
        p[1] = GetGValue(c);
        p[2] = GetBValue(c);
    }
    void fill(RECT r, COLORREF c)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                set(x, y, c);
    }
};

// Draws a window's client surface and children; (ox, oy) is its client
// origin in the picture, clip what the picture may show of it.
void composeClient(Picture& pic, HWND hwnd, int ox, int oy, RECT clip)
{
    Window* w = window(hwnd);
    RECT client{ox, oy, ox + w->surfaceWidth, oy + w->surfaceHeight};
    RECT visible = intersectRects(client, clip);
    Canvas c = w->canvas();
    for (int y = visible.top; y < visible.bottom; ++y)
        for (int x = visible.left; x < visible.right; ++x)
            pic.set(x, y, c.get(x - ox, y - oy));
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* cw = window(*it);
        if (!(cw->style & WS_VISIBLE))
            continue;
        RECT in = frameInsets(cw->style, cw->exStyle);
        RECT outer{ox + cw->rect.left, oy + cw->rect.top, ox + cw->rect.right, oy + cw->rect.bottom};
        RECT shown = intersectRects(outer, visible);
        if (rectEmpty(shown))
            continue;
        if (in.left > 0 || in.top > 0)
            pic.fill(shown, RGB(64, 64, 64));
        composeClient(pic, *it, outer.left + in.left, outer.top + in.top, shown);
    }
}

void drawFrame(Picture& pic, Window* w)
{
    RECT in = frameInsets(w->style, w->exStyle);
    RECT all{0, 0, pic.width, pic.height};
    pic.fill(all, RGB(192, 192, 192));
    // dark outline
    for (int x = 0; x < pic.width; ++x) {
        pic.set(x, 0, RGB(64, 64, 64));
        pic.set(x, pic.height - 1, RGB(64, 64, 64));
    }
    for (int y = 0; y < pic.height; ++y) {
        pic.set(0, y, RGB(64, 64, 64));
        pic.set(pic.width - 1, y, RGB(64, 64, 64));
    }
    if ((w->style & WS_CAPTION) != WS_CAPTION)
        return;
    RECT bar{in.left, in.left, pic.width - in.right, in.top - 1};
    pic.fill(bar, RGB(0, 0, 128));
    // The title, in white bold on the bar, through a scratch DC.
    GdiObject font;
    font.kind = GdiKind::Font;
    font.fontHeight = -12;
    font.fontWeight = FW_BOLD;
    font.face = "MS Sans Serif";
    int bw = bar.right - bar.left, bh = bar.bottom - bar.top;
    if (bw <= 0 || bh <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bw;
    info.bmiHeader.biHeight = -bh;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    RECT r{0, 0, bw, bh};
    HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(hdc, &r, navy);
    DeleteObject(navy);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkMode(hdc, TRANSPARENT);
    drawTextLine(dc(hdc), &font, 3, (bh - fontMetrics(&font).height) / 2, w->text.data(), int(w->text.size()), -1);
    Canvas c = gdi(bitmap)->canvas();
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            pic.set(bar.left + x, bar.top + y, c.get(x, y));
    SelectObject(hdc, old);
    DeleteDC(hdc);
    DeleteObject(bitmap);
}

}  // namespace

}  // namespace winlayer

using namespace winlayer;

bool snapshotWindowPng(HWND hwnd, const char* path)
{
    if (window(hwnd) == nullptr || path == nullptr)
        return false;
    UpdateWindow(hwnd);
    Window* w = window(hwnd);
    if (w == nullptr)
        return false;
    Picture pic;
    bool top = w->parent == nullptr;
    RECT in = frameInsets(w->style, w->exStyle);
    pic.width = w->surfaceWidth;
    pic.height = w->surfaceHeight;
    if (top) {
        // The frame around the surface, no wider than the window: a window
        // larger than its surface may grow shows no more than the surface.
        pic.width = int(std::min<long>(long(w->rect.right) - w->rect.left, long(pic.width) + in.left + in.right));
        pic.height = int(std::min<long>(long(w->rect.bottom) - w->rect.top, long(pic.height) + in.top + in.bottom));
    }
    if (pic.width <= 0 || pic.height <= 0)
        return false;
    pic.rgb.assign(size_t(pic.width) * size_t(pic.height) * 3, 0);
    int ox = 0, oy = 0;
    if (top) {
        drawFrame(pic, w);
        ox = in.left;
        oy = in.top;
    }
    composeClient(pic, hwnd, ox, oy, RECT{0, 0, pic.width, pic.height});
    return writeRgbPng(pic.width, pic.height, pic.rgb.data(), path);
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// The rows encoded; nothing in this frame that longjmp could leave stale.
bool encodeRgbPng(int width, int height, const uint8_t* rgb, std::vector<uint8_t>* bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, bytes, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeRgbPng(int width, int height, const uint8_t* rgb, const char* path)
{
    if (width <= 0 || height <= 0 || rgb == nullptr || path == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    if (!encodeRgbPng(width, height, rgb, &bytes))
        return false;
    // Beside the file and renamed over it: a device, a FIFO or a folder of
    // that name is never written into.
    return writeFileReplacing(path, [&bytes](BinaryFile& file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size() ? 0 : -1;
    }) == 0;
}
