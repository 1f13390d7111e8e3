/*
 * Plays the host to an effect plug-in: it loads the module, sends it commands, answers its
 * callbacks and checks what each command left behind. Commands pass through EffectPlugin::call,
 * which builds the input record and parameter copies, puts a HostCallState on a stack and enters
 * the plug-in. The callbacks find that state through the effect reference, and what they recorded
 * becomes the faults of the CommandOutcome. An EffectInstance supplies values, keyframes, layers
 * and sequence data. Parameters beyond the input layer exist only after a successful paramsSetup,
 * so that must come before an instance is given values for them.
 */
#include "host/effect_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "host/host_call.h"
#include "host/host_memory.h"
#include "host/interrupt.h"
#include "platform/host/host_block.h"

namespace {

// A stack, so that a command sent while another is running gets its own state and the outer one is
// current again afterwards.
std::vector<HostCallState*>& callStack()
{
    static std::vector<HostCallState*> stack;
    return stack;
}

// The call serving an effect reference, or null (no command, a stale reference).
HostCallState* callFor(PF_ProgPtr ref)
{
    // A reference is accepted only if it belongs to the plug-in whose command is innermost, so
    // outside a command every callback that asks here is refused.
    HostCallState* call = HostCallState::current();
    if (!call || !ref || ref->plugin != call->plugin)
        return nullptr;
    return call;
}

// The types whose values valueAt blends between keyframes; the others hold the earlier key's
// value.
bool sliderLike(PF_ParamType type)
{
    return type == PF_Param_FLOAT_SLIDER || type == PF_Param_FIX_SLIDER || type == PF_Param_COLOR;
}

// Brings the different value types to one form of up to three doubles, with colours as red, green,
// blue on the 0 to 255 scale. storeValue is the way back, so a new type needs a case in both.
ParamValue declaredValue(const PF_ParamDef& def)
{
    ParamValue v;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        v.v[0] = def.u.float_slider.value;
        break;
    case PF_Param_FIX_SLIDER:
        // The stored number is in 65536ths: 98304 becomes 1.5.
        v.v[0] = def.u.slider.value / 65536.0;
        break;
    case PF_Param_POPUP:
        v.v[0] = def.u.popup.value;
        break;
    case PF_Param_CHECKBOX:
        v.v[0] = def.u.checkbox.value;
        break;
    case PF_Param_COLOR:
        v.v[0] = def.u.color.value.red;
        v.v[1] = def.u.color.value.green;
        v.v[2] = def.u.color.value.blue;
        break;
    default:
        break;
    }
    return v;
}

// Clamped before the cast, since 256 would wrap to 0 in a byte; 127.5 becomes 128 and 300 becomes
// 255.
uint8_t colorByte(double v)
{
    return uint8_t(std::lround(std::min(255.0, std::max(0.0, v))));
}

void storeValue(PF_ParamDef& def, const ParamValue& v)
{
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        def.u.float_slider.value = v.v[0];
        break;
    case PF_Param_FIX_SLIDER:
        // Rounded to the nearest 65536th: 0.1 gives 6553.6 and is stored as 6554.
        def.u.slider.value = PF_Fixed(std::lround(v.v[0] * 65536.0));
        break;
    case PF_Param_POPUP:
        def.u.popup.value = int32_t(v.v[0]);
        break;
    case PF_Param_CHECKBOX:
        def.u.checkbox.value = v.v[0] != 0;
        break;
    case PF_Param_COLOR:
        // The first member is alpha, which a ParamValue does not carry, so colours always go out
        // opaque.
        def.u.color.value = PF_Pixel{255, colorByte(v.v[0]), colorByte(v.v[1]), colorByte(v.v[2])};
        break;
    default:
        break;
    }
}

// ---- interaction callbacks ----

