/*
 * Keeps one progress hook and one abort request in file-level variables, which the setters
 * overwrite and the other functions read without locking.
 */
#include "foundation/progress.h"

namespace {

ProgressCallback progressCallback = nullptr;
void* progressContext = nullptr;
uint8_t abortRequested = 0;
int32_t abortCode = 0;

}  // namespace

ProgressCallback setProgressHook(ProgressCallback callback, void* context)
{
    progressCallback = callback;
    progressContext = context;
    return callback;
}

void setAbortState(uint8_t abort, int32_t code)
{
    abortRequested = abort;
    // Stored whatever abort is, so clearing the flag replaces the code too.
    abortCode = code;
}

bool reportProgress(int32_t done, int32_t total)
{
    if (progressCallback)
        progressCallback(progressContext, done, total);
    return abortRequested != 0;
}

bool abortStateSet()
{
    return abortRequested != 0;
}

int32_t abortErrorCode()
{
    return abortCode;
}
