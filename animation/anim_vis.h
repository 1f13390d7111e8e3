#pragma once
// AnimVis: how the elements of a track segment are shown while it plays:
// always, never, or fading in or out over a window of the segment's progress.
// The owner decides the progress and writes the factor into its elements.

#include <cstdint>

#include "foundation/keyword_object.h"

class AnimVis : public KeywordObject {
public:
    enum VisType : int32_t { kOn = 0, kOff = 1, kFadeOn = 2, kFadeOff = 3 };

    AnimVis();

    // Three lines: visType (unquoted), startTime, endTime.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimVis"; }

    void setDefaults();
    AnimVis& assign(const AnimVis& source);
    // 1, 0, t or 1 - t by the type (1 for a type outside the four); t is not
    // clamped.
    double fadeFactor(double t) const;

    int32_t visType = kOn;
    double startTime = 0.0;  // percent of the owner's progress
    double endTime = 100.0;

private:
    void registerKeywords();
};
