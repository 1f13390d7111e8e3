#pragma once
// The animated busy cursor for long operations: the plug-in's eight cursor
// resources 209 ... 216, shown one after the other through the window layer.

#include <cstdint>

class BusyCursor {
public:
    static constexpr int32_t kFirstFrame = 209;
    static constexpr int32_t kLastFrame = 216;

    // Starts at the first frame; with show set it is shown at once.
    explicit BusyCursor(bool show);

    // Shows the current frame and moves one frame forward (backward for a
    // negative direction), wrapping round. An inactive cursor starts at the
    // first frame.
    void step(int32_t direction);

    bool active;
    int32_t frame;
};

// Shows the standard arrow cursor.
void restoreArrowCursor();
