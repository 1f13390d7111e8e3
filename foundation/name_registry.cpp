/*
 * Stores each distinct name once with a reference count and lets handles follow a name through
 * renames. An entry is linked both into a bucket chain, which sets the order of iteration, and
 * into an open-addressed index, which answers exact look-ups; intern and unlink must change the
 * two together. A rename takes the old entry out of both and points its alias at the new one, and
 * each NameHandle moves its count across when it next resolves. The change counter tells the
 * iteration cursor whether its remembered entry can still be followed.
 */
#include "foundation/name_registry.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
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
    // Looking at 256 characters is enough to tell a name that fits from one to be cut. The result
    // may point into scratch, which must therefore outlive it.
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
    // bucketOf divides by the bucket count, so it must not be zero.
    if (bucketCount < 1)
        bucketCount = 1;
    buckets.step = 10;
    // Rounds up to a larger multiple of ten, 4093 to 4100, so that setCount finds room and does
    // not grow the block.
    buckets.setCapacity((bucketCount / 10) * 10 + 10);
    buckets.setCount(bucketCount);
    // The array leaves new pointers uninitialised, so every chain head has to be cleared here.
    for (int32_t i = 0; i < bucketCount; ++i)
        buckets[i] = nullptr;
}

Registry::~Registry()
{
    // Deletes linked entries whatever their counts, so handles into this registry must be gone
    // first. Entries renamed away are in no chain; the last handle to resolve one deletes it.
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
        // For "ab" this gives 97 ^ (98 << 1) = 97 ^ 196 = 165. Characters 32 places apart get the
        // same shift, so equal ones cancel out.
        h ^= static_cast<uint32_t>(c) << (i % 32);
    }
    int32_t signedH = static_cast<int32_t>(h);
    int32_t r = signedH % buckets.count;
    // The remainder takes the sign of signedH. Negating it rather than signedH avoids overflow for
    // the lowest int32_t, and the result stays below the bucket count.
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

// A non-null, aligned address that belongs to no entry. It is only compared, so test for it before
// reading a slot's name.
RegEntry* const Registry::NameIndex::kGone = reinterpret_cast<RegEntry*>(alignof(RegEntry));

// Needs a non-empty table whose size is a power of two, for the mask. The probe goes on past
// removal marks to an empty slot because the name may lie beyond them; only then is the first mark
// offered for reuse. The loop ends because add keeps at least half the slots empty.
size_t Registry::NameIndex::slotOf(std::string_view name, size_t hash) const
{
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    size_t gone = SIZE_MAX;
    for (;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.entry)
            return gone != SIZE_MAX ? gone : i;
        if (s.entry == kGone) {
            if (gone == SIZE_MAX)
                gone = i;
        } else if (s.hash == hash && name == s.entry->name) {
            return i;
        }
    }
}

RegEntry* Registry::NameIndex::find(std::string_view name) const
{
    if (slots_.empty())
        return nullptr;
    const size_t hash = std::hash<std::string_view>()(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.entry)
            return nullptr;
        if (s.entry != kGone && s.hash == hash && name == s.entry->name)
            return s.entry;
    }
}

// Sizes the new table by live entries and drops the removal marks. With 64 slots and 32 used, 10
// live entries need 44 and stay at 64, while 32 live ones need 132 and go to 256.
void Registry::NameIndex::grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    size_t live = 0;
    for (const Slot& s : old)
        live += s.entry && s.entry != kGone;
    size_t size = 64;
    while (size < 4 * (live + 1))
        size *= 2;
    try {
        slots_.assign(size, Slot{0, nullptr});
    } catch (...) {
        // Puts the old slots back, so a failed allocation leaves the index as it was.
        slots_.swap(old);
        throw;
    }
    used_ = live;
    const size_t mask = size - 1;
    for (const Slot& s : old) {
        if (!s.entry || s.entry == kGone)
            continue;
        // The stored hash saves rehashing, and since names in the index are distinct, the first
        // empty slot will do.
        size_t i = s.hash & mask;
        while (slots_[i].entry)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void Registry::NameIndex::add(RegEntry* entry)
{
    // At most half the slots hold an entry or a removal mark.
    if (2 * (used_ + 1) > slots_.size())
        grow();
    const std::string_view name(entry->name);
    const size_t hash = std::hash<std::string_view>()(name);
    Slot& s = slots_[slotOf(name, hash)];
    // A reused removal mark is already counted in used_, which remove does not lower.
    if (!s.entry)
        ++used_;
    s = Slot{hash, entry};
}

bool Registry::NameIndex::remove(RegEntry* entry)
{
    if (slots_.empty())
        return false;
    const std::string_view name(entry->name);
    const size_t hash = std::hash<std::string_view>()(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.entry)
            return false;
        // Matches the entry itself, not its name: after a rename, a newer entry may carry the old
        // name and must stay. The mark left in the slot keeps names stored further along the probe
        // reachable.
        if (s.entry == entry) {
            s.entry = kGone;
            return true;
        }
    }
}

RegEntry* Registry::findExact(const char* name) const
{
    return index_.find(std::string_view(name));
}

// Counts no reference, so the entry lasts only as long as references held elsewhere.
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
    // In a registry of 4093 buckets "Ab" hashes to 133 and "ab" to 165, so asking for one does not
    // find the other even without case.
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
        // Indexed before it is linked into a bucket, so on failure deleting the entry is enough.
        // The name must already be copied in, as add hashes it.
        index_.add(e);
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
    // Going on would do harm: a renamed entry has a null prev and next, so the code below would
    // empty its old bucket.
    if (!index_.remove(entry))
        return false;  // renamed away earlier: no longer in its bucket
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
    // If newName already exists the two names merge: its entry gains a reference and takes over a
    // non-null value. Interning comes before unlinking, so a failed allocation leaves the old name
    // in place.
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

// The cursor belongs to the registry, so a second walk started during the first moves it for both.
const char* Registry::firstName()
{
    return headFrom(0);
}

const char* Registry::nextName()
{
    if (cursorBucket < 0 || cursorBucket >= buckets.count)
        return nullptr;
    RegEntry* e;
    // After any change the remembered entry may have been deleted, so it must not be read. The
    // count from the head replaces it: in a chain A, B, C, position 1 stands on B, and two links
    // lead to C.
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
    // A static handle made by the default constructor is completed after this registry, and so is
    // destroyed before it.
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
    // Resolving first makes intern find the current entry, not revive the old name. A cleared
    // source gives a cleared copy.
    RegEntry* e = source.resolve();
    if (registry && e)
        entry = registry->intern(e->name, e->value);
}

NameHandle::~NameHandle()
{
    letGo();
}

// Leaves registry and entry set, possibly to a deleted entry, so callers other than the destructor
// must overwrite both at once.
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

// Moves this handle's reference along the alias links. Say "a" with two handles is renamed "b",
// which starts at count 1 for the alias link. The first handle to resolve takes a to 1 and b to 2;
// the second takes a to 0, deletes it and inherits the link's reference, so b stays at 2.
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
    // Interned before letGo because name may point into the entry now held, and because rebinding
    // the same name must not delete its entry in between.
    RegEntry* e = in.intern(name, value);
    letGo();
    registry = &in;
    entry = e;
}

// The text lies inside the entry and lasts only as long as it does; fetch it again after a rename.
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
