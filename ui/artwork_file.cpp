// The vector artwork open dialog with its import options and live preview,
// and the reader of the preview picture in a file's "%AI7_Thumbnail" block.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "resources/dialog_resources.h"
#include "ui/bitmap.h"
#include "ui/dc.h"
#include "ui/file_helper.h"

namespace {

const int kMaxSide = 1024;
// 256 colours of three bytes. The largest one-byte index, 255, reads bytes 765 to 767, so no index
// can leave a palette of this size.
const int kPaletteBytes = 768;
const size_t kMaxLine = 254;
const int kPreviewSide = 128;
const char kPreviewClass[] = "qvAiThumb";
const char kStateProperty[] = "qvArtworkDialog";

// ---- the thumbnail block ----

// Lines end at a carriage return or after 254 characters; a line is a view
// into the text.
struct Line {
    const char* at = nullptr;
    size_t size = 0;

    bool startsWith(const char* prefix) const
    {
        size_t n = std::strlen(prefix);
        return size >= n && std::memcmp(at, prefix, n) == 0;
    }
    // A copy, because strtol in readNumbers needs the terminating zero that the view lacks.
    std::string text() const { return std::string(at, size); }
};

// Walks the text once without copying it, so the text must outlive the reader and its lines. The
// position carries over from the header search to the data loop, which therefore starts right
// after the %%BeginData line.
struct LineReader {
    const char* at;
    const char* end;

    bool next(Line* line)
    {
        if (at >= end)
            return false;
        // The search for a carriage return stops at 254 characters too. If the return is character
        // 255, the line is cut before it and the following call yields an empty line, which costs
        // the data loop no digit.
        const char* stop = at + std::min<size_t>(kMaxLine, size_t(end - at));
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', size_t(stop - at)));
        line->at = at;
        line->size = size_t((cr != nullptr ? cr : stop) - at);
        at = cr != nullptr ? cr + 1 : stop;
        return true;
    }
};

// Numbers up to the next blank, blanks skipped; false when one is missing.
bool readNumbers(const char* text, long* out, int count)
{
    // strtol stops at the first character that is not a digit: "128 96 8" gives 128, 96 and 8. On
    // failure the numbers before the missing one are already stored.
    for (int i = 0; i < count; ++i) {
        while (*text == ' ' || *text == '\t')
            ++text;
        char* end = nullptr;
        long v = std::strtol(text, &end, 10);
        if (end == text)
            return false;
        out[i] = v;
        text = end;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// Parses the block in its order: the size line, the %%BeginData line, then digits that give the
// palette followed by the pixel indexes. A malformed step returns null; otherwise the caller owns
// the new 24-bit bitmap. Data that end early still give a bitmap if the palette is whole, and the
// pixels left over are not written.
qvBitmap* readIllustratorThumbnailData(const char* data, size_t size)
{
    // Line feeds go: lines end at carriage returns only.
    std::string text;
    text.reserve(size);
    for (const char* at = data; at < data + size;) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(data + size - at)));
        const char* stop = lf != nullptr ? lf : data + size;
        text.append(at, size_t(stop - at));
        at = stop + 1;
    }
    LineReader lines{text.data(), text.data() + text.size()};
    Line line;
    bool found = false;
    while (!found && lines.next(&line))
        found = line.startsWith("%AI7_Thumbnail");
    // The keyword has 14 characters and one separator follows, so the numbers start at offset 15.
    // The length test keeps that offset inside the string or on its terminator.
    if (!found || line.size < 15)
        return nullptr;
    long wh[3];
    if (!readNumbers(line.text().c_str() + 15, wh, 3))
        return nullptr;
    long width = wh[0], height = wh[1], depth = wh[2];
    // Only 8-bit thumbnails have a preview; sides are at most 1,024.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || depth != 8)
        return nullptr;
    if (!lines.next(&line) || !line.startsWith("%%BeginData: "))
        return nullptr;
    // The prefix is 13 characters long. Its number counts digits, not bytes: 3,536 digits make
    // 1,768 bytes, a palette and 1,000 more.
    long digits = 0;
    if (!readNumbers(line.text().c_str() + 13, &digits, 1))
        return nullptr;
    long count = digits / 2;
    // The data must be there before anything is made for them: two digits
    // a byte in what is left of the file, and a palette at least.
    if (count < kPaletteBytes || size_t(count) > size_t(lines.end - lines.at) / 2)
        return nullptr;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(count));
    // The first digit of a pair waits here, with -1 for none. It lives outside the line loop so
    // that a pair split across two lines still makes one byte.
    int high = -1;
    while (bytes.size() < size_t(count) && lines.next(&line) && !line.startsWith("%%EndData")) {
        // The first character of a line is not data, so reading starts at 1.
        for (size_t i = 1; i < line.size && bytes.size() < size_t(count); ++i) {
            int v = hexValue(line.at[i]);
            if (v < 0)
                continue;
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(uint8_t(high * 16 + v));
                high = -1;
            }
        }
    }
    // The declared count was tested above, but the lines may end sooner, and the palette lookups
    // below need all 768 bytes.
    if (bytes.size() < size_t(kPaletteBytes))
        return nullptr;
    qvBitmap* bitmap = nullptr;
    // The constructor throws an int when the section cannot be made; the caller gets the same null
    // as for a malformed block.
    try {
        bitmap = new qvBitmap(int32_t(width), int32_t(height), 24);
    } catch (int) {
        return nullptr;
    }
    const uint8_t* palette = bytes.data();
    size_t at = kPaletteBytes;
    size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> indexes;
    indexes.reserve(pixels);
    if (bytes.size() >= at + 3 && std::memcmp(bytes.data() + at, "RLE", 3) == 0) {
        // 0xFD 0xFD: one 0xFD; 0xFD c v: c copies of v; any other byte: itself.
        at += 3;
        while (at < bytes.size() && indexes.size() < pixels) {
            uint8_t b = bytes[at++];
            if (b != 0xFD) {
                indexes.push_back(b);
            } else if (at < bytes.size() && bytes[at] == 0xFD) {
                indexes.push_back(0xFD);
                ++at;
            } else if (at + 1 < bytes.size()) {
                // FD 05 10 adds five copies of index 0x10. The count is cut to the pixels still
                // wanted, so a run cannot carry the indexes past width x height.
                size_t copies = std::min<size_t>(bytes[at], pixels - indexes.size());
                indexes.insert(indexes.end(), copies, bytes[at + 1]);
                at += 2;
            } else {
                // A marker at the end of the data without both its count and its value ends the
                // decoding.
                break;
            }
        }
    } else {
        indexes.assign(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + pixels)));
    }
    // At width 100, index 250 is column 50 of row 2. There are at most width x height indexes, so
    // pixelAddress finds a pixel for each. The palette holds red, green, blue and the bitmap blue,
    // green, red.
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint8_t* rgb = palette + size_t(indexes[i]) * 3;
        uint8_t* p = bitmap->pixelAddress(int32_t(i % size_t(width)), int32_t(i / size_t(width)));
        p[0] = rgb[2];
        p[1] = rgb[1];
        p[2] = rgb[0];
    }
    return bitmap;
}

