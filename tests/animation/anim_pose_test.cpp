// Poses: the blocks a new pose, group and cache write, a pose with every
// field changed read and written back byte for byte (by name and with the
// reference flag), the nested records, and the pose's copies.

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::block;
using anim_fixtures::readBlock;
using anim_fixtures::readData;

namespace {

// The scene the full pose names: the small scene and a second group node.
struct PoseScene : anim_fixtures::SmallScene {
    Group* crew = new Group(&scene, "Crew");
};

}  // namespace

TEST(AnimPose, NewRecordsWriteTheirDefaults)
{
    SceneX scene;
    AnimPose pose(&scene, nullptr);
    EXPECT_EQ(readData("new_pose.txt"), block(pose));
    EXPECT_EQ(readData("new_group.txt"), block(*pose.addGroup(nullptr)));
    EXPECT_EQ(readData("new_cache.txt"), block(*pose.addElementCache()));
    // The empty box in "%f": twenty-one digits before the point.
    EXPECT_NE(std::string::npos,
              block(pose).find(" startBounds 100000000000000000000.000000 100000000000000000000.000000 "
                               "100000000000000000000.000000  -100000000000000000000.000000 "
                               "-100000000000000000000.000000 -100000000000000000000.000000\n"));
    EXPECT_EQ(0, pose.segmentKind());
    EXPECT_EQ(4, pose.versionMajor());
}

TEST(AnimPose, EveryFieldReadsAndWritesBack)
{
    PoseScene s;
    const std::string text = readData("full_pose.txt");
    AnimPose pose(&s.scene, nullptr);
    ASSERT_EQ(0, readBlock(pose, text)) << sceneMessage();
    EXPECT_EQ(text, block(pose));
    ASSERT_EQ(2, pose.groups().count);
    ASSERT_EQ(3, pose.elementCaches().count);
    EXPECT_EQ(s.group, pose.groups()[0]->groupNode());
    EXPECT_EQ(s.camera, pose.elementCaches()[1]->camera());
    EXPECT_EQ(1, pose.modified);
    EXPECT_EQ(36, pose.frameCount());
    EXPECT_EQ(-330.0, pose.settings.distributeParam2b);
    EXPECT_EQ(AnimVis::kFadeOff, pose.vis.visType);
    EXPECT_DOUBLE_EQ(-3.0, pose.startBounds[4]);  // minimum z
    EXPECT_DOUBLE_EQ(5.0, pose.startBounds[3]);   // maximum y
    // Reading the groups left the default node behind, as stored files hold it.
    EXPECT_NE(nullptr, s.scene.findGroup("__grp"));

    // With the reference flag the same pose writes indices, and reads them
    // back into a scene without those names as placeholders.
    std::string indexed = block(pose, true);
    EXPECT_NE(std::string::npos, indexed.find("  object \"0\"\n"));
    EXPECT_NE(std::string::npos, indexed.find("  camera \"0\"\n"));
    EXPECT_NE(std::string::npos, indexed.find("  groupObject \"1\"\n"));
    EXPECT_NE(std::string::npos, indexed.find("  group \"Gang\"\n"));
    SceneX other;
    new CameraX(&other, "OnlyCamera");
    AnimPose placeholders(&other, nullptr);
    ASSERT_EQ(0, readBlock(placeholders, indexed, true)) << sceneMessage();
    EXPECT_NE(nullptr, other.findObject("0"));
    EXPECT_NE(nullptr, other.findObject("1"));
    EXPECT_EQ(other.camera(0), placeholders.elementCaches()[1]->camera());
    EXPECT_NE(nullptr, other.findGroup("Gang"));
}

