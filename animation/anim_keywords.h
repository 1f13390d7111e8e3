#pragma once
// What the animation records share when they read keyword text: the version
// check, frame numbers held to 32 bits, seeds taken from the clock, words,
// and the handlers of plain number, integer, flag and vector fields.
//
// A number that cannot be read stores nothing; the handler still succeeds.

#include <cstdint>
#include <cstring>
#include <optional>

#include "animation/anim_address_index.h"
#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"
#include "foundation/scene_stream.h"
#include "foundation/vec.h"

class AnimGroup;
class NamedObject;
class SceneX;
class TransformNode;

namespace anim {

extern const char* const kIncompatibleVersion;

// A number held to the int32 range and truncated toward zero; NaN gives 0.
int32_t truncateToInt32(double v);

// The version pair of a number v: major = v truncated, minor = its tenths
// truncated. False for a version above 4.4.
bool splitAnimVersion(double v, int32_t* major, int32_t* minor);

// Reads an animation version. A version above 4.4 shows the message (the
// incompatible-version text when none is given) in the attention box and
// answers -1; otherwise the pair is stored (when asked for) and the answer is
// 0. A number that cannot be read stores nothing.
int readAnimVersion(SceneStream& stream, int32_t* major = nullptr, int32_t* minor = nullptr,
                    const char* message = nullptr);

// A frame number: read, held to 32 bits and truncated. False, with nothing
// stored, when no number (or NaN) comes.
bool readFrameNumber(SceneStream& stream, int32_t* out);

// The window layer's millisecond clock as a seed: 31 bits and at least 2, so
// that it is never negative and never reads as an unset seed (0) or as the
// seed that asks for a new one (1).
int32_t tickCountSeed();

// seed + offset as the random generator takes it: wrapping at 32 bits, and 1
// where the sum comes out 0 (0 would continue the last sequence).
int32_t seedPlus(int32_t seed, int64_t offset);

// The next token as a word of at most 255 characters; -1 when none can be read.
int readWord(SceneStream& stream, char (&word)[256]);

// The index of word in words (compared exactly), or fallback.
int wordIndex(const char* word, const char* const* words, int count, int fallback);

template <class T>
T& on(KeywordObject* object)
{
    return *static_cast<T*>(object);
}

template <class T, double T::*field>
int doubleKeyword(SceneStream& stream, KeywordObject* object)
{
    double v = 0.0;
    if (stream.readDouble(&v) == 0)
        on<T>(object).*field = v;
    return 0;
}

template <class T, int32_t T::*field>
int intKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) == 0)
        on<T>(object).*field = v;
    return 0;
}

// An integer stored as 1 when it is not 0.
template <class T, uint8_t T::*field>
int flagKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) == 0)
        on<T>(object).*field = v != 0 ? 1 : 0;
    return 0;
}

// Three numbers, stored only when all three were read.
template <class T, Vec3 T::*field>
int vec3Keyword(SceneStream& stream, KeywordObject* object)
{
    Vec3 v;
    if (stream.readVec3(&v) == 0)
        on<T>(object).*field = v;
    return 0;
}

// A word: "false" clears the flag, any other word sets it.
template <class T, uint8_t T::*field>
int notFalseKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (readWord(stream, word) != 0)
        return -1;
    on<T>(object).*field = std::strcmp(word, "false") == 0 ? 0 : 1;
    return 0;
}

// Read and dropped.
int ignoredNumberKeyword(SceneStream& stream, KeywordObject* object);

// ---- references to scene objects ----

// Binds h to the object's own name entry, or to "unnamed" of the global
// registry for null.
void bindReference(NameHandle& h, const NamedObject* object);
// Rebinds h to the entry of name's text in the scene's registry.
void bindByText(NameHandle& h, SceneX* scene, const char* name);
// The same for the object's name, taking the object's own entry when its
// name lives in the scene's registry, without looking the text up.
void bindToName(NameHandle& h, SceneX* scene, const NamedObject* object);
// The object h is bound to, or null.
NamedObject* referenced(const NameHandle& h);
// The handle a list of references in registry takes for object: the
// object's own when its name lives there (the entry that binding by the
// name's text would find, without looking the text up), else one bound by
// the text, made in scratch.
const NameHandle& referenceIn(Registry& registry, const NamedObject* object, std::optional<NameHandle>& scratch);
// The same registry entry.
bool sameEntry(const NameHandle& a, const NameHandle& b);

