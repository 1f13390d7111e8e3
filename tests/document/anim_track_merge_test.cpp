// A whole scene with an object track and a camera track read, written, copied
// into other scenes by name and by the naming mode, and merged.

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_element_cache.h"
#include "animation/anim_transition.h"
#include "document/scene_merge.h"
#include "tests/animation/track_scene.h"

using anim_fixtures::block;
using anim_fixtures::trackAt;
using anim_fixtures::tracksText;
using anim_fixtures::TrackScene;

TEST(AnimTrack, WholeSceneReadsWritesCopiesAndMerges)
{
    TrackScene source;
    ASSERT_EQ(source.text, block(source.scene));
    ASSERT_EQ(2, source.scene.animTrackCount());
    AnimTrack* dance = trackAt(source.scene, 0);
    ASSERT_EQ(5, dance->segments().count);
    const auto* swoop = static_cast<const AnimTransition*>(dance->segments()[1]);
    EXPECT_EQ(3, swoop->launchOrder.count);
    EXPECT_EQ(AnimSequenceParams::Selection, swoop->sequence.launchType);
    EXPECT_EQ(1, trackAt(source.scene, 1)->trackType());
    // A copied group takes its source's node, members and type but keeps
    // its own autoGroup (0 for a new group).
    std::string tracks = tracksText(source.scene);
    for (size_t at; (at = tracks.find("autoGroup 1")) != std::string::npos;)
        tracks.replace(at, 11, "autoGroup 0");

    // Into a scene with the objects but not the group nodes: by name, by the
    // naming mode and by merging, the tracks write the same bar their names.
    auto objectsOnly = [](SceneX& scene) {
        new ObjectP(&scene, "Cube");
        new ObjectP(&scene, "Ball");
        new CameraX(&scene, "Eye");
    };
    SceneX byName, byMode, merged;
    objectsOnly(byName);
    objectsOnly(byMode);
    for (int32_t i = 0; i < 2; ++i) {
        AnimTrack* from = trackAt(source.scene, i);
        std::string copyName = std::string(from->name()) + " copy";
        EXPECT_NE(nullptr, findOrCopyToScene(&byName, from, copyName.c_str()));
        EXPECT_NE(nullptr, copyObjectToScene(&byMode, from, 3));
    }
    EXPECT_STREQ("Dance copy", trackAt(byName, 0)->name());
    EXPECT_STREQ("Dance", trackAt(byMode, 0)->name());
    EXPECT_EQ(tracks, tracksText(byName));
    EXPECT_EQ(tracks, tracksText(byMode));
    EXPECT_NE(nullptr, byName.findGroup("Crew"));  // the groups brought their nodes
    EXPECT_EQ(byName.findObject("Ball"),
              static_cast<AnimTransition*>(trackAt(byName, 0)->segments()[1])->elementCaches()[1]->object());
    mergeScene(&merged, &source.scene, nullptr, nullptr, false);
    EXPECT_EQ(tracks, tracksText(merged));

    // Copied over a same-named track: its segments replaced, its settings kept.
    SceneX over;
    objectsOnly(over);
    AnimTrack* kept = new AnimTrack(&over, "Dance", 0);
    kept->addPose();
    ASSERT_EQ(kept, copyObjectToScene(&over, dance, 0));
    EXPECT_EQ(5, kept->segments().count);
    EXPECT_EQ(1, kept->solo());
    EXPECT_NE(std::string::npos, block(*kept).find(" solo \"off\"\n"));
}

