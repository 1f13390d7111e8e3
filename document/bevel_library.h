#pragma once
// The keyword lines of two built-in library tables: the bevel profiles (one
// ProfileI block per profile, in library order) and the default object
// style with its sample object, its bevel profile and its face outline.

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kBevelProfileCount = 107;
// The library's profile names in library order.
extern const char* const kBevelProfileNames[kBevelProfileCount];

void bevelLibraryLines(std::vector<std::string>& lines);
void defaultStyleLines(std::vector<std::string>& lines);
