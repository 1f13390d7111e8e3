#pragma once
// ObjectSelection: the document's record of what the user works on in the
// current scene (the current object and its style, a stored copy of the
// selection) and the object commands of the set-up editor and the swatch
// libraries: make a primitive, walk the selection, select, delete and centre
// objects, give materials to the selection and apply typed transform values.
//
// Every operation works on the current scene of the document unless a scene
// is passed. Commands that change objects open an undo step first.
//
// The walks see 3D objects only; a selected group stands for its members.
// The extruded objects' styles and text characters join with their classes.

#include <cstdint>

#include "foundation/grow_array.h"
#include "platform/win/win_types.h"

class NameHandle;
class NamedObject;
class SceneX;
class TransformNode;
class TransformValue;

// A selected group (kind 4) replaced by its children, in child order; 3D
// objects (kind 0) kept; other kinds dropped.
void expandGroups(GrowArray<NamedObject*>& out, const GrowArray<NamedObject*>& in);

class ObjectSelection {
public:
    ObjectSelection();
    virtual ~ObjectSelection();
    ObjectSelection(const ObjectSelection&) = delete;
    ObjectSelection& operator=(const ObjectSelection&) = delete;

    // ---- walking ----
    // The current scene's 3D objects.
    int32_t objectCount();
    // The 3D object at the iterator, which moves on; null at the end.
    NamedObject* nextObject(int32_t& iterator);
    // The next selected 3D object from the iterator (start at 0, which takes
    // a snapshot of the selection so that a command may change it meanwhile).
    NamedObject* nextSelected(int32_t& iterator);
    NamedObject* firstSelected();
    // The style of the next selected ObjectX from the iterator (its own
    // snapshot at 0); null at the end or at an ObjectX without a style.
    NamedObject* nextSelectedStyle(int32_t& iterator);
    // Every ObjectX of the current scene whose character profile belongs to
    // the text block (names compared exactly).
    void textObjectsOfBlock(GrowArray<NamedObject*>& out, NamedObject* textBlock);
    // Like expandGroups, each group kept and followed by its children.
    void expandWithGroups(GrowArray<NamedObject*>& out, const GrowArray<NamedObject*>& in);

    // ---- the current object ----
    // The current object becomes the first selected 3D object.
    void selectionChanged();
    // Empties the current scene's selection; no current object or style.
    void clearCurrent();
    // After a scene was opened: no stored selection, no current object or
    // style, then selectionChanged.
    void reset();
    void storeSelection();
    // The first stored object alone selected, the others added after it.
    void restoreSelection();
    // The scene had no objects before when hadNoObjects is set: the camera
    // then takes the 50 mm lens and the High Right view (no undo), unless the
    // editor's viewer is offline.
    void objectsAdded(bool hadNoObjects);
    // Whether every selected style has the first one's bevel profiles and
    // material intervals; true with fewer than two.
    bool selectedStylesAgree();
    // 3 frontFaceOffset, 4 perimXScale, 5 holeXScale, 6 depth, 7 spikeAngle
    // of the current style, 8 flatPreview and 9 flatRender of the current
    // object; 0 for other codes or without a current style.
    double currentStyleValue(int32_t code);
    bool currentStyleHasParts(uint16_t bits);
    // Slot i of the current object's front list, or null.
    NameHandle* currentSlotMaterial(int32_t slot);

