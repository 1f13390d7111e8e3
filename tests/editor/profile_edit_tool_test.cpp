// The bevel-profile edit tool: adding, moving and removing material
// boundaries along the profile pieces, giving materials to intervals and
// faces, the undo step of every change and the refusals that take it back.

#include <gtest/gtest.h>

#include "editor/profile_edit_tool.h"
#include "scene/undo_history.h"
#include "tests/editor/profile_edit_fixture.h"

using profile_edit_fixture::ProfileScene;

namespace {

struct Editing {
    ProfileScene s;
    ProfileEditTool tool;

    explicit Editing(int32_t mode = ProfileEditTool::kBoundaries) : tool(s.camera, s.bounds())
    {
        tool.setObjectStyle(s.style);
        tool.setMode(mode);
    }
    PieceIntervals& perim(int32_t piece = 0) { return *s.style->perimProperty(piece); }
    int32_t undoable()
    {
        int32_t undo = 0, redo = 0;
        undoState(&s.scene, &undo, &redo);
        return undo;
    }
    void press(double x, double y) { at(x, y, [&](double px, double py) { tool.mouseDown(px, py, false); }); }
    void dragTo(double x, double y) { at(x, y, [&](double px, double py) { tool.drag(px, py); }); }
    template <class F>
    void at(double x, double y, F f)
    {
        Vec2 p = s.pixel(x, y);
        f(p.x, p.y);
    }
    // A click (press and release) at a view position.
    void click(double x, double y)
    {
        press(x, y);
        tool.mouseUp();
    }
};

}  // namespace

TEST(ProfileEditTool, PixelsMapToViewPositionsAndBack)
{
    Editing e;
    for (Vec2 v : {Vec2{-33.0, 20.0}, Vec2{0.0, 100.0}, Vec2{-16.5, -9.0}}) {
        Vec2 p = e.s.pixel(v.x, v.y);
        Vec2 back = e.tool.screenToProfile(p.x, p.y);
        EXPECT_NEAR(v.x, back.x, 1e-9);
        EXPECT_NEAR(v.y, back.y, 1e-9);
    }
    // Both profiles' point lists: the open piece's three points, the square's five.
    ASSERT_NE(nullptr, e.tool.pointParameters(true, 0));
    EXPECT_EQ(3, e.tool.pointParameters(true, 0)->count);
    EXPECT_DOUBLE_EQ(0.5, (*e.tool.pointParameters(true, 0))[1]);
    EXPECT_EQ(3, e.tool.pointParameters(false, 0)->count);
    EXPECT_EQ(nullptr, e.tool.pointParameters(false, 1));
}

TEST(ProfileEditTool, NewBoundariesSplitTheirIntervalOrAreRefused)
{
    Editing e;
    e.tool.flags &= ~ProfileEditTool::kSnapToPoints;
    const int32_t bevel = e.s.style->bevelCounter();

    // More than 30 pixels from every piece: nothing, not even an undo step.
    e.click(-16.5, 50.0);
    EXPECT_EQ(1, e.perim().intervals.count);
    EXPECT_EQ(0, e.undoable());
    int32_t piece = 0, part = 0;
    e.tool.editedPart(&piece, &part);
    EXPECT_EQ(-1, piece);
    EXPECT_EQ(0, part);

    // On the mirrored perimeter side (profile x 0 shows at -33), 20 up.
    e.click(-33.0, 20.0);
    ASSERT_EQ(2, e.perim().intervals.count);
    EXPECT_NEAR(0.2, e.perim().intervals[0].end, 1e-9);
    EXPECT_EQ(e.perim().intervals[0].material, e.perim().intervals[1].material);
    EXPECT_NE(bevel, e.s.style->bevelCounter());
    EXPECT_EQ(1, e.undoable());
    e.tool.editedPart(&piece, &part);
    EXPECT_EQ(0, piece);
    EXPECT_EQ(ObjectXStyle::kPerimPart, part);

    // Within 0.003 of the boundary (and more than 5 pixels from it, in a
    // close view): refused, and its undo step taken back.
    e.s.camera->setOrthoWidth(2.0);
    e.s.camera->setTarget(Vec3(-33.0, 20.0, 0.0));
    e.click(-33.0, 20.2);
    EXPECT_EQ(2, e.perim().intervals.count);
    EXPECT_EQ(1, e.undoable());
    e.tool.editedPart(&piece, &part);
    EXPECT_EQ(-1, piece);

    // The hole side, unmirrored: x 4 at y 25 lies on its first segment.
    e.s.camera->setOrthoWidth(200.0);
    e.s.camera->setTarget(Vec3(-16.5, 50.0, 0.0));
    e.click(4.0, 25.0);
    ASSERT_NE(nullptr, e.s.style->holeProperty(0));
    EXPECT_EQ(2, e.s.style->holeProperty(0)->intervals.count);
    e.tool.editedPart(&piece, &part);
    EXPECT_EQ(ObjectXStyle::kHolePart, part);

    // Undo takes the hole boundary back, then the perimeter one.
    undoLastStep(&e.s.scene);
    EXPECT_EQ(1, e.s.style->holeProperty(0)->intervals.count);
    undoLastStep(&e.s.scene);
    EXPECT_EQ(1, e.perim().intervals.count);
}

