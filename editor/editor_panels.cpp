/*
 * Fills the state that the object, primitive and scene lights panels show, from the current
 * document's selection and scene. The object and primitive panels read the same selection and hand
 * over to each other: a current style belongs to the object panel, an object without one to the
 * primitive panel, and the change of page goes through the window's page command. The lights panel
 * rebuilds its list and direction view first and selects a light last, because the selection acts
 * on both. Selecting a light also drives the viewer's tool and the light palette.
 */
#include "editor/editor_panels.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "editor/editor_main_window.h"
#include "editor/manipulate_tool.h"
#include "editor/setup_controller.h"
#include "foundation/allocate.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "render/gl/gl_view_context.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/event.h"
#include "ui/ui_text_catalogue.h"

namespace {

// Pairs a profile name with the label shown for it. The name is the lookup key and has to match
// exactly, including case and punctuation.
struct ProfileName {
    const char* name;
    const char* display;  // null: shown under its own name
};

// The bevel profiles the object panel knows, in the library's order.
const ProfileName kProfileNames[] = {
    {"Basic, Flat Sides", nullptr},
    {"Basic, Highlight Edges", nullptr},
    {"Bead, Double Edge", "Half Pipe, Double"},
    {"Bead, Medium", "Half Pipe, Medium"},
    {"Bead, Small", "Half Pipe, Small"},
    {"Bevel, Small Front", nullptr},
    {"Bevel, Small", nullptr},
    {"Bevel, Medium Front", nullptr},
    {"Bevel, Medium", nullptr},
    {"Bevel, Large Front", nullptr},
    {"Bevel, Large", nullptr},
    {"Bevel, Power", nullptr},
    {"Bevel, Power Grooves", nullptr},
    {"Bevel, Flat", nullptr},
    {"Bevel, Flatter", nullptr},
    {"Bevel with In-Point", nullptr},
    {"Bevel with Point", nullptr},
    {"Bevel with Scoop", nullptr},
    {"Bowl, Crescent", nullptr},
    {"Bowl, L", nullptr},
    {"Bowl, T", nullptr},
    {"Bulb, Holiday", nullptr},
    {"Bulb, Light", nullptr},
    {"Chiseled", nullptr},
    {"Chiseled, Beveled", nullptr},
    {"Chiseled, Double", nullptr},
    {"Chiseled, Small Lip", nullptr},
    {"Chiseled, Medium Lip", nullptr},
    {"Chiseled, Large Lip", nullptr},
    {"Chiseled, Rounded", nullptr},
    {"Chiseled, Steps", nullptr},
    {"Circle, Rim", nullptr},
    {"Circle, Shallow", "Shallow Half Pipe"},
    {"Circle, Shallow Flanged", "Shallow Half Pipe, Flanged"},
    {"Circle, Shallow Scooped", "Shallow Half Pipe, Scooped"},
    {"Constructionist 1", nullptr},
    {"Constructionist 2", nullptr},
    {"Corrugated", nullptr},
    {"Deco 1", nullptr},
    {"Deco 2", nullptr},
    {"Fins, Thin", nullptr},
    {"Fins, Thin Stepped", nullptr},
    {"Fins, Medium", nullptr},
    {"Fins, Medium Stepped", nullptr},
    {"Fins, Large", nullptr},
    {"Fins, Large Stepped", nullptr},
    {"Flare, Curved", nullptr},
    {"Flare, Straight", nullptr},
    {"Grooves, Beveled", nullptr},
    {"Grooves, Small", nullptr},
    {"Grooves, Large", nullptr},
    {"Grooves, 3 Inlaid", nullptr},
    {"Halo", nullptr},
    {"Heart", nullptr},
    {"Heart, Clipped", nullptr},
    {"Outline", nullptr},
    {"Outline, Box", nullptr},
    {"Outline, Pressed Box", nullptr},
    {"Outline, Rounded Box", nullptr},
    {"Pipe, Full", nullptr},
    {"Piping, Small", "Pipe, Small"},
    {"Piping, Large", "Pipe, Large"},
    {"Pleats, 2", nullptr},
    {"Pleats, 3", nullptr},
    {"Pleats, 4", nullptr},
    {"Pleats, 10", nullptr},
    {"Point, Small", nullptr},
    {"Point, Medium", nullptr},
    {"Point, Wide", nullptr},
    {"Point, Full", nullptr},
    {"Round & Grooved", nullptr},
    {"Round Edges, Small", nullptr},
    {"Round Edges, Large", nullptr},
    {"Round Edges + 3 Grooves", nullptr},
    {"Round, Bubble Rims", nullptr},
    {"Round, Bumper", nullptr},
    {"Round, Butterfly Rims", nullptr},
    {"Round, Double", nullptr},
    {"Round, Half", nullptr},
    {"Round, Mushroom Cap", nullptr},
    {"Round, Quarter", nullptr},
    {"Scallops, 2 Point", nullptr},
    {"Scallops, 3 Point", nullptr},
    {"Scoop, Full", nullptr},
    {"Scoop, Half", nullptr},
    {"Semicircle", "Half Pipe"},
    {"Semicircle, 4 Stripe", "Half Pipe, 3 Stripe"},
    {"Semicircle, 6 Stripe", "Half Pipe, 5 Stripe"},
    {"Semicircle, Grooved", "Half Pipe, Grooved"},
    {"Semicircle, Scooped", "Half Pipe, Scooped"},
    {"Shrinkwrap", nullptr},
    {"Star, Overhang", nullptr},
    {"Star, Overhanging", nullptr},
    {"Star, Shallow", nullptr},
    {"Star, Sharp", nullptr},
    {"Steps", nullptr},
    {"Thrashed", nullptr},
    {"Threads", nullptr},
    {"Tiers, Beveled", nullptr},
    {"Tiers, Rounded", nullptr},
    {"Tongue, Beveled", nullptr},
    {"Tongue, Small", nullptr},
    {"Tongue, Large", nullptr},
    {"VexCave", nullptr},
    {"VexCave, Pouting", nullptr},
    {"Wacko", nullptr},
    {"Wavey", nullptr},
};

}  // namespace

