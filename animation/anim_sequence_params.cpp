/*
 * Turns a transition's launch and easing settings into keyword lines and back. The constructor
 * registers the handlers, which store what they read straight into the record's members, and
 * writeKeywords puts the members out under the same keywords. The launch type is a number in
 * memory and a word in the stream, so launchTypeWord and launchTypeCode convert it through one
 * shared table.
 */
#include "animation/anim_sequence_params.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"

namespace {

// Kept in the order of the LaunchType values, because entry i is the word of code Birth + i: 10108
// - 10106 = 2 gives "Random". A new type has to take the same place in both.
const char* const kLaunchWords[] = {"Birth",        "RevBirth",  "Random",    "Selection", "RevSelection",
                                    "TopBottom",    "BottomTop", "LeftRight", "RightLeft"};
const int kLaunchWordCount = sizeof kLaunchWords / sizeof kLaunchWords[0];

int parseLaunchType(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    anim::on<AnimSequenceParams>(object).launchType = AnimSequenceParams::launchTypeCode(word);
    return 0;
}

}  // namespace

AnimSequenceParams::AnimSequenceParams()
{
    registerKeywords();
}

Registry* AnimSequenceParams::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimSequenceParams::registerKeywords()
{
    using S = AnimSequenceParams;
    registerKeyword("animVersion", anim::ignoredNumberKeyword);
    registerKeyword("minimizeRotations", anim::flagKeyword<S, &S::minimizeRotations>);
    registerKeyword("launchType", parseLaunchType);
    registerKeyword("launchSeed", anim::intKeyword<S, &S::launchSeed>);
    registerKeyword("overlap", anim::doubleKeyword<S, &S::overlap>);
    registerKeyword("startGaps", anim::doubleKeyword<S, &S::startGaps>);
    registerKeyword("endGaps", anim::doubleKeyword<S, &S::endGaps>);
    registerKeyword("clumps", anim::doubleKeyword<S, &S::clumps>);
    registerKeyword("startEase", anim::doubleKeyword<S, &S::startEase>);
    registerKeyword("endEase", anim::doubleKeyword<S, &S::endEase>);
    registerKeyword("easeAmount", anim::doubleKeyword<S, &S::easeAmount>);
    registerKeyword("end", endKeywordHandler);
}

const char* AnimSequenceParams::launchTypeWord(int32_t code)
{
    // The range test keeps the index within 0 to 8, whatever number launchType holds.
    return code >= Birth && code <= RightLeft ? kLaunchWords[code - Birth] : kLaunchWords[0];
}

int32_t AnimSequenceParams::launchTypeCode(const char* word)
{
    // The final 0 is the index taken for an unknown word, which makes it Birth; "BottomTop" is
    // entry 6 and gives 10112.
    return Birth + anim::wordIndex(word, kLaunchWords, kLaunchWordCount, 0);
}

AnimSequenceParams& AnimSequenceParams::copyFrom(const AnimSequenceParams& other)
{
    minimizeRotations = other.minimizeRotations;
    launchType = other.launchType;
    launchSeed = other.launchSeed;
    overlap = other.overlap;
    startGaps = other.startGaps;
    endGaps = other.endGaps;
    clumps = other.clumps;
    startEase = other.startEase;
    endEase = other.endEase;
    easeAmount = other.easeAmount;
    return *this;
}

int AnimSequenceParams::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    bad |= writeFormattedLine(stream, "minimizeRotations %d\n", minimizeRotations ? 1 : 0);
    bad |= writeFormattedLine(stream, "launchType \"%s\"\n", launchTypeWord(launchType));
    // int32_t need not be a long, so the cast makes the argument match %ld.
    bad |= writeFormattedLine(stream, "launchSeed %ld\n", static_cast<long>(launchSeed));
    const struct {
        const char* keyword;
        double value;
    } numbers[] = {
        {"overlap", overlap}, {"startGaps", startGaps}, {"endGaps", endGaps},       {"clumps", clumps},
        {"startEase", startEase}, {"endEase", endEase}, {"easeAmount", easeAmount},
    };
    // %f writes six decimals, so a value with more of them comes back rounded.
    for (const auto& line : numbers)
        bad |= writeFormattedLine(stream, "%s %f\n", line.keyword, line.value);
    return bad ? -1 : 0;
}
