// Text through FreeType with the DejaVu fonts, rendered as monochrome glyphs so
// that every text pixel has exactly the text colour. Bytes are Windows-1252.
// Sans-serif faces (and any unknown face) use DejaVu Sans Condensed, serif
// faces DejaVu Serif, fixed-pitch faces DejaVu Sans Mono.
#include "platform/win/win_state.h"

#include "platform/win/kept_objects.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

namespace winlayer {

namespace {

const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// A FreeType face carries its current pixel size, so each pair of file and size gets a face of its
// own and none has to be resized between uses.
struct FaceKey {
    std::string file;
    int pixelHeight;
    bool operator<(const FaceKey& o) const
    {
        return file != o.file ? file < o.file : pixelHeight < o.pixelHeight;
    }
};

// unsized holds one face per file, read only for its design proportions; faces holds the ones set
// to a pixel size and used for measuring and drawing. failed remembers that the library did not
// start, so it is not tried again for each text.
struct Faces {
    FT_Library library = nullptr;
    bool failed = false;
    std::map<FaceKey, FT_Face> faces;
    std::map<std::string, FT_Face> unsized;

    // The library takes every face it opened with it.
    ~Faces()
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

Faces& faces()
{
    static Faces* f = nullptr;
    return keptObject(f);
}

bool faceNameHas(const std::string& face, const char* word)
{
    return strcasestr(face.c_str(), word) != nullptr;
}

std::string fontFile(const GdiObject* font)
{
    bool bold = font->fontWeight >= 600;
    bool italic = font->italic;
    const std::string& f = font->face;
    std::string base = "DejaVuSansCondensed", slant = "Oblique";
    // The order decides names that fit several groups: fixed-pitch words win over the serif ones,
    // and a name with both Sans and Serif stays with the sans-serif default.
    if (faceNameHas(f, "Courier") || faceNameHas(f, "Mono") || faceNameHas(f, "Console") ||
        faceNameHas(f, "Fixed")) {
        base = "DejaVuSansMono";
    } else if (faceNameHas(f, "Times") || (faceNameHas(f, "Serif") && !faceNameHas(f, "Sans")) ||
               faceNameHas(f, "Roman") || faceNameHas(f, "Georgia")) {
        base = "DejaVuSerif";
        slant = "Italic";
    }
    // Bold and italic share a single hyphen: a bold italic Times face gives
    // DejaVuSerif-BoldItalic.ttf, an italic Arial DejaVuSansCondensed-Oblique.ttf.
    std::string style = bold ? "-Bold" : "";
    if (italic)
        style += bold ? slant : "-" + slant;
    return std::string(kFontFolder) + base + style + ".ttf";
}

FT_Face openFace(const std::string& file)
{
    Faces& fs = faces();
    if (fs.failed)
        return nullptr;
    // The library starts with the first font needed. A failure is recorded, so the message appears
    // once and later calls return null at once.
    if (fs.library == nullptr && FT_Init_FreeType(&fs.library) != 0) {
        fs.failed = true;
        std::fprintf(stderr, "window layer: FreeType cannot start; text is not drawn\n");
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(fs.library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "window layer: cannot open font %s\n", file.c_str());
        return nullptr;
    }
    return face;
}

// The face at the font's size: a negative height is the character (em)
// height, a positive one the cell height (ascent + descent), 0 the default.
FT_Face sizedFace(const GdiObject* font)
{
    std::string file = fontFile(font);
    Faces& fs = faces();
    // The em size for a cell height depends on the font's proportions, so a face of the file is
    // needed before the size is known. It is kept for the next size of the same file.
    auto u = fs.unsized.find(file);
    FT_Face probe;
    if (u == fs.unsized.end()) {
        probe = openFace(file);
        if (probe == nullptr)
            return nullptr;
        fs.unsized[file] = probe;
    } else {
        probe = u->second;
    }
    int h = font->fontHeight;
    int em;
    if (h < 0) {
        em = -h;
    } else {
        // The descender is negative, so the subtraction gives the full height in font units. With,
        // say, 2048 units per em and 2384 from ascender to descender, a cell of 16 gives 13.7 and
        // so an em of 14.
        int cell = h == 0 ? 16 : h;
        double unitsCell = double(probe->ascender - probe->descender);
        em = int(std::lround(cell * double(probe->units_per_EM) / (unitsCell > 0 ? unitsCell : probe->units_per_EM)));
    }
    em = std::max(1, std::min(em, 1000));
    // The key uses the resulting em, so different requested heights that come to the same size
    // share one face.
    FaceKey key{file, em};
    auto it = fs.faces.find(key);
    if (it != fs.faces.end())
        return it->second;
    FT_Face face = openFace(file);
    if (face == nullptr)
        return nullptr;
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
    fs.faces[key] = face;
    return face;
}

unsigned codePoint(unsigned char c)
{
    static const unsigned short high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Windows-1252 differs from Unicode only in this range; other bytes are their own code point.
    // Byte 0x93 takes entry 19, the opening double quote 0x201C.
    if (c >= 0x80 && c < 0xA0)
        return high[c - 0x80];
    return c;
}

int advanceOf(FT_Face face, unsigned char c)
{
    // Loaded for the same monochrome target as in drawTextLine, so that measured and drawn widths
    // agree. The load replaces the glyph held by the face.
    if (FT_Load_Char(face, codePoint(c), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0)
        return 0;
    // Advances are in 64ths of a pixel; adding 32 rounds to the nearest, so 650 gives 10.
    return int((face->glyph->advance.x + 32) >> 6);
}

const GdiObject* dcFont(DeviceContext* d)
{
    // The stock objects must exist before the fallback to the stock font is read below.
    ensureStock();
    GdiObject* f = gdi(d->font, GdiKind::Font);
    if (f == nullptr)
        f = gdi(state().stockFont);
    return f;
}

int tabWidth(const GdiObject* font)
{
    // Never zero, even when no face could be opened, because callers divide by it.
    return 8 * std::max(1, fontMetrics(font).averageWidth);
}

// Width of a line with tabs expanded to stops every tab pixels (0: the
// font's default stops).
int expandedWidth(const GdiObject* font, const char* text, int length, int tab)
{
    FT_Face face = sizedFace(font);
    if (face == nullptr)
        return 0;
    int x = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\t') {
            if (tab <= 0)
                tab = tabWidth(font);
            // Moves to the next stop strictly to the right: with stops every 40 pixels both 40 and
            // 50 go to 80.
            x = (x / tab + 1) * tab;
        } else {
            x += advanceOf(face, static_cast<unsigned char>(text[i]));
        }
    }
    return x;
}

struct Line {
    std::string text;
    // Byte index in text of the character to underline; -1 for none.
    int underline = -1;
};

}  // namespace

TextMetrics fontMetrics(const GdiObject* font)
{
    TextMetrics m;
    FT_Face face = sizedFace(font);
    if (face == nullptr)
        return m;
    // Ascent and descent are rounded up to whole pixels, so the line height does not cut off part
    // of a pixel row. FreeType gives the descender as negative, hence the sign below.
    m.ascent = int((face->size->metrics.ascender + 63) >> 6);
    int descent = int((-face->size->metrics.descender + 63) >> 6);
    m.height = m.ascent + descent;
    m.averageWidth = advanceOf(face, 'x');
    return m;
}

int textWidth(const GdiObject* font, const char* text, int length)
{
    // Uses the default tab stops, as drawTextLine does, so alignment in DrawTextA matches what is
    // drawn.
    return expandedWidth(font, text, length, 0);
}

void drawTextLine(DeviceContext* d, const GdiObject* font, int x, int y, const char* text, int length,
                  int underlineIndex)
{
    Canvas canvas = d->canvas();
    FT_Face face = sizedFace(font);
    if (!canvas.valid() || face == nullptr)
        return;
    Region clip = d->drawable();
    TextMetrics m = fontMetrics(font);
    int width = expandedWidth(font, text, length, 0);
    // The background goes down as one block before any glyph; filling it character by character
    // could wipe out parts of a glyph that reach into its neighbour's cell.
    if (d->bkMode == OPAQUE)
        fillDeviceRectColor(d, clip, RECT{x, y, x + width, y + m.height}, d->bkColor);
    int pen = x;
    int baseline = y + m.ascent;
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            int tab = tabWidth(font);
            // Stops are counted from the start of the line and not from the canvas edge, which
            // keeps the result equal to expandedWidth.
            pen = x + ((pen - x) / tab + 1) * tab;
            continue;
        }
        if (FT_Load_Char(face, codePoint(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        // The slot belongs to the face and is overwritten by the next load, so everything needed
        // from this glyph is read before the loop goes on.
        FT_GlyphSlot g = face->glyph;
        if (g->format != FT_GLYPH_FORMAT_BITMAP)
            FT_Render_Glyph(g, FT_RENDER_MODE_MONO);
        const FT_Bitmap& b = g->bitmap;
        // The bearings place the bitmap relative to the pen and the baseline. bitmap_top counts
        // upwards, so it is subtracted.
        int left = pen + g->bitmap_left;
        int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row) {
            const unsigned char* line = b.buffer + long(row) * b.pitch;
            for (unsigned col = 0; col < b.width; ++col) {
                // A monochrome bitmap packs eight pixels to a byte, the leftmost in the highest
                // bit. Any other bitmap is read as one byte per pixel and cut at half coverage.
                bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((line[col >> 3] >> (7 - (col & 7))) & 1) != 0
                                                             : line[col] >= 128;
                int px = left + int(col), py = top + int(row);
                if (on && clip.contains(px, py))
                    canvas.set(px, py, d->textColor);
            }
        }
        int advance = int((g->advance.x + 32) >> 6);
        // The line covers the full advance, not just the glyph's ink, so the underlines of
        // neighbouring characters join.
        if (i == underlineIndex || font->underline) {
            int uy = baseline + 1;
            for (int ux = pen; ux < pen + advance; ++ux)
                if (clip.contains(ux, uy))
                    canvas.set(ux, uy, d->textColor);
        }
        pen += advance;
    }
}

}  // namespace winlayer

