#pragma once
// The main window of the set-up editor: the viewer and its tool palette (made
// by the embedded set-up controller) above a bottom row of picture buttons
// and three menus sharing one place (views, object sets, lights). It is built
// windowless so that a host window can carry it.

#include <cstdint>

#include "document/editor_factory.h"
#include "foundation/grow_array.h"
#include "ui/color.h"
#include "ui/window.h"

class EffectApplication;
class SetupController;
class qvCaption;
class qvMenuList;
class qvPictureButton;

// A windowless window that owns the captions it adds and declares the three
// menu switches of the set-up window.
class ItemListWindow : public qvWindow {
public:
    ItemListWindow(const qvRect& bounds, qvWindow* parent);
    ~ItemListWindow() override;

    int className(char* buffer) override;

    virtual void invalidateAll();
    virtual void showSetMenu(bool force) = 0;
    virtual void showLightMenu(bool force) = 0;
    virtual void showViewsMenu(bool force) = 0;

    void addCaption(const qvRect& bounds, qvWindow* parent, const char* text, int alignment, int style,
                    const qvColor* colour, int fontChoice);

    GrowArray<qvCaption*> captions{0, 10};  // owned
};

class SetupWindow : public ItemListWindow, public SetupWindowCalls {
public:
    enum : int {
        kImport = 12000,
        kViewsMenu = 12002,
        kSetMenu = 12003,
        kLightMenu = 12004,
        kHelp = 12005,
        kRestoreCamera = 12006,
        kRestoreLights = 12007,
        kRunOperation = 12008,
    };
    // Items of the set menu.
    enum : int { kNoneSelected = 1, kRecenterPivot = 18 };

    // Builds the controller (viewer 9, 4, 300 x 200; palette 8, 214, 303 x 22),
    // then the bottom row; the background is named colour 8 when none is
    // given. The reserved value is not read. A failed allocation throws "bad
    // allocation" after deleting what was built.
    SetupWindow(const qvRect& bounds, qvWindow* parent, int reserved, const qvColor* background);
    ~SetupWindow() override;

    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    bool onDestroy(qvEvent& event) override;
    bool onKeyDown(qvEvent& event) override;

    void showSetMenu(bool force) override;
    void showLightMenu(bool force) override;
    void showViewsMenu(bool force) override;
    void refreshViewsMenu() override;
    SetupControllerCalls* windowController() override;

    // With false: the camera-mode button, the restore-camera button and the
    // views menu are disabled and the palette goes to object mode.
    void setViewEditing(bool on) override;
    // With false: the light-mode button, the restore-lights button and the
    // light menu are disabled and the palette goes to object mode.
    void setLightEditing(bool on) override;
    void selectSet(int32_t index);
    void refreshAfterCommand();

    SetupController* controller = nullptr;  // owned
    qvColor background;
    qvPictureButton* importButton = nullptr;   // owned
    qvMenuList* viewsMenu = nullptr;           // owned
    qvMenuList* setMenu = nullptr;             // owned
    qvMenuList* lightMenu = nullptr;           // owned
    qvPictureButton* helpButton = nullptr;     // owned
    qvPictureButton* restoreCamera = nullptr;  // owned
    qvPictureButton* restoreLights = nullptr;  // owned
    qvPictureButton* runButton = nullptr;      // owned
    qvMenuList* shownMenu = nullptr;
    int32_t currentSet = 0;  // index + 1

private:
    void build(const qvColor* background);
    void deleteParts();
    void showMenu(qvMenuList* menu, bool force);
    // The view (camera) or light editing lock.
    void setEditing(bool view, bool on);
    void afterCommand(bool refresh);
    void runViewsCommand(int item);
    void runSetCommand(int item);
    void runOperation();
};

// The document's main set-up window, or null before it is built.
SetupWindow* mainSetupWindow(const EffectApplication& document);
