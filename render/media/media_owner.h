#pragma once
// MediaOwner: what the media library asks of the object that wants a
// picture (the scene's image map), so that the media know nothing of the
// scene. An entry fetched for an owner takes the owner's name; the name's
// registry entry holds the owner's object while it exists, and that is how
// an entry finds its owner again later, through the calls the owners' kind
// registers (setNamedOwnerCalls).

#include <cstdint>

class NameHandle;

// When a movie picture starts and what it shows outside its running time.
struct MediaTiming {
    double start;  // seconds of scene time
    uint8_t holdFirst, holdLast, loop;
};

class MediaOwner {
public:
    // The object a media name bound to this owner holds as its value.
    virtual const void* mediaIdentity() const = 0;
    // The name an entry fetched for this owner takes.
    virtual const NameHandle& mediaName() const = 0;
    // The owner's current name: entries of an owner of the same name (its
    // copy in another scene) are shared.
    virtual const char* mediaOwnerName() const = 0;
    virtual MediaTiming mediaTiming() const = 0;
    // Pictures fetched for the owner are premultiplied before they are summed.
    virtual uint8_t mediaPremultiply() const = 0;
    // The owner's picture file is known to be missing: nothing is loaded.
    virtual bool mediaFileMissing() const = 0;

protected:
    ~MediaOwner() = default;
};

// How the media read the object a media name is bound to (a name entry's
// value), whichever owner it is.
struct NamedOwnerCalls {
    const char* (*currentName)(const void* value);  // its current name
    bool (*premultiplies)(const void* value);       // an owner that premultiplies
};

// Set by the owners' kind before its first owner gives a name; until then a
// bound object has no name and does not premultiply.
void setNamedOwnerCalls(const NamedOwnerCalls& calls);
const NamedOwnerCalls& namedOwnerCalls();
