/*
 * Turns mouse events into press, hover and click state and reports the results to the parent
 * window. A press sets the inside and pressed flags and captures the mouse, moves keep the inside
 * flag in step with hitTest, and a release counts as a click only while that flag is still set.
 * Reports from here go through notify, which drops them while the control is disabled.
 */
#include "ui/control.h"

#include <cstring>

#include "platform/win/win_api.h"
#include "ui/event.h"

void copyText(char* out, int size, const char* text)
{
    if (size <= 0)
        return;
    // At most size - 1 characters are taken: with size 4, "abcdef" becomes "abc". A null text
    // leaves n at 0, so the copy is skipped and only the terminator is written.
    size_t n = text != nullptr ? strnlen(text, size_t(size) - 1) : 0;
    // memmove lets the text overlap the destination.
    if (n > 0)
        std::memmove(out, text, n);
    out[n] = 0;
}

qvControl::qvControl(const qvRect& rect, qvWindow* parent, const char* text, int id)
    : qvWindow(rect, parent, text, true, false, false, false)
{
    qvControl::resetFields();
    // Must follow resetFields, which sets the id to 0.
    controlId = id;
}

int qvControl::className(char* buffer)
{
    std::strcpy(buffer, "qvControl");
    // The length counts the terminator: 10 here.
    return int(sizeof "qvControl");
}

int qvControl::commandId()
{
    return controlId;
}

bool qvControl::onDoubleClick(qvEvent&)
{
    notify(kNotifyDoubleClicked, kEventOther);
    return false;
}

bool qvControl::onMouseDown(qvEvent&)
{
    SetFocus(handle());
    mouseIsDown = true;
    insideFlag = true;
    captureMouse();
    refresh();
    return false;
}

bool qvControl::onMouseUp(qvEvent&)
{
    // Read before the flag is cleared below; the control is redrawn as released before the parent
    // hears of the click.
    bool wasInside = insideFlag;
    if (!wasInside)
        releaseMouse();
    insideFlag = false;
    mouseIsDown = false;
    refresh();
    if (wasInside && !noClickNotification)
        notify(kNotifyClicked, kEventOther);
    releaseMouse();
    return false;
}

void qvControl::releaseWithoutClick(qvEvent& event)
{
    bool saved = noClickNotification;
    // The old setting is put back afterwards, so a control that had already turned its click
    // notification off keeps it off.
    noClickNotification = true;
    qvControl::onMouseUp(event);
    noClickNotification = saved;
}

bool qvControl::onMouseMove(qvEvent& event)
{
    const qvPoint& p = event.position;
    bool hit = hitTest(p);
    // A windowless control must also be the window under the point.
    if (hit && isWindowless())
        hit = rootWindow()->childAt(p.x(), p.y()) == this;
    // hoveringNow remembers the last state told to the parent, so a notification goes out only
    // when the pointer crosses the edge, not on each move.
    if (hoverTrackingOn) {
        if (hit && !hoveringNow) {
            hoveringNow = true;
            insideFlag = true;
            captureMouse();
            notify(kNotifyHover, kEventOther);
        } else if (!hit && hoveringNow) {
            hoveringNow = false;
            releaseMouse();
            notify(kNotifyHover, kEventOther);
        }
    }
    if (hit) {
        if (!insideFlag) {
            insideFlag = true;
            onMouseEnter(p);
        }
    } else if (insideFlag) {
        insideFlag = false;
        onMouseLeave(p);
    }
    return false;
}

void qvControl::resetFields()
{
    disabledFlag = false;
    controlId = 0;
    insideFlag = false;
    mouseIsDown = false;
    highlightsOnHover = false;
    noClickNotification = false;
    hoverTextBuffer[0] = 0;
    hoverTrackingOn = false;
    hoveringNow = false;
}

bool qvControl::hitTest(const qvPoint& point)
{
    qvRect r;
    if (isWindowless()) {
        // A windowless control compares in root coordinates, a windowed one in its own client
        // coordinates.
        rectInRoot(&r);
        return r.contains(point);
    }
    getClientRect(&r);
    if (!r.contains(point))
        return false;
    POINT p{point.x(), point.y()};
    // Windows answers the window itself when no child that counts holds the point, hence the
    // comparison with our own handle.
    return ChildWindowFromPointEx(handle(), p, CWP_SKIPDISABLED | CWP_SKIPINVISIBLE) == handle();
}

void qvControl::refresh()
{
    redraw();
}

void qvControl::disable()
{
    disabledFlag = true;
    refresh();
}

void qvControl::enable()
{
    disabledFlag = false;
    refresh();
}

bool qvControl::isDisabled()
{
    return disabledFlag;
}

bool qvControl::focusNext()
{
    takeFocus(0);
    return true;
}

bool qvControl::focusPrevious()
{
    takeFocus(0);
    return true;
}

void qvControl::setHoverText(const char* text)
{
    copyText(hoverTextBuffer, kHoverTextSize, text);
    // A null text empties the buffer but leaves hover tracking as it was.
    if (text != nullptr)
        hoverTrackingOn = true;
}

char* qvControl::hoverText()
{
    return hoverTextBuffer;
}

void qvControl::setHoverTracking(bool on)
{
    hoverTrackingOn = on;
}

bool qvControl::hoverTracking()
{
    return hoverTrackingOn;
}

void qvControl::setHovering(bool on)
{
    hoveringNow = on;
}

bool qvControl::isHovering()
{
    return hoveringNow;
}

void qvControl::onMouseEnter(const qvPoint&)
{
    if (highlightsOnHover)
        refresh();
    captureMouse();
}

void qvControl::onMouseLeave(const qvPoint&)
{
    // With the button still down the capture is kept, so that the release outside reaches
    // onMouseUp, which ends it.
    if (!mouseIsDown)
        releaseMouse();
    if (highlightsOnHover)
        refresh();
}

bool qvControl::isInside()
{
    return insideFlag;
}

bool qvControl::isPressed()
{
    // Dragging out with the button held makes this false, and dragging back in makes it true
    // again.
    return insideFlag && mouseIsDown;
}

bool qvControl::isMouseDown()
{
    return mouseIsDown;
}

void qvControl::setHighlightOnHover()
{
    highlightsOnHover = true;
}

void qvControl::clearHighlightOnHover()
{
    highlightsOnHover = false;
}

void qvControl::notify(int value, int type)
{
    if (disabledFlag)
        return;
    // Going through unsigned keeps a negative id from being sign-extended in a 64-bit WPARAM.
    // Without a parent nothing is sent.
    if (qvWindow* p = parent())
        p->sendCommand(WPARAM(unsigned(controlId)), LPARAM(value), type);
}
