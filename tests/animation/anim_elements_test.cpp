// What segments hold about their elements: groups (nodes, members, copies
// across scenes), element caches (references, tweaks, the old-file
// conversion, inheritance along a track) and the segment base (frames,
// description, parenting, centres, remapping after a copy).

#include <gtest/gtest.h>
#include <memory>

#include <string>
#include <vector>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "animation/anim_pose.h"
#include "objects/object_p.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::SmallScene;

namespace {

std::string lines(KeywordObject& object, bool referenceFlag = false)
{
    return fixtures::plainLines(anim_fixtures::block(object, referenceFlag));
}

bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Reads keyword lines into a record closed by its own end line.
int readLines(KeywordObject& object, const std::string& text, bool referenceFlag = false)
{
    return anim_fixtures::readBlock(object, "begin\n" + text + "\nend " + object.className() + "\n", referenceFlag);
}

}  // namespace

// ---------------------------------------------------------------- groups

TEST(AnimGroup, DefaultGroupsShareOneNode)
{
    SmallScene s;
    int32_t before = s.scene.groupCount();
    AnimGroup a(&s.scene, "__grp", 0), b(&s.scene, "__grp", 0);
    EXPECT_EQ(before + 1, s.scene.groupCount());
    ASSERT_NE(nullptr, a.groupNode());
    EXPECT_EQ(a.groupNode(), b.groupNode());
    EXPECT_STREQ("Group", a.groupNode()->className());
    b.setGroupNode(s.group);
    EXPECT_NE(a.groupNode(), b.groupNode());

    // A name another kind of object holds is not taken from it.
    AnimGroup c(&s.scene, "Cube", 0);
    EXPECT_EQ(s.cube, s.scene.findObject("Cube"));
    EXPECT_STREQ("Cube.1", c.groupNode()->name());
}

TEST(AnimGroup, MembersReadOnceAndWrittenByNameOrIndex)
{
    SmallScene s;
    AnimGroup g(&s.scene, "Gang", 0);
    EXPECT_EQ(0, g.addMember(s.ball));
    EXPECT_EQ(-1, g.addMember(s.ball));
    EXPECT_EQ(0, readLines(g, "groupObject \"Cube\" groupObject \"Cube\" groupObject \"Ghost\" groupType \"HARD\""
                              " autoGroup 3"));
    ASSERT_EQ(2, g.members().count);  // the repeat and the missing name are dropped
    int32_t index = -1;
    EXPECT_TRUE(g.isMember(s.cube, &index));
    EXPECT_EQ(1, index);
    EXPECT_FALSE(g.isMember(s.light, &index));
    EXPECT_EQ(-1, index);
    GrowArray<NamedObject*> objects = g.memberObjects();
    ASSERT_EQ(2, objects.count);
    EXPECT_EQ(s.ball, objects[0]);
    EXPECT_EQ(s.cube, objects[1]);
    EXPECT_EQ(AnimGroup::kSoft, g.groupType);  // only "hard" is hard
    EXPECT_EQ(1, g.autoGroup);
    EXPECT_EQ(-1, readLines(g, "autoGroup nope"));

    std::string byName = lines(g);
    EXPECT_TRUE(hasLine(byName, "groupName \"Gang\"")) << byName;
    EXPECT_TRUE(hasLine(byName, "groupObject \"Ball\"")) << byName;
    std::string byIndex = lines(g, true);
    EXPECT_TRUE(hasLine(byIndex, "groupObject \"1\"")) << byIndex;  // Ball is the second 3D object
    EXPECT_TRUE(hasLine(byIndex, "groupObject \"0\"")) << byIndex;
    EXPECT_TRUE(hasLine(byIndex, "groupName \"Gang\"")) << byIndex;
    AnimGroup odd(&s.scene, "Gang", 0);
    odd.addMember(s.light);  // not in the 3D-object list
    EXPECT_TRUE(hasLine(lines(odd, true), "groupObject \"-1\""));

    // With the reference flag, missing names make placeholders.
    EXPECT_EQ(0, readLines(g, "groupName \"Posse\" groupObject \"Ghost\"", true));
    NamedObject* ghost = s.scene.findObject("Ghost");
    ASSERT_NE(nullptr, ghost);
    EXPECT_STREQ("ObjectP", ghost->className());
    EXPECT_TRUE(g.isMember(ghost));
    ASSERT_NE(nullptr, g.groupNode());
    EXPECT_STREQ("Posse", g.groupNode()->name());
}

