#include "resources/dialog_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/win/win_api.h"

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

// ---- pictures with texts, drawn through the window layer's GDI ----------

// Draws into a 24-bit bottom-up section and keeps its rows as the stored form.
template <class Paint>
std::vector<uint8_t> drawnForm(int width, int height, Paint paint)
{
    // The header only: the section's rows replace the (zeroed) pixels.
    std::vector<uint8_t> data = storedForm(width, height, [](int, int, uint8_t*) {});
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, data.data(), sizeof(BITMAPINFOHEADER));
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = dc != nullptr ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(dc, section);
        paint(dc);
        std::memcpy(data.data() + sizeof(BITMAPINFOHEADER), bits, data.size() - sizeof(BITMAPINFOHEADER));
        SelectObject(dc, old);
    }
    if (section != nullptr)
        DeleteObject(section);
    if (dc != nullptr)
        DeleteDC(dc);
    return data;
}

void fillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Rows from top to bottom blend from one colour to the other.
void fillGradient(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to)
{
    const int rows = bottom - top;
    for (int y = 0; y < rows; ++y) {
        const double t = rows > 1 ? double(y) / (rows - 1) : 0.0;
        auto mix = [t](int a, int b) { return clampByte(a + (b - a) * t + 0.5); };
        fillBox(dc, left, top + y, right, top + y + 1,
                RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                    mix(GetBValue(from), GetBValue(to))));
    }
}

void panel(HDC dc, int left, int top, int right, int bottom, COLORREF fill, COLORREF frame)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    RoundRect(dc, left, top, right, bottom, 10, 10);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// The sans-serif face of the art's texts, height in pixels.
HFONT artFont(int height, bool bold)
{
    return CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                       NONANTIALIASED_QUALITY, 0, "Arial");
}

// A line of text in the art's face, top-left at x, y.
void text(HDC dc, int x, int y, int height, bool bold, COLORREF colour, const char* line)
{
    HFONT font = artFont(height, bold);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, line, int(std::strlen(line)));
    SelectObject(dc, old);
    DeleteObject(font);
}

// The start-up dialog's backdrop. Above row 380 a title card (the dialog
// shows only what lies below it); below, a cool grey wash with one panel
// behind each pair of buttons, clear of the line the dialog draws at 90.
void paintStartupBackdrop(HDC dc)
{
    const int top = 380;
    fillGradient(dc, 0, 0, 294, top, RGB(40, 62, 110), RGB(16, 26, 52));
    text(dc, 62, 140, 30, true, RGB(255, 255, 255), "Lumenforge");
    text(dc, 104, 182, 15, false, RGB(190, 205, 235), "3D Set-Up");
    fillGradient(dc, 0, top, 294, top + 214, RGB(228, 232, 240), RGB(188, 196, 212));
    panel(dc, 33, top + 8, 257, top + 86, RGB(242, 245, 250), RGB(150, 162, 186));
    panel(dc, 33, top + 95, 257, top + 173, RGB(242, 245, 250), RGB(150, 162, 186));
    text(dc, 12, top + 182, 12, true, RGB(70, 86, 120), "Lumenforge");
}

struct HelpLine {
    const char* key;
    const char* what;
};

void helpColumn(HDC dc, int x, int y, const char* heading, const HelpLine* lines, int count, int keyWidth)
{
    text(dc, x, y, 15, true, RGB(40, 62, 110), heading);
    y += 26;
    for (int i = 0; i < count; ++i, y += 21) {
        text(dc, x + 6, y, 13, true, RGB(30, 30, 30), lines[i].key);
        text(dc, x + 6 + keyWidth, y, 13, false, RGB(30, 30, 30), lines[i].what);
    }
}

