// The host's suites over its composition model: the effect's layer, the
// composition's layers by index and id, their types and placement, the
// effect's parameter streams, and parameter-interface updates.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "host/host_call.h"

// What an effect reference points to: made by getNewEffectForEffect and deleted by disposeEffect.
// The instance is borrowed, not owned.
struct AEGP_EffectRec {
    EffectInstance* instance;
};

// What a stream reference points to: one parameter of an instance. It copies the instance pointer
// out of the effect record, so a stream stays usable after the effect reference it came from is
// disposed of.
struct AEGP_StreamRec {
    EffectInstance* instance;
    int32_t index;
};

namespace {

// A handle is looked up here by address before its record is read, so a pointer that is not in the
// set is refused without being followed.
std::set<AEGP_EffectRec*>& liveEffects()
{
    static std::set<AEGP_EffectRec*> effects;
    return effects;
}

std::set<AEGP_StreamRec*>& liveStreams()
{
    static std::set<AEGP_StreamRec*> streams;
    return streams;
}

// Only a count is kept, because stream values are written into the caller's own memory and have no
// record here.
size_t& liveValues()
{
    static size_t values = 0;
    return values;
}

// Null outside a command, for a reference that belongs to another plug-in than the one being
// served, and for a reference without an instance, as in global commands. Callers answer each of
// these with a bad parameter error.
EffectInstance* instanceOf(PF_ProgPtr ref)
{
    HostCallState* call = HostCallState::current();
    if (!call || !ref || ref->plugin != call->plugin)
        return nullptr;
    return ref->instance;
}

// A layer handle is the CompLayer's own address, so nothing is allocated when one is given out and
// there is no call to dispose of it.
CompLayer* layerOf(AEGP_LayerH layer)
{
    return static_cast<CompLayer*>(layer);
}

Composition* compOf(AEGP_CompH comp)
{
    return static_cast<Composition*>(comp);
}

double frameAt(const Composition& comp, const A_Time* time)
{
    return frameOfTime(comp, time->value, time->scale);
}

// The code a call is marked to fail with in the instance's composition.
PF_Err failing(EffectInstance* instance, const char* call)
{
    return instance->plugin().composition().failureOf(call);
}

// A layer outside any composition has no marked failures. The stream is -1 for calls that do not
// concern one.
PF_Err failing(AEGP_LayerH layer, const char* call, int stream = -1)
{
    const CompLayer* l = layerOf(layer);
    return l->comp ? l->comp->failureOf(call, l, stream) : PF_Err_NONE;
}

// ---- utility ----

PF_Err registerWithAEGP(AEGP_GlobalRefcon, const char* name, AEGP_PluginID* id)
{
    // Each valid attempt is counted and its name kept, even if it is then refused. With
    // refuseRegistrations at 2, the first and second attempts fail and the third succeeds.
    HostCallState* call = HostCallState::current();
    if (!call || !name || !id)
        return PF_Err_BAD_CALLBACK_PARAM;
    EffectPlugin& plugin = *call->plugin;
    ++plugin.registrations;
    plugin.registeredName = name;
    if (plugin.registrations <= plugin.options.refuseRegistrations)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Ids are shared out across plug-ins from 1000 up. A pluginId of 0 means none yet, so a
    // plug-in that registers again gets the same id back.
    static AEGP_PluginID next = 1000;
    if (plugin.pluginId == 0)
        plugin.pluginId = next++;
    *id = plugin.pluginId;
    return PF_Err_NONE;
}

// ---- effect interface ----

PF_Err getEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !layer)
        return PF_Err_BAD_CALLBACK_PARAM;
    // As in the other calls here, marked failures are looked up after the arguments are checked
    // and before any result is written, so a failing call leaves the caller's outputs as they
    // were.
    if (PF_Err err = failing(instance, "AEGP_GetEffectLayer"))
        return err;
    *layer = instance->plugin().composition().effectLayer();
    return PF_Err_NONE;
}

