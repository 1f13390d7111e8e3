/*
 * Keeps a pose's arrangement settings and carries them to and from the scene stream as keyword
 * lines. Construction sets the defaults and registers a handler for each keyword; reading then
 * fills the fields in whatever order the lines come, and the end handler finishes by deriving a
 * parameter that was left unset. writeKeywords puts out the fields under the same names, with
 * distribution codes turned into words through a table shared with the reader. assign copies
 * between records but may pick new seeds, so a copy need not equal its source.
 */
#include "animation/anim_pose_settings.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"

#include <cstring>

namespace {

// Ties a word in the stream to its distribution code. The order of the table built from it
// matters: distributeWord skips the last entry, so a new pair has to go before Circle.
struct DistributeWord {
    const char* word;
    int32_t code;
};

// Read and written; "Circle" is only read.
const DistributeWord kDistributeWords[] = {
    {"HorizontalLine", AnimPoseSettings::kHorizontalLine}, {"VerticalLine", AnimPoseSettings::kVerticalLine},
    {"CircleX", AnimPoseSettings::kCircleX},               {"CircleY", AnimPoseSettings::kCircleY},
    {"CircleZ", AnimPoseSettings::kCircleZ},               {"Square", AnimPoseSettings::kSquare},
    {"Sphere", AnimPoseSettings::kSphere},                 {"Cylinder", AnimPoseSettings::kCylinder},
    {"Circle", AnimPoseSettings::kCircleZ},
};

int distributeTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    // Stays for None and for an unknown word, so neither is an error. The default code 0 is
    // written as None and therefore comes back as 10191.
    int32_t code = AnimPoseSettings::kDistributeNone;
    for (const DistributeWord& w : kDistributeWords)
        if (std::strcmp(word, w.word) == 0) {
            code = w.code;
            break;
        }
    anim::on<AnimPoseSettings>(object).distributeType = code;
    return 0;
}

int distributeMenu1Keyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    // Anything other than YAxis counts as the X axis.
    anim::on<AnimPoseSettings>(object).distributeMenu1 =
        std::strcmp(word, "YAxis") == 0 ? AnimPoseSettings::kYAxis : AnimPoseSettings::kXAxis;
    return 0;
}

}  // namespace

// The common end check, then an unset third parameter is derived from the
// second: 360 on from it, within one turn.
int poseSettingsEndKeyword(SceneStream& stream, KeywordObject* object)
{
    if (endKeywordHandler(stream, object) != 0)
        return -1;
    AnimPoseSettings& s = anim::on<AnimPoseSettings>(object);
    // Left until the end of the block because the second parameter's line may come after the
    // third's.
    if (s.distributeParam2b <= AnimPoseSettings::kUnsetParam) {
        // A second parameter of 0 gives 360 and -90 gives 270; 90 would give 450, over one turn,
        // so it becomes -270.
        double up = s.distributeParam2 + 360.0;
        s.distributeParam2b = up <= 360.0 ? up : s.distributeParam2 - 360.0;
    }
    return 0;
}

AnimPoseSettings::AnimPoseSettings()
{
    registerKeywords();
}

Registry* AnimPoseSettings::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// Repeats the values of the header's member initialisers, so a new default has to be entered in
// both places. Runs again when a pose registers its own keywords.
void AnimPoseSettings::setDefaults()
{
    moveToCenter = 0;
    spread = 0.0;
    shuffleSeed = 0;
    shuffleType = 0;
    // 0 is not one of the enumerators; assign treats it as nothing to copy and distributeWord
    // writes it as None.
    distributeType = 0;
    distributeSize = 50.0;
    distributeParam1 = 50.0;
    distributeParam2 = 0.0;
    distributeParam2b = kUnsetParam;
    distributeMenu1 = kXAxis;
    distributeCheck1 = 1;
    randomizeSeed = 0;
    randomizeDistance = 0.0;
    moveXYZ = 0;
    moveDistance = 0.0;
    moveDirection = Vec3(0.0, 0.0, 0.0);
    moveDirectionVector = Vec3(0.0, 0.0, -1.0);
    localScale = Vec3(100.0, 100.0, 100.0);
    globalScale = Vec3(100.0, 100.0, 100.0);
    globalCenterRotation = Vec3(0.0, 0.0, 0.0);
    localCenterRotation = Vec3(0.0, 0.0, 0.0);
}

AnimPoseSettings& AnimPoseSettings::assign(const AnimPoseSettings& source)
{
    // Without this, assigning a record to itself would replace a seed of 0 by the clock's.
    if (this == &source)
        return *this;
    moveToCenter = source.moveToCenter;
    spread = source.spread;
    // The copy gets a seed of its own while the source keeps 0, so a later copy of the same source
    // can get another; a seed of 7 is carried over as 7.
    shuffleSeed = source.shuffleSeed != 0 ? source.shuffleSeed : anim::tickCountSeed();
    shuffleType = source.shuffleType;
    // A source still at 0 leaves the target's own distribution in place.
    if (source.distributeType > 0)
        distributeType = source.distributeType;
    distributeSize = source.distributeSize;
    distributeParam1 = source.distributeParam1;
    distributeParam2 = source.distributeParam2;
    distributeParam2b = source.distributeParam2b;
    distributeMenu1 = source.distributeMenu1;
    distributeCheck1 = source.distributeCheck1;
    randomizeSeed = source.randomizeSeed != 0 ? source.randomizeSeed : anim::tickCountSeed();
    randomizeDistance = source.randomizeDistance;
    moveXYZ = source.moveXYZ;
    moveDistance = source.moveDistance;
    moveDirection = source.moveDirection;
    moveDirectionVector = source.moveDirectionVector;
    localScale = source.localScale;
    globalScale = source.globalScale;
    globalCenterRotation = source.globalCenterRotation;
    localCenterRotation = source.localCenterRotation;
    return *this;
}

