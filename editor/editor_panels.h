#pragma once
// The editor main window's panels: the object panel for extruded objects
// and their style, the primitive panel for primitives and imported models,
// and the lights panel with its direction view. They hold what their
// controls show and switch the window's page between the first two.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/rotate_tool.h"
#include "ui/menu_list.h"
#include "ui/window.h"

class EditorMainWindow;
class NamedObject;
class ProfileBase;
class SceneX;

// The page command the panels send their window: the value is the page.
constexpr int32_t kShowPageCommand = 10406;

class ObjectPanel {
public:
    enum FaceView : int32_t { kNoFaceView = 0, kLayerCyclingFaceView = 1, kTextFaceView = 2 };

    explicit ObjectPanel(EditorMainWindow& owner) : window_(owner) {}

    // Shows the selection's current object: an extruded object with its
    // style here, a primitive or imported model on the primitive page,
    // nothing without one.
    void refresh();
    // The display name of a bevel profile, looked up exactly; empty for a
    // name the table does not list.
    static std::string profileDisplayName(const char* profileName);
    void enableControls(bool on) { controlsEnabled = on; }
    // Front, back, perimeter and hole of the current style.
    void showPartFlags();
    // Depth, perimeter and hole x-scale in percent, flat preview, flat
    // render and spike angle.
    void showStyleValues();

    NamedObject* objectDisplay = nullptr;
    std::string caption;
    int32_t faceView = kNoFaceView;
    ProfileBase* faceViewProfile = nullptr;  // what the shown face view shows
    bool controlsEnabled = false;
    bool partFlags[4] = {};
    double styleValues[6] = {};
    std::string edgeProfileDisplay;
    std::string edgeProfileName;
    std::string holeProfileDisplay;
    std::string holeProfileName;
    bool trackFlags[3] = {};  // profile, x-scale, properties
    bool holeProfileEnabled = true;
    bool holeXScaleEnabled = true;

private:
    EditorMainWindow& window_;
};

class PrimitivePanel {
public:
    explicit PrimitivePanel(EditorMainWindow& owner) : window_(owner) {}

    // Shows a primitive or imported model; hands over to the object panel
    // without a current object or with a current style.
    void refresh();
    // The labels of the face check boxes of a primitive type, in order;
    // empty for types without face switches.
    static std::vector<std::string> faceLabels(int32_t primitiveType);

    NamedObject* objectDisplay = nullptr;
    std::string caption;
    bool primitiveControlsShown = false;
    std::vector<std::string> faceBoxes;  // the shown face check boxes' labels
    std::vector<bool> faceChecks;
    double flatPreview = 0;
    double flatRender = 0;

private:
    EditorMainWindow& window_;
};

// The lights panel's small view: it looks at the lights through the scene's
// "lighting_cam" and turns the current light with its tool. Windowless, so
// its client area is its bounds.
class LightDirectionView : public qvWindow {
public:
    explicit LightDirectionView(qvWindow* parent);
    void redraw() override;

    std::unique_ptr<RotateTool> tool;
    bool active = false;  // the tool turns a light
    int32_t redraws = 0;
};

class SceneLightsPanel {
public:
    // The first id of the list's items: light i has 10605 + i.
    static constexpr int32_t kFirstLightCommand = 10605;

    explicit SceneLightsPanel(EditorMainWindow& owner);
    ~SceneLightsPanel();

    // Lists the current scene's lights with their marks, shows the shadows
    // setting, refreshes the light palette, remakes the direction view's
    // tool and selects the second light (the only one, or none, when the
    // scene has fewer).
    void refresh();
    // Light i of the current scene becomes the current light; throws "bad
    // allocation" when the scene has no light i. "Ambient" cannot be turned:
    // the viewer's tool aims at light 0 and the shadows box is cleared.
    void selectLight(int32_t i);
    // Each item marked when its light casts a shadow, in italics when the
    // light is switched off.
    void updateLightMarks();
    // A new tool on "lighting_cam" (none when the scene lacks it) sized to
    // the direction view.
    void rebuildDirectionView();
    // The direction view is redrawn; the light editor's swatch gets a new
    // thumbnail on its next showing and its well is redrawn.
    void afterViewerEdit();
    // The scene is about to be deleted: when the panel shows its lights, the
    // list empties and the direction view's tool goes.
    void forgetScene(SceneX* scene);

    std::unique_ptr<qvMenuList> list;
    bool shadowsBox = false;
    bool shadowsBoxEnabled = true;
    bool lightOnBox = false;
    int32_t currentLight = -1;  // -1: none
    std::unique_ptr<LightDirectionView> directionView;

private:
    void selectNoLight();

    EditorMainWindow& window_;
};
