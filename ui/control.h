#pragma once
// qvControl: the base of every interactive control. It adds to qvWindow a
// command id of its own, enabled and disabled state, press and hover tracking
// with mouse capture, a hover text, and one way of telling the parent what
// happened: notify, which reaches the parent as a command event whose source
// id is the control's id.

#include "ui/window.h"

class qvEvent;

// Values a control notifies with (event type 19).
enum : int {
    kNotifyClicked = 0,         // also: the value changed
    kNotifyDoubleClicked = 1,   // also: the text was committed
    kNotifyTab = 2,             // Tab pressed in an edit field
    kNotifyHover = 12345,       // the pointer entered or left the control
    kNotifyPressStarted = -12345,
};

class qvControl : public qvWindow {
public:
    static const int kHoverTextSize = 256;  // with the terminator

    // Shown at creation, not a popup, windowed unless its root is windowless,
    // not resizable. Derived controls make their window themselves.
    qvControl(const qvRect& bounds, qvWindow* parent, const char* text, int id);

    int className(char* buffer) override;
    int commandId() override;
    bool onDoubleClick(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;
    // The control fields only.
    void resetFields() override;

    // The control's rectangle holds the point, all edges included (a
    // windowed control: and no visible, enabled child window covers it).
    virtual bool hitTest(const qvPoint& point);
    virtual void refresh();
    virtual void disable();
    virtual void enable();
    virtual bool isDisabled();
    // Tab navigation: whether the control took the focus.
    virtual bool focusNext();
    virtual bool focusPrevious();
    // Copies the text; a given text turns hover tracking on.
    virtual void setHoverText(const char* text);
    virtual char* hoverText();
    virtual void setHoverTracking(bool on);
    virtual bool hoverTracking();
    virtual void setHovering(bool on);
    virtual bool isHovering();
    virtual void onMouseEnter(const qvPoint& point);
    virtual void onMouseLeave(const qvPoint& point);
    virtual bool isInside();
    virtual bool isPressed();
    virtual bool isMouseDown();
    virtual void setHighlightOnHover();
    virtual void clearHighlightOnHover();
    // Nothing while disabled; else the parent's sendCommand (id, value, type).
    virtual void notify(int value, int type);

    bool mouseIsDown = false;
    char hoverTextBuffer[kHoverTextSize] = {};
    bool hoverTrackingOn = false;
    bool hoveringNow = false;
    bool disabledFlag = false;
    int controlId = 0;
    bool insideFlag = false;  // the pointer is inside since the last press or entry
    bool highlightsOnHover = false;
    bool noClickNotification = false;  // a derived control notifies for itself

protected:
    // The release handling without its click notification.
    void releaseWithoutClick(qvEvent& event);
};

// Copies at most size - 1 characters of text (none for null) and a NUL.
void copyText(char* out, int size, const char* text);
