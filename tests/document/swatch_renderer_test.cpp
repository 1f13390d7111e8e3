#include "document/swatch_renderer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/realtime_sliders.h"

namespace {

std::vector<std::string> list(const SwatchRenderer& r)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < r.recentProjectCount(); ++i)
        out.push_back(r.recentProject(i));
    return out;
}

std::string project(int i)
{
    return "/p/" + std::to_string(i) + ".qvp";
}

}  // namespace

TEST(SwatchRenderer, DefaultsAndSliders)
{
    realtimeSliders = 0;
    SwatchRenderer prefs;
    EXPECT_EQ(realtimeSliders, 1);
    EXPECT_EQ(prefs.undoLevels, 5);
    EXPECT_EQ(prefs.shadowQuality, 512);
    EXPECT_EQ(prefs.duplicationOffset.y, -50.0);
    EXPECT_EQ(prefs.groundPlaneOn, 1);
    EXPECT_EQ(prefs.hideGLRenderWindows, 1);
    EXPECT_EQ(prefs.alertUsersOfOffscreenWindows, 1);
    EXPECT_DOUBLE_EQ(prefs.hardShadingAngle, 40.0);
    EXPECT_EQ(prefs.recentProjectCount(), 0);
}

TEST(SwatchRenderer, RecentProjectsKeepTen)
{
    SwatchRenderer prefs;
    for (int i = 0; i < 11; ++i)
        prefs.addRecentProject(project(i).c_str());
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(project(i));
    EXPECT_EQ(list(prefs), ten);

    // The third moves to the front, the others keep their order.
    prefs.moveRecentProjectToFront(project(2).c_str());
    std::vector<std::string> moved = ten;
    moved.erase(moved.begin() + 2);
    moved.insert(moved.begin(), project(2));
    EXPECT_EQ(list(prefs), moved);

    // A new one drops the tenth.
    prefs.moveRecentProjectToFront(project(42).c_str());
    moved.insert(moved.begin(), project(42));
    moved.pop_back();
    EXPECT_EQ(list(prefs), moved);

    prefs.clearRecentProjects();
    EXPECT_EQ(prefs.recentProjectCount(), 0);
}
