/*
 * Lets an object or the shadow catcher follow a host layer picked in a layer parameter. trackLayer
 * turns the effect's time into composition time, has findTrackedLayer resolve the parameter to a
 * layer, converts that layer's world matrix to engine space and writes the result into the warp
 * settings. The stream handles needed on the way are held by a guard that gives them back on
 * success and on failure.
 */
#include "effects/torvalen/layer_tracking.h"

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/suite_handler.h"
#include "geometry/matrix4.h"
#include "geometry/transform_value.h"
#include "warp/warp_unit.h"

namespace {

// What the parameter's stream hands out, disposed of in the order stream
// value, stream, effect: when asked, or when an exception passes.
class StreamHandles {
public:
    explicit StreamHandles(SuiteHandler& suites) : suites_(suites) {}
    // On the way out of a failure, which keeps its own code.
    ~StreamHandles()
    {
        // The code of the failure under way must survive whatever disposing does to commandError.
        // The catch keeps a second exception from leaving the destructor, which would end the
        // program.
        const PF_Err kept = commandError;
        try {
            dispose();
        } catch (...) {
        }
        commandError = kept;
    }
    StreamHandles(const StreamHandles&) = delete;
    StreamHandles& operator=(const StreamHandles&) = delete;

    // Each handle is marked as gone once disposed of, so a repeated call does nothing. That
    // matters because the destructor runs again after an explicit dispose.
    void dispose()
    {
        if (hasValue) {
            hasValue = false;
            suites_.stream()->AEGP_DisposeStreamValue(&value);
        }
        if (stream) {
            suites_.stream()->AEGP_DisposeStream(stream);
            stream = nullptr;
        }
        if (effect) {
            suites_.effect()->AEGP_DisposeEffect(effect);
            effect = nullptr;
        }
    }

    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    AEGP_StreamValue value{};
    // Set only after the host has filled the value, since the struct itself has no null state to
    // test.
    bool hasValue = false;

private:
    // Has to outlive this object, whose destructor still calls into the suites.
    SuiteHandler& suites_;
};

bool hostKeepsEffectTime(int32_t applId)
{
    return applId == fourCharCode("KeyG") || applId == fourCharCode("MOTN") || applId == fourCharCode("PrMr");
}

}  // namespace

A_Time compTimeOf(PF_InData* in_data, SuiteHandler& suites, int32_t time)
{
    A_Time compTime{time, in_data->time_scale};
    if (!hostKeepsEffectTime(in_data->appl_id)) {
        // Converted into a copy, so a failed conversion leaves the effect's own time in use.
        A_Time converted = compTime;
        if (suites.pfInterface()->AEGP_ConvertEffectToCompTime(in_data->effect_ref, time, in_data->time_scale,
                                                               &converted) == PF_Err_NONE)
            compTime = converted;
    }
    return compTime;
}

// The parameter yields only a layer id, so the layers of the effect's own composition are searched
// for it. Answers null when none of them carries that id.
AEGP_LayerH findTrackedLayer(PF_InData* in_data, SuiteHandler& suites, int32_t paramIndex, const A_Time& compTime)
{
    AEGP_LayerH effectLayer = nullptr;
    SuiteHandler::check(suites.pfInterface()->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer));
    AEGP_CompH comp = nullptr;
    SuiteHandler::check(suites.layer()->AEGP_GetLayerParentComp(effectLayer, &comp));

    StreamHandles handles(suites);
    SuiteHandler::check(
        suites.pfInterface()->AEGP_GetNewEffectForEffect(aegpPluginId, in_data->effect_ref, &handles.effect));
    SuiteHandler::check(
        suites.stream()->AEGP_GetNewEffectStreamByIndex(aegpPluginId, handles.effect, paramIndex, &handles.stream));
    SuiteHandler::check(suites.stream()->AEGP_GetNewStreamValue(aegpPluginId, handles.stream,
                                                                AEGP_LTimeMode_CompTime, &compTime, false,
                                                                &handles.value));
    handles.hasValue = true;
    const AEGP_LayerIDVal wanted = handles.value.val.layer_id;

    int32_t count = 0;
    SuiteHandler::check(suites.layer()->AEGP_GetCompNumLayers(comp, &count));
    AEGP_LayerH found = nullptr;
    for (int32_t i = 0; i < count && !found; ++i) {
        AEGP_LayerH layer = nullptr;
        SuiteHandler::check(suites.layer()->AEGP_GetCompLayerByIndex(comp, i, &layer));
        AEGP_LayerIDVal id = 0;
        SuiteHandler::check(suites.layer()->AEGP_GetLayerID(layer, &id));
        if (id == wanted)
            found = layer;
    }
    // Disposed of here rather than in the destructor, so that an exception from it reaches the
    // caller.
    handles.dispose();
    return found;
}