std::string ObjectPanel::profileDisplayName(const char* profileName)
{
    if (profileName == nullptr)
        return {};
    // "Semicircle" gives "Half Pipe", while "Heart" has no label of its own and comes back
    // unchanged. A name that is not in the table gives an empty string, not the name itself, so
    // callers can't rely on getting text back.
    for (const ProfileName& row : kProfileNames)
        if (std::strcmp(row.name, profileName) == 0)
            return row.display ? row.display : row.name;
    return {};
}

std::vector<std::string> PrimitivePanel::faceLabels(int32_t primitiveType)
{
    // The position of a label is the face number that PrimitivePanel::refresh passes to faceOn, so
    // the order within each list is part of the meaning: for a cone, 0 is the sides and 1 the
    // bottom. Reordering a list would tie its check boxes to the wrong faces. Types without a
    // case, such as kCustom, get no labels and so no boxes.
    switch (primitiveType) {
    case ObjectP::kCube:
        return {"Front", "Top", "Left", "Back", "Bottom", "Right"};
    case ObjectP::kCylinder:
        return {"Sides", "Top", "Bottom"};
    case ObjectP::kCone:
        return {"Sides", "Bottom"};
    case ObjectP::kPyramid3:
        return {"Right", "Left", "Back", "Bottom"};
    case ObjectP::kPyramid4:
        return {"Front", "Back", "Right", "Left", "Bottom"};
    default:
        return {};
    }
}

namespace {

constexpr int32_t kVectorObjectText = 34;
constexpr int32_t kImportedObjectText = 35;
constexpr int32_t kPrimitiveText = 36;
constexpr int32_t kLayerCyclingText = 37;
constexpr int32_t kTextObjectText = 38;

std::string textOf(int32_t id)
{
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    const char* text = uiText(id);
    return text ? text : "";
}

ObjectSelection* panelSelection()
{
    LumoApplication* document = theApplication();
    return document ? document->selection : nullptr;
}

void sendPage(EditorMainWindow& window, int32_t whenShown, int32_t page)
{
    // Switches only when the page being left is the current one. A refresh that happens while the
    // user is on another page, such as 1 or 4, therefore doesn't pull them away from it.
    if (window.pageIndex == whenShown)
        window.sendCommand(kShowPageCommand, page, kEventOther);
}

// The part of a profile name after its first ':', unless that is empty.
std::string controlName(const std::string& name)
{
    // "A:B:C" becomes "B:C", since only the first colon counts. "A:" stays whole, because nothing
    // follows the colon, and so does a name without one.
    const size_t colon = name.find(':');
    if (colon != std::string::npos && colon + 1 < name.size())
        return name.substr(colon + 1);
    return name;
}

}  // namespace

