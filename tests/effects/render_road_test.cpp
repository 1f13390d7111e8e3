// The render command's road: motion-blur passes and their times, failing
// scene builds and stops, the draft read-back's arithmetic, output frames
// of another size, hosts that release the offscreen context, a draft's
// second draw that fails, the copy a highlighted draft keeps, and what a
// render leaves of the view. A small picture keeps each frame quick.

#include "render_fixture.h"

#include <malloc.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/render_road.h"
#include "foundation/allocate.h"
#include "foundation/engine_errors.h"
#include "foundation/progress.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/render_context.h"
#include "render/gl/render_settings.h"
#include "render/gl/texture_cache.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "warp/warp_unit.h"

namespace {

// 64 x 48: a left-to-right ramp, opaque, with a half-transparent lower half.
HostPicture smallPicture()
{
    HostPicture p;
    p.width = 64;
    p.height = 48;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            p.pixels.push_back(PF_Pixel{uint8_t(y < 24 ? 255 : 128), uint8_t(x * 4), uint8_t(200 - x * 2), 90});
    return p;
}

HostPicture flatPicture(int32_t w, int32_t h, PF_Pixel colour)
{
    HostPicture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), colour);
    return p;
}

// The sliders' check-out times of a command (Grid Spacing is read once a pass).
std::vector<int32_t> passTimes(const CommandOutcome& outcome)
{
    std::vector<int32_t> times;
    for (const auto& c : outcome.checkoutTimes)
        if (c.first == kParamGridSpacing)
            times.push_back(c.second);
    return times;
}


constexpr PF_Fixed kHalfFrame = 32768;  // a shutter angle of 180 degrees

int64_t coveredPixels(const Frame& f)
{
    int64_t n = 0;
    for (const PF_Pixel& p : f.pixels)
        n += p.alpha > 0;
    return n;
}

bool samePixels(const Frame& a, const Frame& b)
{
    return a.pixels.size() == b.pixels.size() &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(PF_Pixel)) == 0;
}

// The document's render context, except that the scene cannot be had while
// the warped grid's front material shows no highlight: the draft's second
// draw of a highlighted frame fails with what fail throws.
class FailingPlainDraw : public RenderContext {
public:
    FailingPlainDraw(RenderContext* inner, std::function<void()> fail) : inner_(inner), fail_(std::move(fail)) {}
    SceneX* currentScene() override
    {
        SceneX* scene = inner_->currentScene();
        if (auto* m = scene ? dynamic_cast<MaterialX*>(scene->findMaterial("Wobbet_Material")) : nullptr) {
            double level = 0, shine = 0;
            m->specular(&level, &shine);
            if (level == 0 && shine == 0)
                fail_();
        }
        return scene;
    }
    CameraX* activeCamera() override { return inner_->activeCamera(); }
    bool viewerOffline() override { return inner_->viewerOffline(); }
    OfflineBanner offlineBanner() override { return inner_->offlineBanner(); }
    bool highQualityTextures() override { return inner_->highQualityTextures(); }
    bool useBackgroundMedia() override { return inner_->useBackgroundMedia(); }
    ImageMap* backgroundImageMap() override { return inner_->backgroundImageMap(); }
    ProfileViewState* profileViewState() override { return inner_->profileViewState(); }
    ImageBuffer* renderSceneImage(SceneX* scene, RenderSettings* settings) override
    {
        return inner_->renderSceneImage(scene, settings);
    }
    ImageBuffer* renderPreviewImage(int32_t kind, SceneX* scene) override
    {
        return inner_->renderPreviewImage(kind, scene);
    }

private:
    RenderContext* inner_;
    std::function<void()> fail_;
};

// The heap's bytes in use, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

class RenderRoadTest : public RenderTest {
protected:
    // Motion blur over half a frame with this many passes in the record.
    Frame renderHalfFramePasses(int32_t passes, uint8_t fill = 0)
    {
        instance->shutterAngle = kHalfFrame;
        Frame f = renderPasses(passes, fill);
        instance->shutterAngle = 0;
        return f;
    }

    WarpUnit& warp() { return recordOf(*instance).state->warp; }
};