double rationalValue(const PF_RationalScale& r)
{
    // A zero denominator reads as square pixels; 10/11 gives about 0.909.
    return r.den != 0 ? double(r.num) / double(r.den) : 1.0;
}

double hostPixelAspect(PF_InData* in_data, int32_t width, int32_t height)
{
    const double a = rationalValue(in_data->pixel_aspect_ratio);
    if (in_data->appl_id == fourCharCode("MOTN"))
        return framePixelAspect(width, height, a);
    return a;
}

void trackLayer(PF_InData* in_data, int32_t paramIndex, int32_t time, WarpUnit& settings, TrackTarget target)
{
    SuiteHandler suites(in_data->pica_basicP);
    const A_Time compTime = compTimeOf(in_data, suites, time);
    AEGP_LayerH layer = findTrackedLayer(in_data, suites, paramIndex, compTime);
    // Without a layer the settings keep the values they came with.
    if (!layer)
        return;

    A_Matrix4 world;
    SuiteHandler::check(suites.layer()->AEGP_GetLayerToWorldXform(layer, &compTime, &world));
    const double a = hostPixelAspect(in_data, in_data->width, in_data->height);
    Matrix4 m;
    // In a 1920 by 1080 frame with square pixels, a layer at host position (1060, 440, -50) lands
    // at (100, 100, 50).
    hostMatrixToEngine(world, in_data->width, in_data->height, &m, a);
    AEGP_StreamVal anchor{};
    // A failed read is no error here, unlike the checked calls above: the anchor then counts as
    // zero.
    if (suites.stream()->AEGP_GetLayerStreamValue(layer, AEGP_LayerStream_ANCHORPOINT, AEGP_LTimeMode_CompTime,
                                                  &compTime, false, &anchor, nullptr) != PF_Err_NONE)
        anchor.three_d = AEGP_ThreeDVal{0, 0, 0};
    // The anchor's shift comes first, in the layer's own axes, with y turned over: an anchor of
    // (100, 50, 0) shifts by (100, -50, 0) before m applies.
    m = Matrix4::multiply(Matrix4::translation(anchor.three_d.x, -anchor.three_d.y, anchor.three_d.z), m);

    TransformValue placed("trs", "xyz");
    if (target == TrackTarget::Object) {
        TransformValue own("trs", "xyz");
        own.setOrigin(settings.TransCenter);
        own.setTranslate(settings.TransPos);
        own.setRotate(settings.TransRot);
        own.setScale(settings.TransScale);
        // The object's own transform applies first and the layer's after it. The product is split
        // back into the same four settings, so a second call on its result would add the layer's
        // placement twice; they must hold the untracked values on entry.
        placed.setMatrix(Matrix4::multiply(own.matrix(), m));
        settings.TransCenter = placed.origin();
        settings.TransPos = placed.translate();
        settings.TransRot = placed.rotate();
        settings.TransScale = placed.scale();
    } else {
        // Starts from a fresh TransformValue, so the catcher's previous transform has no part in
        // the result and repeated calls do not add up.
        placed.setMatrix(Matrix4::multiply(TransformValue("trs", "xyz").matrix(), m));
        settings.shadowCatcherTransform = placed;
    }
}
