#pragma once
// AnimSequenceParams: in which order a transition's elements start to move
// (the launch type and the seed of a shuffled order), how their motions are
// spread and bunched in time (overlap, start and end gaps, clumps), how the
// transition is eased, and whether rotations take the shorter way. The
// record only stores the values; the transition acts on them.

#include <cstdint>

#include "foundation/keyword_object.h"

class AnimSequenceParams : public KeywordObject {
public:
    enum LaunchType : int32_t {
        Birth = 10106,
        RevBirth = 10107,
        Random = 10108,
        Selection = 10109,
        RevSelection = 10110,
        TopBottom = 10111,
        BottomTop = 10112,
        LeftRight = 10113,
        RightLeft = 10114,
    };

    AnimSequenceParams();

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimSequenceParams"; }

    AnimSequenceParams& copyFrom(const AnimSequenceParams& other);

    // The word of a launch type ("Birth" outside the table) and the code of
    // a word (compared exactly; Birth for any other word).
    static const char* launchTypeWord(int32_t code);
    static int32_t launchTypeCode(const char* word);

    uint8_t minimizeRotations = 0;
    int32_t launchType = Birth;
    int32_t launchSeed = 0;  // 1 or less: the transition takes the clock's seed
    double overlap = 0.0;    // percent
    double startGaps = 0.0;  // percent
    double endGaps = 0.0;    // percent
    double clumps = 0.0;
    double startEase = 0.0;    // percent
    double endEase = 0.0;      // percent
    double easeAmount = 50.0;  // percent

private:
    void registerKeywords();
};
