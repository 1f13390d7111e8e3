// Profile sequences: the profile chosen per frame under every cycle option,
// the RANDOMIZE table, the engine-wide frames, the switch bump, the slots
// through the current profile, sequences that name themselves, copies of
// their names, and the keyword block.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "objects/profile_m.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// A scene with profiles p0 .. p(n-1) and a sequence "seq" naming them.
struct Sequence {
    // The scene is a member, so it lives as long as the sequence and the profiles registered in
    // it.
    SceneX scene;
    ProfileM* seq;
    std::vector<ProfileL*> profiles;

    explicit Sequence(int n, int32_t option = ProfileM::kLoop, int32_t perProfile = 1)
    {
        // The frame limit and the current frame are shared by all sequences, so they are reset
        // here to keep one test's frames out of the next. Constructing a second Sequence resets
        // them for the first one too.
        ProfileM::setFrameLimit(1000);
        ProfileM::setCurrentFrame(0);
        seq = new ProfileM(&scene, "seq");
        for (int i = 0; i < n; ++i) {
            std::string name = "p" + std::to_string(i);
            auto* p = new ProfileL(&scene, name.c_str());
            // Each square has its own place and size, so bounds tell the profiles apart: p1 starts
            // at x = 10 with side 2 and spans 10 to 12.
            p->curveSet()->outlines.append(square(i * 10.0, 0, 1.0 + i));
            profiles.push_back(p);
            seq->appendProfileName(name.c_str());
        }
        seq->setCycleOption(option);
        seq->setFramesPerProfile(perProfile);
    }

    // Steps the shared frame from 0 upwards and collects the index chosen at each one; -1 means
    // that no profile is shown. Frames must stay below the frame limit, since setCurrentFrame
    // ignores the others and the previous index would be repeated. The last frame stays current
    // afterwards.
    std::vector<int32_t> indices(int32_t frames)
    {
        std::vector<int32_t> out;
        for (int32_t f = 0; f < frames; ++f) {
            ProfileM::setCurrentFrame(f);
            out.push_back(seq->currentIndex());
        }
        return out;
    }
};

}  // namespace

TEST(ProfileSequence, ChoosesTheProfileOfEachFrame)
{
    // The position in shown is the frame. With 2 frames per profile, frame 6 falls on step 3 of 3
    // profiles: PLAY_ONCE gives -1 there, while the holding option stays on 2. Ping-pong over 4
    // profiles repeats after 6 frames, because the end profiles are not shown twice. Before the
    // start frame the first profile of the chosen direction is shown, or -1 when showBeforeStart
    // is 0.
    struct Case {
        int n;
        int32_t option, perProfile, start, showBefore;
        std::vector<int32_t> shown;
    } cases[] = {
        {3, ProfileM::kLoop, 1, 0, 1, {0, 1, 2, 0, 1, 2}},
        {3, ProfileM::kPlayOnce, 2, 0, 1, {0, 0, 1, 1, 2, 2, -1, -1}},
        {3, ProfileM::kPlayThenHold, 2, 0, 1, {0, 0, 1, 1, 2, 2, 2, 2}},
        {3, ProfileM::kReversePlayThenHold, 2, 0, 1, {2, 2, 1, 1, 0, 0, 0, 0}},
        {3, ProfileM::kReversePlayOnce, 1, 0, 1, {2, 1, 0, -1}},
        {4, ProfileM::kPingPong, 1, 0, 1, {0, 1, 2, 3, 2, 1, 0, 1}},
        {4, ProfileM::kReverseLoop, 1, 0, 1, {3, 2, 1, 0, 3}},
        {3, ProfileM::kLoop, 1, 3, 1, {0, 0, 0, 0, 1, 2, 0}},
        {3, ProfileM::kReverseLoop, 1, 3, 1, {2, 2, 2, 2, 1, 0}},
        {3, ProfileM::kLoop, 1, 3, 0, {-1, -1, -1, 0, 1}},
        // Settings the computation cannot divide by: counts below 1 act as 1,
        // one profile ping-pongs on itself, no names select nothing.
        {3, ProfileM::kLoop, 0, 0, 1, {0, 1, 2, 0}},
        {3, ProfileM::kLoop, -4, 0, 1, {0, 1, 2, 0}},
        {1, ProfileM::kPingPong, 1, 0, 1, {0, 0, 0, 0}},
        {0, ProfileM::kLoop, 1, 0, 1, {-1, -1}},
        {0, ProfileM::kPingPong, 0, 0, 1, {-1, -1}},
        {0, ProfileM::kRandomize, 0, 2, 1, {-1, -1, -1}},
        {3, 9, 1, 0, 1, {-1, -1}},
    };
    for (const Case& c : cases) {
        // A new Sequence for every row also resets the shared frame and limit.
        Sequence s(c.n, c.option, c.perProfile);
        s.seq->setStartFrame(c.start);
        s.seq->setShowBeforeStart(c.showBefore);
        EXPECT_EQ(s.indices(int32_t(c.shown.size())), c.shown) << c.n << " " << c.option << " " << c.perProfile;
    }
}