void ObjectPanel::refresh()
{
    ObjectSelection* selection = panelSelection();
    // A scene that opens with a group of objects shows the group's first.
    SceneX* scene = currentDocumentScene();
    TransformNode* root = scene ? scene->rootNode() : nullptr;
    TransformNode* first = root && root->childCount() > 0 ? root->child(0) : nullptr;
    // This writes to the selection itself on each refresh, so while the scene starts with a
    // non-empty group, its first child replaces whatever object was current.
    if (selection && first && first->kindCode() == kKindGroup && first->childCount() > 0)
        selection->currentObject = first->child(0);
    NamedObject* object = selection ? selection->currentObject : nullptr;
    // An extruded object brings its own style along, which replaces the current one. Any other
    // object, or an extruded one without a style, leaves the current style standing, so the style
    // tested below need not come from the object.
    if (auto* extruded = dynamic_cast<ObjectX*>(object))
        if (ObjectXStyle* style = extruded->extrusionStyle())
            selection->currentStyle = style;
    NamedObject* style = selection ? selection->currentStyle : nullptr;
    // The style is tested before the object: with both present this panel keeps the display, and
    // only an object without a style goes to the primitive panel.
    if (style != nullptr) {
        sendPage(window_, EditorMainWindow::kPrimitivePage, EditorMainWindow::kObjectPage);
        objectDisplay = object;
        auto* extruded = dynamic_cast<ObjectX*>(object);
        ProfileBase* face = extruded ? extruded->faceProfile() : nullptr;
        // Without a face profile the empty tag matches neither name below, so the object is
        // captioned as a vector object and gets no face view.
        const char* tag = face ? face->className() : "";
        if (std::strcmp(tag, "ProfileM") == 0) {
            caption = textOf(kLayerCyclingText);
            faceView = kLayerCyclingFaceView;
        } else if (std::strcmp(tag, "ProfileT") == 0) {
            caption = textOf(kTextObjectText);
            faceView = kTextFaceView;
        } else {
            caption = textOf(kVectorObjectText);
            faceView = kNoFaceView;
        }
        // The profile is kept only for the layer cycling and text views; otherwise it is cleared
        // so that no profile from an earlier object remains.
        faceViewProfile = faceView != kNoFaceView ? face : nullptr;
        enableControls(true);
        showPartFlags();
        showStyleValues();
        auto* xStyle = dynamic_cast<ObjectXStyle*>(style);
        // The name is tested for null before the string is built. A style that is no ObjectXStyle
        // gives empty names here and false for the track flags below.
        const std::string perim = xStyle && xStyle->perimName().name() ? xStyle->perimName().name() : "";
        const std::string hole = xStyle && xStyle->holeName().name() ? xStyle->holeName().name() : "";
        edgeProfileDisplay = profileDisplayName(perim.c_str());
        edgeProfileName = controlName(perim);
        holeProfileDisplay = profileDisplayName(hole.c_str());
        holeProfileName = controlName(holeProfileDisplay);
        trackFlags[0] = xStyle && xStyle->trackProfile();
        trackFlags[1] = xStyle && xStyle->trackXScale();
        trackFlags[2] = xStyle && xStyle->trackProperties();
        // The hole's profile and x-scale controls are the inverse of the matching track flags:
        // with trackFlags[0] set the profile control is off, and with trackFlags[1] set the
        // x-scale control is off. The third flag governs neither.
        holeProfileEnabled = !trackFlags[0];
        holeXScaleEnabled = !trackFlags[1];
        return;
    }
    if (object != nullptr) {
        sendPage(window_, EditorMainWindow::kObjectPage, EditorMainWindow::kPrimitivePage);
        // The two refreshes call each other, but this doesn't loop: the primitive panel returns
        // here only when the object is null or a style is current, and neither holds at this
        // point.
        window_.primitivePanel->refresh();
        return;
    }
    // With neither style nor object the object page is the resting place, with its controls
    // disabled and its displayed object, face view and caption cleared.
    sendPage(window_, EditorMainWindow::kPrimitivePage, EditorMainWindow::kObjectPage);
    objectDisplay = nullptr;
    faceView = kNoFaceView;
    faceViewProfile = nullptr;
    enableControls(false);
    caption.clear();
}

void ObjectPanel::showPartFlags()
{
    ObjectSelection* selection = panelSelection();
    // One bit for each flag, in the order of partFlags: index 2 asks about bit 4.
    const uint16_t bits[4] = {1, 2, 4, 8};
    for (int32_t k = 0; k < 4; ++k)
        partFlags[k] = selection && selection->currentStyleHasParts(bits[k]);
}

