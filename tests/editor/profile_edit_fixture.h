#pragma once
// A scene for the profile editing tests: a style whose perimeter profile has
// an open piece (a straight side with a point at its middle) and a closed
// piece, a separate hole profile, an extruded object using the style
// (selected), and the camera "profile_cam" looking at the profile box.

#include "editor/profile_edit_tool.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/objects/profile_fixtures.h"

namespace profile_edit_fixture {

using profile_fixtures::linear;
using profile_fixtures::outlineOf;

// The profiles, the style and the selected object of the fixture, made in a scene.
struct ProfileStyle {
    ProfileL* perim;
    ProfileL* hole;
    ObjectXStyle* style;
    ObjectX* object;

    explicit ProfileStyle(SceneX& scene)
    {
        perim = new ProfileL(&scene, "perim");
        perim->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(0, 50), Vec2(0, 100)})}));
        // The closed piece runs back to its first point, so that its parameters span all four sides.
        perim->curveSet()->outlines.append(outlineOf(
            {linear({Vec2(14, 40), Vec2(26, 40), Vec2(26, 52), Vec2(14, 52), Vec2(14, 40)}, Curve2::kClosed)}, true));
        hole = new ProfileL(&scene, "hole");
        hole->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(8, 50), Vec2(0, 100)})}));
        style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
        style->setTrackProfile(false);
        style->setPerimProfile("perim");
        style->setHoleProfile("hole");
        style->perimProperties().addPiece(1);
        auto* face = new ProfileI(&scene, "face");
        face->curveSet()->outlines.append(profile_fixtures::square(0.0, 0.0, 100.0));
        object = new ObjectX(&scene, "object");
        object->setFace("face");
        object->setStyle("style");
        scene.select(object);
    }

    // The picture's materials: 0, 2 and 5 along the straight piece, 7 and 0
    // round the closed one, 2 and 5 on the hole; front 0, back 7.
    void paint()
    {
        setIntervals(style, 0, {MtlInterval(0.0, 0.3, 0), MtlInterval(0.3, 0.5, 2), MtlInterval(0.5, 1.0, 5)});
        setIntervals(style, 1, {MtlInterval(0.0, 0.5, 7), MtlInterval(0.5, 1.0, 0)});
        GrowArray<MtlInterval> holes;
        holes.append(MtlInterval(0.0, 0.5, 2));
        holes.append(MtlInterval(0.5, 1.0, 5));
        style->setHoleIntervals(0, holes);
        style->setFrontMaterialIndex(0);
        style->setBackMaterialIndex(7);
    }

    static void setIntervals(ObjectXStyle* style, int32_t piece, std::initializer_list<MtlInterval> list)
    {
        GrowArray<MtlInterval> intervals;
        for (const MtlInterval& i : list)
            intervals.append(i);
        style->setPerimIntervals(piece, intervals);
    }
};

struct ProfileScene {
    SceneX scene;
    ProfileL* perim;
    ProfileL* hole;
    ObjectXStyle* style;
    ObjectX* object;
    CameraX* camera;
    int32_t width, height;

    explicit ProfileScene(int32_t viewWidth = 400, int32_t viewHeight = 300, double orthoWidth = 200.0)
        : width(viewWidth), height(viewHeight)
    {
        ProfileStyle made(scene);
        perim = made.perim;
        hole = made.hole;
        style = made.style;
        object = made.object;
        camera = new CameraX(&scene, "profile_cam");
        camera->setProjection(CameraBase::ORTHOGRAPHIC);
        camera->setTumbleLeftRight(0.0);
        camera->setTumbleUpDown(0.0);
        camera->setRoll(0.0);
        camera->setTarget(Vec3(-16.5, 50.0, 0.0));
        camera->setOrthoWidth(orthoWidth);
        camera->setAspect(double(viewWidth) / viewHeight);
    }

    ViewBounds bounds() const { return ViewBounds{0, width - 1, height - 1, 0}; }

    // The pixel of a view position (the tool's own mapping, inverted).
    Vec2 pixel(double x, double y) const
    {
        double left, right, bottom, top;
        camera->orthoExtents(&left, &right, &bottom, &top);
        const double o = camera->orthoWidth();
        const double w = width - 1, h = height - 1;
        return Vec2{(x - camera->target().x - left) / o * w, (top + camera->target().y - y) * h * camera->aspect() / o};
    }

    // Intervals of a perimeter piece.
    void setPerimIntervals(std::initializer_list<MtlInterval> list, int32_t piece = 0)
    {
        ProfileStyle::setIntervals(style, piece, list);
    }
};

}  // namespace profile_edit_fixture