TEST_F(RenderRoadTest, MotionBlurPassesRunAtTheirSubFrameTimes)
{
    usePicture(smallPicture());
    // Angle 0.5, 4 passes, phase 0, 100 ticks a frame.
    instance->currentTime = 0;
    EXPECT_EQ(passTimes(renderHalfFramePasses(4).outcome), (std::vector<int32_t>{0, 12, 25, 37}));
    instance->currentTime = 300;
    instance->shutterPhase = -kHalfFrame / 2;  // -0.25 frames
    EXPECT_EQ(passTimes(renderHalfFramePasses(4).outcome), (std::vector<int32_t>{275, 287, 300, 312}));
    instance->shutterPhase = 0;

    // Draft quality with an angle renders once, at the frame's time.
    instance->shutterAngle = kHalfFrame;
    EXPECT_EQ(passTimes(render(PF_Quality_LO).outcome), (std::vector<int32_t>{300}));

    // A count beyond the options' 0 to 32 is brought into it.
    EXPECT_EQ(passTimes(renderHalfFramePasses(1000).outcome).size(), size_t(kMaxMotionBlurPasses));
    EXPECT_TRUE(passTimes(renderHalfFramePasses(-3).outcome).empty());
}

TEST_F(RenderRoadTest, NoPassLeavesEveryByteZero)
{
    usePicture(smallPicture());
    const Frame f = renderHalfFramePasses(0, 0x77);
    EXPECT_EQ(f.outcome.result, PF_Err_NONE);
    EXPECT_EQ(coveredPixels(f), 0);
    for (const PF_Pixel& p : f.pixels)
        ASSERT_TRUE(p.alpha == 0 && p.red == 0 && p.green == 0 && p.blue == 0);
    EXPECT_EQ(f.outcome.out.out_flags, PF_OutFlag_REFRESH_UI);
}

TEST_F(RenderRoadTest, AFailingSceneBuildEndsTheFrame)
{
    usePicture(smallPicture());
    // Without motion blur: 517, the last render time and the out flags untouched.
    render(PF_Quality_HI);
    const int32_t rendered = warp().lastRenderTime;
    instance->currentTime = 200;
    plugin->options.abortAfter = 0;  // the build's first mesh report stops it
    Frame failed = render(PF_Quality_HI);
    EXPECT_EQ(failed.outcome.result, PF_Interrupt_CANCEL);
    EXPECT_EQ(failed.outcome.out.out_flags & PF_OutFlag_REFRESH_UI, 0);
    EXPECT_EQ(warp().lastRenderTime, rendered);

    // With motion blur, a build failing in the second pass: the first pass is
    // the frame, the interface is refreshed, the time stays.
    plugin->options.abortAfter = -1;
    instance->currentTime = 0;
    const Frame still = render(PF_Quality_HI);
    const Frame onePass = renderHalfFramePasses(1);
    ASSERT_TRUE(samePixels(onePass, still));
    plugin->options.abortAfter = onePass.outcome.stopCalls;
    instance->currentTime = 400;
    const Frame stopped = renderHalfFramePasses(4);
    EXPECT_EQ(stopped.outcome.result, PF_Interrupt_CANCEL);
    EXPECT_EQ(passTimes(stopped.outcome).size(), 2u);
    EXPECT_EQ(stopped.outcome.out.out_flags, PF_OutFlag_REFRESH_UI);
    EXPECT_EQ(warp().lastRenderTime, 0);
    instance->currentTime = 0;
    plugin->options.abortAfter = -1;
    EXPECT_TRUE(samePixels(renderHalfFramePasses(1), stopped));
}

TEST_F(RenderRoadTest, AStopAtBestEndsWithTheHostsCode)
{
    usePicture(smallPicture());
    // A stop near the frame's end, in the tile render (a first frame also
    // makes the grids).
    render(PF_Quality_HI);
    const int64_t calls = render(PF_Quality_HI).outcome.stopCalls;
    plugin->options.abortAfter = calls - 3;
    plugin->options.abortCode = 7;
    EXPECT_EQ(render(PF_Quality_HI).outcome.result, 7);
    // The next command renders as usual.
    plugin->options.abortAfter = -1;
    const Frame next = render(PF_Quality_HI);
    EXPECT_EQ(next.outcome.result, PF_Err_NONE);
    EXPECT_EQ(coveredPixels(next), 64 * 48);

    // A stop that came without a code answers 517; a failure that is no stop, 4.
    for (bool stop : {true, false}) {
        PF_Err result = -1;
        std::vector<uint8_t> storage;
        PF_LayerDef output = makeOutputFrame(64, 48, storage);
        plugin->options.quality = PF_Quality_HI;
        CommandOutcome o = renderWith(*instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                                     SequenceLock& lock) {
            ASSERT_EQ(buildWarpSceneGuarded(lock.state()->warp, false, lock.record()->serial), 0);
            if (stop)
                setProgressHook([](void*, int32_t, int32_t) { setAbortState(1, 0); }, nullptr);
            // Without a stop: an input the renderer refuses (no width).
            PF_LayerDef input = params[0]->u.layer;
            if (!stop)
                params[0]->u.layer.width = 0;
            result = renderToOutput(in, out, params, &output, lock.record(), -1);
            params[0]->u.layer = input;
        });
        EXPECT_TRUE(o.faults.empty());
        EXPECT_EQ(result, stop ? PF_Interrupt_CANCEL : PF_Err_OUT_OF_MEMORY);
    }
}

