/*
 * Lays out the editor's controls, owns them, and turns their notices into document commands. The
 * constructor runs build(), which makes the controller first and then the bottom row;
 * deleteParts() undoes that both after a failed build and in the destructor. Commands enter
 * through onCommand(), which hands menu choices and button clicks to the run functions; most of
 * these finish in afterCommand(), which redraws through the application's current controller. The
 * three menus occupy the same rectangle, so showMenu() and shownMenu keep one visible at a time.
 * Menu keys, menu positions and currentSet are offset from one another, so they must be changed
 * together.
 */
#include "editor/setup_window.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/light_swatches.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "editor/document_access.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/setup_controller.h"
#include "editor/startup_dialog.h"
#include "editor/viewer_window.h"
#include "foundation/allocate.h"
#include "render/gl/gl_render_options.h"
#include "render/media/media_library.h"
#include "resources/dialog_resources.h"
#include "ui/button.h"
#include "ui/caption.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/ui_text_catalogue.h"

namespace {

// The answer of the artwork import when the user cancelled it.
constexpr int kImportCancelled = 209;

// Named colours: the window's default background and the grey of the edges.
constexpr int kDefaultBackground = 8;
constexpr int kEdgeGrey = 7;

// One picture button: its command id, its horizontal place and size, and the picture resource for
// each state. The top edge is not stored because the whole row shares kRowTop.
struct PictureRow {
    int id, left, width, height;
    int normal, selected, hover, pressed, disabled;  // 0: none
};

// The bottom row's picture buttons, in build order around the menus.
constexpr PictureRow kImportRow = {SetupWindow::kImport, 8, 72, 17, 334, 335, 334, 335, 0};
constexpr PictureRow kHelpRow = {SetupWindow::kHelp, 181, 18, 16, 326, 325, 326, 325, 326};
constexpr PictureRow kRestoreCameraRow = {SetupWindow::kRestoreCamera, 245, 18, 16, 327, 328, 327, 328, 355};
constexpr PictureRow kRestoreLightsRow = {SetupWindow::kRestoreLights, 269, 18, 16, 329, 330, 329, 330, 336};
constexpr PictureRow kRunRow = {SetupWindow::kRunOperation, 293, 18, 16, 337, 338, 337, 338, 0};
constexpr int kRowTop = 240;

// Makes a button from its table row; the caller owns the result. The table holds widths and
// heights, while qvRect takes edges: the help row (181, 18, 16) becomes 181, 240 to 199, 256.
qvPictureButton* pictureButton(qvWindow* parent, const PictureRow& row)
{
    auto* b = new qvPictureButton(qvRect(row.left, kRowTop, row.left + row.width, kRowTop + row.height), parent,
                                  row.id, false);
    b->setNormalPicture(row.normal);
    b->setSelectedPicture(row.selected);
    b->setHoverPicture(row.hover);
    b->setPressedPicture(row.pressed);
    // Zero means that no disabled picture is set at all, so it must not be passed on as a picture
    // id.
    if (row.disabled != 0)
        b->setDisabledPicture(row.disabled);
    return b;
}

// The rectangle is fixed at 90, 240 to 172, 257 for every caller, so a menu made here must be
// hidden unless it is the one in shownMenu.
qvMenuList* sharedPlaceMenu(qvWindow* parent, int id, const qvColor& colour)
{
    return new qvMenuList(qvRect(90, kRowTop, 90 + 82, kRowTop + 17), parent, id, false, false, false, &colour,
                          false);
}

// Clearing the pointer after the delete lets deleteParts() run on a half-built window, or run
// twice, without deleting anything a second time.
template <class Part>
void deleteOwned(Part*& part)
{
    delete part;
    part = nullptr;
}

}  // namespace

ItemListWindow::ItemListWindow(const qvRect& bounds, qvWindow* parent)
    : qvWindow(bounds, parent, nullptr, false, false, true, false)
{
    create();
}

// Captions are deleted from last to first. The list is their only owner, since addCaption()
// returns no pointer.
ItemListWindow::~ItemListWindow()
{
    for (int32_t i = captions.count - 1; i >= 0; --i)
        delete captions[i];
}

// Returns the length of the name without its terminator, so the buffer needs room for at least
// nine bytes.
int ItemListWindow::className(char* buffer)
{
    std::strcpy(buffer, "qvWindow");
    return 8;
}

void ItemListWindow::invalidateAll()
{
    invalidate();
}