PF_Err checkoutParam(PF_ProgPtr ref, int32_t index, int32_t whatTime, int32_t, uint32_t timeScale,
                     PF_ParamDef* param)
{
    // Fills the plug-in's definition with the parameter as it stands at the time asked, which need
    // not be the command's own time. A time scale of zero is refused because the time is divided
    // by it.
    HostCallState* call = callFor(ref);
    if (!call || !ref->instance || !param || timeScale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    EffectInstance& instance = *ref->instance;
    const std::vector<ParamDeclaration>& params = call->plugin->params();
    if (index < 0 || size_t(index) >= params.size())
        return PF_Err_BAD_CALLBACK_PARAM;
    // Lets a run make chosen parameters fail, to see how the plug-in copes; a checkout failed this
    // way is not entered in checkoutTimes.
    if (call->plugin->options.failCheckouts.count(index))
        return PF_Err_OUT_OF_MEMORY;
    double frame = frameOfTime(call->plugin->composition(), whatTime, timeScale);
    call->checkoutTimes.emplace_back(index, whatTime);
    *param = params[size_t(index)].def;
    // The instance's flags replace the declared ones, because updateInterface may have changed
    // them since.
    param->flags = instance.flags(index);
    param->ui_flags = instance.uiFlags(index);
    param->change_flags = 0;
    HostCallState::Checkout checkout{param, index, nullptr, {}};
    if (param->param_type == PF_Param_LAYER) {
        // A layer without a picture is still a successful checkout: the plug-in gets null data and
        // zero sides.
        param->u.layer = PF_LayerDef{nullptr, 0, 0, 0};
        HostPicture* picture = layerPicture(instance, index);
        // A movie layer shows its frame of the time asked.
        if (picture && showPictureAt(picture, double(whatTime) / timeScale)) {
            param->u.layer = makeHostFrame(*picture, call->plugin->options.downsample, checkout.storage);
            checkout.pixels = param->u.layer.data;
        }
    } else {
        storeValue(*param, instance.valueAt(index, frame));
    }
    // Moving the checkout keeps the pixel buffer where it is, so the pointer given to the plug-in
    // holds until the check-in erases the entry.
    call->checkouts.push_back(std::move(checkout));
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param)
{
    HostCallState* call = callFor(ref);
    if (!call || !param)
        return PF_Err_BAD_CALLBACK_PARAM;
    auto& list = call->checkouts;
    // The definition it was checked out into, else a copy of it.
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.param == param; });
    if (found == list.end())
        found = std::find_if(list.begin(), list.end(), [&](const auto& c) {
            // A copied layer definition is known by its pixels. An empty layer has none, so it can
            // be checked in only through the definition it was checked out into.
            if (param->param_type == PF_Param_LAYER)
                return c.pixels != nullptr && c.pixels == param->u.layer.data;
            return c.index == param->id;
        });
    if (found == list.end()) {
        ++call->refusedCheckins;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // This also frees the layer's pixels, so the plug-in must not read them after the check-in.
    list.erase(found);
    return PF_Err_NONE;
}

PF_Err addParam(PF_ProgPtr ref, int32_t index, const PF_ParamDef* def)
{
    HostCallState* call = callFor(ref);
    if (!call || call->cmd != PF_Cmd_PARAMS_SETUP || !def)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The list starts with the input layer that call() puts in, so the first parameter added gets
    // index 1. An index of -1 means the next place; any other must name exactly that place.
    int32_t next = int32_t(call->declared.size());
    if (index != -1 && index != next)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (call->plugin->options.failAddParamAt == next)
        return PF_Err_OUT_OF_MEMORY;
    call->declared.emplace_back(*def);
    return PF_Err_NONE;
}

PF_Err stopAnswer(PF_ProgPtr ref)
{
    HostCallState* call = callFor(ref);
    if (!call)
        return PF_Err_BAD_CALLBACK_PARAM;
    // With abortAfter at 3, the first three queries get no error and the fourth and later ones get
    // abortCode; a negative limit turns this off. A real interruption comes before either.
    int64_t limit = call->plugin->options.abortAfter;
    ++call->stopCalls;
    if (interruption() != 0)
        return PF_Interrupt_CANCEL;
    return (limit >= 0 && call->stopCalls > limit) ? call->plugin->options.abortCode : PF_Err_NONE;
}

PF_Err progress(PF_ProgPtr ref, int32_t done, int32_t total)
{
    // Counts outside 0 to total are only tallied, to become a fault after the command, and are not
    // shown. A progress report also counts as a stop query.
    if (HostCallState* call = callFor(ref)) {
        if (done < 0 || done > total)
            ++call->progressBeyondTotal;
        else if (call->plugin->options.progressShown)
            call->plugin->options.progressShown(done, total);
    }
    return stopAnswer(ref);
}

PF_Err abortQuery(PF_ProgPtr ref)
{
    return stopAnswer(ref);
}

// Filled by position, so the order must follow the members of PF_InteractCallbacks.
const PF_InteractCallbacks kInteract = {checkoutParam, checkinParam, addParam, abortQuery, progress};