TEST(AnimGroup, SameMembership)
{
    SmallScene s;
    Group* other = new Group(&s.scene, "Other");
    AnimGroup a(&s.scene, "Gang", 0), b(&s.scene, "Gang", 0), c(&s.scene, "Other", 0), d(&s.scene, "Gang", 0);
    for (AnimGroup* g : {&a, &c})
        g->addMember(s.cube), g->addMember(s.ball);
    b.addMember(s.ball);
    b.addMember(s.cube);
    d.addMember(s.cube);
    EXPECT_TRUE(a.sameMembership(b));   // order does not matter
    EXPECT_FALSE(a.sameMembership(c));  // another node
    EXPECT_FALSE(a.sameMembership(d));  // fewer members
    EXPECT_EQ(other, c.groupNode());
}

TEST(AnimGroup, AssignAcrossScenes)
{
    SmallScene a, b;
    a.group->localTransform().setTranslate(Vec3(3, 4, 5));
    AnimGroup source(&a.scene, "Gang", AnimGroup::kHard);
    source.addMember(a.cube);
    source.addMember(a.ball);

    // Same scene: the very entry.
    AnimGroup same(&a.scene, "__grp", 0);
    same.autoGroup = 1;
    same.assign(source);
    EXPECT_EQ(source.groupNodeName().resolve(), same.groupNodeName().resolve());
    EXPECT_EQ(AnimGroup::kHard, same.groupType);
    EXPECT_EQ(1, same.autoGroup);  // not copied
    EXPECT_TRUE(same.sameMembership(source));

    // Another scene with the names: its own node and objects.
    AnimGroup there(&b.scene, "__grp", 0);
    there.assign(source);
    EXPECT_EQ(b.group, there.groupNode());
    EXPECT_TRUE(there.isMember(b.cube));
    EXPECT_TRUE(there.isMember(b.ball));

    // A scene that never heard of the node gets a copy of it.
    SceneX bare;
    {
        AnimGroup copy(&bare, "__grp", 0);
        copy.assign(source);
        TransformNode* node = copy.groupNode();
        ASSERT_NE(nullptr, node);
        EXPECT_STREQ("Gang", node->name());
        EXPECT_EQ(Vec3(3, 4, 5), node->localTransform().translate());
        EXPECT_EQ(nullptr, copy.memberObjects()[0]);  // no Cube there
        copy.assign(copy);                             // onto itself: nothing changes
        EXPECT_EQ(node, copy.groupNode());
        EXPECT_EQ(2, copy.members().count);
    }
}

TEST(AnimGroup, DeletingParentsTheMembersToTheRoot)
{
    SmallScene s;
    s.cube->setParentByName("Gang");
    {
        AnimGroup g(&s.scene, "Gang", 0);
        g.addMember(s.cube);
    }
    EXPECT_EQ(s.scene.rootNode(), s.cube->parent());
    EXPECT_EQ(s.group, s.scene.findGroup("Gang"));  // the node stays
}

// ---------------------------------------------------------------- element caches

TEST(AnimElementCache, ReferencesAndFlags)
{
    SmallScene s;
    struct Case {
        const char* lines;
        const char* written;
    } cases[] = {
        {"", "isAnimated \"true\""},
        {"isAnimated \"False\"", "isAnimated \"true\""},  // only the exact word clears it
        {"isAnimated \"false\" isInherited \"false\"", "isInherited \"false\""},
        {"object \"Cube\"", "object \"Cube\""},
        {"camera \"Eye\"", "camera \"Eye\""},
        {"group \"Gang\"", "group \"Gang\""},
        {"object \"Nobody\" camera \"Nobody\" group \"Nobody\" reverseArch 2", "reverseArch 1"},
        {"tweakCameraCacheUsed 1 cameraCache 1 2 3 4 5 6 7 8 9 10",
         "cameraCache  1.000000 2.000000 3.000000  4.000000 5.000000 6.000000  7.000000 8.000000 9.000000 10.000000"},
        {"startScale 2 two 2", "startScale 1.000000 1.000000 1.000000"},
    };
    for (const Case& c : cases) {
        AnimElementCache cache(&s.scene, 4, 0);
        EXPECT_EQ(0, readLines(cache, c.lines)) << c.lines;
        std::string text = lines(cache);
        EXPECT_TRUE(hasLine(text, c.written)) << c.lines << "\n" << text;
    }
    AnimElementCache nobody(&s.scene, 4, 0);
    readLines(nobody, "object \"Nobody\" camera \"Nobody\"");
    EXPECT_EQ(nullptr, nobody.element());
    EXPECT_EQ(Vec3(0, 0, 0), nobody.elementTransform().translate());

    // A cache whose object was deleted writes no object line.
    NamedObject* doomed = new ObjectP(&s.scene, "Doomed");
    AnimElementCache orphan(&s.scene, 4, 0);
    orphan.setObject(doomed);
    EXPECT_NE(std::string::npos, lines(orphan).find("object \"Doomed\""));
    s.scene.destroyChild(doomed);
    EXPECT_EQ(std::string::npos, lines(orphan).find("object"));
}

