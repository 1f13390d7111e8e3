#include "resources/dialog_resources.h"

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
std::vector<uint8_t> storedForm(const char* const* art, int width, int height)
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
            artColour(art[y][x], row + 3 * x);
    }
    return data;
}

}  // namespace

const ResourceEntry* bitmapResources(int* count)
{
    static const std::vector<uint8_t> missing = storedForm(kMissingImageArt, 40, 30);
    static const ResourceEntry entries[] = {
        {kResourceBitmap, kMissingImageBitmap, missing.data(), uint32_t(missing.size())},
    };
    *count = int(sizeof(entries) / sizeof(entries[0]));
    return entries;
}
