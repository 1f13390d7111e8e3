#include "foundation/system_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

TEST(SeededRandom, SameSeedSameValue)
{
    struct Case { int32_t seed; double value; };
    const Case cases[] = {
        {1, 0.769620352}, {5, 0.712406360}, {-5, 0.712406360}, {12345, 0.207241040},
        // |INT32_MIN| + 161803398 overflows 32 bits; it must reduce like 147483648 does.
        {INT_MIN, 0.469723146}, {147483648, 0.469723146},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            double v = seededRandom(c.seed);
            EXPECT_NEAR(v, c.value, 1e-12) << c.seed;
            EXPECT_GE(v, 0.0);
            EXPECT_LT(v, 1.0);
        }
}

// A seed's value is the same whatever was drawn before it: many seeds, drawn
// forwards and then backwards, give the same values both times.
TEST(SeededRandom, ValueIndependentOfEarlierDraws)
{
    const int32_t count = 20000;
    std::vector<double> forwards(count);
    for (int32_t k = 0; k < count; ++k)
        forwards[size_t(k)] = seededRandom(k * 7919 - count);
    int32_t differ = 0;
    for (int32_t k = count - 1; k >= 0; --k)
        differ += seededRandom(k * 7919 - count) != forwards[size_t(k)];
    EXPECT_EQ(differ, 0);
    EXPECT_NEAR(seededRandom(12345), 0.207241040, 1e-12);
}

// The draws of 40,001 seeds spread over the whole range, from INT_MIN up,
// must be those recorded before the table was built in 32-bit steps.
TEST(SeededRandom, DrawsOverTheWholeSeedRangeAsRecorded)
{
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over the draws' bytes
    for (int64_t k = 0; k <= 40000; ++k) {
        const int64_t v = std::llround(seededRandom(static_cast<int32_t>(INT64_C(-2147483648) + k * 107374)) * 1e9);
        for (int b = 0; b < 8; ++b) {
            digest ^= static_cast<uint64_t>(v >> (8 * b)) & 255u;
            digest *= 1099511628211ull;
        }
    }
    EXPECT_EQ(digest, 0x943157471260b215ull);
}

TEST(SeededRandom, ZeroContinuesFromThePreviousValue)
{
    double a = seededRandom(7);
    double b = seededRandom(0);
    double c = seededRandom(0);
    int32_t raw = static_cast<int32_t>(std::llround(a * 1e9));
    EXPECT_EQ(b, seededRandom(raw / 1000));
    EXPECT_EQ(c, seededRandom(static_cast<int32_t>(std::llround(b * 1e9)) / 1000));
    EXPECT_NE(a, b);
}

TEST(SeededRandom, FirstCallWithZeroUsesZero)
{
    // A fresh process: the generator has never been used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            double first = seededRandom(0);
            std::exit(std::fabs(first - 0.53392385) < 1e-12 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SystemUtils, StripDotSuffix)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Wood.2.mtl", "Wood.2"}, {".hidden", ".hidden"}, {"name", "name"}, {"a.", "a"}, {"", ""},
    };
    for (const Case& c : cases) {
        char name[32];
        std::strcpy(name, c.in);
        stripDotSuffix(name);
        EXPECT_STREQ(name, c.out) << c.in;
    }
}