// An allocation that fails while the scene is built answers "out of memory"
// (4); a stop there still answers 517. Each build makes the grids anew, so
// that their meshes report progress.
TEST_F(RenderRoadTest, AFailedAllocationInTheSceneBuildIsOutOfMemory)
{
    usePicture(smallPicture());
    const struct {
        const char* name;
        ProgressCallback hook;
        PF_Err result;
    } cases[] = {
        {"allocation", [](void*, int32_t, int32_t) { throwBadAllocation(); }, PF_Err_OUT_OF_MEMORY},
        {"stop", [](void*, int32_t, int32_t) { setAbortState(1, 0); }, PF_Interrupt_CANCEL},
        {"none", nullptr, PF_Err_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Err result = -1;
        renderWith(*instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, SequenceLock& lock) {
            lock.state()->warp.rebuildGrids = 1;
            setProgressHook(c.hook, nullptr);
            result = buildWarpSceneGuarded(lock.state()->warp, false, lock.record()->serial);
            setProgressHook(nullptr, nullptr);
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(RenderRoadTest, DraftStopsOnlyWhileTheSceneIsBuilt)
{
    usePicture(smallPicture());
    plugin->options.abortAfter = 0;
    EXPECT_EQ(render(PF_Quality_LO).outcome.result, PF_Interrupt_CANCEL);
    plugin->options.abortAfter = -1;

    // The drawing itself cannot stop: a stop asked for after the build
    // leaves the frame to finish.
    std::vector<uint8_t> storage;
    PF_LayerDef output = makeOutputFrame(64, 48, storage);
    PF_Err result = -1;
    plugin->options.quality = PF_Quality_LO;
    renderWith(*instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceLock& lock) {
        ASSERT_EQ(buildWarpSceneGuarded(lock.state()->warp, true, lock.record()->serial), 0);
        setAbortState(1, 9);
        result = renderToOutput(in, out, params, &output, lock.record(), kParamShowGuideGrid);
    });
    EXPECT_EQ(result, PF_Err_NONE);
    EXPECT_EQ(reinterpret_cast<PF_Pixel*>(storage.data())[0].alpha, 255);
}

TEST_F(RenderRoadTest, DraftColourIsDividedByAlpha)
{
    // Alpha 128 over red 128 reaches OpenGL as premultiplied red 64; read
    // back it is 64 / (128 / 255), truncated.
    usePicture(flatPicture(32, 24, PF_Pixel{128, 128, 0, 0}));
    set(kParamMaterialShading, 1);  // Absolute
    set(warpGroupStart(1) + kWarpStyle, 1);  // None
    const Frame f = render(PF_Quality_LO);
    const PF_Pixel& centre = f.at(16, 12);
    EXPECT_EQ(centre.alpha, 128);
    EXPECT_EQ(centre.red, 127);
    EXPECT_EQ(centre.green, 0);
}

TEST_F(RenderRoadTest, OutputFramesOfAnotherSizeSampleByPosition)
{
    usePicture(smallPicture());
    set(kParamMaterialShading, 1);
    for (int32_t quality : {PF_Quality_LO, PF_Quality_HI}) {
        const Frame same = render(quality);
        ASSERT_EQ(same.outcome.result, PF_Err_NONE);
        for (int32_t w : {96, 40}) {
            const int32_t h = w * 3 / 4;
            const Frame other = render(quality, w, h, 0x77);
            ASSERT_EQ(other.outcome.result, PF_Err_NONE);
            int32_t mismatches = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const PF_Pixel& p = other.at(x, y);
                    const PF_Pixel& q = same.at(x * 64 / w, y * 48 / h);
                    mismatches += std::memcmp(&p, &q, sizeof p) != 0;
                }
            EXPECT_EQ(mismatches, 0) << quality << " " << w;
        }
    }
}

TEST_F(RenderRoadTest, HostsThatReleaseTheContextRenderDraftFramesInARow)
{
    // This host leaves the composition camera off: the effect's own camera
    // shows the plane from 1500 away.
    usePicture(smallPicture());
    plugin->options.applId = fourCharCode("PrMr");
    const Frame first = render(PF_Quality_LO);
    EXPECT_EQ(view().offscreenContext, nullptr);
    const Frame second = render(PF_Quality_LO);
    EXPECT_EQ(second.outcome.result, PF_Err_NONE);
    EXPECT_GT(coveredPixels(second), 0);
    EXPECT_TRUE(samePixels(first, second));
}

TEST_F(RenderRoadTest, ARenderLeavesTheViewsAspectsAsTheyWere)
{
    usePicture(smallPicture());
    plugin->composition().pixelAspect = PF_RationalScale{9, 10};
    render(PF_Quality_LO);
    GLViewContext& v = view();
    v.settings->aspectOverride = 2.5;
    v.settings->pixelAspect = 1.25f;
    v.setGLPixelAspect(0.75f);
    for (int32_t quality : {PF_Quality_LO, PF_Quality_HI}) {
        EXPECT_EQ(render(quality).outcome.result, PF_Err_NONE);
        EXPECT_EQ(v.settings->aspectOverride, 2.5);
        EXPECT_EQ(v.settings->pixelAspect, 1.25f);
        EXPECT_EQ(v.glPixelAspect(), 0.75f);
    }
}

TEST_F(RenderRoadTest, AZeroAspectDenominatorRendersAsSquarePixels)
{
    usePicture(smallPicture());
    for (int32_t quality : {PF_Quality_LO, PF_Quality_HI}) {
        plugin->composition().pixelAspect = PF_RationalScale{1, 1};
        const Frame square = render(quality);
        plugin->composition().pixelAspect = PF_RationalScale{9, 0};
        const Frame unset = render(quality);
        EXPECT_GT(coveredPixels(square), 0) << quality;
        EXPECT_TRUE(samePixels(square, unset)) << quality;
    }
}

TEST_F(RenderRoadTest, SetDownReleasesTheTexturesOfEveryContext)
{
    // Two instances, each drawing in the offscreen context of its own document.
    usePicture(smallPicture());
    auto other = std::make_unique<EffectInstance>(*plugin);
    ASSERT_EQ(other->sequenceSetup().result, PF_Err_NONE);
    const int32_t before = GLTextureCache::recordCount();
    render(PF_Quality_LO);
    std::swap(instance, other);
    render(PF_Quality_LO);
    std::swap(instance, other);
    ASSERT_EQ(GLTextureCache::recordCount(), before + 2);
    EXPECT_EQ(other->sequenceSetdown().result, PF_Err_NONE);
    other.reset();
    EXPECT_EQ(GLTextureCache::recordCount(), 0);
    // The instance left uploads its textures again.
    const Frame again = render(PF_Quality_LO);
    EXPECT_EQ(again.outcome.result, PF_Err_NONE);
    EXPECT_EQ(again.at(32, 10).alpha, 255);
    EXPECT_EQ(GLTextureCache::recordCount(), 1);
}

// A mark put into the front map's sums and into the baked draft picture stays
// while nothing is converted or baked again; a render that makes them anew
// loses it.
TEST_F(RenderRoadTest, AnUnchangedLayerIsNeitherConvertedNorBakedAgain)
{
    usePicture(smallPicture());
    Frame previous = render(PF_Quality_LO);
    char name[96];
    MediaLibrary::instanceMediaName(name, sizeof name, kFrontMediaWord, recordOf(*instance).serial);
    auto frontSum = [&]() -> uint32_t* {
        MediaEntry* entry = MediaLibrary::findHostMap(name);
        return entry && entry->texture ? const_cast<uint32_t*>(entry->texture->sumAt(0, 0)) : nullptr;
    };
    auto bakedTexel = [&]() -> uint8_t* {
        SummedAreaTexture* baked = warp().draftColorTexture;
        return baked && baked->keptImage ? baked->keptImage->pixels->address(0, 0) : nullptr;
    };

    struct Case {
        const char* what;
        int32_t timeStep;
        bool newRow;
        bool remade;
    } cases[] = {
        {"the same time", 0, false, false},
        {"a later time, the same pixels", 100, false, false},
        {"a later time, a changed row", 100, true, true},
        {"the next time, the same pixels again", 100, false, false},
    };
    PF_Pixel* row = plugin->composition().effectLayer()->picture.pixels.data() + 20 * 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frontSum() && bakedTexel());
        const uint32_t sum = *frontSum() ^= 0x5A5A;
        const uint8_t texel = *bakedTexel() ^= 0x5A;
        instance->currentTime += c.timeStep;
        if (c.newRow)
            for (int32_t x = 0; x < 64; ++x)
                row[x] = PF_Pixel{255, 255, 255, 255};
        const Frame frame = render(PF_Quality_LO);
        ASSERT_TRUE(frontSum() && bakedTexel());
        EXPECT_EQ(*frontSum() == sum, !c.remade);
        EXPECT_EQ(*bakedTexel() == texel, !c.remade);
        EXPECT_EQ(samePixels(previous, frame), !c.newRow);
        previous = frame;
    }
}

