#include "foundation/system_utils.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int64_t kModulus = 1000000000;
constexpr int64_t kSeedBase = 161803398;

struct RandomState {
    bool started = false;
    int32_t followOnSeed = 0;
};

RandomState randomState;

int32_t followOnOf(int64_t v)
{
    return static_cast<int32_t>(static_cast<double>(v) * 0.001);
}

// The draw of a freshly seeded table: a function of the seed's magnitude alone.
int64_t drawFromSeed(int64_t magnitude)
{
    // Every entry lies in [0, kModulus), and so every difference of two
    // fits an int32.
    int32_t table[56];  // entries 1 ... 55 are used
    int32_t m = static_cast<int32_t>((magnitude + kSeedBase) % kModulus);
    table[55] = m;
    int32_t k = 1;
    for (int i = 1; i <= 54; ++i) {
        table[(21 * i) % 55] = k;
        int32_t next = m - k;
        if (next < 0)
            next += int32_t(kModulus);
        m = k;
        k = next;
    }
    // Each pass takes entry 1 + (i + 30) mod 55 from entry i, in order of i:
    // entry i + 31 up to i = 24, entry i - 24 from there on.
    auto less = [](int32_t a, int32_t b) {
        const int32_t t = a - b;
        return t < 0 ? t + int32_t(kModulus) : t;
    };
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 1; i <= 24; ++i)
            table[i] = less(table[i], table[i + 31]);
        for (int i = 25; i <= 55; ++i)
            table[i] = less(table[i], table[i - 24]);
    }
    int64_t v = int64_t(table[1]) - table[32];
    if (v < 0)
        v += kModulus;
    return v;
}

// Draws remembered by seed: a sequence continued with seed 0 soon runs into
// a cycle of seeds, whose tables need not be rebuilt. A set holds two seeds,
// the one met last first, so that two seeds of one sequence that land in one
// set do not push each other out at every turn of the cycle.
struct DrawCache {
    static constexpr int kSets = 8192;
    uint32_t magnitudePlusOne[2 * kSets] = {};  // 0: empty way
    int32_t draw[2 * kSets];
};

DrawCache drawCache;

}  // namespace

double seededRandom(int32_t seed)
{
    RandomState& s = randomState;
    if (seed == 0 && s.started)
        seed = s.followOnSeed;
    s.started = true;

    // 64-bit arithmetic: |INT32_MIN| and the sum do not fit an int32.
    const int64_t magnitude = seed < 0 ? -static_cast<int64_t>(seed) : seed;
    const uint32_t key = static_cast<uint32_t>(magnitude) + 1u;
    const size_t set = 2 * ((key * 2654435761u) >> 19);
    uint32_t* keys = drawCache.magnitudePlusOne + set;
    int32_t* draws = drawCache.draw + set;
    if (keys[0] != key) {
        // From the set's other way or from a new table; it goes first.
        const int64_t drawn = keys[1] == key ? draws[1] : drawFromSeed(magnitude);
        keys[1] = keys[0];
        draws[1] = draws[0];
        keys[0] = key;
        draws[0] = static_cast<int32_t>(drawn);
    }
    const int64_t v = draws[0];
    s.followOnSeed = followOnOf(v);
    return static_cast<double>(v) * 0.000000001;
}

int32_t seededRandomFollowOn(double drawn)
{
    // drawn is v * 1e-9 for an integer v below 1e9: rounding gives v back.
    return followOnOf(std::llround(drawn * 1e9));
}

void stripDotSuffix(char* name)
{
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name)
        *dot = 0;
}
