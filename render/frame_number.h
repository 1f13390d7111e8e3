#pragma once
// The frame clock: the effect front ends set the current frame number (the
// time being rendered divided by the frame duration) and the media time
// (currentMediaTime, seconds; media_library.h) before every render. Maps are
// sampled at the media time, the unit the media entries count in.
// Process-wide, like the rest of the render state.

double currentFrameNumber();
void setCurrentFrameNumber(double frame);
