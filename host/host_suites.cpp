// The host's suites over its composition model: the effect's layer, the
// composition's layers by index and id, their types and placement, the
// effect's parameter streams, and parameter-interface updates.

#include <cstring>
#include <set>

#include "host/host_call.h"

struct AEGP_EffectRec {
    EffectInstance* instance;
};

struct AEGP_StreamRec {
    EffectInstance* instance;
    int32_t index;
};

namespace {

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

size_t& liveValues()
{
    static size_t values = 0;
    return values;
}

EffectInstance* instanceOf(PF_ProgPtr ref)
{
    HostCallState* call = HostCallState::current();
    if (!call || !ref || ref->plugin != call->plugin)
        return nullptr;
    return ref->instance;
}

CompLayer* layerOf(AEGP_LayerH layer)
{
    return static_cast<CompLayer*>(layer);
}

Composition* compOf(AEGP_CompH comp)
{
    return static_cast<Composition*>(comp);
}

void identity(A_Matrix4* m)
{
    std::memset(m, 0, sizeof *m);
    for (int i = 0; i < 4; ++i)
        m->mat[i][i] = 1;
}

// ---- utility ----

PF_Err registerWithAEGP(AEGP_GlobalRefcon, const char* name, AEGP_PluginID* id)
{
    HostCallState* call = HostCallState::current();
    if (!call || !name || !id)
        return PF_Err_BAD_CALLBACK_PARAM;
    EffectPlugin& plugin = *call->plugin;
    ++plugin.registrations;
    plugin.registeredName = name;
    if (plugin.registrations <= plugin.options.refuseRegistrations)
        return PF_Err_BAD_CALLBACK_PARAM;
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
    *layer = instance->plugin().composition().effectLayer();
    return PF_Err_NONE;
}

PF_Err getNewEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !effect)
        return PF_Err_BAD_CALLBACK_PARAM;
    *effect = new AEGP_EffectRec{instance};
    liveEffects().insert(*effect);
    return PF_Err_NONE;
}

PF_Err convertEffectToCompTime(PF_ProgPtr ref, int32_t whatTime, uint32_t timeScale, A_Time* compTime)
{
    if (!instanceOf(ref) || !compTime || timeScale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    *compTime = A_Time{whatTime, timeScale};
    return PF_Err_NONE;
}

PF_Err getEffectCamera(PF_ProgPtr ref, const A_Time*, AEGP_LayerH* cameraLayer)
{
    if (!instanceOf(ref) || !cameraLayer)
        return PF_Err_BAD_CALLBACK_PARAM;
    *cameraLayer = nullptr;  // the model has no camera layers
    return PF_Err_NONE;
}

PF_Err getEffectCameraMatrix(PF_ProgPtr ref, const A_Time*, A_Matrix4* matrix, double* distance, int16_t* width,
                             int16_t* height)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !matrix || !distance || !width || !height)
        return PF_Err_BAD_CALLBACK_PARAM;
    const Composition& comp = instance->plugin().composition();
    identity(matrix);
    *distance = comp.width * 50.0 / 36.0;
    *width = int16_t(comp.width < 32767 ? comp.width : 32767);
    *height = int16_t(comp.height < 32767 ? comp.height : 32767);
    return PF_Err_NONE;
}

// ---- layers ----

PF_Err getCompNumLayers(AEGP_CompH comp, int32_t* count)
{
    if (!comp || !count)
        return PF_Err_BAD_CALLBACK_PARAM;
    *count = int32_t(compOf(comp)->layers.size());
    return PF_Err_NONE;
}

PF_Err getCompLayerByIndex(AEGP_CompH comp, int32_t index, AEGP_LayerH* layer)
{
    if (!comp || !layer || index < 0 || size_t(index) >= compOf(comp)->layers.size())
        return PF_Err_BAD_CALLBACK_PARAM;
    *layer = compOf(comp)->layers[size_t(index)].get();
    return PF_Err_NONE;
}

PF_Err getLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp)
{
    if (!layer || !comp)
        return PF_Err_BAD_CALLBACK_PARAM;
    *comp = layerOf(layer)->comp;
    return PF_Err_NONE;
}

PF_Err getLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id)
{
    if (!layer || !id)
        return PF_Err_BAD_CALLBACK_PARAM;
    *id = layerOf(layer)->id;
    return PF_Err_NONE;
}

PF_Err getLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type)
{
    if (!layer || !type)
        return PF_Err_BAD_CALLBACK_PARAM;
    *type = AEGP_ObjectType_AV;
    return PF_Err_NONE;
}

PF_Err isVideoActive(AEGP_LayerH layer, AEGP_LTimeMode, const A_Time* time, bool* active)
{
    if (!layer || !time || !active)
        return PF_Err_BAD_CALLBACK_PARAM;
    *active = true;
    return PF_Err_NONE;
}

