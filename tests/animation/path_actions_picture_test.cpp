// Every path action drawn into build/test-output/path_actions.png: one row
// per action, an arrow at action times 0, 0.1 ... 1 from left to right,
// seen from above and a little in front. The red shaft is the element's
// local x axis, the blue fin its y axis, the green tick its z axis; the
// black dot is its place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "animation/anim_path_action.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/animation/anim_fixtures.h"

namespace {

using anim_fixtures::line;

// Pixels: the picture is 190 + 11 * 62 = 872 wide, and each row takes 46 below a top margin of 8.
const int kLabelWidth = 190, kStep = 62, kRowHeight = 46, kSamples = 11;
const int kWidth = kLabelWidth + kSamples * kStep, kTop = 8;

// What an amount does depends on the type: the Pitch row fills only amount1, while PathWander
// leaves it 0 and uses the other three.
struct Row {
    int32_t type;
    double amount1, amount2, amount3, amount4;
};

const Row kRows[] = {
    {AnimPathAction::None, 0, 0, 0, 0},
    {AnimPathAction::Pitch, 180, 0, 0, 0},
    {AnimPathAction::Spin, 180, 0, 0, 0},
    {AnimPathAction::Twirl, 180, 0, 0, 0},
    {AnimPathAction::FreeTumble, 120, 0, 0, 0},
    {AnimPathAction::Follow2D, 0, 0, 0, 0},
    {AnimPathAction::Follow3D, 0, 0, 0, 0},
    {AnimPathAction::Follow3DTwirl, 360, 0, 0, 0},
    {AnimPathAction::FaceCamera, 0, 0, 0, 0},
    {AnimPathAction::PathWander, 0, 14, 10, 8},
    {AnimPathAction::PathFreeWander, 0, 16, 0, 0},
    {AnimPathAction::PathFreeWanderTumble, 120, 16, 0, 0},
    {AnimPathAction::PathFreeWanderTumble2, 120, 16, 0, 0},
    {AnimPathAction::PoseNone, 0, 0, 0, 0},
    {AnimPathAction::PoseTitleRollUp, 30, 0, 0, 0},
    {AnimPathAction::PoseTitleRollDown, 30, 0, 0, 0},
    {AnimPathAction::PoseTitleCrawlRight, 30, 0, 0, 0},
    {AnimPathAction::PoseTitleCrawlLeft, 30, 0, 0, 0},
    {AnimPathAction::PosePitch, 180, 0, 0, 0},
    {AnimPathAction::PoseSpin, 180, 0, 0, 0},
    {AnimPathAction::PoseTwirl, 180, 0, 0, 0},
    {AnimPathAction::PoseFreeTumble, 120, 0, 0, 0},
    {AnimPathAction::PoseWander, 0, 14, 10, 8},
    {AnimPathAction::PoseFreeWander, 0, 16, 0, 0},
    {AnimPathAction::PoseFreeWanderTumble, 120, 16, 0, 0},
    {AnimPathAction::PoseFreeWanderTumble2, 120, 16, 0, 0},
};
// Taken from the table, so an added row also makes the window 46 pixels taller.
const int kRowCount = sizeof kRows / sizeof kRows[0];

// Seen from above, tilted 60 degrees towards the viewer at +z: y is up a
// little, z down a lot.
POINT project(const Vec3& p, int cx, int cy)
{
    // Window y grows downwards, hence the minus on p.y. 0.866 and 0.5 are the sine and cosine of
    // 60 degrees: the blue fin (0, 16, 0) unrotated ends 8 pixels up, the green tick (0, 0, 14)
    // ends 12 down.
    return POINT{cx + static_cast<int>(std::lround(p.x)),
                 cy + static_cast<int>(std::lround(0.866 * p.z - 0.5 * p.y))};
}

// The types that get a direction, an up vector and the row's kept state; FaceCamera is among them
// although it has no Follow in its name.
bool isFollow(int32_t type)
{
    return type == AnimPathAction::Follow2D || type == AnimPathAction::Follow3D ||
           type == AnimPathAction::Follow3DTwirl || type == AnimPathAction::FaceCamera;
}

}  // namespace

