#pragma once
// The effect host: a loaded plug-in, its effect instances and the commands
// sent to them, with the callbacks and suites a compositing host offers.
//
// Every command gets a new in-data record. The plug-in keeps a pointer to the
// last one it was given, so the host keeps every in-data record, the callback
// tables and the effect references alive until after the plug-in is unloaded.
// The parameter array is a fresh copy for each command: what a command writes
// into it stays there unless the caller takes it back (see CommandOutcome).
// Its layers carry no pixels, except the input layer (index 0) of a render;
// the plug-in checks layers out for their pixels.
//
// After each command the host checks that the plug-in left the books
// balanced: every handle that existed before has its lock count again, every
// check-out was checked in (and nothing else), every suite released, and every
// effect, stream and stream value it asked for disposed of; and that no
// progress report claimed more done than its total. Faults are collected in
// CommandOutcome::faults.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/composition.h"
#include "platform/host/host_api.h"

class EffectInstance;
class EffectPlugin;

struct HostOptions {
    int32_t applId = fourCharCode("FXTC");
    PF_SpecVersion api{12, 11};
    int32_t downsample = 1;               // layers reach the plug-in at 1/N size
    int32_t quality = PF_Quality_HI;
    std::set<std::string> missingSuites;  // suites the host pretends not to have
    // Progress and abort answer abortCode from the call after this many calls
    // within one command; -1: never.
    int64_t abortAfter = -1;
    PF_Err abortCode = PF_Interrupt_CANCEL;
    // The first N registrations with the utility suite answer an error and no id.
    int refuseRegistrations = 0;
    // add_param answers an error for this index; -1: never.
    int32_t failAddParamAt = -1;
    // Check-outs of these parameter indices answer PF_Err_OUT_OF_MEMORY.
    std::set<int32_t> failCheckouts;
    // Told of every progress report (done of total), when set.
    std::function<void(int32_t done, int32_t total)> progressShown;
};

// A parameter as the plug-in declared it, with its own copies of the strings.
struct ParamDeclaration {
    PF_ParamDef def{};
    std::string names;      // popup entries
    std::string label;      // check-box label
    std::string valueDesc;  // float-slider value description
    bool hasValueDesc = false;

    ParamDeclaration() = default;
    explicit ParamDeclaration(const PF_ParamDef& from) { assign(from); }
    ParamDeclaration(const ParamDeclaration& other) { assign(other.def); }
    ParamDeclaration& operator=(const ParamDeclaration& other)
    {
        if (this != &other)
            assign(other.def);
        return *this;
    }

private:
    // Copies the definition and the strings it points to, and points it at the copies.
    void assign(const PF_ParamDef& from);
};

// The entries of a popup's text.
std::vector<std::string> popupEntries(const char* names);

struct CommandOutcome {
    PF_Err result = PF_Err_NONE;
    PF_OutData out{};
    std::vector<std::string> faults;
    int64_t stopCalls = 0;  // progress and abort calls the command made (see abortAfter)
    // Every check-out the command made: parameter index and host time.
    std::vector<std::pair<int32_t, int32_t>> checkoutTimes;
    // The parameter copies as the command left them (layers without pixels).
    std::vector<PF_ParamDef> params;
};

// One value of a parameter: a slider's number, a popup's entry, a check
// box's 0 or 1, or a colour's red, green and blue (0 to 255).
struct ParamValue {
    double v[3] = {0, 0, 0};
};

// The value a parameter copy holds.
ParamValue valueOfParam(const PF_ParamDef& def);

struct ParamKeyframe {
    double frame = 0;
    ParamValue value;
};

struct LayerBinding {
    int32_t compLayer = 0;  // a composition layer id
    std::string file;       // or a picture file
    bool bound() const { return compLayer != 0 || !file.empty(); }
};

class EffectPlugin {
public:
    // Loads a plug-in file (dlopen, its own globals); null with a reason.
    static std::unique_ptr<EffectPlugin> load(const std::string& path, std::string* problem);
    // An entry linked into this program; path is what the plug-in is told its file is.
    EffectPlugin(PF_EffectEntry entry, const PF_PluginProperties& properties, const std::string& path);
    ~EffectPlugin();
    EffectPlugin(const EffectPlugin&) = delete;
    EffectPlugin& operator=(const EffectPlugin&) = delete;

    const PF_PluginProperties& properties() const { return properties_; }
    const std::string& path() const { return path_; }

    HostOptions options;
    // The composition the instances live in; never null (an empty default).
    Composition& composition() { return *comp_; }
    void setComposition(std::unique_ptr<Composition> comp);

    // Global commands. The out-data of global set-up is kept below.
    CommandOutcome globalSetup();
    CommandOutcome about();
    CommandOutcome paramsSetup();
    CommandOutcome globalSetdown();

