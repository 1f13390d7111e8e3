#include "objects/profile_m.h"

namespace {

int32_t frameLimitValue = 30;
int32_t currentFrameValue = 0;

}  // namespace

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
