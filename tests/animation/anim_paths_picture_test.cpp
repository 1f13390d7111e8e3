// Transition paths drawn into build/test-output/anim_paths.png, 50 samples
// of each from t = 0 to 1. The first two rows are side views (the chord
// runs left to right, the bow's height is up): bow amounts from -100 to
// 100, then a bow of 50 slid by its centre, overshot and pinched at either
// end, with their control polygons in grey and the inner handles as
// squares. The last row looks down the chord from its start, height up and
// the path frame's z to the right (the twist and the direction turn the bow
// about the chord): twists of 90, 180 and 360 degrees, and the direction
// spread over six elements (one colour per element).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "animation/anim_path.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

namespace {

using anim_fixtures::line;

const int kPanelWidth = 200, kPanelHeight = 150, kColumns = 6, kRows = 3, kSamples = 50;
const int kWidth = kColumns * kPanelWidth, kHeight = kRows * kPanelHeight;
const COLORREF kElementColours[] = {RGB(200, 30, 30),  RGB(230, 130, 0), RGB(20, 150, 40),
                                    RGB(0, 150, 170),  RGB(30, 60, 220), RGB(150, 40, 180)};

struct Panel {
    const char* label;
    const char* lines;  // the path block's keyword lines
    bool endView;
    int elements;  // prepared for element i of this many (1: the block's own curve)
};

const Panel kPanels[] = {
    {"bow -100", "bowAmount -100\n", false, 1},
    {"bow -50", "bowAmount -50\n", false, 1},
    {"bow -20", "bowAmount -20\n", false, 1},
    {"bow 0", "bowAmount 0\n", false, 1},
    {"bow 50", "bowAmount 50\n", false, 1},
    {"bow 100", "bowAmount 100\n", false, 1},
    {"centre -50", "bowAmount 50\nbowCenter -50\n", false, 1},
    {"centre 50", "bowAmount 50\nbowCenter 50\n", false, 1},
    {"overshoot 40 / 0", "bowAmount 50\nstartOvershoot 40\n", false, 1},
    {"overshoot 0 / 40", "bowAmount 50\nendOvershoot 40\n", false, 1},
    {"pinch 100 / 0", "bowAmount 50\nstartPinch 100\n", false, 1},
    {"pinch 0 / 100", "bowAmount 50\nendPinch 100\n", false, 1},
    {"twist 90", "bowAmount 50\ntwist 90\n", true, 1},
    {"twist 180", "bowAmount 50\ntwist 180\n", true, 1},
    {"twist 360", "bowAmount 50\ntwist 360\n", true, 1},
    {"even 0..300", "bowAmount 50\nbowDirection2 300\nbowDirectionStyle \"even\"\n", true, 6},
    {"two_point 0..180", "bowAmount 50\nbowDirection2 180\nbowDirectionStyle \"two_point\"\n", true, 6},
    {"random 0..300", "bowAmount 50\nbowDirection2 300\nbowDirectionStyle \"random\"\nbowDirectionStyleSeed 5\n",
     true, 6},
};

void dot(HDC dc, HBRUSH brush, POINT p)
{
    RECT r{p.x - 2, p.y - 2, p.x + 2, p.y + 2};
    FillRect(dc, &r, brush);
}

}  // namespace

TEST(AnimPathsPicture, BowsTwistsAndDirections)
{
    HDC dc = nullptr;
    HWND window = anim_fixtures::pictureWindow("AnimPaths", kWidth, kHeight, &dc);
    ASSERT_NE(window, nullptr);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));

    int index = 0;
    for (const Panel& panel : kPanels) {
        const int left = (index % kColumns) * kPanelWidth, top = (index / kColumns) * kPanelHeight;
        ++index;
        TextOutA(dc, left + 6, top + 4, panel.label, static_cast<int>(std::strlen(panel.label)));
        line(dc, grey, POINT{left + 2, top + 2}, POINT{left + kPanelWidth - 2, top + 2});
        line(dc, grey, POINT{left + 2, top + 2}, POINT{left + 2, top + kPanelHeight - 2});
        // Side views: the chord from x 65 to 135 of the panel, a unit 70
        // pixels; end views: the chord's axis at the panel's middle, a unit
        // 60 pixels.
        const double unit = panel.endView ? 60.0 : 70.0;
        const int ox = left + (panel.endView ? kPanelWidth / 2 : 65);
        const int oy = top + (panel.endView ? kPanelHeight / 2 + 8 : 118);
        auto at = [&](const Vec3& v) {
            double across = panel.endView ? v.z : v.x;
            return POINT{ox + static_cast<int>(std::lround(across * unit)),
                         oy - static_cast<int>(std::lround(v.y * unit))};
        };
        if (panel.endView) {
            line(dc, grey, POINT{ox - 60, oy}, POINT{ox + 60, oy});
            line(dc, grey, POINT{ox, oy - 60}, POINT{ox, oy + 60});
        } else {
            line(dc, grey, at(Vec3(0, 0, 0)), at(Vec3(1, 0, 0)));
        }
        AnimPath path;
        ASSERT_EQ(0, anim_fixtures::readBlock(path, std::string("begin AnimPath\n") + panel.lines + "end AnimPath\n"))
            << panel.label;
        for (int e = 0; e < panel.elements; ++e) {
            AnimPath element;
            element.copyFrom(path);
            if (panel.elements > 1)
                element.prepare(e, panel.elements);
            HBRUSH brush = CreateSolidBrush(kElementColours[e]);
            HPEN pen = CreatePen(PS_SOLID, 1, kElementColours[e]);
            POINT last{};
            for (int k = 0; k < kSamples; ++k) {
                const float t = static_cast<float>(k) / (kSamples - 1);
                POINT p = at(element.evaluate(t, e, panel.elements, nullptr, nullptr, false, 1.0, false, 1.0));
                if (k > 0)
                    line(dc, pen, last, p);
                dot(dc, brush, p);
                last = p;
            }
            DeleteObject(brush);
            DeleteObject(pen);
        }
        if (!panel.endView) {
            // The control polygon in grey, the inner handles as hollow squares.
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            POINT corners[4];
            for (int32_t h = 0; h < 4; ++h) {
                const Vec2 q = path.curve().points[h];
                corners[h] = at(Vec3(q.x, q.y, 0));
                if (h > 0)
                    line(dc, grey, corners[h - 1], corners[h]);
            }
            for (int32_t h = 1; h <= 2; ++h) {
                RECT r{corners[h].x - 3, corners[h].y - 3, corners[h].x + 4, corners[h].y + 4};
                FrameRect(dc, &r, black);
            }
            DeleteObject(black);
        }
    }
    DeleteObject(grey);
    ReleaseDC(window, dc);

    std::string file = std::string(TEST_OUTPUT_DIR) + "/anim_paths.png";
    ASSERT_TRUE(snapshotWindowPng(window, file.c_str()));
    DestroyWindow(window);
}
