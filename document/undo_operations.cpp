#include "document/undo_operations.h"

#include "document/scene_merge.h"
#include "objects/object_x.h"
#include "scene/undo_history.h"

namespace {

// The undo of a change answers every clash with "replace".
int replaceEveryClash(NamedObject*, NamedObject*)
{
    return kClashReplace;
}

class DocumentUndoOperations final : public UndoOperations {
public:
    NamedObject* copyObjectToScene(SceneX* target, NamedObject* object, int32_t mode) override
    {
        return ::copyObjectToScene(target, object, mode);
    }

    void mergeReplacingEveryClash(SceneX* target, SceneX* snapshot, bool shareReferences) override
    {
        mergeScene(target, snapshot, replaceEveryClash, nullptr, shareReferences);
    }

    // Each object goes as the delete command takes it alone: its text
    // character leaves its block (unseen by the characters after it), then
    // it is destroyed. The destructions come last, all in one batch, in the
    // same order.
    void deleteObjectsInTurn(SceneX* scene, const GrowArray<NamedObject*>& objects) override
    {
        scene->select(nullptr);
        for (NamedObject* o : objects)
            scene->addToSelection(o);
        removeTextCharactersInTurn(objects);
        scene->deleteSelected();
    }

    void restoreTextCharacters(const GrowArray<NamedObject*>& restored) override
    {
        ::restoreTextCharacters(restored);
    }
};

}  // namespace

UndoOperations* documentUndoOperations()
{
    static DocumentUndoOperations operations;
    return &operations;
}
