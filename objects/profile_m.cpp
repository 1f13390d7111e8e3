/*
 * Plays a list of named profiles as a sequence that shows one at a time. The engine-wide frame and
 * the sequence's settings give currentIndex() a list position, currentProfile() turns it into a
 * bound profile, and the counter, curve, outline and bounds calls are passed on to that profile.
 * Random order comes from a table built on first need. A list may lead back to its own sequence,
 * so the forwarding calls and markInUse() share the walking_ flag, which cuts an inner call short.
 */
#include "objects/profile_m.h"

#include <climits>
#include <cstring>

#include "foundation/scene_stream.h"
#include "foundation/system_utils.h"
#include "objects/reference_copy.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

namespace {

int32_t frameLimitValue = 30;
int32_t currentFrameValue = 0;

// The order must follow CycleOption, whose values start at 1: LOOP sits at position 2 here and
// stands for 3. The reader adds one to the position and the writer takes one off.
const char* const kCycleWords[] = {"PLAY_ONCE", "PLAY_THEN_HOLD", "LOOP", "PING_PONG", "RANDOMIZE",
                                   "REVERSE_PLAY_ONCE", "REVERSE_PLAY_THEN_HOLD", "REVERSE_LOOP"};

// Sets the flag for the scope's life.
struct Walk {
    // Build one only while the flag is false: the destructor clears it outright instead of
    // restoring an earlier value, so a nested Walk would open the guard too early.
    explicit Walk(bool& flag) : flag_(flag) { flag_ = true; }
    ~Walk() { flag_ = false; }
    bool& flag_;
};

ProfileM& sequenceOf(KeywordObject* object) { return *static_cast<ProfileM*>(object); }

int profileNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) == 0)
        sequenceOf(object).appendProfileName(name);
    return 0;
}

int startFrameKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t frame = 0;
    if (stream.readInt(&frame) == 0) {
        // The limit moves first because setStartFrame() refuses a frame at or above it: with a
        // limit of 30, a start of 50 is stored only once the limit is 51. The limit is shared, so
        // this changes the frame range of every sequence. Adding one to INT32_MAX would overflow.
        ProfileM::setFrameLimit(frame == INT32_MAX ? INT32_MAX : frame + 1);
        sequenceOf(object).setStartFrame(frame);
    }
    return 0;
}

// An integer line handed to a setter; an unreadable value is passed over.
template <auto set>
int intKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        (sequenceOf(object).*set)(value);
    return 0;
}

int cycleOptionKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (stream.readToken(word, sizeof word) != 0)
        return 0;
    int32_t option = ProfileM::kLoop;
    for (int32_t i = 0; i < 8; ++i)
        if (std::strcmp(word, kCycleWords[i]) == 0)
            option = i + 1;
    sequenceOf(object).setCycleOption(option);
    return 0;
}

}  // namespace

// ---- Engine-wide frames ----------------------------------------------------------

void ProfileM::setFrameLimit(int32_t limit)
{
    frameLimitValue = limit;
}

int32_t ProfileM::frameLimit()
{
    return frameLimitValue;
}

void ProfileM::setCurrentFrame(int32_t frame)
{
    if (frame >= 0 && frame < frameLimitValue)
        currentFrameValue = frame;
}

int32_t ProfileM::currentFrame()
{
    return currentFrameValue;
}

// ---- Construction and copies -------------------------------------------------------

ProfileM::ProfileM(SceneX* scene, const char* name) : ProfileBase(scene, name) { registerKeywords(); }

ProfileM::ProfileM(SceneX* scene, const char* name, const ProfileM& source) : ProfileBase(scene, name, source)
{
    registerKeywords();
    copySettings(source);
    names_.assign(source.names_);
}

ProfileM::ProfileM(SceneX* scene, const ProfileM& source, int32_t namingMode)
    : ProfileBase(scene, source, namingMode)
{
    registerKeywords();
    copySettings(source);
    copyNames(source, namingMode);
}

ProfileM::~ProfileM() = default;

void ProfileM::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("profileName", profileNameKeyword);
    registerKeyword("startFrame", startFrameKeyword);
    registerKeyword("showBeforeStart", intKeyword<&ProfileM::setShowBeforeStart>);
    // The changeCounter line holds the frames per profile, not the value that changeCounter()
    // returns.
    registerKeyword("changeCounter", intKeyword<&ProfileM::setFramesPerProfile>);
    registerKeyword("cycleOption", cycleOptionKeyword);
    registerKeyword("randomSeed", intKeyword<&ProfileM::setRandomSeed>);
    registerKeyword("end", endKeywordHandler);
}

Registry* ProfileM::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void ProfileM::copySettings(const ProfileM& source)
{
    showBeforeStart_ = source.showBeforeStart_;
    startFrame_ = source.startFrame_;
    framesPerProfile_ = source.framesPerProfile_;
    cycleOption_ = source.cycleOption_;
    randomSeed_ = source.randomSeed_;
}

