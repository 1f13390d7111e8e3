/*
 * Forwards the engine's memory-handle and plug-in path requests to the callbacks in the current
 * host record. Each wrapper fetches the callback table through one shared lookup, checks the
 * callback it needs and its arguments, then passes the host's result back. Nothing is cached, so
 * replacing the record redirects the next call.
 */
#include "platform/host/host_api.h"

#include <cstring>

PF_InData* currentInData = nullptr;

namespace {

// Null covers both a missing record and a record without a table, so callers need only one test
// before checking their own callback.
const PF_UtilCallbacks* utilities()
{
    if (!currentInData)
        return nullptr;
    return currentInData->utils;
}

}  // namespace

PF_Handle hostNewHandle(PF_HandleSize size)
{
    const PF_UtilCallbacks* u = utilities();
    if (!u || !u->host_new_handle)
        return nullptr;
    return u->host_new_handle(size);
}

void* hostLockHandle(PF_Handle handle)
{
    const PF_UtilCallbacks* u = utilities();
    if (!u || !u->host_lock_handle || !handle)
        return nullptr;
    return u->host_lock_handle(handle);
}

void hostUnlockHandle(PF_Handle handle)
{
    const PF_UtilCallbacks* u = utilities();
    if (u && u->host_unlock_handle && handle)
        u->host_unlock_handle(handle);
}

PF_HandleSize hostHandleSize(PF_Handle handle)
{
    const PF_UtilCallbacks* u = utilities();
    if (!u || !u->host_get_handle_size || !handle)
        return 0;
    return u->host_get_handle_size(handle);
}

PF_Err hostResizeHandle(PF_HandleSize newSize, PF_Handle* handle)
{
    const PF_UtilCallbacks* u = utilities();
    if (!u || !u->host_resize_handle)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (!handle || !*handle)
        return PF_Err_BAD_CALLBACK_PARAM;
    return u->host_resize_handle(newSize, handle);
}

void hostDisposeHandle(PF_Handle handle)
{
    const PF_UtilCallbacks* u = utilities();
    if (u && u->host_dispose_handle && handle)
        u->host_dispose_handle(handle);
}

PF_Err hostPluginFilePath(PF_PlatDataID kind, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Emptied before the host is asked, so the error returns below leave a valid empty string.
    buffer[0] = '\0';
    const PF_UtilCallbacks* u = utilities();
    if (!u || !u->get_platform_data)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The host writes into a buffer of its own fixed size; cut it to the caller's.
    char path[PF_PLUGIN_PATH_SIZE] = {};
    PF_Err err = u->get_platform_data(currentInData->effect_ref, kind, path);
    if (err != PF_Err_NONE)
        return err;
    // Bounds strlen even if the host filled all 256 characters.
    path[PF_PLUGIN_PATH_SIZE - 1] = '\0';
    size_t n = std::strlen(path);
    // Keeps one place for the NUL: with bufferSize 8, a 20-character path is cut to 7.
    if (n >= bufferSize)
        n = bufferSize - 1;
    std::memcpy(buffer, path, n);
    buffer[n] = '\0';
    return PF_Err_NONE;
}