// A draft frame wider than OpenGL draws is refused with its reason, the
// output left as it was, rather than drawn in part; best draws it all.
TEST_F(RenderRoadTest, DraftFramesBeyondOpenGLAreRefusedNotCut)
{
    useComposition("fxhost composition 1\nsize 64 48\nlayer 1 pattern ramp 64 48\nlayer 2 camera\neffectLayer 1\n");
    plugin->composition().effectLayer()->picture = flatPicture(20000, 2, PF_Pixel{255, 200, 30, 30});
    set(kParamMaterialShading, 1);
    const Frame draft = render(PF_Quality_LO, 0, 0, 0x77);
    EXPECT_EQ(draft.outcome.result, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(draft.outcome.out.return_msg,
                 "A draft frame is at most 16384 x 16384 pixels; render this one at best quality.");
    for (int32_t x : {0, 10000, 19999})
        EXPECT_EQ(draft.at(x, 0).red, 0x77) << x;
    EXPECT_EQ(render(PF_Quality_HI).outcome.result, PF_Err_NONE);
}

// The draft's second draw of a highlighted frame, after a good first one,
// fails: the render reports that failure as what it is, puts the highlights
// back, and a host that releases the offscreen context has it released; the
// next frame is drawn whole.
TEST_F(RenderRoadTest, AFailedSecondDraftDrawReportsItsOwnFailure)
{
    usePicture(smallPicture());  // its lower half of alpha 128 asks for the second draw
    plugin->options.applId = fourCharCode("PrMr");
    set(kParamMaterialShading, 3);  // Shaded With Highlights
    const Frame good = render(PF_Quality_LO);
    ASSERT_EQ(good.outcome.result, PF_Err_NONE);
    const struct {
        const char* name;
        std::function<void()> fail;
        PF_Err result;
        const char* message;
    } cases[] = {
        {"engine failure", [] { throw eLumoError(21); }, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "Fatal Torvalen error (21) occurred during operation."},
        {"other", [] { throw std::runtime_error("lost"); }, PF_Err_INTERNAL_STRUCT_DAMAGED, "Failure during Render"},
        {"no memory", [] { throwBadAllocation(); }, PF_Err_OUT_OF_MEMORY, ""},
    };
    RenderContext* document = view().options->context;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingPlainDraw failing(document, c.fail);
        view().options->context = &failing;
        const Frame failed = render(PF_Quality_LO);
        view().options->context = document;
        EXPECT_EQ(failed.outcome.result, c.result);
        EXPECT_STREQ(failed.outcome.out.return_msg, c.message);
        EXPECT_EQ(view().offscreenContext, nullptr);
        auto* front = dynamic_cast<MaterialX*>(documentCurrentScene()->findMaterial("Wobbet_Material"));
        ASSERT_TRUE(front);
        double level = 0, shine = 0;
        front->specular(&level, &shine);
        EXPECT_GT(level, 0);
        const Frame next = render(PF_Quality_LO);
        EXPECT_EQ(next.outcome.result, PF_Err_NONE);
        EXPECT_TRUE(samePixels(next, good));
    }
}

// The copy of a highlighted draft frame goes with its frame: a large one
// leaves the heap as it found it.
TEST_F(RenderRoadTest, AHighlightedDraftKeepsNoCopyOfItsFrame)
{
    const int32_t w = 2400, h = 1600;
    usePicture(flatPicture(w, h, PF_Pixel{128, 200, 120, 40}));
    set(kParamMaterialShading, 2);  // Shaded: no copy, every other buffer made
    ASSERT_EQ(render(PF_Quality_LO).outcome.result, PF_Err_NONE);
    set(kParamMaterialShading, 3);
    const size_t before = heapInUse();
    ASSERT_EQ(render(PF_Quality_LO).outcome.result, PF_Err_NONE);
    const double grown = double(heapInUse()) - double(before);
    std::printf("the heap grew by %.1f MB\n", grown / 1e6);
    EXPECT_LT(grown, double(w) * h * 4 / 2);
}