TEST(AnimPose, NestedBlocks)
{
    SceneX scene;
    AnimPose pose(&scene, nullptr);
    ASSERT_EQ(0, readBlock(pose, "begin AnimPose\n"
                                 "begin AnimPoseSettings\nspread 4\nshuffleType 2\nend AnimPoseSettings\n"
                                 "begin AnimPoseSettings\nshuffleType 5\nend AnimPoseSettings\n"
                                 "end AnimPose\n"));
    EXPECT_EQ(4.0, pose.settings.spread);  // the second block wins field by field
    EXPECT_EQ(5, pose.settings.shuffleType);
    EXPECT_EQ(AnimVis::kOn, pose.vis.visType);  // no vis block: shown over 0..100
    EXPECT_EQ(0.0, pose.vis.startTime);
    EXPECT_EQ(100.0, pose.vis.endTime);
    AnimPose bad(&scene, nullptr);
    EXPECT_EQ(-1, readBlock(bad, "begin AnimPose\nbegin AnimTransition\nend AnimTransition\nend AnimPose\n"));
    EXPECT_EQ(-1, readBlock(bad, "begin AnimPose\nbegin AnimPathAction\nend AnimVis\nend AnimPose\n"));
}

TEST(AnimPose, CopiesBindByNameOrShare)
{
    resetWindowLayer();
    PoseScene a, b;
    AnimPose source(&a.scene, nullptr);
    ASSERT_EQ(0, readBlock(source, readData("full_pose.txt")));
    source.settings.shuffleSeed = 0;
    source.stateBytes[0] = 3;
    source.modified = 0;

    // The full copy into another scene: everything, bound to that scene's objects.
    AnimPose there(&b.scene, nullptr);
    there.addElementCache();
    there.copyFrom(source);
    EXPECT_EQ(0, there.modified);
    EXPECT_EQ(3, there.stateBytes[0]);
    EXPECT_EQ(b.cube, there.elementCaches()[0]->object());
    EXPECT_EQ(b.group, there.groups()[0]->groupNode());
    EXPECT_EQ(b.camera, there.elementCaches()[1]->camera());
    EXPECT_EQ(int32_t(GetTickCount()), there.settings.shuffleSeed);  // a seed of its own
    EXPECT_EQ(3, there.elementCaches().count);  // the old cache was replaced
    there.settings.shuffleSeed = 0;
    // A copy starts at version 4.0 and keeps its groups' own autoGroup.
    std::string expected = block(source);
    expected.replace(expected.find("\"4.2\""), 5, "\"4.0\"");
    expected.replace(expected.find("autoGroup 1"), 11, "autoGroup 0");
    EXPECT_EQ(expected, block(there));

    // assign: mode 1 shares the source's entries, others re-intern.
    AnimPose shared(&b.scene, nullptr);
    EXPECT_EQ(0, shared.assign(1, source));
    EXPECT_EQ(1, shared.modified);
    EXPECT_EQ(a.cube, shared.elementCaches()[0]->object());
    EXPECT_EQ(source.elementCaches()[0]->objectName().resolve(), shared.elementCaches()[0]->objectName().resolve());
    EXPECT_EQ(b.group, shared.groups()[0]->groupNode());  // a node is only shared within a scene
    AnimPose interned(&b.scene, nullptr);
    EXPECT_EQ(0, interned.assign(0, source));
    EXPECT_EQ(b.cube, interned.elementCaches()[0]->object());

    // copyContents keeps the frame range.
    AnimPose later(&a.scene, nullptr);
    later.setFrameRange(20, 10);
    later.stateBytes[1] = 9;
    source.setFrameRange(0, 10);
    EXPECT_EQ(0, later.copyContents(source));
    EXPECT_EQ(20, later.frameStart());
    EXPECT_EQ(10, later.frameCount());
    EXPECT_EQ(0, later.stateBytes[0]);
    EXPECT_EQ(0, later.stateBytes[1]);
    EXPECT_EQ(1, later.modified);
    EXPECT_STREQ(source.description(), later.description());
    EXPECT_EQ(source.action.actionType, later.action.actionType);
    EXPECT_EQ(3, later.elementCaches().count);
    EXPECT_EQ(source.elementCaches()[2]->groupName().resolve(), later.elementCaches()[2]->groupName().resolve());

    // Onto itself nothing changes.
    std::string before = block(later);
    later.modified = 0;
    EXPECT_EQ(0, later.assign(0, later));
    EXPECT_EQ(0, later.copyContents(later));
    EXPECT_EQ(0, later.modified);
    EXPECT_EQ(before, block(later));
}
