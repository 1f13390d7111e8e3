#pragma once
// AnimGlobals: the scene-wide record of animation timing (frame range, current
// frame, working and visible ranges, frame rate, display mode and the two
// motion-blur settings). Every scene owns exactly one, named "Animation
// Globals", outside its child lists. Its block is written only once something
// set a value (the modified byte).

#include <cstdint>

#include "scene/named_object.h"

class AnimGlobals : public NamedObject {
public:
    AnimGlobals(SceneX* scene, const char* name);
    ~AnimGlobals() override;

    // Copies the modified byte and every value; name, scene and flags stay.
    AnimGlobals& assign(const AnimGlobals& other);
    AnimGlobals& operator=(const AnimGlobals& other) { return assign(other); }

    // Nine lines; the motion-blur values are read but never written here.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimGlobals"; }
    int32_t kindCode() const override { return kKindAnimGlobals; }
    void markInUse() override { NamedObject::markInUse(); }

    int32_t frameStart() const { return frameStart_; }
    int32_t frameEnd() const { return frameEnd_; }
    int32_t currentFrame() const { return currFrame_; }
    float framesPerSecond() const { return framesPerSecond_; }
    int32_t motionBlurPasses() const { return motionBlurPasses_; }
    double motionBlurShutter() const { return motionBlurShutter_; }
    uint8_t isModified() const { return modified_; }

    // Moves the working start along when it sat on the old frame start.
    int setFrameStart(int32_t value);
    int setFrameEnd(int32_t value);
    int setCurrentFrame(int32_t value);
    int setWorkFrameStart(int32_t value);
    int setWorkFrameEnd(int32_t value);
    int setVisibleFrameStart(int32_t value);
    int setVisibleFrameEnd(int32_t value);
    int setFramesPerSecond(float value);
    int setDisplayAsFrames(uint8_t value);
    int setMotionBlurPasses(int32_t value);
    int setMotionBlurShutter(double value);

private:
    void registerKeywords();
    // Every setter stores through here, so that each sets the modified byte.
    template <class T>
    int store(T& field, T value)
    {
        field = value;
        modified_ = 1;
        return 0;
    }

    int32_t frameStart_ = 0;
    int32_t frameEnd_ = 300;
    int32_t currFrame_ = 0;
    int32_t workFrameStart_ = 0;
    int32_t workFrameEnd_ = 150;
    int32_t visibleFrameStart_ = 0;
    int32_t visibleFrameEnd_ = 300;
    float framesPerSecond_ = 30.0f;
    uint8_t displayAsFrames_ = 0;
    int32_t motionBlurPasses_ = 1;
    double motionBlurShutter_ = 180.0;
    uint8_t modified_ = 0;
};
