// ManipulateTool's object and light operations: the rotate tool of the LIGHT
// kind, the selection pivot and the object TUMBLE, ROLL, TRACK, DOLLY and
// SCALE steps.

#include "editor/manipulate_tool.h"

#include "editor/rotate_tool.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

ManipulateTool::~ManipulateTool()
{
    delete rotate;
}

void ManipulateTool::makeRotateTool()
{
    rotate = new RotateTool(camera_, bounds);
    SceneX* s = scene();
    if (s && s->lightCount() >= 2)
        rotate->setTarget(asTransformNode(s->light(1)));
}

void ManipulateTool::selectLight(int32_t n)
{
    SceneX* s = scene();
    if (!s || !rotate)
        return;
    if (n < 0 || n >= s->lightCount())
        n = 0;
    rotate->setTarget(asTransformNode(s->light(n)));
}

Vec3 ManipulateTool::selectionPivot(SceneX*, const GrowArray<NamedObject*>&, GrowArray<Matrix4>&)
{
    return hasPresetPivot ? presetPivot : Vec3(0.0, 0.0, 0.0);
}

void ManipulateTool::objectStart(int32_t) {}

void ManipulateTool::objectDrag(int32_t, double, double, bool) {}

void ManipulateTool::lightBegin(double x, double y, bool shift)
{
    if (rotate)
        rotate->begin(x, y, shift);
}

void ManipulateTool::lightDrag(double x, double y)
{
    if (rotate)
        rotate->drag(x, y);
}