using namespace winlayer;

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || text == nullptr || length < 0)
        return FALSE;
    POINT p = toDevice(d, x, y);
    drawTextLine(d, dcFont(d), p.x, p.y, text, length, -1);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* out)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || out == nullptr || (text == nullptr && length > 0) || length < 0)
        return FALSE;
    const GdiObject* font = dcFont(d);
    FT_Face face = sizedFace(font);
    int w = 0;
    // Adds plain advances: unlike textWidth, a tab here counts as an ordinary character and is not
    // expanded.
    for (int i = 0; face != nullptr && i < length; ++i)
        w += advanceOf(face, static_cast<unsigned char>(text[i]));
    out->cx = w;
    out->cy = fontMetrics(font).height;
    return TRUE;
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int length, int tabCount, const int* tabStops)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || text == nullptr || length < 0)
        return 0;
    const GdiObject* font = dcFont(d);
    // Only a single positive stop is taken as the spacing; any other list falls back to the font's
    // default stops.
    int stop = tabCount == 1 && tabStops != nullptr && tabStops[0] > 0 ? tabStops[0] : 0;
    int w = expandedWidth(font, text, length, stop);
    // The width is capped to fit the low word, so a very long line cannot spill into the height in
    // the high word.
    return DWORD(MAKELONG(std::min(w, 0xFFFF), fontMetrics(font).height));
}

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format)
{
    DeviceContext* d = dc(hdc);
    if (d == nullptr || text == nullptr || rect == nullptr)
        return 0;
    if (length < 0)
        length = int(std::strlen(text));
    const GdiObject* font = dcFont(d);
    TextMetrics m = fontMetrics(font);
    bool prefix = !(format & DT_NOPREFIX);
    bool single = (format & DT_SINGLELINE) != 0;
    bool wrap = (format & DT_WORDBREAK) && !single;
    int maxWidth = rect->right - rect->left;

    // Paragraphs: '&' prefixes resolved, breaks at CR/LF unless single-line.
    std::vector<Line> paragraphs(1);
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (!single && (c == '\r' || c == '\n')) {
            // CR followed by LF makes one break. A break at the very end leaves an empty last
            // paragraph, which still counts as a line in the height.
            if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
                ++i;
            paragraphs.emplace_back();
            continue;
        }
        // "&File" becomes "File" with index 0 underlined and "A&&B" becomes "A&B". A lone
        // ampersand at the very end is kept as text, and of several prefixes in a paragraph the
        // last one counts.
        if (prefix && c == '&' && i + 1 < length) {
            ++i;
            c = text[i];
            if (c != '&')
                paragraphs.back().underline = int(paragraphs.back().text.size());
        }
        if (c == '\t' && !(format & DT_EXPANDTABS))
            c = ' ';
        paragraphs.back().text += c;
    }

    std::vector<Line> lines;
    for (const Line& p : paragraphs) {
        if (!wrap) {
            lines.push_back(p);
            continue;
        }
        // Break at blanks; a word wider than the rectangle keeps a line of its own.
        size_t start = 0;
        const std::string& s = p.text;
        if (s.empty())
            lines.push_back(p);
        while (start < s.size()) {
            // The line grows by one word at a time, along with the blanks before it. If "one two"
            // fits and "one two three" does not, the line ends at index 7 and the next one starts
            // at 8.
            size_t end = start, lastFit = std::string::npos;
            while (end < s.size()) {
                size_t wordEnd = end;
                while (wordEnd < s.size() && s[wordEnd] == ' ')
                    ++wordEnd;
                while (wordEnd < s.size() && s[wordEnd] != ' ')
                    ++wordEnd;
                // The first word is accepted however wide it is. This guarantees that each line
                // takes at least one character and the outer loop ends.
                if (textWidth(font, s.data() + start, int(wordEnd - start)) > maxWidth && lastFit != std::string::npos)
                    break;
                lastFit = wordEnd;
                end = wordEnd;
            }
            Line l;
            l.text = s.substr(start, end - start);
            while (!l.text.empty() && l.text.back() == ' ')
                l.text.pop_back();
            // The index was counted in the whole paragraph, so it is moved to count from this
            // line's start, and only the line holding that character gets it.
            if (p.underline >= int(start) && p.underline < int(end))
                l.underline = p.underline - int(start);
            lines.push_back(l);
            start = end;
            while (start < s.size() && s[start] == ' ')
                ++start;
        }
    }

    int totalHeight = int(lines.size()) * m.height;
    // Measuring only: the rectangle shrinks or grows to the text and nothing is drawn. The left
    // and top edges stay in place.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, textWidth(font, l.text.data(), int(l.text.size())));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }
    int y = rect->top;
    // Vertical centring and bottom alignment hold for single lines only.
    if (single && (format & DT_VCENTER))
        y = rect->top + (rect->bottom - rect->top - m.height) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect->bottom - m.height;

    // The clip is narrowed to the rectangle only while drawing. Both the flag and the region are
    // saved, because the context may have had no clip of its own, and both are put back at the
    // end.
    bool hadClip = d->hasClip;
    Region savedClip = d->clip;
    if (!(format & DT_NOCLIP))
        IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    for (const Line& l : lines) {
        int w = textWidth(font, l.text.data(), int(l.text.size()));
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (maxWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        POINT p = toDevice(d, x, y);
        drawTextLine(d, font, p.x, p.y, l.text.data(), int(l.text.size()), l.underline);
        y += m.height;
    }
    d->hasClip = hadClip;
    d->clip = savedClip;
    // y has already moved past the line, so for centred or bottom-aligned text the result runs
    // from the rectangle's top to the text's lower edge: 28 for a line of 16 centred in a height
    // of 40.
    return (single && (format & (DT_VCENTER | DT_BOTTOM))) ? y - rect->top : totalHeight;
}
