/*
 * Turns drags and typed text into one or two numbers and paints them as thumbs on a track.
 * firstValue and otherValue are the state that counts: thumbX derives pixels from them, and a drag
 * goes the other way, from the pointer through valueFromPosition and valueAt. onMouseDown picks a
 * dragMode, onMouseMove applies it until onMouseUp clears it, and onCommand takes over what was
 * typed in the fields. Track geometry rests on labelWidth, which is measured on first use.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/c_locale.h"
#include "platform/win/win_api.h"
#include "ui/dc.h"
#include "ui/edit_field.h"
#include "ui/event.h"
#include "ui/realtime_sliders.h"

namespace {

const int kFieldWidth = 35;
const int kFieldHeight = 16;
const int kFieldStep = 40;
const int kMaxDecimals = 20;
// The caption of label mode 0: the small bold face of the toolkit's captions,
// so that a label leaves its track room in the narrow sliders of a dialog.
const char* const kLabelFace = "System";
const int kLabelHeight = 10;

// Typed text read as "%f" reads into a float; no number reads as 0.
double readTyped(qvEditField* field)
{
    char text[qvEditField::kReadBufferSize];
    field->getText(text);
    char* end = nullptr;
    float x = parseFloat(text, &end);
    return end == text ? 0.0 : double(x);
}

}  // namespace

qvSlider::qvSlider(const char* caption, const qvRect& rect, qvWindow* parent, int id, double minimum, double maximum,
                   double value, int decimalCount, int mode, bool withFields, bool isLogarithmic, bool isTwoValues,
                   bool valuesMayCross, int second, bool withRangeHandle)
    : qvControl(rect, parent, caption, id)
{
    // Runs before the assignments below, because it zeroes the range, the values and the flags
    // that they fill in.
    qvSlider::resetFields();
    minimumValue = minimum;
    maximumValue = maximum;
    firstValue = defaultValue = value;
    decimals = decimalCount;
    labelMode = mode;
    logarithmic = isLogarithmic;
    if (logarithmic)
        buildMapping();
    otherValue = secondDefault = second;
    twoValues = isTwoValues;
    mayCross = valuesMayCross;
    rangeHandle = withRangeHandle;
    // Comes before makeFields(), which reads the client rectangle and hands this slider to the
    // fields as their parent.
    create();
    if (withFields)
        makeFields();
    updateFields();
}

qvSlider::~qvSlider()
{
    deleteFields();
    delete mapping;
}

// Picks the exponent to which valueAt raises the track fraction, so that the middle of the track
// falls near mid. For 0 to 100, mid is 10 and k is the root of 10, about 3.16; half the track then
// gives about 11.2. A minimum between 0 and 1 takes 1 as mid, matching the split made there by
// positionOf and valueAt.
void qvSlider::buildMapping()
{
    if (mapping == nullptr)
        mapping = new SliderMapping();
    double r = maximumValue - minimumValue;
    double mid = minimumValue > 0.0 && minimumValue < 1.0 ? 1.0 : minimumValue + 0.1 * r;
    mapping->a0 = 0.0;
    mapping->a1 = 1.0;
    mapping->minimum = minimumValue;
    mapping->range = r;
    // A range of no size has nothing to map: any exponent will do.
    mapping->k = r > 0.0 && mid > minimumValue ? std::sqrt(r / (mid - minimumValue)) : 1.0;
}

void qvSlider::makeFields()
{
    deleteFields();
    qvRect client;
    getClientRect(&client);
    int x = client.right() - (twoValues ? 2 * kFieldStep : kFieldStep);
    firstFieldRect.setPositionSize(x, 0, kFieldWidth, kFieldHeight);
    firstField = new qvEditField(firstFieldRect, this, controlId, false, false, false, false, 0, 0, 0, false, false);
    if (twoValues) {
        secondFieldRect.setPositionSize(x + kFieldStep, 0, kFieldWidth, kFieldHeight);
        secondField =
            new qvEditField(secondFieldRect, this, controlId, false, false, false, false, 0, 0, 0, false, false);
    }
}

void qvSlider::deleteFields()
{
    delete firstField;
    firstField = nullptr;
    delete secondField;
    secondField = nullptr;
}

void qvSlider::valueText(double x, bool trim, char* out, int size)
{
    // The whole number is rounded, as the options dialog writes it.
    int places = std::clamp(decimals, 0, kMaxDecimals);
    formatInCLocale(out, size_t(size), "%.*f", places, x);
    // Without a point there are no decimals to trim, and cutting zeros would turn 100 into 1. With
    // two decimals, 2.50 becomes 2.5 and 3.00 becomes 3.
    if (!trim || places == 0 || std::strchr(out, '.') == nullptr)
        return;
    size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == '0')
        out[--n] = 0;
    if (n > 0 && out[n - 1] == '.')
        out[--n] = 0;
}

void qvSlider::updateFields()
{
    char text[64];
    if (firstField != nullptr) {
        valueText(firstValue, true, text, sizeof text);
        firstField->setText(text);
    }
    if (secondField != nullptr) {
        valueText(otherValue, true, text, sizeof text);
        secondField->setText(text);
    }
}

void qvSlider::setBounds(const qvRect& rect)
{
    qvControl::setBounds(rect);
    if (firstField == nullptr)
        return;
    qvRect client;
    getClientRect(&client);
    int x = client.right() - (secondField != nullptr ? 2 * kFieldStep : kFieldStep);
    firstFieldRect.setPositionSize(x, 0, kFieldWidth, kFieldHeight);
    firstField->setBounds(firstFieldRect);
    if (secondField != nullptr) {
        secondFieldRect.setPositionSize(x + kFieldStep, 0, kFieldWidth, kFieldHeight);
        secondField->setBounds(secondFieldRect);
    }
    updateFields();
}

void qvSlider::takeFocus(int)
{
    if (!disabledFlag && firstField != nullptr)
        firstField->takeFocus(0);
}

bool qvSlider::onCommand(qvEvent& event)
{
    if (event.parameter != 1 && event.parameter != 2)
        return false;
    double old = firstValue;
    if (firstField != nullptr)
        firstValue = readTyped(firstField);
    if (secondField != nullptr)
        otherValue = readTyped(secondField);
    // Tells which value was edited: a first value that moved by at most 1 counts as unchanged,
    // which also absorbs the rounding of its displayed text. In the order test the edited value
    // gives way: with 20 and 50, typing 10 as the second yields 20, and typing 60 as the first
    // yields 50.
    bool firstUnchanged = std::fabs(firstValue - old) <= 1.0;
    if (twoValues && !mayCross && firstValue > otherValue) {
        if (firstUnchanged)
            otherValue = firstValue;
        else
            firstValue = otherValue;
    }
    // For the gap the other value follows the edited one: with a gap of 10 and values 20 and 25,
    // typing 40 as the second moves the first to 30.
    if (gap > kNoGap && twoValues) {
        if (firstUnchanged)
            firstValue = std::clamp(firstValue, otherValue - gap, otherValue + gap);
        else
            otherValue = std::clamp(otherValue, firstValue - gap, firstValue + gap);
        updateFields();
    }
    applyLimits();
    updateFields();
    refresh();
    notify(int(event.parameter), kEventOther);
    return true;
}

int qvSlider::measureLabelWidth()
{
    if (labelMode == 1)
        return 10;
    if (labelMode != 0 || text()[0] == 0)
        return 0;
    // Measured in the font the caption is drawn in.
    HDC screen = GetDC(nullptr);
    HDC measure = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    qvFont font(kLabelFace, kLabelHeight, true, false);
    HGDIOBJ kept = SelectObject(measure, font.gdiHandle);
    int width = LOWORD(GetTabbedTextExtentA(measure, text(), int(std::strlen(text())), 0, nullptr));
    // The font leaves the DC before either is destroyed, as GDI does not delete a font that is
    // still selected.
    SelectObject(measure, kept);
    DeleteDC(measure);
    return width + 10;
}

bool qvSlider::onPaint(qvEvent&)
{
    qvPaintDC target(this);
    qvDibDC dc(this);
    qvRect client;
    getClientRect(&client);
    paintBackground(dc);
    qvBrush fill(qvColor(1));
    dc.fillRect(client, fill);
    paintBackground(dc);
    if (labelWidth < 0)
        labelWidth = measureLabelWidth();
    SetTextColor(dc.hdc(), disabledFlag ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
    if (labelMode == 0) {
        qvFont font(kLabelFace, kLabelHeight, true, false);
        font.select(dc);
        dc.drawTextInRect(text(), client, 2, true);
        font.restore();
    } else if (labelMode == 1) {
        qvFont font("MS Sans Serif", 8, false, false);
        font.select(dc);
        char label[320];
        char number[64];
        valueText(firstValue, false, number, sizeof number);
        if (firstField != nullptr)
            copyText(label, sizeof label, text());
        else
            formatInCLocale(label, sizeof label, "%s: %s", text(), number);
        qvRect r(labelWidth, client.top(), client.right(), client.bottom());
        dc.drawTextInRect(label, r, 0, false);
        if (twoValues) {
            valueText(otherValue, false, number, sizeof number);
            r.offset(r.width() - 30, 0);
            dc.drawTextInRect(number, r, 0, false);
        }
        font.restore();
    }
    // setValue and the range setters only call refresh(), so the fields take over their new values
    // here.
    updateFields();
    drawTrack(dc);
    // The first thumb is painted last and covers the second one and the handle where they overlap.
    if (!disabledFlag) {
        if (twoValues) {
            if (rangeHandle)
                drawRangeHandle(dc);
            drawThumb(dc, 0);
        }
        drawThumb(dc, 1);
    }
    dc.copyTo(target);
    return true;
}

int qvSlider::localX(qvEvent& event)
{
    if (!isWindowless())
        return event.position.x();
    qvRect r;
    rectInRoot(&r);
    return event.position.x() - r.left();
}

bool qvSlider::onMouseDown(qvEvent& event)
{
    if (disabledFlag)
        return false;
    // Sent before any value changes, so the parent can still read the old ones while handling it.
    notify(kNotifyPressStarted, kEventOther);
    int x = localX(event);
    pressX = lastPointerX = x;
    // A press on a lone first thumb must not shift its value, so moved stays false until the
    // pointer leaves pressX. The offset keeps the thumb at the same distance from the pointer:
    // thumb at 100, press at 103, offset -3, and the pointer at 110 puts the thumb at 107.
    if (x > thumbLeft(1) && x < thumbRight(1)) {
        moved = false;
        firstGrabOffset = thumbX(1) - x;
    } else {
        moved = true;
        firstGrabOffset = 0;
    }
    // The base handler runs before onMouseMove is called, which ignores the event unless
    // mouseIsDown, a flag this class reads but never sets.
    qvControl::onMouseDown(event);
    if (!twoValues) {
        dragMode = 1;
        onMouseMove(event);
    } else {
        bool overFirst = x > thumbLeft(1) && x < thumbRight(1);
        bool overSecond = x > thumbLeft(0) && x < thumbRight(0);
        // The handle is tested after the thumbs, so they win where it lies under them. Thumbs at
        // 60 and 100 put the middle at 80 and the hit zone at 77 to 84.
        int middle = (thumbX(1) + thumbX(0)) / 2;
        // This case takes the second thumb wherever the press falls; when the values may not
        // cross, the first could not move from there at all.
        if (firstValue == minimumValue && otherValue == minimumValue)
            dragMode = 2;  // the second thumb lies on top
        else if (overFirst)
            dragMode = 1;
        else if (overSecond)
            dragMode = 2;
        else if (rangeHandle && x >= middle - 3 && x <= middle + 4)
            dragMode = 3;
        else
            dragMode = 0;
        if (dragMode == 3) {
            firstGrabOffset = thumbX(1) - x;
            secondGrabOffset = thumbX(0) - x;
        } else if (dragMode == 1 || dragMode == 2) {
            if (dragMode == 1)
                firstGrabOffset = thumbX(1) - x;
            else
                secondGrabOffset = thumbX(0) - x;
            onMouseMove(event);
        }
    }
    refresh();
    return false;
}

bool qvSlider::onMouseMove(qvEvent& event)
{
    if (disabledFlag)
        return false;
    qvControl::onMouseMove(event);
    if (!mouseIsDown)
        return false;
    int x = localX(event);
    if (!moved) {
        if (x == pressX)
            return false;
        moved = true;
    }
    double oldFirst = firstValue, oldSecond = otherValue;
    bool ordered = twoValues && !mayCross;
    bool gapped = twoValues && gap > kNoGap;
    if (dragMode == 1 || !twoValues) {
        firstThumbPosition = x + firstGrabOffset;
        valueFromPosition(1);
        // valueFromPosition may snap, so the clamp comes after it and also catches a snap value
        // outside the range.
        firstValue = std::clamp(firstValue, minimumValue, maximumValue);
        if (ordered)
            firstValue = std::min(firstValue, otherValue);
        // The other value is pulled towards the dragged one: with a gap of 10 and values 30 and
        // 35, dragging the first to 20 brings the second to 30.
        if (gapped) {
            if (firstValue - otherValue > gap)
                otherValue = firstValue - gap;
            else if (otherValue - firstValue > gap)
                otherValue = firstValue + gap;
        }
    } else if (dragMode == 2) {
        secondThumbPosition = x + secondGrabOffset;
        valueFromPosition(0);
        otherValue = std::clamp(otherValue, minimumValue, maximumValue);
        if (ordered)
            otherValue = std::max(otherValue, firstValue);
        if (gapped) {
            if (otherValue - firstValue > gap)
                firstValue = otherValue - gap;
            else if (firstValue - otherValue > gap)
                firstValue = otherValue + gap;
        }
    } else if (dragMode == 3) {
        firstThumbPosition = x + firstGrabOffset;
        secondThumbPosition = x + secondGrabOffset;
        valueFromPosition(1);
        valueFromPosition(0);
        // The sign of d tells which value is the upper one. At the ends of the range the pair
        // stops with this distance intact: for 0 to 100 and a pair of 20 and 50, a drag that
        // yields 80 and 110 ends at 70 and 100. In between, the thumbs keep their distance in
        // pixels, so under the logarithmic mapping the difference in values changes on the way.
        double d = oldSecond - oldFirst;
        if (d >= 0.0) {
            if (firstValue > minimumValue && otherValue >= maximumValue) {
                otherValue = maximumValue;
                firstValue = maximumValue - d;
            } else if (firstValue <= minimumValue) {
                firstValue = minimumValue;
                otherValue = minimumValue + d;
            }
        } else {
            if (firstValue >= maximumValue) {
                firstValue = maximumValue;
                otherValue = maximumValue + d;
            } else if (otherValue <= minimumValue) {
                otherValue = minimumValue;
                firstValue = minimumValue - d;
            }
        }
    }
    lastPointerX = x;
    if (firstValue == oldFirst && otherValue == oldSecond)
        return false;
    refresh();
    updateFields();
    if ((realtimeSliders != 0) != event.shiftDown)
        notify(kNotifyClicked, kEventOther);
    return false;
}

// Sends the notification that the drag withheld. A press on a lone first thumb without movement
// leaves moved false and sends nothing. dragMode is cleared first, so the parent's handler finds
// the drag ended.
bool qvSlider::onMouseUp(qvEvent& event)
{
    if (disabledFlag)
        return false;
    dragMode = 0;
    releaseWithoutClick(event);
    // Exactly when the drag itself sent nothing.
    if (moved && (realtimeSliders != 0) == event.shiftDown)
        notify(kNotifyClicked, kEventOther);
    return false;
}

// A labelWidth of -1 asks for a new measurement. The field pointers are nulled without being
// deleted, so this is to run while no fields exist, as in the constructor; mapping is left as it
// is.
void qvSlider::resetFields()
{
    labelWidth = -1;
    minimumValue = maximumValue = 0.0;
    firstValue = otherValue = 0.0;
    defaultValue = secondDefault = 0.0;
    firstThumbPosition = secondThumbPosition = 0;
    hasLowerLimit = hasUpperLimit = false;
    logarithmic = false;
    twoValues = false;
    dragMode = 0;
    gap = kNoGap;
    firstField = nullptr;
    secondField = nullptr;
}

void qvSlider::disable()
{
    qvControl::disable();
    if (firstField != nullptr)
        firstField->disable();
    if (secondField != nullptr)
        secondField->disable();
}

void qvSlider::enable()
{
    qvControl::enable();
    if (firstField != nullptr)
        firstField->enable();
    if (secondField != nullptr)
        secondField->enable();
}

// Goes from no focus to the first field, then to the second; false means no field is left.
// focusPrevious mirrors it.
bool qvSlider::focusNext()
{
    if (firstField == nullptr)
        return false;
    bool secondHas = secondField != nullptr && secondField->hasFocus();
    if (!firstField->hasFocus() && !secondHas) {
        firstField->takeFocus(0);
        return true;
    }
    if (secondField != nullptr && !secondHas) {
        secondField->takeFocus(0);
        return true;
    }
    return false;
}

bool qvSlider::focusPrevious()
{
    qvEditField* first = secondField != nullptr ? secondField : firstField;
    qvEditField* then = secondField != nullptr ? firstField : nullptr;
    if (first == nullptr)
        return false;
    bool thenHas = then != nullptr && then->hasFocus();
    if (!first->hasFocus() && !thenHas) {
        first->takeFocus(0);
        return true;
    }
    if (then != nullptr && !thenHas) {
        then->takeFocus(0);
        return true;
    }
    return false;
}

double qvSlider::range()
{
    return maximumValue - minimumValue;
}

// twoValues is set first because makeFields reads it. Both fields are rebuilt, as the first one
// moves 40 pixels when a second comes or goes.
void qvSlider::setTwoValues(bool on)
{
    twoValues = on;
    if (on) {
        if (!mayCross)
            otherValue = std::max(otherValue, firstValue);
        if (firstField != nullptr && secondField == nullptr)
            makeFields();
    } else if (secondField != nullptr) {
        makeFields();
    }
    updateFields();
    refresh();
}

bool qvSlider::hasTwoValues()
{
    return twoValues;
}

// kNoGap turns the limit off. A gap in use must be zero or more, since std::clamp needs its low
// bound no higher than its high one. The second value gives way: 20 and 80 with a gap of 30 become
// 20 and 50.
void qvSlider::setMaxGap(double x)
{
    gap = x;
    if (twoValues && gap > kNoGap)
        otherValue = std::clamp(otherValue, firstValue - gap, firstValue + gap);
    refresh();
}

double qvSlider::maxGap()
{
    return gap;
}

void qvSlider::setValuesMayCross(bool on)
{
    mayCross = on;
}

bool qvSlider::valuesMayCross()
{
    return mayCross;
}

double qvSlider::value()
{
    return firstValue;
}

void qvSlider::setValue(double x)
{
    firstValue = x;
    refresh();
}

double qvSlider::secondValue()
{
    return otherValue;
}

// Where crossing is barred the second value is raised to the first, so a new pair goes in with
// setValue first: changing 50 and 60 to 10 and 20 the other way round would leave 50 as the
// second.
void qvSlider::setSecondValue(double x)
{
    otherValue = twoValues && !mayCross ? std::max(firstValue, x) : x;
    refresh();
}

// Switches the stored limits without changing them; both are 0 until set. They act at the next
// typed input, not on the present values.
void qvSlider::setLimitsEnabled(bool on)
{
    hasLowerLimit = hasUpperLimit = on;
}

void qvSlider::setLimits(double lower, double upper)
{
    setLowerLimit(lower);
    setUpperLimit(upper);
}

void qvSlider::setLowerLimit(double x)
{
    lowerLimit = x;
    hasLowerLimit = true;
}

void qvSlider::setUpperLimit(double x)
{
    upperLimit = x;
    hasUpperLimit = true;
}

void qvSlider::setLogarithmic(bool on)
{
    logarithmic = on;
    if (on)
        buildMapping();
}

void qvSlider::setSnapValue(int n)
{
    hasSnap = true;
    snapValue = n;
}

void qvSlider::keepRangeInside()
{
    // The inner std::max keeps the upper bound from falling below the lower, as std::clamp
    // requires: a range of 50 to 20 yields 50.
    defaultValue = std::clamp(defaultValue, minimumValue, std::max(minimumValue, maximumValue));
    firstValue = std::clamp(firstValue, minimumValue, std::max(minimumValue, maximumValue));
    // The mapping follows the range it maps.
    if (logarithmic)
        buildMapping();
}

void qvSlider::setMinimum(double x)
{
    minimumValue = x;
    defaultValue = std::max(defaultValue, x);
    firstValue = std::max(firstValue, x);
    if (logarithmic)
        buildMapping();
    refresh();
}

void qvSlider::setMaximum(double x)
{
    maximumValue = x;
    defaultValue = std::min(defaultValue, x);
    firstValue = std::min(firstValue, x);
    if (logarithmic)
        buildMapping();
    refresh();
}

void qvSlider::setDecimals(int n)
{
    decimals = n;
    refresh();
}

void qvSlider::setRange(double minimum, double maximum, int decimalCount)
{
    minimumValue = minimum;
    maximumValue = maximum;
    decimals = decimalCount;
    keepRangeInside();
    refresh();
}

double qvSlider::minimum()
{
    return minimumValue;
}

double qvSlider::maximum()
{
    return maximumValue;
}

void qvSlider::drawTrack(qvDC& dc)
{
    qvColor black(0, 0, 0, 0);
    qvPen pen(1, &black);
    pen.select(dc);
    dc.moveTo(trackLeft(), trackY());
    dc.lineTo(trackRight(), trackY());
    pen.restore();
}

// Draws a triangle whose tip touches the track: for a thumb at 100 and a track at 33, the corners
// are (100, 33), (93, 40) and (107, 40).
void qvSlider::drawThumb(qvDC& dc, int which)
{
    int x = thumbX(which), y = trackY();
    qvPoint points[4] = {qvPoint(x, y), qvPoint(thumbLeft(which) - 1, thumbBottom() + 1),
                         qvPoint(thumbRight(which) + 1, thumbBottom() + 1), qvPoint(x, y)};
    qvRegion region(points, 4);
    // The second thumb is which 0 but dragMode 2, hence the translation.
    bool dragged = mouseIsDown && (dragMode == 3 || dragMode == (which == 1 ? 1 : 2));
    int grey = which == 1 ? (dragged ? 0xC4C4 : 0xE4E4) : (dragged ? 0x6060 : 0x8080);
    qvBrush fill(qvColor(grey, grey, grey, 0));
    dc.fillRgn(region, fill);
    qvBrush frame(qvColor(0, 0, 0, 0));
    dc.frameRgn(region, frame);
    qvColor shade(5);
    qvPen pen(1, &shade);
    pen.select(dc);
    dc.moveTo(thumbLeft(which) + 2, thumbBottom() + 2);
    dc.lineTo(thumbRight(which), thumbBottom() + 2);
    pen.restore();
}

void qvSlider::drawRangeHandle(qvDC& dc)
{
    int m = (thumbX(1) + thumbX(0)) / 2, y = trackY();
    qvBrush black(qvColor(0, 0, 0, 0));
    dc.frameRect(qvRect(m - 2, y - 3, m + 2, y + 5), black);
    int inner = mouseIsDown && dragMode == 3 ? 0x8080 : 0xCCCC;
    qvBrush fill(qvColor(inner, inner, inner, 0));
    dc.fillRect(qvRect(m - 1, y - 2, m + 1, y + 4), fill);
    qvColor line(0xA0A0, 0xA0A0, 0xA0A0, 0);
    qvPen pen(1, &line);
    pen.select(dc);
    dc.moveTo(m + 2, y - 2);
    dc.lineTo(m + 2, y + 5);
    dc.lineTo(m - 2, y + 5);
    pen.restore();
}

int qvSlider::trackRight()
{
    qvRect c;
    getClientRect(&c);
    return c.right() - 10;
}

int qvSlider::trackLeft()
{
    qvRect c;
    getClientRect(&c);
    if (labelWidth < 0)
        labelWidth = measureLabelWidth();
    return c.left() + labelWidth;
}

// Seven pixels up from the bottom leave room for the thumb, whose thumbBottom() is then the last
// pixel row of the client area.
int qvSlider::trackY()
{
    qvRect c;
    getClientRect(&c);
    return c.bottom() - 7;
}

int qvSlider::trackLength()
{
    return trackRight() - trackLeft();
}

int qvSlider::thumbLeft(int which)
{
    return thumbX(which) - 6;
}

int qvSlider::thumbRight(int which)
{
    return thumbX(which) + 6;
}

double qvSlider::positionOf(double v)
{
    // trackLength() has to come first: through trackLeft() it measures labelWidth, which each
    // return below relies on.
    double length = trackLength(), r = range();
    if (r <= 0.0)
        return labelWidth;
    if (!logarithmic || mapping == nullptr)
        return (v - minimumValue) * length / r + labelWidth;
    if (v < minimumValue)
        return labelWidth;
    // Values from the minimum up to 1 share the left half of the track evenly: with a minimum of
    // 0.2 and a length of 100, 0.6 stands 25 pixels along.
    if (minimumValue > 0.0 && minimumValue < 1.0 && v < 1.0)
        return (v - minimumValue) * length / (1.0 - minimumValue) * 0.5 + labelWidth;
    // The inverse of the power in valueAt: for 0 to 100, v 10 gives t 0.1 and, with k about 3.16,
    // a fraction of about 0.48.
    double t = (v - minimumValue) / r;
    return (std::pow(t, 1.0 / mapping->k) * mapping->a1 + mapping->a0) * length + labelWidth;
}

int qvSlider::thumbX(int which)
{
    double x = positionOf(which == 1 ? firstValue : otherValue);
    double low = trackLeft(), high = trackRight();
    // std::clamp would hand a NaN through, and converting that to int is undefined, so it goes to
    // the track's start. Clamping before the conversion also keeps huge values within int.
    return int(std::isnan(x) ? low : std::clamp(x, low, high));
}

int qvSlider::thumbBottom()
{
    return trackY() + 6;
}

double qvSlider::valueAt(int position)
{
    double p = position - trackLeft(), length = trackLength(), r = range();
    if (length <= 0.0)
        return minimumValue;
    if (!logarithmic || mapping == nullptr)
        return r * p / length + minimumValue;
    // A negative base with a fractional exponent would make std::pow return NaN, so positions left
    // of the track end here.
    if (p <= 0.0)
        return minimumValue;
    double c = p / length;
    bool lowerHalf = minimumValue > 0.0 && minimumValue < 1.0;
    if (lowerHalf && c < 0.5)
        return minimumValue + 2.0 * c * (1.0 - minimumValue);
    double v = std::pow((c - mapping->a0) / mapping->a1, mapping->k) * r + minimumValue;
    // The curve may start below 1 at mid-track, so it is held at 1, where the linear half ends:
    // for 0.5 to 1.5, k is about 1.41 and the middle gives 0.875 before that.
    return lowerHalf ? std::max(v, 1.0) : v;
}

void qvSlider::valueFromPosition(int which)
{
    double v = valueAt(which == 1 ? firstThumbPosition : secondThumbPosition);
    // The snap distance is in value units, not pixels: with snapValue 50, 47.5 becomes 50 while 53
    // stays.
    if (hasSnap && std::fabs(v - snapValue) < 3.0)
        v = snapValue;
    if (which == 1)
        firstValue = v;
    else
        otherValue = v;
}

void qvSlider::applyLimits()
{
    // Both values are held, whether twoValues is set or not. If the lower limit exceeds the upper,
    // the upper wins, being tested last.
    for (double* v : {&firstValue, &otherValue}) {
        if (hasLowerLimit && *v < lowerLimit)
            *v = lowerLimit;
        if (hasUpperLimit && *v > upperLimit)
            *v = upperLimit;
    }
}
