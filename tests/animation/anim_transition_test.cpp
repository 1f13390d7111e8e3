// Transitions: the order of their block, the lines read and dropped, the
// refused version, the launch order of every launch type over five objects
// (one inside a group) with a selection, the repair of a kept order, and the
// launch order a copy takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_transition.h"
#include "foundation/system_utils.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"
#include "ui/text_table.h"
#include "ui/ui_text_catalogue.h"

using anim_fixtures::block;
using anim_fixtures::readBlock;

namespace {

using Order = std::vector<int32_t>;

Order orderOf(const AnimTransition& t)
{
    return Order(t.launchOrder.begin(), t.launchOrder.end());
}

// Five objects with known boxes, the fifth inside the group node "G", and
// a transition whose caches are A, B, C, D, E and G (E never launches: it
// moves with G). The boxes put two pairs within 0.01 of each other on each
// axis so that every tie rule decides against the plain sort:
//   A x [0, 2.995]   y [0, 1]
//   B x [2, 3]       y [5, 6]
//   C x [-4, -3]     y [4.995, 5.995]
//   D x [1.995, 7]   y [-3, -2]
//   E x [10, 11]     y [2, 3]   (G's box)
struct LaunchScene {
    SceneX scene;
    ObjectP* objects[5];
    Group* g = new Group(&scene, "G");
    AnimTransition t{&scene, nullptr};

    LaunchScene()
    {
        const double boxes[5][4] = {
            {0, 2.995, 0, 1}, {2, 3, 5, 6}, {-4, -3, 4.995, 5.995}, {1.995, 7, -3, -2}, {10, 11, 2, 3},
        };
        const char* names[5] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; ++i) {
            objects[i] = new ObjectP(&scene, names[i]);
            objects[i]->storedMesh().addVertex(Vec3(boxes[i][0], boxes[i][2], 0));
            objects[i]->storedMesh().addVertex(Vec3(boxes[i][1], boxes[i][3], 1));
            objects[i]->markDirty(ObjectP::kRefreshDerived);
            t.addElementCache()->setObject(objects[i]);
        }
        t.addElementCache()->setGroupNode(g);
        t.addGroup("G")->addMember(objects[4]);
    }

    Order build(int32_t launchType, int32_t seed = 7)
    {
        t.sequence.launchType = launchType;
        t.sequence.launchSeed = seed;
        t.buildLaunchOrder();
        return orderOf(t);
    }
};

// The shuffle as the launch order takes it: the generator started from
// seed + 1, then position i swaps with i - k, k drawn from 0..i.
Order shuffled(Order entries, int32_t seed)
{
    seededRandom(seed + 1);
    for (size_t i = 1; i < entries.size(); ++i) {
        size_t k = static_cast<size_t>(seededRandom(0) * double(i + 1));
        if (k != 0)
            std::swap(entries[i], entries[i - k]);
    }
    return entries;
}

// The catalogue uiText reads while a test runs.
const qvTextTable* testCatalogue = nullptr;
const qvTextTable* testCatalogueSource() { return testCatalogue; }

}  // namespace

TEST(AnimTransition, BlockOrderAndDroppedLines)
{
    SceneX scene;
    new ObjectP(&scene, "Cube");
    AnimTransition t(&scene, nullptr);
    EXPECT_EQ(1, t.segmentKind());
    EXPECT_EQ(4, t.versionMajor());
    // The nested blocks and lines in another order than they are written.
    ASSERT_EQ(0, readBlock(t, "begin AnimTransition\n"
                              "animVersion \"4.2\"\nframeStart 3\nframeEnd 12\n"
                              "begin AnimVis\nend AnimVis\n"
                              "launchOrder 2\nanimateTextBy 5\n"
                              "begin AnimSequenceParams\nlaunchType \"Selection\"\nend AnimSequenceParams\n"
                              "doAutoSmooth 4\nlaunchOrder -1\n"
                              "begin AnimPathAction\nend AnimPathAction\n"
                              "begin AnimSmoothingParams\nstartSmooth 5\nend AnimSmoothingParams\n"
                              "begin AnimElementCache\nobject \"Cube\"\nend AnimElementCache\n"
                              "begin AnimPath\nbowAmount 50\nend AnimPath\n"
                              "launchOrder 7\ndescription \"moves\"\n"
                              "end AnimTransition\n"));
    EXPECT_EQ(1, t.modified);
    EXPECT_EQ(10, t.frameCount());
    EXPECT_EQ(1, t.doAutoSmooth);
    EXPECT_EQ(Order({2, -1, 7}), orderOf(t));  // taken as they come
    EXPECT_EQ(5.0, t.smoothing.startSmooth);
    EXPECT_NEAR(0.757877, t.path.curve().points[1].y, 5e-7);  // the curve is built at the path's end

    const std::string text = block(t);
    EXPECT_EQ(std::string::npos, text.find("animateTextBy"));
    const char* inOrder[] = {
        " animVersion \"4.2\"\n", " frameStart 3.000000\n", " frameEnd 12.000000\n",
        " description \"moves\"\n", " begin AnimElementCache\n", " begin AnimPath\n",
        " launchOrder 2\n", " launchOrder -1\n", " launchOrder 7\n", " doAutoSmooth 1\n",
        " begin AnimSmoothingParams\n", " begin AnimSequenceParams\n", " begin AnimPathAction\n",
        " begin AnimVis\n", "end AnimTransition\n",
    };
    size_t at = 0;
    for (const char* line : inOrder) {
        size_t found = text.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << text;
        at = found;
    }
    // Written back, the block reads into the same bytes.
    AnimTransition again(&scene, nullptr);
    ASSERT_EQ(0, readBlock(again, text));
    EXPECT_EQ(text, block(again));

    // An unknown nested tag fails the block.
    AnimTransition odd(&scene, nullptr);
    EXPECT_EQ(-1, readBlock(odd, "begin AnimTransition\nbegin AnimPose\nend AnimPose\nend AnimTransition\n"));
}

