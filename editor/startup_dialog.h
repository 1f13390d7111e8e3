#pragma once
// Two small modal windows of the set-up editor.
//
// LumoStartupDialog asks how work begins (a new scene, an existing scene, a
// vector artwork file or a primitive), by button or by Ctrl key, and then
// carries the choice out through the scene manager and the selection. The
// caller builds it, runs runModalLoop on its handle, hides it, calls
// runChoice and deletes it, as runStartupDialog does.
//
// LumoHelpDialog shows one picture with a Close button; a click anywhere in
// it closes it as well.

#include <cstdint>

#include "platform/win/win_types.h"
#include "ui/window.h"

class qvButton;

class LumoStartupDialog : public qvWindow {
public:
    // Choice codes; each button sends its code as its command id.
    enum : int32_t {
        kNewScene = 1,
        kOpenScene = 2,
        kIllustratorFile = 3,
        kLayerCycleFile = 4,
        kImportObject = 5,
        kPrimitive = 7,
        kCancel = 8,
    };
    static constexpr int kButtonCount = 5;
    // The row of the backdrop picture shown at the window's top.
    static constexpr int kPictureRow = 380;

    // A popup without a parent, shown once its buttons are built. Throws
    // "bad allocation" when a button cannot be had (the ones built go).
    LumoStartupDialog(const qvRect& bounds, const char* title);
    ~LumoStartupDialog() override;

    int className(char* buffer) override;
    // A click on a choice stores it, hides the window and ends the loop.
    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    // While shown, the focus cannot leave the dialog.
    bool onFocusLost(qvEvent& event) override;
    // Escape cancels; Ctrl with F, I, L, N, O or P chooses.
    bool onKeyDown(qvEvent& event) override;

    // Carries out the chosen code: the command's result, -1 for Cancel.
    // For the codes that need a fresh scene first, a failure to make one is
    // thrown as its integer code and nothing else happens.
    int32_t runChoice();

    qvButton* buttons[kButtonCount] = {};  // owned
    int32_t choice = kCancel;

private:
    // Posted to itself when the focus left while shown.
    static constexpr int kTakeFocusBack = 100;
    void choose(int32_t code);
    void deleteButtons();
};

// Builds the start-up dialog (294 x 214) under the title, its parent the
// owner when given, runs it and carries out the choice: runChoice's answer.
// The dialog is deleted also when the choice throws.
int32_t runStartupDialog(HWND owner, const char* title);

class LumoHelpDialog : public qvWindow {
public:
    static constexpr int kCloseId = 1;

    // A popup without a parent showing the picture, with a Close button at
    // its top right; it takes the focus and shows itself.
    LumoHelpDialog(const qvRect& bounds, const char* title, int pictureId);
    ~LumoHelpDialog() override;

    int className(char* buffer) override;
    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;

    qvButton* closeButton = nullptr;  // owned
};