void ObjectPanel::showStyleValues()
{
    ObjectSelection* selection = panelSelection();
    // depth, perimeter x-scale, hole x-scale, flat preview, flat render, spike angle
    const int32_t codes[6] = {6, 4, 5, 8, 9, 7};
    // The two x-scales are shown as percentages: a stored 0.5 is displayed as 50. The other values
    // are shown unchanged, and all six become 0 without a selection.
    const double scales[6] = {1, 100, 100, 1, 1, 1};
    for (int32_t k = 0; k < 6; ++k)
        styleValues[k] = selection ? selection->currentStyleValue(codes[k]) * scales[k] : 0;
}

void PrimitivePanel::refresh()
{
    ObjectSelection* selection = panelSelection();
    NamedObject* object = selection ? selection->currentObject : nullptr;
    // A non-null object implies a non-null selection, so the order of the tests is what allows the
    // selection to be dereferenced in the second one.
    if (object == nullptr || selection->currentStyle != nullptr) {
        sendPage(window_, EditorMainWindow::kPrimitivePage, EditorMainWindow::kObjectPage);
        window_.objectPanel->refresh();
        return;
    }
    sendPage(window_, EditorMainWindow::kObjectPage, EditorMainWindow::kPrimitivePage);
    objectDisplay = object;
    // The object panel returns before recording its object when it hands over to this panel, so
    // its record is brought up to date from here.
    window_.objectPanel->objectDisplay = object;
    auto* primitive = dynamic_cast<ObjectP*>(object);
    // An object that is no ObjectP counts as custom. Any other type thus implies that the
    // primitive pointer is not null, which the faceOn loop below depends on.
    const int32_t type = primitive ? primitive->primitiveType() : ObjectP::kCustom;
    faceBoxes = faceLabels(type);
    // Sized with the labels, so that boxes and checks keep the same indices and no check survives
    // from the previous object.
    faceChecks.assign(faceBoxes.size(), false);
    if (type != ObjectP::kCustom) {
        caption = textOf(kPrimitiveText);
        primitiveControlsShown = true;
        for (size_t k = 0; k < faceBoxes.size(); ++k)
            faceChecks[k] = primitive->faceOn(static_cast<int32_t>(k)) != 0;
    } else {
        caption = textOf(kImportedObjectText);
        primitiveControlsShown = false;
    }
    flatPreview = primitive ? primitive->flatPreview() : 0;
    flatRender = primitive ? primitive->flatRender() : 0;
}

// ---- SceneLightsPanel ------------------------------------------------------

namespace {

// Where the panel's controls go is the host's choice; they start at the
// window's origin with a usable size.
const qvRect kLightListBounds(0, 0, 160, 17);
const qvRect kDirectionViewBounds(0, 0, 100, 100);

}  // namespace

LightDirectionView::LightDirectionView(qvWindow* parent)
    : qvWindow(kDirectionViewBounds, parent, "", true, false, true, false)
{
}

void LightDirectionView::redraw()
{
    ++redraws;
    qvWindow::redraw();
}

SceneLightsPanel::SceneLightsPanel(EditorMainWindow& owner) : window_(owner)
{
    // These forms of new return null instead of throwing, so both results are tested before the
    // panel is used.
    list.reset(new (std::nothrow) qvMenuList(kLightListBounds, &owner, 0, false, false, false, nullptr, false));
    directionView.reset(new (std::nothrow) LightDirectionView(&owner));
    if (!list || !directionView)
        throwBadAllocation();
}

SceneLightsPanel::~SceneLightsPanel() = default;

void SceneLightsPanel::refresh()
{
    SceneX* scene = currentDocumentScene();
    const int32_t count = scene ? scene->lightCount() : 0;
    // The order of the steps matters from here on: the rows have to exist before updateLightMarks
    // styles them, and the direction view needs its new tool before selectLight gives that tool a
    // target.
    list->clearItems();
    for (int32_t i = 0; i < count; ++i) {
        NamedObject* light = scene->light(i);
        // A missing light still gets a row, with an empty name, so that row number and light index
        // stay equal. The command carries the index too: the third light sends kFirstLightCommand
        // + 2.
        list->addItem(light ? light->name() : "", kFirstLightCommand + i);
    }
    const GLViewContext* view = currentDocumentViewContext();
    shadowsBox = view && view->renderShadows == 0;
    updateLightMarks();
    window_.lightPalette->refresh(true);
    rebuildDirectionView();
    // The second light is the first one that turns; a scene with fewer
    // lights shows what it has.
    if (count >= 2)
        selectLight(1);
    else if (count == 1)
        selectLight(0);
    else
        selectNoLight();
}