TEST(AnimTransition, NewerVersionsAreRefusedWithTheCatalogueText)
{
    const std::string newer = "begin AnimTransition\nanimVersion 4.5\nframeStart 9\nend AnimTransition\n";
    SceneX scene;
    for (bool withTable : {false, true}) {
        resetWindowLayer();
        scriptAnswer(IDOK);
        qvTextTable table;
        table.addText(263, "Too new for us.");
        testCatalogue = withTable ? &table : nullptr;
        TextCatalogueSource previous = setTextCatalogueSource(testCatalogueSource);
        AnimTransition t(&scene, nullptr);
        EXPECT_EQ(-1, readBlock(t, newer));
        ASSERT_EQ(1u, messageBoxRecords().size());
        EXPECT_EQ(withTable ? "Too new for us."
                            : "The animation information in this file is incompatible with this version of the "
                              "software.",
                  messageBoxRecords()[0].text);
        EXPECT_EQ(4, t.versionMajor());
        EXPECT_EQ(0, t.frameStart());
        setTextCatalogueSource(previous);
    }
}

TEST(AnimTransition, LaunchOrderOfEveryType)
{
    using S = AnimSequenceParams;
    LaunchScene s;
    // Only the launchable caches, the grouped object (index 4) never.
    struct Case {
        int32_t type;
        Order order;
    } cases[] = {
        {S::Birth, {0, 1, 2, 3, 5}},     {S::RevBirth, {5, 3, 2, 1, 0}},  {10199, {0, 1, 2, 3, 5}},
        {S::TopBottom, {2, 1, 5, 0, 3}}, {S::BottomTop, {3, 0, 5, 1, 2}}, {S::LeftRight, {2, 0, 1, 3, 5}},
        {S::RightLeft, {5, 3, 0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order, s.build(c.type)) << c.type;
    // Regrouping put the grouped object under its group node.
    EXPECT_EQ(s.g, s.objects[4]->parent());

    // The selection: its launchable entries first (the group by its node),
    // then the rest in cache order; reversed, from the last of each.
    for (NamedObject* picked : {static_cast<NamedObject*>(s.objects[3]), static_cast<NamedObject*>(s.g),
                                static_cast<NamedObject*>(s.objects[4]), static_cast<NamedObject*>(s.objects[1])})
        s.scene.addToSelection(picked);
    ASSERT_EQ(4, s.scene.selectionCount());
    s.t.launchOrder.count = 0;
    EXPECT_EQ(Order({3, 5, 1, 0, 2}), s.build(S::Selection));
    s.t.launchOrder.count = 0;
    EXPECT_EQ(Order({1, 5, 3, 2, 0}), s.build(S::RevSelection));

    // Random: a seed of 2 or more gives the same shuffle every time.
    Order first = s.build(S::Random, 7);
    EXPECT_EQ(shuffled({0, 1, 2, 3, 5}, 7), first);
    EXPECT_NE(Order({0, 1, 2, 3, 5}), first);
    EXPECT_EQ(first, s.build(S::Random, 7));
    EXPECT_EQ(7, s.t.sequence.launchSeed);
    EXPECT_NE(first, s.build(S::Random, 8));
}

TEST(AnimTransition, LaunchSeedsOfOneOrLessTakeTheClock)
{
    using S = AnimSequenceParams;
    for (int32_t seed : {0, 1, -5}) {
        resetWindowLayer();
        Sleep(86400);
        LaunchScene s;
        Order order = s.build(S::Random, seed);
        const int32_t tick = int32_t(GetTickCount());
        EXPECT_EQ(tick, s.t.sequence.launchSeed) << seed;
        EXPECT_EQ(shuffled({0, 1, 2, 3, 5}, tick), order) << seed;
        EXPECT_NE(std::string::npos, block(s.t).find(" launchSeed " + std::to_string(tick) + "\n"));
        // The seed now holds: the next build gives the same order.
        Sleep(10);
        EXPECT_EQ(order, s.build(S::Random, s.t.sequence.launchSeed));
    }
}

TEST(AnimTransition, KeptSelectionOrdersAreRepaired)
{
    using S = AnimSequenceParams;
    LaunchScene s;
    struct Case {
        int32_t type;
        Order kept, built;
    } cases[] = {
        // A sound kept order stays.
        {S::Selection, {3, 0, 5, 2, 1}, {3, 0, 5, 2, 1}},
        // Out of range, the grouped object and repeats go; the missing
        // launchable caches follow in cache order (from the last reversed).
        {S::Selection, {9, 2, -1, 4, 2, 5}, {2, 5, 0, 1, 3}},
        {S::RevSelection, {9, 2, -1, 4, 2, 5}, {2, 5, 3, 1, 0}},
        // Any other type builds afresh.
        {S::Random, {3, 0, 5, 2, 1}, shuffled({0, 1, 2, 3, 5}, 7)},
        {S::Birth, {4, 4}, {0, 1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        s.t.launchOrder.count = 0;
        for (int32_t entry : c.kept)
            s.t.launchOrder.append(entry);
        EXPECT_EQ(c.built, s.build(c.type)) << c.type;
    }
}

TEST(AnimTransition, CopiesFitTheLaunchOrderToTheirCaches)
{
    LaunchScene s;
    s.t.path.bowAmount = 0.1;
    s.t.sequence.launchSeed = 33;
    s.t.doAutoSmooth = 1;
    s.t.stateBytes[0] = 2;
    s.t.setDescription("copied");
    s.t.setFrameRange(5, 20);

    // Six caches: the order takes six entries.
    struct Case {
        Order source, copied;
    } cases[] = {
        {{5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {{3, 1}, {3, 1, 2, 3, 4, 5}},
        {{}, {0, 1, 2, 3, 4, 5}},
        // More: the entries that are indices here, in order; the positions
        // past them take their own index.
        {{9, -1, 4, 0, 2, 7, 1, 3}, {4, 0, 2, 1, 3, 5}},
        {{1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        s.t.launchOrder.count = 0;
        for (int32_t entry : c.source)
            s.t.launchOrder.append(entry);
        AnimTransition copy(&s.scene, nullptr);
        copy.copyFrom(s.t);
        EXPECT_EQ(c.copied, orderOf(copy));
    }

    // A copy into another scene binds by name and writes as the source does.
    s.t.launchOrder.count = 0;
    for (int32_t entry : {5, 4, 3, 2, 1, 0})
        s.t.launchOrder.append(entry);
    SceneX other;
    for (const char* name : {"A", "B", "C", "D", "E"})
        new ObjectP(&other, name);
    AnimTransition copy(&other, nullptr);
    copy.copyFrom(s.t);
    EXPECT_EQ(block(s.t), block(copy));
    EXPECT_EQ(other.findObject("C"), copy.elementCaches()[2]->object());
    EXPECT_NE(nullptr, other.findGroup("G"));
    EXPECT_EQ(double(0.1f), copy.path.bowAmount);  // the path copies in single precision

    // assign copies everything and marks the copy modified; copyContents
    // keeps the frames and clears the state bytes.
    AnimTransition assigned(&s.scene, nullptr);
    ASSERT_EQ(0, assigned.assign(0, s.t));
    EXPECT_EQ(1, assigned.modified);
    EXPECT_EQ(5, assigned.frameStart());
    EXPECT_EQ(2, assigned.stateBytes[0]);
    AnimTransition contents(&s.scene, nullptr);
    contents.setFrameRange(40, 2);
    ASSERT_EQ(0, contents.copyContents(s.t));
    EXPECT_EQ(40, contents.frameStart());
    EXPECT_EQ(0, contents.stateBytes[0]);
    EXPECT_EQ(33, contents.sequence.launchSeed);
    EXPECT_STREQ("copied", contents.description());
    EXPECT_EQ(6, contents.launchOrder.count);
    // Onto itself nothing changes.
    s.t.modified = 0;
    EXPECT_EQ(0, s.t.copyContents(s.t));
    EXPECT_EQ(0, s.t.modified);
    EXPECT_EQ(2, s.t.stateBytes[0]);
}
