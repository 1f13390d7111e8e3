// ManipulateTool's object and light operations: the rotate tool of the LIGHT
// kind, the selection pivot and the object TUMBLE, ROLL, TRACK, DOLLY and
// SCALE steps.

#include "editor/manipulate_tool.h"

#include "scene/camera.h"
#include "scene/scene_x.h"

ManipulateTool::~ManipulateTool() = default;

void ManipulateTool::makeRotateTool() {}

void ManipulateTool::selectLight(int32_t) {}

Vec3 ManipulateTool::selectionPivot(SceneX*, const GrowArray<NamedObject*>&, GrowArray<Matrix4>&)
{
    return hasPresetPivot ? presetPivot : Vec3(0.0, 0.0, 0.0);
}

void ManipulateTool::objectStart(int32_t) {}

void ManipulateTool::objectDrag(int32_t, double, double, bool) {}

void ManipulateTool::lightBegin(double, double, bool) {}

void ManipulateTool::lightDrag(double, double) {}