// The set-up editor's help: the start-up keys on the left, the viewer's
// modes, tools and keys on the right, under a title band that leaves the
// Close button's corner free.
void paintHelpPicture(HDC dc)
{
    fillBox(dc, 0, 0, 633, 376, RGB(246, 246, 242));
    fillGradient(dc, 0, 0, 633, 30, RGB(52, 84, 140), RGB(34, 58, 104));
    text(dc, 14, 6, 17, true, RGB(255, 255, 255), "Lumenforge Help");
    static const HelpLine starting[] = {
        {"Ctrl+N", "Create a new scene"},
        {"Ctrl+O", "Open a scene"},
        {"Ctrl+F", "Open vector artwork (*.ai)"},
        {"Ctrl+L", "Artwork as a layer cycling object"},
        {"Ctrl+I", "Import a 3D object"},
        {"Ctrl+P", "Create a 3D primitive"},
        {"Escape", "Cancel"},
    };
    static const HelpLine viewer[] = {
        {"Modes", "Camera, Light or Object"},
        {"Tools", "Tumble, Roll, Track, Dolly, Scale"},
        {"Select", "Click an object to select it"},
        {"Zoom", "Click where to zoom"},
        {"Space", "Drag to track the camera"},
        {"+Ctrl", "Drag to dolly the camera"},
        {"+Alt", "Drag to tumble the camera"},
        {"+Ctrl+Alt", "Drag to roll the camera"},
        {"Views...", "Standard views, Fit All, Fit Selected"},
    };
    panel(dc, 12, 44, 296, 362, RGB(255, 255, 255), RGB(180, 186, 198));
    panel(dc, 308, 44, 621, 362, RGB(255, 255, 255), RGB(180, 186, 198));
    helpColumn(dc, 24, 56, "Starting work", starting, int(sizeof starting / sizeof starting[0]), 62);
    helpColumn(dc, 320, 56, "In the viewer", viewer, int(sizeof viewer / sizeof viewer[0]), 80);
}


// ---- the set-up editor's tool buttons, 24 x 22 ---------------------------

enum ButtonGlyph {
    kGlyphCamera, kGlyphLight, kGlyphObject, kGlyphShaded, kGlyphTextured, kGlyphWire, kGlyphTumble, kGlyphRoll,
    kGlyphTrack, kGlyphDolly, kGlyphScale, kGlyphSelect, kGlyphZoom, kGlyphSnap, kGlyphBoundary,
};

struct ButtonArt {
    int id;
    ButtonGlyph glyph;
    int state;  // 0 up, 1 latched (pressed in, blue face), 2 disabled (grey glyph)
};

const ButtonArt kButtonArt[] = {
    {104, kGlyphCamera, 0}, {103, kGlyphCamera, 1}, {356, kGlyphCamera, 2},
    {110, kGlyphLight, 0}, {108, kGlyphLight, 1}, {312, kGlyphLight, 2},
    {109, kGlyphObject, 0}, {107, kGlyphObject, 1}, {313, kGlyphObject, 0}, {314, kGlyphObject, 1},
    {1021, kGlyphShaded, 0}, {208, kGlyphTextured, 0}, {114, kGlyphWire, 0},
    {127, kGlyphTumble, 0}, {115, kGlyphTumble, 1}, {128, kGlyphTumble, 2},
    {122, kGlyphRoll, 0}, {123, kGlyphRoll, 1}, {121, kGlyphRoll, 2},
    {116, kGlyphTrack, 0}, {117, kGlyphTrack, 1}, {207, kGlyphTrack, 2},
    {171, kGlyphTrack, 0}, {189, kGlyphTrack, 1},
    {119, kGlyphDolly, 0}, {120, kGlyphDolly, 1}, {118, kGlyphDolly, 2},
    {125, kGlyphScale, 0}, {126, kGlyphScale, 1}, {124, kGlyphScale, 2},
    {132, kGlyphSelect, 0}, {130, kGlyphSelect, 1}, {322, kGlyphSelect, 2},
    {170, kGlyphZoom, 0}, {190, kGlyphZoom, 1}, {316, kGlyphZoom, 2},
    {168, kGlyphSnap, 0}, {174, kGlyphSnap, 1},
    {178, kGlyphBoundary, 0}, {179, kGlyphBoundary, 1},
};

void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// An arrow head at x, y pointing along dx, dy (one of the four directions).
void arrowHead(HDC dc, int x, int y, int dx, int dy)
{
    for (int i = 1; i <= 3; ++i)
        line(dc, x - dx * i - dy * i, y - dy * i - dx * i, x - dx * i + dy * i + dx, y - dy * i + dx * i + dy);
}

void frame(HDC dc, int left, int top, int right, int bottom)
{
    line(dc, left, top, right - 1, top);
    line(dc, right - 1, top, right - 1, bottom - 1);
    line(dc, right - 1, bottom - 1, left, bottom - 1);
    line(dc, left, bottom - 1, left, top);
}

