/*
 * Keeps a window's controls in the order they were registered and moves the focus along that order
 * as a ring, so register them in the intended Tab order.
 */
#include "ui/palette_window.h"

#include "ui/control.h"
#include "ui/event.h"

qvPaletteWindow::qvPaletteWindow(const qvRect& rect, qvWindow* parent, const char* title, bool shown, bool isPopup,
                                 bool isWindowless, bool isResizable)
    : qvWindow(rect, parent, title, shown, isPopup, isWindowless, isResizable)
{
}

int qvPaletteWindow::registerControl(qvControl* control)
{
    if (control == nullptr)
        return -1;
    for (qvControl* c : controls)
        if (c->commandId() == control->commandId() && c->userId() == control->userId())
            return -1;
    controls.append(control);
    return 0;
}

bool qvPaletteWindow::onCommand(qvEvent& event)
{
    if (event.parameter != 2)
        return false;
    int n = controls.count;
    for (int i = 0; i < n; ++i) {
        qvControl* c = controls[i];
        // Either id is enough for a match, so the first usable control wins when several share
        // one.
        if (c->isHidden() || c->isDisabled() ||
            (c->commandId() != event.sourceId && c->userId() != event.sourceId))
            continue;
        // One walk, from the first control that matches; it starts with the
        // control itself, since a field that has the focus declines.
        int step = event.shiftDown ? -1 : 1;
        // Adding n keeps the index from going negative: with n = 4, stepping back from 0 gives 3.
        for (int k = 0, at = i; k < n; ++k, at = (at + step + n) % n) {
            qvControl* next = controls[at];
            if (next->isHidden() || next->isDisabled())
                continue;
            if (event.shiftDown ? next->focusPrevious() : next->focusNext())
                break;
        }
        // Handled even when no control took the focus.
        return true;
    }
    return false;
}