void SceneLightsPanel::selectLight(int32_t i)
{
    SceneX* scene = currentDocumentScene();
    // A missing scene, an index out of range and an entry that is no LightX all end up as null and
    // are answered in the same way as a failed allocation. Callers pass an index they have
    // checked, as refresh does with the light count.
    auto* light = scene && i >= 0 && i < scene->lightCount() ? dynamic_cast<LightX*>(scene->light(i)) : nullptr;
    if (light == nullptr)
        throwBadAllocation();
    currentLight = i;
    list->setCurrentIndex(i);
    SetupController* controller = currentSetupController();
    ManipulateTool* sceneTool = controller ? controller->sceneTool : nullptr;
    RotateTool* tool = directionView->tool.get();
    // An ambient light has no direction to turn. It therefore leaves the direction view inactive
    // and without a target, sets the viewer's tool to light 0, and clears and disables the shadows
    // box.
    if (!isAmbientLight(*light)) {
        if (sceneTool)
            sceneTool->selectLight(i);
        if (tool)
            tool->setTarget(light);
        directionView->active = true;
        shadowsBoxEnabled = true;
    } else {
        if (sceneTool)
            sceneTool->selectLight(0);
        if (tool)
            tool->setTarget(nullptr);
        directionView->active = false;
        shadowsBox = false;
        shadowsBoxEnabled = false;
    }
    // The steps from here on apply to both kinds of light; the redraw comes last so that it
    // follows the changes to target and active state.
    lightOnBox = light->isEnabled();
    window_.lightPalette->editLight(light);
    directionView->redraw();
}

void SceneLightsPanel::selectNoLight()
{
    // The value -1 stands for no light, as 0 is a valid index. The tool lets go of its target, and
    // the palette of the light it was editing.
    currentLight = -1;
    if (RotateTool* tool = directionView->tool.get())
        tool->setTarget(nullptr);
    directionView->active = false;
    lightOnBox = false;
    window_.lightPalette->clearEditedLight();
    directionView->redraw();
}

void SceneLightsPanel::updateLightMarks()
{
    SceneX* scene = currentDocumentScene();
    // The scene may have gained or lost lights since the list was filled. Taking the smaller count
    // keeps both indices in range: with 5 lights and 3 rows, only rows 0 to 2 are marked.
    const int32_t count = scene ? std::min(scene->lightCount(), list->itemCount()) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* light = dynamic_cast<LightX*>(scene->light(i));
        // The first mark is for a light that is switched off, the second for one that casts
        // shadows. An entry that is no LightX gets neither.
        list->setItemStyle(i, false, light && !light->isEnabled(), light && light->castsShadow());
    }
}

void SceneLightsPanel::rebuildDirectionView()
{
    // The old tool may refer to the camera and light of a previous scene, so it goes before the
    // new scene is looked up.
    directionView->tool.reset();
    SceneX* scene = currentDocumentScene();
    auto* camera = scene ? dynamic_cast<CameraBase*>(scene->findCamera("lighting_cam")) : nullptr;
    qvRect client;
    directionView->getClientRect(&client);
    // The height test prevents a division by zero. A client area of 100 by 50 gives an aspect of
    // 2.0, so the picture isn't stretched.
    if (camera && client.height() > 0)
        camera->setAspect(double(client.width()) / double(client.height()));
    // A tool is made even when the scene has no such camera, so its camera can be null;
    // forgetScene tests for that. It starts without a target from here, and selectLight supplies
    // one.
    directionView->tool.reset(new (std::nothrow) RotateTool(camera, viewBoundsOf(directionView.get())));
    if (!directionView->tool)
        throwBadAllocation();
    directionView->redraw();
}

void SceneLightsPanel::afterViewerEdit()
{
    directionView->redraw();
    LightPalette& lights = *window_.lightPalette;
    // A light swatch being edited has its thumbnail marked as out of date, and the counter records
    // that the editor's well needs a redraw. Without one, only the direction view is redrawn.
    if (lights.editedSwatch != nullptr) {
        lights.editedSwatch->setThumbnailDirty(true);
        ++lights.editorWellRedraws;
    }
}

void SceneLightsPanel::forgetScene(SceneX* scene)
{
    RotateTool* tool = directionView->tool.get();
    if (tool == nullptr)
        return;
    // Either link is enough: the tool may hold a camera of the scene, a light of it, or both, and
    // each can be null.
    const bool shown = (tool->camera() && tool->camera()->scene() == scene) ||
                       (tool->target() && tool->target()->scene() == scene);
    if (!shown)
        return;
    // The tool goes first, since it holds pointers into the scene. The list and the current index
    // are cleared with it, because their rows and number refer to lights of that scene; a later
    // refresh fills them again.
    directionView->tool.reset();
    directionView->active = false;
    currentLight = -1;
    list->clearItems();
}
