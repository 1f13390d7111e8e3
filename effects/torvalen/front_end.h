#pragma once
// The effect front end's command dispatcher: the process-wide values every
// front-end part reads, the table of command handlers, and the body of the
// plug-in's entry. Each plug-in file has its own copy of these values.

#include <cstdint>

#include "platform/host/host_api.h"

class SequenceLock;

// ---- process-wide values ----

// Set while a command is being dispatched; a call that arrives meanwhile
// (from inside a host callback) does nothing.
extern bool inCommand;
// The error of the command being served: 0 on entry, returned at exit.
extern PF_Err commandError;
// The host's effect API is 12.10 or later / 12.11 or later (recomputed on every call).
extern bool hostAtLeast12_10;
extern bool hostAtLeast12_11;
// 0 not yet registered, -1 registration threw (never tried again), else the host's id.
extern int32_t aegpPluginId;

// Slider values travel as doubles (else as 16.16 fixed values).
inline bool floatSliders()
{
    return hostAtLeast12_10 || hostAtLeast12_11;
}

// The name under which the front ends register with the host's plug-in services.
constexpr const char* kRegistrationName = "KS_PD_Devel";

// ---- the handler table ----

// Every handler gets what the entry got and the sequence lock of the command.
typedef PF_Err (*CommandHandler)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, SequenceLock& lock, void* extra);

struct EffectFrontEnd {
    const char* product;     // "Torvalen": preset folder, document, about text
    const char* aboutLine;   // the product line of the about text, "%s" the version
    const char* fatalError;  // the engine-failure message, "%d" the engine's code
    // By command code; a null entry does nothing. Used for about (0), global
    // set-up (1), parameter set-up (4), sequence set-up (5), re-set-up (6),
    // flatten (7), options (9, live record only), render (11, live record
    // only), changed parameter (13, live record only) and the parameter
    // interface (14). Global set-down and sequence set-down are the
    // dispatcher's own.
    CommandHandler handlers[15];
    // Sequence set-down removes only the instance's own host maps (else
    // every instance's).
    bool releasesOwnMediaOnly = false;
};

// The front end whose command is being served (for shared handlers).
const EffectFrontEnd& activeFrontEnd();

// An engine failure as the entry reports one: the front end's fatal-error
// message with the engine's code, to be shown; answers 512.
PF_Err reportEngineFailure(PF_OutData* out_data, const EffectFrontEnd& frontEnd, int code);

// Frees what the plug-in keeps for the process (its windows and the window
// layer's state, the built-in library, the objects kept until unload); the
// plug-in file calls it as it is unloaded, so that nothing of it outlives the
// file. At the end of a process that never unloaded the file it does nothing.
void releasePluginGlobals();

// One call of the plug-in's entry.
PF_Err runEffectCommand(const EffectFrontEnd& frontEnd, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamDef* params[], PF_LayerDef* output, void* extra);
