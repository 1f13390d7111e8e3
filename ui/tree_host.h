#pragma once
// qvTreeHost: a top-level window that shows a windowless tree. It paints the
// tree into its client area and hands mouse and key events to the windowless
// window under the point, in root coordinates (the host's client
// coordinates); the window that took a press keeps the moves and the release
// until the button goes up. The press the toolkit posts after each release
// goes to the root alone. A key the window under the pointer does not take
// goes on to its parents, up to the root.

#include "ui/window.h"

class qvTreeHost : public qvWindow {
public:
    // A shown top-level popup of the root's size; the root (windowless, not
    // owned) is bound to it at (0, 0).
    qvTreeHost(qvWindow* root, const char* title);
    // A shown top-level popup of the bounds' size carrying no tree yet: the
    // caller binds a root to its handle and sets root.
    qvTreeHost(const qvRect& bounds, const char* title);
    ~qvTreeHost() override;

    bool onPaint(qvEvent& event) override;
    bool onEraseBackground(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;
    bool onDoubleClick(qvEvent& event) override;
    bool onKeyDown(qvEvent& event) override;
    bool onKeyUp(qvEvent& event) override;

    // The windowless window under a root point: the deepest child holding
    // it, else the root.
    qvWindow* targetAt(const qvPoint& point);

    qvWindow* root = nullptr;     // not owned
    qvWindow* pressed = nullptr;  // the window that took the press in progress
    qvPoint lastPointer;
};