// The unnamed argument, the style, is ignored. A null colour also turns off the flag that follows
// it in the caption's constructor.
void ItemListWindow::addCaption(const qvRect& bounds, qvWindow* parent, const char* text, int alignment, int,
                                const qvColor* colour, int fontChoice)
{
    // The smart pointer holds the caption until the list has taken it; if append() throws, the
    // caption is deleted instead of leaked.
    std::unique_ptr<qvCaption> caption(
        new qvCaption(bounds, parent, text, fontChoice, alignment, colour, colour != nullptr, 0, 0));
    captions.append(caption.get());
    caption.release();
}

SetupWindow::SetupWindow(const qvRect& bounds, qvWindow* parent, int, const qvColor* colour)
    : ItemListWindow(bounds, parent), background(colour ? *colour : qvColor(kDefaultBackground))
{
    // A constructor that throws never reaches its own destructor, so the parts must be deleted
    // here. Captions need no handling, because the finished ItemListWindow base is still destroyed
    // and frees them. Both kinds of allocation failure leave as the same "bad allocation" error.
    try {
        build(colour);
    } catch (const BadAllocation&) {
        deleteParts();
        throw;
    } catch (const std::bad_alloc&) {
        deleteParts();
        throwBadAllocation();
    } catch (...) {
        deleteParts();
        throw;
    }
    selectSet(0);
}

void SetupWindow::build(const qvColor*)
{
    controller = new SetupController(qvRect(9, 4, 9 + 300, 4 + 200), this, qvRect(8, 214, 8 + 303, 214 + 22), this,
                                     true, &background);
    importButton = pictureButton(this, kImportRow);

    viewsMenu = sharedPlaceMenu(this, kViewsMenu, background);
    // The catalogue may have no text 76; an empty label is used then.
    viewsMenu->setLabel(uiText(76) ? uiText(76) : "", false, false);
    refreshViewsMenu();
    // This menu stays visible while the next two are hidden as they are made. shownMenu has to say
    // so from the start, or the first showMenu() would leave two menus on top of each other.
    shownMenu = viewsMenu;

    setMenu = sharedPlaceMenu(this, kSetMenu, background);
    setMenu->hide();
    setMenu->addItem("None selected", kNoneSelected);
    // The sets are the scene's marker groups.
    for (int32_t n = 1; n < markerGroupCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Set %d", static_cast<int>(n));
        // Key 1 is already "None selected", so set n gets key n + 1: "Set 1" has key 2. The keys
        // must stay below kRecenterPivot (18), which leaves room for sets 1 to 16.
        setMenu->addItem(name, n + 1);
    }
    setMenu->addSeparator();
    setMenu->addItem("Recenter Pivot", kRecenterPivot);

    lightMenu = sharedPlaceMenu(this, kLightMenu, background);
    lightMenu->hide();
    lightMenu->addItem("Light 1", 1);
    lightMenu->addItem("Light 2", 2);
    lightMenu->addItem("Light 3", 3);
    lightMenu->setCurrentIndex(0);

    helpButton = pictureButton(this, kHelpRow);
    addCaption(qvRect(207, kRowTop, 207 + 36, kRowTop + 14), this, "Update:", 0, 4, &background, 1);
    restoreCamera = pictureButton(this, kRestoreCameraRow);
    restoreLights = pictureButton(this, kRestoreLightsRow);
    runButton = pictureButton(this, kRunRow);
}

// The application's pointer to this controller is cleared before the delete so that it cannot
// dangle; a pointer to some other controller is left alone. Parts that were never built are null,
// and deleting null does nothing. shownMenu only refers to one of the menus, so it is cleared and
// not deleted.
void SetupWindow::deleteParts()
{
    if (theApplication() && theApplication()->setupController == controller)
        theApplication()->setupController = nullptr;
    delete controller;
    controller = nullptr;
    deleteOwned(importButton);
    deleteOwned(viewsMenu);
    deleteOwned(setMenu);
    deleteOwned(lightMenu);
    deleteOwned(helpButton);
    deleteOwned(restoreCamera);
    deleteOwned(restoreLights);
    deleteOwned(runButton);
    shownMenu = nullptr;
}

SetupWindow::~SetupWindow()
{
    deleteParts();
}

// Does nothing for a null menu, or for the menu already shown unless forced. A forced call on the
// shown menu hides it and shows it again.
void SetupWindow::showMenu(qvMenuList* menu, bool force)
{
    if (!menu || (shownMenu == menu && !force))
        return;
    if (shownMenu)
        shownMenu->hide();
    shownMenu = menu;
    menu->show();
}

void SetupWindow::showSetMenu(bool force)
{
    showMenu(setMenu, force);
}