// Takes the first match, so kCircleZ gives CircleZ; the codes 0 and kDistributeNone are not in the
// table and give None.
const char* AnimPoseSettings::distributeWord(int32_t code)
{
    // The table without its last entry, which is read only.
    for (size_t i = 0; i + 1 < sizeof kDistributeWords / sizeof kDistributeWords[0]; ++i)
        if (kDistributeWords[i].code == code)
            return kDistributeWords[i].word;
    return "None";
}

// Each name has to match one registered in registerKeywords, or its handler will not be found on
// reading. A failed line does not stop the others; any failure makes the result -1.
int AnimPoseSettings::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    bad |= writeFormattedLine(stream, "moveToCenter \"%s\"\n", moveToCenter ? "true" : "false");
    bad |= writeFormattedLine(stream, "spread %f\n", spread);
    // The cast matches %ld, since int32_t need not be a long.
    bad |= writeFormattedLine(stream, "shuffleSeed %ld\n", static_cast<long>(shuffleSeed));
    bad |= writeFormattedLine(stream, "shuffleType %d\n", shuffleType);
    bad |= writeFormattedLine(stream, "distributeType \"%s\"\n", distributeWord(distributeType));
    bad |= writeFormattedLine(stream, "distributeSize %f\n", distributeSize);
    bad |= writeFormattedLine(stream, "distributeParam1 %f\n", distributeParam1);
    bad |= writeFormattedLine(stream, "distributeParam2 %f\n", distributeParam2);
    // An unset value goes out as -10000.000000, which still meets the end handler's test and is
    // derived on reading.
    bad |= writeFormattedLine(stream, "distributeParam2b %f\n", distributeParam2b);
    bad |= writeFormattedLine(stream, "distributeMenu1 \"%s\"\n", distributeMenu1 == kYAxis ? "YAxis" : "XAxis");
    bad |= writeFormattedLine(stream, "distributeCheck1 %d\n", distributeCheck1 ? 1 : 0);
    bad |= writeFormattedLine(stream, "randomizeSeed %ld\n", static_cast<long>(randomizeSeed));
    bad |= writeFormattedLine(stream, "randomizeDistance %f\n", randomizeDistance);
    bad |= writeFormattedLine(stream, "moveXYZ %d\n", moveXYZ ? 1 : 0);
    bad |= writeFormattedLine(stream, "moveDistance %f\n", moveDistance);
    const struct {
        const char* keyword;
        const Vec3& v;
    } vectors[] = {
        {"moveDirection", moveDirection},
        {"moveDirectionVector", moveDirectionVector},
        {"localScale", localScale},
        {"globalScale", globalScale},
        {"globalCenterRotation", globalCenterRotation},
        {"localCenterRotation", localCenterRotation},
    };
    for (const auto& line : vectors)
        bad |= writeFormattedLine(stream, "%s %f %f %f\n", line.keyword, line.v.x, line.v.y, line.v.z);
    return bad ? -1 : 0;
}

void AnimPoseSettings::registerKeywords()
{
    setDefaults();
    using S = AnimPoseSettings;
    registerKeyword("animVersion", anim::ignoredNumberKeyword);
    registerKeyword("moveToCenter", anim::notFalseKeyword<S, &S::moveToCenter>);
    registerKeyword("spread", anim::doubleKeyword<S, &S::spread>);
    registerKeyword("shuffleSeed", anim::intKeyword<S, &S::shuffleSeed>);
    registerKeyword("shuffleType", anim::intKeyword<S, &S::shuffleType>);
    registerKeyword("distributeType", distributeTypeKeyword);
    registerKeyword("distributeSize", anim::doubleKeyword<S, &S::distributeSize>);
    registerKeyword("distributeParam1", anim::doubleKeyword<S, &S::distributeParam1>);
    registerKeyword("distributeParam2", anim::doubleKeyword<S, &S::distributeParam2>);
    registerKeyword("distributeParam2b", anim::doubleKeyword<S, &S::distributeParam2b>);
    registerKeyword("distributeMenu1", distributeMenu1Keyword);
    registerKeyword("distributeCheck1", anim::flagKeyword<S, &S::distributeCheck1>);
    registerKeyword("randomizeSeed", anim::intKeyword<S, &S::randomizeSeed>);
    registerKeyword("randomizeDistance", anim::doubleKeyword<S, &S::randomizeDistance>);
    registerKeyword("moveXYZ", anim::flagKeyword<S, &S::moveXYZ>);
    registerKeyword("moveDistance", anim::doubleKeyword<S, &S::moveDistance>);
    registerKeyword("moveDirection", anim::vec3Keyword<S, &S::moveDirection>);
    registerKeyword("moveDirectionVector", anim::vec3Keyword<S, &S::moveDirectionVector>);
    registerKeyword("globalScale", anim::vec3Keyword<S, &S::globalScale>);
    registerKeyword("localScale", anim::vec3Keyword<S, &S::localScale>);
    registerKeyword("globalCenterRotation", anim::vec3Keyword<S, &S::globalCenterRotation>);
    registerKeyword("localCenterRotation", anim::vec3Keyword<S, &S::localCenterRotation>);
    // Takes the place of the common end handler, which poseSettingsEndKeyword therefore calls
    // itself before deriving the third parameter.
    registerKeyword("end", poseSettingsEndKeyword);
}