void ProfileM::copyNames(const ProfileM& source, int32_t how)
{
    if (&source == this)
        return;
    CopyInProgress underWay(&source, this);
    // The new list is built aside so that names_ stays whole while copyProfileReference() runs.
    // Each source entry, bound or not, yields one new entry in the same order, so indices keep
    // their meaning.
    GrowArray<NameHandle> rebuilt(source.names_.count, 10);
    Registry& names = scene()->nameRegistry();
    for (const NameHandle& from : source.names_) {
        NameHandle& to = rebuilt[rebuilt.append(NameHandle())];
        if (ProfileBase* profile = boundProfile(from))
            copyProfileReference(scene(), profile, how, to);
        else
            to.bind(names, "defaultProfileI");
    }
    names_ = std::move(rebuilt);
}

void ProfileM::assign(const ProfileM& source)
{
    if (&source == this)
        return;
    startFrame_ = source.startFrame_;
    framesPerProfile_ = source.framesPerProfile_;
    cycleOption_ = source.cycleOption_;
    randomSeed_ = source.randomSeed_;
    lastIndex_ = source.lastIndex_;
    copyNames(source, kCopyAssign);
}

void ProfileM::assignKeepingExisting(const ProfileM& source)
{
    if (&source == this)
        return;
    startFrame_ = source.startFrame_;
    framesPerProfile_ = source.framesPerProfile_;
    cycleOption_ = source.cycleOption_;
    randomSeed_ = source.randomSeed_;
    lastIndex_ = source.lastIndex_;
    copyNames(source, kCopyAssignKeeping);
}

// ---- Settings ------------------------------------------------------------------------

void ProfileM::appendProfileName(const char* name)
{
    names_.append(NameHandle(scene()->nameRegistry(), name ? name : ""));
}

const char* ProfileM::profileName(int32_t i) const
{
    return i >= 0 && i < names_.count ? names_[i].name() : nullptr;
}

int ProfileM::setStartFrame(int32_t frame)
{
    if (frame < 0 || frame >= frameLimitValue)
        return -1;
    startFrame_ = frame;
    return 0;
}

void ProfileM::setFramesPerProfile(int32_t count)
{
    framesPerProfile_ = count;
    // Run lengths in the table equal the frames per profile, so a new count puts the table out of
    // date. Its count is zeroed first because buildRandomTable() returns at once when entries
    // exist.
    if (cycleOption_ == kRandomize) {
        randomTable_.count = 0;
        buildRandomTable();
    }
}

void ProfileM::setRandomSeed(int32_t seed)
{
    randomSeed_ = seed;
    randomTable_.count = 0;
}

// ---- Selection ---------------------------------------------------------------------

void ProfileM::buildRandomTable()
{
    if (randomTable_.count > 0)
        return;
    const int64_t n = names_.count;
    const int64_t p = framesPerProfile_ < 1 ? 1 : framesPerProfile_;
    if (n == 0)
        return;
    // A block gives each of the n profiles one run of p frames. With n = 3 and p = 2 a block is 6
    // frames, such as 2 2 0 0 1 1. The product of two 32-bit counts may need 64 bits.
    const int64_t block = n * p;
    seededRandom(static_cast<int32_t>(static_cast<uint32_t>(randomSeed_) + 1u));
    // Which indices this block has shown: a drawn index is tested against the runs
    // written so far, kept as one flag per index.
    GrowArray<uint8_t> shown(static_cast<int32_t>(n), 10);
    shown.count = static_cast<int32_t>(n);
    // Whole blocks are written until the frame limit is covered: with 6-frame blocks a limit of 30
    // gives 30 entries and a limit of 31 gives 36. Only kMaxRandomTable cuts a block short.
    for (int64_t b = 0; b < frameLimitValue && randomTable_.count < kMaxRandomTable; b += block) {
        std::memset(shown.data, 0, static_cast<size_t>(n));
        for (int64_t run = b; run < b + block && randomTable_.count < kMaxRandomTable; run += p) {
            int64_t v;
            // Draws again until an index not yet shown in this block turns up. A block has exactly
            // n runs and each marks one index, so at least one is still free here. The clamp
            // covers a draw of 1.0, which with n = 3 would give 3, one past the last index.
            do {
                v = static_cast<int64_t>(seededRandom(0) * static_cast<double>(n));
                if (v >= n)
                    v = n - 1;
            } while (shown[static_cast<int32_t>(v)]);
            shown[static_cast<int32_t>(v)] = 1;
            for (int64_t k = 0; k < p && randomTable_.count < kMaxRandomTable; ++k)
                randomTable_.append(static_cast<int32_t>(v));
        }
    }
}

int32_t ProfileM::randomEntry(int32_t frame)
{
    buildRandomTable();
    if (randomTable_.count == 0)
        return -1;
    return randomTable_[frame % randomTable_.count];
}