// Outlines are drawn over the face colour, solid shapes in the ink.
void paintGlyph(HDC dc, ButtonGlyph glyph, COLORREF ink, COLORREF face)
{
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH brush = CreateSolidBrush(ink);
    HBRUSH hollow = CreateSolidBrush(face);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, hollow);
    switch (glyph) {
    case kGlyphCamera:
        fillBox(dc, 5, 8, 17, 16, ink);
        fillBox(dc, 8, 6, 12, 8, ink);
        Ellipse(dc, 16, 9, 21, 15);
        break;
    case kGlyphLight:
        Ellipse(dc, 7, 3, 17, 13);
        fillBox(dc, 9, 13, 15, 17, ink);
        line(dc, 10, 18, 14, 18);
        break;
    case kGlyphObject:
        frame(dc, 5, 8, 15, 18);
        line(dc, 5, 8, 9, 4);
        line(dc, 15, 8, 19, 4);
        line(dc, 15, 17, 19, 13);
        line(dc, 9, 4, 19, 4);
        line(dc, 19, 4, 19, 13);
        break;
    case kGlyphShaded:
        fillGradient(dc, 5, 4, 19, 18, RGB(230, 230, 240), ink);
        break;
    case kGlyphTextured:
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x + y) % 2 == 0)
                    fillBox(dc, 5 + 3 * x + (x > 1), 4 + 3 * y + (y > 1), 8 + 3 * x + (x > 1), 7 + 3 * y + (y > 1), ink);
        break;
    case kGlyphWire:
        frame(dc, 5, 4, 19, 18);
        line(dc, 5, 4, 18, 17);
        line(dc, 12, 4, 12, 18);
        line(dc, 5, 11, 19, 11);
        break;
    case kGlyphTumble:
        Ellipse(dc, 5, 5, 19, 17);
        line(dc, 5, 11, 19, 11);
        arrowHead(dc, 12, 5, 1, 0);
        break;
    case kGlyphRoll:
        Ellipse(dc, 5, 4, 19, 18);
        arrowHead(dc, 19, 11, 0, 1);
        fillBox(dc, 11, 10, 13, 12, ink);
        break;
    case kGlyphTrack:
        line(dc, 4, 11, 20, 11);
        line(dc, 12, 3, 12, 19);
        arrowHead(dc, 4, 11, -1, 0);
        arrowHead(dc, 19, 11, 1, 0);
        arrowHead(dc, 12, 3, 0, -1);
        arrowHead(dc, 12, 18, 0, 1);
        break;
    case kGlyphDolly:
        line(dc, 12, 3, 12, 19);
        arrowHead(dc, 12, 3, 0, -1);
        arrowHead(dc, 12, 18, 0, 1);
        line(dc, 6, 18, 9, 6);
        line(dc, 18, 18, 15, 6);
        break;
    case kGlyphScale:
        frame(dc, 4, 4, 20, 19);
        fillBox(dc, 4, 12, 12, 19, ink);
        line(dc, 12, 12, 18, 6);
        arrowHead(dc, 18, 6, 1, 0);
        break;
    case kGlyphSelect: {
        SelectObject(dc, brush);
        POINT pointer[7] = {{8, 3}, {8, 17}, {11, 14}, {14, 19}, {16, 18}, {13, 13}, {17, 13}};
        BeginPath(dc);
        MoveToEx(dc, pointer[0].x, pointer[0].y, nullptr);
        for (int i = 1; i < 7; ++i)
            LineTo(dc, pointer[i].x, pointer[i].y);
        CloseFigure(dc);
        EndPath(dc);
        StrokeAndFillPath(dc);
        break;
    }
    case kGlyphZoom:
        Ellipse(dc, 4, 3, 15, 14);
        Ellipse(dc, 5, 4, 14, 13);
        for (int i = 0; i < 3; ++i)
            line(dc, 13 + i, 12, 19 + i, 18);
        break;
    case kGlyphSnap:
        for (int y = 5; y <= 17; y += 6)
            for (int x = 6; x <= 18; x += 6)
                fillBox(dc, x - 1, y - 1, x + 1, y + 1, ink);
        line(dc, 5, 17, 12, 11);
        line(dc, 12, 11, 19, 4);
        fillBox(dc, 10, 9, 15, 14, ink);
        break;
    case kGlyphBoundary:
        line(dc, 3, 15, 21, 15);
        fillBox(dc, 11, 4, 14, 19, ink);
        arrowHead(dc, 6, 8, -1, 0);
        arrowHead(dc, 18, 8, 1, 0);
        break;
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(hollow);
}

// A button face with a one-pixel bevel: raised, or pressed in with a blue face.
COLORREF bevelledFace(HDC dc, int width, int height, bool in)
{
    const COLORREF face = in ? RGB(176, 196, 228) : RGB(214, 214, 210);
    const COLORREF light = RGB(255, 255, 255), dark = RGB(96, 96, 96);
    fillBox(dc, 0, 0, width, height, face);
    fillBox(dc, 0, 0, width, 1, in ? dark : light);
    fillBox(dc, 0, 0, 1, height, in ? dark : light);
    fillBox(dc, 0, height - 1, width, height, in ? light : dark);
    fillBox(dc, width - 1, 0, width, height, in ? light : dark);
    return face;
}

