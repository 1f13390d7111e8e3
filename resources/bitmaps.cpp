#include "resources/dialog_resources.h"

#include <cmath>
#include <cstring>
#include <vector>

// Bitmap art, kept as pixel maps and turned into the stored form on first use.

namespace {

// The picture shown for an image file that cannot be found: a grey card with
// a dark frame, a red cross and a blue corner mark at the top left (so that
// a picture drawn upside down is easy to tell).
const char* const kMissingImageArt[30] = {
    "########################################",
    "#bbbbbb................................#",
    "#bbbbbb................................#",
    "#bbbbbb................................#",
    "#bbbbbb................................#",
    "#......................................#",
    "#......rr..........................rr..#",
    "#.......rr........................rr...#",
    "#........rr......................rr....#",
    "#.........rr....................rr.....#",
    "#..........rr..................rr......#",
    "#...........rr................rr.......#",
    "#............rr..............rr........#",
    "#.............rr............rr.........#",
    "#..............rr..........rr..........#",
    "#...............rr........rr...........#",
    "#................rr......rr............#",
    "#.................rr....rr.............#",
    "#..................rr..rr..............#",
    "#...................rrrr...............#",
    "#...................rrrr...............#",
    "#..................rr..rr..............#",
    "#.................rr....rr.............#",
    "#................rr......rr............#",
    "#...............rr........rr...........#",
    "#..............rr..........rr..........#",
    "#.............rr............rr.........#",
    "#......................................#",
    "#......................................#",
    "########################################",
};

// Blue, green, red of each art letter.
void artColour(char c, uint8_t* bgr)
{
    switch (c) {
    case '#': bgr[0] = 64; bgr[1] = 64; bgr[2] = 64; break;
    case 'r': bgr[0] = 0; bgr[1] = 0; bgr[2] = 200; break;
    case 'b': bgr[0] = 200; bgr[1] = 64; bgr[2] = 0; break;
    default: bgr[0] = 200; bgr[1] = 200; bgr[2] = 200; break;
    }
}

// 24-bit stored form: header, no palette, rows bottom-up padded to 4 bytes.
// paint(x, y, bgr) gives each pixel, y counted from the top row.
template <class Paint>
std::vector<uint8_t> storedForm(int width, int height, Paint paint)
{
    const int stride = int(dibRowBytes(width, 24));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(stride * height);
    std::vector<uint8_t> data(sizeof h + size_t(stride) * size_t(height), 0);
    std::memcpy(data.data(), &h, sizeof h);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data.data() + sizeof h + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < width; ++x)
            paint(x, y, row + 3 * x);
    }
    return data;
}

std::vector<uint8_t> storedArt(const char* const* art, int width, int height)
{
    return storedForm(width, height, [art](int x, int y, uint8_t* bgr) { artColour(art[y][x], bgr); });
}

uint8_t clampByte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The MATTE swatch: a ball-shaped hole cut out of the picture, shown as a
// dark silhouette with a light rim over the grey checks that stand for
// transparency.
void paintMatteSwatch(int x, int y, uint8_t* bgr)
{
    const double dx = x + 0.5 - 25.0, dy = y + 0.5 - 24.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    uint8_t v = ((x / 5 + y / 5) % 2) ? 150 : 205;
    if (r < 17.0)
        v = 24;
    else if (r < 18.5)
        v = 235;
    bgr[0] = bgr[1] = bgr[2] = v;
}

// The SHADOW_CATCHER swatch: a pale floor that darkens towards the back,
// carrying the soft oval shadow of a ball that is not drawn.
void paintShadowCatcherSwatch(int x, int y, uint8_t* bgr)
{
    const double floor = 215.0 + 25.0 * (y / 49.0);
    const double dx = (x + 0.5 - 27.0) / 17.0, dy = (y + 0.5 - 33.0) / 7.5;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double shade = d < 1.0 ? 1.0 - 0.55 * (1.0 - d * d) : 1.0;
    bgr[0] = clampByte(floor * shade + 6.0);
    bgr[1] = clampByte(floor * shade);
    bgr[2] = clampByte(floor * shade - 4.0);
}

}  // namespace

const ResourceEntry* bitmapResources(int* count)
{
    static const std::vector<uint8_t> missing = storedArt(kMissingImageArt, 40, 30);
    static const std::vector<uint8_t> matte = storedForm(50, 50, paintMatteSwatch);
    static const std::vector<uint8_t> catcher = storedForm(50, 50, paintShadowCatcherSwatch);
    static const ResourceEntry entries[] = {
        {kResourceBitmap, kMissingImageBitmap, missing.data(), uint32_t(missing.size())},
        {kResourceBitmap, kMatteSwatchBitmap, matte.data(), uint32_t(matte.size())},
        {kResourceBitmap, kShadowCatcherSwatchBitmap, catcher.data(), uint32_t(catcher.size())},
    };
    *count = int(sizeof(entries) / sizeof(entries[0]));
    return entries;
}
