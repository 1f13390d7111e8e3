#pragma once
// AnimPoseSettings: how a pose's elements are distributed, shuffled,
// randomised, moved and scaled as a whole. The pose's evaluation uses the
// shuffle and the two global values; the rest is kept, copied, written and
// read with the record.

#include <cstdint>

#include "foundation/keyword_object.h"
#include "foundation/vec.h"

class AnimPoseSettings : public KeywordObject {
public:
    enum DistributeType : int32_t {
        kDistributeNone = 10191,
        kHorizontalLine = 10192,
        kVerticalLine = 10193,
        kCircleX = 10194,
        kCircleY = 10195,
        kCircleZ = 10196,
        kSquare = 10197,
        kSphere = 10199,
        kCylinder = 10201,
    };
    enum DistributeAxis : int32_t { kXAxis = 10207, kYAxis = 10208 };
    // distributeParam2b at or below this is unset.
    static constexpr double kUnsetParam = -10000.0;

    AnimPoseSettings();

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimPoseSettings"; }

    void setDefaults();
    // Copies every field, except that a seed of 0 in the source becomes the
    // clock's seed, and distributeType only when the source's is above 0.
    AnimPoseSettings& assign(const AnimPoseSettings& source);

    uint8_t moveToCenter = 0;
    double spread = 0.0;
    int32_t shuffleSeed = 0;
    // 0 none; L > 0 blocks of L elements; L < 0 all elements as one block.
    int32_t shuffleType = 0;
    int32_t distributeType = 0;
    double distributeSize = 50.0;
    double distributeParam1 = 50.0;
    double distributeParam2 = 0.0;
    double distributeParam2b = kUnsetParam;
    int32_t distributeMenu1 = kXAxis;
    uint8_t distributeCheck1 = 1;
    int32_t randomizeSeed = 0;
    double randomizeDistance = 0.0;
    uint8_t moveXYZ = 0;
    double moveDistance = 0.0;
    Vec3 moveDirection{0.0, 0.0, 0.0};
    Vec3 moveDirectionVector{0.0, 0.0, -1.0};
    Vec3 localScale{100.0, 100.0, 100.0};   // percent
    Vec3 globalScale{100.0, 100.0, 100.0};  // percent, of the group nodes
    Vec3 globalCenterRotation{0.0, 0.0, 0.0};
    Vec3 localCenterRotation{0.0, 0.0, 0.0};

    // The word written for a distribution code ("None" outside the table).
    static const char* distributeWord(int32_t code);

private:
    void registerKeywords();
};