// Each success allocates a new record, even for the same instance, and the caller must give each
// one back through disposeEffect.
PF_Err getNewEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !effect)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(instance, "AEGP_GetNewEffectForEffect"))
        return err;
    *effect = new AEGP_EffectRec{instance};
    liveEffects().insert(*effect);
    return PF_Err_NONE;
}

// The effect layer starts effectOffsetFrames into the composition.
PF_Err convertEffectToCompTime(PF_ProgPtr ref, int32_t whatTime, uint32_t timeScale, A_Time* compTime)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !compTime || timeScale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(instance, "AEGP_ConvertEffectToCompTime"))
        return err;
    const Composition& comp = instance->plugin().composition();
    // The offset in units of timeScale: 10 frames at a rateHundredths of 2500 (25 frames a second)
    // and a timeScale of 600 make 10 * 100 * 600 / 2500 = 240, so a whatTime of 120 becomes 360 at
    // the same scale.
    const double offset = comp.effectOffsetFrames * 100.0 * timeScale / comp.rateHundredths;
    // Clamped while still a double, because converting a value outside the range of int32_t is
    // undefined.
    const double value = std::min(2147483647.0, std::max(-2147483648.0, std::round(whatTime + offset)));
    *compTime = A_Time{int32_t(value), timeScale};
    return PF_Err_NONE;
}

// The first camera layer, switched on or not; none: success and null.
PF_Err getEffectCamera(PF_ProgPtr ref, const A_Time* time, AEGP_LayerH* cameraLayer)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !time || !cameraLayer)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(instance, "AEGP_GetEffectCamera"))
        return err;
    *cameraLayer = instance->plugin().composition().firstCamera();
    return PF_Err_NONE;
}

// The first camera's world matrix and zoom, else the default camera's.
PF_Err getEffectCameraMatrix(PF_ProgPtr ref, const A_Time* time, A_Matrix4* matrix, double* distance,
                             int16_t* width, int16_t* height)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !time || !matrix || !distance || !width || !height)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(instance, "AEGP_GetEffectCameraMatrix"))
        return err;
    const Composition& comp = instance->plugin().composition();
    // Stands in when the composition has no camera, so this call still succeeds where
    // getEffectCamera answers null. It lives only for this call, and needs comp set because its
    // zoom and matrix are worked out like a real camera's. The const_cast is there because the
    // field is not const; the camera is used only through a pointer to const.
    CompLayer defaultCamera;
    defaultCamera.type = AEGP_ObjectType_CAMERA;
    defaultCamera.comp = const_cast<Composition*>(&comp);
    const CompLayer* camera = comp.firstCamera() ? comp.firstCamera() : &defaultCamera;
    const double frame = frameAt(comp, time);
    // Room for three values, as streamAt also serves three-value streams; the zoom is the first.
    double zoom[3];
    camera->streamAt(kStreamZoom, frame, zoom);
    *matrix = camera->worldMatrixAt(frame);
    *distance = zoom[0];
    *width = int16_t(std::min(comp.width, 32767));
    *height = int16_t(std::min(comp.height, 32767));
    return PF_Err_NONE;
}

// ---- layers ----

PF_Err getCompNumLayers(AEGP_CompH comp, int32_t* count)
{
    if (!comp || !count)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = compOf(comp)->failureOf("AEGP_GetCompNumLayers"))
        return err;
    *count = int32_t(compOf(comp)->layers.size());
    return PF_Err_NONE;
}

PF_Err getCompLayerByIndex(AEGP_CompH comp, int32_t index, AEGP_LayerH* layer)
{
    // Indices run from 0 to the layer count less one. This check has to come before the failure
    // lookup, which already reads the layer at that index.
    if (!comp || !layer || index < 0 || size_t(index) >= compOf(comp)->layers.size())
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = compOf(comp)->failureOf("AEGP_GetCompLayerByIndex", compOf(comp)->layers[size_t(index)].get()))
        return err;
    *layer = compOf(comp)->layers[size_t(index)].get();
    return PF_Err_NONE;
}

