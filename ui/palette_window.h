#pragma once
// qvPaletteWindow: the base of the set-up editor's floating palettes and
// option dialogs: a qvWindow that keeps a list of its controls (not owned)
// and moves the keyboard focus through them when Tab or Shift+Tab is pressed
// in one of its edit fields (their notification 2).

#include "foundation/grow_array.h"
#include "ui/window.h"

class qvControl;

class qvPaletteWindow : public qvWindow {
public:
    qvPaletteWindow(const qvRect& bounds, qvWindow* parent, const char* title, bool shownAtCreation, bool popup,
                    bool windowless, bool resizable);

    // Focus navigation on command events whose parameter is 2; true when a
    // registered control matched the event's source.
    bool onCommand(qvEvent& event) override;
    // -1 for null or for a control whose command id and user id both equal
    // a registered one's; else appended, 0.
    virtual int registerControl(qvControl* control);

    GrowArray<qvControl*> controls;
};
