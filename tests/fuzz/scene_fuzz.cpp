// Scene blocks from outside: any bytes read into a scene through its begin
// factory; then (unless its curves are huge) every profile builds its
// outline, every style refreshes its outlines, styles and profiles are
// copied into another scene by naming mode, and the scene is marked,
// purged, written and destroyed.

#include <cstddef>
#include <cstdint>

#include "foundation/allocate.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/reference_copy.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

// Curves of up to a million points per segment are allowed and take seconds
// to write under the sanitizers, and a Bezier segment's flattening grows with
// the square of its points; past a few thousand points (or a Bezier of more
// than 64) the work is the same arithmetic, so such inputs are only read.
bool smallEnough(SceneX& scene)
{
    int64_t points = 0;
    for (NamedObject* object : *scene.childList(kKindProfile))
        if (auto* profile = dynamic_cast<CurveProfile*>(object))
            for (const CompositeCurve2& outline : profile->curveSet()->outlines)
                for (const Curve2& segment : outline.segments) {
                    if (segment.type == Curve2::Bezier && segment.points.count > 64)
                        return false;
                    points += segment.points.count;
                }
    return points <= 20000;
}

void exerciseProfilesAndStyles(SceneX& scene)
{
    SceneX other;
    GrowArray<NamedObject*> profiles(0, 10), styles(0, 10);
    profiles.assign(*scene.childList(kKindProfile));
    styles.assign(*scene.childList(kKindObjectStyle));
    for (NamedObject* object : profiles) {
        auto* profile = static_cast<ProfileBase*>(object);
        profile->buildOutline(0.5, 30);
        OutlineBounds box;
        profile->outlineBounds(&box);
        // Mode 0 takes a free name only, as the scene merge uses it.
        copyProfileInto(&other, *profile, other.findByName(profile->name()) ? kNamingUnique : kNamingKeep);
        copyProfileInto(&scene, *profile, kNamingUniqueNewCopies);
    }
    for (NamedObject* object : styles) {
        auto* style = static_cast<ObjectXStyle*>(object);
        style->refreshOutlines(0.5, 30);
        style->holeOutline(0.2, 30);
        new ObjectXStyle(&other, *style, other.findByName(style->name()) ? kNamingUnique : kNamingKeep);
        new ObjectXStyle(&scene, *style, kNamingUniqueNewCopies);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneX scene;
    if (!fuzz_scene_io::readScene(scene, data, size) || !smallEnough(scene))
        return 0;
    try {
        exerciseProfilesAndStyles(scene);
    } catch (const BadAllocation&) {
    }
    scene.markUsed(true);
    fuzz_scene_io::writeScene(scene);
    scene.purgeUnused(0);
    return 0;
}