TEST(ProfileSequence, RandomizeShowsEveryProfileOncePerBlockInRunsFixedByTheSeed)
{
    const int n = 4, p = 3;
    Sequence s(n, ProfileM::kRandomize, p);
    // The limit is set after the constructor, which resets it to 1000, and before the seed, so
    // that the table is built with 60 entries.
    ProfileM::setFrameLimit(60);
    s.seq->setRandomSeed(17);
    std::vector<int32_t> first = s.indices(60);
    // This refers to the sequence's own table, so later reads through it see the table as rebuilt
    // for the current seed.
    const GrowArray<int32_t>& table = s.seq->randomTable();
    ASSERT_EQ(table.count, 60);  // five blocks of twelve
    for (int b = 0; b < 60; b += n * p) {
        std::set<int32_t> seen;
        // One block is 4 * 3 = 12 entries. Each run of 3 must hold a single index, and the 4 runs
        // of a block must hold 4 different ones, so every block is a permutation of the profiles.
        for (int run = b; run < b + n * p; run += p) {
            for (int k = 1; k < p; ++k)
                EXPECT_EQ(table[run + k], table[run]) << run;
            seen.insert(table[run]);
        }
        EXPECT_EQ(seen.size(), size_t(n)) << b;
    }
    // Another seed: another table; the same seed again: the same one.
    s.seq->setRandomSeed(18);
    EXPECT_NE(s.indices(60), first);
    s.seq->setRandomSeed(17);
    EXPECT_EQ(s.indices(60), first);
    // Before the start: the entry at the start frame.
    s.seq->setStartFrame(7);
    ProfileM::setCurrentFrame(2);
    // The lookup uses the start frame 7 and not the current frame 2, so the picture stands still
    // until the start.
    EXPECT_EQ(s.seq->currentIndex(), table[7]);
    // A changed frame count rebuilds it at once.
    s.seq->setFramesPerProfile(1);
    // No currentIndex() call comes in between, so the setter itself must have rebuilt the table.
    EXPECT_EQ(s.seq->randomTable().count, 60);
    EXPECT_NE(s.seq->randomTable()[1], -1);
}

TEST(ProfileSequence, RandomTableIsBoundedAndReadCyclically)
{
    Sequence s(2, ProfileM::kRandomize, 1);
    ProfileM::setFrameLimit(INT32_MAX);
    s.seq->setRandomSeed(1);  // built again under the new limit
    ProfileM::setCurrentFrame(0);
    s.seq->currentIndex();
    const GrowArray<int32_t>& table = s.seq->randomTable();
    // The table would need one entry per frame up to the limit; kMaxRandomTable caps it, and later
    // frames wrap around.
    ASSERT_EQ(table.count, ProfileM::kMaxRandomTable);
    const int32_t past = ProfileM::kMaxRandomTable * 3 + 5;
    // The frame is accepted only because the limit is INT32_MAX. Three full tables plus 5 leave
    // entry 5.
    ProfileM::setCurrentFrame(past);
    EXPECT_EQ(s.seq->currentIndex(), table[5]);
    // A table built under a smaller limit, read past its end after the limit grew.
    Sequence small(3, ProfileM::kRandomize, 2);
    // The constructor of small has just put the limit back to 1000, so the lower limit must follow
    // it. The seed then rebuilds the table with 6 entries.
    ProfileM::setFrameLimit(6);
    small.seq->setRandomSeed(1);
    small.seq->currentIndex();
    ASSERT_EQ(small.seq->randomTable().count, 6);
    // The limit is raised first, or frame 40 would be ignored. Raising it does not rebuild the
    // table, so the lookup wraps: 40 % 6 is entry 4.
    ProfileM::setFrameLimit(100);
    ProfileM::setCurrentFrame(40);
    EXPECT_EQ(small.seq->currentIndex(), small.seq->randomTable()[40 % 6]);
}