// Reads the whole file, since the parser wants one contiguous block. An empty file, one over 2 GiB
// or a short read gives null; the caller owns a returned bitmap.
qvBitmap* readIllustratorThumbnail(const char* path)
{
    if (path == nullptr)
        return nullptr;
    BinaryFile file(path);
    if (file.openRead() != 0)
        return nullptr;
    int64_t length = file.size();
    if (length <= 0 || length > int64_t(1) << 31)
        return nullptr;
    std::vector<char> data(static_cast<size_t>(length));
    if (file.read(data.data(), data.size()) != data.size())
        return nullptr;
    return readIllustratorThumbnailData(data.data(), data.size());
}

namespace {

// ---- the open dialog ----

struct ArtworkDialog {
    bool keepOptions;
    bool showLayerCycle;
    bool openAsLayers;
    bool layerCycle;
    bool useColors;
    bool dismantle;
    bool moveToCenter;
    // Owned: showPreviewOf replaces it and WM_DESTROY deletes it.
    qvBitmap* preview = nullptr;
    HWND previewWindow = nullptr;
};

// CheckDlgButton sends no click notification, so the linked layer boxes in artworkHook can set
// each other without looping.
void setBox(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool box(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A black square of 128 pixels with the preview centred inside it.
LRESULT CALLBACK previewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    auto* state = static_cast<ArtworkDialog*>(GetPropA(hwnd, kStateProperty));
    RECT square{0, 0, kPreviewSide, kPreviewSide};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(hdc, &square, black);
    DeleteObject(black);
    // Keeps a picture larger than the 126 pixels inside from painting over the frame.
    IntersectClipRect(hdc, 1, 1, kPreviewSide - 1, kPreviewSide - 1);
    if (state != nullptr && state->preview != nullptr) {
        RECT inner{1, 1, kPreviewSide - 1, kPreviewSide - 1};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(hdc, &inner, white);
        DeleteObject(white);
        int side = kPreviewSide - 2;
        // A picture 100 wide gets (126 - 100) / 2 = 13 and starts at column 14. A wider one than
        // 126 would go negative, so it starts at the inner edge and is clipped.
        int x = std::max(0, (side - state->preview->width()) / 2);
        int y = std::max(0, (side - state->preview->height()) / 2);
        qvDC dc(hdc);
        state->preview->draw(dc, inner.left + x, inner.top + y);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

void registerPreviewClass()
{
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, kPreviewClass, &existing))
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = previewProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(16));  // the button face
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);
}

