#pragma once
// The toolkit's push buttons. qvButton draws its own rounded face and centred
// label in three looks (normal, pressed, disabled). qvButtonBase can be
// dragged onto another toolkit window (a dotted drag rectangle and the drop
// calls of qvWindow). qvPictureButton draws itself from up to six pictures
// chosen by state and can be switched into a selected state; qvToggleButton
// shows one of three pictures by a state (0, 1, 2) that its owner sets. Every
// button tells its parent through qvControl::notify: 0 clicked, 1 double-
// clicked; a toggle button notifies 0 on the press.

#include "ui/control.h"

class qvBitmap;
class qvColor;
class qvDC;

// The greys (0-15) and blues (16-19) of the drawn faces.
COLORREF shadeColor(int index);

// Drawing in solid colours, shared by the drawn faces: a filled rectangle; a
// one-pixel line, its end pixel left out; a rounded rectangle framed with the
// pen colour; and a raised face, a rounded rectangle framed in black with a
// light edge at its top and left and a dark one at its bottom and right.
void fillIn(qvDC& dc, const qvRect& r, COLORREF colour);
void lineIn(qvDC& dc, int x0, int y0, int x1, int y1, COLORREF colour);
void roundRectIn(qvDC& dc, const qvRect& r, int corner, COLORREF penColour, COLORREF fill);
void raisedFace(qvDC& dc, const qvRect& r, COLORREF fill, COLORREF light, COLORREF dark);

class qvButton : public qvControl {
public:
    // largeLabel 0: the label in 8-point "MS Sans Serif", else 11-point;
    // faceColour null: the shade-table look.
    qvButton(const qvRect& bounds, qvWindow* parent, const char* text, int id, int largeLabel,
             const qvColor* faceColour);
    ~qvButton() override;

    bool onPaint(qvEvent& event) override;
    virtual void setLabel(const char* text);

    uint8_t largeLabel = 0;
    qvColor* faceColour = nullptr;   // owned
    qvColor* shadeColour = nullptr;  // owned: 75 % of each channel, the pressed face
};

// The one button font, made by the first button and kept for the process.
HFONT sharedButtonFont();

class qvButtonBase : public qvControl {
public:
    qvButtonBase(const qvRect& bounds, qvWindow* parent, const char* text, int id, bool dragSource);

    bool onDoubleClick(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;

    virtual bool canStartDrag();
    virtual bool armsDragging();
    // The button's rectangle centred on the last pointer, drawn on the root by
    // inversion: a second call erases it.
    virtual void drawDragFeedback();

    bool dragSource = false;
    bool dragging = false;
    bool targetAccepts = false;
    qvWindow* dropTarget = nullptr;
    qvPoint lastPointer;
    bool feedbackShown = false;
    bool moved = false;
    int pressX = -1;
    int pressY = -1;

    // The process-wide drag armed flag: armsDragging's answer at each press.
    static bool dragArmed;

private:
    bool dragsNow();
};

class qvPictureButton : public qvButtonBase {
public:
    qvPictureButton(const qvRect& bounds, qvWindow* parent, int id, bool dragSource);
    ~qvPictureButton() override;

    bool onPaint(qvEvent& event) override;
    void resetFields() override;

    // Owned; nothing when a normal picture id is set.
    virtual void setPicture(qvBitmap* picture);
    virtual void setNormalPicture(int id);
    virtual void setSelectedPicture(int id);
    virtual void setSelectedHoverPicture(int id);
    virtual void setHoverPicture(int id);
    virtual void setPressedPicture(int id);
    virtual void setDisabledPicture(int id);
    virtual bool isSelected();
    virtual void select();
    virtual void deselect();
    virtual void toggleSelected();
    virtual qvBitmap* normalPicture();
    virtual qvBitmap* selectedPicture();
    virtual qvBitmap* hoverPicture();
    virtual qvBitmap* pressedPicture();
    virtual qvBitmap* disabledPicture();
    virtual void freePictures();
    virtual void freePicture(qvBitmap** field);

    enum Picture { kNormal, kHover, kSelected, kSelectedHover, kPressed, kDisabled, kPictureCount };
    bool singlePicture = false;
    int selected = 0;
    int pictureIds[kPictureCount] = {};
    qvBitmap* pictures[kPictureCount] = {};

protected:
    // The picture the button shows now, or null.
    qvBitmap* chosenPicture();
    void setPictureById(Picture which, int id);
};

class qvToggleButton : public qvButtonBase {
public:
    qvToggleButton(const qvRect& bounds, qvWindow* parent, int id);
    ~qvToggleButton() override;

    bool onPaint(qvEvent& event) override;
    // Disabled: nothing; else the base press and at once notify 0.
    bool onMouseDown(qvEvent& event) override;
    // The base release without its click.
    bool onMouseUp(qvEvent& event) override;
    void resetFields() override;

    virtual void setState(int n);
    virtual int state();
    virtual void setPicture0(int id);
    virtual void setDisabledPicture(int id);
    virtual void setPicture1(int id);
    virtual void setPicture2(int id);
    virtual qvBitmap* picture1();
    virtual qvBitmap* picture2();
    virtual qvBitmap* picture0();
    virtual qvBitmap* disabledPicture();
    virtual void freePictures();
    virtual void freePicture(qvBitmap** field);
    // 0 -> 1 -> 2 -> 0. The button never changes its state by itself.
    void cycleState();

    enum Picture { kState1, kState2, kState0, kDisabled, kPictureCount };
    int stateValue = 0;
    int pictureIds[kPictureCount] = {};
    qvBitmap* pictures[kPictureCount] = {};

private:
    void setPictureById(Picture which, int id);
};

// Draws the picture at (0, 0), or a black cross over the client area.
void drawPictureOrCross(qvWindow* window, qvDC& dc, qvBitmap* picture);
