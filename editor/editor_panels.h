#pragma once
// The editor main window's object panels: the object panel for extruded
// objects and their style, the primitive panel for primitives and imported
// models. They hold what their controls show and switch the window's page
// between the two.

#include <cstdint>
#include <string>
#include <vector>

class EditorMainWindow;
class NamedObject;
class ProfileBase;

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

class SceneLightsPanel {
public:
    explicit SceneLightsPanel(EditorMainWindow& owner) : window_(owner) {}

    // The direction view is redrawn; the light editor's swatch gets a new
    // thumbnail on its next showing and its well is redrawn.
    void afterViewerEdit();

    int32_t directionViewRedraws = 0;

private:
    EditorMainWindow& window_;
};