TEST(AnimElementCache, ReferenceFlagWritesIndicesAndMakesPlaceholders)
{
    SmallScene s;
    new CameraX(&s.scene, "Second");
    AnimElementCache c(&s.scene, 4, 0);
    c.setObject(s.ball);
    c.setCamera(s.scene.findCamera("Second"));
    std::string text = lines(c, true);
    EXPECT_TRUE(hasLine(text, "object \"1\"")) << text;
    EXPECT_TRUE(hasLine(text, "camera \"1\"")) << text;

    AnimElementCache placeholder(&s.scene, 4, 0);
    EXPECT_EQ(0, readLines(placeholder, "object \"7\" camera \"9\"", true));
    NamedObject* seven = s.scene.findObject("7");
    ASSERT_NE(nullptr, seven);
    EXPECT_EQ(seven, placeholder.object());
    EXPECT_EQ(s.camera, placeholder.camera());  // the scene's first camera

    // A placeholder never takes a name another kind of object holds.
    AnimElementCache clash(&s.scene, 4, 0);
    readLines(clash, "object \"Eye\"", true);
    ASSERT_NE(nullptr, clash.object());
    EXPECT_STREQ("Eye.1", clash.object()->name());
    EXPECT_EQ(s.camera, s.scene.findCamera("Eye"));
}

TEST(AnimElementCache, OldFilesMoveAnExtrusionsHalfDepth)
{
    SmallScene s;
    ExtrusionDepthQuery previous = setExtrusionDepthQuery([](NamedObject*, double* depth) {
        *depth = 20.6;
        return true;
    });
    const std::string block = "object \"Ext\" startTranslate 1 2 3 startOrigin 4 5 6";
    for (int32_t major : {3, 4}) {
        auto* ext = new fixtures::FakeNode(&s.scene, "ObjectX", kKindObject, "Ext");
        ext->localTransform().setOrigin(Vec3(7, 7, 7));
        ext->localTransform().setTranslate(Vec3(8, 8, 8));
        AnimElementCache c(&s.scene, major, 9);
        ASSERT_EQ(0, readLines(c, block));
        if (major == 3) {  // d = 20, h = 10
            EXPECT_EQ(Vec3(1, 2, -7), c.startTransform.translate());
            EXPECT_EQ(Vec3(4, 5, 16), c.startTransform.origin());
            EXPECT_EQ(Vec3(0, 0, 0), ext->localTransform().origin());
            EXPECT_EQ(Vec3(0, 0, 0), ext->localTransform().translate());
        } else {
            EXPECT_EQ(Vec3(1, 2, 3), c.startTransform.translate());
            EXPECT_EQ(Vec3(4, 5, 6), c.startTransform.origin());
            EXPECT_EQ(Vec3(7, 7, 7), ext->localTransform().origin());
        }
        s.scene.destroyChild(ext);
    }
    // A polygon object has no extrusion style.
    AnimElementCache c(&s.scene, 3, 0);
    readLines(c, "object \"Cube\" startOrigin 4 5 6");
    EXPECT_EQ(Vec3(4, 5, 6), c.startTransform.origin());
    setExtrusionDepthQuery(previous);
}

TEST(AnimElementCache, RecordedAndTweaks)
{
    SceneX scene;
    AnimElementCache c(&scene, 4, 0);
    EXPECT_EQ(nullptr, c.recorded(0));
    TransformValue first("trs", "xyz"), second("trs", "xyz");
    second.setTranslate(Vec3(2, 0, 0));
    c.appendRecorded(first);
    c.appendRecorded(second);
    EXPECT_EQ(nullptr, c.recorded(-1));
    EXPECT_EQ(Vec3(2, 0, 0), c.recorded(5)->translate());  // held to the last entry
    EXPECT_EQ(Vec3(0, 0, 0), c.recorded(0)->translate());

    c.tweakTransform.setTranslate(Vec3(1, 2, 3));
    c.tweakTransform.setRotate(Vec3(10, 20, 30));
    c.tweakTransform.setScale(Vec3(2, 0.5, 0));
    TransformValue t("trs", "xyz");
    t.setTranslate(Vec3(5, 5, 5));
    t.setScale(Vec3(3, 3, 3));
    c.applyTweak(t);
    EXPECT_EQ(Vec3(6, 7, 8), t.translate());
    EXPECT_EQ(Vec3(10, 20, 30), t.rotate());
    EXPECT_EQ(Vec3(6, 1.5, 0), t.scale());
    c.removeTweak(t);
    EXPECT_EQ(Vec3(5, 5, 5), t.translate());
    EXPECT_EQ(Vec3(0, 0, 0), t.rotate());
    EXPECT_EQ(Vec3(3, 3, 0), t.scale());  // a zero tweak scale leaves its component
}

