#include "foundation/name_registry.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "foundation/diagnostics.h"

namespace {

const int kMaxName = 255;

// name itself, or its first 255 characters copied into scratch.
const char* cutName(const char* name, char (&scratch)[256])
{
    if (!name)
        name = "";
    size_t n = strnlen(name, kMaxName + 1);
    if (n <= static_cast<size_t>(kMaxName))
        return name;
    std::memcpy(scratch, name, kMaxName);
    scratch[kMaxName] = '\0';
    return scratch;
}

}  // namespace

Registry::Registry(int32_t bucketCount)
{
    if (bucketCount < 1)
        bucketCount = 1;
    buckets.step = 10;
    buckets.setCapacity((bucketCount / 10) * 10 + 10);
    buckets.setCount(bucketCount);
    for (int32_t i = 0; i < bucketCount; ++i)
        buckets[i] = nullptr;
}

Registry::~Registry()
{
    for (int32_t b = 0; b < buckets.count; ++b) {
        RegEntry* e = buckets[b];
        while (e) {
            RegEntry* next = e->next;
            delete e;
            e = next;
        }
        buckets[b] = nullptr;
    }
}

int32_t Registry::bucketIndex(const char* name) const
{
    char scratch[256];
    return bucketOf(cutName(name, scratch));
}

int32_t Registry::bucketOf(const char* name) const
{
    // The characters are signed bytes, sign-extended; the shifts are done
    // unsigned so that no shift overflows, and the sum converted back.
    uint32_t h = 0;
    for (int32_t i = 0; name[i]; ++i) {
        int32_t c = static_cast<signed char>(name[i]);
        h ^= static_cast<uint32_t>(c) << (i % 32);
    }
    int32_t signedH = static_cast<int32_t>(h);
    int32_t r = signedH % buckets.count;
    return r < 0 ? -r : r;
}

RegEntry* Registry::findInBucket(int32_t bucket, const char* name, bool ignoreCase) const
{
    if (!ignoreCase)
        return findExact(name);
    for (RegEntry* e = buckets[bucket]; e; e = e->next)
        if (strcasecmp(e->name, name) == 0)
            return e;
    return nullptr;
}

RegEntry* Registry::findExact(const char* name) const
{
    auto found = index_.find(std::string_view(name));
    return found == index_.end() ? nullptr : found->second;
}

RegEntry* Registry::find(const char* name) const
{
    char scratch[256];
    return findExact(cutName(name, scratch));
}

int Registry::contains(const char* name, int ignoreCase) const
{
    char scratch[256];
    name = cutName(name, scratch);
    if (!ignoreCase)
        return findExact(name) ? 1 : 0;
    return findInBucket(bucketOf(name), name, true) ? 1 : 0;
}

RegEntry* Registry::intern(const char* name, void* value)
{
    char scratch[256];
    name = cutName(name, scratch);
    if (RegEntry* e = findExact(name)) {
        if (value)
            e->value = value;
        ++e->count;
        return e;
    }
    int32_t b = bucketOf(name);
    RegEntry* e = new (std::nothrow) RegEntry;
    if (!e)
        throwBadAllocation();
    std::strcpy(e->name, name);
    try {
        index_.emplace(std::string_view(e->name), e);
    } catch (const std::bad_alloc&) {
        delete e;
        throwBadAllocation();
    }
    e->value = value;
    e->count = 1;
    e->alias = nullptr;
    e->prev = nullptr;
    e->next = buckets[b];
    if (e->next)
        e->next->prev = e;
    buckets[b] = e;
    ++changes_;
    return e;
}

bool Registry::unlink(RegEntry* entry)
{
    auto found = index_.find(std::string_view(entry->name));
    if (found == index_.end() || found->second != entry)
        return false;  // renamed away earlier: no longer in its bucket
    index_.erase(found);
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        buckets[bucketOf(entry->name)] = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    entry->next = nullptr;
    entry->prev = nullptr;
    ++changes_;
    return true;
}

