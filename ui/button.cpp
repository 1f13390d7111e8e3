/*
 * Draws and runs the toolkit's push buttons: a text button with a raised face, and buttons that
 * show one picture per state. The drawing helpers at the top serve the text button, which paints
 * from its label and colours. The picture buttons share a base that turns mouse messages into
 * clicks or into a drag, where a press records the position, moves look for a window that accepts
 * the drag, and the release drops or clicks. They own their pictures, and each paint picks one
 * from the current state, falling back to the normal picture and then to a cross.
 */
#include "ui/button.h"

#include "platform/win/win_api.h"
#include "ui/bitmap.h"
#include "ui/color.h"
#include "ui/dc.h"
#include "ui/event.h"

#include <cstring>

namespace {

// Looked up by position and not sorted by brightness: black is entry 13, between 0x222222 and
// 0x333333. The count of 20 is repeated in shadeColor and must change with the table.
const COLORREF kShades[20] = {
    0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA, 0x999999,       0x888888,       0x777777,
    0x666666, 0x555555, 0x444444, 0x222222, 0x000000, 0x333333, 0x111111, RGB(204, 204, 255), RGB(153, 153, 255),
    RGB(102, 102, 204), RGB(51, 51, 153)};

// Made on first use by sharedButtonFont and then handed to every caller, so no button may delete
// it.
HFONT buttonFont = nullptr;

// A 16-bit colour as drawn: each channel divided by 257.
COLORREF faceColorRef(const qvColor& c)
{
    // 257 maps the full range exactly: 65535 / 257 = 255.
    return RGB(c.red16() / 257, c.green16() / 257, c.blue16() / 257);
}

}  // namespace

// FillRect leaves out the right and bottom edge, so adjoining rectangles do not overlap.
void fillIn(qvDC& dc, const qvRect& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rr;
    r.toRECT(&rr);
    FillRect(dc.hdc(), &rr, brush);
    DeleteObject(brush);
}

// LineTo does not draw the end point itself, so (x1, y1) stays untouched.
void lineIn(qvDC& dc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc.hdc(), pen);
    MoveToEx(dc.hdc(), x0, y0, nullptr);
    LineTo(dc.hdc(), x1, y1);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // DC.
    SelectObject(dc.hdc(), old);
    DeleteObject(pen);
}