// Parameter 0 is the effect's own input, which the plug-in does not declare itself.
PF_ParamDef inputLayerDeclaration()
{
    PF_ParamDef def{};
    def.param_type = PF_Param_LAYER;
    def.id = 0;
    return def;
}

}  // namespace

ParamValue valueOfParam(const PF_ParamDef& def)
{
    return declaredValue(def);
}

HostCallState* HostCallState::current()
{
    return callStack().empty() ? nullptr : callStack().back();
}

double frameOfTime(const Composition& comp, double value, uint32_t scale)
{
    // The value is a double, so nothing is cut off: value 3 at scale 2 is 1.5 seconds, and at 2400
    // hundredths that is frame 36. A zero scale gives frame 0.
    return scale ? value / scale * comp.rateHundredths / 100.0 : 0;
}

// ---- declarations ----

void ParamDeclaration::assign(const PF_ParamDef& from)
{
    // The texts are copied into this object and def is pointed at the copies, so the declaration
    // does not depend on the plug-in's strings. A plain member-by-member copy would leave def
    // pointing into the other object's strings.
    def = from;
    def.name[PF_MAX_PARAM_NAME_LEN] = '\0';
    switch (def.param_type) {
    case PF_Param_POPUP:
        names = from.u.popup.names ? from.u.popup.names : "";
        def.u.popup.names = names.c_str();
        break;
    case PF_Param_CHECKBOX:
        label = from.u.checkbox.label ? from.u.checkbox.label : "";
        def.u.checkbox.label = label.c_str();
        break;
    case PF_Param_FLOAT_SLIDER:
        // Having no description is kept apart from having an empty one, so the null pointer is
        // passed on as null.
        hasValueDesc = from.u.float_slider.value_desc != nullptr;
        valueDesc = hasValueDesc ? from.u.float_slider.value_desc : "";
        def.u.float_slider.value_desc = hasValueDesc ? valueDesc.c_str() : nullptr;
        break;
    default:
        break;
    }
}

// Splits at each bar and keeps empty entries: "A||B" gives three, and an empty string gives one
// empty entry. Only a null pointer gives none.
std::vector<std::string> popupEntries(const char* names)
{
    std::vector<std::string> entries;
    if (!names)
        return entries;
    const char* start = names;
    for (const char* p = names;; ++p) {
        if (*p == '|' || *p == '\0') {
            entries.emplace_back(start, p);
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return entries;
}

// ---- frames ----

int32_t downsampledSide(int32_t side, int32_t downsample)
{
    const int32_t n = downsample > 1 ? downsample : 1;
    // Rounds up so that a partial cell at the edge gets a pixel: side 101 at 4 gives 104 / 4 = 26.
    // Factors below 1 count as 1.
    return (side + n - 1) / n;
}

PF_LayerDef makeOutputFrame(int32_t width, int32_t height, std::vector<uint8_t>& storage)
{
    const int32_t rowbytes = width * 4 + 16;
    // Reserved first, so that assign fills this memory and need not allocate again. The returned
    // frame only points into storage, which the caller must keep unchanged and alive while the
    // frame is in use.
    reserveOnHugePages(storage, size_t(rowbytes) * size_t(height) + 4);
    storage.assign(size_t(rowbytes) * size_t(height) + 4, 0);
    return PF_LayerDef{reinterpret_cast<PF_Pixel*>(storage.data()), rowbytes, width, height};
}

PF_LayerDef makeHostFrame(const HostPicture& picture, int32_t downsample, std::vector<uint8_t>& storage)
{
    const int32_t n = downsample > 1 ? downsample : 1;
    const int32_t w = downsampledSide(picture.width, n);
    const int32_t h = downsampledSide(picture.height, n);
    // Padded beyond the pixels, so that a plug-in which ignores rowbytes shows it.
    const int32_t rowbytes = w * 4 + 16;
    reserveOnHugePages(storage, size_t(rowbytes) * size_t(h) + 4);
    storage.assign(size_t(rowbytes) * size_t(h) + 4, 0x5A);
    PF_LayerDef frame{reinterpret_cast<PF_Pixel*>(storage.data()), rowbytes, w, h};
    // At full size the rows are copied one at a time, because the picture's rows are packed while
    // the frame's have 16 more bytes each.
    if (n == 1) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(storage.data() + size_t(y) * size_t(rowbytes), &picture.pixels[size_t(y) * size_t(w)],
                        size_t(w) * 4);
        return frame;
    }
    for (int32_t y = 0; y < h; ++y) {
        PF_Pixel* out = reinterpret_cast<PF_Pixel*>(storage.data() + size_t(y) * size_t(rowbytes));
        // Cells at the right and bottom edges are cut to the picture. With width 5 and n = 2, the
        // last of the three columns covers only source column 4.
        const int32_t y0 = y * n, y1 = std::min(picture.height, y0 + n);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = x * n, x1 = std::min(picture.width, x0 + n);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t sy = y0; sy < y1; ++sy) {
                const PF_Pixel* in = &picture.pixels[size_t(sy) * size_t(picture.width)];
                for (int32_t sx = x0; sx < x1; ++sx) {
                    sum[0] += in[sx].alpha;
                    sum[1] += in[sx].red;
                    sum[2] += in[sx].green;
                    sum[3] += in[sx].blue;
                }
            }
            // Divides by the pixels really summed, and adding half the count rounds to nearest: a
            // sum of 10 over 4 pixels gives 12 / 4 = 3.
            const uint32_t count = uint32_t((y1 - y0) * (x1 - x0));
            out[x] = PF_Pixel{uint8_t((sum[0] + count / 2) / count), uint8_t((sum[1] + count / 2) / count),
                              uint8_t((sum[2] + count / 2) / count), uint8_t((sum[3] + count / 2) / count)};
        }
    }
    return frame;
}

