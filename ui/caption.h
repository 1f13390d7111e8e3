#pragma once
// Two small self-drawn windows that take no input: qvCaption, a static text
// with its own font choice, alignment, offset and optional opaque background
// colour; and qvFill, a rectangle filled or framed with one colour (a colour
// swatch, a separator).

#include "ui/color.h"
#include "ui/window.h"

class qvCaption : public qvWindow {
public:
    static const int kFaceSize = 260;

    // fontChoice as setFont; alignment bit 1 (2) centres horizontally, bit 2
    // (4) vertically; a given colour is copied (the background when opaque).
    qvCaption(const qvRect& bounds, qvWindow* parent, const char* text, int fontChoice, int alignment,
              const qvColor* colour, bool opaque, int offsetX, int offsetY);

    int className(char* buffer) override;
    bool onPaint(qvEvent& event) override;
    // Answers false without drawing.
    bool onEraseBackground(qvEvent& event) override;
    void resetFields() override;

    // 0: "Arial" 14; 1: "System" 10 bold; any other choice changes nothing.
    virtual void setFont(int choice);
    virtual void setTextAndRedraw(const char* text);
    virtual void setColor(const qvColor* colour);

    char faceName[kFaceSize] = {};
    int height = 0;
    bool bold = false;
    bool italic = false;
    bool opaque = false;
    int alignment = 1;
    qvColor colour;
    int offsetX = 0;
    int offsetY = 0;
};

class qvFill : public qvWindow {
public:
    qvFill(const qvRect& bounds, qvWindow* parent, const qvColor* colour, int framed);
    ~qvFill() override;

    int className(char* buffer) override;
    bool onPaint(qvEvent& event) override;
    void resetFields() override;
    // An owned copy of the colour; a null colour changes nothing.
    virtual void setColor(const qvColor* colour);

    qvColor* colour = nullptr;  // owned
    int framed = 0;             // non-zero: only a one-pixel frame
};
