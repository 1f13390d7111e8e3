/*
 * Builds and parses group names made of a fixed marker followed by a decimal number.
 */
#include "scene/group_marker.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kGroupMarker[] = "|LUMO_GROUP";

void groupMarkerName(int32_t index, char* buffer, size_t size)
{
    std::snprintf(buffer, size, "%s%d", kGroupMarker, int(index));
}

int32_t groupMarkerNumber(const char* name)
{
    // sizeof counts the terminating zero, hence the minus one.
    size_t n = sizeof kGroupMarker - 1;
    if (!name || std::strlen(name) < n)
        return 0;
    const char* digits = name + n;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(digits, &end, 10);
    // The marker alone gives 0; "|LUMO_GROUP12x" gives 12, since strtol stops at the first
    // character that is no digit.
    if (end == digits)
        return 0;
    if (errno == ERANGE || value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

bool isGroupMarkerName(const char* name)
{
    return name && std::strncmp(name, kGroupMarker, sizeof kGroupMarker - 1) == 0;
}