// ---- the plug-in ----

std::unique_ptr<EffectPlugin> EffectPlugin::load(const std::string& path, std::string* problem)
{
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a command; RTLD_LOCAL
    // keeps the plug-in's symbols from serving libraries loaded later.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        *problem = reason ? reason : "cannot load the plug-in";
        return nullptr;
    }
    // The record is data exported by the module, and its entry_point is the name of the function
    // looked up next.
    auto* properties = static_cast<const PF_PluginProperties*>(::dlsym(module, PF_PROPERTIES_SYMBOL));
    if (!properties || !properties->entry_point || !properties->match_name || !properties->name) {
        *problem = "the file has no effect property record";
        ::dlclose(module);
        return nullptr;
    }
    auto entry = reinterpret_cast<PF_EffectEntry>(::dlsym(module, properties->entry_point));
    // The message must be put together before dlclose, since entry_point lies in the module's
    // memory.
    if (!entry) {
        *problem = std::string("the file does not export its entry \"") + properties->entry_point + "\"";
        ::dlclose(module);
        return nullptr;
    }
    return std::unique_ptr<EffectPlugin>(new EffectPlugin(module, entry, *properties, path));
}

// For an entry linked into this program: with a null module there is nothing to unload.
EffectPlugin::EffectPlugin(PF_EffectEntry entry, const PF_PluginProperties& properties, const std::string& path)
    : EffectPlugin(nullptr, entry, properties, path)
{
}

EffectPlugin::EffectPlugin(void* module, PF_EffectEntry entry, const PF_PluginProperties& properties,
                           const std::string& path)
    : module_(module), entry_(entry), properties_(properties), path_(path)
{
    fillUtilCallbacks(&utils_);
    setComposition(std::make_unique<Composition>());
    // The first reference serves commands sent without an instance, and instances append their
    // own. They keep pointers to these records, so the container must not move its elements as it
    // grows.
    effectRefs_.emplace_back();
    effectRefs_.back().pluginPath = path_;
    effectRefs_.back().plugin = this;
    params_.emplace_back(inputLayerDeclaration());
}

EffectPlugin::~EffectPlugin()
{
    // The records stay alive until the plug-in's own code is gone. Code
    // linked into this program stays, so its pointer must not outlive them.
    if (module_)
        ::dlclose(module_);
    else
        for (PF_InData& in : inData_)
            if (currentInData == &in)
                currentInData = nullptr;
    // Done after the unloading, so code that runs while the module closes still finds the plug-in
    // through its reference.
    for (PF_ProgressInfo& ref : effectRefs_)
        ref.plugin = nullptr;
}

void EffectPlugin::setComposition(std::unique_ptr<Composition> comp)
{
    comp_ = std::move(comp);
    // call() uses the effect layer without testing for null, so a composition must have one from
    // the start.
    comp_->ensureEffectLayer();
}

CommandOutcome EffectPlugin::globalSetup()
{
    // The flags and the version are taken over even if the command failed; the caller has to look
    // at the result.
    CommandOutcome outcome = call(nullptr, PF_Cmd_GLOBAL_SETUP);
    outFlags = outcome.out.out_flags;
    outFlags2 = outcome.out.out_flags2;
    myVersion = outcome.out.my_version;
    return outcome;
}

