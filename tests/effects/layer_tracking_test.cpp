// Following another layer of the composition: the tracked layer's world
// transform placed onto the warped object or the shadow-catcher plane.

#include "torvalen_fixture.h"

#include <string>

#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "geometry/matrix4.h"
#include "geometry/transform_value.h"

namespace {

const char* const kComp = "fxhost composition 1\n"
                          "size 320 240\n"
                          "rate 25\n"
                          "layer 1 pattern ramp 64 48\n"
                          "effectLayer 1\n"
                          "effectOffset 5\n"
                          "layer 2 pattern checker 40 30\n"
                          "value 2 anchor 5 7 0\n"
                          "value 2 scale 150 80 100\n"
                          "value 2 rotation 10 20 30\n"
                          "key 2 position 0 100 120 50\n"
                          "key 2 position 10 200 120 50\n";

// The engine's form of a host composition point (in-data size 64 x 48).
Vec3 engineWorld(const A_Matrix4& h, double x, double y, double z)
{
    double q[3];
    for (int j = 0; j < 3; ++j)
        q[j] = x * h.mat[0][j] + y * h.mat[1][j] + z * h.mat[2][j] + h.mat[3][j];
    return Vec3(q[0] - 32, -(q[1] - 24), -q[2]);
}

void expectNear(const Vec3& a, const Vec3& b, const char* what, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class LayerTrackingTest : public TorvalenTest {
protected:
    void useComposition(const std::string& extra)
    {
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        ASSERT_TRUE(comp->read(kComp + extra, "comp.txt", &error)) << error.text();
        ASSERT_TRUE(comp->loadPictures(&error));
        plugin->setComposition(std::move(comp));
    }

    void bindTrack(EffectInstance& instance, int index, int32_t layer)
    {
        LayerBinding binding;
        binding.compLayer = layer;
        instance.bindLayer(index, binding);
    }

    // The tracked layer 2's world matrix at a composition frame.
    A_Matrix4 layerMatrix(double frame) { return plugin->composition().layerById(2)->worldMatrixAt(frame); }
};

void identityTransform(WarpUnit& w)
{
    w.TransCenter = w.TransPos = w.TransRot = Vec3(0, 0, 0);
    w.TransScale = Vec3(1, 1, 1);
}

// The object's transform as the settings give it.
TransformValue objectTransform(const WarpUnit& w)
{
    TransformValue object("trs", "xyz");
    object.setOrigin(w.TransCenter);
    object.setTranslate(w.TransPos);
    object.setRotate(w.TransRot);
    object.setScale(w.TransScale);
    return object;
}

}  // namespace

TEST_F(LayerTrackingTest, TheObjectTakesTheTrackedLayersPlace)
{
    useComposition("");
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    bindTrack(instance, kParamTrackLayer, 2);
    const A_Matrix4 h = layerMatrix(5);  // effect frame 0 is composition frame 5
    WarpUnit placed;
    CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
        identityTransform(placed);
        trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
    });
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();

    // The decomposition of translation(x, -y, z) . hostMatrixToEngine(H).
    Matrix4 m;
    hostMatrixToEngine(h, 64, 48, &m, 1.0);
    TransformValue expected("trs", "xyz");
    expected.setMatrix(Matrix4::multiply(Matrix4::translation(5, -7, 0), m));
    expectNear(placed.TransCenter, expected.origin(), "centre");
    expectNear(placed.TransPos, expected.translate(), "position");
    expectNear(placed.TransRot, expected.rotate(), "rotation");
    expectNear(placed.TransScale, expected.scale(), "scale");
    EXPECT_NEAR(placed.TransScale.x, 1.5, 1e-9);
    EXPECT_NEAR(placed.TransScale.y, 0.8, 1e-9);

    // So the plane's centre sits on the layer's anchor, and a point u right
    // and v up of it on the layer's point (anchor x + u, anchor y - v) (as
    // closely as the re-derived rotation angles come).
    const TransformValue object = objectTransform(placed);
    expectNear(object.matrix().transformPoint(Vec3(0, 0, 0)), engineWorld(h, 5, 7, 0), "anchor");
    expectNear(object.matrix().transformPoint(Vec3(10, 4, 0)), engineWorld(h, 15, 3, 0), "a point of the layer",
               0.01);

    // The effect's own transform is composed with the layer's.
    renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
        identityTransform(placed);
        placed.TransPos = Vec3(10, 0, 0);
        trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
    });
    TransformValue moved("trs", "xyz");
    moved.setMatrix(Matrix4::multiply(Matrix4::translation(10, 0, 0), expected.matrix()));
    expectNear(placed.TransPos, moved.translate(), "moved position");

    // The shadow catcher takes the layer's transform as it is.
    renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
        trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::ShadowCatcher);
    });
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(placed.shadowCatcherTransform.matrix().m[i], expected.matrix().m[i], 1e-9) << i;
    instance.sequenceSetdown();
}

