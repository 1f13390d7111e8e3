#pragma once
// ViewBounds: the pixel rectangle every viewer tool copies from its view when
// it is made. Filled from the client size as left 0, right width - 1,
// top height - 1, bottom 0: top is the larger value, so a pixel y growing
// downwards gives a negative extent bottom - top.

#include <cstdint>

class qvWindow;

struct ViewBounds {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The bounds of a window's client area.
ViewBounds viewBoundsOf(qvWindow* window);