TEST(ProfileSequence, EngineWideFramesAndTheStartFrameLine)
{
    ProfileM::setFrameLimit(30);
    ProfileM::setCurrentFrame(4);
    // Valid frames run from 0 to the limit minus 1, so 30 itself is refused, and a refused frame
    // leaves the current one as it was.
    for (int32_t ignored : {-1, 30, 31})
        ProfileM::setCurrentFrame(ignored);
    EXPECT_EQ(ProfileM::currentFrame(), 4);

    SceneX scene;
    auto* seq = new ProfileM(&scene, "seq");
    // The rows share one sequence and depend on their order. Each line sets the limit to its value
    // plus 1 and stores the start only if it fits: 12 gives limit 13. For INT32_MAX the addition
    // would overflow, so the limit stays at INT32_MAX and the start remains 12.
    struct Case {
        const char* line;
        int32_t limit, start;
    } cases[] = {
        {"startFrame 12", 13, 12},
        {"startFrame -3", -2, 12},  // not stored; the limit is still set
        {"startFrame 2147483647", INT32_MAX, 12},
        {"startFrame 5", 6, 5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fixtures::readKeywordLines(*seq, c.line), 0) << c.line;
        EXPECT_EQ(ProfileM::frameLimit(), c.limit) << c.line;
        EXPECT_EQ(seq->startFrame(), c.start) << c.line;
    }
    // The last row left the limit at 6, so 5 is the highest start frame accepted.
    EXPECT_EQ(seq->setStartFrame(6), -1);
    EXPECT_EQ(seq->setStartFrame(0), 0);
}

TEST(ProfileSequence, SlotsActOnTheCurrentProfileAndASwitchBumpsItOnce)
{
    Sequence s(2);
    ProfileL* a = s.profiles[0];
    ProfileL* b = s.profiles[1];
    // The query itself performs the switch: the choice goes from none to p0, which raises that
    // profile's counter from 1 to 2.
    EXPECT_EQ(s.seq->currentProfile(), a);
    EXPECT_EQ(a->changeCounter(), 2);  // the switch from none
    EXPECT_EQ(s.seq->changeCounter(), 2);
    EXPECT_EQ(a->changeCounter(), 2);  // not again while it stays
    ProfileM::setCurrentFrame(1);
    // Setting the frame changes nothing by itself; this first query on frame 1 makes the switch to
    // p1.
    EXPECT_EQ(s.seq->curveSet(), b->curveSet());
    EXPECT_EQ(b->changeCounter(), 2);
    int32_t counter = 0;
    EXPECT_EQ(s.seq->buildOutline(0.1, 30, &counter), &b->builtOutline());
    // The switch brought p1 to 2, and its first build adds one more.
    EXPECT_EQ(counter, 3);
    OutlineBounds box;
    s.seq->outlineBounds(&box);
    EXPECT_EQ(box.x.min, 10);
    EXPECT_EQ(box.x.max, 12);
    // Leaving a profile does not bump it.
    EXPECT_EQ(a->changeCounter(), 2);

    // A name bound to nothing shows nothing.
    SceneX scene;
    auto* lonely = new ProfileM(&scene, "lonely");
    lonely->appendProfileName("ghost");
    // The index is chosen from the number of names, before the name is looked up. A valid index
    // therefore does not guarantee a profile, and callers have to check for null.
    EXPECT_EQ(lonely->currentIndex(), 0);
    EXPECT_EQ(lonely->currentProfile(), nullptr);
    EXPECT_EQ(lonely->changeCounter(), 0);
    EXPECT_EQ(lonely->bumpChangeCounter(), 0);
    EXPECT_EQ(lonely->curveSet(), nullptr);
    EXPECT_EQ(lonely->buildOutline(0.1, 30), nullptr);
    lonely->outlineBounds(&box);
    // The box still held p1's bounds, so the zeros were really written.
    EXPECT_EQ(box.x.min, 0);
    EXPECT_EQ(box.y.max, 0);
}

