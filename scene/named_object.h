#pragma once
// NamedObject: the base of every object that lives in a scene. It holds a name
// interned in its scene's name registry (the entry's value is the object while
// it holds the name), its owning scene, a kind code that picks the scene list
// holding it, and three flag bytes. Objects refer to one another only by name.

#include <cstddef>
#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"

class SceneX;
class SceneStream;
class TransformNode;

// Kind codes; each concrete class answers one of them.
enum SceneKind : int32_t {
    kKindObject = 0,
    kKindObjectStyle = 1,
    kKindLight = 2,
    kKindCamera = 3,
    kKindGroup = 4,
    kKindImageMap = 5,
    kKindImageFile = 6,
    kKindMaterial = 7,
    kKindProfile = 8,
    kKindRoot = 9,
    kKindAnimGlobals = 10,
    kKindAnimTrack = 11,
    kKindTextBlock = 14,
};

// Naming modes of the copy constructors: 0 and 4 keep the source's name,
// 1, 2, 3 and 5 take a unique name when the source's name is taken.
enum NamingMode : int32_t {
    kNamingKeep = 0,
    kNamingUnique = 1,
    kNamingUniqueNewCopies = 2,
    kNamingUniqueReuse = 3,
    kNamingKeepRestore = 4,
    kNamingUniqueNamesOnly = 5,
};

// Replaces every byte outside 0x20..0x7E, every backslash and every double
// quote by '_', in place.
void cleanObjectName(char* name);

// Bumps a change counter: -1 becomes 1, anything else grows by one; returns
// the new value. 0 therefore means "never built" to the counter's users.
int32_t bumpChangeCounter(int32_t& counter);

class NamedObject : public KeywordObject {
public:
    NamedObject(SceneX* scene, int32_t kind, const char* name);
    NamedObject(SceneX* scene, int32_t kind, const NamedObject& source, int32_t namingMode);
    ~NamedObject() override;
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    // Scene objects come from the engine allocator, so that running out of
    // memory while making one raises "bad allocation" like every other block.
    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    // Writes the name line.
    int writeKeywords(SceneStream& stream) override;
    virtual int32_t kindCode() const = 0;
    virtual void setPersistent(uint8_t value);
    // Sets the mark byte; classes that name other objects also mark those.
    virtual void markInUse() = 0;
    // The object as a node of the tree, or null; cheaper than a dynamic cast
    // on the paths that walk up the tree for every world matrix.
    virtual TransformNode* asNode() { return nullptr; }

    const char* name() const;
    // Cleans the name and renames the registry entry so that every reference
    // follows; the name is not made unique.
    void setName(const char* newName);
    SceneX* scene() const { return scene_; }
    bool isNodeKind() const;
    // The name handle, for copying the reference into another handle.
    const NameHandle& nameHandle() const { return name_; }

    void registerKeywords();

    uint8_t mark = 0;        // set by the mark passes; the writer writes marked children
    uint8_t keepFlag = 0;    // set by the document for objects it needs; the purge keeps them
    uint8_t persistent = 1;  // the object-only writer skips children whose byte is 0

private:
    friend class SceneX;

    NameHandle name_;
    SceneX* scene_;
    int32_t kind_;
    // Kept by the scene: how many entries of its kind's list hold this
    // object, and where one of them stood when last seen, so that taking it
    // out of a long list starts looking near there.
    int32_t listed_ = 0;
    int32_t listHint_ = -1;
};

inline void NamedObject::markInUse()
{
    mark = 1;
}