TEST(AnimElementCache, CopiesBindByNameOrShareTheEntries)
{
    SmallScene a, b;
    AnimElementCache source(&a.scene, 4, 0);
    source.setObject(a.cube);
    source.setGroupNode(a.group);
    source.isAnimated = 0;
    source.reverseArch = 1;
    source.startTransform.setTranslate(Vec3(1, 2, 3));
    source.cameraCache.eye = Vec3(9, 9, 9);
    source.cameraCache.aperture = 77;  // optics are never copied
    source.appendRecorded(TransformValue("trs", "xyz"));

    AnimElementCache there(&b.scene, 3, 1);
    there.copyFrom(source);
    EXPECT_EQ(b.cube, there.object());
    EXPECT_EQ(b.group, there.groupNode());
    EXPECT_EQ(nullptr, there.camera());
    EXPECT_EQ(0, there.isAnimated);
    EXPECT_EQ(1, there.reverseArch);
    EXPECT_EQ(Vec3(1, 2, 3), there.startTransform.translate());
    EXPECT_EQ(Vec3(9, 9, 9), there.cameraCache.eye);
    EXPECT_EQ(0.0, there.cameraCache.aperture);
    EXPECT_EQ(1, there.recordedCount());
    EXPECT_EQ(3, there.versionMajor());  // its own version

    AnimElementCache shared(&b.scene, 4, 0);
    shared.appendRecorded(TransformValue("trs", "xyz"));
    shared.copySharing(source);
    EXPECT_EQ(source.objectName().resolve(), shared.objectName().resolve());  // scene a's entry
    EXPECT_EQ(a.cube, shared.object());
    EXPECT_EQ(1, shared.recordedCount());
    shared.copySharing(shared);
    EXPECT_EQ(1, shared.recordedCount());
}

TEST(AnimElementCache, InheritanceThroughAGroup)
{
    SmallScene s;
    AnimPose pose(&s.scene, nullptr);
    AnimGroup* g = pose.addGroup("Gang");
    g->addMember(s.cube);
    AnimElementCache* groupCache = pose.addElementCache();
    groupCache->setGroupNode(s.group);
    AnimElementCache* cubeCache = pose.addElementCache();
    cubeCache->setObject(s.cube);
    AnimElementCache* ballCache = pose.addElementCache();
    ballCache->setObject(s.ball);
    groupCache->setInheritedRecursive(pose, 0);
    EXPECT_EQ(0, groupCache->isInherited);
    EXPECT_EQ(0, cubeCache->isInherited);
    EXPECT_EQ(1, ballCache->isInherited);

    // A cache naming the group and one of its members leads back to itself.
    cubeCache->setGroupNode(s.group);
    cubeCache->setInheritedRecursive(pose, 1);
    EXPECT_EQ(1, cubeCache->isInherited);
}

TEST(AnimElementCache, IsAnimatedAlongTheTrack)
{
    SmallScene s;
    // Three segments; each row sets, per segment, whether the cube has a
    // cache there and its inherited and animated bytes. A decoy (0 or 1) is
    // a cache of the cube in segment 1 before its own, deciding for itself
    // with that animated byte: the first cache of an element is the one met.
    struct Seg {
        bool present;
        uint8_t inherited, animated;
    };
    struct Case {
        Seg segs[3];
        int32_t index;
        bool expected;
        int decoy;
    } cases[] = {
        {{{true, 1, 0}, {true, 1, 1}, {true, 1, 1}}, 2, false, -1},  // inherited all the way from segment 0
        {{{true, 1, 0}, {true, 0, 1}, {true, 1, 0}}, 2, true, -1},   // segment 1 decides for itself
        {{{true, 1, 1}, {true, 1, 1}, {true, 0, 0}}, 2, false, -1},  // the segment asked decides
        {{{true, 1, 0}, {false, 1, 1}, {true, 1, 0}}, 2, true, -1},  // a segment without the element
        {{{true, 1, 0}, {true, 1, 1}, {true, 1, 1}}, 9, false, -1},  // an index past the end starts at the last
        {{{true, 1, 0}, {true, 1, 0}, {true, 1, 0}}, -1, true, -1},
        {{{true, 1, 0}, {true, 1, 0}, {true, 1, 0}}, 2, true, 1},    // the decoy in segment 1 decides
        {{{true, 1, 1}, {true, 0, 1}, {true, 1, 1}}, 2, false, 0},
    };
    for (const Case& c : cases) {
        AnimPose p0(&s.scene, nullptr), p1(&s.scene, nullptr), p2(&s.scene, nullptr);
        AnimPose* poses[3] = {&p0, &p1, &p2};
        GrowArray<AnimTrackSegment*> track;
        AnimElementCache* last = nullptr;
        for (int i = 0; i < 3; ++i) {
            track.append(poses[i]);
            if (i == 1 && c.decoy >= 0) {
                AnimElementCache* decoy = poses[i]->addElementCache();
                decoy->setObject(s.cube);
                decoy->isInherited = 0;
                decoy->isAnimated = uint8_t(c.decoy);
            }
            if (!c.segs[i].present)
                continue;
            last = poses[i]->addElementCache();
            last->setObject(s.cube);
            last->isInherited = c.segs[i].inherited;
            last->isAnimated = c.segs[i].animated;
        }
        // Walking the lists and through the look-ups of a whole pass answer alike.
        AnimTrackSegment::TrackLookups lookups(track);
        EXPECT_EQ(c.expected, last->isAnimatedAt(track, c.index)) << (&c - cases);
        EXPECT_EQ(c.expected, last->isAnimatedAt(track, c.index, &lookups)) << (&c - cases);
    }
    GrowArray<AnimTrackSegment*> none;
    AnimElementCache unbound(&s.scene, 4, 0);
    EXPECT_TRUE(unbound.isAnimatedAt(none, 0));
}

