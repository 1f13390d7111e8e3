/*
 * Works out playback values without keeping any state: the progress inside a window, the opacity
 * of an element's objects, a usable frame rate and the sum or product of two transforms. The
 * functions stand alone, except that setElementFade writes through fadeObject.
 */
#include "animation/anim_timing.h"

#include <cmath>

#include "animation/anim_element_cache.h"
#include "objects/object_base.h"
#include "scene/anim_globals.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace anim {

double windowProgress(double t, double a, double b)
{
    double from = a * 0.01, to = b * 0.01;
    // t is a fraction while a and b are percentages: a = 20, b = 60 and t = 0.3 give 0.1 / 0.4 =
    // 0.25. The two tests also catch a window of no width before the division.
    if (t <= from)
        return 0.0;
    if (t >= to)
        return 1.0;
    return (t - from) / (to - from);
}

static void fadeObject(NamedObject* object, double v)
{
    if (object && object->kindCode() == kKindObject)
        if (ObjectBase* o = dynamic_cast<ObjectBase*>(object))
            o->opacity = v;
}

void setElementFade(const AnimElementCache& cache, double v)
{
    if (TransformNode* node = asTransformNode(cache.groupNode())) {
        for (int32_t i = 0; i < node->childCount(); ++i)
            fadeObject(node->child(i), v);
    } else {
        fadeObject(cache.object(), v);
    }
}

double framesPerSecond(SceneX* scene)
{
    double fps = scene && scene->animGlobals() ? scene->animGlobals()->framesPerSecond() : 30.0;
    return std::isfinite(fps) && fps > 0.0 ? fps : 30.0;
}

void combineAction(TransformValue& l, const TransformValue& m, int32_t mode)
{
    if (mode == 0) {
        l.setTranslate(l.translate() + m.translate());
        l.setRotate(l.rotate() + m.rotate());
    } else if (mode == 1) {
        // Both values are taken before l is overwritten; the product is built around a zero origin
        // and gets them back afterwards.
        Vec3 origin = l.origin(), sum = l.translate() + m.translate();
        TransformValue turned(Matrix4::multiply(l.matrix(), m.matrix()), Vec3(0.0, 0.0, 0.0), l.order(),
                              l.axisOrder());
        l = turned;
        l.setOrigin(origin);
        l.setTranslate(sum);
    }
}

const GrowArray<AnimGroup*>& noGroups()
{
    static const GrowArray<AnimGroup*> none;
    return none;
}

}  // namespace anim