void roundRectIn(qvDC& dc, const qvRect& r, int corner, COLORREF penColour, COLORREF fill)
{
    HPEN pen = CreatePen(PS_SOLID, 1, penColour);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(dc.hdc(), pen), oldBrush = SelectObject(dc.hdc(), brush);
    RoundRect(dc.hdc(), r.left(), r.top(), r.right(), r.bottom(), corner, corner);
    SelectObject(dc.hdc(), oldPen);
    SelectObject(dc.hdc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Light lines at the left and top and dark ones at the bottom and right, one pixel inside the
// black outline, make the face look raised. The lines stop short of the corners to keep clear of
// the rounding. For a rectangle (0, 0, 80, 24) the light left line is at x = 1 and the dark right
// line at x = 78.
void raisedFace(qvDC& dc, const qvRect& r, COLORREF fill, COLORREF light, COLORREF dark)
{
    int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    roundRectIn(dc, r, 8, RGB(0, 0, 0), fill);
    lineIn(dc, left + 1, bottom - 4, left + 1, top + 2, light);
    lineIn(dc, left + 3, top + 1, right - 3, top + 1, light);
    lineIn(dc, left + 3, bottom - 2, right - 3, bottom - 2, dark);
    lineIn(dc, right - 2, bottom - 4, right - 2, top + 2, dark);
}

// An index outside the table gives black instead of reading past it.
COLORREF shadeColor(int index)
{
    return index >= 0 && index < 20 ? kShades[index] : kShades[13];
}

HFONT sharedButtonFont()
{
    if (buttonFont == nullptr) {
        HDC screen = GetDC(nullptr);
        // A negative height asks for the character height without internal leading. 8 points at 96
        // dots per inch give -768 / 72 = -10, rounded toward zero.
        int height = -8 * GetDeviceCaps(screen, LOGPIXELSX) / 72;
        ReleaseDC(nullptr, screen);
        buttonFont = CreateFontA(height, 4, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH, "MS Sans Serif");
    }
    return buttonFont;
}

// ---- qvButton ----

qvButton::qvButton(const qvRect& rect, qvWindow* parent, const char* text, int id, int large, const qvColor* face)
    : qvControl(rect, parent, text, id)
{
    // The window has to be created before the font is sent, since the code below tests
    // windowHandle.
    create();
    largeLabel = uint8_t(large);
    if (face != nullptr) {
        // The colours are copied, so the caller keeps its own object and the destructor deletes
        // these two.
        faceColour = new qvColor(face->red16(), face->green16(), face->blue16(), 0);
        // The pressed face has three quarters of each channel: 65535 becomes 49151, drawn as 191.
        shadeColour = new qvColor(face->red16() * 3 / 4, face->green16() * 3 / 4, face->blue16() * 3 / 4, 0);
    }
    HFONT font = sharedButtonFont();
    if (font == nullptr)
        return;
    // This sets the window's own font for small labels only; onPaint selects a font of size 8 or
    // 11 by itself in either case.
    if (largeLabel == 0 && windowHandle != nullptr && !isWindowless())
        SendMessageA(windowHandle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

qvButton::~qvButton()
{
    delete faceColour;
    delete shadeColour;
}

// All drawing goes to dc and reaches target in the one copyTo at the end, so the half-drawn stages
// are not copied.
bool qvButton::onPaint(qvEvent&)
{
    qvPaintDC target(this);
    qvDibDC dc(this);
    qvRect r;
    getClientRect(&r);
    // The whole rectangle is filled first because the rounded face drawn over it leaves the
    // corners uncovered.
    if (faceColour != nullptr) {
        fillIn(dc, r, faceColorRef(*faceColour));
    } else {
        fillIn(dc, r, qvColor(1).colorRef());
        paintBackground(dc);
    }
    int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    bool pressed = isPressed() && !disabledFlag;
    // A disabled button gets a flat grey outline without the light and dark edges.
    if (disabledFlag) {
        roundRectIn(dc, r, 8, shadeColor(7), faceColour != nullptr ? faceColorRef(*faceColour) : shadeColor(2));
    } else {
        COLORREF fill = pressed ? (shadeColour != nullptr ? faceColorRef(*shadeColour) : shadeColor(9))
                                : (faceColour != nullptr ? faceColorRef(*faceColour) : shadeColor(2));
        // When pressed, the upper left edge takes 0x555555 and the lower right the brighter
        // 0x888888. This reverses the lighting, and the face looks sunk.
        raisedFace(dc, r, fill, pressed ? shadeColor(10) : RGB(255, 255, 255), pressed ? shadeColor(7) : shadeColor(8));
    }
    qvFont font("MS Sans Serif", largeLabel != 0 ? 11 : 8, false, false);
    font.select(dc);
    SIZE x{0, 0};
    // The height comes from a fixed letter, so the label's position does not depend on its text.
    // With a button 24 high and a text height of 13 the label starts (24 - 13) / 2 = 5 below the
    // top.
    GetTextExtentPoint32A(dc.hdc(), "X", 1, &x);
    int h = int(x.cy);
    int labelTop = top + (bottom - top - h) / 2;
    SetTextColor(dc.hdc(), disabledFlag ? shadeColor(6) : RGB(0, 0, 0));
    dc.drawTextInRect(text(), qvRect(left + 2, labelTop, right, labelTop + h), 1, true);
    font.restore();
    dc.copyTo(target);
    return true;
}

void qvButton::setLabel(const char* label)
{
    setText(label);
    refresh();
}

// ---- qvButtonBase ----

bool qvButtonBase::dragArmed = false;

// The window is not created here: the derived constructors call create() once their own fields are
// set.
qvButtonBase::qvButtonBase(const qvRect& rect, qvWindow* parent, const char* text, int id, bool isDragSource)
    : qvControl(rect, parent, text, id), dragSource(isDragSource)
{
}

// With this default a drag source may drag after any press. A class that answers false here can
// still allow a single drag through armsDragging.
bool qvButtonBase::canStartDrag()
{
    return true;
}

// Asked at each press that reaches qvButtonBase::onMouseDown; the answer is kept in dragArmed,
// which is static and so shared by all buttons.
bool qvButtonBase::armsDragging()
{
    return false;
}

bool qvButtonBase::dragsNow()
{
    return dragSource && (canStartDrag() || dragArmed);
}

bool qvButtonBase::onDoubleClick(qvEvent&)
{
    notify(kNotifyDoubleClicked, kEventOther);
    // Stays set until the next onMouseUp, which clears it after the control has handled the
    // release.
    noClickNotification = true;
    return true;
}

bool qvButtonBase::onMouseDown(qvEvent& event)
{
    dragArmed = armsDragging();
    pressX = event.position.x();
    pressY = event.position.y();
    moved = false;
    return qvControl::onMouseDown(event);
}

bool qvButtonBase::onMouseMove(qvEvent& event)
{
    const qvPoint& p = event.position;
    // One pixel away from the press is enough, and moving back to the starting point does not undo
    // it.
    if (!moved && (p.x() != pressX || p.y() != pressY))
        moved = true;
    if (!(moved && isMouseDown() && dragsNow()))
        return qvControl::onMouseMove(event);
    // Drawing the focus rectangle a second time at the same place removes it. This must happen
    // before lastPointer changes and before the target's handlers run, or a stale frame would stay
    // on the screen.
    if (dragging && feedbackShown) {
        drawDragFeedback();
        feedbackShown = false;
    }
    // The window under the pointer, found in the root's coordinates (where a
    // windowless button's events already are).
    qvWindow* root = rootWindow();
    int rx = p.x(), ry = p.y();
    // For a button at (100, 40) in the root, the pointer at (5, 6) becomes (105, 46).
    if (!isWindowless()) {
        qvRect place;
        rectInRoot(&place);
        rx += place.left();
        ry += place.top();
    }
    qvWindow* under = root->childAt(rx, ry);
    if (under == nullptr)
        under = root;
    // The target's handlers get a copy with the position in their own coordinates; the button's
    // event stays unchanged.
    qvEvent drag = event;
    pointToWindow(&drag.position, under);
    // Enter is sent once per change of window, and its answer holds until the next change. A
    // window that declined gets neither over nor leave.
    if (under != dropTarget) {
        if (targetAccepts && dropTarget != nullptr)
            dropTarget->onDragLeave(this, &drag);
        dropTarget = under;
        targetAccepts = under->onDragEnter(this, &drag);
    }
    // The rectangle is shown unless an accepting target clears this in onDragOver.
    bool show = true;
    if (targetAccepts)
        under->onDragOver(this, &drag, &show);
    // The new position has to be stored before drawing, as drawDragFeedback reads it here and
    // again when it removes the rectangle.
    lastPointer = p;
    dragging = true;
    if (show) {
        feedbackShown = true;
        drawDragFeedback();
    }
    return true;
}

bool qvButtonBase::onMouseUp(qvEvent& event)
{
    // Without a drag this is the ordinary release; the flag is cleared afterwards so that it
    // suppresses one click at most.
    if (!dragsNow()) {
        qvControl::onMouseUp(event);
        noClickNotification = false;
        return true;
    }
    // The rectangle is removed before onDrop, which may repaint the window underneath.
    if (dragging && feedbackShown)
        drawDragFeedback();
    if (dragging && dropTarget != nullptr && targetAccepts) {
        dropTarget->onDrop(this, &event);
        // A drop must not count as a click as well, so the release bypasses qvControl::onMouseUp.
        mouseIsDown = false;
        releaseWithoutClick(event);
    } else {
        // A release with no accepting target is handled like that of a plain button.
        qvControl::onMouseUp(event);
    }
    // With the target forgotten, the next drag sends onDragEnter again even if it begins over the
    // same window.
    dropTarget = nullptr;
    targetAccepts = false;
    dragging = false;
    feedbackShown = false;
    dragArmed = false;
    noClickNotification = false;
    return true;
}

// Draws the outline of the button centred on lastPointer, on a DC of the root window. The offset
// moves it from the button's coordinates to the root's: with the button at (100, 40) and the root
// at (0, 0), a centre of (50, 10) becomes (150, 50). Calls come in pairs, one to show and one to
// remove.
void qvButtonBase::drawDragFeedback()
{
    qvWindow* root = rootWindow();
    qvDC dc(root, true);
    qvRect r;
    getClientRect(&r);
    r.moveCentreTo(lastPointer.x(), lastPointer.y());
    qvRect mine, theirs;
    rectInRoot(&mine);
    root->rectInRoot(&theirs);
    r.offset(mine.left() - theirs.left(), mine.top() - theirs.top());
    dc.drawFocusRect(r);
}

// ---- pictures ----

void drawPictureOrCross(qvWindow* window, qvDC& dc, qvBitmap* picture)
{
    // Without a picture a diagonal cross over the client area marks the button's place.
    if (picture != nullptr) {
        picture->draw(dc, 0, 0);
        return;
    }
    qvRect r;
    window->getClientRect(&r);
    qvPen pen(2, nullptr);
    pen.select(dc);
    dc.moveTo(r.left(), r.top());
    dc.lineTo(r.right(), r.bottom());
    dc.moveTo(r.right(), r.top());
    dc.lineTo(r.left(), r.bottom());
    pen.restore();
}

namespace {

// The picture of a resource id: the old one freed, none for id 0.
template <class Button, class Which>
void replacePicture(Button* button, Which which, int id)
{
    // Setting the id already in place neither reloads the picture nor repaints.
    if (button->pictureIds[which] == id)
        return;
    // freePicture also nulls the entry, so id 0 simply leaves it empty.
    button->freePicture(&button->pictures[which]);
    button->pictureIds[which] = id;
    if (id != 0)
        button->pictures[which] = new qvBitmap(id);
    button->update();
}

}  // namespace

// ---- qvPictureButton ----

qvPictureButton::qvPictureButton(const qvRect& rect, qvWindow* parent, int id, bool isDragSource)
    : qvButtonBase(rect, parent, "", id, isDragSource)
{
    // The fields are set before the window exists, so a paint set off by create() finds null
    // pictures.
    qvPictureButton::resetFields();
    create();
}

qvPictureButton::~qvPictureButton()
{
    freePictures();
}

// Disabled goes before selected, and selected before hover and pressed. A missing pressed picture
// is replaced by the hover one, and any other gap by the normal picture. The result is null when
// that is missing too, and the caller then draws the cross.
qvBitmap* qvPictureButton::chosenPicture()
{
    qvBitmap* chosen;
    if (disabledFlag) {
        chosen = pictures[kDisabled];
    } else if (selected == 1) {
        chosen = isInside() && pictures[kSelectedHover] != nullptr ? pictures[kSelectedHover] : pictures[kSelected];
    } else if (isInside()) {
        chosen = isPressed() ? pictures[kPressed] : pictures[kHover];
        if (chosen == nullptr)
            chosen = pictures[kHover];
    } else {
        chosen = pictures[kNormal];
    }
    return chosen != nullptr ? chosen : pictures[kNormal];
}

bool qvPictureButton::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    drawPictureOrCross(this, dc, chosenPicture());
    return true;
}

// Nulls the pointers without deleting anything, so pictures still held must go through
// freePictures first.
void qvPictureButton::resetFields()
{
    singlePicture = false;
    selected = 0;
    for (int i = 0; i < kPictureCount; ++i) {
        pictureIds[i] = 0;
        pictures[i] = nullptr;
    }
}

void qvPictureButton::setPicture(qvBitmap* picture)
{
    // A normal picture set by resource id takes precedence: the call does nothing, and the caller
    // still owns the bitmap it passed.
    if (pictureIds[kNormal] != 0)
        return;
    singlePicture = true;
    selected = 0;
    freePicture(&pictures[kNormal]);
    // From here on the button owns the bitmap and deletes it. It must not be the one already held,
    // which was freed just above.
    pictures[kNormal] = picture;
    update();
}

void qvPictureButton::setPictureById(Picture which, int id)
{
    replacePicture(this, which, id);
}

void qvPictureButton::setNormalPicture(int id)
{
    setPictureById(kNormal, id);
}

void qvPictureButton::setSelectedPicture(int id)
{
    setPictureById(kSelected, id);
}

void qvPictureButton::setSelectedHoverPicture(int id)
{
    setPictureById(kSelectedHover, id);
}

void qvPictureButton::setHoverPicture(int id)
{
    setPictureById(kHover, id);
}

void qvPictureButton::setPressedPicture(int id)
{
    setPictureById(kPressed, id);
}

void qvPictureButton::setDisabledPicture(int id)
{
    setPictureById(kDisabled, id);
}

bool qvPictureButton::isSelected()
{
    return selected == 1;
}

void qvPictureButton::select()
{
    selected = 1;
    refresh();
}

void qvPictureButton::deselect()
{
    selected = 0;
    refresh();
}

void qvPictureButton::toggleSelected()
{
    if (selected == 0)
        select();
    else
        deselect();
}

// The button remains the owner of what this and the following getters return; the pointer is valid
// until that picture is replaced or the button is destroyed, and null if none was set.
qvBitmap* qvPictureButton::normalPicture()
{
    return pictures[kNormal];
}

qvBitmap* qvPictureButton::selectedPicture()
{
    return pictures[kSelected];
}

qvBitmap* qvPictureButton::hoverPicture()
{
    return pictures[kHover];
}

qvBitmap* qvPictureButton::pressedPicture()
{
    return pictures[kPressed];
}

qvBitmap* qvPictureButton::disabledPicture()
{
    return pictures[kDisabled];
}

void qvPictureButton::freePictures()
{
    // Every picture the button holds is its own, a handed-in one too.
    for (qvBitmap*& p : pictures)
        freePicture(&p);
}

// Nulling the field makes a second call harmless, since deleting null does nothing.
void qvPictureButton::freePicture(qvBitmap** field)
{
    delete *field;
    *field = nullptr;
}

// ---- qvToggleButton ----

qvToggleButton::qvToggleButton(const qvRect& rect, qvWindow* parent, int id)
    : qvButtonBase(rect, parent, "", id, false)
{
    qvToggleButton::resetFields();
    create();
}

qvToggleButton::~qvToggleButton()
{
    freePictures();
}

bool qvToggleButton::onPaint(qvEvent&)
{
    // States other than 1 and 2 show the picture of state 0, which also stands in for a missing
    // one.
    qvBitmap* chosen = disabledFlag          ? pictures[kDisabled]
                       : stateValue == 1 ? pictures[kState1]
                       : stateValue == 2 ? pictures[kState2]
                                         : pictures[kState0];
    qvPaintDC dc(this);
    drawPictureOrCross(this, dc, chosen != nullptr ? chosen : pictures[kState0]);
    return true;
}

// The click is reported on the press, not the release. The state does not change here; that takes
// a call to setState or cycleState.
bool qvToggleButton::onMouseDown(qvEvent& event)
{
    if (disabledFlag)
        return true;
    qvButtonBase::onMouseDown(event);
    notify(kNotifyClicked, kEventOther);
    return true;
}

bool qvToggleButton::onMouseUp(qvEvent& event)
{
    // The press has already reported the click, so the release must not report another. The base
    // class clears the flag again.
    noClickNotification = true;
    return qvButtonBase::onMouseUp(event);
}

void qvToggleButton::resetFields()
{
    stateValue = 0;
    for (int i = 0; i < kPictureCount; ++i) {
        pictureIds[i] = 0;
        pictures[i] = nullptr;
    }
}

// The value is stored unchecked, and onPaint treats anything but 1 and 2 like 0.
void qvToggleButton::setState(int n)
{
    stateValue = n;
    refresh();
}

int qvToggleButton::state()
{
    return stateValue;
}

void qvToggleButton::setPictureById(Picture which, int id)
{
    replacePicture(this, which, id);
}

void qvToggleButton::setPicture0(int id)
{
    setPictureById(kState0, id);
}

void qvToggleButton::setDisabledPicture(int id)
{
    setPictureById(kDisabled, id);
}

void qvToggleButton::setPicture1(int id)
{
    setPictureById(kState1, id);
}

void qvToggleButton::setPicture2(int id)
{
    setPictureById(kState2, id);
}

qvBitmap* qvToggleButton::picture1()
{
    return pictures[kState1];
}

qvBitmap* qvToggleButton::picture2()
{
    return pictures[kState2];
}

qvBitmap* qvToggleButton::picture0()
{
    return pictures[kState0];
}

qvBitmap* qvToggleButton::disabledPicture()
{
    return pictures[kDisabled];
}

void qvToggleButton::freePictures()
{
    for (qvBitmap*& p : pictures)
        freePicture(&p);
}

void qvToggleButton::freePicture(qvBitmap** field)
{
    delete *field;
    *field = nullptr;
}

// Runs 0, 1, 2 and back to 0, repainting each time without a notification.
void qvToggleButton::cycleState()
{
    stateValue = (stateValue + 1) % 3;
    refresh();
}
