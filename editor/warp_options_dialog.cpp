/*
 * Runs a modal options window that copies a WarpUnit's settings into controls, lets the user
 * change them and copies them back on OK alone. Construction builds the controls, fills them from
 * the WarpUnit and only then shows the window. From there onCommand drives everything: it keeps
 * linked controls consistent, resets them, or ends the modal loop. The four grid-line check boxes
 * may not exist, and their null pointers tell the filling and writing code so. Build, cleanup and
 * pointer clearing share one set of control pointers, so a new control has to be added to each.
 */
#include "editor/warp_options_dialog.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/allocate.h"
#include "platform/win/win_api.h"
#include "ui/button.h"
#include "ui/caption.h"
#include "ui/check_box.h"
#include "ui/color.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/slider.h"
#include "warp/warp_unit.h"

namespace {

// Spellings stored in the WarpUnit. The position here is also the row in the rotation-order list,
// so this table and kOrderNames must keep the same order.
const char* const kOrders[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
const char* const kOrderNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

// A control of the dialog; "bad allocation" when it cannot be had.
template <class T, class... Args>
T* make(Args&&... args)
{
    // The non-throwing new returns null on failure, which is turned into the program's own
    // exception. The caller's member then keeps its null, and cleanup can delete it without harm.
    T* made = new (std::nothrow) T(std::forward<Args>(args)...);
    if (made == nullptr)
        throwBadAllocation();
    return made;
}

// Left, top, width and height as a rectangle.
qvRect box(int left, int top, int width, int height)
{
    // box(20, 22, 70, 17) gives the corners (20, 22) and (90, 39).
    return qvRect(left, top, left + width, top + height);
}

// The slider's value plus 0.5, truncated.
int32_t roundedCount(qvSlider* slider)
{
    // Rounds to nearest for the non-negative ranges used here: 4.6 becomes 5.1 and then 5, while
    // 4.4 becomes 4.9 and then 4.
    return int32_t(slider->value() + 0.5);
}

// Accepts null because the grid-line boxes are built only with line options.
void setChecked(qvCheckBox* box, bool on)
{
    if (box == nullptr)
        return;
    if (on)
        box->check();
    else
        box->uncheck();
}

// Needs a real box, unlike setChecked; callers test for the optional ones first.
uint8_t checkedByte(qvCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

}  // namespace

LumoWarpOptionsDialog::LumoWarpOptionsDialog(const qvRect& rect, const char* title, WarpUnit* settings,
                                             bool lineOptions)
    : qvPaletteWindow(rect, nullptr, title, true, true, false, false), warp(settings)
{
    // The destructor does not run for an object whose constructor throws, so controls built before
    // the failure are deleted here and the exception passed on.
    try {
        build(lineOptions);
    } catch (...) {
        deleteControls();
        throw;
    }
    // Must follow build, since it uses the controls, and comes before show so that the window
    // appears with the WarpUnit's values rather than the construction defaults.
    fill();
    show();
    SetFocus(handle());
}

LumoWarpOptionsDialog::~LumoWarpOptionsDialog()
{
    // Runs while the base window still exists, so the children go before their parent.
    deleteControls();
    // The arrow is a shared system cursor and needs no destroying.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

int LumoWarpOptionsDialog::className(char* buffer)
{
    // Returns the length without the terminator, 21, so the buffer must hold at least 22 bytes.
    return std::sprintf(buffer, "%s", "LumoWarpOptionsDialog");
}

void LumoWarpOptionsDialog::resetFields()
{
    qvPaletteWindow::resetFields();
    clearControlPointers();
}

void LumoWarpOptionsDialog::clearControlPointers()
{
    okButton = cancelButton = resetButton = nullptr;
    applyCaption = orderCaption = linesCaption = nullptr;
    applyList = orderList = nullptr;
    cullFrontBox = cullBackBox = rippleBox = clipLinesBox = nullptr;
    linesOverlayBox = glassyLinesBox = glassyFillsBox = backAlphaBox = nullptr;
    wavesSlider = fadeWavesSlider = widthSlider = heightSlider = nullptr;
    nearSlider = farSlider = passesSlider = nullptr;
    // The separators are tracked by fillCount, so slots and count are cleared together.
    for (qvFill*& f : fills)
        f = nullptr;
    fillCount = 0;
}

// Draws a two-pixel line from a white and a grey strip side by side. addSeparator(8, 79, false,
// 229) puts white on row 79 and grey on row 80, both from x 8 to 237. Each call takes two slots of
// fills: the eight separators of a dialog with line options use exactly the 16 of kMaxFills, so
// one more needs a larger array.
void LumoWarpOptionsDialog::addSeparator(int left, int top, bool vertical, int length)
{
    const qvColor white(2), grey(4);
    const qvRect light = vertical ? box(left, top, 1, length) : box(left, top, length, 1);
    const qvRect dark = vertical ? box(left + 1, top, 1, length) : box(left, top + 1, length, 1);
    fills[fillCount++] = make<qvFill>(light, this, &white, 0);
    fills[fillCount++] = make<qvFill>(dark, this, &grey, 0);
}

void LumoWarpOptionsDialog::build(bool lineOptions)
{
    // The window has to exist before the controls, which take it as their parent. A nonzero result
    // is reported as an allocation failure.
    if (create() != 0)
        throwBadAllocation();
    auto caption = [this](const qvRect& r, const char* text) {
        return make<qvCaption>(r, this, text, 1, 1, nullptr, false, 0, 0);
    };
    auto checkBox = [this](const qvRect& r, const char* label, int commandId) {
        return make<qvCheckBox>(r, this, label, commandId, true, false, nullptr);
    };
    // Linear, no decimals, the value in an attached field; typed text is kept
    // within the slider's range; each joins the Tab ring.
    auto slider = [this](const char* label, const qvRect& r, int commandId, double low, double high, double value) {
        qvSlider* s = make<qvSlider>(label, r, this, commandId, low, high, value, 0, 0, true, false, false, false, 0,
                                     false);
        s->setLimits(low, high);
        s->setLimitsEnabled(true);
        registerControl(s);
        return s;
    };

    applyCaption = caption(box(20, 22, 70, 17), "Apply Warps:");
    applyList = make<qvMenuList>(box(90, 20, 75, 17), this, kApplyWarps, false, false, false, nullptr, false);
    // Items are numbered from 1 here, but the list's current index counts from 0, so "Globally" is
    // item 2 at index 1.
    applyList->addItem("Locally", 1);
    applyList->addItem("Globally", 2);
    orderCaption = caption(box(20, 45, 70, 17), "Rotation Order:");
    orderList = make<qvMenuList>(box(90, 43, 75, 17), this, kRotationOrder, false, false, false, nullptr, false);
    for (int i = 0; i < 6; ++i)
        orderList->addItem(kOrderNames[i], i + 1);
    addSeparator(8, 79, false, 229);
    cullFrontBox = checkBox(box(20, 99, 200, 15), "Invisible Front Faces", kCullFront);
    cullBackBox = checkBox(box(20, 122, 200, 15), "Invisible Back Faces", kCullBack);
    addSeparator(8, 156, false, 229);
    rippleBox = checkBox(box(20, 176, 200, 15), "Use Ripple Controls", kRipple);
    wavesSlider = slider("Number of Waves", box(30, 196, 200, 28), kWaves, 0, 10, 5);
    fadeWavesSlider = slider("Number of Fade Waves", box(30, 229, 200, 28), kFadeWaves, 0, 10, 3);
    addSeparator(8, 277, false, 229);
    widthSlider = slider("Spherify Custom Width", box(20, 296, 220, 28), kSpherifyWidth, 1, 1000, 800);
    heightSlider = slider("Spherify Custom Height", box(20, 329, 220, 28), kSpherifyHeight, 1, 1000, 600);
    nearSlider = slider("Z Clip Near", box(270, 15, 220, 28), kZClipNear, 0, 5000, 0);
    farSlider = slider("Z Clip Far", box(270, 48, 220, 28), kZClipFar, 0, 5000, 0);
    addSeparator(268, 96, false, 229);
    passesSlider = slider("Motion Blur Passes", box(270, 115, 220, 28), kBlurPasses, 0, 32, 8);
    addSeparator(268, 163, false, 229);
    backAlphaBox = checkBox(box(280, 183, 200, 15), "Backfacing Maps Use Own Alpha", kBackAlpha);
    // Without line options these pointers stay null, which setChecked and writeSettings rely on.
    if (lineOptions) {
        addSeparator(268, 217, false, 229);
        linesCaption = caption(box(280, 236, 200, 15), "Solid With Lines:");
        clipLinesBox = checkBox(box(300, 251, 200, 15), "Clip Lines With Alpha", kClipLines);
        linesOverlayBox = checkBox(box(300, 274, 200, 15), "Lines Overlay Color Maps", kLinesOverlay);
        addSeparator(268, 308, false, 229);
        glassyLinesBox = checkBox(box(280, 328, 200, 15), "Transparent Lines Preserve Highlights", kGlassyLines);
        glassyFillsBox = checkBox(box(280, 351, 200, 15), "Transparent Fills Preserve Highlights", kGlassyFills);
    }
    addSeparator(250, 10, true, 360);
    resetButton = make<qvButton>(box(150, 390, 62, 20), this, "Reset", kReset, 0, nullptr);
    cancelButton = make<qvButton>(box(220, 390, 62, 20), this, "Cancel", kCancel, 0, nullptr);
    okButton = make<qvButton>(box(290, 390, 62, 20), this, "OK", kOk, 0, nullptr);
    // Both start disabled because fill only ever enables them, when the ripple option is on.
    wavesSlider->disable();
    fadeWavesSlider->disable();
}

void LumoWarpOptionsDialog::setSlider(qvSlider* slider, double value)
{
    slider->setValue(value);
    // Brings the attached text field into line with the value just set.
    slider->updateFields();
}

void LumoWarpOptionsDialog::fill()
{
    const WarpUnit& w = *warp;
    applyList->setCurrentIndex(w.GlobLoc == kGlobal ? 1 : 0);
    // A stored order that matches no entry, including one in capitals, shows as the first row,
    // XYZ.
    int order = 0;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(w.RotOrder, kOrders[i]) == 0)
            order = i;
    orderList->setCurrentIndex(order);
    if (w.UseRippleControls) {
        rippleBox->check();
        wavesSlider->enable();
        fadeWavesSlider->enable();
    }
    setChecked(cullFrontBox, w.CullFront != 0);
    setChecked(cullBackBox, w.CullBack != 0);
    setSlider(wavesSlider, w.NumWaves);
    setSlider(fadeWavesSlider, w.FadeWaves);
    setSlider(widthSlider, w.SpherifyCustomWidth);
    setSlider(heightSlider, w.SpherifyCustomHeight);
    setSlider(nearSlider, w.ZClipNear);
    setSlider(farSlider, w.ZClipFar);
    setSlider(passesSlider, w.NumMotionBlurPasses);
    setChecked(clipLinesBox, w.ClipLinesWithAlpha != 0);
    setChecked(linesOverlayBox, w.LinesOverlaySurfaces != 0);
    setChecked(glassyLinesBox, w.LinesAreGlassy != 0);
    setChecked(glassyFillsBox, w.FillsAreGlassy != 0);
    setChecked(backAlphaBox, w.UseBackAlpha != 0);
}

void LumoWarpOptionsDialog::writeSettings()
{
    WarpUnit& w = *warp;
    w.GlobLoc = applyList->currentIndex == 1 ? kGlobal : kLocal;
    const int order = orderList->currentIndex;
    // An index outside 0 to 5, such as no selection, falls back to "xyz". The write is bounded by
    // the size of RotOrder and terminated.
    std::snprintf(w.RotOrder, sizeof w.RotOrder, "%s", order >= 0 && order < 6 ? kOrders[order] : kOrders[0]);
    w.CullFront = checkedByte(cullFrontBox);
    w.CullBack = checkedByte(cullBackBox);
    w.UseRippleControls = checkedByte(rippleBox);
    w.NumWaves = roundedCount(wavesSlider);
    w.FadeWaves = roundedCount(fadeWavesSlider);
    w.NumMotionBlurPasses = roundedCount(passesSlider);
    // The four line boxes are built together, so one pointer answers for all. Without them fixed
    // values 0, 1, 1, 1 replace whatever the WarpUnit held, the same choices that Reset makes.
    const bool lines = clipLinesBox != nullptr;
    w.ClipLinesWithAlpha = lines ? checkedByte(clipLinesBox) : 0;
    w.LinesOverlaySurfaces = lines ? checkedByte(linesOverlayBox) : 1;
    w.LinesAreGlassy = lines ? checkedByte(glassyLinesBox) : 1;
    w.FillsAreGlassy = lines ? checkedByte(glassyFillsBox) : 1;
    w.SpherifyCustomWidth = widthSlider->value();
    w.SpherifyCustomHeight = heightSlider->value();
    w.ZClipNear = nearSlider->value();
    w.ZClipFar = farSlider->value();
    w.UseBackAlpha = checkedByte(backAlphaBox);
}

// Changes controls only, so Cancel after Reset still leaves the WarpUnit as it was. The ripple
// sliders are disabled to match the cleared ripple box.
void LumoWarpOptionsDialog::resetControls()
{
    applyList->setCurrentIndex(0);
    orderList->setCurrentIndex(0);
    cullFrontBox->uncheck();
    cullBackBox->uncheck();
    rippleBox->uncheck();
    setSlider(wavesSlider, 5);
    setSlider(fadeWavesSlider, 3);
    wavesSlider->disable();
    fadeWavesSlider->disable();
    setChecked(clipLinesBox, false);
    setChecked(linesOverlayBox, true);
    setChecked(glassyLinesBox, true);
    setChecked(glassyFillsBox, true);
    setSlider(widthSlider, 800);
    setSlider(heightSlider, 600);
    setSlider(nearSlider, 0);
    setSlider(farSlider, 0);
    setSlider(passesSlider, 4);
    backAlphaBox->uncheck();
}

bool LumoWarpOptionsDialog::onCommand(qvEvent& event)
{
    // Events with parameter 2 go to the base class first, and one that it handles skips the
    // switch.
    if (event.parameter == 2 && qvPaletteWindow::onCommand(event))
        return false;
    switch (event.sourceId) {
    case kOk:
        // The settings must be written before the loop ends, because the caller reads the WarpUnit
        // afterwards.
        writeSettings();
        endModalLoop();
        break;
    case kCancel:
        endModalLoop();
        break;
    case kReset:
        resetControls();
        break;
    case kCullFront:
    case kCullBack: {
        // Front and back culling exclude each other: checking one clears the other, while clearing
        // one leaves the other alone.
        qvCheckBox* clicked = event.sourceId == kCullFront ? cullFrontBox : cullBackBox;
        if (clicked->isChecked())
            (clicked == cullFrontBox ? cullBackBox : cullFrontBox)->uncheck();
        break;
    }
    case kRipple:
        if (rippleBox->isChecked()) {
            wavesSlider->enable();
            fadeWavesSlider->enable();
        } else {
            wavesSlider->disable();
            fadeWavesSlider->disable();
        }
        break;
    case kWaves:
        // Keeps the waves at least one above the fade waves by moving the fade slider. Waves
        // lowered to 3 with fade at 3 puts fade at 2. Waves at 0 would give fade -1, so fade
        // becomes 0 and waves is lifted to 1.
        if (wavesSlider->value() - fadeWavesSlider->value() < 1) {
            const double fade = wavesSlider->value() - 1;
            setSlider(fadeWavesSlider, fade < 0 ? 0 : fade);
            if (wavesSlider->value() < 1)
                setSlider(wavesSlider, 1);
        }
        break;
    case kFadeWaves:
        // Here the slider being moved wins, so the waves give way: fade raised to 5 with waves at
        // 5 lifts waves to 6.
        if (wavesSlider->value() - fadeWavesSlider->value() < 1)
            setSlider(wavesSlider, fadeWavesSlider->value() + 1);
        break;
    case kZClipNear:
        // Near may equal far but not pass it, and the other slider follows the one moved. Near set
        // to 300 with far at 100 pulls far up to 300; kZClipFar does the reverse.
        if (farSlider->value() < nearSlider->value())
            setSlider(farSlider, nearSlider->value());
        break;
    case kZClipFar:
        if (farSlider->value() < nearSlider->value())
            setSlider(nearSlider, farSlider->value());
        break;
    default:
        break;
    }
    return false;
}

bool LumoWarpOptionsDialog::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    paintBackground(dc);
    return true;
}

bool LumoWarpOptionsDialog::onKeyDown(qvEvent& event)
{
    if (event.key != 13 && event.key != 3)
        return false;
    // Goes through the OK command, so the keyboard and the button share one path for writing and
    // closing.
    sendCommand(kOk, 0, kEventOther);
    return true;
}

void LumoWarpOptionsDialog::deleteControls()
{
    // Controls never built are null here, and deleting null does nothing, so this also serves a
    // half-finished build.
    qvWindow* owned[] = {okButton,        cancelButton,   resetButton,    applyCaption,  orderCaption,
                         linesCaption,    applyList,      orderList,      cullFrontBox,  cullBackBox,
                         rippleBox,       clipLinesBox,   linesOverlayBox, glassyLinesBox, glassyFillsBox,
                         backAlphaBox,    wavesSlider,    fadeWavesSlider, widthSlider,   heightSlider,
                         nearSlider,      farSlider,      passesSlider};
    for (qvWindow* w : owned)
        delete w;
    for (int i = 0; i < fillCount; ++i)
        delete fills[i];
    // Empties the inherited control list, where the sliders were registered, so that it no longer
    // refers to deleted objects. Clearing the pointers afterwards makes a second call harmless.
    controls.count = 0;
    clearControlPointers();
}