void Registry::release(RegEntry* entry)
{
    if (!entry)
        return;
    if (--entry->count != 0)
        return;
    if (unlink(entry)) {
        delete entry;
        return;
    }
    engineDiagnostic("ASSERTION in Registry.h:  trying to unregister a lost (not in hash) name.");
}

RegEntry* Registry::rename(RegEntry* entry, const char* newName)
{
    if (!entry)
        return nullptr;
    // An entry already renamed away: the rename applies to its current carrier.
    while (entry->alias)
        entry = entry->alias;
    char scratch[256];
    newName = cutName(newName, scratch);
    // The same name again would make the entry its own alias.
    if (std::strcmp(entry->name, newName) == 0)
        return entry;
    RegEntry* target = intern(newName, entry->value);
    unlink(entry);
    entry->alias = target;
    ++renames_;
    return target;
}

const char* Registry::headFrom(int32_t bucket)
{
    for (int32_t b = bucket; b < buckets.count; ++b) {
        if (buckets[b]) {
            cursorBucket = b;
            cursorPosition = 0;
            cursorEntry_ = buckets[b];
            cursorChanges_ = changes_;
            return buckets[b]->name;
        }
    }
    cursorBucket = -1;
    cursorPosition = -1;
    cursorEntry_ = nullptr;
    return nullptr;
}

const char* Registry::firstName()
{
    return headFrom(0);
}

const char* Registry::nextName()
{
    if (cursorBucket < 0 || cursorBucket >= buckets.count)
        return nullptr;
    RegEntry* e;
    if (cursorEntry_ && cursorChanges_ == changes_) {
        e = cursorEntry_->next;
    } else {
        // The chain changed under the cursor: count along it as before.
        e = buckets[cursorBucket];
        for (int32_t i = 0; e && i <= cursorPosition; ++i)
            e = e->next;
    }
    if (e) {
        ++cursorPosition;
        cursorEntry_ = e;
        cursorChanges_ = changes_;
        return e->name;
    }
    return headFrom(cursorBucket + 1);
}

Registry& defaultNameRegistry()
{
    static Registry registry(4093);
    return registry;
}

NameHandle::NameHandle() : registry(&defaultNameRegistry()), entry(nullptr)
{
    entry = registry->intern("unnamed");
}

NameHandle::NameHandle(Registry& in, const char* name, void* value) : registry(&in), entry(nullptr)
{
    entry = registry->intern(name, value);
}

NameHandle::NameHandle(const NameHandle& source) : registry(source.registry), entry(nullptr)
{
    RegEntry* e = source.resolve();
    if (registry && e)
        entry = registry->intern(e->name, e->value);
}

NameHandle::~NameHandle()
{
    letGo();
}

void NameHandle::letGo()
{
    // An entry renamed since this handle last resolved is out of the hash: a
    // plain release would lose it and the reference its alias link holds.
    if (registry && entry) {
        resolve();
        registry->release(entry);
    }
}

void NameHandle::assign(const NameHandle& other)
{
    if (&other == this)
        return;
    RegEntry* e = other.resolve();
    if (e)
        ++e->count;
    letGo();
    registry = other.registry;
    entry = e;
}

void NameHandle::clear()
{
    letGo();
    registry = nullptr;
    entry = nullptr;
}

RegEntry* NameHandle::resolve() const
{
    if (!registry || !entry)
        return entry;
    while (entry->alias) {
        RegEntry* old = entry;
        RegEntry* target = old->alias;
        if (--old->count > 0) {
            ++target->count;
        } else {
            // The old entry is out of the hash; its alias reference becomes ours.
            delete old;
        }
        entry = target;
    }
    return entry;
}

void NameHandle::bind(Registry& in, const char* name, void* value)
{
    RegEntry* e = in.intern(name, value);
    letGo();
    registry = &in;
    entry = e;
}

const char* NameHandle::name() const
{
    RegEntry* e = resolve();
    return e ? e->name : "";
}

void* NameHandle::resolvedValue() const
{
    RegEntry* e = resolve();
    return e ? e->value : nullptr;
}
