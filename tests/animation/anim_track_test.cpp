// Animation tracks: where the scene keeps them, their settings and names,
// the segments their blocks make, the associated objects, assignment and
// teardown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "animation/anim_track.h"
#include "animation/anim_transition.h"
#include "tests/animation/anim_fixtures.h"
#include "tests/animation/track_scene.h"

using anim_fixtures::block;
using anim_fixtures::readBlock;
using anim_fixtures::readData;
using anim_fixtures::trackAt;
using anim_fixtures::withoutName;

namespace {

AnimTrack* readTrack(SceneX& scene, const std::string& lines, bool referenceFlag = false)
{
    AnimTrack* track = new AnimTrack(&scene, "anim_track0", 0);
    EXPECT_EQ(0, readBlock(*track, "begin AnimTrack\n" + lines + "end AnimTrack\n", referenceFlag))
        << sceneMessage();
    return track;
}

}  // namespace

// The track the scene's begin command makes once the animation kinds joined
// its child factory: the default name and track type 0.
TEST(AnimTrack, ASceneBlockMakesATrackOfType0)
{
    SceneX scene;
    ASSERT_EQ(0, readBlock(scene, "begin SceneX\nbegin AnimTrack\nend AnimTrack\nend SceneX\n")) << sceneMessage();
    ASSERT_EQ(1, scene.animTrackCount());
    EXPECT_EQ(0, trackAt(scene, 0)->trackType());
}

TEST(AnimTrack, LivesInTheTrackListWithItsDefaults)
{
    SceneX scene;
    AnimTrack* track = new AnimTrack(&scene, "Spin", AnimTrack::kCameraTrack);
    EXPECT_EQ(kKindAnimTrack, track->kindCode());
    EXPECT_EQ(track, scene.findAnimTrack("Spin"));
    EXPECT_EQ(1, track->trackType());
    EXPECT_EQ(0, track->vis());
    EXPECT_EQ(1, track->solo());
    EXPECT_EQ(1, track->lock());
    EXPECT_TRUE(scene.isInUse(track));
    scene.purgeUnused(0);  // tracks are never swept
    EXPECT_EQ(1, scene.animTrackCount());
    EXPECT_TRUE(scene.destroyChild(track));
    EXPECT_EQ(0, scene.animTrackCount());
    EXPECT_EQ(nullptr, scene.findByName("Spin"));
}

