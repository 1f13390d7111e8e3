#pragma once
// qvCheckBox: a check box or radio button, a 13 x 13 glyph beside a label,
// toggled by a click and reported to the parent through notify (0). A radio
// button never clears itself: its owner unchecks the others of its group.

#include "ui/color.h"
#include "ui/control.h"

class qvCheckBox : public qvControl {
public:
    static const int kLabelSize = 160;  // with the terminator

    qvCheckBox(const qvRect& bounds, qvWindow* parent, const char* label, int id, bool boxOnLeft, bool radio,
               const qvColor* colour);

    void show() override;
    void hide() override;
    // The event, its source id made the box's, handed to the parent.
    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    // Answered and ignored.
    bool onDoubleClick(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;
    void resetFields() override;

    virtual void check();
    virtual void uncheck();
    virtual bool isChecked();
    // Copies the text (cut to 159 characters) and refreshes.
    virtual void setLabel(const char* text);

    char label[kLabelSize] = {};
    bool boxOnLeft = true;
    qvRect box;  // the 13 x 13 glyph
    bool checked = false;
    qvRect labelRect;
    bool radio = false;
    bool hasColour = false;
    qvColor colour;

private:
    void layOut();
    void drawSquareGlyph(HDC hdc, int state);
    void drawRoundGlyph(HDC hdc, bool isChecked);
};
