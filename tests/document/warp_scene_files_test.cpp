// The warp scene of a document written as a scene file, opened in a fresh
// document and built again there.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "document/warp_context.h"
#include "geometry/poly_mesh.h"
#include "render/media/media_library.h"
#include "tests/document/document_fixtures.h"
#include "tests/warp/warp_scene_fixtures.h"
#include "warp/warp_scene.h"

namespace {

using namespace warp_scene_fixtures;

// Written as a scene file, opened in a fresh document and built again with
// the same settings: the same objects, materials and vertices; the second
// build restores what the file cannot carry (grid-line fields, styles 7 to 9,
// fades).
class WarpSceneFiles : public document_fixtures::DocumentFolders {
protected:
    void SetUp() override
    {
        DocumentFolders::SetUp();
        MediaLibrary::clearHostMaps();
    }
    void TearDown() override
    {
        MediaLibrary::clearHostMaps();
        DocumentFolders::TearDown();
    }
};

}  // namespace

TEST_F(WarpSceneFiles, SceneWrittenAndOpenedInAFreshDocumentBuildsTheSame)
{
    WarpUnit settings = plainUnit();
    settings.RenderingStyle = kRenderFilledWireframe;
    settings.LineLayout = kLayoutSquare;
    settings.warps[0].Style = kTwistFromCenter;
    settings.warps[0].Amount = 40;
    settings.warps[1].Style = kLinearWave;
    settings.warps[1].Amount = 20;
    settings.warps[1].Axis = kAxisZ;
    settings.TransRot = Vec3(10, 20, 30);
    // A build moves the warp centres by the size asymmetry in the record, so
    // the second build starts from the settings again, as the front ends
    // refill the unit before every frame.
    std::unique_ptr<EffectApplication> first = openDocument();
    WarpUnit u(settings);
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, nullptr, &documentWarpContext()));
    SceneX& scene = *first->sceneManager->currentScene;
    ASSERT_TRUE(grid(scene, "Wobbet"));
    const std::string path = (root / "warp.qvp").string();
    ASSERT_EQ(0, first->sceneManager->writeSceneFile(path.c_str()));

    std::unique_ptr<EffectApplication> second = openDocument();
    ASSERT_EQ(0, second->sceneManager->openScene(path.c_str(), false, false, false));
    SceneX& fresh = *second->sceneManager->currentScene;
    ObjectP* readWarped = grid(fresh, "Wobbet");
    ASSERT_TRUE(readWarped && material(fresh, "Wobbet_Material"));
    EXPECT_NE(GRID_WIREFRAME, material(fresh, "Wobbet_Material")->style);  // no keyword carries it
    WarpUnit again(settings);
    again.rebuildGrids = 0;  // the grids read from the file are kept
    ASSERT_EQ(0, buildWarpScene(again, false, kSerial, nullptr, &documentWarpContext()));
    EXPECT_EQ(readWarped, grid(fresh, "Wobbet"));
    ASSERT_EQ(scene.objectCount(), fresh.objectCount());
    for (const char* name : {"WobbetRef", "Wobbet"}) {
        ObjectP* a = grid(scene, name);
        ObjectP* b = grid(fresh, name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(a->isEnabled(), b->isEnabled());
        EXPECT_EQ(a->opacity, b->opacity);
        PolyMesh* ma = a->mesh(1);
        PolyMesh* mb = b->mesh(1);
        ASSERT_EQ(ma->vertexCount(), mb->vertexCount());
        for (int32_t i = 0; i < ma->vertexCount(); ++i) {
            EXPECT_NEAR(ma->vertex(i).x, mb->vertex(i).x, 1e-9);
            EXPECT_NEAR(ma->vertex(i).y, mb->vertex(i).y, 1e-9);
            EXPECT_NEAR(ma->vertex(i).z, mb->vertex(i).z, 1e-9);
        }
        const Matrix4 wa = a->worldMatrix();
        const Matrix4 wb = b->worldMatrix();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(wa.m[k], wb.m[k], 1e-9);
    }
    for (const char* name : {"Wobbet_Material", "Wobbet_BackMaterial"}) {
        MaterialX* a = material(scene, name);
        MaterialX* b = material(fresh, name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(GRID_WIREFRAME, b->style);
        EXPECT_EQ(a->style, b->style);
        EXPECT_EQ(a->lightingOn, b->lightingOn);
        EXPECT_TRUE(sameColor(a->secondaryColor(), b->secondaryColor()));
        EXPECT_TRUE(sameShading(a->shading, b->shading));
        EXPECT_EQ(0, std::memcmp(a->warpOptions, b->warpOptions, 4));
        EXPECT_EQ(a->channelFlags, b->channelFlags);
    }
    EXPECT_EQ(scene.materialCount(), fresh.materialCount());
}
