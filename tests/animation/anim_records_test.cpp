// The small keyword records of a pose: visibility fades, pose settings and
// path actions (their words, defaults, copies and seeds), the version check
// they share with the segments, and the 0..360 form of angles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "animation/anim_keywords.h"
#include "animation/anim_path_action.h"
#include "animation/anim_pose_settings.h"
#include "animation/anim_vis.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

namespace {

// The record's lines after reading lines into a fresh one.
template <class Record>
std::string readAndWrite(const std::string& lines, Record& record)
{
    // A failed read is only recorded, so the text is still returned and the table row goes on to
    // be compared. The record belongs to the caller, who can look at its fields afterwards as well
    // as at the text.
    EXPECT_EQ(0, fixtures::readKeywordLines(record, lines)) << lines;
    return fixtures::plainLines(fixtures::keywordLines(record));
}

// Matches a whole line only: the added leading newline lets the first line match, and the closing
// one keeps "moveXYZ 1" from matching "moveXYZ 10". The last line of text must therefore end in a
// newline too.
bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(AnimVis, WordsAndFactors)
{
    struct Case {
        const char* lines;
        const char* written;  // the visType line
        // The names are percentages of the window, while fadeFactor takes a fraction: at25 is
        // compared with fadeFactor(0.25).
        double at0, at25, at100;
    } cases[] = {
        {"", "visType On", 1, 1, 1},
        {"visType FadeOff", "visType FadeOff", 1, 0.75, 0},
        {"visType FadeOn", "visType FadeOn", 0, 0.25, 1},
        {"visType Off", "visType Off", 0, 0, 0},
        {"visType fadeoff", "visType On", 1, 1, 1},  // compared exactly
        {"animVersion 9.9 visType \"FadeOn\"", "visType FadeOn", 0, 0.25, 1},
    };
    for (const Case& c : cases) {
        AnimVis vis;
        std::string text = readAndWrite(c.lines, vis);
        EXPECT_TRUE(hasLine(text, c.written)) << c.lines << "\n" << text;
        // The window 0..100 of the owner's progress, unclamped.
        EXPECT_DOUBLE_EQ(c.at0, vis.fadeFactor(0.0)) << c.lines;
        EXPECT_DOUBLE_EQ(c.at25, vis.fadeFactor(0.25)) << c.lines;
        EXPECT_DOUBLE_EQ(c.at100, vis.fadeFactor(1.0)) << c.lines;
        EXPECT_EQ(0.0, vis.startTime);
        EXPECT_EQ(100.0, vis.endTime);
    }
    // A code without a word counts as fully visible and is written as "On", so writing and reading
    // it back loses the 7.
    AnimVis odd;
    odd.visType = 7;
    EXPECT_EQ(1.0, odd.fadeFactor(0.3));
    EXPECT_TRUE(hasLine(fixtures::plainLines(fixtures::keywordLines(odd)), "visType On"));
    EXPECT_EQ(-1, fixtures::readText(&odd, "visType", "vis_cut.txt"));  // no word at all
}

TEST(AnimPoseSettings, ReadingTable)
{
    // Each row names one line that must appear in the output. distributeParam2 sets
    // distributeParam2b a full turn away: 30 gives 30 - 360 = -330, and -30 gives -30 + 360 = 330.
    // A distributeParam2b that follows replaces that value, and -10000 leaves the default of 360.
    struct Case {
        const char* lines;
        const char* written;
    } cases[] = {
        {"", "distributeParam2b 360.000000"},
        {"distributeParam2b -10000", "distributeParam2b 360.000000"},
        {"distributeParam2 30", "distributeParam2b -330.000000"},
        {"distributeParam2 -30", "distributeParam2b 330.000000"},
        {"distributeParam2 30 distributeParam2b 12", "distributeParam2b 12.000000"},
        {"distributeType \"Circle\"", "distributeType \"CircleZ\""},
        {"distributeType \"Sphere\"", "distributeType \"Sphere\""},
        {"distributeType \"Spiral\"", "distributeType \"None\""},
        {"distributeMenu1 \"YAxis\"", "distributeMenu1 \"YAxis\""},
        {"distributeMenu1 \"xaxis\"", "distributeMenu1 \"XAxis\""},
        {"moveToCenter \"False\"", "moveToCenter \"true\""},
        {"moveToCenter \"false\"", "moveToCenter \"false\""},
        {"distributeCheck1 0 moveXYZ 4", "moveXYZ 1"},
        {"spread oops", "spread 0.000000"},  // a number that does not parse stores nothing
        {"shuffleSeed -12 shuffleType on", "shuffleType 1"},
        {"animVersion 7.0 globalScale 1 2 3", "globalScale 1.000000 2.000000 3.000000"},
    };
    for (const Case& c : cases) {
        AnimPoseSettings s;
        std::string text = readAndWrite(c.lines, s);
        EXPECT_TRUE(hasLine(text, c.written)) << c.lines << "\n" << text;
    }
    // The text "None" alone could also come from an unknown code that has no word, so the stored
    // field is checked as well.
    AnimPoseSettings s;
    readAndWrite("distributeType \"Spiral\"", s);
    EXPECT_EQ(AnimPoseSettings::kDistributeNone, s.distributeType);
}

TEST(AnimPoseSettings, AssignTakesSeedsFromTheClock)
{
    resetWindowLayer();
    AnimPoseSettings zero, seven, copy;
    seven.shuffleSeed = 7;
    seven.randomizeSeed = 8;
    copy.assign(zero);
    // The exact comparisons here need a clock that stands still between calls and moves by just
    // what Sleep is given. They also need a reading from 2 to INT32_MAX, because other readings
    // are altered before they become a seed.
    EXPECT_EQ(int32_t(GetTickCount()), copy.shuffleSeed);
    EXPECT_EQ(int32_t(GetTickCount()), copy.randomizeSeed);
    int32_t first = copy.shuffleSeed;
    Sleep(5);
    // The source's zero decides, not the target's seed: copy already holds one and still gets a
    // new one.
    copy.assign(zero);
    EXPECT_EQ(first + 5, copy.shuffleSeed);  // copies made at other times differ
    copy.assign(seven);
    EXPECT_EQ(7, copy.shuffleSeed);
    EXPECT_EQ(8, copy.randomizeSeed);

    // The clock's top bit is dropped, and 0 or 1 would read as unset.
    Sleep(0x80000001u - GetTickCount());
    // The clock reads 0x80000001, which is 1 without its top bit, and the seed comes out as 2.
    copy.assign(zero);
    EXPECT_EQ(2, copy.shuffleSeed);
    // 0x80000001 + 0x7FFFFFFE is 0xFFFFFFFF, which without the top bit is INT32_MAX, the largest
    // seed the clock can give.
    Sleep(0x7FFFFFFEu);
    copy.assign(zero);
    EXPECT_EQ(INT32_MAX, copy.shuffleSeed);

    // assign is no plain copy of distributeType: a source with a fresh record's value leaves the
    // target's kSquare, while kSphere replaces it.
    AnimPoseSettings square;
    square.distributeType = AnimPoseSettings::kSquare;
    square.assign(zero);
    EXPECT_EQ(AnimPoseSettings::kSquare, square.distributeType);
    zero.distributeType = AnimPoseSettings::kSphere;
    square.assign(zero);
    EXPECT_EQ(AnimPoseSettings::kSphere, square.distributeType);

    // Zero seeds would normally be replaced from the clock, so finding them still zero shows that
    // self-assignment skips that step.
    AnimPoseSettings self;
    self.assign(self);
    EXPECT_EQ(0, self.shuffleSeed);
    EXPECT_EQ(0, self.randomizeSeed);
}

TEST(AnimPathAction, WordsAndNumbers)
{
    // Unknown words fall back to "None" and "Front", and a flag of 5 is stored as 1. A number that
    // does not parse does not stop the fields after it from being read.
    struct Case {
        const char* lines;
        const char* written;
    } cases[] = {
        {"actionType \"PoseNone\"", "actionType \"PoseNone\""},
        {"actionType \"PoseFreeWanderTumble2\"", "actionType \"PoseFreeWanderTumble2\""},
        {"actionType \"pitch\"", "actionType \"None\""},
        {"faceValue \"Bottom\"", "faceValue \"Bottom\""},
        {"faceValue \"Inside\"", "faceValue \"Front\""},
        {"randomSeed on", "randomSeed 1"},
        {"randomSeed -42", "randomSeed -42"},
        {"useCommonCenter 5", "useCommonCenter 1"},
        {"amount3 nope amount4 -2.5", "amount4 -2.500000"},
        {"animVersion 4.4 endTime 50", "endTime 50.000000"},
    };
    for (const Case& c : cases) {
        AnimPathAction a;
        std::string text = readAndWrite(c.lines, a);
        EXPECT_TRUE(hasLine(text, c.written)) << c.lines << "\n" << text;
    }
    // Codes outside the word tables are written as the fallback words, so they do not survive a
    // save.
    AnimPathAction odd;
    odd.actionType = 10200;
    odd.faceValue = 3;
    std::string text = fixtures::plainLines(fixtures::keywordLines(odd));
    EXPECT_TRUE(hasLine(text, "actionType \"None\"")) << text;
    EXPECT_TRUE(hasLine(text, "faceValue \"Front\"")) << text;
}

// The version rule that the segments and the actions share: major and tenths,
// at most 4.4.
TEST(AnimVersion, AcceptedAndRefused)
{
    // Tenths are cut off, not rounded. The double nearest 4.1 lies just below it, so ten times its
    // fraction is 0.99... and gives minor 0; 4.3 gives 2 the same way. Negative versions keep the
    // sign in both parts.
    struct Case {
        const char* text;
        bool accepted;
        int32_t major, minor;
    } cases[] = {
        {"4.4", true, 4, 4},  {"3.9", true, 3, 9},  {"4.45", true, 4, 4}, {"4.1", true, 4, 0},
        {"4.3", true, 4, 2},  {"4", true, 4, 0},    {"-2.5", true, -2, -5}, {"4.5", false, 4, 5},
        {"5.0", false, 5, 0}, {"1e300", false, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        int32_t major = 0, minor = 0;
        EXPECT_EQ(c.accepted, anim::splitAnimVersion(std::stod(c.text), &major, &minor)) << c.text;
        // The parts are filled in for refused versions too: 4.5 still gives 4 and 5.
        EXPECT_EQ(c.major, major) << c.text;
        // With major held at INT32_MAX, the minor in the table is only a filler.
        if (c.major != INT32_MAX) {
            EXPECT_EQ(c.minor, minor) << c.text;
        }
    }

    // A refused version fails the action's block after the message.
    resetWindowLayer();
    // The answer has to be set before the read, because the message box comes up during it.
    scriptAnswer(IDOK);
    AnimPathAction a;
    EXPECT_EQ(-1, fixtures::readKeywordLines(a, "animVersion 4.5 amount1 9"));
    ASSERT_EQ(1u, messageBoxRecords().size());
    EXPECT_EQ("Attention !", messageBoxRecords()[0].caption);
    EXPECT_EQ("The animation information in this file is incompatible with this version of the software.",
              messageBoxRecords()[0].text);
    // Reading stops at the refused version, so the amount1 9 after it is not stored.
    EXPECT_EQ(0.0, a.amount1);
}

TEST(AnimPathAction, CopyFromKeepsOrRenewsTheSeed)
{
    resetWindowLayer();
    AnimPathAction source, target;
    source.actionType = AnimPathAction::Spin;
    source.amount1 = 90;
    source.commonCenter = Vec3(1, 2, 3);
    source.useCommonCenter = 1;
    source.faceValue = AnimPathAction::Top;
    target.randomSeed = 55;
    target.copyFrom(source);  // a source seed of 0 leaves the seed
    EXPECT_EQ(55, target.randomSeed);
    EXPECT_EQ(AnimPathAction::Spin, target.actionType);
    EXPECT_EQ(90.0, target.amount1);
    EXPECT_EQ(1, target.useCommonCenter);
    EXPECT_EQ(AnimPathAction::Top, target.faceValue);
    // useCommonCenter is copied but the point is not, so code that needs the source's centre must
    // set it on the target itself.
    EXPECT_EQ(Vec3(0, 0, 0), target.commonCenter);  // never copied

    source.randomSeed = 1;  // asks for a seed of the clock
    target.copyFrom(source);
    EXPECT_EQ(int32_t(GetTickCount()), target.randomSeed);
    source.randomSeed = 7;
    target.copyFrom(source);
    EXPECT_EQ(7, target.randomSeed);
    // A seed of 1 would ask for a clock seed in an ordinary copy, so its survival shows that the
    // self-copy does nothing.
    target.randomSeed = 1;
    target.copyFrom(target);  // onto itself: nothing changes
    EXPECT_EQ(1, target.randomSeed);
}

TEST(AnimPathAction, WrapDegreesUsesARemainder)
{
    // The result stays at or above 0 and below 360. Adding 360 to -1e-20 rounds to exactly 360 in
    // a double, so that case has to come out as 0.
    const double cases[][2] = {{-30, 330}, {720, 0}, {0, 0}, {359.5, 359.5}, {-360, 0}, {-1e-20, 0}, {1080.25, 0.25}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c[1], wrapDegrees(c[0])) << c[0];
    // Near 1e300 neighbouring doubles are far more than 360 apart, so subtracting 360 repeatedly
    // would never change the value.
    double huge = wrapDegrees(1e300);  // must not loop
    EXPECT_GE(huge, 0.0);
    EXPECT_LT(huge, 360.0);
    EXPECT_TRUE(std::isnan(wrapDegrees(INFINITY)));
}

TEST(AnimSeeds, SumsWrapAndNeverGiveZero)
{
    EXPECT_EQ(8, anim::seedPlus(7, 1));
    // Signed overflow is undefined in C++, so the sum must not be formed as a plain int32_t
    // addition. INT32_MAX + 1 wraps to INT32_MIN, and adding 10 lands nine further on.
    EXPECT_EQ(INT32_MIN, anim::seedPlus(INT32_MAX, 1));
    EXPECT_EQ(1, anim::seedPlus(-1, 1));  // 0 would continue the last sequence
    EXPECT_EQ(INT32_MIN + 9, anim::seedPlus(INT32_MAX, 10));
}
