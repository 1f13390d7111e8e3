#pragma once
// Small services: the engine's seeded random numbers, the module handle of
// the file that holds this code, and cutting a name at its last dot.

#include <cstdint>

// The module handle is the window layer's type: the toolkit loads the plug-in's
// own cursors, bitmaps and dialogs through it.
#include "platform/win/win_types.h"

// A double in [0, 1) from a subtractive generator rebuilt on every call, so a
// non-zero seed always gives the same value (and seed and -seed the same).
// Seed 0 after the first call continues from the previous call's value.
// Process-wide state: not for two threads at once.
double seededRandom(int32_t seed);
// The seed the next seededRandom(0) continues from after a call that
// returned drawn; seededRandom of that seed (when not 0) leaves the generator
// as the call after the one that drew it would.
int32_t seededRandomFollowOn(double drawn);

// The load address (module handle) of the plug-in file, or of the program
// when the engine is linked into one; null when it cannot be found.
HMODULE ownModuleHandle();

// Cuts the name in place at its last '.', unless there is none or it is the
// first character.
void stripDotSuffix(char* name);
