/*
 * Finds a resource by kind and id within this binary only. Built-in tables are searched before
 * run-time additions, so an added entry cannot replace a built-in one.
 */
#include "resources/resource_table.h"

#include <dlfcn.h>

#include <deque>

namespace {

std::deque<ResourceEntry>& addedEntries()
{
    // Never destroyed, so it stays usable during program exit. Appending to a deque keeps pointers
    // to earlier entries valid.
    static std::deque<ResourceEntry>* entries = new std::deque<ResourceEntry>();
    return *entries;
}

}  // namespace

void addResourceEntry(const ResourceEntry& entry)
{
    addedEntries().push_back(entry);
}

#include "resources/dialog_resources.h"

HMODULE resourceModule()
{
    static HMODULE module = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&resourceModule), &info) == 0)
            return HMODULE(nullptr);
        return reinterpret_cast<HMODULE>(info.dli_fbase);
    }();
    return module;
}

const ResourceEntry* findResourceEntry(HMODULE module, int type, int id)
{
    // resourceModule() is itself null when dladdr fails, so without the first test a null module
    // would match.
    if (module == nullptr || module != resourceModule())
        return nullptr;
    typedef const ResourceEntry* (*TableFn)(int*);
    static const TableFn tables[] = {cursorResources, dialogResources, bitmapResources};
    for (TableFn table : tables) {
        int count = 0;
        const ResourceEntry* entries = table(&count);
        for (int i = 0; i < count; ++i)
            if (entries[i].type == type && entries[i].id == id)
                return &entries[i];
    }
    for (const ResourceEntry& e : addedEntries())
        if (e.type == type && e.id == id)
            return &e;
    return nullptr;
}