void showPreviewOf(HWND dialog, ArtworkDialog* state)
{
    // The old picture goes first, so a selection without a readable thumbnail does not keep
    // showing the previous file.
    delete state->preview;
    state->preview = nullptr;
    char path[qvFileHelper::kPathSize] = "";
    // The hook's window is a child of the real file dialog, which answers this message. The reply
    // is the length needed, so a value above the buffer size means the path did not fit.
    LRESULT n = SendMessageA(GetParent(dialog), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    if (n > 0 && n <= LRESULT(sizeof path) && path[0] != 0)
        state->preview = readIllustratorThumbnail(path);
    InvalidateRect(state->previewWindow, nullptr, TRUE);
}

// WM_INITDIALOG takes the state from lCustData and keeps it as a window property, where later
// messages find it. Without the property a message is left alone, and returning 0 leaves handling
// to the dialog's defaults.
UINT_PTR CALLBACK artworkHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* state = reinterpret_cast<ArtworkDialog*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
        SetPropA(dialog, kStateProperty, state);
        setBox(dialog, kMoveToCenterBox, state->moveToCenter);
        if (state->keepOptions) {
            for (int id : {kOpenAsLayersBox, kUseArtworkColorsBox, kDismantleGroupsBox, kLayerCycleBox, kMoveToCenterBox})
                EnableWindow(GetDlgItem(dialog, id), FALSE);
        } else {
            setBox(dialog, kOpenAsLayersBox, state->openAsLayers);
            setBox(dialog, kLayerCycleBox, state->layerCycle);
        }
        if (!state->showLayerCycle)
            ShowWindow(GetDlgItem(dialog, kLayerCycleBox), SW_HIDE);
        HWND placeholder = GetDlgItem(dialog, kPreviewPlaceholder);
        RECT r{0, 0, 0, 0};
        GetWindowRect(placeholder, &r);
        // A RECT is two points in memory, so one call converts both corners from screen to dialog
        // coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        ShowWindow(placeholder, SW_HIDE);
        registerPreviewClass();
        state->previewWindow = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top,
                                               r.right - r.left, r.bottom - r.top, dialog, nullptr, nullptr, nullptr);
        SetPropA(state->previewWindow, kStateProperty, state);
        return 0;
    }
    auto* state = static_cast<ArtworkDialog*>(GetPropA(dialog, kStateProperty));
    if (state == nullptr)
        return 0;
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kUseArtworkColorsBox: state->useColors = box(dialog, kUseArtworkColorsBox); break;
        case kDismantleGroupsBox: state->dismantle = box(dialog, kDismantleGroupsBox); break;
        case kMoveToCenterBox: state->moveToCenter = box(dialog, kMoveToCenterBox); break;
        case kOpenAsLayersBox:
            // Without layers there is no layer cycle.
            state->openAsLayers = box(dialog, kOpenAsLayersBox);
            if (!state->openAsLayers) {
                state->layerCycle = false;
                setBox(dialog, kLayerCycleBox, false);
            }
            break;
        case kLayerCycleBox:
            // A layer cycle is made of layers.
            state->layerCycle = box(dialog, kLayerCycleBox);
            if (state->layerCycle) {
                state->openAsLayers = true;
                setBox(dialog, kOpenAsLayersBox, true);
            }
            break;
        default: break;
        }
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code == CDN_SELCHANGE)
            showPreviewOf(dialog, state);
        break;
    case WM_DESTROY:
        // The state is a local of openIllustratorFile, so what hangs on the dialog is released
        // here. Removing the property makes artworkHook ignore later messages.
        delete state->preview;
        state->preview = nullptr;
        if (state->previewWindow != nullptr)
            DestroyWindow(state->previewWindow);
        state->previewWindow = nullptr;
        RemovePropA(dialog, kStateProperty);
        break;
    default: break;
    }
    return 0;
}

}  // namespace

// Only openAsLayers and layerCycle are read as starting values. Results are written only when
// runDialog succeeds and keepOptions is false, and a null output pointer is skipped.
bool qvFileHelper::openIllustratorFile(bool keepOptions, bool showLayerCycle, bool* openAsLayers, bool* layerCycle,
                                   bool* useArtworkColors, bool* dismantleGroups, bool* moveToCenter, HWND owner,
                                   const char* title)
{
    ArtworkDialog state{keepOptions,
                        showLayerCycle,
                        openAsLayers != nullptr && *openAsLayers,
                        layerCycle != nullptr && *layerCycle,
                        false,
                        false,
                        true};
    // The Win32 filter is a list of description and pattern pairs, each string ended by a zero,
    // with one more zero closing the list.
    std::string filter;
    for (const char* part : {"Vector Artwork Files", "*.ai", "All files", "*.*"})
        filter.append(part).push_back('\0');
    filter.push_back('\0');
    if (!runDialog(false, filter, title, kArtworkOpenTemplate, reinterpret_cast<void*>(artworkHook), &state, nullptr,
                   "ai", nullptr, owner))
        return false;
    if (!keepOptions) {
        for (auto [out, value] : {std::pair<bool*, bool>{openAsLayers, state.openAsLayers},
                                  {layerCycle, state.layerCycle},
                                  {useArtworkColors, state.useColors},
                                  {dismantleGroups, state.dismantle},
                                  {moveToCenter, state.moveToCenter}})
            if (out != nullptr)
                *out = value;
    }
    return true;
}