TEST(AnimElementCache, OneTrackLookupsAnswersEveryElementAsTheListsDo)
{
    // Five segments over objects, a camera and a group node, each element
    // missing from some segments, some met twice in one (the first decides),
    // one cache naming the node and an object as well. One look-up serves
    // every question of a pass, the elements of one segment asked about at
    // every index from the first on: segments are read in the order the
    // questions reach them, and the group node, asked about first, is met in
    // no segment read by its first question.
    SmallScene s;
    enum { kCube, kBall, kLight, kCamera, kGroup, kGroupAndCube };
    struct Cache {
        int element;
        uint8_t inherited, animated;
    };
    const std::vector<std::vector<Cache>> segments = {
        {{kCube, 1, 0}, {kBall, 0, 1}, {kLight, 1, 1}, {kCube, 0, 1}},
        {{kGroup, 0, 0}, {kCube, 1, 1}, {kCamera, 0, 1}, {kBall, 1, 0}},
        {{kBall, 1, 1}, {kGroupAndCube, 1, 0}, {kCamera, 1, 1}, {kLight, 0, 0}},
        {{kCamera, 1, 0}, {kCube, 1, 1}, {kCube, 0, 0}, {kGroup, 1, 1}},
        {{kGroup, 1, 1}, {kLight, 1, 1}, {kCamera, 1, 1}, {kBall, 1, 1}, {kCube, 1, 0}},
    };
    std::vector<std::unique_ptr<AnimPose>> poses;
    GrowArray<AnimTrackSegment*> track;
    for (const std::vector<Cache>& segment : segments) {
        poses.push_back(std::make_unique<AnimPose>(&s.scene, nullptr));
        track.append(poses.back().get());
        for (const Cache& made : segment) {
            AnimElementCache* c = poses.back()->addElementCache();
            if (made.element == kCamera)
                c->setCamera(s.camera);
            else if (made.element == kGroup || made.element == kGroupAndCube)
                c->setGroupNode(s.group);
            if (made.element == kCube || made.element == kGroupAndCube)
                c->setObject(s.cube);
            else if (made.element == kBall || made.element == kLight)
                c->setObject(made.element == kBall ? static_cast<NamedObject*>(s.ball) : s.light);
            c->isInherited = made.inherited;
            c->isAnimated = made.animated;
        }
    }
    for (int32_t asked = track.count - 1; asked >= 0; --asked) {
        AnimTrackSegment::TrackLookups lookups(track);
        for (AnimElementCache* c : track[asked]->elementCaches())
            for (int32_t index = 0; index <= track.count; ++index)
                EXPECT_EQ(c->isAnimatedAt(track, index), c->isAnimatedAt(track, index, &lookups))
                    << "segment " << asked << " element " << c->objectName().name() << c->groupName().name()
                    << c->cameraName().name() << " index " << index;
    }
}

// ---------------------------------------------------------------- segments

