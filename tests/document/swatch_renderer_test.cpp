/*
 * Checks the preferences object and the preview scenes, custom edge folder and material thumbnails
 * that hang off it. The first two tests build a bare SwatchRenderer with no document and cover
 * default values and the order of the recent project list. The rest use a fixture with an open
 * document, reach the renderer through its preferences, and get swatches from its material
 * manager. Those tests render real pictures and judge them by size and by a few sampled pixels.
 */
#include "document/swatch_renderer.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/material_swatches.h"
#include "document_fixtures.h"
#include "render/gl/gl_view_context.h"
#include "render/image/image_buffer.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/realtime_sliders.h"

namespace {

// Copies the entries in index order, so one comparison checks content, order and length together.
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
    // Zeroed first, so the 1 expected below has to come from constructing the preferences.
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
    // Eleven adds leave projects 0 to 9: an add goes to the end, and a full list turns away
    // /p/10.qvp instead of dropping /p/0.qvp.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(project(i));
    EXPECT_EQ(list(prefs), ten);

    // The third moves to the front, the others keep their order.
    prefs.moveRecentProjectToFront(project(2).c_str());
    std::vector<std::string> moved = ten;
    // Erasing comes before inserting because index 2 refers to the old order. The result is 2, 0,
    // 1, 3 and so on to 9.
    moved.erase(moved.begin() + 2);
    moved.insert(moved.begin(), project(2));
    EXPECT_EQ(list(prefs), moved);

    // A new one drops the tenth.
    prefs.moveRecentProjectToFront(project(42).c_str());
    // Project 42 takes the front and /p/9.qvp falls off, giving 42, 2, 0, 1, 3 to 8.
    moved.insert(moved.begin(), project(42));
    moved.pop_back();
    EXPECT_EQ(list(prefs), moved);

    prefs.clearRecentProjects();
    EXPECT_EQ(prefs.recentProjectCount(), 0);
}

// ---- preview views, custom edges and the material thumbnail ----------------

namespace {

using document_fixtures::OpenDocumentTest;
namespace fs = std::filesystem;

class SwatchPreviews : public OpenDocumentTest {
protected:
    SwatchRenderer& previews() { return *document->preferences; }

    LumoMaterialStyle* swatchOf(const char* name, const ColorRGBA& diffuse)
    {
        auto* m = new MaterialX(&scene(), name);
        m->setDiffuse(diffuse);
        return document->materialManager->swatchForMaterial(m);
    }
};

// Colour channels of a 24-bit bitmap pixel (stored blue, green, red).
struct Rgb {
    int r, g, b;
};
Rgb at(qvBitmap* bitmap, int32_t x, int32_t y)
{
    // x and y must lie inside the bitmap. Bytes 10, 20, 200 come back as r 200, g 20, b 10.
    const uint8_t* p = bitmap->pixelAddress(x, y);
    return {p[2], p[1], p[0]};
}

}  // namespace

TEST_F(SwatchPreviews, DocumentHasThePreviewScenesAndViewsOfEachKind)
{
    struct Case {
        GLViewContext* view;
        SceneX* scene;
        const char* name;
        int32_t kind, width, height;
    } cases[] = {
        {previews().materialView, previews().renderBalls, "renderBalls", 1, 50, 50},
        {previews().directionView, previews().directionScene, "direction", 4, 45, 45},
        {previews().styleView, previews().oStyleScene, "oStyleScene", 5, 69, 78},
    };
    for (const Case& c : cases) {
        // These stop the test on null, since the checks below dereference both pointers.
        ASSERT_NE(c.view, nullptr) << c.name;
        ASSERT_NE(c.scene, nullptr) << c.name;
        EXPECT_STREQ(c.scene->sceneName(), c.name);
        EXPECT_EQ(c.view->scene, c.scene) << c.name;
        EXPECT_EQ(c.view->sceneKind, c.kind) << c.name;
        ImageBuffer* image = c.view->renderSoftware(false, false, false, 0);
        ASSERT_NE(image, nullptr) << c.name << ": the backdrops are given at start-up";
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        // The view holds the rendered image, so it is released there, and only after its size has
        // been read.
        c.view->releaseRenderedImage();
    }
    EXPECT_NE(previews().renderBalls->findMaterial("ballMtl"), nullptr);
    EXPECT_NE(previews().oStyleScene->findByName("oStyleObject"), nullptr);
    ASSERT_NE(previews().customEdgeScene, nullptr);
    EXPECT_STREQ(previews().customEdgeScene->sceneName(), "UserEdgeStyles");
    EXPECT_TRUE(fs::is_directory(documentsFolder("Custom Edges"))) << "made when missing";
}

