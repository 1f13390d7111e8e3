/*
 * Defines the flag, set from the start of the process.
 */
#include "ui/realtime_sliders.h"

uint8_t realtimeSliders = 1;
