#pragma once
// ProfileM: a profile sequence. Its outline is, at any moment, the outline
// of one of the profiles named in its list, chosen from the engine-wide
// current frame, its start frame, the frames each profile is shown and a
// cycle option. The effect front end sets the frame limit and the current
// frame before each render; the exporters read both.
//
// The list may name profiles that do not exist (they show nothing) and may
// name sequences, this one too: every walk through the names (marking, the
// outline slots, copies) visits a sequence once.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "objects/profile.h"

class ProfileM : public ProfileBase {
public:
    enum CycleOption : int32_t {
        kPlayOnce = 1,
        kPlayThenHold = 2,
        kLoop = 3,
        kPingPong = 4,
        kRandomize = 5,
        kReversePlayOnce = 6,
        kReversePlayThenHold = 7,
        kReverseLoop = 8,
    };
    // The RANDOMIZE table holds at most this many frames; later frames read
    // it from its start again.
    static constexpr int32_t kMaxRandomTable = 1 << 20;

    // The number of frames (30 at start).
    static void setFrameLimit(int32_t limit);
    static int32_t frameLimit();
    // Taken when 0 <= frame < the frame limit; otherwise the previous frame stays.
    static void setCurrentFrame(int32_t frame);
    static int32_t currentFrame();

    ProfileM(SceneX* scene, const char* name);
    // Settings and the same name entries; the random table starts empty.
    ProfileM(SceneX* scene, const char* name, const ProfileM& source);
    // Settings, and the names rebuilt in this scene by the naming mode,
    // bringing the named profiles along.
    ProfileM(SceneX* scene, const ProfileM& source, int32_t namingMode);
    ~ProfileM() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ProfileM"; }
    void markInUse() override;

    // The current profile's: counter (0 without one), bump (nothing), curves,
    // outline (null) and bounds (all 0).
    int32_t changeCounter() override;
    int32_t bumpChangeCounter() override;
    InputProfile2* curveSet() override;
    OutlineMesh2* buildOutline(double tolerance, double creaseAngle, int32_t* counter = nullptr) override;
    void outlineBounds(OutlineBounds* box) override;

    // The scene merge's two forms: start frame, frames per profile, option,
    // seed and last index copied, this sequence's showBeforeStart and random
    // table kept, the names rebuilt (assign as naming mode 0 does,
    // assignKeepingExisting keeping same-named objects of this scene).
    void assign(const ProfileM& source);
    void assignKeepingExisting(const ProfileM& source);

    void appendProfileName(const char* name);
    // 0, or -1 (nothing stored) unless 0 <= frame < the frame limit.
    int setStartFrame(int32_t frame);
    // Stored as given; a count below 1 is used as 1.
    void setFramesPerProfile(int32_t count);
    void setRandomSeed(int32_t seed);
    // Any value is stored; values outside 1..8 select no profile.
    void setCycleOption(int32_t option) { cycleOption_ = option; }
    void setShowBeforeStart(int32_t show) { showBeforeStart_ = show; }

    // The profile index for the current frame, or -1 for none.
    int32_t currentIndex();
    // The profile for the current frame, or null; a switch to another index
    // bumps the new profile's change counter once.
    ProfileBase* currentProfile();

    int32_t profileNameCount() const { return names_.count; }
    const char* profileName(int32_t i) const;
    int32_t startFrame() const { return startFrame_; }
    int32_t framesPerProfile() const { return framesPerProfile_; }
    int32_t cycleOption() const { return cycleOption_; }
    int32_t randomSeed() const { return randomSeed_; }
    int32_t showBeforeStart() const { return showBeforeStart_; }
    int32_t lastIndex() const { return lastIndex_; }
    const GrowArray<int32_t>& randomTable() const { return randomTable_; }

private:
    void registerKeywords();
    void copySettings(const ProfileM& source);
    // Rebuilds the names from the source's by the copy rule (mode, or the
    // assignments' -1 and -2).
    void copyNames(const ProfileM& source, int32_t how);
    void releaseNames();
    void buildRandomTable();
    // The table's entry for a frame (read cyclically), building it first when empty; -1 when it stays empty.
    int32_t randomEntry(int32_t frame);

    GrowArray<NameHandle> names_{0, 10};
    GrowArray<int32_t> randomTable_{0, 10};
    int32_t showBeforeStart_ = 1;
    int32_t startFrame_ = 0;
    int32_t framesPerProfile_ = 1;
    int32_t cycleOption_ = kLoop;
    int32_t randomSeed_ = 1;
    int32_t lastIndex_ = -1;
    bool walking_ = false;  // set while a walk through the names is inside this sequence
};
