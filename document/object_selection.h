#pragma once
// ObjectSelection: the document's record of what the user works on in the
// current scene: the current object and its style, and the selection
// commands. This is the part that scene loading and undo need; the editor's
// commands join it later.

#include <cstdint>

class NamedObject;
class SceneX;

class ObjectSelection {
public:
    ObjectSelection();
    virtual ~ObjectSelection();
    ObjectSelection(const ObjectSelection&) = delete;
    ObjectSelection& operator=(const ObjectSelection&) = delete;

    // Deletes the scene's selected 3D objects (and the members of selected
    // groups, the group nodes staying), then empties the selection. The flag
    // is 0 from the undo. Answers true.
    static bool deleteSelected(SceneX* scene, int flag = 0);

    // The current object becomes the first selected 3D object of the current
    // scene (groups stand for their members), null when there is none.
    void selectionChanged();
    // Empties the current scene's selection; no current object or style.
    void clearCurrent();
    // After a scene was opened: no current object or style, then
    // selectionChanged.
    void reset();

    NamedObject* currentObject = nullptr;
    NamedObject* currentStyle = nullptr;
    uint8_t flag = 0;
};