TEST(ProfileEditTool, SnappingLandsOnCurvePoints)
{
    struct Case {
        bool snap;
        double y;
        double parameter;
    } cases[] = {
        {true, 51.5, 0.5},    // 3 pixels from the point at the middle
        {false, 51.5, 0.515},
        {true, 56.0, 0.56},   // 12 pixels away: the nearest outline point
    };
    for (const Case& c : cases) {
        Editing e;
        if (!c.snap)
            e.tool.flags &= ~ProfileEditTool::kSnapToPoints;
        e.click(-33.0, c.y);
        ASSERT_EQ(2, e.perim().intervals.count) << c.y;
        EXPECT_NEAR(c.parameter, e.perim().intervals[0].end, 1e-9) << c.y;
    }
}

TEST(ProfileEditTool, BoundariesMoveAlongTheirPieceAndMergeOffIt)
{
    Editing e;
    e.tool.flags &= ~ProfileEditTool::kSnapToPoints;
    e.s.setPerimIntervals({MtlInterval(0.0, 0.3, 0), MtlInterval(0.3, 0.7, 2), MtlInterval(0.7, 1.0, 5)});
    const int32_t style = e.s.style->styleCounter();

    // Press on the boundary at 0.3 and drag it along its piece: it follows
    // every step, with one undo step for the press.
    e.press(-33.0, 30.0);
    EXPECT_EQ(ProfileEditTool::kMovingBoundary, e.tool.pressState());
    for (double y : {35.0, 40.0, 45.0}) {
        const int32_t bevel = e.s.style->bevelCounter();
        e.dragTo(-33.0, y);
        EXPECT_NEAR(y / 100.0, e.perim().intervals[0].end, 1e-9);
        EXPECT_NEAR(y / 100.0, e.perim().intervals[1].start, 1e-9);
        EXPECT_NE(bevel, e.s.style->bevelCounter());
    }
    e.tool.mouseUp();
    EXPECT_EQ(3, e.perim().intervals.count);
    EXPECT_NEAR(0.45, e.perim().intervals[0].end, 1e-9);
    EXPECT_EQ(1, e.undoable());
    EXPECT_EQ(style, e.s.style->styleCounter());

    // Dragged past its neighbour and off the piece: the two intervals merge
    // with the material of the side it left to (the one after it).
    e.press(-33.0, 45.0);
    e.dragTo(-33.0, 80.0);
    EXPECT_TRUE(e.tool.flags & ProfileEditTool::kBoundaryLeft);
    EXPECT_EQ(2, e.tool.currentMaterial());
    e.dragTo(-80.0, 80.0);
    EXPECT_DOUBLE_EQ(-1.0, e.tool.currentParameter());
    e.tool.mouseUp();
    ASSERT_EQ(2, e.perim().intervals.count);
    EXPECT_DOUBLE_EQ(0.7, e.perim().intervals[0].end);
    EXPECT_EQ(2, e.perim().intervals[0].material);
    EXPECT_FALSE(e.tool.flags & ProfileEditTool::kBoundaryLeft);
    EXPECT_EQ(2, e.undoable());
    undoLastStep(&e.s.scene);
    EXPECT_EQ(3, e.perim().intervals.count);
}

TEST(ProfileEditTool, RefusedBoundaryThenAnotherPressAndDrag)
{
    // The refusal undoes its step over the style the tool is bound to; the
    // next press and drag must find it whole.
    Editing e;
    e.tool.flags &= ~ProfileEditTool::kSnapToPoints;
    e.s.setPerimIntervals({MtlInterval(0.0, 0.3, 0), MtlInterval(0.3, 1.0, 2)});
    e.s.camera->setOrthoWidth(2.0);
    e.s.camera->setTarget(Vec3(-33.0, 30.0, 0.0));
    e.click(-33.0, 30.2);
    EXPECT_EQ(2, e.perim().intervals.count);
    EXPECT_EQ(0, e.undoable());
    e.press(-33.0, 30.0);
    e.dragTo(-33.0, 60.0);
    e.tool.mouseUp();
    EXPECT_NEAR(0.6, e.perim().intervals[0].end, 1e-9);
    EXPECT_EQ(1, e.undoable());
}

