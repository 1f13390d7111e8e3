// The fifteen warp styles on a 20 x 20 grid, drawn as oblique line drawings
// into build/test-output/warp_styles.png, one labelled cell per style.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/warp/warp_grid.h"
#include "warp/warp_unit.h"

namespace {

// 5 x 3 cells hold the fifteen styles; the whole picture is 1100 x 600 pixels.
const int kCellWidth = 220, kCellHeight = 200, kColumns = 5, kRows = 3;

// One row of settings, copied into the first warp of a unit. The order of the rows decides the
// cell in which a style appears.
struct Look {
    int32_t style, axis;
    double amount, limits, smoothing, waveLength;
};

// Settings that show each style well on a plane of 200 x 150.
const Look kLooks[] = {
    {kBendFromCenter, kAxisY, 100, 200, 0, 100}, {kBendOneSide, kAxisY, 100, 200, 0, 100},
    {kFoldFromCenter, kAxisY, 60, 100, 0, 100},  {kFoldOneSide, kAxisY, 80, 100, 0, 100},
    {kTwistFromCenter, kAxisY, 40, 150, 0.3, 100}, {kTwistOneSide, kAxisY, 40, 150, 0.3, 100},
    {kBulge, kAxisY, 40, 70, 0.3, 100},          {kHump, kAxisZ, 50, 90, 0.3, 100},
    {kFlatten, kAxisY, -60, 75, 0.3, 100},        {kTaper, kAxisX, -60, 100, 0.3, 100},
    {kLinearWave, kAxisZ, 15, 200, 0.2, 60},      {kRadialWave, kAxisZ, 8, 100, 0.3, 40},
    {kSpherify, kAxisY, 100, 40, 0, 100},         {kSpherify800x600, kAxisY, 100, 40, 0, 100},
    {kSpherifyCustom, kAxisY, 100, 40, 0, 100},
};

// Cabinet projection: depth drawn at half length, up and to the right.
POINT project(const Vec3& p, int cellX, int cellY)
{
    // The slant is half of cos 45 degrees, about 0.354. A point at depth 40 moves by 14.1 units
    // right and up, which the scale of 0.75 turns into about 11 pixels.
    const double scale = 0.75, slant = 0.5 * 0.70710678;
    double x = p.x + slant * p.z, y = p.y + slant * p.z;
    // Window rows grow downwards while the plane's y grows upwards, hence the minus sign in the
    // second coordinate; the extra 10 pixels there leave room for the label.
    return POINT{cellX + kCellWidth / 2 + static_cast<int>(std::lround(scale * x)),
                 cellY + kCellHeight / 2 + 10 - static_cast<int>(std::lround(scale * y))};
}

// Walks from point (i0, j0) in steps of (di, dj), so the same loop draws rows with (1, 0) and
// columns with (0, 1). A line of 20 steps passes through 21 points, which must all lie on the
// grid.
void polyline(HDC dc, const WarpGrid& grid, int i0, int j0, int di, int dj, int steps, int cellX, int cellY)
{
    POINT a = project(grid.at(i0, j0), cellX, cellY);
    MoveToEx(dc, a.x, a.y, nullptr);
    for (int s = 1; s <= steps; ++s) {
        POINT b = project(grid.at(i0 + s * di, j0 + s * dj), cellX, cellY);
        LineTo(dc, b.x, b.y);
    }
}

}  // namespace

// The picture is meant for the eye. What is asserted is that each style moves at least one vertex
// and that the image file gets written.
TEST(WarpStylesPicture, FifteenStylesOnATwentyByTwentyGrid)
{
    resetWindowLayer();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WarpStyles";
    RegisterClassA(&wc);
    // A popup window has no frame, so its client area is the full size asked for and the cells fit
    // exactly.
    HWND window = CreateWindowExA(0, "WarpStyles", "", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCellWidth,
                                  kRows * kCellHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    RECT all{0, 0, kColumns * kCellWidth, kRows * kCellHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    HPEN ink = CreatePen(PS_SOLID, 1, RGB(20, 40, 120));
    HGDIOBJ oldPen = SelectObject(dc, ink);
    // Keeps the label's background from covering the lines drawn beneath it, as the text comes
    // last in a cell.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));

    for (int k = 0; k < 15; ++k) {
        const Look& look = kLooks[k];
        WarpUnit u;
        u.SizeLeft = u.SizeRight = 100;
        u.SizeTop = u.SizeBottom = 75;
        u.SpherifyCustomWidth = 300;
        u.SpherifyCustomHeight = 200;
        WarpInstance& w = u.warps[0];
        w.Style = look.style;
        w.Axis = look.axis;
        w.Amount = look.amount;
        w.Limits = look.limits;
        w.Smoothing = look.smoothing;
        w.WaveLength = look.waveLength;
        // A new unit's warps start out as bends, so the other two must be switched off for the
        // cell to show one style alone.
        u.warps[1].Style = u.warps[2].Style = kStyleNone;
        // 20 cells a side, which makes 21 x 21 points; the loops below therefore include index 20.
        WarpGrid grid(u, 20, 20);
        grid.warp(u);
        // Counts the vertices that differ at all from the flat reference; each comparison adds 0
        // or 1.
        int moved = 0;
        for (int32_t n = 0; n < grid.count(); ++n)
            moved += grid.warped.vertex(n) != grid.reference.vertex(n);
        EXPECT_GT(moved, 0) << warpStyleName(look.style);

        // Cells fill row by row: k = 7 is column 2 of row 1, at pixel (440, 200).
        int cellX = (k % kColumns) * kCellWidth, cellY = (k / kColumns) * kCellHeight;
        for (int j = 0; j <= 20; ++j)
            polyline(dc, grid, 0, j, 1, 0, 20, cellX, cellY);
        for (int i = 0; i <= 20; ++i)
            polyline(dc, grid, i, 0, 0, 1, 20, cellX, cellY);
        const char* name = warpStyleName(look.style);
        TextOutA(dc, cellX + 6, cellY + 4, name, static_cast<int>(std::strlen(name)));
    }
    // The pen must leave the device context before it is deleted, since GDI does not delete an
    // object that is still selected.
    SelectObject(dc, oldPen);
    DeleteObject(ink);
    ReleaseDC(window, dc);

    std::string path = std::string(TEST_OUTPUT_DIR) + "/warp_styles.png";
    // The window has to exist until the snapshot is taken, so the window layer is reset only
    // afterwards.
    ASSERT_TRUE(snapshotWindowPng(window, path.c_str()));
    resetWindowLayer();
}
