#include "document/object_selection.h"

#include "document/application.h"
#include "document/scene_manager.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace {

SceneX* currentScene()
{
    LumoApplication* document = theApplication();
    return document && document->sceneManager ? document->sceneManager->currentScene : nullptr;
}

}  // namespace

ObjectSelection::ObjectSelection() {}

ObjectSelection::~ObjectSelection() {}

bool ObjectSelection::deleteSelected(SceneX* scene, int)
{
    if (scene)
        scene->deleteSelected();
    return true;
}

void ObjectSelection::selectionChanged()
{
    currentStyle = nullptr;
    currentObject = nullptr;
    SceneX* scene = currentScene();
    for (int32_t i = 0; scene && !currentObject && i < scene->selectionCount(); ++i) {
        NamedObject* entry = scene->selected(i);
        if (entry->kindCode() == kKindObject) {
            currentObject = entry;
        } else if (entry->kindCode() == kKindGroup) {
            TransformNode* group = asTransformNode(entry);
            for (int32_t k = 0; k < group->childCount() && !currentObject; ++k)
                if (TransformNode* member = group->child(k))
                    if (member->kindCode() == kKindObject)
                        currentObject = member;
        }
    }
}

void ObjectSelection::clearCurrent()
{
    if (SceneX* scene = currentScene())
        scene->select(nullptr);
    currentObject = nullptr;
    currentStyle = nullptr;
}

void ObjectSelection::reset()
{
    currentObject = nullptr;
    currentStyle = nullptr;
    selectionChanged();
}
