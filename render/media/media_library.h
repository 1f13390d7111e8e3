#pragma once
// The media library: the process-wide cache of named pictures that image maps
// and renderers sample. Two lists, both owning their entries:
//   - file media, loaded on demand by path, searched newest first and evicted
//     oldest first when memory runs out;
//   - host maps, pictures that the effect front end made from host layers and
//     registered under names beginning with "|"; such names are never looked
//     for on disk.
// The key of every lookup is the name of the entry's texture: the path for
// file media, the front end's name for host maps.
//
// Every change to what a lookup could answer (an entry added, evicted, dropped
// or purged, an image file or map changed or destroyed, a scene destroyed)
// moves the generation on, so a caller that remembers a lookup result under
// a generation knows when it may no longer use it.

#include <cstddef>
#include <cstdint>

#include "foundation/grow_array.h"

class MediaEntry;
class MediaOwner;
class Registry;
class SummedAreaTexture;

// The scene time, in seconds, at which movie media are sampled during the
// next scene build and render; the effect front ends set it for each frame.
extern double currentMediaTime;

namespace MediaLibrary {

// The entry of that name, loaded from the file when it is not cached yet;
// none when an owner is given and its file is marked missing, or for a "|"
// name that no host map carries. With the owner, a cached entry matches when
// it belongs to this owner or to an owner of the same name (a copy in another
// scene); an entry whose owner is gone is adopted by the asking owner. With
// drop set, a found entry is deleted and none is returned. Throws "bad
// allocation" only when a load fails with nothing left to evict.
MediaEntry* findOrLoadMedia(const char* name, const MediaOwner* owner, double time, bool drop);

// The name of an effect instance's host map: "|ExtMap" + word + serial, cut
// to size (64 characters hold every word the front ends use).
void instanceMediaName(char* out, size_t size, const char* word, int32_t serial);
// Whether the name is one that instanceMediaName makes.
bool isInstanceMediaName(const char* name);

// Appends an entry around the texture to the host maps; 0.
int registerHostMap(SummedAreaTexture* texture, uint8_t ownsTexture);
// The first host map whose texture has exactly that name, or none.
MediaEntry* findHostMap(const char* name);
// Deletes the last host map whose texture has that name; nothing when none.
void removeHostMap(const char* name);
// Deletes every host map around that texture; its owner calls it before the
// texture goes.
void removeHostMapsOf(const SummedAreaTexture* texture);
void clearHostMaps();
void clearFileMedia();
// Drops every file medium (they are loaded again on demand).
void purge();

// The lists themselves, for inspection.
const GrowArray<MediaEntry*>& fileMedia();
const GrowArray<MediaEntry*>& hostMaps();

// Entries named into this registry go back to "unnamed"; a scene calls it
// before its registry goes.
void forgetNames(Registry& names);

namespace detail {
extern uint64_t currentGeneration;
}
inline uint64_t generation()
{
    return detail::currentGeneration;
}
// Moves the generation on: remembered lookups are void.
void invalidateLookups();

// How file entries are made (the entry constructor); tests put in a maker
// that fails to see the library evict and retry. Returns the previous maker.
using EntryMaker = MediaEntry* (*)(const char* path, const MediaOwner* owner, double time, uint8_t premultiply);
EntryMaker setEntryMaker(EntryMaker maker);

}  // namespace MediaLibrary