// The button face with its bevel (raised, or pressed in with a blue face when
// latched) and the glyph, grey when disabled.
void paintToolButton(HDC dc, const ButtonArt& art)
{
    const bool in = art.state == 1;
    const COLORREF face = bevelledFace(dc, 24, 22, in);
    paintGlyph(dc, art.glyph, art.state == 2 ? RGB(150, 150, 150) : in ? RGB(16, 32, 96) : RGB(24, 24, 24), face);
}

// ---- the set-up window's bottom row ---------------------------------------

// Glyphs of the 18 x 16 buttons, one row a line: 'x' ink, 'o' the glyph's
// own colour (grey when disabled), anything else the face.
const char* const kHelpGlyph[16] = {
    "..................", "..................", ".......xxxx.......", "......xx..xx......",
    "......xx..xx......", "..........xx......", ".........xx.......", "........xx........",
    "........xx........", "........xx........", "..................", "........xx........",
    "........xx........", "..................", "..................", "..................",
};
const char* const kCameraGlyph[16] = {
    "..................", "..................", "..................", "...xxx............",
    "..xxxxxxxxxx...x..", "..xxxxxxxxxx..xx..", "..xxx...xxxx.xxx..", "..xx.ooo.xxxxxxx..",
    "..xx.ooo.xxxxxxx..", "..xx.ooo.xxxxxxx..", "..xxx...xxxx.xxx..", "..xxxxxxxxxx..xx..",
    "..xxxxxxxxxx...x..", "..................", "..................", "..................",
};
const char* const kLightGlyph[16] = {
    "..................", "..................", ".......xxxx.......", ".....xxooooxx.....",
    "....xoooooooox....", "....xoooooooox....", "....xoooooooox....", ".....xoooooox.....",
    "......xoooox......", ".......xoox.......", ".......xxxx.......", ".......xxxx.......",
    ".......xxxx.......", "........xx........", "..................", "..................",
};
const char* const kRunGlyph[16] = {
    "..................", "..................", "......xxxxx..x....", "....xx.....xxx....",
    "...x.......xxx....", "...x......xxxx....", "..x...............", "..x............x..",
    "..x............x..", "...............x..", "....xxxx......x...", "....xxx.......x...",
    "....xxx.....xx....", "....x..xxxxx......", "..................", "..................",
};

struct SmallButtonArt {
    int id;
    const char* const* glyph;
    int state;  // 0 up, 1 pressed in, 2 disabled
};

const SmallButtonArt kSmallButtonArt[] = {
    {326, kHelpGlyph, 0},   {325, kHelpGlyph, 1},                          // help
    {327, kCameraGlyph, 0}, {328, kCameraGlyph, 1}, {355, kCameraGlyph, 2}, // restore camera
    {329, kLightGlyph, 0},  {330, kLightGlyph, 1},  {336, kLightGlyph, 2},  // restore lights
    {337, kRunGlyph, 0},    {338, kRunGlyph, 1},                            // run the operation
};

void paintSmallButton(HDC dc, const SmallButtonArt& art)
{
    bevelledFace(dc, 18, 16, art.state == 1);
    const bool grey = art.state == 2;
    const COLORREF ink = grey ? RGB(150, 150, 150) : art.state == 1 ? RGB(16, 32, 96) : RGB(24, 24, 24);
    const COLORREF own = grey ? RGB(190, 190, 190) : art.glyph == kLightGlyph ? RGB(250, 220, 60)
                                                                              : RGB(40, 120, 220);
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 17; ++x)
            if (art.glyph[y][x] == 'x' || art.glyph[y][x] == 'o')
                SetPixel(dc, x, y, art.glyph[y][x] == 'x' ? ink : own);
}

// The import button, 72 x 17: an arrow into a tray and "Import".
void paintImportButton(HDC dc, bool in)
{
    bevelledFace(dc, 72, 17, in);
    const COLORREF ink = in ? RGB(16, 32, 96) : RGB(24, 24, 24);
    const int shift = in ? 1 : 0;
    fillBox(dc, 9 + shift, 3 + shift, 11 + shift, 10 + shift, RGB(40, 120, 220));
    for (int i = 0; i < 4; ++i)
        fillBox(dc, 7 + i + shift, 7 + i + shift, 13 - i + shift, 8 + i + shift, RGB(40, 120, 220));
    fillBox(dc, 5 + shift, 10 + shift, 6 + shift, 14 + shift, ink);
    fillBox(dc, 14 + shift, 10 + shift, 15 + shift, 14 + shift, ink);
    fillBox(dc, 5 + shift, 13 + shift, 15 + shift, 14 + shift, ink);
    text(dc, 22 + shift, 2 + shift, 12, true, ink, "Import");
}