    // ---- commands ----
    // A sphere primitive "Primitive.1" (made unique) under the scene's root.
    // With place: meshed, recorded for undo and made the one selected
    // object (the first object of a scene also sets the camera). 0.
    int newPrimitive(SceneX* scene, bool place);
    // Selects the enabled (flag set) or disabled 3D objects; a member of a
    // group selects its group once.
    void selectByEnabled(bool enabled);
    // Deletes the scene's selected 3D objects (and the members of selected
    // groups, the group nodes staying), then empties the selection. The flag
    // is 0 from the undo. Answers true.
    static bool deleteSelected(SceneX* scene, int flag = 0);
    void deleteSelectionWithUndo();
    // Moves the selected objects so that the centre of their joint bounds is
    // at the origin: in x and y with keepZ (and the marker group's pivot
    // follows), else in all three.
    void centreSelection(bool keepZ);
    // The style is brought into the scene under its own name; every
    // selected ObjectX then takes it (share) or a copy of its own (naming
    // mode 3), with an undo step. False without a current object, a style
    // in the scene or a selected ObjectX.
    bool applyStyleToSelection(NamedObject* style, bool share);
    // With a current style, every selected style's perimeter intervals (and
    // its hole intervals unless the hole follows the perimeter profile) become
    // one interval 0 to 1 of material 0, with an undo step; each style's
    // swatch is marked for updating.
    void resetMaterialIntervals();
    // Every selected object resolves its materials again (with an undo step).
    void refreshSelectedMaterials();
    // Binds material slot i (0 to 5) of every selected object to name, asking
    // first when their meshes differ; false for another slot, a No, or no
    // selected object.
    bool applyMaterialToSelection(int32_t slot, const char* name);
    // With the set-up controller's profile edit tool, a current object and
    // a current style: what 1 (front) and 2 (back) give every selected style
    // the current style's face material index; 4 and 8 the intervals of
    // perimeter or hole piece i as the edit tool holds them. The undo flag
    // opens a step for the selection first.
    void copyStyleMaterials(int32_t piece, int32_t what, bool undo);
    bool applyMaterialToObject(NamedObject* object, int32_t slot, const char* name);
    // The components of the transform that differ (by more than 0.001) from
    // the object's (the current object when none is given): its world
    // position, local rotation and local scale, axis by axis, applied to the
    // object or to every selected object, with an undo step.
    void applyTransform(const TransformValue& transform, NamedObject* object);
    // The hook after a text block was edited: nothing to do. 0.
    int refreshTextBlock(NamedObject* textBlock, bool flag);
    int refreshAllTextBlocks(bool flag);

    // ---- model files (model_commands.cpp) ----
    // Writes the type name of the format index into typeName (64 bytes) and
    // runs its importer: its result, or -1 for an index without one. Plain
    // polygon objects without texture coordinates get spherical ones.
    int importByFormat(int32_t format, char* typeName, const char* path, TransformNode* parent,
                       GrowArray<NamedObject*>& objects);
    // The open dialog over the model types: 0 with the path (260 bytes) and
    // the format of its extension (any case), -1 for another extension, 209
    // for Cancel.
    int chooseImportFile(char* path, int32_t* format);
    // Imports a chosen file (path, when given, replaces the chosen one) into
    // the scene, or into the current scene as a new selection with an undo
    // step: 0; 209 when no file was chosen; -1 when nothing usable was found;
    // else the importer's failure, reported.
    int importModelFile(SceneX* scene, const char* path, int32_t* format);
    // The export dialog, then exportObjectsTo: 0 after a Cancel.
    int exportObjects();
    // Writes the object set of the export options to path, the format from
    // its extension as written: the exporter's result; -1 for an unknown
    // extension; 203 with no object to export.
    int exportObjectsTo(const char* path);

    // ---- vector artwork files (illustrator_import.cpp) ----
    // The artwork open dialog with the five options in and out (the two
    // reserved values are 0): 0 with the path (260 bytes), 209 for Cancel.
    int chooseIllustratorFile(char* path, bool* openAsLayers, bool* layerCycle, bool* useColors, bool* dismantle,
                              bool* moveToCenter, int32_t reserved, const char* title, int32_t reserved2,
                              HWND parent);
    // Chooses a file and imports its paths into the current scene as the
    // new selection: 0; 209 for Cancel; -1 when nothing usable was found.
    int importIllustratorFile(bool undo, bool layersDefault, HWND parent);
    // One extruded object per object of the file (with layerCycle, one
    // whose face cycles through the layers), appended to objects: 0, or -1
    // with a message when none was made.
    int importIllustratorPaths(const char* path, bool layers, bool layerCycle, bool useColors, bool dismantle,
                               bool centre, bool undo, GrowArray<NamedObject*>& objects);

    NamedObject* currentObject = nullptr;
    NamedObject* currentStyle = nullptr;
    GrowArray<NamedObject*> storedSelection;
    uint8_t flag = 0;

private:
    SceneX* scene(SceneX* given = nullptr) const;
    // The selected 3D objects, in walk order.
    void collectSelected(GrowArray<NamedObject*>& out);

    GrowArray<NamedObject*> walk_;       // the snapshot of nextSelected
    GrowArray<NamedObject*> styleWalk_;  // the snapshot of nextSelectedStyle
};