// A layer sits at the composition's centre with its anchor at its own centre.
PF_Err getLayerToWorldXform(AEGP_LayerH layer, const A_Time* time, A_Matrix4* transform)
{
    if (!layer || !time || !transform)
        return PF_Err_BAD_CALLBACK_PARAM;
    const CompLayer& l = *layerOf(layer);
    identity(transform);
    transform->mat[3][0] = l.comp->width * 0.5 - l.picture.width * 0.5;
    transform->mat[3][1] = l.comp->height * 0.5 - l.picture.height * 0.5;
    return PF_Err_NONE;
}

// ---- streams ----

PF_Err getNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, int32_t index, AEGP_StreamRefH* stream)
{
    if (!effect || !liveEffects().count(effect) || !stream || !effect->instance)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (index < 0 || size_t(index) >= effect->instance->plugin().params().size())
        return PF_Err_BAD_CALLBACK_PARAM;
    *stream = new AEGP_StreamRec{effect->instance, index};
    liveStreams().insert(*stream);
    return PF_Err_NONE;
}

PF_Err getNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time, bool,
                         AEGP_StreamValue* value)
{
    if (!stream || !liveStreams().count(stream) || !time || !value)
        return PF_Err_BAD_CALLBACK_PARAM;
    EffectInstance& instance = *stream->instance;
    const PF_ParamDef& def = instance.plugin().params()[size_t(stream->index)].def;
    std::memset(value, 0, sizeof *value);
    value->streamH = stream;
    if (def.param_type == PF_Param_LAYER) {
        value->val.layer_id = boundLayerId(instance, stream->index);
    } else {
        const double frame = frameOfTime(instance.plugin().composition(), time->value, time->scale);
        ParamValue v = instance.valueAt(stream->index, frame);
        if (def.param_type == PF_Param_COLOR)
            value->val.color = AEGP_ColorVal{1.0, v.v[0] / 255.0, v.v[1] / 255.0, v.v[2] / 255.0};
        else
            value->val.one_d = v.v[0];
    }
    ++liveValues();
    return PF_Err_NONE;
}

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
    if (!stream || !liveStreams().erase(stream))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete stream;
    return PF_Err_NONE;
}

// Only the anchor point: the model's layers have no other streams.
PF_Err getLayerStreamValue(AEGP_LayerH layer, AEGP_LayerStream which, AEGP_LTimeMode, const A_Time* time, bool,
                           AEGP_StreamVal* value, AEGP_StreamType* type)
{
    if (!layer || !time || !value)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (which != AEGP_LayerStream_ANCHORPOINT)
        return PF_Err_BAD_CALLBACK_PARAM;
    const CompLayer& l = *layerOf(layer);
    value->three_d = AEGP_ThreeDVal{l.picture.width * 0.5, l.picture.height * 0.5, 0};
    if (type)
        *type = AEGP_StreamType_THREE_D;
    return PF_Err_NONE;
}

// ---- effects and lights ----

PF_Err disposeEffect(AEGP_EffectRefH effect)
{
    if (!effect || !liveEffects().erase(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    delete effect;
    return PF_Err_NONE;
}

PF_Err getLightType(AEGP_LayerH layer, AEGP_LightType* type)
{
    if (!layer || !type)
        return PF_Err_BAD_CALLBACK_PARAM;
    return PF_Err_BAD_CALLBACK_PARAM;  // the model's layers are never lights
}

// ---- parameter interface ----

PF_Err updateParamUI(PF_ProgPtr ref, int32_t index, const PF_ParamDef* param)
{
    EffectInstance* instance = instanceOf(ref);
    if (!instance || !param || index < 0 || size_t(index) >= instance->plugin().params().size())
        return PF_Err_BAD_CALLBACK_PARAM;
    instance->updateInterface(index, param->flags, param->ui_flags);
    return PF_Err_NONE;
}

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

struct SuiteEntry {
    const char* name;
    int32_t version;
    const void* suite;
};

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
    if (!call || !name || call->plugin->options.missingSuites.count(name))
        return nullptr;
    for (const SuiteEntry& entry : kSuites)
        if (std::strcmp(entry.name, name) == 0 && entry.version == version)
            return &entry;
    return nullptr;
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite)
{
    const SuiteEntry* entry = findSuite(name, version);
    if (suite)
        *suite = entry ? entry->suite : nullptr;
    if (!entry || !suite)
        return kSPSuiteNotFoundError;
    ++HostCallState::current()->suites[std::string(name) + " " + std::to_string(version)];
    return kSPNoError;
}

SPErr releaseSuite(const char* name, int32_t version)
{
    if (!findSuite(name, version))
        return kSPSuiteNotFoundError;
    --HostCallState::current()->suites[std::string(name) + " " + std::to_string(version)];
    return kSPNoError;
}

SPBasicSuite basicSuite = {acquireSuite, releaseSuite};

}  // namespace

SPBasicSuite* hostBasicSuite()
{
    return &basicSuite;
}

SuiteObjectCounts liveSuiteObjects()
{
    return SuiteObjectCounts{liveEffects().size(), liveStreams().size(), liveValues()};
}
