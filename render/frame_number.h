#pragma once
// The current frame number: the effect front end sets it before every render
// to the time being rendered divided by the frame duration, and the shading
// samples image maps at it. Process-wide, like the rest of the render state.

double currentFrameNumber();
void setCurrentFrameNumber(double frame);
