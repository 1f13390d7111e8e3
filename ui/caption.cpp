/*
 * Draws static text and plain colour rectangles as windows of their own. Both constructors reset
 * the fields first, and the setters store a value that the next paint reads. A caption picks its
 * font height anew at each paint, by measuring the text against its client area, so a new text or
 * size needs no other bookkeeping. setFont alone stores its choice without asking for a redraw,
 * unlike the text and colour setters.
 */
#include "ui/caption.h"

#include <cstring>

#include "platform/win/win_api.h"
#include "ui/control.h"
#include "ui/dc.h"
#include "ui/event.h"

namespace {

// A caption's text is never cut: while it would not fit its rectangle (too
// wide, or wrapped to more lines than the rectangle holds) it is drawn a size
// smaller, down to this one.
const int kSmallestHeight = 7;

// Measures with DT_CALCRECT, which draws nothing, and takes the first height that fits. From 10 it
// measures 10, 9 and 8; if none fits, the loop ends at 7, which is returned unmeasured.
int fittingHeight(const char* face, int height, bool bold, bool italic, const char* text, const qvRect& r,
                  bool wordBreak)
{
    if (height <= kSmallestHeight || text == nullptr || text[0] == 0 || r.width() <= 0)
        return height;
    HDC screen = GetDC(nullptr);
    HDC measure = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    const UINT format = wordBreak ? UINT(DT_WORDBREAK) : 0u;
    int h = height;
    for (; h > kSmallestHeight; --h) {
        qvFont font(face, h, bold, italic);
        HGDIOBJ kept = SelectObject(measure, font.gdiHandle);
        RECT room{0, 0, r.width(), r.height()};
        const int tall = DrawTextA(measure, text, -1, &room, format | DT_CALCRECT);
        // The font must leave the DC before qvFont goes out of scope at the end of this pass.
        SelectObject(measure, kept);
        // The width is tested even with word wrap, because a single word wider than the rectangle
        // widens the measured one.
        if (tall <= r.height() && room.right <= r.width())
            break;
    }
    DeleteDC(measure);
    return h;
}

}  // namespace

// ---- qvCaption ----

qvCaption::qvCaption(const qvRect& rect, qvWindow* parent, const char* text, int fontChoice, int align,
                     const qvColor* given, bool isOpaque, int dx, int dy)
    : qvWindow(rect, parent, text, true, false, false, false)
{
    // Comes before the assignments below, since it would overwrite the colour, font and alignment.
    qvCaption::resetFields();
    if (given != nullptr)
        colour.assign(*given);
    opaque = isOpaque;
    setFont(fontChoice);
    offsetX = dx;
    offsetY = dy;
    alignment = align;
    create();
}

int qvCaption::className(char* buffer)
{
    std::strcpy(buffer, "qvCaption");
    // The size counts the terminator: 10 here, which the buffer must hold.
    return int(sizeof "qvCaption");
}

void qvCaption::resetFields()
{
    faceName[0] = 0;
    height = 0;
    bold = false;
    italic = false;
    colour.setNamed(1);
    alignment = 1;
}

void qvCaption::setFont(int choice)
{
    if (choice == 0) {
        copyText(faceName, kFaceSize, "Arial");
        height = 14;
        bold = false;
    } else if (choice == 1) {
        copyText(faceName, kFaceSize, "System");
        height = 10;
        bold = true;
    } else {
        // Leaves after a reset an empty face name and height 0, which fittingHeight returns as it
        // is.
        return;
    }
    italic = false;
}

void qvCaption::setTextAndRedraw(const char* string)
{
    setText(string);
    redraw();
}

void qvCaption::setColor(const qvColor* given)
{
    if (given != nullptr)
        colour.assign(*given);
    redraw();
}

bool qvCaption::onEraseBackground(qvEvent&)
{
    return false;
}

bool qvCaption::onPaint(qvEvent&)
{
    qvRect client;
    getClientRect(&client);
    qvRect r(client.left(), client.top(), client.right(), client.bottom());
    r.offset(offsetX, offsetY);
    // Moves the alignment bits down one place: 2 becomes 1, 4 becomes 2, so 6 gives 3. The default
    // alignment 1 gives 0.
    int flags = ((alignment & 2) ? 1 : 0) | ((alignment & 4) ? 2 : 0);
    // Wrapping is measured just when the text is not opaque, to match the drawing calls below. The
    // offset moves r but keeps its size, so it has no effect on the height.
    qvFont font(faceName, fittingHeight(faceName, height, bold, italic, text(), r, !opaque), bold, italic);
    qvPaintDC target(this);
    qvBrush background(colour);
    if (!isWindowless()) {
        font.select(target);
        if (opaque) {
            target.fillRect(client, background);
            target.setBkColor(colour);
            target.drawText(text(), r, flags);
        } else {
            paintBackground(target);
            SetTextColor(target.hdc(), RGB(0, 0, 0));
            target.drawTextInRect(text(), r, flags, true);
        }
        font.restore();
        return true;
    }
    // Windowless: drawn off screen, the image filled with the colour first.
    qvDibDC dc(this);
    dc.fillRect(client, background);
    font.select(dc);
    if (opaque) {
        dc.setBkColor(colour);
        dc.drawText(text(), r, flags);
    } else {
        paintBackground(dc);
        SetTextColor(dc.hdc(), RGB(0, 0, 0));
        dc.drawTextInRect(text(), r, flags, true);
    }
    font.restore();
    dc.copyTo(target);
    return true;
}

// ---- qvFill ----

qvFill::qvFill(const qvRect& rect, qvWindow* parent, const qvColor* given, int isFramed)
    : qvWindow(rect, parent, nullptr, true, false, false, false)
{
    qvFill::resetFields();
    create();
    // Framed first: setting the colour paints at once.
    framed = isFramed;
    setColor(given);
}

qvFill::~qvFill()
{
    delete colour;
}

int qvFill::className(char* buffer)
{
    std::strcpy(buffer, "qvFill");
    return int(sizeof "qvFill");
}

void qvFill::resetFields()
{
    colour = nullptr;
    framed = 0;
}

void qvFill::setColor(const qvColor* given)
{
    if (given == nullptr)
        return;
    // The copy is made before the old colour is freed, so the fill's own colour may be passed in.
    qvColor* copy = new qvColor();
    *copy = *given;
    delete colour;
    colour = copy;
    update();
}

bool qvFill::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    // Painted first because a frame leaves the inside uncovered, and with no colour set this is
    // all that is drawn.
    paintBackground(dc);
    if (colour == nullptr)
        return true;
    qvRect client;
    getClientRect(&client);
    qvBrush brush(*colour);
    if (framed != 0)
        dc.frameRect(client, brush);
    else
        dc.fillRect(client, brush);
    return true;
}
