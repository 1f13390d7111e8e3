/*
 * Makes, locks, flattens, rebuilds and releases the sequence data of effect instances. A live
 * record is a small header in a host handle that points to a heap state, and a set of the states
 * made here decides whether a handle's pointer may be followed. Flattening writes the settings
 * into a second handle and parks the live one in a single process-wide stash; a re-set-up with
 * that same flat handle takes it back, otherwise a new record is read from the flat bytes. Locking
 * another live record ends the stash, so at most one parked record exists at a time.
 */
#include "effects/torvalen/sequence_data.h"

#include <cstring>
#include <set>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/instance_document.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"

int32_t nextSequenceSerial = 100;

namespace {

constexpr PF_HandleSize kFlatHandleSize = 50000;
constexpr PF_HandleSize kFlatHead = 8;

// The states this plug-in made and has not released.
std::set<const SequenceState*>& madeStates()
{
    static std::set<const SequenceState*> states;
    return states;
}

// The live record a flatten kept, for the re-set-up of its own flat handle.
struct Stash {
    PF_Handle flat = nullptr;
    PF_Handle live = nullptr;
};
Stash stash;

// A stash that ends without being taken back is released as set-down
// releases a record, except for the media every instance shares: it often
// ends inside another instance's command, whose own maps must stay.
void endStash()
{
    if (!stash.live)
        return;
    PF_Handle live = stash.live;
    // Cleared before the lock below, so the endStash call inside that lock finds nothing and
    // returns at once.
    stash = Stash();
    SequenceLock kept(nullptr);
    kept.lock(live);
    if (SequenceRecord* rec = kept.record()) {
        removeInstanceMaps(rec->serial);
        delete rec->state;
        rec->state = nullptr;
    }
    // Unlocked before the handle is disposed of; the lock's destructor then finds no locked bytes
    // and leaves the handle alone.
    kept.unlock();
    hostDisposeHandle(live);
}

}  // namespace

SequenceState::SequenceState(PF_Handle owner) : handle(owner)
{
    madeStates().insert(this);
}

SequenceState::~SequenceState()
{
    // Once erased, a handle that still carries this pointer no longer passes for live.
    madeStates().erase(this);
    delete warp.displacementTexture;
    warp.displacementTexture = nullptr;
    destroyInstanceDocument(document);
}

void removeInstanceMaps(int32_t serial)
{
    for (const char* word : kInstanceMediaWords) {
        char name[64];
        MediaLibrary::instanceMediaName(name, sizeof name, word, serial);
        // Repeats until the name is no longer found, so several maps registered under one name all
        // go.
        while (MediaLibrary::findHostMap(name))
            MediaLibrary::removeHostMap(name);
    }
}

void releaseStashedRecord()
{
    endStash();
}

// ---- the lock ----

SequenceLock::SequenceLock(PF_InData* in_data)
{
    lock(in_data ? in_data->sequence_data : nullptr);
}

SequenceLock::~SequenceLock()
{
    unlock();
}

void SequenceLock::lock(PF_Handle handle)
{
    live_ = false;
    bytes_ = nullptr;
    size_ = 0;
    handle_ = handle;
    if (!handle)
        return;
    bytes_ = hostLockHandle(handle);
    if (!bytes_)
        return;
    size_ = hostHandleSize(handle);
    if (size_ < sizeof(SequenceRecord) || std::memcmp(bytes_, "LIVE", 4) != 0)
        return;
    SequenceState* state = static_cast<SequenceRecord*>(bytes_)->state;
    // The set is searched by pointer value first, so a stale or foreign pointer is never followed.
    // The handle comparison then rejects a byte copy of a live record, whose state belongs to the
    // original handle.
    if (!madeStates().count(state) || state->handle != handle)
        return;
    live_ = true;
    // Locking the parked record itself claims it: the stash forgets it without releasing it.
    if (stash.live == handle)
        stash = Stash();
    else
        endStash();
    // Comes after endStash, which makes the parked record's document current before destroying it.
    makeDocumentCurrent(state->document);
}

void SequenceLock::unlock()
{
    if (bytes_)
        hostUnlockHandle(handle_);
    bytes_ = nullptr;
}

bool SequenceLock::flat() const
{
    return bytes_ && size_ >= kFlatHead && std::memcmp(bytes_, "FLAT", 4) == 0;
}

void SequenceLock::release(PF_Handle newHandle, bool dispose)
{
    if (handle_ && bytes_) {
        // Without dispose the state stays whole, which is how a flatten can park the live handle.
        if (live_ && dispose) {
            SequenceRecord* rec = record();
            // A front end that keeps the others' maps removes its own while
            // their textures still live.
            const bool ownOnly = activeFrontEnd().releasesOwnMediaOnly;
            if (ownOnly)
                removeInstanceMaps(rec->serial);
            delete rec->state;
            rec->state = nullptr;
            if (ownOnly)
                releaseFileMedia();
            else
                releaseSharedMedia();
        }
        unlock();
    }
    if (handle_ && dispose) {
        // Once this flat handle is gone no re-set-up can present it, so the record parked for it
        // is released too.
        if (stash.flat == handle_)
            endStash();
        hostDisposeHandle(handle_);
    }
    handle_ = nullptr;
    live_ = false;
    lock(newHandle);
}

