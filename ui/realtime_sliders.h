#pragma once
// The toolkit's process-wide real-time slider flag: while it is set, sliders
// report their value as they are dragged, not only when they are released.
// 1 until a setting says otherwise.

#include <cstdint>

extern uint8_t realtimeSliders;
