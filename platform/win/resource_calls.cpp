// Resources of the module, global memory blocks and WindowFromDC.
#include "platform/win/dialog_api.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/kept_objects.h"
#include "platform/win/win_state.h"
#include "resources/resource_table.h"

namespace {

// A loaded resource or a global memory block; handles are table slots.
struct MemoryRecord {
    // Tells the two kinds of record apart. A resource points at the entry's data through readOnly
    // and leaves bytes null; a global block owns bytes and leaves readOnly null.
    bool resource = false;
    const void* readOnly = nullptr;  // resource data
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    // Goes up in GlobalLock and down in GlobalUnlock, for global blocks only. While it is above
    // zero GlobalReAlloc refuses to move the block.
    int locks = 0;
};

// Handle of slot 0; slot 5 answers to 0x4005. Starting above zero keeps a valid handle from
// looking like null.
constexpr uintptr_t kFirstMemory = 0x4000;
constexpr uintptr_t kFirstResource = 0x100;

std::vector<std::unique_ptr<MemoryRecord>>& memoryTable()
{
    static std::vector<std::unique_ptr<MemoryRecord>>* table = nullptr;
    return keptObject(table);
}

std::vector<const ResourceEntry*>& foundResources()
{
    static std::vector<const ResourceEntry*>* found = nullptr;
    return keptObject(found);
}

MemoryRecord* record(HGLOBAL handle)
{
    return winlayer::tableRecord(memoryTable(), handle, kFirstMemory);
}

// A new record goes at the end, and freeing one empties its slot without erasing it, so the
// handles of later slots stay right.
HGLOBAL addRecord(std::unique_ptr<MemoryRecord> r)
{
    auto& table = memoryTable();
    table.push_back(std::move(r));
    return reinterpret_cast<HGLOBAL>(kFirstMemory + table.size() - 1);
}

// The lower bound is tested first, since the unsigned subtraction would wrap below it. With three
// entries found, 0x100 to 0x102 are valid and anything else gives null.
const ResourceEntry* entryOf(HRSRC resource)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(resource);
    auto& found = foundResources();
    if (v < kFirstResource || v - kFirstResource >= found.size())
        return nullptr;
    return found[v - kFirstResource];
}

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    // Only numbered resources exist in our tables.
    if (name == nullptr || type == nullptr || !IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Past the IS_INTRESOURCE checks the pointers carry plain numbers below 65536, so the casts to
    // int lose nothing.
    const ResourceEntry* entry = findResourceEntry(module, int(reinterpret_cast<uintptr_t>(type)),
                                                   int(reinterpret_cast<uintptr_t>(name)));
    if (entry == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& found = foundResources();
    // An entry found before gets its old handle back, so repeated lookups do not lengthen the
    // list.
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i] == entry)
            return reinterpret_cast<HRSRC>(kFirstResource + i);
    found.push_back(entry);
    return reinterpret_cast<HRSRC>(kFirstResource + found.size() - 1);
}

// Makes a new record on each successful call, even for the same resource. The data is not copied,
// so the entry's data must outlive the record.
HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    const ResourceEntry* entry = entryOf(resource);
    if (entry == nullptr)
        return nullptr;
    auto r = std::make_unique<MemoryRecord>();
    r->resource = true;
    r->readOnly = entry->data;
    r->size = entry->size;
    return addRecord(std::move(r));
}

LPVOID LockResource(HGLOBAL resource)
{
    MemoryRecord* r = record(resource);
    if (r == nullptr || !r->resource)
        return nullptr;
    return const_cast<void*>(r->readOnly);
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    const ResourceEntry* entry = entryOf(resource);
    return entry != nullptr ? entry->size : 0;
}

// Drops the record only; the resource data is not owned by it and stays.
BOOL FreeResource(HGLOBAL resource)
{
    MemoryRecord* r = record(resource);
    if (r != nullptr && r->resource)
        memoryTable()[reinterpret_cast<uintptr_t>(resource) - kFirstMemory].reset();
    return FALSE;  // Win32 answers FALSE when it succeeds
}

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    auto r = std::make_unique<MemoryRecord>();
    // A request for zero bytes still gets one, so GlobalLock has a real pointer to give, while
    // GlobalSize answers 0.
    r->bytes.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    if (!r->bytes)
        return nullptr;
    if (flags & GMEM_ZEROINIT)
        std::memset(r->bytes.get(), 0, bytes);
    r->size = bytes;
    return addRecord(std::move(r));
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags)
{
    MemoryRecord* r = record(memory);
    // A locked block would move under its holder's pointer.
    if (r == nullptr || r->resource || r->locks > 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    if (!grown)
        return nullptr;
    // Growing from 10 bytes to 16 keeps 10 and, with GMEM_ZEROINIT, clears the last 6; without the
    // flag those are left unset. Shrinking to 4 keeps the first 4.
    size_t kept = std::min(bytes, r->size);
    if (kept > 0)
        std::memcpy(grown.get(), r->bytes.get(), kept);
    if ((flags & GMEM_ZEROINIT) && bytes > kept)
        std::memset(grown.get() + kept, 0, bytes - kept);
    // The handle stays the same, but pointers from earlier GlobalLock calls now dangle.
    r->bytes = std::move(grown);
    r->size = bytes;
    return memory;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    MemoryRecord* r = record(memory);
    if (r == nullptr)
        return nullptr;
    if (r->resource)
        return const_cast<void*>(r->readOnly);
    ++r->locks;
    return r->bytes.get();
}

// After two locks the first unlock answers TRUE and the second FALSE. FALSE also comes back when
// there was nothing to unlock.
BOOL GlobalUnlock(HGLOBAL memory)
{
    MemoryRecord* r = record(memory);
    if (r == nullptr || r->resource || r->locks == 0)
        return FALSE;
    --r->locks;
    return r->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL memory)
{
    MemoryRecord* r = record(memory);
    return r != nullptr ? r->size : 0;
}

// Null means success; a handle that is unknown or belongs to a resource comes back unchanged.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    MemoryRecord* r = record(memory);
    if (r == nullptr || r->resource)
        return memory;
    memoryTable()[reinterpret_cast<uintptr_t>(memory) - kFirstMemory].reset();
    return nullptr;
}

int globalLockCount(HGLOBAL memory)
{
    MemoryRecord* r = record(memory);
    return r != nullptr ? r->locks : 0;
}

HWND WindowFromDC(HDC hdc)
{
    winlayer::DeviceContext* d = winlayer::dc(hdc);
    if (d == nullptr || d->kind != winlayer::DcKind::Window)
        return nullptr;
    return d->hwnd;
}
