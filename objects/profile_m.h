#pragma once
// ProfileM: a face profile that changes with the frame, one profile per
// frame. Which one shows is chosen engine-wide: the effect front end sets the
// frame limit and the current frame before each scene build, and the
// exporters read both.

#include <cstdint>

class ProfileM {
public:
    // The number of frames (30 at start).
    static void setFrameLimit(int32_t limit);
    static int32_t frameLimit();
    // Taken when 0 <= frame < the frame limit; otherwise the previous frame stays.
    static void setCurrentFrame(int32_t frame);
    static int32_t currentFrame();
};