TEST_F(SwatchPreviews, CustomEdgesAreWalkedInNameOrderDotEntriesIncluded)
{
    const fs::path folder = documentsFolder("Custom Edges");
    // b.ai is written before a.ai, so creation order cannot pass for name order. It has a
    // PostScript header line but no drawing.
    document_fixtures::writeFile((folder / "b.ai").string(), "%!PS-Adobe-3.0\n");
    document_fixtures::writeFile((folder / "a.ai").string(), "not artwork");
    document_fixtures::writeFile((folder / ".hidden").string(), "");
    fs::create_directories(folder / "Sub");
    std::vector<std::string> paths;
    previews().customEdgePaths(paths);
    std::vector<std::string> expected;
    // Plain character order: the dot sorts before capitals and capitals before small letters, so
    // Sub precedes a.ai.
    for (const char* entry : {".", "..", ".hidden", "Sub", "a.ai", "b.ai"})
        expected.push_back((folder / entry).string());
    EXPECT_EQ(paths, expected);

    // Entries that are not readable artwork add nothing and fail nothing.
    EXPECT_TRUE(previews().loadUserEdgeStyles());
    ASSERT_NE(previews().customEdgeScene, nullptr);
    EXPECT_EQ(previews().customEdgeScene->profileCount(), 0);
    EXPECT_TRUE(messages().empty());

    // With the folder gone, loading must still succeed and create it.
    fs::remove_all(folder);
    EXPECT_TRUE(previews().loadUserEdgeStyles());
    EXPECT_TRUE(fs::is_directory(folder)) << "made again";
}

TEST_F(SwatchPreviews, MaterialThumbnailShowsTheMaterialOnTheBallUpright)
{
    LumoMaterialStyle* red = swatchOf("Red", ColorRGBA(0.9f, 0.1f, 0.1f, 1.0f));
    LumoMaterialStyle* blue = swatchOf("Blue", ColorRGBA(0.1f, 0.1f, 0.9f, 1.0f));
    qvBitmap* picture = red->thumbnail(50, 50);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(red->thumbnailDirty());
    EXPECT_EQ(picture->width(), 50);
    EXPECT_EQ(picture->height(), 50);
    Rgb centre = at(picture, 25, 25);
    EXPECT_GT(centre.r, centre.b + 40) << "the red material on the ball";
    // The backdrop darkens towards the bottom: the picture is upright.
    EXPECT_GT(at(picture, 1, 1).g, at(picture, 1, 45).g + 40);

    centre = at(blue->thumbnail(50, 50), 25, 25);
    EXPECT_GT(centre.b, centre.r + 40) << "each swatch renders its own material";
    // Negative sizes ask for the picture already held. The same pointer after blue has rendered
    // shows that each swatch keeps its own.
    EXPECT_EQ(red->thumbnail(-1, -1), picture) << "cached";

    // A new size must give a new rendering, not the cached 50 by 50 picture.
    qvBitmap* other = red->thumbnail(64, 73);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width(), 64);
    EXPECT_EQ(other->height(), 73);

    LumoMaterialStyle fresh(&scene());
    EXPECT_EQ(fresh.thumbnail(50, 50), nullptr) << "a swatch without material shows nothing";
    // A request that yields nothing leaves the swatch dirty.
    EXPECT_TRUE(fresh.thumbnailDirty());
}
