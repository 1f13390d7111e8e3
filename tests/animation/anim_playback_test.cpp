// A track played as a player would: tests/data/animation/playback.txt holds
// five cubes (Cube3 and Cube4 in the soft group "Pair") and a track of a
// pose (0-9), an eased, bowed transition with FreeTumble and FadeOn (10-39),
// a shuffled pose (40-49), a smoothed transition with Follow3D (50-79) and a
// pose (80-89). The poses are evaluated, then the transitions; each frame
// applies the segment that holds it. Every frame writes a line per element
// (translate, rotate, scale, origin, fade) checked against
// playback_frames.txt; a mismatch leaves the lines played in
// build/test-output/anim_playback_frames.txt, and LUMO_UPDATE_GOLDEN=1
// rewrites the golden.
//
// build/test-output/anim_playback.png draws each cube's world place per
// frame, from above (x right, z down) on the left and from the side (x
// right, y up) on the right, a colour per cube; frames of a pose are squares,
// frames of a transition dots.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "animation/anim_track.h"
#include "animation/anim_track_segment.h"
#include "objects/object_base.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

namespace {

const int kFrames = 90, kPanel = 400;
const double kScale = 3.0;  // pixels per unit
const COLORREF kColours[] = {RGB(200, 30, 30), RGB(230, 130, 0), RGB(20, 150, 40), RGB(30, 60, 220),
                             RGB(150, 40, 180)};

std::string vec(const Vec3& v)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.6f %.6f %.6f", v.x, v.y, v.z);
    return text;
}

}  // namespace

TEST(AnimPlayback, TrackPlaysFrameByFrame)
{
    SceneX scene;
    ASSERT_EQ(0, anim_fixtures::readBlock(scene, anim_fixtures::readData("playback.txt")));
    ASSERT_EQ(1, scene.animTrackCount());
    AnimTrack* track = static_cast<AnimTrack*>(scene.animTrack(0));
    const GrowArray<AnimTrackSegment*>& segments = track->segments();
    ASSERT_EQ(5, segments.count);
    for (int32_t kind : {AnimTrackSegment::kPose, AnimTrackSegment::kTransition})
        for (int32_t i = 0; i < segments.count; ++i)
            if (segments[i]->segmentKind() == kind) {
                ASSERT_EQ(0, segments[i]->evaluate(segments, i)) << i;
            }

    GrowArray<TransformNode*> elements;
    for (const char* name : {"Cube0", "Cube1", "Cube2", "Cube3", "Cube4", "Pair"}) {
        NamedObject* found = name[0] == 'P' ? scene.findGroup(name) : scene.findObject(name);
        TransformNode* node = asTransformNode(found);
        ASSERT_NE(nullptr, node) << name;
        elements.append(node);
    }
    HDC dc = nullptr;
    HWND window = anim_fixtures::pictureWindow("AnimPlayback", 2 * kPanel, kPanel, &dc);
    ASSERT_NE(window, nullptr);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    anim_fixtures::line(dc, grey, POINT{kPanel, 0}, POINT{kPanel, kPanel});
    anim_fixtures::line(dc, grey, POINT{0, kPanel / 2}, POINT{2 * kPanel, kPanel / 2});
    anim_fixtures::line(dc, grey, POINT{kPanel / 2, 0}, POINT{kPanel / 2, kPanel});
    anim_fixtures::line(dc, grey, POINT{3 * kPanel / 2, 0}, POINT{3 * kPanel / 2, kPanel});
    TextOutA(dc, 6, 4, "above: x, z", 11);
    TextOutA(dc, kPanel + 6, 4, "side: x, y", 10);

    std::string played;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        AnimTrackSegment* holder = nullptr;
        for (AnimTrackSegment* s : segments)
            if (frame >= s->frameStart() && frame < s->frameStart() + s->frameCount())
                holder = s;
        ASSERT_NE(nullptr, holder) << frame;
        holder->applyAtTime(frame, false);
        for (int32_t e = 0; e < elements.count; ++e) {
            TransformNode* node = elements[e];
            const TransformValue& t = node->localTransform();
            ObjectBase* object = dynamic_cast<ObjectBase*>(node);
            char fade[32];
            std::snprintf(fade, sizeof fade, "%.6f", object ? object->opacity : 1.0);
            played += std::to_string(frame) + " " + node->name() + " t " + vec(t.translate()) + " r " +
                      vec(t.rotate()) + " s " + vec(t.scale()) + " o " + vec(t.origin()) + " fade " + fade + "\n";
            if (!object)
                continue;
            const Vec3 w = node->worldMatrix().transformPoint(Vec3(0, 0, 0));
            HBRUSH brush = CreateSolidBrush(kColours[e]);
            const int size = holder->segmentKind() == AnimTrackSegment::kPose ? 3 : 1;
            const int x = kPanel / 2 + static_cast<int>(std::lround(w.x * kScale));
            const int top = kPanel / 2 + static_cast<int>(std::lround(w.z * kScale));
            const int side = kPanel / 2 - static_cast<int>(std::lround(w.y * kScale));
            RECT a{x - size, top - size, x + size + 1, top + size + 1};
            RECT b{kPanel + x - size, side - size, kPanel + x + size + 1, side + size + 1};
            FillRect(dc, &a, brush);
            FillRect(dc, &b, brush);
            DeleteObject(brush);
        }
    }
    DeleteObject(grey);
    ReleaseDC(window, dc);
    std::string file = std::string(TEST_OUTPUT_DIR) + "/anim_playback.png";
    ASSERT_TRUE(snapshotWindowPng(window, file.c_str()));
    DestroyWindow(window);

    if (std::getenv("LUMO_UPDATE_GOLDEN")) {
        std::string path = std::string(TEST_DATA_DIR) + "/animation/playback_frames.txt";
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fwrite(played.data(), 1, played.size(), f);
            std::fclose(f);
        }
    }
    const std::string golden = anim_fixtures::readData("playback_frames.txt");
    if (golden != played) {
        std::string out = std::string(TEST_OUTPUT_DIR) + "/anim_playback_frames.txt";
        if (FILE* f = std::fopen(out.c_str(), "w")) {
            std::fwrite(played.data(), 1, played.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_EQ(golden, played);
}