// A chevron of two-pixel strokes, its tip at (tipX, middle), pointing right
// (dx 1) or left (dx -1), four pixels deep and ten high.
void chevron(HDC dc, int tipX, int middle, int dx, COLORREF colour)
{
    for (int i = 0; i < 5; ++i) {
        const int x = tipX - dx * (4 - i);
        fillBox(dc, std::min(x, x + dx), middle - 5 + i, std::max(x, x + dx) + 1, middle - 4 + i, colour);
        fillBox(dc, std::min(x, x + dx), middle + 4 - i, std::max(x, x + dx) + 1, middle + 5 - i, colour);
    }
}

// The offline viewer's banner, 128 x 16: the word OFFLINE in white on a deep
// red card, a double chevron on each side pointing at it.
void paintOfflineBanner(HDC dc)
{
    fillBox(dc, 0, 0, 128, 16, RGB(150, 0, 0));
    fillBox(dc, 1, 1, 127, 2, RGB(200, 60, 60));
    fillBox(dc, 1, 14, 127, 15, RGB(100, 0, 0));
    const COLORREF white = RGB(255, 255, 255);
    const char* word = "OFFLINE";
    HFONT font = artFont(12, true);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, word, int(std::strlen(word)), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    const int left = (128 - int(size.cx)) / 2;
    text(dc, left, 2, 12, true, white, word);
    chevron(dc, left - 14, 8, 1, white);
    chevron(dc, left - 8, 8, 1, white);
    chevron(dc, left + int(size.cx) + 7, 8, -1, white);
    chevron(dc, left + int(size.cx) + 13, 8, -1, white);
}

}  // namespace

const ResourceEntry* bitmapResources(int* count)
{
    static const std::vector<uint8_t> missing = storedArt(kMissingImageArt, 40, 30);
    static const std::vector<uint8_t> matte = storedForm(50, 50, paintMatteSwatch);
    static const std::vector<uint8_t> catcher = storedForm(50, 50, paintShadowCatcherSwatch);
    static const std::vector<uint8_t> startup = drawnForm(294, 594, paintStartupBackdrop);
    static const std::vector<uint8_t> help = drawnForm(633, 376, paintHelpPicture);
    static const ResourceEntry entries[] = {
        {kResourceBitmap, kMissingImageBitmap, missing.data(), uint32_t(missing.size())},
        {kResourceBitmap, kMatteSwatchBitmap, matte.data(), uint32_t(matte.size())},
        {kResourceBitmap, kShadowCatcherSwatchBitmap, catcher.data(), uint32_t(catcher.size())},
        {kResourceBitmap, kStartupBackdropBitmap, startup.data(), uint32_t(startup.size())},
        {kResourceBitmap, kHelpPictureBitmap, help.data(), uint32_t(help.size())},
    };
    static const std::vector<ResourceEntry> all = [] {
        static std::vector<std::vector<uint8_t>> buttons;
        std::vector<ResourceEntry> list(std::begin(entries), std::end(entries));
        const size_t total = std::size(kButtonArt) + std::size(kSmallButtonArt) + 3;
        buttons.reserve(total);
        auto add = [&list](int id, std::vector<uint8_t> form) {
            buttons.push_back(std::move(form));
            list.push_back({kResourceBitmap, id, buttons.back().data(), uint32_t(buttons.back().size())});
        };
        for (const ButtonArt& art : kButtonArt)
            add(art.id, drawnForm(24, 22, [&art](HDC dc) { paintToolButton(dc, art); }));
        for (const SmallButtonArt& art : kSmallButtonArt)
            add(art.id, drawnForm(18, 16, [&art](HDC dc) { paintSmallButton(dc, art); }));
        add(334, drawnForm(72, 17, [](HDC dc) { paintImportButton(dc, false); }));
        add(335, drawnForm(72, 17, [](HDC dc) { paintImportButton(dc, true); }));
        add(kOfflineBannerBitmap, drawnForm(128, 16, paintOfflineBanner));
        return list;
    }();
    *count = int(all.size());
    return all.data();
}