// ---- commands ----

namespace {

// Makes a new live record in out_data's sequence data. 0, 4 without a handle,
// or 517 when the document cannot be initialised.
PF_Err makeLiveRecord(PF_OutData* out_data, bool newInstance)
{
    PF_Handle handle = hostNewHandle(sizeof(SequenceRecord));
    if (!handle)
        return PF_Err_OUT_OF_MEMORY;
    out_data->sequence_data = handle;
    auto* rec = static_cast<SequenceRecord*>(hostLockHandle(handle));
    if (!rec)
        return PF_Err_OUT_OF_MEMORY;
    std::memcpy(rec->tag, "LIVE", 4);
    rec->autoFitCamera = 1;
    rec->serial = nextSequenceSerial++;
    rec->state = new SequenceState(handle);

    bool initialized = true;
    rec->state->document = createInstanceDocument(activeFrontEnd().product, &initialized);
    if (!initialized) {
        hostUnlockHandle(handle);
        commandError = PF_Interrupt_CANCEL;
        return PF_Interrupt_CANCEL;
    }
    // Four bytes include the terminator. A record rebuilt from flat data skips this and takes its
    // order from the warp's construction and the settings read.
    if (newInstance)
        std::memcpy(rec->state->warp.RotOrder, "xzy", 4);
    // A new record is locked from here on: a stash left by another instance ends.
    endStash();
    hostUnlockHandle(handle);
    return PF_Err_NONE;
}

}  // namespace

PF_Err doSequenceSetup(PF_InData*, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock&, void*)
{
    return makeLiveRecord(out_data, true);
}

PF_Err doSequenceFlatten(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock& lock,
                         void*)
{
    if (!lock.live())
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    PF_Handle liveHandle = in_data->sequence_data;
    PF_Handle flat = hostNewHandle(kFlatHandleSize);
    if (!flat)
        return PF_Err_OUT_OF_MEMORY;
    if (writeWarpUnitToHandle(flat, kFlatHead, lock.state()->warp) != 0) {
        hostDisposeHandle(flat);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    auto* head = static_cast<unsigned char*>(hostLockHandle(flat));
    if (!head) {
        hostDisposeHandle(flat);
        return PF_Err_OUT_OF_MEMORY;
    }
    // Asked for after the settings are written, so the head states the size the handle has by
    // then.
    uint32_t size = uint32_t(hostHandleSize(flat));
    std::memcpy(head, "FLAT", 4);
    // Low byte first: a size of 50000 is stored as 80, 195, 0, 0, since 195 x 256 + 80 = 50000.
    for (int i = 0; i < 4; ++i)
        head[4 + i] = uint8_t(size >> (8 * i));
    hostUnlockHandle(flat);

    // The live handle is kept for a re-set-up of this flat handle.
    lock.release(flat, false);
    // The comparison keeps endStash from disposing of the very handle about to be parked.
    if (stash.live != liveHandle)
        endStash();
    stash.flat = flat;
    stash.live = liveHandle;
    out_data->sequence_data = flat;
    return PF_Err_NONE;
}

PF_Err doSequenceResetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock& lock,
                         void*)
{
    if (!in_data->sequence_data)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (stash.live && stash.flat == in_data->sequence_data) {
        PF_Handle live = stash.live;
        // Must precede the release: disposing of the flat handle while the stash still names it
        // would end the stash and destroy the record being taken back.
        stash = Stash();
        lock.release(live, true);
        out_data->sequence_data = in_data->sequence_data = live;
        return PF_Err_NONE;
    }
    out_data->sequence_data = nullptr;
    // Data that is already live is handed back unchanged.
    if (lock.live()) {
        out_data->sequence_data = in_data->sequence_data;
        return PF_Err_NONE;
    }
    // The host hands the flat handle over for good: what is not kept is disposed of.
    if (!lock.flat()) {
        lock.release(nullptr, true);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    PF_Err err = makeLiveRecord(out_data, false);
    if (err != PF_Err_NONE) {
        lock.release(nullptr, true);
        return err;
    }
    PF_Handle live = out_data->sequence_data;
    auto* rec = static_cast<SequenceRecord*>(hostLockHandle(live));
    rec->autoFitCamera = 0;
    WarpUnit& warp = rec->state->warp;
    // The flat handle is still held by the lock here; the release below disposes of it, so the
    // settings must be read first.
    int read = readWarpUnitFromHandle(lock.handle(), kFlatHead, warp);
    // Set after the read, so the draft textures and grids are marked for rebuilding whatever the
    // read left in these fields.
    warp.rebuildDraftColorTexture = 1;
    warp.rebuildDraftBackTexture = 1;
    warp.rebuildGrids = 1;
    hostUnlockHandle(live);
    lock.release(live, true);
    // After a failed read the new live record still stands in out_data, and the flat handle is
    // already gone.
    return read == 0 ? PF_Err_NONE : PF_Err_INTERNAL_STRUCT_DAMAGED;
}

void doSequenceSetdown(PF_InData* in_data, PF_OutData* out_data, SequenceLock& lock)
{
    // Serves live and other handles alike: only a live one has a state to delete, but the handle
    // is disposed of either way.
    lock.release(nullptr, true);
    out_data->sequence_data = nullptr;
    in_data->sequence_data = nullptr;
}
