#pragma once
// The host's memory handles: the blocks behind PF_Handle. Every live handle
// is tracked, and no handle value is given out twice, so a disposed or
// made-up handle is refused instead of used.

#include <map>

#include "platform/host/host_api.h"

PF_Handle hostMemoryNew(PF_HandleSize size);
void* hostMemoryLock(PF_Handle handle);
void hostMemoryUnlock(PF_Handle handle);
void hostMemoryDispose(PF_Handle handle);
PF_HandleSize hostMemorySize(PF_Handle handle);
PF_Err hostMemoryResize(PF_HandleSize newSize, PF_Handle* handle);

// The current lock count of a handle, -1 for a handle that is not live.
int hostMemoryLockCount(PF_Handle handle);
// The number of live handles (for leak checks).
size_t hostMemoryLiveCount();
// Every live handle with its lock count.
std::map<PF_Handle, int> hostMemoryLockCounts();

// Has the process heap hand out blocks of up to 32 MB (frames, pictures,
// OpenGL's buffers) from room for the given bytes on huge pages, and keep
// what is freed for the next blocks. A page faulted in on its own costs far
// more than its share of a huge page. Without the room nothing changes.
void keepHeapOnHugePages(size_t room);
