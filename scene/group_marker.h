#pragma once
// The marker groups: groups named "|LUMO_GROUP" and a number, the names the
// scene's child factory gives new groups. The document, the editor and the
// undo steps find an object's marker group by them.

#include <cstddef>
#include <cstdint>

// The marker that names the marker groups ("|LUMO_GROUP" + number).
extern const char kGroupMarker[];

void groupMarkerName(int32_t index, char* buffer, size_t size);
// The number after the marker: 0 when none reads, clamped to 32 bits.
int32_t groupMarkerNumber(const char* name);
bool isGroupMarkerName(const char* name);
