/*
 * Keeps a scene's animation timing and converts it to and from keyword lines. On reading, a
 * registered handler parses the value and calls the matching setter, which goes through store()
 * and so marks the object modified. On writing, the fields are printed straight from the object
 * under the same keywords. A handler that cannot read its value still returns 0, so a bad value
 * leaves the old one in place.
 */
#include "scene/anim_globals.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"

#include <cfloat>
#include <cmath>

AnimGlobals::AnimGlobals(SceneX* scene, const char* name) : NamedObject(scene, kKindAnimGlobals, name)
{
    registerKeywords();
}

AnimGlobals::~AnimGlobals() = default;

AnimGlobals& AnimGlobals::assign(const AnimGlobals& other)
{
    if (this == &other)
        return *this;
    // The byte is copied, not set, so a copy of an untouched object also counts as untouched.
    modified_ = other.modified_;
    frameStart_ = other.frameStart_;
    frameEnd_ = other.frameEnd_;
    currFrame_ = other.currFrame_;
    workFrameStart_ = other.workFrameStart_;
    workFrameEnd_ = other.workFrameEnd_;
    visibleFrameStart_ = other.visibleFrameStart_;
    visibleFrameEnd_ = other.visibleFrameEnd_;
    framesPerSecond_ = other.framesPerSecond_;
    displayAsFrames_ = other.displayAsFrames_;
    motionBlurPasses_ = other.motionBlurPasses_;
    motionBlurShutter_ = other.motionBlurShutter_;
    return *this;
}

Registry* AnimGlobals::keywordRegistry()
{
    // One registry serves every AnimGlobals object and is built on the first call.
    static Registry registry(4096);
    return &registry;
}

int AnimGlobals::setFrameStart(int32_t value)
{
    // The comparison needs the old frame start, so it comes before the store. With both at 0,
    // setting 10 moves both to 10; with the working start at 5, only the frame start moves.
    if (workFrameStart_ == frameStart_)
        workFrameStart_ = value;
    return store(frameStart_, value);
}

int AnimGlobals::setFrameEnd(int32_t value) { return store(frameEnd_, value); }

int AnimGlobals::setCurrentFrame(int32_t value) { return store(currFrame_, value); }

int AnimGlobals::setWorkFrameStart(int32_t value) { return store(workFrameStart_, value); }

int AnimGlobals::setWorkFrameEnd(int32_t value) { return store(workFrameEnd_, value); }

int AnimGlobals::setVisibleFrameStart(int32_t value) { return store(visibleFrameStart_, value); }

int AnimGlobals::setVisibleFrameEnd(int32_t value) { return store(visibleFrameEnd_, value); }

int AnimGlobals::setFramesPerSecond(float value) { return store(framesPerSecond_, value); }

int AnimGlobals::setDisplayAsFrames(uint8_t value) { return store(displayAsFrames_, value); }

int AnimGlobals::setMotionBlurPasses(int32_t value) { return store(motionBlurPasses_, value); }

int AnimGlobals::setMotionBlurShutter(double value) { return store(motionBlurShutter_, value); }

int AnimGlobals::writeKeywords(SceneStream& stream)
{
    // Every line is attempted even after one has failed; any failure turns the result into -1.
    int bad = 0;
    // Frames are printed as decimals, so 300 becomes "300.000000". A double holds every 32-bit
    // integer exactly, and readFrame() brings back the same number. This line precedes
    // workFrameStart so that an explicit working start is read last and wins over the one
    // setFrameStart() may have moved.
    bad |= writeFormattedLine(stream, "frameStart %f\n", static_cast<double>(frameStart_));
    bad |= writeFormattedLine(stream, "frameEnd %f\n", static_cast<double>(frameEnd_));
    bad |= writeFormattedLine(stream, "currFrame %f\n", static_cast<double>(currFrame_));
    bad |= writeFormattedLine(stream, "workFrameStart %f\n", static_cast<double>(workFrameStart_));
    bad |= writeFormattedLine(stream, "workFrameEnd %f\n", static_cast<double>(workFrameEnd_));
    bad |= writeFormattedLine(stream, "visibleFrameStart %f\n", static_cast<double>(visibleFrameStart_));
    bad |= writeFormattedLine(stream, "visibleFrameEnd %f\n", static_cast<double>(visibleFrameEnd_));
    bad |= writeFormattedLine(stream, "framesPerSecond %f\n", static_cast<double>(framesPerSecond_));
    bad |= writeFormattedLine(stream, "displayAsFrames %d\n", displayAsFrames_ ? 1 : 0);
    return bad ? -1 : 0;
}

