// The library's bevel profiles: every one its own shape, and a picture of
// all of them.

#include "document/bevel_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/builtin_library.h"
#include "objects/composite_curve2.h"
#include "objects/curve2.h"
#include "objects/profile.h"
#include "platform/win/win_script.h"

namespace {

constexpr int kSamples = 400;

// The profile's path through all its pieces, flattened and resampled at
// kSamples points evenly spaced by arc length.
std::vector<Vec2> pathOf(int32_t index)
{
    auto* profile = static_cast<ProfileBase*>(builtInProfile(index));
    InputProfile2& curves = *profile->curveSet();
    GrowArray<Vec2> points, normals;
    for (int32_t o = 0; o < curves.outlineCount(); ++o) {
        const CompositeCurve2& outline = curves.outlines[o];
        for (int32_t s = 0; s < outline.segments.count; ++s)
            outline.segments[s].flatten(0.01, points, normals);
    }
    std::vector<double> along(size_t(points.count), 0.0);
    for (int32_t i = 1; i < points.count; ++i)
        along[size_t(i)] = along[size_t(i) - 1] + vec2Length(points[i] - points[i - 1]);
    std::vector<Vec2> path;
    size_t k = 1;
    for (int i = 0; i < kSamples; ++i) {
        const double d = along.back() * i / (kSamples - 1);
        while (k + 1 < along.size() && along[k] < d)
            ++k;
        const double span = along[k] - along[k - 1];
        const double f = span > 0.0 ? std::min(1.0, (d - along[k - 1]) / span) : 0.0;
        path.push_back(points[int32_t(k) - 1] + (points[int32_t(k)] - points[int32_t(k) - 1]) * f);
    }
    return path;
}

// The region a profile bounds with the face outline (x = 0), even-odd.
bool inside(const std::vector<Vec2>& path, const Vec2& q)
{
    bool in = false;
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const Vec2& a = path[i];
        const Vec2& b = path[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

class BevelLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadBuiltInLibrary();
        for (int32_t i = 0; i < kBevelProfileCount; ++i)
            paths.push_back(pathOf(i));
    }
    static std::vector<std::vector<Vec2>> paths;
};
std::vector<std::vector<Vec2>> BevelLibrary::paths;

}  // namespace

TEST_F(BevelLibrary, NoTwoProfilesHaveOneShape)
{
    // Two profiles are one shape when their paths, sampled alike, never lie
    // more than 0.5 % of the profile's height (100) apart.
    for (int32_t a = 0; a < kBevelProfileCount; ++a)
        for (int32_t b = a + 1; b < kBevelProfileCount; ++b) {
            double apart = 0.0;
            for (int i = 0; i < kSamples; ++i)
                apart = std::max(apart, vec2Length(paths[size_t(a)][size_t(i)] - paths[size_t(b)][size_t(i)]));
            EXPECT_GT(apart, 0.5) << kBevelProfileNames[a] << " and " << kBevelProfileNames[b];
        }
}

TEST_F(BevelLibrary, PictureOfTheProfiles)
{
    // One cell per profile in library order, x across (the face outline at
    // the cell's dark line), front at the top: the region between the profile
    // and the face outline in blue, the profile itself in black.
    const int columns = 12, rows = 9, cell = 112;
    const int width = columns * cell, height = rows * cell;
    const double scale = 1.0;  // pixels per profile unit
    std::vector<uint8_t> rgb(size_t(width) * height * 3, 255);
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    std::vector<std::vector<uint8_t>> cells;
    for (int32_t i = 0; i < kBevelProfileCount; ++i) {
        const std::vector<Vec2>& path = paths[size_t(i)];
        const int left = (i % columns) * cell, top = (i / columns) * cell;
        const double axis = left + 56.0, front = top + 6.0;
        std::vector<uint8_t> mine(size_t(cell) * cell, 0);
        int filled = 0;
        for (int y = top; y < top + cell; ++y)
            for (int x = left; x < left + cell; ++x) {
                const Vec2 q((x + 0.5 - axis) / scale, (y + 0.5 - front) / scale);
                if (x == int(axis)) {
                    set(x, y, 200, 200, 200);
                } else if (inside(path, q)) {
                    set(x, y, 110, 160, 235);
                    mine[size_t(y - top) * cell + size_t(x - left)] = 1;
                    ++filled;
                }
            }
        int drawn = 0;
        for (const Vec2& q : path) {
            const int x = int(std::floor(axis + q.x * scale)), y = int(std::floor(front + q.y * scale));
            if (x < left || x >= left + cell || y < top || y >= top + cell)
                continue;
            set(x, y, 0, 0, 0);
            uint8_t& m = mine[size_t(y - top) * cell + size_t(x - left)];
            drawn += m != 2;
            m = 2;
        }
        // Every profile is drawn whole inside its cell, and only the flat
        // side bounds nothing.
        EXPECT_GT(drawn, 40) << kBevelProfileNames[i];
        EXPECT_EQ(filled == 0, i == 0) << kBevelProfileNames[i];
        for (size_t k = 0; k < cells.size(); ++k)
            EXPECT_NE(cells[k], mine) << kBevelProfileNames[k] << " and " << kBevelProfileNames[i] << " look alike";
        cells.push_back(mine);
    }
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/bevel_profile_shapes.png";
    ASSERT_TRUE(writeRgbPng(width, height, rgb.data(), path.c_str()));
}
