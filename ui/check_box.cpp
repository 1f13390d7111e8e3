/*
 * Draws a check box or radio button and turns mouse input into a change of its checked flag. A
 * press only changes the look; the flag flips on a release inside, after which the parent is
 * notified. Painting derives the glyph from the flag and the current mouse state, in an off-screen
 * image that is copied to the window at the end. Positions of glyph and label are worked out once
 * the window exists, from its client area.
 */
#include "ui/check_box.h"

#include <initializer_list>

#include "platform/win/win_api.h"
#include "ui/dc.h"
#include "ui/event.h"

namespace {

COLORREF named(int index)
{
    return qvColor(index).colorRef();
}

// A polyline through the points with a one-pixel pen, end pixels left out.
void polyline(HDC hdc, COLORREF colour, std::initializer_list<POINT> points)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    bool first = true;
    for (const POINT& p : points) {
        if (first)
            MoveToEx(hdc, p.x, p.y, nullptr);
        else
            LineTo(hdc, p.x, p.y);
        first = false;
    }
    // GDI does not delete a pen that is still selected, so the old one goes back first.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// Pen and brush of one colour selected while this lives.
struct SolidTools {
    // Members are initialised in this order, so pen and brush exist before they are selected and
    // the old objects are kept.
    HDC hdc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ oldPen, oldBrush;
    SolidTools(HDC dc, COLORREF colour)
        : hdc(dc), pen(CreatePen(PS_SOLID, 1, colour)), brush(CreateSolidBrush(colour)),
          oldPen(SelectObject(dc, pen)), oldBrush(SelectObject(dc, brush))
    {
    }
    ~SolidTools()
    {
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    // A copy would restore and delete the same handles twice.
    SolidTools(const SolidTools&) = delete;
    SolidTools& operator=(const SolidTools&) = delete;
};

}  // namespace

qvCheckBox::qvCheckBox(const qvRect& rect, qvWindow* parent, const char* text, int id, bool onLeft, bool isRadio,
                       const qvColor* given)
    : qvControl(rect, parent, nullptr, id)
{
    // Comes before boxOnLeft and the label are set, as it resets both.
    qvCheckBox::resetFields();
    create();
    if (given != nullptr) {
        colour.assign(*given);
        hasColour = true;
    }
    boxOnLeft = onLeft;
    radio = isRadio;
    copyText(label, kLabelSize, text);
    // Needs the created window for its client area, and boxOnLeft for the side.
    layOut();
}

void qvCheckBox::layOut()
{
    qvRect c;
    getClientRect(&c);
    box.set(0, 0, 13, 13);
    // In a client area 20 high starting at 0 this gives (20 - 13) / 2 + 1 = 4, so the box spans 4
    // to 17.
    box.offset(0, (c.bottom() - c.top() - 13) / 2 + c.top() + 1);
    labelRect.assign(c);
    if (boxOnLeft) {
        labelRect.setLeft(box.right() + 2);
    } else {
        // With a width of 100 the box starts at 87 and the label ends at 85; with the box on the
        // left the label starts at 15.
        box.offset(c.right() - c.left() - 13, 0);
        labelRect.setRight(box.left() - 2);
    }
    labelRect.setTop(labelRect.top() + 2);
}

void qvCheckBox::show()
{
    qvControl::show();
}

void qvCheckBox::hide()
{
    qvControl::hide();
}

bool qvCheckBox::onCommand(qvEvent& event)
{
    event.sourceId = controlId;
    return parent() != nullptr ? parent()->onCommand(event) : false;
}

void qvCheckBox::resetFields()
{
    boxOnLeft = true;
    checked = false;
    label[0] = 0;
}

// s is 0 plain, 1 pressed, 2 checked, 3 checked and pressed. Two nested edges are drawn, then the
// well, then the tick.
void qvCheckBox::drawSquareGlyph(HDC hdc, int s)
{
    int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    polyline(hdc, named(9), {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
    // Stops one pixel short of the bottom left corner, which keeps the colour of the line before.
    polyline(hdc, named(7), {{r - 2, t}, {l, t}, {l, b - 1}});
    polyline(hdc, named(8), {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
    polyline(hdc, named(6), {{r - 3, t + 1}, {l + 1, t + 1}, {l + 1, b - 2}});
    RECT inner{l + 2, t + 2, r - 2, b - 2};
    HBRUSH well = CreateSolidBrush(named(s == 1 || s == 3 ? 7 : 9));
    FillRect(hdc, &inner, well);
    DeleteObject(well);
    if (s == 2 || s == 3) {
        HPEN pen = CreatePen(PS_SOLID, 2, named(6));
        HGDIOBJ old = SelectObject(hdc, pen);
        // For a box at (0, 0) the well spans 2 to 11, and the tick runs (3, 5), (5, 9), (10, 3).
        MoveToEx(hdc, inner.left + 1, inner.top + 3, nullptr);
        LineTo(hdc, inner.left + 3, inner.bottom - 2);
        LineTo(hdc, inner.right - 1, inner.top + 1);
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
}

void qvCheckBox::drawRoundGlyph(HDC hdc, bool isChecked)
{
    int cx = box.left() + box.width() / 2, cy = box.top() + box.height() / 2;
    int radius = box.width() / 2;
    // Four half discs: a path from the centre round half the circle and back.
    struct Half {
        int radius;
        float start;
        int colour;
    };
    // Angles run counterclockwise from the x axis: 45 degrees starts the upper left half, 225 the
    // lower right. The smaller discs come last and leave a one-pixel rim of the larger ones.
    const Half halves[4] = {{radius, 45.0f, 7}, {radius, 225.0f, 9}, {radius - 1, 225.0f, 8}, {radius - 1, 45.0f, 6}};
    for (const Half& h : halves) {
        SolidTools tools(hdc, named(h.colour));
        BeginPath(hdc);
        // AngleArc first draws a line from the current position to the start of the arc, so
        // starting at the centre makes the half disc.
        MoveToEx(hdc, cx, cy, nullptr);
        AngleArc(hdc, cx, cy, DWORD(h.radius), h.start, 180.0f);
        EndPath(hdc);
        StrokeAndFillPath(hdc);
    }
    {
        SolidTools white(hdc, named(9));
        // Covers the middle of the half discs, leaving just their rims as the edge.
        Ellipse(hdc, box.left() + 2, box.top() + 2, box.right() - 2, box.bottom() - 2);
    }
    if (isChecked) {
        SolidTools black(hdc, named(6));
        Ellipse(hdc, box.left() + 4, box.top() + 4, box.right() - 4, box.bottom() - 4);
    }
}

bool qvCheckBox::onPaint(qvEvent&)
{
    qvPaintDC target(this);
    qvDibDC dc(this);
    qvRect client;
    getClientRect(&client);
    // A given colour is filled last and covers the background; without one, the background is
    // painted over the default fill.
    if (hasColour) {
        paintBackground(dc);
        qvBrush fill(colour);
        dc.fillRect(client, fill);
    } else {
        qvBrush fill(qvColor(1));
        dc.fillRect(client, fill);
        paintBackground(dc);
    }
    bool pressed = isMouseDown() && isInside();
    // Dragging the pointer out of a held, checked box turns 3 back into 2. The round glyph ignores
    // s and has no pressed look.
    int s = checked ? (pressed ? 3 : 2) : (pressed ? 1 : 0);
    if (radio)
        drawRoundGlyph(dc.hdc(), checked);
    else
        drawSquareGlyph(dc.hdc(), s);
    qvFont font("MS Sans Serif", 8, false, false);
    font.select(dc);
    SetTextColor(dc.hdc(), disabledFlag ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
    dc.drawTextInRect(label, labelRect, 2, true);
    font.restore();
    dc.copyTo(target);
    return true;
}

bool qvCheckBox::onDoubleClick(qvEvent&)
{
    return true;
}

bool qvCheckBox::onMouseMove(qvEvent& event)
{
    if (disabledFlag)
        return false;
    return qvControl::onMouseMove(event);
}

bool qvCheckBox::onMouseDown(qvEvent& event)
{
    if (disabledFlag)
        return false;
    // A checked radio button has nothing to toggle, so the base alone handles the press and its
    // answer is returned.
    if (radio && checked)
        return qvControl::onMouseDown(event);
    qvControl::onMouseDown(event);
    onMouseMove(event);
    return false;
}

bool qvCheckBox::onMouseUp(qvEvent& event)
{
    if (disabledFlag)
        return false;
    // Ends the press without a notification, so clicking a checked radio button changes nothing.
    if (radio && checked) {
        releaseWithoutClick(event);
        return false;
    }
    // Read before the release, so that nothing the release does to the flag can affect the
    // decision.
    bool wasInside = insideFlag;
    releaseWithoutClick(event);
    if (wasInside) {
        // Flipped before notify, so a parent that calls isChecked in its handler gets the new
        // state.
        checked = !checked;
        refresh();
        notify(kNotifyClicked, kEventOther);
    }
    return false;
}

// Like uncheck, sets the flag without notifying, so an owner can clear the rest of a radio group
// from its own click handler without setting off further notifications.
void qvCheckBox::check()
{
    checked = true;
    refresh();
}

void qvCheckBox::uncheck()
{
    checked = false;
    refresh();
}

bool qvCheckBox::isChecked()
{
    return checked;
}

void qvCheckBox::setLabel(const char* text)
{
    // The label's rectangle does not depend on the text, so no new layout is needed.
    copyText(label, kLabelSize, text);
    refresh();
}
