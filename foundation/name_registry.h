#pragma once
// Interned, reference-counted names: Registry (a chained hash table with a
// fixed bucket count), its entries, and NameHandle, the counted reference
// that objects keep instead of a string.
//
// Names are at most 255 characters; a longer name is cut to its first 255.
// Comparison is exact and case-sensitive unless a caller asks otherwise.

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/grow_array.h"

struct RegEntry {
    char name[256];
    void* value;
    int32_t count;
    RegEntry* next;   // next entry of the same bucket
    RegEntry* alias;  // after a rename: the entry that now carries the name
    RegEntry* prev;   // previous entry of the same bucket, null at its head
};

class Registry {
public:
    GrowArray<RegEntry*> buckets;
    int32_t cursorBucket = -1;
    int32_t cursorPosition = -1;

    explicit Registry(int32_t bucketCount);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    int32_t bucketIndex(const char* name) const;
    // Finds or adds the entry of name and counts one reference; a non-null
    // value replaces the entry's value. Throws BadAllocation.
    RegEntry* intern(const char* name, void* value = nullptr);
    RegEntry* find(const char* name) const;
    // 1 when an entry of name is in its bucket; ignoreCase compares letters
    // without case but still searches only the bucket of name as given.
    int contains(const char* name, int ignoreCase = 0) const;
    void release(RegEntry* entry);
    // The entry that now carries newName (its one reference is the alias link).
    RegEntry* rename(RegEntry* entry, const char* newName);
    const char* firstName();
    const char* nextName();
    // How many renames the registry has made; lists that index entries
    // compare it to know whether a rename may have gone past them.
    uint64_t renameCount() const { return renames_; }
    // How many entries the registry has linked and unlinked; what indexes
    // its names compares it to know whether they are still whole.
    uint64_t changeCount() const { return changes_; }

private:
    bool unlink(RegEntry* entry);
    // The bucket of a name already cut to 255 characters.
    int32_t bucketOf(const char* name) const;
    RegEntry* findInBucket(int32_t bucket, const char* name, bool ignoreCase) const;
    // The entry of a name already cut, found through the index.
    RegEntry* findExact(const char* name) const;
    // The head of the first non-empty bucket from bucket on, with the cursor
    // on it; null and the cursor idle when there is none.
    const char* headFrom(int32_t bucket);

    // Every linked entry by its name, open-addressed: a look-up reads one
    // slot of a flat array, and the entry's name only when the hashes agree.
    // The buckets keep the order that iteration follows; the few buckets the
    // hash fills with long names of one pattern would make every lookup walk
    // a long chain.
    class NameIndex {
    public:
        RegEntry* find(std::string_view name) const;
        void add(RegEntry* entry);  // throws std::bad_alloc
        bool remove(RegEntry* entry);

    private:
        struct Slot {
            size_t hash;
            RegEntry* entry;  // null when empty; kGone after a removal
        };
        static RegEntry* const kGone;
        // The slot of name, or the empty slot where it would go.
        size_t slotOf(std::string_view name, size_t hash) const;
        void grow();
        std::vector<Slot> slots_;
        size_t used_ = 0;  // entries and removal marks
    };
    NameIndex index_;
    // The entry the cursor stands on, while no entry was linked or unlinked
    // since: the next name then follows its link instead of counting along
    // the chain.
    RegEntry* cursorEntry_ = nullptr;
    uint64_t cursorChanges_ = 0;
    uint64_t changes_ = 0;
    uint64_t renames_ = 0;
};

// The process-wide registry that holds "unnamed"; made on first use.
Registry& defaultNameRegistry();

class NameHandle {
public:
    // Mutable: resolving follows a rename without changing which name is meant.
    mutable Registry* registry;
    mutable RegEntry* entry;

    NameHandle();
    NameHandle(Registry& in, const char* name, void* value = nullptr);
    NameHandle(const NameHandle& source);
    ~NameHandle();
    NameHandle& operator=(const NameHandle& other)
    {
        assign(other);
        return *this;
    }

    void assign(const NameHandle& other);
    // Lets go of the entry and refers to nothing, as a gap in a list of names.
    void clear();
    bool isClear() const { return !registry && !entry; }
    RegEntry* resolve() const;
    // Interns name (with value, when given) into a registry and refers to it.
    void bind(Registry& in, const char* name, void* value = nullptr);
    const char* name() const;
    // The usual entry, not renamed since, is read without resolving.
    void* value() const { return entry && !entry->alias ? entry->value : resolvedValue(); }

private:
    void* resolvedValue() const;
    // Releases the entry held, resolved first.
    void letGo();
};
