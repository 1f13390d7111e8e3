#pragma once
// An effect instance's sequence data: the live record in a host handle while
// the instance is in use, the flat record the host keeps in its project, the
// scoped lock through which every command reaches the record, and the
// commands that make, flatten, rebuild and release them.
//
// The live record in the handle is a plain header; everything with a
// constructor lives in a heap state the header points to. A handle counts as
// live only when its header points at a state this plug-in made for that very
// handle, so a copied, foreign or short handle is never taken for one.
//
// Flat record (little-endian): "FLAT", the handle's size as a 32-bit word,
// then from byte 8 the settings' keyword lines closed by the end marker.

#include <cstdint>

#include "platform/host/host_api.h"
#include "platform/host/host_block.h"
#include "warp/warp_unit.h"

class EffectApplication;

// Pixel memory kept from one layer conversion to the next, so that a new
// layer is written into pages the instance already has instead of fresh
// ones, which cost more to fault in and clear than the conversion itself.
struct ReusedPixels {
    HostBlock block;
    size_t bytes = 0;
    // size bytes, the last block's when it was that size; none when no
    // memory can be had.
    void* ensure(size_t size)
    {
        if (size != bytes || !block.memory()) {
            bytes = 0;
            if (!block.allocate(size))
                return nullptr;
            bytes = size;
        }
        return block.memory();
    }
};

// What a live instance owns.
struct SequenceState {
    explicit SequenceState(PF_Handle owner);
    ~SequenceState();  // frees the document and the displacement texture
    SequenceState(const SequenceState&) = delete;
    SequenceState& operator=(const SequenceState&) = delete;

    PF_Handle handle;  // the handle whose record points here
    WarpUnit warp;
    EffectApplication* document = nullptr;
    // The last conversion of the layer media: what it read, hashed.
    uint64_t mediaFingerprint = 0;
    bool mediaConverted = false;
    // The conversions' pixels: the front's and the back's, which their
    // textures hold until the next conversion, and the displacement's and
    // reflection's, summed at once.
    ReusedPixels frontPixels, backPixels, mapPixels;
};

struct SequenceRecord {
    char tag[4];            // "LIVE", no terminator
    uint8_t autoFitCamera;  // 1 in a new instance, 0 in one rebuilt from flat data
    int32_t serial;         // unique within the process; names the instance's media
    SequenceState* state;
};

// The next serial (starts at 100).
extern int32_t nextSequenceSerial;

// The words of the host maps an instance registers, named "|ExtMap" + word +
// serial (the displacement map stays in the record): its layer media, then
// the draft textures the scene builder bakes.
constexpr const char* kInstanceMediaWords[] = {"WarpMedia", "WarpBackMedia", "WarpReflectionMedia", "DraftWarpMedia",
                                               "DraftBackWarpMedia"};

// Removes every host map of the instance with that serial.
void removeInstanceMaps(int32_t serial);

class SequenceLock {
public:
    // Locks in_data's sequence data (nothing without in_data).
    explicit SequenceLock(PF_InData* in_data);
    ~SequenceLock();
    SequenceLock(const SequenceLock&) = delete;
    SequenceLock& operator=(const SequenceLock&) = delete;

    // Locks a handle (or nothing). A live record ends a stash of another
    // instance's record and makes its document current.
    void lock(PF_Handle handle);
    // Unlocks the held handle; with dispose, first releases a live record's
    // state (document, textures, the media every instance shares) and then
    // disposes of the handle. Then locks newHandle.
    void release(PF_Handle newHandle, bool dispose);
    void unlock();

    PF_Handle handle() const { return handle_; }
    bool live() const { return live_; }
    // The live record, or null.
    SequenceRecord* record() const { return live_ ? static_cast<SequenceRecord*>(bytes_) : nullptr; }
    SequenceState* state() const { return live_ ? record()->state : nullptr; }
    // The held handle holds a flat record (at least its 8-byte head).
    bool flat() const;

private:
    PF_Handle handle_ = nullptr;
    void* bytes_ = nullptr;  // the locked bytes, null when not locked
    PF_HandleSize size_ = 0;
    bool live_ = false;
};

// Commands (the handler table's signature).
PF_Err doSequenceSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                       SequenceLock& lock, void* extra);
PF_Err doSequenceResetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                         SequenceLock& lock, void* extra);
PF_Err doSequenceFlatten(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                         SequenceLock& lock, void* extra);
// Sequence set-down, done by the dispatcher itself: releases the held
// record with its state and disposes of the handle.
void doSequenceSetdown(PF_InData* in_data, PF_OutData* out_data, SequenceLock& lock);
// Global set-down: releases a live record that a flatten kept and nobody took back.
void releaseStashedRecord();