CommandOutcome EffectPlugin::about()
{
    return call(nullptr, PF_Cmd_ABOUT);
}

CommandOutcome EffectPlugin::paramsSetup()
{
    return call(nullptr, PF_Cmd_PARAMS_SETUP);
}

CommandOutcome EffectPlugin::globalSetdown()
{
    return call(nullptr, PF_Cmd_GLOBAL_SETDOWN);
}

CommandOutcome EffectPlugin::call(EffectInstance* instance, PF_Cmd cmd, void* extra, PF_LayerDef* output)
{
    CommandOutcome outcome;
    const Composition& comp = *comp_;
    CompLayer* layer = comp.effectLayer();

    // Each command gets a new record, kept until the plug-in object goes, because plug-in code may
    // still hold a pointer to it after the command.
    inData_.emplace_back();
    PF_InData& in = inData_.back();
    in.inter = kInteract;
    in.utils = &utils_;
    in.effect_ref = instance ? instance->ref_ : &effectRefs_.front();
    in.quality = options.quality;
    in.version = options.api;
    in.appl_id = options.applId;
    in.num_params = int32_t(params_.size());
    in.current_time = instance ? instance->currentTime : 0;
    in.time_step = comp.timeStep();
    in.total_time = comp.totalTime();
    in.time_scale = comp.timeScale();
    in.width = layer->picture.width;
    in.height = layer->picture.height;
    in.downsample_x = in.downsample_y = PF_RationalScale{1, uint32_t(options.downsample > 1 ? options.downsample : 1)};
    in.pixel_aspect_ratio = comp.pixelAspect;
    in.shutter_angle = instance ? instance->shutterAngle : 0;
    in.shutter_phase = instance ? instance->shutterPhase : 0;
    in.sequence_data = instance ? instance->sequenceData : nullptr;
    in.pica_basicP = hostBasicSuite();

    // A fresh copy of every parameter at the command's time.
    std::vector<PF_ParamDef> defs(params_.size());
    std::vector<PF_ParamDef*> pointers(params_.size());
    std::vector<uint8_t> inputPixels;
    const double frame = frameOfTime(comp, in.current_time, in.time_scale);
    for (size_t i = 0; i < params_.size(); ++i) {
        // The plug-in works on copies, so what it writes into them reaches neither params_ nor the
        // instance; the caller sees it in outcome.params.
        defs[i] = params_[i].def;
        if (instance) {
            defs[i].flags = instance->flags(int(i));
            defs[i].ui_flags = instance->uiFlags(int(i));
            if (defs[i].param_type != PF_Param_LAYER)
                storeValue(defs[i], instance->valueAt(int(i), frame));
        }
        if (defs[i].param_type == PF_Param_LAYER)
            defs[i].u.layer = PF_LayerDef{nullptr, 0, 0, 0};
        // These pointers lead into defs, which must not change size from here on.
        pointers[i] = &defs[i];
    }
    // The input's pixels come with the render command; the others check it out.
    if (instance && cmd == PF_Cmd_RENDER && !layer->picture.pixels.empty() &&
        showPictureAt(&layer->picture, in.time_scale ? double(in.current_time) / in.time_scale : 0.0))
        defs[0].u.layer = makeHostFrame(layer->picture, options.downsample, inputPixels);

    // Taken right before the plug-in is entered, so that differences afterwards come from this
    // command.
    const std::map<PF_Handle, int> locksBefore = hostMemoryLockCounts();
    const SuiteObjectCounts objectsBefore = liveSuiteObjects();

    HostCallState state;
    state.plugin = this;
    state.instance = instance;
    state.cmd = cmd;
    if (cmd == PF_Cmd_PARAMS_SETUP)
        state.declared.emplace_back(inputLayerDeclaration());
    // The callbacks work only between the push and the pop; state itself lives just for this call.
    callStack().push_back(&state);
    outcome.result = entry_(cmd, &in, &outcome.out, pointers.data(), output, extra);
    callStack().pop_back();
    outcome.out.return_msg[sizeof outcome.out.return_msg - 1] = '\0';

    if (instance) {
        // The host never disposes of sequence data it handed over: after a
        // flatten the live handle is the plug-in's, after a re-set-up the flat one.
        PF_Handle returned = outcome.out.sequence_data;
        // Set-up and flatten keep the old handle when the plug-in returns none, while a re-set-up
        // takes over even a null. The command's result plays no part in this.
        if ((cmd == PF_Cmd_SEQUENCE_SETUP || cmd == PF_Cmd_SEQUENCE_FLATTEN) && returned)
            instance->sequenceData = returned;
        else if (cmd == PF_Cmd_SEQUENCE_RESETUP)
            instance->sequenceData = returned;
        else if (cmd == PF_Cmd_SEQUENCE_SETDOWN)
            instance->sequenceData = nullptr;
    }
    // Only a successful set-up replaces the parameters. The announced number includes the input
    // layer, so a plug-in that adds three must announce four; if it differs, the declared list is
    // used and the difference is a fault.
    if (cmd == PF_Cmd_PARAMS_SETUP && outcome.result == PF_Err_NONE) {
        if (outcome.out.num_params != int32_t(state.declared.size()))
            outcome.faults.push_back("the plug-in announced " + std::to_string(outcome.out.num_params) +
                                     " parameters and declared " + std::to_string(state.declared.size()));
        params_ = state.declared;
    }

    // The books after the command.
    const std::map<PF_Handle, int> locksAfter = hostMemoryLockCounts();
    // Only handles that exist both before and after are compared, so one created or freed by the
    // command raises no fault here.
    for (const auto& entry : locksBefore) {
        auto after = locksAfter.find(entry.first);
        if (after != locksAfter.end() && after->second != entry.second)
            outcome.faults.push_back("a handle's lock count went from " + std::to_string(entry.second) + " to " +
                                     std::to_string(after->second));
    }
    for (const auto& checkout : state.checkouts)
        outcome.faults.push_back("parameter " + std::to_string(checkout.index) + " was checked out and not checked in");
    outcome.stopCalls = state.stopCalls;
    outcome.checkoutTimes = std::move(state.checkoutTimes);
    if (state.progressBeyondTotal > 0)
        outcome.faults.push_back(std::to_string(state.progressBeyondTotal) +
                                 " progress reports had more done than their total");
    if (state.refusedCheckins > 0)
        outcome.faults.push_back(std::to_string(state.refusedCheckins) + " check-ins matched no check-out");
    // The count is acquires minus releases, so releasing too often is reported too, as a negative
    // number.
    for (const auto& suite : state.suites)
        if (suite.second != 0)
            outcome.faults.push_back("suite \"" + suite.first + "\" acquired " + std::to_string(suite.second) +
                                     " more times than released");
    const SuiteObjectCounts objectsAfter = liveSuiteObjects();
    if (objectsAfter.effects != objectsBefore.effects)
        outcome.faults.push_back("an effect handle was not disposed of");
    if (objectsAfter.streams != objectsBefore.streams)
        outcome.faults.push_back("a stream was not disposed of");
    if (objectsAfter.values != objectsBefore.values)
        outcome.faults.push_back("a stream value was not disposed of");

    // The input's pixels are freed on return, so the layer pointers are cleared before the
    // definitions go to the caller.
    for (PF_ParamDef& def : defs)
        if (def.param_type == PF_Param_LAYER)
            def.u.layer = PF_LayerDef{nullptr, 0, 0, 0};
    outcome.params = std::move(defs);
    return outcome;
}