TEST_F(LayerTrackingTest, CompositionTimeAndLayersOfOtherCompositions)
{
    useComposition("");
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    bindTrack(instance, kParamTrackLayer, 2);
    // Hosts that cannot convert times track at the effect time itself.
    struct Case {
        const char* host;
        int32_t id;
        double frame;
    } cases[] = {{"FXTC", fourCharCode("FXTC"), 5},
                 {"KeyG", fourCharCode("KeyG"), 0},
                 {"MOTN", fourCharCode("MOTN"), 0},
                 {"PrMr", fourCharCode("PrMr"), 0}};
    for (const Case& c : cases) {
        plugin->options.applId = c.id;
        WarpUnit placed;
        renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            identityTransform(placed);
            trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
        });
        expectNear(objectTransform(placed).matrix().transformPoint(Vec3(0, 0, 0)), engineWorld(layerMatrix(c.frame), 5, 7, 0), c.host);
    }

    // A picture file is no layer of this composition: nothing moves, and
    // everything asked of the host is given back.
    LayerBinding file;
    file.file = std::string(TEST_DATA_DIR) + "/host/rgb16.png";
    instance.bindLayer(kParamTrackLayer, file);
    WarpUnit placed;
    identityTransform(placed);
    placed.TransPos = Vec3(1, 2, 3);
    CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
        trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
        trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::ShadowCatcher);
    });
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    expectNear(placed.TransPos, Vec3(1, 2, 3), "untouched");
    EXPECT_EQ(placed.TransScale.x, 1);
    EXPECT_FALSE(placed.shadowCatcherTransform.isMatrixOnly());
    instance.sequenceSetdown();
}

TEST_F(LayerTrackingTest, AFailingHostCallThrowsItsCode)
{
    struct Case {
        const char* fail;
        long code;
    } cases[] = {
        {"fail AEGP_GetLayerToWorldXform 7 2\n", 7},
        {"fail AEGP_GetLayerID 9\n", 9},  // while the stream value is held
        {"fail AEGP_GetNewStreamValue 11\n", 11},
        {"fail AEGP_GetEffectLayer 13\n", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        reloadPlugin();
        useComposition(c.fail);
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        bindTrack(instance, kParamTrackLayer, 2);
        long thrown = 0;
        PF_Err error = 0;
        CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            WarpUnit placed;
            identityTransform(placed);
            try {
                trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
            } catch (long code) {
                thrown = code;
                error = commandError;
            }
        });
        EXPECT_EQ(thrown, c.code);
        EXPECT_EQ(error, c.code);
        EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();

        // Through the reader: the render fails.
        instance.setValue(kParamXScale, ParamValue{{100, 0, 0}});
        outcome = renderWith(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceLock& lock) {
            paramsToSettings(in, out, params, nullptr, 1, in->current_time, lock.state()->warp, lock.record());
        });
        EXPECT_NE(outcome.result, PF_Err_NONE);
        EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
        instance.sequenceSetdown();
    }
}

TEST_F(LayerTrackingTest, InMotnThePixelAspectComesFromTheFrameSize)
{
    // A 720 x 486 effect layer in a composition of square pixels: "MOTN"
    // takes the frame's 0.9, other hosts the in-data ratio.
    for (int32_t host : {fourCharCode("FXTC"), fourCharCode("MOTN")}) {
        reloadPlugin();
        plugin->options.applId = host;
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        ASSERT_TRUE(comp->read("fxhost composition 1\nsize 720 486\nlayer 1 pattern ramp 720 486\neffectLayer 1\n"
                               "layer 2 pattern checker 40 30\nvalue 2 position 500 100 0\n",
                               "comp.txt", &error));
        ASSERT_TRUE(comp->loadPictures(&error));
        plugin->setComposition(std::move(comp));
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        bindTrack(instance, kParamTrackLayer, 2);
        WarpUnit placed;
        renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            identityTransform(placed);
            trackLayer(in, kParamTrackLayer, 0, placed, TrackTarget::Object);
        });
        const double a = host == fourCharCode("MOTN") ? 0.9 : 1.0;
        // The anchor (the layer's centre) sits at x 500 - 360 in the engine, times the aspect.
        EXPECT_NEAR(objectTransform(placed).matrix().transformPoint(Vec3(0, 0, 0)).x, 140 * a, 1e-9);
        instance.sequenceSetdown();
    }
}