namespace {

AnimGlobals& globals(KeywordObject* object)
{
    return *static_cast<AnimGlobals*>(object);
}

// A frame number: truncated toward zero. A number that cannot be read, or
// that no 32-bit frame can hold, stores nothing.
bool readFrame(SceneStream& stream, int32_t& out)
{
    double v = 0.0;
    // The bounds are one beyond the 32-bit limits because the fraction is dropped afterwards:
    // 2147483647.9 passes and becomes 2147483647. NaN fails both comparisons, and the negation
    // then rejects it.
    if (stream.readDouble(&v) != 0 || !(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int32_t>(std::trunc(v));
    return true;
}

using FrameSetter = int (AnimGlobals::*)(int32_t);

// The setter is a template argument, so each instance is a plain function that can be registered
// without any extra state.
template <FrameSetter setter>
int frameKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t frame = 0;
    if (readFrame(stream, frame))
        (globals(object).*setter)(frame);
    return 0;
}

// A rate that no float can hold stores nothing, as frames do.
int framesPerSecondKeyword(SceneStream& stream, KeywordObject* object)
{
    double v = 0.0;
    // The limit also rejects infinity and NaN. It must be tested before the cast, since converting
    // a double outside the float range is undefined.
    if (stream.readDouble(&v) == 0 && std::fabs(v) <= FLT_MAX)
        globals(object).setFramesPerSecond(static_cast<float>(v));
    return 0;
}

int displayAsFramesKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    // Any nonzero number is stored as 1, which matches the 0 or 1 that the writer prints.
    if (stream.readInt(&v) == 0)
        globals(object).setDisplayAsFrames(v != 0 ? 1 : 0);
    return 0;
}

int motionBlurPassesKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) == 0)
        globals(object).setMotionBlurPasses(v);
    return 0;
}

int motionBlurShutterKeyword(SceneStream& stream, KeywordObject* object)
{
    double v = 0.0;
    if (stream.readDouble(&v) == 0)
        globals(object).setMotionBlurShutter(v);
    return 0;
}

}  // namespace

void AnimGlobals::registerKeywords()
{
    // These names have to match the words printed by writeKeywords(), or a saved value is not
    // picked up again on loading.
    registerKeyword("frameStart", frameKeyword<&AnimGlobals::setFrameStart>);
    registerKeyword("frameEnd", frameKeyword<&AnimGlobals::setFrameEnd>);
    registerKeyword("currFrame", frameKeyword<&AnimGlobals::setCurrentFrame>);
    registerKeyword("workFrameStart", frameKeyword<&AnimGlobals::setWorkFrameStart>);
    registerKeyword("workFrameEnd", frameKeyword<&AnimGlobals::setWorkFrameEnd>);
    registerKeyword("visibleFrameStart", frameKeyword<&AnimGlobals::setVisibleFrameStart>);
    registerKeyword("visibleFrameEnd", frameKeyword<&AnimGlobals::setVisibleFrameEnd>);
    registerKeyword("framesPerSecond", framesPerSecondKeyword);
    registerKeyword("displayAsFrames", displayAsFramesKeyword);
    registerKeyword("motionBlurPasses", motionBlurPassesKeyword);
    registerKeyword("motionBlurShutter", motionBlurShutterKeyword);
    registerKeyword("end", endKeywordHandler);
}
