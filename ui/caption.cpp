#include "ui/caption.h"

#include <cstring>

#include "platform/win/win_api.h"
#include "ui/control.h"
#include "ui/dc.h"
#include "ui/event.h"

// ---- qvCaption ----

qvCaption::qvCaption(const qvRect& rect, qvWindow* parent, const char* text, int fontChoice, int align,
                     const qvColor* given, bool isOpaque, int dx, int dy)
    : qvWindow(rect, parent, text, true, false, false, false)
{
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
    int flags = ((alignment & 2) ? 1 : 0) | ((alignment & 4) ? 2 : 0);
    qvFont font(faceName, height, bold, italic);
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
    qvColor* copy = new qvColor();
    *copy = *given;
    delete colour;
    colour = copy;
    update();
}

bool qvFill::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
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
