#pragma once
// LumoWarpOptionsDialog: the modal window of the effects' options command. It
// edits the seldom-changed members of one WarpUnit: where the warps apply,
// the rotation order, face culling, the ripple controls of the wave warps,
// the custom spherify size, the Z clipping planes, the motion-blur passes,
// the back-face maps' alpha and, with line options, four options of the grid
// lines. The values live in the controls until OK writes them; Cancel and
// Reset leave the WarpUnit alone.
//
// The caller builds it (it shows itself and takes the focus), runs
// runModalLoop on its handle, deletes it and reads the WarpUnit.

#include "ui/palette_window.h"

class WarpUnit;
class qvButton;
class qvCaption;
class qvCheckBox;
class qvFill;
class qvMenuList;
class qvSlider;

class LumoWarpOptionsDialog : public qvPaletteWindow {
public:
    // Command ids of the controls.
    enum : int {
        kOk = 1,
        kCancel = 2,
        kReset = 3,
        kApplyWarps = 4,
        kRotationOrder = 5,
        kCullFront = 6,
        kCullBack = 7,
        kRipple = 8,
        kWaves = 9,
        kFadeWaves = 10,
        kClipLines = 11,
        kLinesOverlay = 12,
        kSpherifyWidth = 13,
        kSpherifyHeight = 14,
        kGlassyLines = 15,
        kGlassyFills = 16,
        kZClipNear = 17,
        kZClipFar = 18,
        kBlurPasses = 19,
        kBackAlpha = 20,
    };
    static constexpr int kSliderCount = 7;
    static constexpr int kMaxFills = 16;

    // Throws "bad allocation" when a control cannot be had (the controls
    // already built are deleted).
    LumoWarpOptionsDialog(const qvRect& bounds, const char* title, WarpUnit* warp, bool lineOptions);
    ~LumoWarpOptionsDialog() override;

    int className(char* buffer) override;
    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    // Return (13) and 3 act as OK.
    bool onKeyDown(qvEvent& event) override;
    void resetFields() override;

    WarpUnit* warp = nullptr;  // not owned
    qvButton* okButton = nullptr;
    qvButton* cancelButton = nullptr;
    qvButton* resetButton = nullptr;
    qvCaption* applyCaption = nullptr;
    qvCaption* orderCaption = nullptr;
    qvCaption* linesCaption = nullptr;
    qvMenuList* applyList = nullptr;
    qvMenuList* orderList = nullptr;
    qvCheckBox* cullFrontBox = nullptr;
    qvCheckBox* cullBackBox = nullptr;
    qvCheckBox* rippleBox = nullptr;
    qvCheckBox* clipLinesBox = nullptr;
    qvCheckBox* linesOverlayBox = nullptr;
    qvCheckBox* glassyLinesBox = nullptr;
    qvCheckBox* glassyFillsBox = nullptr;
    qvCheckBox* backAlphaBox = nullptr;
    qvSlider* wavesSlider = nullptr;
    qvSlider* fadeWavesSlider = nullptr;
    qvSlider* widthSlider = nullptr;
    qvSlider* heightSlider = nullptr;
    qvSlider* nearSlider = nullptr;
    qvSlider* farSlider = nullptr;
    qvSlider* passesSlider = nullptr;
    qvFill* fills[kMaxFills] = {};

private:
    void build(bool lineOptions);
    void fill();
    void writeSettings();
    void resetControls();
    void deleteControls();
    void clearControlPointers();
    void addSeparator(int left, int top, bool vertical, int length);
    void setSlider(qvSlider* slider, double value);
    int fillCount = 0;
};