TEST(ProfileSequence, ASequenceNamingItselfIsWalkedOnce)
{
    Sequence s(1);
    s.seq->appendProfileName("seq");
    auto* other = new ProfileM(&s.scene, "other");
    other->appendProfileName("seq");
    // This closes two loops: seq names itself, and it names other, which names seq. Every walk
    // through the names has to notice a sequence it is already inside.
    s.seq->appendProfileName("other");
    s.scene.markUsed(true);
    EXPECT_TRUE(s.profiles[0]->mark);

    // Frames that choose the sequence itself, or the one that names it back.
    for (int32_t frame : {1, 2}) {
        ProfileM::setCurrentFrame(frame);
        // At frame 1 the sequence picks itself; at frame 2 it picks other, whose only name leads
        // back. Both must end with the results of an empty choice instead of recursing without
        // end.
        EXPECT_EQ(s.seq->changeCounter(), 0) << frame;
        EXPECT_EQ(s.seq->curveSet(), nullptr) << frame;
        EXPECT_EQ(s.seq->buildOutline(0.1, 30), nullptr) << frame;
        // Nothing is checked here except that the call returns.
        s.seq->bumpChangeCounter();
    }

    for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SceneX target;
        auto* copy = new ProfileM(&target, *s.seq, mode);
        ASSERT_EQ(copy->profileNameCount(), 3);
        // The copy may receive a new name, and its reference to itself has to follow that name.
        EXPECT_STREQ(copy->profileName(1), copy->name()) << mode;  // still itself
        auto* otherCopy = dynamic_cast<ProfileM*>(target.findProfile(copy->profileName(2)));
        // Mode 5 does not bring the named profiles along, so other may be absent from the target.
        if (mode != 5) {
            ASSERT_NE(otherCopy, nullptr) << mode;
            EXPECT_STREQ(otherCopy->profileName(0), copy->name()) << mode;
        }
    }
    SceneX target;
    auto* held = new ProfileM(&target, "seq");
    held->assign(*s.seq);
    EXPECT_STREQ(held->profileName(1), "seq");
    // Assigning to an existing sequence resolves the self-reference to that object and does not
    // add a second one.
    EXPECT_EQ(target.findProfile("seq"), held);
}

