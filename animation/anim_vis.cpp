/*
 * Turns progress into a visibility factor and reads and writes the settings behind it as keyword
 * lines. The constructor registers the handlers, which store what they parse in the object being
 * read, and writeKeywords emits the same words.
 */
#include "animation/anim_vis.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"

namespace {

// Order must match VisType, because the enum value indexes this table.
const char* const kVisWords[] = {"On", "Off", "FadeOn", "FadeOff"};

int visTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    anim::on<AnimVis>(object).visType = anim::wordIndex(word, kVisWords, 4, AnimVis::kOn);
    return 0;
}

}  // namespace

AnimVis::AnimVis()
{
    registerKeywords();
}

Registry* AnimVis::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimVis::setDefaults()
{
    visType = kOn;
    startTime = 0.0;
    endTime = 100.0;
}

AnimVis& AnimVis::assign(const AnimVis& source)
{
    visType = source.visType;
    startTime = source.startTime;
    endTime = source.endTime;
    return *this;
}

// The window is not applied here: t must already be progress through startTime to endTime, like
// the fade value from elementProgress.
double AnimVis::fadeFactor(double t) const
{
    switch (visType) {
    case kOff:
        return 0.0;
    case kFadeOn:
        return t;
    case kFadeOff:
        return 1.0 - t;
    default:
        return 1.0;
    }
}

int AnimVis::writeKeywords(SceneStream& stream)
{
    // A type outside the four is written as On, matching fadeFactor's default of 1.
    const char* word = visType >= kOn && visType <= kFadeOff ? kVisWords[visType] : kVisWords[kOn];
    int bad = 0;
    bad |= writeFormattedLine(stream, "visType %s\n", word);
    bad |= writeFormattedLine(stream, "startTime %f\n", startTime);
    bad |= writeFormattedLine(stream, "endTime %f\n", endTime);
    return bad ? -1 : 0;
}

void AnimVis::registerKeywords()
{
    // Accepted on reading, though writeKeywords emits no such line.
    registerKeyword("animVersion", anim::ignoredNumberKeyword);
    registerKeyword("visType", visTypeKeyword);
    registerKeyword("startTime", anim::doubleKeyword<AnimVis, &AnimVis::startTime>);
    registerKeyword("endTime", anim::doubleKeyword<AnimVis, &AnimVis::endTime>);
    registerKeyword("end", endKeywordHandler);
}
