#include "document/undo_operations.h"

#include "document/object_selection.h"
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

    void deleteSelectedObjects(SceneX* scene) override { ObjectSelection::deleteSelected(scene, 0); }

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