TEST(ProfileSequence, CopiesRebuildTheNamesByNamingMode)
{
    Sequence s(2);
    s.seq->appendProfileName("ghost");
    s.seq->setShowBeforeStart(0);
    s.seq->setStartFrame(3);
    s.seq->setRandomSeed(9);

    SceneX same;
    auto* named = new ProfileM(&same, "named", *s.seq);
    EXPECT_EQ(named->profileNameCount(), 3);
    EXPECT_EQ(named->startFrame(), 3);
    EXPECT_EQ(named->showBeforeStart(), 0);
    // A copy starts with no profile chosen, so its first query counts as a switch.
    EXPECT_EQ(named->lastIndex(), -1);

    struct Case {
        int32_t mode;
        const char* first;  // the name p0 becomes in a target that already holds a ProfileI "p0"
        bool copiedOver;
    } cases[] = {{0, "p0.1", false}, {1, "p0", false}, {2, "p0.1", false}, {3, "p0", false}, {5, "p0", false}};
    for (const Case& c : cases) {
        SceneX target;
        auto* mine = new ProfileI(&target, "p0");
        auto* copy = new ProfileM(&target, *s.seq, c.mode);
        EXPECT_STREQ(copy->profileName(0), c.first) << c.mode;
        // The source's third name was bound to nothing, and in every mode listed here it turns
        // into the default name.
        EXPECT_STREQ(copy->profileName(2), "defaultProfileI") << c.mode;
        EXPECT_EQ(copy->startFrame(), 3);
        EXPECT_EQ(copy->randomSeed(), 9);
        EXPECT_EQ(copy->randomTable().count, 0);
        if (c.mode == 0) {
            // Another class under the name: it keeps the name, and a new copy
            // of a name of its own joins the scene's profiles.
            EXPECT_EQ(target.findProfile("p0"), mine);
            NamedObject* made = target.findProfile("p0.1");
            ASSERT_NE(made, nullptr);
            EXPECT_STREQ(made->className(), "ProfileL");
            const GrowArray<NamedObject*>& listed = *target.childList(kKindProfile);
            EXPECT_NE(std::find(listed.begin(), listed.end(), made), listed.end());
        }
        // Nothing in the target clashes with p1, so it shows plainly whether a mode copies the
        // named profiles.
        bool p1Made = target.findProfile("p1") != nullptr;
        EXPECT_EQ(p1Made, c.mode != 5) << c.mode;
    }

    // The merge's two forms: settings copied, showBeforeStart and the table kept.
    SceneX target;
    auto* mineL = new ProfileL(&target, "p0");
    auto* held = new ProfileM(&target, "seq");
    held->setShowBeforeStart(1);
    // Settings such as the start frame are taken over, but a profile of the same name in the
    // target keeps its own content.
    held->assignKeepingExisting(*s.seq);
    EXPECT_EQ(held->showBeforeStart(), 1);
    EXPECT_EQ(held->startFrame(), 3);
    EXPECT_EQ(target.findProfile("p0"), mineL);
    EXPECT_EQ(mineL->curveSet()->outlineCount(), 0);  // kept as it was
    held->assign(*s.seq);
    // The object stays the same and only its content is replaced, so pointers to it remain valid.
    EXPECT_EQ(target.findProfile("p0"), mineL);
    EXPECT_EQ(mineL->curveSet()->outlineCount(), 1);  // received the source's curves
}

TEST(ProfileSequence, BlockRoundTrips)
{
    Sequence s(2, ProfileM::kPingPong, 3);
    s.seq->setStartFrame(2);
    s.seq->setRandomSeed(7);
    s.seq->setShowBeforeStart(0);
    std::string text = blockText(*s.seq, &s.scene);
    // The frames per profile are written under the keyword changeCounter, and the cycle option is
    // written as a word.
    EXPECT_EQ(plainLines(text), "begin ProfileM\nname \"seq\"\nstartFrame 2\nchangeCounter 3\n"
                                "cycleOption \"PING_PONG\"\nrandomSeed 7\nshowBeforeStart 0\n"
                                "profileName \"p0\"\nprofileName \"p1\"\nend ProfileM\n");
    SceneX other;
    ASSERT_EQ(readChildren(other, text), 0);
    // Reading startFrame 2 sets the shared limit to 3, replacing the 1000 of the constructor.
    EXPECT_EQ(ProfileM::frameLimit(), 3);
    auto* back = dynamic_cast<ProfileM*>(other.findProfile("seq"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(blockText(*back, &other), text);

    // Lower case and quotes are both accepted. The last row shows that an unknown word is no error
    // and gives 3, the value of loop, instead of keeping the 1 from the row before.
    struct Case {
        const char* word;
        int32_t option;
    } words[] = {{"RANDOMIZE", 5}, {"REVERSE_PLAY_THEN_HOLD", 7}, {"loop", 3}, {"\"PLAY_ONCE\"", 1}, {"FAST", 3}};
    for (const Case& w : words) {
        ASSERT_EQ(fixtures::readKeywordLines(*back, std::string("cycleOption ") + w.word), 0);
        EXPECT_EQ(back->cycleOption(), w.option) << w.word;
    }
    // Frames per profile below 1 is written as read.
    ASSERT_EQ(fixtures::readKeywordLines(*back, "changeCounter -2"), 0);
    // The lower bound of 1 applies only when a frame is computed; the stored value keeps its sign,
    // so that a block survives reading and writing unchanged.
    EXPECT_NE(plainLines(blockText(*back, &other)).find("changeCounter -2\n"), std::string::npos);
    // The closing line must name the block's own class.
    EXPECT_EQ(fixtures::readKeywordLines(*back, "end ProfileT"), -1);
}
