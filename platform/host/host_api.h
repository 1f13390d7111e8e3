#pragma once
// The effect host's records and callbacks as the engine and the effects see
// them, declared here with our own names and values.
//
// Implemented: the command codes, the error codes the effects return, the
// in-data record with its utility callbacks (memory handles, the plug-in's
// file path), `currentHostInData` and the engine-side wrappers over it.
// Left out for now: interaction callbacks, parameters, layers and suites;
// they join these records when the effects need them.
//
// Memory handles: a handle is an opaque reference to a host block. Locks nest
// (each lock needs its own unlock); the pointer a lock returns stays valid
// until the handle is unlocked, resized or disposed of. A locked handle cannot
// be resized.

#include <cstddef>
#include <cstdint>

typedef int32_t PF_Err;

enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

typedef int32_t PF_Cmd;

enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
};

// A host memory handle; the host alone knows what it points to.
struct PF_HandleBlock;
typedef PF_HandleBlock* PF_Handle;
typedef size_t PF_HandleSize;

// The host's record of the effect instance a command is for.
struct PF_ProgressInfo;
typedef PF_ProgressInfo* PF_ProgPtr;

typedef int32_t PF_PlatDataID;

enum {
    // The full path of the plug-in file, written into a buffer of at least
    // PF_PLUGIN_PATH_SIZE characters (NUL-terminated, cut to fit).
    PF_PlatData_EXE_FILE_PATH = 1,
};

enum { PF_PLUGIN_PATH_SIZE = 256 };

struct PF_UtilCallbacks {
    // A new handle of size bytes (zeroed), or null when it cannot be had.
    PF_Handle (*host_new_handle)(PF_HandleSize size);
    // The handle's bytes; counts one lock. Null for a bad handle.
    void* (*host_lock_handle)(PF_Handle handle);
    // Releases one lock.
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    PF_HandleSize (*host_get_handle_size)(PF_Handle handle);
    // Keeps the contents up to the smaller size; the block may move.
    PF_Err (*host_resize_handle)(PF_HandleSize new_size, PF_Handle* handle);
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
};

struct PF_SpecVersion {
    int16_t major;
    int16_t minor;
};

struct PF_InData {
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_SpecVersion version;
    int32_t appl_id;  // four characters, first in the high byte
    PF_Handle sequence_data;
};

// The in-data record of the host command being served; null outside one.
extern PF_InData* currentHostInData;

// Engine-side wrappers over the callbacks of `currentHostInData`. Without a
// command being served (or for a bad handle) they fail instead of crashing:
// null, 0 or a non-zero error, and nothing done.
PF_Handle hostNewHandle(PF_HandleSize size);
void* hostLockHandle(PF_Handle handle);
void hostUnlockHandle(PF_Handle handle);
PF_HandleSize hostHandleSize(PF_Handle handle);
PF_Err hostResizeHandle(PF_HandleSize newSize, PF_Handle* handle);
void hostDisposeHandle(PF_Handle handle);
// The plug-in file's full path into buffer (bufferSize characters with the
// NUL, cut to fit); kind is the platform-data id. 0, or non-zero with an
// empty buffer when the host cannot tell.
PF_Err hostPluginFilePath(PF_PlatDataID kind, char* buffer, size_t bufferSize);