// Lets go of every handle of the list and empties it.
void clearHandles(GrowArray<NameHandle>& handles);

// Parents node to parent (to the scene root when parent is null) unless it
// is there already. Nothing happens when the parent's name is held by
// another object, as a damaged file can leave it.
void parentTo(TransformNode* node, TransformNode* parent);

// The placeholder that a reference to a missing 3D object makes while the
// stream asks for placeholders: the scene's 3D object of the cleaned name,
// else a new empty ObjectP of it. A new object or group node never takes a
// name another object holds: it gets a unique one instead.
NamedObject* placeholderObject(SceneX* scene, const char* name);
// A new group node of that name (a copy of source when one is given).
NamedObject* newGroupNode(SceneX* scene, const char* name, const TransformNode* source = nullptr);

// The quoted reference line of an object: its name, or with the stream's
// reference flag its index in the scene's 3D-object or camera list (-1 when
// absent; the first of equal names).
int writeReferenceLine(SceneStream& stream, SceneX* scene, const char* keyword, const char* name, bool camera);

// What a reader adding names to a list one line at a time knows of the
// list, so that a line does not search it: the entries the list holds (or
// the objects they are bound to, whichever the reader asks about) and the
// last entry bound to none. Made in one pass on first use and kept up as the
// reader adds; made again when the list's length or the registry's renames
// moved past it, or when an object took an entry the list held unbound. The
// reader drops it at the end of its block and before anything that may make
// or take objects in between.
class HeldNames {
public:
    // What the reader asks: whether an entry is held (holds) or whether an
    // object is bound (binds); only that set is kept.
    enum Asks { kEntries, kObjects };
    explicit HeldNames(Asks asks) : asks_(asks) {}

    // Ready for list, whose entries live in registry.
    void follow(const GrowArray<NameHandle>& list, const Registry& registry);
    // An entry of the list is h's entry (asks kEntries).
    bool holds(const NameHandle& h) const { return entries_.contains(h.resolve()); }
    // An entry of the list is bound to object (asks kObjects).
    bool binds(const NamedObject* object) const { return objects_.contains(object); }
    // The index of the last entry bound to no object, -1 when none.
    int32_t lastUnbound() const { return lastUnbound_; }
    // The entry at index went in, the entries from there on moving up one.
    void inserted(const GrowArray<NameHandle>& list, int32_t index);
    // object was found or made under a name: when it took an entry that the
    // list held unbound, the list is read again on next use.
    void met(const NamedObject* object);
    void drop() { made_ = false; }

private:
    void take(const NameHandle& h, int32_t index);

    Asks asks_;
    bool made_ = false;
    int32_t count_ = 0;
    uint64_t renames_ = 0;
    int32_t lastUnbound_ = -1;
    AddressIndex entries_;
    AddressIndex unbound_;
    AddressIndex objects_;
};

// Where a scene copy moved the old objects and the old groups' nodes: the
// name of the new object (or new group-node name) at the same position as an
// old one, found by the name entry of the old one, the first position
// winning; a position with a null entry on either side is skipped. Each map
// is made in one pass on first use, for a run of remaps; the lists must live
// and keep their names meanwhile.
class RemapTable {
public:
    RemapTable(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
               const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames);
    RemapTable(const RemapTable&) = delete;
    RemapTable& operator=(const RemapTable&) = delete;

    // For the old object whose name entry h holds; null when none.
    const NamedObject* newObject(const NameHandle& h) const;
    // For the old group whose existing node's name entry h holds; null when none.
    const char* newGroupNodeName(const NameHandle& h) const;
    // An old group's node was rebound: the node map is made again on next use.
    void groupNodesMoved() { nodesMade_ = false; }

private:
    const GrowArray<NamedObject*>& oldObjects_;
    const GrowArray<NamedObject*>& newObjects_;
    const GrowArray<AnimGroup*>& oldGroups_;
    const GrowArray<const char*>& newGroupNodeNames_;
    mutable bool objectsMade_ = false, nodesMade_ = false;
    // Each old name entry's first position.
    mutable AddressIndex objects_, nodes_;
};

}  // namespace anim
