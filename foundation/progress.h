#pragma once
// The engine's progress hook and abort flag: whoever starts a long operation
// installs the hook; the operation reports through reportProgress and stops
// when it answers true. Process-wide, one thread.

#include <cstdint>

using ProgressCallback = void (*)(void* context, int32_t done, int32_t total);

// Stores both; (none, none) removes the hook. Answers the callback.
ProgressCallback setProgressHook(ProgressCallback callback, void* context);
void setAbortState(uint8_t abort, int32_t code);
// Calls the hook (when one is installed) with its context, then answers the
// abort flag as it is after the call.
bool reportProgress(int32_t done, int32_t total);
// An abort has been requested (and not cleared).
bool abortStateSet();
// The code that came with the last abort request.
int32_t abortErrorCode();