void SetupWindow::showLightMenu(bool force)
{
    showMenu(lightMenu, force);
}

// The list is refilled before the menu appears, so it shows the current views. The test for an
// already shown menu is made here first to avoid that refill, which is why showMenu() is then
// called with force.
void SetupWindow::showViewsMenu(bool force)
{
    if (shownMenu == viewsMenu && !force)
        return;
    refreshViewsMenu();
    showMenu(viewsMenu, true);
}

SetupControllerCalls* SetupWindow::windowController()
{
    return controller;
}

void SetupWindow::refreshViewsMenu()
{
    CameraViewList* views = currentDocumentCameraViews();
    if (viewsMenu && views)
        views->fillViewMenu(*viewsMenu);
}

void SetupWindow::setViewEditing(bool on)
{
    setEditing(true, on);
}

void SetupWindow::setLightEditing(bool on)
{
    setEditing(false, on);
}

// Shared by the camera and light locks; view picks which button, menu and palette calls are used.
// The button and menu are switched even without a palette. When locking, the palette is first sent
// to object mode and only then are the tools disallowed, so the mode being locked is left first.
void SetupWindow::setEditing(bool view, bool on)
{
    ToolPalette* palette = controller ? controller->toolPalette : nullptr;
    if (palette) {
        if (view)
            palette->enableCameraMode(on);
        else
            palette->enableLightMode(on);
    }
    setEnabled(view ? restoreCamera : restoreLights, on);
    setEnabled(view ? viewsMenu : lightMenu, on);
    if (!palette)
        return;
    if (!on)
        palette->runCommand(ToolPalette::kObjectMode, true, false);
    if (view)
        palette->setCameraToolsAllowed(on);
    else
        palette->setLightToolsAllowed(on);
}

// Takes a menu position, where 0 is "None selected" and n is set n. Keys and currentSet are one
// higher: index 2 gives currentSet 3 and looks up key 3, "Set 2". If no item has that key, the
// label keeps its old text.
void SetupWindow::selectSet(int32_t index)
{
    if (!setMenu)
        return;
    setMenu->setCurrentIndex(index);
    currentSet = index + 1;
    char name[qvMenuList::kNameSize] = {};
    if (setMenu->nameOfKey(index + 1, name))
        setMenu->setLabel(name, false, false);
}

// Brings the set menu in line with the controller's group number; a negative number counts as no
// set.
void SetupWindow::refreshAfterCommand()
{
    if (!controller)
        return;
    selectSet(controller->groupNumber < 0 ? 0 : controller->groupNumber);
    if (controller->toolPalette)
        controller->toolPalette->redraw();
}

// The redraw goes through the application's controller pointer, which may be null, and not through
// this window's own. With refresh, the set menu and the palette are updated before the viewer.
void SetupWindow::afterCommand(bool refresh)
{
    if (refresh)
        refreshAfterCommand();
    LumoApplication* document = theApplication();
    if (document && document->setupController)
        document->setupController->redrawViewer();
}

// Items 10512 to 10519 go through the table because the menu order differs from the view numbers:
// 10513, High Right, is view 4. Items outside the special cases become a view number by
// subtracting 10514, so 10523 selects view 9. Item 10522 selects nothing, but the menu is still
// refilled and the viewer redrawn.
void SetupWindow::runViewsCommand(int item)
{
    CameraViewList* views = currentDocumentCameraViews();
    // Ids that are no item of the menu (a stale user view, a notice) do nothing.
    if (!views || viewsMenu->isDisabled() || viewsMenu->indexOfKey(item) < 0)
        return;
    // Front, High Right, High Left, Low Right, Low Left, Right, Left, Top.
    static const int32_t kStandardViews[8] = {0, 4, 6, 5, 7, 1, 2, 3};
    if (item >= 10512 && item <= 10519)
        views->selectView(kStandardViews[item - 10512], true);
    else if (item == 10520)
        views->frameAll(true);
    else if (item == 10521)
        views->frameSelection();
    else if (item != 10522)
        views->selectView(item - 10514, true);
    refreshViewsMenu();
    afterCommand(false);
}

void SetupWindow::runSetCommand(int item)
{
    LumoApplication* document = theApplication();
    if (item <= kNoneSelected) {
        if (document && document->selection)
            document->selection->clearCurrent();
        selectSet(0);
    } else if (item == kRecenterPivot) {
        if (SceneX* scene = currentDocumentScene())
            recenterSelectedGroupPivots(scene, false);
        // Recentering is an action and not a set, so the menu is put back on the set in use:
        // currentSet 3 is position 2.
        setMenu->setCurrentIndex(currentSet - 1);
        afterCommand(false);
    }
}