// ---- instances ----

EffectInstance::EffectInstance(EffectPlugin& plugin) : plugin_(plugin)
{
    plugin.effectRefs_.emplace_back();
    ref_ = &plugin.effectRefs_.back();
    ref_->pluginPath = plugin.path_;
    ref_->plugin = &plugin;
    ref_->instance = this;
}

EffectInstance::~EffectInstance()
{
    // The record stays in the plug-in's list with no instance, so a checkout through an old
    // reference is refused.
    ref_->instance = nullptr;
}

EffectInstance::ParamState& EffectInstance::state(int index)
{
    const auto& params = plugin_.params();
    // States are added when first needed, so an instance made before paramsSetup picks up the
    // later parameters. Flags are copied from the declaration only at that moment. An index
    // outside the parameters makes at() throw.
    while (states_.size() < params.size()) {
        ParamState s;
        s.flags = params[states_.size()].def.flags;
        s.uiFlags = params[states_.size()].def.ui_flags;
        states_.push_back(s);
    }
    return states_.at(size_t(index));
}

const EffectInstance::ParamState& EffectInstance::state(int index) const
{
    return const_cast<EffectInstance*>(this)->state(index);
}

void EffectInstance::setValue(int index, const ParamValue& value)
{
    ParamState& s = state(index);
    // A static value and keyframes exclude each other: setting one drops the other.
    s.hasStatic = true;
    s.value = value;
    s.keys.clear();
}