PF_Err getLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp)
{
    if (!layer || !comp)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_GetLayerParentComp"))
        return err;
    *comp = layerOf(layer)->comp;
    return PF_Err_NONE;
}

PF_Err getLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id)
{
    if (!layer || !id)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_GetLayerID"))
        return err;
    *id = layerOf(layer)->id;
    return PF_Err_NONE;
}

PF_Err getLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type)
{
    if (!layer || !type)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_GetLayerObjectType"))
        return err;
    *type = layerOf(layer)->type;
    return PF_Err_NONE;
}

// Composition time in either mode (layers start with the composition).
PF_Err isVideoActive(AEGP_LayerH layer, AEGP_LTimeMode, const A_Time* time, bool* active)
{
    if (!layer || !time || !active)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_IsVideoActive"))
        return err;
    const CompLayer& l = *layerOf(layer);
    *active = l.activeAt(frameAt(*l.comp, time));
    return PF_Err_NONE;
}

PF_Err getLayerToWorldXform(AEGP_LayerH layer, const A_Time* time, A_Matrix4* transform)
{
    if (!layer || !time || !transform)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_GetLayerToWorldXform"))
        return err;
    const CompLayer& l = *layerOf(layer);
    *transform = l.worldMatrixAt(frameAt(*l.comp, time));
    return PF_Err_NONE;
}

// ---- streams ----

PF_Err getNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, int32_t index, AEGP_StreamRefH* stream)
{
    // The order matters: the effect must be found among the live ones before its instance field is
    // read.
    if (!effect || !liveEffects().count(effect) || !stream || !effect->instance)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Index 0, the effect's own layer, counts as a stream too. The record made below belongs to
    // the caller until disposeStream.
    if (index < 0 || size_t(index) >= effect->instance->plugin().params().size())
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(effect->instance, "AEGP_GetNewEffectStreamByIndex"))
        return err;
    *stream = new AEGP_StreamRec{effect->instance, index};
    liveStreams().insert(*stream);
    return PF_Err_NONE;
}

// Parameter values are kept in the effect layer's time; a composition time
// is taken back by the effect layer's offset.
PF_Err getNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode mode, const A_Time* time, bool,
                         AEGP_StreamValue* value)
{
    if (!stream || !liveStreams().count(stream) || !time || !value)
        return PF_Err_BAD_CALLBACK_PARAM;
    EffectInstance& instance = *stream->instance;
    if (PF_Err err = failing(&instance, "AEGP_GetNewStreamValue"))
        return err;
    const PF_ParamDef& def = instance.plugin().params()[size_t(stream->index)].def;
    // Zeroed first, so that the parts of the value that the parameter's type does not use hold no
    // stale bytes.
    std::memset(value, 0, sizeof *value);
    value->streamH = stream;
    // A layer parameter answers with the id of the layer it names, whatever the time; 0 means none
    // is chosen or it is a picture file.
    if (def.param_type == PF_Param_LAYER) {
        value->val.layer_id = boundLayerId(instance, stream->index);
    } else {
        const Composition& comp = instance.plugin().composition();
        double frame = frameOfTime(comp, time->value, time->scale);
        // With an effect offset of 10 frames, composition frame 25 is frame 15 of the effect
        // layer. In the other mode the time is taken as layer time already.
        if (mode == AEGP_LTimeMode_CompTime)
            frame -= comp.effectOffsetFrames;
        ParamValue v = instance.valueAt(stream->index, frame);
        // Colours are kept as 0 to 255 and answered as 0 to 1 behind an alpha of 1, so 255, 51, 0
        // becomes 1, 0.2, 0. Other types answer their first value only.
        if (def.param_type == PF_Param_COLOR)
            value->val.color = AEGP_ColorVal{1.0, v.v[0] / 255.0, v.v[1] / 255.0, v.v[2] / 255.0};
        else
            value->val.one_d = v.v[0];
    }
    // Counted only on success, so a refused call leaves the caller nothing to dispose of.
    ++liveValues();
    return PF_Err_NONE;
}

