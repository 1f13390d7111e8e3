#pragma once
// Shared pieces of the toolkit tests: a window that records its events, a
// window that fills itself with one colour, and painting a windowless tree
// into its host the way a host window does.

#include "platform/win/win_api.h"
#include "resources/resource_table.h"
#include "platform/win/win_script.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/window.h"

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

struct SeenEvent {
    int type;
    int key;
    bool control;
    int sourceId;
    LPARAM parameter;
    int x = 0;
    int y = 0;
};

class RecordingWindow : public qvWindow {
public:
    using qvWindow::qvWindow;

    bool onKeyDown(qvEvent& e) override { return note(e, false); }
    bool onKeyUp(qvEvent& e) override { return note(e, false); }
    bool onCommand(qvEvent& e) override
    {
        note(e, true);
        if (endOnCommand == e.sourceId)
            endModalLoop();
        return true;
    }
    bool onMouseDown(qvEvent& e) override { return note(e, true); }
    bool onMouseUp(qvEvent& e) override { return note(e, true); }
    bool onDoubleClick(qvEvent& e) override { return note(e, true); }
    bool onDestroy(qvEvent&) override
    {
        ++destroyCalls;
        return true;
    }

    bool note(qvEvent& e, bool answer)
    {
        seen.push_back(SeenEvent{e.type(), e.key, e.controlDown, e.sourceId, e.parameter, e.position.x(),
                                 e.position.y()});
        return answer;
    }

    std::vector<SeenEvent> seen;
    int endOnCommand = -1;
    int destroyCalls = 0;
};

class FilledWindow : public qvWindow {
public:
    FilledWindow(const qvRect& bounds, qvWindow* parent, COLORREF colour)
        : qvWindow(bounds, parent, nullptr, true, false, false, false), fill(colour)
    {
    }
    bool onPaint(qvEvent&) override
    {
        qvPaintDC dc(this);
        qvRect client;
        getClientRect(&client);
        qvColor c(GetRValue(fill) << 8, GetGValue(fill) << 8, GetBValue(fill) << 8, 0);
        qvBrush brush(c);
        dc.fillRect(client, brush);
        return true;
    }
    COLORREF fill;
};

// Paints a windowless tree into its host window's surface; with a clip region
// on the host context when asked.
inline void paintHostedTree(qvWindow& root, HWND host, bool withClipRegion)
{
    HDC hdc = GetDC(host);
    if (withClipRegion) {
        RECT c;
        GetClientRect(host, &c);
        HRGN all = CreateRectRgn(0, 0, c.right, c.bottom);
        SelectClipRgn(hdc, all);
        DeleteObject(all);
    }
    root.hostDC = hdc;
    root.paintTree(true);
    root.hostDC = nullptr;
    ReleaseDC(host, hdc);
}

// A point of a windowed window's client area on the screen.
inline POINT onScreen(qvWindow& w, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(w.handle(), &p);
    return p;
}

// The command events a recording window saw, as (source id, parameter).
inline std::vector<std::pair<int, LPARAM>> commandsSeen(const RecordingWindow& w)
{
    std::vector<std::pair<int, LPARAM>> out;
    for (const SeenEvent& e : w.seen)
        if (e.type == kEventCommand)
            out.emplace_back(e.sourceId, e.parameter);
    return out;
}

// A bitmap resource of one colour (24 bits), entered once under the id.
inline int solidBitmapResource(int id, int width, int height, COLORREF colour)
{
    static std::deque<std::vector<uint8_t>> kept;
    static std::vector<int> entered;
    for (int e : entered)
        if (e == id)
            return id;
    int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> data(40 + size_t(rowBytes) * size_t(height), 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(rowBytes * height);
    std::memcpy(data.data(), &h, sizeof h);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &data[40 + size_t(y) * size_t(rowBytes) + size_t(x) * 3];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    kept.push_back(std::move(data));
    addResourceEntry(ResourceEntry{kResourceBitmap, id, kept.back().data(), uint32_t(kept.back().size())});
    entered.push_back(id);
    return id;
}

// Dispatches everything waiting, as a message loop would.
inline void runPending()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT)
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
