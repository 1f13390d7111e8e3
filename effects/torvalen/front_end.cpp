/*
 * Takes one host command from entry to exit. runEffectCommand stores the host's version and the
 * front end's table in file-level values, opens a SequenceLock, and passes the command to
 * dispatch, which calls the table's handler or a built-in step. Errors travel back through
 * commandError, and exceptions caught around dispatch become a message plus an error code.
 * Unloading is a separate path, through releasePluginGlobals.
 */
#include "effects/torvalen/front_end.h"

#include <cstdio>

#include "document/builtin_library.h"
#include "editor/editor_setup.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/sequence_data.h"
#include "effects/torvalen/suite_handler.h"
#include "foundation/c_locale.h"
#include "foundation/engine_errors.h"
#include "platform/win/kept_objects.h"
#include "platform/win/win_state.h"

bool inCommand = false;
PF_Err commandError = PF_Err_NONE;
bool hostAtLeast12_10 = false;
bool hostAtLeast12_11 = false;
int32_t aegpPluginId = 0;

namespace {

// Null until the first command gets past the nesting test in runEffectCommand, so activeFrontEnd
// may be called only after that. It stays set when a command ends.
const EffectFrontEnd* servedFrontEnd = nullptr;

bool atLeast(const PF_SpecVersion& version, int major, int minor)
{
    return version.major > major || (version.major == major && version.minor >= minor);
}

// Tried until the host gives an id; never again after a throw.
void registerWithHost(PF_InData* in_data)
{
    try {
        SuiteHandler suites(in_data->pica_basicP);
        suites.utility()->AEGP_RegisterWithAEGP(nullptr, kRegistrationName, &aegpPluginId);
    } catch (...) {
        aegpPluginId = -1;
    }
}

void setMessage(PF_OutData* out_data, const char* text, bool display)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format. Longer
    // text is cut to fit the field with its terminator.
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", text);
    // Or-ed in, so that flags a handler has already set are kept.
    if (display)
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

void dispatch(const EffectFrontEnd& frontEnd, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
              PF_ParamDef* params[], PF_LayerDef* output, void* extra, SequenceLock& lock)
{
    // The table has 15 entries; a code outside 0 to 14 gets a null handler instead of an index
    // past either end.
    CommandHandler handler = (cmd >= 0 && cmd < 15) ? frontEnd.handlers[cmd] : nullptr;
    switch (cmd) {
    case PF_Cmd_ABOUT:
    case PF_Cmd_GLOBAL_SETUP:
    case PF_Cmd_PARAMS_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_FLATTEN:
    case PF_Cmd_UPDATE_PARAMS_UI:
        if (handler)
            commandError = handler(in_data, out_data, params, output, lock, extra);
        break;
    case PF_Cmd_SEQUENCE_SETUP:
        if (handler)
            commandError = handler(in_data, out_data, params, output, lock, extra);
        // Runs after the handler because it takes the sequence data that out_data holds by then. A
        // handler that returned an error skips it.
        if (commandError == PF_Err_NONE)
            lock.release(out_data->sequence_data, true);
        break;
    case PF_Cmd_GLOBAL_SETDOWN:
        releaseStashedRecord();
        break;
    case PF_Cmd_SEQUENCE_SETDOWN:
        doSequenceSetdown(in_data, out_data, lock);
        break;
    case PF_Cmd_DO_DIALOG:
        // The handler's return value is not used here, nor for the render command; a failure
        // reaches the host through commandError or an exception.
        if (handler && lock.live())
            handler(in_data, out_data, params, output, lock, extra);
        break;
    case PF_Cmd_RENDER:
        if (handler && lock.live()) {
            // Render failures are caught here, before the handlers in runEffectCommand see them,
            // so the message is stored without the display flag and no alert is requested for a
            // failed frame.
            try {
                handler(in_data, out_data, params, output, lock, extra);
            } catch (...) {
                clearEngineHooks();
                setMessage(out_data, "Failure during Render", false);
                commandError = PF_Err_OUT_OF_MEMORY;
            }
        }
        break;
    case PF_Cmd_USER_CHANGED_PARAM:
        if (handler && lock.live())
            commandError = handler(in_data, out_data, params, output, lock, extra);
        break;
    default:  // 2, 10, 12 and codes above 14
        break;
    }
}

}  // namespace

const EffectFrontEnd& activeFrontEnd()
{
    return *servedFrontEnd;
}

// Only fills in the message and returns the code; the caller has to store the result in
// commandError itself, as runEffectCommand does.
PF_Err reportEngineFailure(PF_OutData* out_data, const EffectFrontEnd& frontEnd, int code)
{
    char text[256];
    formatInCLocale(text, sizeof text, frontEnd.fatalError, code);
    setMessage(out_data, text, true);
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

PF_Err runEffectCommand(const EffectFrontEnd& frontEnd, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamDef* params[], PF_LayerDef* output, void* extra)
{
    setUpEditor();
    // A call from inside a host callback: the command in progress keeps its error.
    if (inCommand)
        return PF_Err_NONE;
    // Reset after the nesting test: a nested call that cleared it would wipe the error of the
    // command still in progress.
    commandError = PF_Err_NONE;
    currentInData = in_data;
    hostAtLeast12_10 = atLeast(in_data->version, 12, 10);
    hostAtLeast12_11 = atLeast(in_data->version, 12, 11);
    // Has to be set before dispatch, since shared handlers find their product through
    // activeFrontEnd.
    servedFrontEnd = &frontEnd;
    if (aegpPluginId == 0)
        registerWithHost(in_data);

    SequenceLock lock(in_data);
    inCommand = true;
    try {
        dispatch(frontEnd, cmd, in_data, out_data, params, output, extra, lock);
    } catch (const eBaseError&) {
        setMessage(out_data, "Unable to complete the operation. (*3)", true);
        commandError = PF_Err_OUT_OF_MEMORY;
    } catch (const eLumoError& failure) {
        commandError = reportEngineFailure(out_data, frontEnd, failure.code);
    } catch (...) {
        // dispatch stores a handler's result only when the handler returns, so a nonzero value
        // here was put into commandError directly before the throw. That code is kept and only the
        // message is added.
        if (commandError == PF_Err_NONE) {
            setMessage(out_data, "Unable to complete the operation. (*4)", true);
            commandError = PF_Err_OUT_OF_MEMORY;
        } else {
            setMessage(out_data, "Effect plug-in error occurred during operation.", true);
        }
    }
    // Reached after success and after each of the catches above. If inCommand stayed set, later
    // commands would return PF_Err_NONE at once without doing anything.
    clearEngineHooks();
    inCommand = false;
    lock.unlock();
    return commandError;
}

namespace {

// Set when the process ends with the file still loaded: the file's static
// objects are destroyed before its unload step runs then, and the process
// takes everything with it.
bool processEnding = false;
struct EndWatch {
    ~EndWatch() { processEnding = true; }
} endWatch;

}  // namespace

void releasePluginGlobals()
{
    // True once endWatch has been destroyed; other static objects may be gone by then too, so the
    // releases below must not run.
    if (processEnding)
        return;
    // Windows first: their procedures may still use the rest.
    winlayer::releaseState();
    releaseBuiltInLibrary();
    releaseKeptObjects();
}