// A value owns no memory, so disposing of it lowers the count and clears the fields, streamH
// included. With no value outstanding the call is refused.
PF_Err disposeStreamValue(AEGP_StreamValue* value)
{
    if (!value || liveValues() == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    --liveValues();
    std::memset(value, 0, sizeof *value);
    return PF_Err_NONE;
}

PF_Err disposeStream(AEGP_StreamRefH stream)
{
    // The erase is both the check and the removal, so a second disposal finds nothing and is
    // refused before the delete. Values already read from the stream are counted separately and
    // still need their own disposal.
    if (!stream || !liveStreams().erase(stream))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete stream;
    return PF_Err_NONE;
}

// The streams the layer's kind has (see composition.h); others are refused.
PF_Err getLayerStreamValue(AEGP_LayerH layer, AEGP_LayerStream which, AEGP_LTimeMode, const A_Time* time, bool,
                           AEGP_StreamVal* value, AEGP_StreamType* type)
{
    if (!layer || !time || !value)
        return PF_Err_BAD_CALLBACK_PARAM;
    const CompLayer& l = *layerOf(layer);
    int stream = 0;
    // Turns the host's stream code into an index of the layer stream table; reaching
    // kLayerStreamCount means that the code is unknown.
    while (stream < kLayerStreamCount && layerStreamInfo(stream).hostStream != which)
        ++stream;
    // The unknown case is tested first, since there is no table entry to read for it. kinds holds
    // one bit for each layer type: a type numbered 2 is looked up with the mask 4.
    if (stream == kLayerStreamCount || !(layerStreamInfo(stream).kinds & (1u << l.type)))
        return PF_Err_BAD_CALLBACK_PARAM;
    // The failure lookup is given the host's stream code, not the table index found above.
    if (PF_Err err = failing(layer, "AEGP_GetLayerStreamValue", which))
        return err;
    double v[3];
    l.streamAt(stream, frameAt(*l.comp, time), v);
    AEGP_StreamType kind = AEGP_StreamType_ONE_D;
    // The components are passed on as they are, without the division by 255 that effect parameters
    // need. Nothing is added to the count of live values, so unlike getNewStreamValue this call
    // needs no disposal.
    if (stream == kStreamColor) {
        value->color = AEGP_ColorVal{1.0, v[0], v[1], v[2]};
        kind = AEGP_StreamType_COLOR;
    } else if (layerStreamInfo(stream).values == 3) {
        value->three_d = AEGP_ThreeDVal{v[0], v[1], v[2]};
        kind = AEGP_StreamType_THREE_D;
    } else {
        value->one_d = v[0];
    }
    // The type is optional: a caller that knows the stream may pass null.
    if (type)
        *type = kind;
    return PF_Err_NONE;
}

// ---- effects and lights ----

PF_Err disposeEffect(AEGP_EffectRefH effect)
{
    // Erasing checks and removes in one step, as in disposeStream. Streams taken from this effect
    // are not disposed of with it.
    if (!effect || !liveEffects().erase(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete effect;
    return PF_Err_NONE;
}

PF_Err getLightType(AEGP_LayerH layer, AEGP_LightType* type)
{
    // A layer that is not a light is refused before marked failures are considered.
    if (!layer || !type || layerOf(layer)->type != AEGP_ObjectType_LIGHT)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (PF_Err err = failing(layer, "AEGP_GetLightType"))
        return err;
    *type = layerOf(layer)->lightType;
    return PF_Err_NONE;
}

// ---- parameter interface ----

PF_Err updateParamUI(PF_ProgPtr ref, int32_t index, const PF_ParamDef* param)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !param || index < 0 || size_t(index) >= instance->plugin().params().size())
        return PF_Err_BAD_CALLBACK_PARAM;
    // Only the two flag fields are taken from param; a changed value or name in it has no effect
    // here. Marked failures are not consulted for this call.
    instance->updateInterface(index, param->flags, param->ui_flags);
    return PF_Err_NONE;
}

// The suite tables are filled by position, so their functions must stay in the order in which the
// suite structs declare them. Plug-ins receive the addresses of these tables, which last as long
// as the process.
const AEGP_UtilitySuite3 kUtility = {registerWithAEGP};
const AEGP_PFInterfaceSuite1 kPFInterface = {getEffectLayer, getNewEffectForEffect, convertEffectToCompTime,
                                             getEffectCamera, getEffectCameraMatrix};
const AEGP_LayerSuite5 kLayer = {getCompNumLayers,   getCompLayerByIndex, getLayerParentComp,  getLayerID,
                                 getLayerObjectType, isVideoActive,       getLayerToWorldXform};
const AEGP_StreamSuite4 kStream = {getNewEffectStreamByIndex, getNewStreamValue, disposeStreamValue, disposeStream,
                                   getLayerStreamValue};
const AEGP_EffectSuite1 kEffect = {disposeEffect};
const AEGP_LightSuite1 kLight = {getLightType};
const PF_ParamUtilsSuite1 kParamUtils = {updateParamUI};

// The suite pointer is untyped, so the name and version are all that tells a plug-in which struct
// to read it as; each row must pair them with the matching table.
struct SuiteEntry {
    const char* name;
    int32_t version;
    const void* suite;
};

// A suite can be acquired only if it has a row here.
const SuiteEntry kSuites[] = {
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion, &kUtility},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion, &kPFInterface},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion, &kLayer},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion, &kStream},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion, &kEffect},
    {kAEGPLightSuite, kAEGPLightSuiteVersion, &kLight},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion, &kParamUtils},
};

