// The profile editor view drawn offscreen: markers that keep their pixel
// size when the view zooms, and only the clear without a style. (Its picture
// is taken from the windowed viewer, profile_editing_test.cpp.)

#include <gtest/gtest.h>

#include "editor/profile_edit_tool.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/profile_view.h"
#include "tests/editor/profile_edit_fixture.h"
#include "tests/render/gl_fixtures.h"

using namespace gl_fixtures;
using profile_edit_fixture::ProfileScene;

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct ProfileView {
    ProfileScene s{kWidth, kHeight, 150.0};
    ProfileEditTool tool{s.camera, s.bounds()};
    GLRenderOptions options;

    ProfileView()
    {
        options.backgroundColor = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
        options.viewportWidth = kWidth;
        options.viewportHeight = kHeight;
        options.dropTexturesAfterFrame = 0;
    }
    Picture draw(ProfileEditTool* drawn)
    {
        OffscreenGL gl(kWidth, kHeight);
        glViewport(0, 0, kWidth, kHeight);
        drawProfileViewGL(&s.scene, s.camera, drawn, options);
        glFinish();
        return pictureOf(static_cast<const uint8_t*>(gl.pixels), kWidth, kHeight, kWidth * 4);
    }
};

template <class Test>
int countPixels(const Picture& p, Test test)
{
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            n += test(p.at(x, y)) ? 1 : 0;
    return n;
}

int countColour(const Picture& p, uint8_t r, uint8_t g, uint8_t b)
{
    return countPixels(p, [&](const uint8_t* c) { return c[0] == r && c[1] == g && c[2] == b; });
}

// The green of the material balls, whatever their shading.
bool ballGreen(const uint8_t* c) { return c[1] > 2 * c[0] + 20 && c[1] > 2 * c[2] + 20; }

}  // namespace

TEST(ProfileView, MarkersKeepTheirPixelSizeWhenZoomed)
{
    int boundary[2], frontIcon[2];
    for (int k = 0; k < 2; ++k) {
        ProfileView v;
        v.s.setPerimIntervals({MtlInterval(0.0, 0.3, 0), MtlInterval(0.3, 0.5, 2), MtlInterval(0.5, 1.0, 5)});
        v.tool.setObjectStyle(v.s.style);
        v.s.camera->setOrthoWidth(k == 0 ? 150.0 : 300.0);
        v.s.camera->setTarget(Vec3(-16.5, 40.0, 0.0));
        Picture p = v.draw(&v.tool);
        boundary[k] = countColour(p, 255, 51, 0);
        // The front face's icon, centred 9.5 pixels below the front line.
        const double u = v.s.camera->orthoWidth() / kWidth;
        const Vec2 at = v.s.pixel(-16.5, -9.5 * u);
        frontIcon[k] = 0;
        for (int y = int(at.y) - 10; y <= int(at.y) + 10; ++y)
            for (int x = int(at.x) - 10; x <= int(at.x) + 10; ++x)
                frontIcon[k] += ballGreen(p.at(x, y)) ? 1 : 0;
    }
    // The icon is a picture of fixed size; the markers' lines may round apart.
    EXPECT_GT(frontIcon[0], 100);
    EXPECT_EQ(frontIcon[0], frontIcon[1]);
    EXPECT_GT(boundary[0], 30);
    EXPECT_NEAR(boundary[0], boundary[1], boundary[0] * 0.1);
}

TEST(ProfileView, WithoutAStyleOnlyTheClear)
{
    ProfileView v;
    v.options.backgroundColor = ColorRGBA(0.25f, 0.5f, 0.75f, 0.0f);
    Picture unbound = v.draw(&v.tool);
    EXPECT_EQ(kWidth * kHeight, countColour(unbound, 64, 128, 191) + countColour(unbound, 63, 127, 191) +
                                    countColour(unbound, 64, 128, 192));
    Picture noTool = v.draw(nullptr);
    EXPECT_EQ(unbound.rgba, noTool.rgba);
}