TEST(ProfileEditTool, MaterialsGoToIntervalsAndFaces)
{
    Editing e(ProfileEditTool::kMaterials);
    e.s.setPerimIntervals({MtlInterval(0.0, 0.5, 0), MtlInterval(0.5, 1.0, 2)});
    e.tool.setCurrentMaterial(5);
    e.tool.setCurrentMaterial(6);  // no such slot
    EXPECT_EQ(5, e.tool.currentMaterial());
    const double u = e.s.camera->orthoWidth() / (e.s.width - 1);

    // The interval marker of [0, 0.5] stands 9.5 pixels off its middle,
    // against the direction the piece's curve answers there (outwards).
    const double markerX = -33.0 - 9.5 * u;
    int32_t style = e.s.style->styleCounter(), bevel = e.s.style->bevelCounter();
    e.click(markerX + 2.0 * u, 25.0);
    EXPECT_EQ(ProfileEditTool::kIntervalMarker, e.tool.pickedMarker());
    EXPECT_EQ(5, e.perim().intervals[0].material);
    EXPECT_EQ(2, e.perim().intervals[1].material);
    EXPECT_NE(bevel, e.s.style->bevelCounter());
    EXPECT_EQ(style, e.s.style->styleCounter());
    int32_t piece = 0, part = 0;
    e.tool.editedPart(&piece, &part);
    EXPECT_EQ(0, piece);
    EXPECT_EQ(ObjectXStyle::kPerimPart, part);

    // The front and back markers: the face indices and the first counter.
    struct Case {
        double y;
        int32_t marker, part;
    } faces[] = {{-9.5 * u, ProfileEditTool::kFrontMarker, ObjectXStyle::kFrontPart},
                 {100.0 + 9.5 * u, ProfileEditTool::kBackMarker, ObjectXStyle::kBackPart}};
    for (const Case& c : faces) {
        style = e.s.style->styleCounter();
        bevel = e.s.style->bevelCounter();
        e.click(-16.5 + 3.0 * u, c.y);
        EXPECT_EQ(c.marker, e.tool.pickedMarker());
        EXPECT_NE(style, e.s.style->styleCounter());
        EXPECT_EQ(bevel, e.s.style->bevelCounter());
        e.tool.editedPart(&piece, &part);
        EXPECT_EQ(0, piece);
        EXPECT_EQ(c.part, part);
    }
    EXPECT_EQ(5, e.s.style->frontMaterialIndex());
    EXPECT_EQ(5, e.s.style->backMaterialIndex());
    EXPECT_EQ(3, e.undoable());
    EXPECT_FALSE(e.tool.flags & ProfileEditTool::kMaterialsPress);

    // Nothing under the press: nothing changes.
    e.click(-16.5, 50.0);
    EXPECT_EQ(ProfileEditTool::kNoMarker, e.tool.pickedMarker());
    EXPECT_EQ(3, e.undoable());
}

TEST(ProfileEditTool, IntervalMarkerWinsOverTheFrontMarker)
{
    // A piece along the front face puts its interval marker on the front
    // marker: the interval marker is picked.
    ProfileScene s;
    s.perim->curveSet()->outlines.append(
        profile_fixtures::outlineOf({profile_fixtures::linear({Vec2(-26.5, 0), Vec2(-6.5, 0)})}));
    s.perim->bumpChangeCounter();
    s.style->perimProperties().addPiece(2);
    ProfileEditTool tool(s.camera, s.bounds());
    tool.setObjectStyle(s.style);
    tool.setMode(ProfileEditTool::kMaterials);
    const double u = s.camera->orthoWidth() / (s.width - 1);
    Vec2 p = s.pixel(-16.5, -9.5 * u);
    tool.mouseDown(p.x, p.y, false);
    EXPECT_TRUE(tool.flags & ProfileEditTool::kMaterialsPress);
    EXPECT_EQ(ProfileEditTool::kIntervalMarker, tool.pickedMarker());
    EXPECT_EQ(2, tool.pickedPiece());
    tool.mouseUp();
}

TEST(ProfileEditTool, InertWithoutAStyleOrAViewExtent)
{
    ProfileScene s;
    ProfileEditTool unbound(s.camera, s.bounds());
    EXPECT_EQ(-1, unbound.setMaterial(0, "m"));
    EXPECT_EQ(nullptr, unbound.pieceIntervals(true, 0));
    unbound.mouseDown(10, 10, false);
    unbound.drag(20, 20);
    unbound.mouseUp();
    int32_t piece = 0, part = 0;
    unbound.editedPart(&piece, &part);
    EXPECT_EQ(-1, piece);

    ProfileEditTool flat(s.camera, ViewBounds{0, 0, 299, 0});
    flat.setObjectStyle(s.style);
    flat.mouseDown(0, 100, false);
    flat.drag(0, 120);
    flat.mouseUp();
    EXPECT_EQ(1, s.style->perimProperty(0)->intervals.count);
}

TEST(ProfileEditTool, FitViewFramesBothProfiles)
{
    Editing e;
    e.s.camera->setTarget(Vec3(500.0, 500.0, 0.0));
    e.tool.fitView();
    // The box runs from the mirrored square (x -59) to the hole's bulge (x 8).
    const Vec3& t = e.s.camera->target();
    EXPECT_NEAR((-59.0 + 8.0) / 2, t.x, 1e-6);
    EXPECT_NEAR(50.0, t.y, 1e-6);
    EXPECT_GT(e.s.camera->orthoWidth(), 67.0);
}