    int32_t outFlags = 0, outFlags2 = 0;
    uint32_t myVersion = 0;
    // Index 0 is the input layer; the others as declared.
    const std::vector<ParamDeclaration>& params() const { return params_; }

    // What the plug-in asked of the utility suite.
    int registrations = 0;
    std::string registeredName;
    AEGP_PluginID pluginId = 0;

    // Low level: one command for an instance (or none for the global ones).
    CommandOutcome call(EffectInstance* instance, PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);

private:
    friend class EffectInstance;
    friend struct HostCallState;
    EffectPlugin(void* module, PF_EffectEntry entry, const PF_PluginProperties& properties,
                 const std::string& path);

    void* module_ = nullptr;
    PF_EffectEntry entry_;
    PF_PluginProperties properties_;
    std::string path_;
    std::unique_ptr<Composition> comp_;
    std::vector<ParamDeclaration> params_;
    // Alive until after the plug-in is unloaded (see the file comment).
    std::deque<PF_InData> inData_;
    std::deque<PF_ProgressInfo> effectRefs_;
    PF_UtilCallbacks utils_{};
};

class EffectInstance {
public:
    explicit EffectInstance(EffectPlugin& plugin);
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    EffectPlugin& plugin() { return plugin_; }

    // The instance's sequence data as the host holds it.
    PF_Handle sequenceData = nullptr;
    // Host time of the commands (1/100 frames).
    int32_t currentTime = 0;
    // Shutter as a fraction of a frame (16.16).
    PF_Fixed shutterAngle = 0, shutterPhase = 0;

    // Values by parameter index (after parameter set-up). Setting a static
    // value drops the keys; keys are kept in frame order.
    void setValue(int index, const ParamValue& value);
    void setKey(int index, double frame, const ParamValue& value);
    bool keyed(int index) const;
    const std::vector<ParamKeyframe>& keys(int index) const;
    bool hasStaticValue(int index) const;
    ParamValue valueAt(int index, double frame) const;
    void bindLayer(int index, const LayerBinding& binding);
    const LayerBinding& layerBinding(int index) const;
    // The flags and user-interface flags as the plug-in last updated them.
    int32_t uiFlags(int index) const;
    int32_t flags(int index) const;
    // What a parameter-interface update shows (its value is not taken).
    void updateInterface(int index, int32_t flags, int32_t uiFlags);
    int interfaceUpdates = 0;

    // The common commands; each returns the plug-in's answer.
    CommandOutcome command(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);
    CommandOutcome sequenceSetup() { return command(PF_Cmd_SEQUENCE_SETUP); }
    // Flattens, then (as every host does after saving) sets the instance up
    // again from the flat data; the flat bytes are copied into *flat.
    CommandOutcome flattenAndResetup(std::string* flat);
    // Sets up from flat bytes kept in a project.
    CommandOutcome resetupFrom(const std::string& flat);
    CommandOutcome sequenceSetdown() { return command(PF_Cmd_SEQUENCE_SETDOWN); }
    // Renders the frame at currentTime into output (the input is the
    // effect layer's picture at the downsampled size).
    CommandOutcome render(PF_LayerDef* output) { return command(PF_Cmd_RENDER, nullptr, output); }

private:
    friend class EffectPlugin;
    friend HostPicture* layerPicture(EffectInstance& instance, int index);
    struct ParamState {
        bool hasStatic = false;
        ParamValue value;
        std::vector<ParamKeyframe> keys;
        LayerBinding layer;
        int32_t flags = 0;
        int32_t uiFlags = 0;
    };
    ParamState& state(int index);
    const ParamState& state(int index) const;

    EffectPlugin& plugin_;
    PF_ProgressInfo* ref_;
    std::vector<ParamState> states_;
    std::map<std::string, std::unique_ptr<HostPicture>> pictures_;  // picture files by path
};

// ---- looking inside (tests, fxhost) ----

// Prints the outcome's faults as warnings; false, with the plug-in's code and
// message on standard error, when the command failed.
bool commandSucceeded(const CommandOutcome& outcome, PF_Cmd cmd);

// The host frame of a picture at 1/downsample size (each pixel the average
// of its block), rows padded beyond 4 x width; the pixels live in storage.
PF_LayerDef makeHostFrame(const HostPicture& picture, int32_t downsample, std::vector<uint8_t>& storage);
// A side at 1/downsample size, as host frames have it (rounded up).
int32_t downsampledSide(int32_t side, int32_t downsample);
// A transparent black output frame, rows padded as the host's layers are.
PF_LayerDef makeOutputFrame(int32_t width, int32_t height, std::vector<uint8_t>& storage);
