/*
 * Answers picture requests from two process-wide lists and loads a file when no cached entry
 * matches. A name starting with "|" goes to the host maps alone; other names search the file list
 * from its newest end, bring a matching movie entry to the asked time, or append a new entry.
 * Appending at the end and removing with the order kept makes index 0 the oldest entry, which the
 * eviction in load relies on. Adding or removing an entry moves the generation counter.
 */
#include "render/media/media_library.h"

#include "foundation/allocate.h"
#include "foundation/name_registry.h"
#include "render/media/media_entry.h"
#include "render/media/media_owner.h"
#include "render/media/summed_area_texture.h"

#include <cstdio>
#include <cstring>

double currentMediaTime = 0.0;

namespace {

MediaEntry* makeEntry(const char* path, const MediaOwner* owner, double time, uint8_t premultiply)
{
    return new MediaEntry(path, owner, time, premultiply);
}

struct Lists {
    GrowArray<MediaEntry*> files;
    GrowArray<MediaEntry*> hosts;
    MediaLibrary::EntryMaker maker = makeEntry;

    ~Lists()
    {
        files.deleteAllAndFree();
        hosts.deleteAllAndFree();
    }
};

Lists& lists()
{
    // The default registry holds the entries' "unnamed": made first, it is
    // destroyed after the lists at exit.
    defaultNameRegistry();
    static Lists theLists;
    return theLists;
}

void moveGeneration()
{
    ++MediaLibrary::detail::currentGeneration;
}

void removeAt(GrowArray<MediaEntry*>& list, int32_t i)
{
    MediaEntry* gone = list[i];
    // Shifting keeps the age order: removing index 0 from A, B, C leaves B, C.
    for (int32_t k = i; k + 1 < list.count; ++k)
        list[k] = list[k + 1];
    --list.count;
    moveGeneration();
    delete gone;
}

void deleteAll(GrowArray<MediaEntry*>& list)
{
    list.deleteAllAndFree();
    moveGeneration();
}

bool hasTextureNamed(const MediaEntry* entry, const char* name)
{
    return entry->texture && std::strcmp(entry->texture->name, name) == 0;
}

// The entry belongs to this owner, or to an owner of the same current name
// (the owner's copy in another scene).
bool belongsTo(const MediaEntry* entry, const MediaOwner* owner)
{
    const void* bound = entry->name.value();
    if (bound == owner->mediaIdentity())
        return true;
    // The name is asked only of a non-null object, and a null answer counts as no match.
    const char* boundName = bound ? namedOwnerCalls().currentName(bound) : nullptr;
    return boundName && std::strcmp(boundName, owner->mediaOwnerName()) == 0;
}

// A new file entry at the end of the list. When the load fails for any
// reason, the oldest entry gives way and the load is tried again.
MediaEntry* load(const char* name, const MediaOwner* owner, double time)
{
    Lists& l = lists();
    // Each failure evicts one entry, so the loop ends: with three cached files, a fourth failed
    // attempt throws.
    for (;;) {
        MediaEntry* entry = nullptr;
        try {
            entry = l.maker(name, owner, time, owner ? owner->mediaPremultiply() : 0);
            l.files.append(entry);
            moveGeneration();
            return entry;
        } catch (...) {
            // Null when the maker threw; otherwise the append failed and the entry still belongs
            // to this function.
            delete entry;
        }
        if (l.files.count == 0)
            throwBadAllocation();
        removeAt(l.files, 0);
        try {
            l.files.setCapacity(l.files.count);
        } catch (...) {
            // The bigger block stays; the eviction already freed memory.
        }
    }
}

constexpr char kInstanceMediaPrefix[] = "|ExtMap";

}  // namespace