const SuiteEntry* findSuite(const char* name, int32_t version)
{
    HostCallState* call = HostCallState::current();
    // A suite listed as missing is hidden by name, whatever version is asked for.
    if (!call || !name || call->plugin->options.missingSuites.count(name))
        return nullptr;
    // The version must match exactly; a newer or older one is not offered instead.
    for (const SuiteEntry& entry : kSuites)
        if (std::strcmp(entry.name, name) == 0 && entry.version == version)
            return &entry;
    return nullptr;
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite)
{
    const SuiteEntry* entry = findSuite(name, version);
    // Written on failure too, so the caller gets null rather than an old pointer.
    if (suite)
        *suite = entry ? entry->suite : nullptr;
    if (!entry || !suite)
        return kSPSuiteNotFoundError;
    // findSuite has already made sure that a command is in progress. The count starts at 0 for a
    // new key, so two acquisitions and one release leave 1.
    ++HostCallState::current()->suites[std::string(name) + " " + std::to_string(version)];
    return kSPNoError;
}

SPErr releaseSuite(const char* name, int32_t version)
{
    if (!findSuite(name, version))
        return kSPSuiteNotFoundError;
    // Nothing stops the count at 0: a release without an acquisition leaves -1, which shows the
    // imbalance as clearly as a leftover 1 does.
    --HostCallState::current()->suites[std::string(name) + " " + std::to_string(version)];
    return kSPNoError;
}

// Not const, because hostBasicSuite hands it out through a pointer to non-const.
SPBasicSuite basicSuite = {acquireSuite, releaseSuite};

}  // namespace

SPBasicSuite* hostBasicSuite()
{
    return &basicSuite;
}

// The counts cover the whole process, not just the command in progress, so what one command left
// behind shows as the difference between before and after it.
SuiteObjectCounts liveSuiteObjects()
{
    return SuiteObjectCounts{liveEffects().size(), liveStreams().size(), liveValues()};
}
