#pragma once
// Four characters as one 32-bit code, the first in the high byte, as a
// big-endian read of the characters gives: the host's application ids and
// the chunk ids of the chunked model formats.

#include <cstdint>

constexpr uint32_t fourCC(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
