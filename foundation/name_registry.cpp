#include "foundation/name_registry.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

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
    for (RegEntry* e = buckets[bucket]; e; e = e->next)
        if ((ignoreCase ? strcasecmp(e->name, name) : std::strcmp(e->name, name)) == 0)
            return e;
    return nullptr;
}

RegEntry* Registry::find(const char* name) const
{
    char scratch[256];
    name = cutName(name, scratch);
    return findInBucket(bucketOf(name), name, false);
}

int Registry::contains(const char* name, int ignoreCase) const
{
    char scratch[256];
    name = cutName(name, scratch);
    return findInBucket(bucketOf(name), name, ignoreCase != 0) ? 1 : 0;
}

RegEntry* Registry::intern(const char* name, void* value)
{
    char scratch[256];
    name = cutName(name, scratch);
    int32_t b = bucketOf(name);
    if (RegEntry* e = findInBucket(b, name, false)) {
        if (value)
            e->value = value;
        ++e->count;
        return e;
    }
    RegEntry* e = new (std::nothrow) RegEntry;
    if (!e)
        throwBadAllocation();
    std::strcpy(e->name, name);
    e->value = value;
    e->count = 1;
    e->alias = nullptr;
    e->next = buckets[b];
    buckets[b] = e;
    return e;
}

bool Registry::unlink(RegEntry* entry)
{
    RegEntry** link = &buckets[bucketOf(entry->name)];
    for (; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            entry->next = nullptr;
            return true;
        }
    }
    return false;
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
    std::fputs("ASSERTION in Registry.h:  trying to unregister a lost (not in hash) name.\n", stdout);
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
    return target;
}

const char* Registry::headFrom(int32_t bucket)
{
    for (int32_t b = bucket; b < buckets.count; ++b) {
        if (buckets[b]) {
            cursorBucket = b;
            cursorPosition = 0;
            return buckets[b]->name;
        }
    }
    cursorBucket = -1;
    cursorPosition = -1;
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
    RegEntry* e = buckets[cursorBucket];
    for (int32_t i = 0; e && i <= cursorPosition; ++i)
        e = e->next;
    if (e) {
        ++cursorPosition;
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