void EffectInstance::setKey(int index, double frame, const ParamValue& value)
{
    ParamState& s = state(index);
    s.hasStatic = false;
    // Keeps the keys sorted by frame with no frame twice, which valueAt relies on. With keys at 0
    // and 10, frame 5 goes between them and frame 10 replaces the second.
    auto at = std::lower_bound(s.keys.begin(), s.keys.end(), frame,
                               [](const ParamKeyframe& k, double f) { return k.frame < f; });
    if (at != s.keys.end() && at->frame == frame)
        at->value = value;
    else
        s.keys.insert(at, ParamKeyframe{frame, value});
}

bool EffectInstance::keyed(int index) const
{
    return !state(index).keys.empty();
}

const std::vector<ParamKeyframe>& EffectInstance::keys(int index) const
{
    return state(index).keys;
}

bool EffectInstance::hasStaticValue(int index) const
{
    return state(index).hasStatic;
}

ParamValue EffectInstance::valueAt(int index, double frame) const
{
    const ParamState& s = state(index);
    const PF_ParamDef& def = plugin_.params()[size_t(index)].def;
    // Without keys the static value counts, or else the declared one. Before the first key and
    // after the last, the nearest key's value holds.
    if (s.keys.empty())
        return s.hasStatic ? s.value : declaredValue(def);
    if (frame <= s.keys.front().frame)
        return s.keys.front().value;
    if (frame >= s.keys.back().frame)
        return s.keys.back().value;
    // The frame is now strictly between the first and last key, so next is neither the beginning
    // nor the end and both neighbours exist.
    auto next = std::upper_bound(s.keys.begin(), s.keys.end(), frame,
                                 [](double f, const ParamKeyframe& k) { return f < k.frame; });
    const ParamKeyframe& b = *next;
    const ParamKeyframe& a = *(next - 1);
    if (!sliderLike(def.param_type))
        return a.value;
    // With keys 0 at frame 10 and 100 at frame 20, frame 12.5 gives t = 0.25 and the value 25. The
    // frames differ because setKey allows no duplicates, so the divisor is not zero.
    const double t = (frame - a.frame) / (b.frame - a.frame);
    ParamValue v;
    for (int i = 0; i < 3; ++i)
        v.v[i] = a.value.v[i] + (b.value.v[i] - a.value.v[i]) * t;
    return v;
}

void EffectInstance::bindLayer(int index, const LayerBinding& binding)
{
    state(index).layer = binding;
    // Each file is read once per instance and shared by the parameters bound to it. One that
    // cannot be read gets no entry, so layerPicture answers null for it and a later binding tries
    // again.
    if (!binding.file.empty() && !pictures_.count(binding.file)) {
        auto picture = std::make_unique<HostPicture>();
        std::string problem;
        if (readPictureFile(binding.file, picture.get(), &problem))
            pictures_[binding.file] = std::move(picture);
    }
}

const LayerBinding& EffectInstance::layerBinding(int index) const
{
    return state(index).layer;
}

int32_t EffectInstance::uiFlags(int index) const
{
    return state(index).uiFlags;
}

int32_t EffectInstance::flags(int index) const
{
    return state(index).flags;
}

void EffectInstance::updateInterface(int index, int32_t flags, int32_t uiFlags)
{
    ParamState& s = state(index);
    s.flags = flags;
    s.uiFlags = uiFlags;
    ++interfaceUpdates;
}

CommandOutcome EffectInstance::command(PF_Cmd cmd, void* extra, PF_LayerDef* output)
{
    return plugin_.call(this, cmd, extra, output);
}

CommandOutcome EffectInstance::flattenAndResetup(std::string* flat)
{
    CommandOutcome outcome = command(PF_Cmd_SEQUENCE_FLATTEN);
    // Without flat data there is nothing to set up again, so the flatten's own outcome is the
    // answer and flat keeps its old content.
    if (outcome.result != PF_Err_NONE || !sequenceData)
        return outcome;
    flat->clear();
    // The bytes are copied before the re-set-up, because from then on the handle is the plug-in's
    // to dispose of.
    if (const char* bytes = static_cast<const char*>(hostMemoryLock(sequenceData))) {
        flat->assign(bytes, hostMemorySize(sequenceData));
        hostMemoryUnlock(sequenceData);
    }
    CommandOutcome again = command(PF_Cmd_SEQUENCE_RESETUP);
    // The caller gets one outcome for two commands, so the flatten's faults are put in front of
    // the re-set-up's.
    again.faults.insert(again.faults.begin(), outcome.faults.begin(), outcome.faults.end());
    return again;
}