namespace MediaLibrary {

namespace detail {
uint64_t currentGeneration = 1;
}

MediaEntry* findOrLoadMedia(const char* name, const MediaOwner* owner, double time, bool drop)
{
    if (!name)
        return nullptr;
    if (owner && owner->mediaFileMissing())
        return nullptr;
    if (name[0] == '|')
        return findHostMap(name);

    GrowArray<MediaEntry*>& files = lists().files;
    for (int32_t i = files.count - 1; i >= 0; --i) {
        MediaEntry* entry = files[i];
        if (!entry->texture)
            continue;
        // Binding comes before the ownership test, so an entry whose name holds no object can
        // match this owner.
        if (owner && !entry->name.value()) {
            entry->assignName(owner->mediaName());
            moveGeneration();
        }
        if (!hasTextureNamed(entry, name) || (owner && !belongsTo(entry, owner)))
            continue;
        double t = time;
        if (owner) {
            const MediaTiming timing = owner->mediaTiming();
            // For a movie the result can be -1.0, no frame, which frameAt answers with a
            // transparent picture.
            t = entry->movieTimeAt(time, timing.start, timing.holdFirst, timing.holdLast, timing.loop);
        }
        if (drop) {
            // The removal shifts the list and deletes the entry, so neither i nor entry may be
            // used afterwards.
            removeAt(files, i);
            return nullptr;
        }
        // Stills have duration 0 and skip this; a movie is fetched again only when the frame held
        // is for another time.
        if (entry->duration > 0.0 && entry->currentTime != t)
            entry->frameAt(t);
        return entry;
    }
    return load(name, owner, time);
}

void instanceMediaName(char* out, size_t size, const char* word, int32_t serial)
{
    // The word "Bump" with serial 7 gives "|ExtMapBump7".
    std::snprintf(out, size, "%s%s%d", kInstanceMediaPrefix, word, serial);
}

bool isInstanceMediaName(const char* name)
{
    // sizeof counts the terminator, so 1 is taken off and the seven characters of the prefix are
    // compared.
    return std::strncmp(name, kInstanceMediaPrefix, sizeof kInstanceMediaPrefix - 1) == 0;
}

int registerHostMap(SummedAreaTexture* texture, uint8_t ownsTexture)
{
    auto* entry = new MediaEntry(texture, ownsTexture);
    try {
        lists().hosts.append(entry);
    } catch (...) {
        entry->ownsTexture = 0;  // the caller keeps a texture it could not hand over
        delete entry;
        throw;
    }
    moveGeneration();
    return 0;
}

MediaEntry* findHostMap(const char* name)
{
    const GrowArray<MediaEntry*>& hosts = lists().hosts;
    for (int32_t i = 0; name && i < hosts.count; ++i)
        if (hasTextureNamed(hosts[i], name))
            return hosts[i];
    return nullptr;
}

void removeHostMap(const char* name)
{
    GrowArray<MediaEntry*>& hosts = lists().hosts;
    // The search runs from the end, the opposite of findHostMap: of two maps with one name the
    // newer goes and the older is still found.
    for (int32_t i = hosts.count - 1; name && i >= 0; --i)
        if (hasTextureNamed(hosts[i], name)) {
            removeAt(hosts, i);
            return;
        }
}

void removeHostMapsOf(const SummedAreaTexture* texture)
{
    GrowArray<MediaEntry*>& hosts = lists().hosts;
    // Going backwards, a removal shifts only entries already checked, so none is skipped.
    for (int32_t i = hosts.count - 1; texture && i >= 0; --i)
        if (hosts[i]->texture == texture)
            removeAt(hosts, i);
}

void clearHostMaps()
{
    deleteAll(lists().hosts);
}

void clearFileMedia()
{
    deleteAll(lists().files);
}

void purge()
{
    clearFileMedia();
}

const GrowArray<MediaEntry*>& fileMedia()
{
    return lists().files;
}

const GrowArray<MediaEntry*>& hostMaps()
{
    return lists().hosts;
}

void forgetNames(Registry& names)
{
    Lists& l = lists();
    for (GrowArray<MediaEntry*>* list : {&l.files, &l.hosts})
        for (MediaEntry* entry : *list)
            if (entry->name.registry == &names)
                entry->assignName(NameHandle());
    moveGeneration();
}

void invalidateLookups()
{
    moveGeneration();
}

EntryMaker setEntryMaker(EntryMaker maker)
{
    EntryMaker previous = lists().maker;
    // Null restores makeEntry, so load never calls a null maker.
    lists().maker = maker ? maker : makeEntry;
    return previous;
}

}  // namespace MediaLibrary
