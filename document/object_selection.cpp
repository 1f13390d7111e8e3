#include "document/object_selection.h"

#include "scene/scene_x.h"

ObjectSelection::ObjectSelection() {}

ObjectSelection::~ObjectSelection() {}

bool ObjectSelection::deleteSelected(SceneX* scene, int)
{
    if (scene)
        scene->deleteSelected();
    return true;
}