TEST(AnimTrackSegment, FramesVersionsAndDescriptions)
{
    SceneX scene;
    struct Case {
        const char* lines;
        const char* written;
        int32_t count;
    } cases[] = {
        {"frameStart 10 frameEnd 19", "frameEnd 19.000000", 10},
        {"frameEnd 19 frameStart 10", "frameEnd 29.000000", 20},  // counted against the old start
        {"frameStart 2.9 frameEnd 3.9", "frameStart 2.000000", 2},
        {"frameStart 1e12 frameEnd 1e12", "frameStart 2147483647.000000", 1},
        {"frameStart 1e12 frameEnd -1e12", "frameEnd -2.000000", INT32_MIN},
        {"frameStart nan frameEnd 4", "frameStart 0.000000", 5},
        {"animVersion 4.3", "animVersion \"4.2\"", 0},
        {"animVersion 4.1", "animVersion \"4.0\"", 0},
        {"animVersion 3.9", "animVersion \"3.9\"", 0},
        {"animVersion 4.45", "animVersion \"4.4\"", 0},
        {"description \"say \\\"hi\\\"\tnow\"", "description \"say 'hi'_now\"", 0},
        {"description back\\", "description \"back_\"", 0},  // a closing backslash
    };
    for (const Case& c : cases) {
        AnimPose pose(&scene, nullptr);
        pose.modified = 0;
        EXPECT_EQ(0, readLines(pose, c.lines)) << c.lines;
        std::string text = lines(pose);
        EXPECT_TRUE(hasLine(text, c.written)) << c.lines << "\n" << text;
        EXPECT_EQ(c.count, pose.frameCount()) << c.lines;
    }
    AnimPose pose(&scene, nullptr);
    std::string longText(300, 'x');
    pose.setDescription(longText.c_str());
    EXPECT_EQ(255u, std::string(pose.description()).size());
    readLines(pose, "animateTextBy 3");
    EXPECT_EQ(1, pose.modified);

    // A version above 4.4 stops the reading with the message.
    resetWindowLayer();
    scriptAnswer(IDOK);
    AnimPose refused(&scene, nullptr);
    EXPECT_EQ(-1, readLines(refused, "animVersion 5.0 frameStart 10"));
    EXPECT_EQ(0, refused.frameStart());
    ASSERT_EQ(1u, messageBoxRecords().size());
    EXPECT_EQ("Attention !", messageBoxRecords()[0].caption);
}

TEST(AnimTrackSegment, AttachParentsElementsToTheirGroups)
{
    SmallScene s;
    Group* crew = new Group(&s.scene, "Crew");
    AnimPose pose(&s.scene, nullptr);
    pose.addGroup("Gang")->addMember(s.cube);
    for (NamedObject* o : {static_cast<NamedObject*>(s.cube), static_cast<NamedObject*>(s.ball)})
        pose.addElementCache()->setObject(o);
    pose.addElementCache()->setGroupNode(crew);
    pose.addElementCache()->setCamera(s.camera);
    crew->setParentByName("Gang");
    s.ball->setParentByName("Crew");
    s.camera->setParentByName("Crew");

    pose.attachElementsToGroups(pose.elementCaches(), pose.groups());
    EXPECT_EQ(s.group, s.cube->parent());
    EXPECT_EQ(s.scene.rootNode(), s.ball->parent());
    EXPECT_EQ(s.scene.rootNode(), crew->parent());
    EXPECT_EQ(crew, s.camera->parent());  // cameras are left alone

    GrowArray<AnimGroup*> noGroups;
    pose.attachElementsToGroups(pose.elementCaches(), noGroups);
    EXPECT_EQ(s.scene.rootNode(), s.cube->parent());
}

TEST(AnimTrackSegment, ElementsCentre)
{
    SmallScene s;
    ObjectP* plate = new ObjectP(&s.scene, "Plate");
    plate->setPrimitiveType(ObjectP::kCube);
    plate->setPrimVal1(2);
    plate->markDirty(ObjectP::kRebuildPrimitive);
    plate->localTransform().setTranslate(Vec3(10, 0, 0));
    s.cube->localTransform().setTranslate(Vec3(4, 0, 0));  // an empty mesh
    s.light->localTransform().setTranslate(Vec3(0, 6, 0));
    s.light->localTransform().setOrigin(Vec3(0, 0, 2));

    AnimPose v3(&s.scene, nullptr), v4(&s.scene, nullptr);
    v3.setVersion(3, 0);
    GrowArray<NamedObject*> none, one, pair, withPlate;
    one.append(s.light);
    pair.append(s.cube);
    pair.append(s.light);
    withPlate.append(s.cube);
    withPlate.append(plate);
    EXPECT_EQ(Vec3(0, 0, 0), v4.elementsCentre(none));
    EXPECT_EQ(Vec3(0, 6, 2), v4.elementsCentre(one));     // its pivot in the world
    EXPECT_EQ(Vec3(2, 3, 1), v3.elementsCentre(pair));    // the mean of both pivots
    Box3 lightBox = s.light->worldBounds();
    Vec3 lightCentre((lightBox.x.min + lightBox.x.max) / 2, (lightBox.y.min + lightBox.y.max) / 2,
                     (lightBox.z.min + lightBox.z.max) / 2);
    EXPECT_EQ(lightCentre, v4.elementsCentre(pair));  // the empty mesh does not count
    EXPECT_EQ(Vec3(10, 0, 0), v4.elementsCentre(withPlate));
    GrowArray<NamedObject*> emptyOnly;
    emptyOnly.append(s.cube);
    emptyOnly.append(s.cube);
    EXPECT_EQ(Vec3(0, 0, 0), v4.elementsCentre(emptyOnly));
}