TEST(AnimTrack, SettingsNamesAndSegments)
{
    SceneX scene;
    // No settings lines: vis on, solo off, lock off, written as words.
    AnimTrack* plain = readTrack(scene, "name \"Plain\"\n");
    EXPECT_STREQ("Plain", plain->name());
    std::string text = block(*plain);
    EXPECT_EQ("begin AnimTrack\n\n name \"Plain\"\n\n trackType \"object\"\n\n vis \"on\"\n\n solo \"off\"\n\n"
              " lock \"off\"\n\nend AnimTrack\n\n",
              text);

    struct Case {
        const char* lines;
        int32_t type, vis, solo, lock;
    } cases[] = {
        {"trackType \"Camera\"\n", 0, 0, 1, 1},  // words are compared exactly
        {"trackType \"camera\"\nvis \"off\"\nsolo \"ghost\"\nlock \"on\"\n", 1, 1, 2, 0},
        {"trackType \"light\"\nvis \"maybe\"\nsolo \"on\"\nlock \"off\"\n", 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        AnimTrack* t = readTrack(scene, c.lines);
        EXPECT_EQ(c.type, t->trackType()) << c.lines;
        EXPECT_EQ(c.vis, t->vis()) << c.lines;
        EXPECT_EQ(c.solo, t->solo()) << c.lines;
        EXPECT_EQ(c.lock, t->lock()) << c.lines;
        // Written back and read again, the same values.
        AnimTrack* again = readTrack(scene, fixtures::afterNameLine(block(*t).substr(block(*t).find('\n') + 2)));
        EXPECT_EQ(withoutName(block(*t)), withoutName(block(*again)));
    }
    EXPECT_NE(std::string::npos, block(*readTrack(scene, "solo \"ghost\"\n")).find(" solo \"ghost\"\n"));
    // A value outside a table writes no line.
    plain->setLock(7);
    EXPECT_EQ(std::string::npos, block(*plain).find(" lock "));

    // An empty name becomes "Missing Track Name.1", unique in the scene.
    AnimTrack* first = readTrack(scene, "name \"\"\n");
    AnimTrack* second = readTrack(scene, "name \"\"\n");
    EXPECT_STREQ("Missing Track Name.1", first->name());
    EXPECT_STRNE("Missing Track Name.1", second->name());
    EXPECT_EQ(second, scene.findAnimTrack(second->name()));

    // Segments read without a version line are of version 3; made in code, 4.
    AnimTrack* segments = readTrack(scene, "begin AnimPose\nend AnimPose\n"
                                           "begin AnimTransition\nend AnimTransition\n"
                                           "begin AnimPose\nanimVersion 4.2\nend AnimPose\n");
    ASSERT_EQ(3, segments->segments().count);
    EXPECT_EQ(0, segments->segments()[0]->segmentKind());
    EXPECT_EQ(1, segments->segments()[1]->segmentKind());
    EXPECT_EQ(3, segments->segments()[0]->versionMajor());
    EXPECT_EQ(3, segments->segments()[1]->versionMajor());
    EXPECT_EQ(2, segments->segments()[2]->versionMinor());
    segments->addPose();
    segments->addTransition();
    EXPECT_EQ(4, segments->segments()[3]->versionMajor());
    EXPECT_EQ(1, segments->segments()[4]->segmentKind());
    EXPECT_EQ(4, segments->segments()[4]->versionMajor());

    // Any other nested tag fails the block.
    AnimTrack* odd = new AnimTrack(&scene, "odd", 0);
    EXPECT_EQ(-1, readBlock(*odd, "begin AnimTrack\nbegin AnimGroup\nend AnimGroup\nend AnimTrack\n"));
}

TEST(AnimTrack, AssociatedObjects)
{
    anim_fixtures::SmallScene s;
    // A repeated name is held once; a missing object is dropped unless the
    // stream makes placeholders.
    AnimTrack* t = readTrack(s.scene, "associatedObject \"Cube\"\nassociatedObject \"Ghost\"\n"
                                      "associatedObject \"Cube\"\nassociatedObject \"Ball\"\n");
    ASSERT_EQ(2, t->associatedObjectCount());
    EXPECT_STREQ("Cube", t->associatedObjects()[0].name());
    EXPECT_STREQ("Ball", t->associatedObjects()[1].name());
    EXPECT_EQ(nullptr, s.scene.findObject("Ghost"));
    AnimTrack* placeholders = readTrack(s.scene, "associatedObject \"Ghost\"\n", true);
    EXPECT_EQ(1, placeholders->associatedObjectCount());
    EXPECT_NE(nullptr, s.scene.findObject("Ghost"));

    // Objects added at an anchor go after it (before it without the after
    // flag), all to the same place, so they end up reversed.
    ObjectP* extra[3] = {new ObjectP(&s.scene, "P"), new ObjectP(&s.scene, "Q"), new ObjectP(&s.scene, "R")};
    GrowArray<NamedObject*> list;
    for (ObjectP* o : extra)
        list.append(o);
    EXPECT_EQ(3, t->addAssociatedObjects(list, s.cube, true));
    const char* after[] = {"Cube", "R", "Q", "P", "Ball"};
    ASSERT_EQ(5, t->associatedObjectCount());
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(after[i], t->associatedObjects()[i].name());
    AnimTrack* before = readTrack(s.scene, "associatedObject \"Cube\"\nassociatedObject \"Ball\"\n");
    before->addAssociatedObjects(list, s.ball, false);
    const char* ahead[] = {"Cube", "R", "Q", "P", "Ball"};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(ahead[i], before->associatedObjects()[i].name());
    // An empty list answers the anchor's index; without an anchor entry the
    // objects are appended.
    GrowArray<NamedObject*> none;
    EXPECT_EQ(4, before->addAssociatedObjects(none, s.ball, true));
    EXPECT_EQ(-1, before->addAssociatedObjects(none, s.light, true));
    GrowArray<NamedObject*> lamp;
    lamp.append(s.light);
    before->addAssociatedObjects(lamp, s.camera, true);
    EXPECT_STREQ("Lamp", before->associatedObjects()[5].name());
    // An object given twice in one call, or one already held, goes in once.
    auto* single = new ObjectP(&s.scene, "S");
    GrowArray<NamedObject*> repeats;
    for (NamedObject* o : {static_cast<NamedObject*>(single), static_cast<NamedObject*>(extra[0]),
                           static_cast<NamedObject*>(single)})
        repeats.append(o);
    EXPECT_EQ(3, before->addAssociatedObjects(repeats, nullptr, true));
    ASSERT_EQ(7, before->associatedObjectCount());
    EXPECT_STREQ("S", before->associatedObjects()[6].name());
}

// A track's associatedObject lines and a group's groupObject lines, read in
// two blocks with the object Temp deleted between them in some cases:
// repeats, missing names, placeholders, entries left unbound and names that
// a light holds all give the list that adding each line's object on its own
// gives.
TEST(AnimTrack, ReferenceLinesReadIntoTheListsAsOneAtATime)
{
    struct Case {
        const char* what;
        bool group;
        std::vector<const char*> first;
        bool deleteTemp;
        std::vector<const char*> second;
        bool placeholders;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"track: repeats and missing names", false, {"Ball", "Cube", "Ghost", "Ball", "P", "Cube"}, false,
         {"P", "Ball", "Temp"}, false, {"Ball", "Cube", "P", "Temp"}},
        {"track: placeholders", false, {"Cube"}, false, {"Ghost", "Ball", "Ghost", "Cube"}, true,
         {"Cube", "Ghost", "Ball"}},
        {"track: after the last unbound entry, reversed", false, {"Cube", "Temp", "Ball"}, true,
         {"P", "Cube", "Q", "Ghost"}, false, {"Cube", "Temp", "Q", "P", "Ball"}},
        {"track: a placeholder binds the unbound entry", false, {"Cube", "Temp", "Ball"}, true,
         {"P", "Temp", "Q"}, true, {"Cube", "Temp", "P", "Ball", "Q"}},
        {"track: a name a light holds", false, {"Cube"}, false, {"Lamp", "Cube", "Lamp"}, true,
         {"Cube", "Lamp.1", "Lamp.2"}},
        {"group: repeats and missing names", true, {"Ball", "Cube", "Ghost", "Ball", "P", "Cube"}, false,
         {"P", "Ball", "Temp"}, false, {"Ball", "Cube", "P", "Temp"}},
        {"group: placeholders", true, {"Cube"}, false, {"Ghost", "Ball", "Ghost", "Cube"}, true,
         {"Cube", "Ghost", "Ball"}},
        {"group: a placeholder binds a deleted member's name", true, {"Cube", "Temp"}, true,
         {"Ball", "Temp", "Temp", "Cube"}, true, {"Cube", "Temp", "Ball"}},
        {"group: a name a light holds", true, {"Cube"}, false, {"Lamp", "Cube", "Lamp"}, true,
         {"Cube", "Lamp.1", "Lamp.2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        anim_fixtures::SmallScene s;
        ObjectP* temp = new ObjectP(&s.scene, "Temp");
        new ObjectP(&s.scene, "P");
        new ObjectP(&s.scene, "Q");
        AnimTrack* track = new AnimTrack(&s.scene, "Crowd", 0);
        std::unique_ptr<AnimGroup> group(new AnimGroup(&s.scene, "Posse", 0));
        KeywordObject& target = c.group ? static_cast<KeywordObject&>(*group) : *track;
        auto read = [&](const std::vector<const char*>& names, bool placeholders) {
            std::string text = std::string("begin ") + target.className() + "\n";
            for (const char* name : names)
                text += std::string(c.group ? "groupObject" : "associatedObject") + " \"" + name + "\"\n";
            EXPECT_EQ(0, readBlock(target, text + "end " + target.className() + "\n", placeholders))
                << sceneMessage();
        };
        read(c.first, false);
        if (c.deleteTemp) {
            ASSERT_TRUE(s.scene.destroyChild(temp));
        }
        read(c.second, c.placeholders);
        const GrowArray<NameHandle>& list = c.group ? group->members() : track->associatedObjects();
        std::vector<std::string> names;
        for (const NameHandle& h : list)
            names.push_back(h.name());
        EXPECT_EQ(std::vector<std::string>(c.expected.begin(), c.expected.end()), names);
    }
}

TEST(AnimTrack, AssignKeepsSettingsAndTeardownTakesGroupNodesOnce)
{
    anim_fixtures::SmallScene s;
    AnimTrack* source = readTrack(s.scene, "trackType \"camera\"\nvis \"off\"\nsolo \"ghost\"\nlock \"on\"\n"
                                           "associatedObject \"Eye\"\n"
                                           "begin AnimPose\nanimVersion 4\nbegin AnimPoseSettings\n"
                                           "shuffleSeed 5\nrandomizeSeed 6\nend AnimPoseSettings\nend AnimPose\n"
                                           "begin AnimTransition\nanimVersion 4\nend AnimTransition\n");
    AnimTrack* target = readTrack(s.scene, "name \"Target\"\nassociatedObject \"Cube\"\n"
                                           "begin AnimPose\nanimVersion 4\nend AnimPose\n");
    target->assign(*source);
    EXPECT_EQ(1, target->trackType());
    EXPECT_EQ(0, target->vis());
    EXPECT_EQ(1, target->solo());
    EXPECT_EQ(1, target->lock());
    EXPECT_STREQ("Target", target->name());
    std::string settings = " vis \"on\"\n\n solo \"off\"\n\n lock \"off\"\n\n";
    std::string expected = withoutName(block(*source));
    expected.replace(expected.find(" vis "), settings.size() + 2, settings);
    EXPECT_EQ(expected, withoutName(block(*target)));
    // Onto itself nothing changes.
    std::string before = block(*target);
    *target = *target;
    EXPECT_EQ(before, block(*target));

    // Two segments whose groups use one node: the node goes once, after its
    // members went to the root.
    s.cube->setParent(s.scene.rootNode()->nameHandle());
    AnimTrack* grouped = new AnimTrack(&s.scene, "grouped", 0);
    grouped->addPose();
    grouped->addTransition();
    for (AnimTrackSegment* segment : grouped->segments()) {
        AnimGroup* g = segment->addGroup("Gang");
        g->addMember(s.cube);
        g->addMember(s.ball);
    }
    s.cube->setParent(s.group->nameHandle());
    s.ball->setParent(s.group->nameHandle());
    EXPECT_TRUE(s.scene.destroyChild(grouped));
    EXPECT_EQ(nullptr, s.scene.findGroup("Gang"));
    EXPECT_EQ(s.scene.rootNode(), s.cube->parent());
    EXPECT_EQ(s.scene.rootNode(), s.ball->parent());

    // A group bound to a node that is no group node leaves that node alone.
    AnimTrack* odd = new AnimTrack(&s.scene, "odd", 0);
    odd->addPose();
    odd->segments()[0]->addGroup("Crowd")->setGroupNode(s.camera);
    EXPECT_TRUE(s.scene.destroyChild(odd));
    EXPECT_EQ(s.camera, s.scene.findByName("Eye"));
}

// With the reference flag a track's caches and group members name their
// objects and cameras by their places in the scene's lists; a second write
// sees objects added since the first.
TEST(AnimTrack, ReferencesWrittenAsListPlaces)
{
    anim_fixtures::SmallScene s;
    CameraX* side = new CameraX(&s.scene, "Side");
    AnimTrack* t = new AnimTrack(&s.scene, "Refs", 0);
    t->addPose();
    AnimTrackSegment* pose = t->segments()[0];
    pose->addElementCache()->setObject(s.ball);
    pose->addElementCache()->setCamera(side);
    pose->addElementCache()->setCamera(s.camera);
    pose->addElementCache()->setObject(s.cube);
    pose->addGroup("Pair")->addMember(s.ball);
    auto has = [](const std::string& text, const std::string& line) {
        return text.find(" " + line + "\n") != std::string::npos;
    };
    const int32_t eye = s.scene.cameraIndex("Eye"), sideAt = s.scene.cameraIndex("Side");
    ASSERT_EQ(eye + 1, sideAt);
    std::string text = block(*t, true);
    EXPECT_TRUE(has(text, "object \"1\"")) << text;
    EXPECT_TRUE(has(text, "object \"0\"")) << text;
    EXPECT_TRUE(has(text, "camera \"" + std::to_string(sideAt) + "\"")) << text;
    EXPECT_TRUE(has(text, "camera \"" + std::to_string(eye) + "\"")) << text;
    EXPECT_TRUE(has(text, "groupObject \"1\"")) << text;
    EXPECT_LT(text.find("object \"1\""), text.find("object \"0\""));

    ObjectP* late = new ObjectP(&s.scene, "Late");
    pose->addElementCache()->setObject(late);
    text = block(*t, true);
    EXPECT_TRUE(has(text, "object \"2\"")) << text;
    EXPECT_EQ(block(*t, true), block(*t, true));
    EXPECT_TRUE(has(block(*t), "object \"Late\""));
}
