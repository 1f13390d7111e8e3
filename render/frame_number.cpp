/*
 * Keeps the frame number in one file-local variable, zero until first set.
 */
#include "render/frame_number.h"

namespace {
double frameNumber = 0.0;
}

double currentFrameNumber() { return frameNumber; }

void setCurrentFrameNumber(double frame) { frameNumber = frame; }
