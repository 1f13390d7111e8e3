#pragma once
// What `fxhost info` prints about a plug-in: its property record, the about
// text, the flags of global set-up by name and the whole parameter table.

#include <string>

#include "host/effect_host.h"

// The plug-in must have answered global set-up and parameter set-up.
std::string describePlugin(const EffectPlugin& plugin, const std::string& aboutText);
// Flag words by name ("KEEP_RESOURCE_OPEN NON_PARAM_VARY ..."), unknown bits in hex.
std::string outFlagNames(int32_t flags);
std::string outFlag2Names(int32_t flags);
// A parameter's user-interface flags as info shows them ("NO_ECW_UI|DISABLED", "none").
std::string uiFlagNames(int32_t flags);
