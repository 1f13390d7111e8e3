// The document's track manager: the current frame of the current scene, no
// tracks, and what it answers without a scene.

#include <gtest/gtest.h>

#include "animation/anim_track.h"
#include "document/track_manager.h"
#include "scene/anim_globals.h"
#include "tests/document/document_fixtures.h"

using namespace document_fixtures;

using TrackManagerTest = OpenDocumentTest;

TEST_F(TrackManagerTest, CurrentFrameFollowsTheSceneAndNoTracksAreReported)
{
    LumoTrackManager* tracks = document->trackManager;
    ASSERT_NE(nullptr, tracks);
    ASSERT_NE(nullptr, document->textManager);
    scene().animGlobals()->setFrameEnd(100);
    ASSERT_EQ(0, scene().animGlobals()->setCurrentFrame(12));
    EXPECT_EQ(12, tracks->currentFrame());
    scene().animGlobals()->setCurrentFrame(30);
    EXPECT_EQ(30, tracks->currentFrame());

    new AnimTrack(&scene(), "track", 0);
    GrowArray<NamedObject*> list;
    list.append(nullptr);
    list.step = 3;
    tracks->trackList(list);
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(nullptr, list.data);
    EXPECT_EQ(10, list.step);

    // Without a current scene there is no frame but 0.
    document->sceneManager->closeScene(true);
    EXPECT_EQ(0, tracks->currentFrame());
}