// Checks only that the window opens and the image is written; the drawn arrows are compared with
// nothing and have to be judged by eye.
TEST(PathActionsPicture, EveryActionOverItsSpan)
{
    const int height = kTop + kRowCount * kRowHeight;
    HDC dc = nullptr;
    HWND window = anim_fixtures::pictureWindow("PathActions", kWidth, height, &dc);
    ASSERT_NE(window, nullptr);
    HPEN red = CreatePen(PS_SOLID, 2, RGB(200, 30, 30));
    HPEN blue = CreatePen(PS_SOLID, 2, RGB(30, 60, 220));
    HPEN green = CreatePen(PS_SOLID, 2, RGB(20, 150, 40));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(215, 215, 215));
    HPEN black = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));

    SceneX scene;
    CameraX* camera = new CameraX(&scene, "cam");
    camera->localTransform().setTranslate(Vec3(0, 400, 400));
    const TransformValue identity("trs", "xyz");

    for (int r = 0; r < kRowCount; ++r) {
        const Row& row = kRows[r];
        AnimPathAction action;
        action.actionType = row.type;
        action.amount1 = row.amount1;
        action.amount2 = row.amount2;
        action.amount3 = row.amount3;
        action.amount4 = row.amount4;
        action.randomSeed = 3;
        const int cy = kTop + r * kRowHeight + kRowHeight / 2;
        const char* name = AnimPathAction::actionWord(row.type);
        TextOutA(dc, 6, cy - 8, name, static_cast<int>(std::strlen(name)));
        line(dc, grey, POINT{kLabelWidth - 10, cy}, POINT{kWidth - 4, cy});

        // The follow actions run along a path that turns from -45 to 45
        // degrees in the ground plane, with state as a transition keeps it.
        auto direction = [](double a) {
            // At a = 0 this gives (0.707, 0, -0.707), at 0.5 (1, 0, 0) and at 1 (0.707, 0, 0.707).
            double angle = (a * 90.0 - 45.0) * M_PI / 180.0;
            return Vec3(std::cos(angle), 0.0, std::sin(angle));
        };
        const Vec3 up(0, 1, 0);
        // Declared outside the sample loop and passed by pointer, so the samples of a row share
        // this state and have to run in rising time; the next row starts afresh.
        Vec3 held(0, 0, 0), landing(0, 0, 0);
        // The starting rotation faces the path's direction at a quarter of the span, -22.5
        // degrees.
        Vec3 follow = action.faceRotation(identity, identity, direction(0.25), up, 0.25, 0.0);
        uint8_t landed = 0;
        for (int k = 0; k < kSamples; ++k) {
            const double a = k / 10.0;
            const int cx = kLabelWidth + k * kStep + kStep / 2 - 20;
            // The column's x measured from the window's middle: -235 for the first sample, 385 for
            // the last. The camera stands at x = 0, so each column lies at a different angle to
            // it.
            const Vec3 base((cx - kWidth / 2) * 1.0, 0.0, 0.0);
            AnimActionArgs args;
            args.scene = &scene;
            // Travel is kept just above zero at the first sample, while time stays exactly 0.
            args.travel = a > 0.0 ? a : 1e-9;
            args.time = a;
            args.element = r;
            TransformValue T = identity;
            if (isFollow(row.type)) {
                T.setTranslate(base);
                args.d1 = direction(a);
                args.d2 = up;
                args.held = &held;
                args.follow = &follow;
                args.landing = &landing;
                args.landed = &landed;
            }
            TransformValue result = action.evaluate(T, args);
            // project adds cx again, so the base has to come off first; left in, the last arrow
            // would land at 821 + 385 = 1206, outside the 872 wide picture.
            Vec3 place = isFollow(row.type) ? result.translate() - base : result.translate();
            // Built from the rotation alone, so the three strokes show orientation and the place
            // is added separately.
            const Matrix4 m = Matrix4::rotationFromEuler(result.rotate(), "xyz");
            POINT at = project(place, cx, cy);
            line(dc, red, at, project(place + m.transformPoint(Vec3(22, 0, 0)), cx, cy));
            line(dc, blue, at, project(place + m.transformPoint(Vec3(0, 16, 0)), cx, cy));
            line(dc, green, at, project(place + m.transformPoint(Vec3(0, 0, 14)), cx, cy));
            // Drawn last so that the dot lies over the strokes that start there.
            line(dc, black, at, POINT{at.x + 1, at.y});
        }
    }
    for (HPEN pen : {red, blue, green, grey, black})
        DeleteObject(pen);
    ReleaseDC(window, dc);

    std::string path = std::string(TEST_OUTPUT_DIR) + "/path_actions.png";
    // The image is taken from the window, so this has to come before DestroyWindow.
    ASSERT_TRUE(snapshotWindowPng(window, path.c_str()));
    DestroyWindow(window);
}