CommandOutcome EffectInstance::resetupFrom(const std::string& flat)
{
    PF_Handle handle = hostMemoryNew(flat.size());
    // No command is sent in this case; the outcome is made up here so that callers handle it like
    // a plug-in's own failure.
    if (!handle) {
        CommandOutcome outcome;
        outcome.result = PF_Err_OUT_OF_MEMORY;
        return outcome;
    }
    if (!flat.empty()) {
        std::memcpy(hostMemoryLock(handle), flat.data(), flat.size());
        hostMemoryUnlock(handle);
    }
    // call() hands this handle to the plug-in and afterwards stores whatever the plug-in returned
    // in its place.
    sequenceData = handle;
    return command(PF_Cmd_SEQUENCE_RESETUP);
}

// ---- what the suites read ----

HostPicture* layerPicture(EffectInstance& instance, int index)
{
    Composition& comp = instance.plugin().composition();
    if (index == 0)
        return &comp.effectLayer()->picture;
    // A composition layer comes before a file when both are bound. The pointer returned belongs to
    // the composition or to the instance and must not be freed.
    const LayerBinding& binding = instance.layerBinding(index);
    if (binding.compLayer) {
        CompLayer* layer = comp.layerById(binding.compLayer);
        return layer && !layer->picture.pixels.empty() ? &layer->picture : nullptr;
    }
    if (!binding.file.empty()) {
        auto found = instance.pictures_.find(binding.file);
        return found != instance.pictures_.end() ? found->second.get() : nullptr;
    }
    return nullptr;
}

int32_t boundLayerId(EffectInstance& instance, int index)
{
    if (index == 0)
        return instance.plugin().composition().effectLayerId;
    return instance.layerBinding(index).compLayer;
}

namespace {

const char* commandName(PF_Cmd cmd)
{
    // Indexed by the command's number, so the order matters: entry 11 is RENDER. The bound of 15
    // below must grow with the table.
    static const char* const names[] = {
        "ABOUT",          "GLOBAL_SETUP",      "UNUSED_0",        "GLOBAL_SETDOWN",
        "PARAMS_SETUP",   "SEQUENCE_SETUP",    "SEQUENCE_RESETUP", "SEQUENCE_FLATTEN",
        "SEQUENCE_SETDOWN", "DO_DIALOG",       "FRAME_SETUP",     "RENDER",
        "FRAME_SETDOWN",  "USER_CHANGED_PARAM", "UPDATE_PARAMS_UI",
    };
    return cmd >= 0 && cmd < 15 ? names[cmd] : "?";
}

}  // namespace

bool commandSucceeded(const CommandOutcome& outcome, PF_Cmd cmd)
{
    // Faults are printed as warnings and do not change the answer.
    for (const std::string& fault : outcome.faults)
        std::fprintf(stderr, "fxhost: warning: after %s: %s\n", commandName(cmd), fault.c_str());
    if (outcome.result == PF_Err_NONE) {
        // A plug-in may finish a command and still report that part of it
        // failed: an error it asks the host to show.
        if (!(outcome.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) || !outcome.out.return_msg[0])
            return true;
        std::fprintf(stderr, "fxhost: %s failed: %s\n", commandName(cmd), outcome.out.return_msg);
        return false;
    }
    // The opening bracket closes further down under the same conditions, so the two tests must
    // stay alike. A cancel that came without a real interruption, such as one asked for by
    // abortCode, is printed as a plain answer.
    if (outcome.result == PF_Err_OUT_OF_MEMORY)
        std::fprintf(stderr, "fxhost: out of memory (");
    else if (outcome.result == PF_Interrupt_CANCEL && interruption() != 0)
        std::fprintf(stderr, "fxhost: interrupted (");
    else
        std::fprintf(stderr, "fxhost: ");
    std::fprintf(stderr, "the plug-in answered %d to %s", int(outcome.result), commandName(cmd));
    if (outcome.result == PF_Err_OUT_OF_MEMORY || (outcome.result == PF_Interrupt_CANCEL && interruption() != 0))
        std::fprintf(stderr, ")");
    if (outcome.out.return_msg[0])
        std::fprintf(stderr, ": %s", outcome.out.return_msg);
    std::fprintf(stderr, "\n");
    return false;
}