int32_t ProfileM::currentIndex()
{
    const int32_t n = names_.count;
    if (n == 0)
        return -1;
    const int32_t frame = currentFrameValue;
    const int32_t start = startFrame_;
    int32_t index = -1;
    if (frame < start) {
        if (showBeforeStart_ == 0)
            return -1;
        if (cycleOption_ == kRandomize)
            index = randomEntry(start);
        else if (cycleOption_ >= kReversePlayOnce && cycleOption_ <= kReverseLoop)
            index = n - 1;
        else
            index = 0;
    } else {
        const int32_t p = framesPerProfile_ < 1 ? 1 : framesPerProfile_;
        // k counts profile steps since the start, q the finished passes and r the place within a
        // pass. With start 10, p = 5 and three profiles, frame 27 gives k = 3, q = 1, r = 0: play
        // once shows nothing, play then hold shows index 2 and loop shows index 0.
        const int32_t k = (frame - start) / p;
        int32_t c = cycleOption_ == kPingPong ? n - 1 : n;
        if (c < 1)
            c = 1;  // one profile: ping-pong shows it throughout
        const int32_t q = k / c, r = k % c;
        switch (cycleOption_) {
        case kPlayOnce: index = q == 0 ? r : -1; break;
        case kPlayThenHold: index = q == 0 ? r : n - 1; break;
        case kLoop: index = r; break;
        // A pass has n - 1 steps so that neither end is shown twice in a row. Four profiles give c
        // = 3 and the order 0 1 2, then 3 2 1, then 0 again.
        case kPingPong: index = n == 1 ? 0 : (q % 2 == 0 ? r : c - r); break;
        case kRandomize: index = randomEntry(frame); break;
        case kReversePlayOnce: index = q == 0 ? n - 1 - r : -1; break;
        case kReversePlayThenHold: index = q == 0 ? n - 1 - r : 0; break;
        case kReverseLoop: index = n - 1 - r; break;
        default: index = -1; break;
        }
    }
    // The random table is not rebuilt when the name list changes, so an entry may lie outside the
    // present list; such an index counts as no profile.
    return index >= 0 && index < n ? index : -1;
}

ProfileBase* ProfileM::currentProfile()
{
    const int32_t index = currentIndex();
    ProfileBase* profile = index >= 0 ? boundProfile(names_[index]) : nullptr;
    // lastIndex_ is updated even when the index is -1 or the name is unbound, so leaving a profile
    // and coming back to it counts as a new switch and bumps it again.
    if (profile && index != lastIndex_)
        profile->bumpChangeCounter();
    lastIndex_ = index;
    return profile;
}

// ---- Slots through the current profile ---------------------------------------------------

void ProfileM::markInUse()
{
    if (walking_)
        return;
    Walk walk(walking_);
    mark = 1;
    for (const NameHandle& name : names_)
        if (ProfileBase* profile = boundProfile(name))
            profile->markInUse();
}

int32_t ProfileM::changeCounter()
{
    if (walking_)
        return 0;
    Walk walk(walking_);
    ProfileBase* profile = currentProfile();
    return profile ? profile->changeCounter() : 0;
}

int32_t ProfileM::bumpChangeCounter()
{
    if (walking_)
        return 0;
    Walk walk(walking_);
    ProfileBase* profile = currentProfile();
    return profile ? profile->bumpChangeCounter() : 0;
}

InputProfile2* ProfileM::curveSet()
{
    if (walking_)
        return nullptr;
    Walk walk(walking_);
    ProfileBase* profile = currentProfile();
    return profile ? profile->curveSet() : nullptr;
}

OutlineMesh2* ProfileM::buildOutline(double tolerance, double creaseAngle, int32_t* counter)
{
    if (walking_)
        return nullptr;
    Walk walk(walking_);
    ProfileBase* profile = currentProfile();
    return profile ? profile->buildOutline(tolerance, creaseAngle, counter) : nullptr;
}

void ProfileM::outlineBounds(OutlineBounds* box)
{
    // The zero box is stored before the walking_ test, so the caller gets defined bounds on a
    // re-entrant call and when no profile is current.
    OutlineBounds none;
    none.x = Range(0.0, 0.0);
    none.y = Range(0.0, 0.0);
    *box = none;
    if (walking_)
        return;
    Walk walk(walking_);
    if (ProfileBase* profile = currentProfile())
        profile->outlineBounds(box);
}

// ---- Writer ---------------------------------------------------------------------------

int ProfileM::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    writeFormattedLine(stream, "startFrame %d\n", static_cast<int>(startFrame_));
    writeFormattedLine(stream, "changeCounter %d\n", static_cast<int>(framesPerProfile_));
    const bool known = cycleOption_ >= kPlayOnce && cycleOption_ <= kReverseLoop;
    // A stored option outside 1 to 8 is written as LOOP and so reads back as 3.
    writeFormattedLine(stream, "cycleOption \"%s\"\n", kCycleWords[(known ? cycleOption_ : kLoop) - 1]);
    writeFormattedLine(stream, "randomSeed %d\n", static_cast<int>(randomSeed_));
    writeFormattedLine(stream, "showBeforeStart %d\n", static_cast<int>(showBeforeStart_));
    for (const NameHandle& name : names_)
        writeQuotedNameLine(stream, "profileName", name.name());
    return 0;
}
