#pragma once
// Shared pieces of the toolkit tests: a window that records its events, a
// window that fills itself with one colour, and painting a windowless tree
// into its host the way a host window does.

#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/window.h"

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