TEST(AnimTrackSegment, BuildCachesAndFindThem)
{
    SmallScene s;
    s.ball->localTransform().setTranslate(Vec3(1, 2, 3));
    AnimPose pose(&s.scene, nullptr);
    pose.setVersion(3, 7);
    pose.addElementCache();
    GrowArray<NamedObject*> objects, cameras;
    objects.append(s.cube);
    objects.append(s.ball);
    cameras.append(s.camera);
    EXPECT_EQ(0, pose.buildObjectCaches(objects));
    ASSERT_EQ(2, pose.elementCaches().count);  // the old cache was dropped
    AnimElementCache* ball = pose.elementCaches()[1];
    EXPECT_EQ(s.ball, ball->object());
    EXPECT_EQ(Vec3(1, 2, 3), ball->startTransform.translate());
    EXPECT_EQ(3, ball->versionMajor());
    EXPECT_EQ(7, ball->versionMinor());
    int32_t index = -1;
    EXPECT_EQ(ball, AnimTrackSegment::findCacheByObject(pose.elementCaches(), s.ball, &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(nullptr, AnimTrackSegment::findCacheByCamera(pose.elementCaches(), s.ball, &index));
    EXPECT_EQ(-1, index);

    GrowArray<NamedObject*> nothing;
    pose.buildCameraCaches(nothing);  // no elements: the list stays
    EXPECT_EQ(2, pose.elementCaches().count);
    pose.buildCameraCaches(cameras);
    ASSERT_EQ(1, pose.elementCaches().count);
    EXPECT_EQ(s.camera, pose.elementCaches()[0]->camera());
    EXPECT_EQ(pose.elementCaches()[0], AnimTrackSegment::findCacheByCamera(pose.elementCaches(), s.camera));
}

TEST(AnimTrackSegment, RemapAfterCopyingObjects)
{
    SmallScene s;
    AnimPose source(&s.scene, nullptr);
    source.setDescription("original");
    AnimGroup* g = source.addGroup("Gang");
    g->addMember(s.cube);
    source.addElementCache()->setObject(s.cube);
    source.addElementCache()->setGroupNode(s.group);
    source.addElementCache()->setCamera(s.camera);

    // The objects are copied in the scene; the pose is copied with them.
    ObjectP* cubeCopy = new ObjectP(&s.scene, "Cube.1");
    Group* gangCopy = new Group(&s.scene, "Gang.1");
    AnimPose copy(&s.scene, nullptr);
    copy.copyFrom(source);
    copy.setDescription("changed");
    GrowArray<NamedObject*> oldObjects, newObjects;
    oldObjects.append(s.ball);
    oldObjects.append(s.cube);
    newObjects.append(s.ball);
    newObjects.append(cubeCopy);
    GrowArray<const char*> newNodes;
    newNodes.append("Gang.1");
    copy.remapReferences(source, oldObjects, newObjects, source.groups(), newNodes);

    EXPECT_STREQ("original", copy.description());
    EXPECT_EQ(gangCopy, copy.groups()[0]->groupNode());
    EXPECT_TRUE(copy.groups()[0]->isMember(cubeCopy));
    EXPECT_EQ(cubeCopy, copy.elementCaches()[0]->object());
    EXPECT_EQ(gangCopy, copy.elementCaches()[1]->groupNode());
    EXPECT_EQ(s.camera, copy.elementCaches()[2]->camera());  // never remapped
    // The source is untouched.
    EXPECT_EQ(s.cube, source.elementCaches()[0]->object());
    EXPECT_EQ(s.group, source.groups()[0]->groupNode());
}

TEST(AnimTrackSegment, RemapTakesTheFirstUsablePositionOfAnOldObject)
{
    SmallScene s;
    ObjectP* one = new ObjectP(&s.scene, "Cube.1");
    ObjectP* two = new ObjectP(&s.scene, "Cube.2");
    struct Case {
        std::vector<NamedObject*> oldObjects, newObjects;
        const char* expected;  // the member's and the cache's object afterwards
    } cases[] = {
        {{s.cube, s.cube}, {one, two}, "Cube.1"},                    // listed twice: the first wins
        {{s.ball, s.cube, s.cube}, {s.ball, two, one}, "Cube.2"},    // found past another object
        {{nullptr, s.cube, s.cube}, {one, nullptr, two}, "Cube.2"},  // gaps on either side are skipped
        {{s.ball}, {one}, "Cube"},                                   // not an old object: stays
        {{s.ball, s.cube}, {two}, "Cube"},                           // past the end of the new list
        {{}, {}, "Cube"},
    };
    for (const Case& c : cases) {
        AnimPose source(&s.scene, nullptr), copy(&s.scene, nullptr);
        copy.addGroup("Gang")->addMember(s.cube);
        copy.addElementCache()->setObject(s.cube);
        GrowArray<NamedObject*> oldObjects, newObjects;
        for (NamedObject* o : c.oldObjects)
            oldObjects.append(o);
        for (NamedObject* o : c.newObjects)
            newObjects.append(o);
        copy.remapReferences(source, oldObjects, newObjects, GrowArray<AnimGroup*>(), GrowArray<const char*>());
        EXPECT_STREQ(c.expected, copy.groups()[0]->members()[0].name()) << (&c - cases);
        EXPECT_STREQ(c.expected, copy.elementCaches()[0]->objectName().name()) << (&c - cases);
    }
}

TEST(AnimTrackSegment, RemapToObjectsOfAnotherSceneBindsTheirNamesInTheSegmentsScene)
{
    // The new objects live in another scene: the references take their
    // names in the segment's own scene, bound to the object of that name
    // there (Ball.1) or to none (Cube.9), never to the other scene's entries.
    SmallScene s;
    SceneX other;
    ObjectP* elsewhere[] = {new ObjectP(&other, "Ball.1"), new ObjectP(&other, "Cube.9")};
    ObjectP* here = new ObjectP(&s.scene, "Ball.1");
    NamedObject* olds[] = {s.ball, s.cube};
    for (int k = 0; k < 2; ++k) {
        AnimPose source(&s.scene, nullptr), copy(&s.scene, nullptr);
        copy.addGroup("Gang")->addMember(olds[k]);
        copy.addElementCache()->setObject(olds[k]);
        GrowArray<NamedObject*> oldObjects, newObjects;
        oldObjects.append(olds[k]);
        newObjects.append(elsewhere[k]);
        copy.remapReferences(source, oldObjects, newObjects, GrowArray<AnimGroup*>(), GrowArray<const char*>());
        for (const NameHandle* h : {&copy.groups()[0]->members()[0], &copy.elementCaches()[0]->objectName()}) {
            EXPECT_STREQ(elsewhere[k]->name(), h->name()) << k;
            EXPECT_EQ(&s.scene.nameRegistry(), h->registry) << k;
            EXPECT_EQ(k == 0 ? here : nullptr, anim::referenced(*h)) << k;
        }
    }
}

TEST(AnimTrackSegment, RemapOfGroupsSharingANode)
{
    // Two groups on one node, and a cache of the node. Old groups from
    // another segment all move to the first new name; when the old groups
    // are the segment's own, the second group is looked up among the nodes
    // as the first one's move left them, and so is the cache after both.
    SmallScene s;
    new Group(&s.scene, "Gang.1");
    new Group(&s.scene, "Gang.2");
    struct Case {
        bool ownGroups;
        const char *first, *second, *cache;
    } cases[] = {
        {false, "Gang.1", "Gang.1", "Gang.1"},
        {true, "Gang.1", "Gang.2", "Gang"},
    };
    for (const Case& c : cases) {
        AnimPose source(&s.scene, nullptr), copy(&s.scene, nullptr);
        for (AnimPose* pose : {&source, &copy}) {
            pose->addGroup("Gang");
            pose->addGroup("Gang");
        }
        copy.addElementCache()->setGroupNode(s.group);
        GrowArray<const char*> newNodes;
        newNodes.append("Gang.1");
        newNodes.append("Gang.2");
        GrowArray<NamedObject*> none;
        copy.remapReferences(source, none, none, (c.ownGroups ? copy : source).groups(), newNodes);
        EXPECT_STREQ(c.first, copy.groups()[0]->groupNodeName().name()) << c.ownGroups;
        EXPECT_STREQ(c.second, copy.groups()[1]->groupNodeName().name()) << c.ownGroups;
        EXPECT_STREQ(c.cache, copy.elementCaches()[0]->groupName().name()) << c.ownGroups;
    }
}
