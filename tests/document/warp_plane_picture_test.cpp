// The warp scene of a document drawn by the draft renderer: a checker layer
// on a plane under Bend, LinearWave and Twist, into
// build/test-output/warp_plane.png (compared with its golden). Also what the
// build does with its context: the context's scene, the offscreen context's
// textures of the baked maps, and the progress hook during the bake.

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "objects/object_p.h"
#include "render/gl/texture_cache.h"
#include "tests/document/gl_document_fixture.h"
#include "ui/rect.h"
#include "warp/warp_scene.h"
#include "warp/warp_scene_context.h"
#include "warp/warp_unit.h"

namespace {

using namespace gl_fixtures;

const int32_t kSerial = 3;

std::string mediaName(const char* part)
{
    return std::string("|ExtMap") + part + std::to_string(kSerial);
}

// A 400 x 300 layer with the checker in colour map, Solid and lit.
WarpUnit checkerUnit()
{
    WarpUnit u;
    u.SizeLeft = u.SizeRight = 200;
    u.SizeTop = u.SizeBottom = 150;
    u.TransScale = Vec3(1, 1, 1);
    u.DraftGeometryDivisions = 4;  // 60 x 60
    u.RenderingStyle = kRenderSolid;
    u.RenderingShading = kShadingShaded;
    u.hasColorMap = 1;
    u.warps[0].Style = kBendFromCenter;
    u.warps[0].Axis = kAxisY;
    u.warps[0].Amount = 50;
    u.warps[0].Limits = 400;
    u.warps[1].Style = kLinearWave;
    u.warps[1].Axis = kAxisZ;
    u.warps[1].Amount = 30;
    u.warps[1].WaveLength = 200;
    u.warps[1].Limits = 400;
    u.warps[2].Style = kTwistFromCenter;
    u.warps[2].Axis = kAxisX;
    u.warps[2].Amount = 30;
    u.warps[2].Limits = 400;
    return u;
}

// An 8 x 6 checker of warm and cool squares with a green corner marker at
// the layer's top left.
void registerChecker()
{
    registerHostPicture(mediaName("WarpMedia").c_str(), 80, 60, [](int x, int y, uint8_t* rgba) {
        const bool warm = ((x / 10) + (y / 10)) % 2 == 0;
        const bool marker = x < 10 && y >= 50;
        rgba[0] = marker ? 40 : warm ? 230 : 40;
        rgba[1] = marker ? 220 : warm ? 120 : 90;
        rgba[2] = marker ? 60 : warm ? 30 : 200;
        rgba[3] = 255;
    });
}

// The fixture's scene and view as the build's context, its primitives made
// as the document's commands make them.
class ViewContext final : public WarpSceneContext {
public:
    explicit ViewContext(Document& document) : doc_(document) {}
    SceneX* currentScene() override { return &doc_.scene(); }
    void makeOffscreenCurrent() override { doc_.view().makeOffscreenCurrent(); }
    void newPrimitive(SceneX& scene) override { createDefaultPrimitive(scene); }

private:
    Document& doc_;
};

class WarpPlanePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaLibrary::clearHostMaps();
        CameraX* camera = addCamera(doc.scene(), 40.0);
        camera->setMode(CameraBase::ORBIT);
        camera->setTarget(Vec3(0, 0, 0));
        camera->setDistance(1000);
        camera->setTumbleLeftRight(20);
        camera->setTumbleUpDown(-15);
        camera->setClip(10.0, 5000.0);
        LightX* ambient = addLight(doc.scene(), "ambient", LightX::AMBIENT, Vec3(0, 0, 0));
        ambient->setIntensity(0.3);
        addLight(doc.scene(), "key", LightX::DIRECTIONAL, Vec3(300, 400, 800));
        useEffectOptions(doc.view());
        doc.view().setRenderSize(240, 180);
    }
    void TearDown() override { MediaLibrary::clearHostMaps(); }

    // Builds in the context's current scene, none given.
    int build(WarpUnit& u, bool draft) { return buildWarpScene(u, draft, kSerial, nullptr, &context); }

    Document doc;
    ViewContext context{doc};
};

}  // namespace

TEST_F(WarpPlanePicture, CheckerPlaneUnderThreeWarps)
{
    registerChecker();
    WarpUnit u = checkerUnit();
    ASSERT_EQ(0, build(u, true));
    ASSERT_TRUE(doc.scene().findObject("Wobbet"));
    qvBitmap* bitmap = doc.view().renderOffscreen(qvRect(0, 0, 240, 180), 32, 0, false, false);
    ASSERT_TRUE(bitmap);
    expectMatchesGolden(pictureOf(*bitmap), "warp_plane.png");
}

TEST_F(WarpPlanePicture, ARebakeDropsTheOldTextureOfTheContext)
{
    registerChecker();
    WarpUnit u = checkerUnit();
    ASSERT_EQ(0, build(u, true));
    doc.view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    const std::string baked = mediaName("DraftWarpMedia");
    auto texturesOf = [](const std::string& name) {
        GLContextTextures* record = GLTextureCache::recordOf(wglGetCurrentContext());
        int n = 0;
        for (int32_t i = 0; record && i < record->entries.count; ++i)
            n += name == record->entries[i]->keyName;
        return n;
    };
    doc.view().makeOffscreenCurrent();
    ASSERT_EQ(1, texturesOf(baked));
    u.rebuildDraftColorTexture = 1;
    ASSERT_EQ(0, build(u, true));
    EXPECT_EQ(0, texturesOf(baked));
    doc.view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    doc.view().makeOffscreenCurrent();
    EXPECT_EQ(1, texturesOf(baked));
    // Best quality forgets the baked maps' textures as well.
    ASSERT_EQ(0, build(u, false));
    EXPECT_EQ(0, texturesOf(baked));
}

TEST_F(WarpPlanePicture, TheBakeReportsEveryRowAndRunsToItsEnd)
{
    struct Counter {
        int zeros = 0, others = 0;
    } counter;
    setProgressHook(
        [](void* context, int32_t done, int32_t total) {
            auto* c = static_cast<Counter*>(context);
            (done == 0 && total == 0 ? c->zeros : c->others)++;
            setAbortState(1, 517);  // the host asks to stop: the bake goes on
        },
        &counter);
    WarpUnit u = checkerUnit();
    u.SizeTop = u.SizeBottom = 20;  // a bake of 200 x 20
    const int result = build(u, true);
    setProgressHook(nullptr, nullptr);
    setAbortState(0, 0);
    ASSERT_EQ(0, result);
    EXPECT_EQ(20, counter.zeros);
    EXPECT_EQ(0, counter.others);
    ASSERT_TRUE(u.draftColorTexture);
    EXPECT_EQ(20, u.draftColorTexture->height);
}

TEST_F(WarpPlanePicture, AHugePlaneBakesAtMost2048TexelsASide)
{
    WarpUnit u = checkerUnit();
    u.SizeLeft = u.SizeRight = 100000;
    u.SizeTop = u.SizeBottom = 20;
    ASSERT_EQ(0, build(u, true));
    ASSERT_TRUE(u.draftColorTexture);
    EXPECT_EQ(2048, u.draftColorTexture->width);
    EXPECT_EQ(20, u.draftColorTexture->height);
}