// Keeps the shading mode on the same side of zero across the run. If it was 0 and the run leaves
// 2, it returns to 0; if it was 3 and becomes 0, it is set to 2, not 3. A change from 3 to 1 is
// kept. Missing options beforehand count as nonzero.
void SetupWindow::runOperation()
{
    MediaLibrary::purge();
    LumoApplication* document = theApplication();
    if (!document)
        return;
    GLRenderOptions* options = editorRenderOptions();
    const bool wasZero = options && options->shadingMode == 0;
    document->runGuarded();
    // The options are fetched again because the run may have replaced them.
    options = editorRenderOptions();
    if (options && (options->shadingMode == 0) != wasZero)
        options->shadingMode = wasZero ? 0 : 2;
    afterCommand(true);
}

// The menus are handled before the click test because their parameter is the key of the chosen
// item, while for the buttons it is a kind of notice. Negative menu values are ignored.
bool SetupWindow::onCommand(qvEvent& event)
{
    const int id = event.sourceId;
    const int value = static_cast<int>(event.parameter);
    LumoApplication* document = theApplication();
    switch (id) {
    case kViewsMenu:
        if (value >= 0)
            runViewsCommand(value);
        return false;
    case kSetMenu:
        if (value >= 0)
            runSetCommand(value);
        return false;
    case kLightMenu:
        if (SetupController* current = currentSetupController();
            value >= 1 && value <= 3 && current && !lightMenu->isDisabled() && current->sceneTool)
            current->sceneTool->selectLight(value);
        return false;
    default:
        break;
    }
    // The picture buttons act on a click only (not on hover or press notices).
    if (value != kNotifyClicked)
        return false;
    switch (id) {
    case kImport:
        // Only a cancelled import skips the refresh; any other result, an error code included,
        // updates the menu, palette and viewer.
        if (document && document->selection &&
            document->selection->importIllustratorFile(true, false, nullptr) != kImportCancelled)
            afterCommand(true);
        break;
    case kHelp: {
        // The dialog lives on the stack, and runModalLoop() has to return before it is destroyed
        // at the end of this block.
        LumoHelpDialog help(qvRect(0, 0, 633, 376), "Lumenforge Help", kHelpPictureBitmap);
        runModalLoop(help.handle());
        break;
    }
    case kRestoreCamera:
        // The cast gives null for a null document or one of another type; nothing is restored
        // then, but the redraw still follows.
        if (auto* effect = dynamic_cast<EffectApplication*>(document)) {
            if (effect->cameraViews && effect->setupStash)
                effect->cameraViews->restoreActiveCamera(effect->setupStash);
        }
        afterCommand(false);
        break;
    case kRestoreLights:
        if (auto* effect = dynamic_cast<EffectApplication*>(document)) {
            if (effect->lightManager && effect->setupStash)
                effect->lightManager->restoreLights(effect->setupStash);
        }
        afterCommand(false);
        break;
    case kRunOperation:
        runOperation();
        break;
    default:
        break;
    }
    return false;
}

// Fills the background, then draws a frame one pixel outside the viewer. A viewer at 9, 4 to 309,
// 204 gives a frame of 8, 3 to 310, 205, and the grey lines cover its right edge at x = 309 and
// its bottom edge at y = 204. Without a viewer only the background is painted.
bool SetupWindow::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    qvRect client;
    getClientRect(&client);
    qvBrush brush(background);
    dc.fillRect(client, brush);
    if (!controller || !controller->viewer)
        return true;
    qvRect r;
    controller->viewer->getBounds(&r);
    const qvRect frame(r.left() - 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
    dc.rectangle(frame);
    const qvColor grey(kEdgeGrey);
    qvPen pen(1, &grey);
    pen.select(dc);
    dc.moveTo(frame.right() - 1, frame.top() + 1);
    dc.lineTo(frame.right() - 1, frame.bottom() - 1);
    dc.lineTo(frame.left(), frame.bottom() - 1);
    // The pen is taken out of the device context before it is destroyed, as GDI requires.
    pen.restore();
    return true;
}

bool SetupWindow::onDestroy(qvEvent&)
{
    return false;
}

bool SetupWindow::onKeyDown(qvEvent& event)
{
    if (controller)
        controller->onKey(event);
    return false;
}

// Gives null both when there is no main window and when the main window is of another class.
SetupWindow* mainSetupWindow(const EffectApplication& document)
{
    return dynamic_cast<SetupWindow*>(document.mainWindow);
}
