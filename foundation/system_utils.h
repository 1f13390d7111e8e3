#pragma once
// Small services: the engine's seeded random numbers and cutting a name at
// its last dot.

#include <cstdint>

// A double in [0, 1) from a subtractive generator rebuilt on every call, so a
// non-zero seed always gives the same value (and seed and -seed the same).
// Seed 0 after the first call continues from the previous call's value.
// Process-wide state: not for two threads at once.
double seededRandom(int32_t seed);
// The seed the next seededRandom(0) continues from after a call that
// returned drawn; seededRandom of that seed (when not 0) leaves the generator
// as the call after the one that drew it would.
int32_t seededRandomFollowOn(double drawn);

// Cuts the name in place at its last '.', unless there is none or it is the
// first character.
void stripDotSuffix(char* name);
