// Sequence data and the lifecycle of an instance: set-up, flatten,
// re-set-up (the kept record or one rebuilt from the flat text), set-down.

#include "torvalen_fixture.h"

#include <cstring>

#include "document/application.h"
#include "effects/torvalen/instance_document.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"

namespace {

// The record comes back as a copy, but its state pointer still leads to the instance's own state,
// so what a test writes through it the plug-in sees. A handle smaller than a record gives a zeroed
// copy and so a null state.
SequenceState* stateOf(EffectInstance& instance)
{
    return TorvalenTest::recordOf(instance).state;
}

// A handle that holds these bytes.
PF_Handle handleWith(const std::string& bytes)
{
    // The handle is exactly as long as the bytes, with no terminator added, so that a record cut
    // short really has the short size.
    PF_Handle h = hostMemoryNew(bytes.size());
    if (!bytes.empty())
        std::memcpy(hostMemoryLock(h), bytes.data(), bytes.size());
    hostMemoryUnlock(h);
    return h;
}

std::string bytesOf(PF_Handle h)
{
    // The length is taken from the handle, not from a terminator, so NUL bytes in the head and at
    // the end stay in the string.
    std::string out(static_cast<const char*>(hostMemoryLock(h)), hostMemorySize(h));
    hostMemoryUnlock(h);
    return out;
}

// A document whose initialisation answers false.
class UninitialisedDocument : public EffectApplication {
public:
    using EffectApplication::EffectApplication;
    // The base class still does its work and only its answer is replaced, so the caller is left
    // with a document that was set up and yet has to be treated as failed.
    bool initialize(bool showMessages) override
    {
        EffectApplication::initialize(showMessages);
        return false;
    }
};

}  // namespace

// Nothing comes between the flatten and the re-set-up here, so the plug-in still holds the live
// record and hands back the same handle without reading the text.
TEST_F(TorvalenTest, FlattenThenResetupGivesTheSameRecordBack)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    const PF_Handle live = instance.sequenceData;
    // A copy is taken now because the flatten puts another handle in sequenceData; its state
    // pointer is compared with the one found after the re-set-up.
    const SequenceRecord before = recordOf(instance);
    EXPECT_EQ(std::string(before.tag, 4), "LIVE");
    EXPECT_EQ(before.autoFitCamera, 1);
    EXPECT_EQ(before.serial, 100);

    ASSERT_EQ(instance.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    const PF_Handle flat = instance.sequenceData;
    ASSERT_NE(flat, live);
    // The size word is the handle's size: the head, the text and one byte more.
    const std::string bytes = bytesOf(flat);
    EXPECT_EQ(bytes.substr(0, 4), "FLAT");
    // The size word is put together from bytes 4 to 7, lowest byte first: 2C 01 00 00 gives 0x2C +
    // (0x01 << 8) = 300. The cast to uint8_t keeps a byte of 0x80 or more from being
    // sign-extended.
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= uint32_t(uint8_t(bytes[4 + i])) << (8 * i);
    EXPECT_EQ(size, bytes.size());
    const size_t marker = bytes.find("**EndOfStream**");
    ASSERT_NE(marker, std::string::npos);
    // The first NUL after the head must be the handle's last byte: a text of 291 characters gives
    // 291 + 8 + 1 = 300. Padding or a NUL inside the text would break the equality.
    EXPECT_EQ(bytes.size(), std::strlen(bytes.c_str() + 8) + 8 + 1);
    EXPECT_NE(bytes.find("RotOrder xzy"), std::string::npos);

    ASSERT_EQ(instance.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);
    EXPECT_EQ(instance.sequenceData, live);
    EXPECT_EQ(hostMemoryLockCount(flat), -1);  // disposed of
    const SequenceRecord after = recordOf(instance);
    // A rebuilt record would have drawn a new serial and come back with autoFitCamera 0, so these
    // values tell the kept record from a rebuilt one.
    EXPECT_EQ(after.serial, 100);
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.autoFitCamera, 1);

    instance.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

TEST_F(TorvalenTest, ANewInstanceHoldsTheDefaultsTurnedXzy)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    WarpUnit defaults;
    // Four bytes are the three letters and their terminator.
    std::memcpy(defaults.RotOrder, "xzy", 4);
    WarpUnit& warp = stateOf(instance)->warp;
    EXPECT_STREQ(warp.RotOrder, "xzy");
    // Same keyword lines as the defaults with that order.
    PF_Handle a = hostMemoryNew(50000), b = hostMemoryNew(50000);
    HostSession session;
    // Writing starts at offset 8, where the text stands in a flat record behind the four-byte tag
    // and the four-byte size word.
    ASSERT_EQ(writeWarpUnitToHandle(a, 8, warp), 0);
    ASSERT_EQ(writeWarpUnitToHandle(b, 8, defaults), 0);
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    hostMemoryDispose(a);
    hostMemoryDispose(b);
    instance.sequenceSetdown();
}

// The plug-in keeps a flattened instance's live record only until another live record is used.
// After that the flat text is all that is left, and the re-set-up builds a new record from it.
TEST_F(TorvalenTest, AnotherLiveRecordBeforeTheResetupMeansARebuild)
{
    start();
    EffectInstance a(*plugin), b(*plugin);
    ASSERT_EQ(a.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(b.sequenceSetup().result, PF_Err_NONE);
    EXPECT_EQ(recordOf(b).serial, 101);
    // 0.25 is exact in binary, so it can be compared for equality after its trip through the text.
    stateOf(a)->warp.Reflectivity = 0.25;
    const PF_Handle oldLive = a.sequenceData;
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    ASSERT_EQ(b.command(PF_Cmd_RENDER).result, PF_Err_NONE);
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);

    EXPECT_NE(a.sequenceData, oldLive);
    EXPECT_EQ(hostMemoryLockCount(oldLive), -1);  // released when the stash ended
    const SequenceRecord rebuilt = recordOf(a);
    // The set-ups took 100 and 101, and a rebuild draws the next number instead of restoring the
    // old one.
    EXPECT_EQ(rebuilt.serial, 102);
    EXPECT_EQ(rebuilt.autoFitCamera, 0);
    EXPECT_EQ(rebuilt.state->warp.Reflectivity, 0.25);
    EXPECT_STREQ(rebuilt.state->warp.RotOrder, "xzy");
    EXPECT_EQ(rebuilt.state->warp.rebuildGrids, 1);

    a.sequenceSetdown();
    b.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

// The second flatten ends the record kept for the first instance, so both come back from their own
// text. The values 11 and 22 would show up any mix-up between the two.
TEST_F(TorvalenTest, EachResetupTakesBackOnlyItsOwnRecord)
{
    start();
    EffectInstance a(*plugin), b(*plugin);
    ASSERT_EQ(a.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(b.sequenceSetup().result, PF_Err_NONE);
    stateOf(a)->warp.Displacement = 11;
    stateOf(b)->warp.Displacement = 22;
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    ASSERT_EQ(b.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);
    ASSERT_EQ(b.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);
    EXPECT_EQ(stateOf(a)->warp.Displacement, 11);
    EXPECT_EQ(stateOf(b)->warp.Displacement, 22);
    EXPECT_NE(stateOf(a), stateOf(b));
    a.sequenceSetdown();
    b.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

TEST_F(TorvalenTest, RecordsThatAreNotLiveAreRefused)
{
    start();
    EffectInstance mine(*plugin);
    ASSERT_EQ(mine.sequenceSetup().result, PF_Err_NONE);
    // The copy has the right tag, size, serial and state pointer, and differs from the real record
    // only in the handle it lies in. Its refusal shows that the contents alone do not make a
    // record live.
    SequenceRecord forged = recordOf(mine);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cut flat head is given an explicit length because it contains a NUL: six bytes, the tag
    // and half of the size word.
    const Case cases[] = {
        {"a copy of a live record", std::string(reinterpret_cast<const char*>(&forged), sizeof forged)},
        {"a tag and nothing more", std::string("LIVE")},
        {"shorter than a tag", std::string("LI")},
        {"empty", std::string()},
        {"a flat head cut short", std::string("FLAT\x05\x00", 6)},
        {"neither", std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
    };
    // This handler answers 99 whenever it is reached. A render that gives PF_Err_NONE on a bad
    // record therefore never got to it, while the genuine record at the end does.
    testTable().handlers[PF_Cmd_RENDER] = [](PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, SequenceLock&,
                                              void*) -> PF_Err { return commandError = 99; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectInstance other(*plugin);
        other.sequenceData = handleWith(c.bytes);
        PF_Handle handed = other.sequenceData;
        EXPECT_EQ(other.command(PF_Cmd_RENDER).result, PF_Err_NONE);
        // A refused flatten offers no new handle and leaves the old one with the instance, so the
        // re-set-up that follows still has it to dispose of.
        CommandOutcome flatten = other.command(PF_Cmd_SEQUENCE_FLATTEN);
        EXPECT_EQ(flatten.result, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(flatten.out.sequence_data, nullptr);
        EXPECT_EQ(other.sequenceData, handed);
        // A re-set-up disposes of what it was handed and cannot use.
        EXPECT_EQ(other.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(other.sequenceData, nullptr);
        EXPECT_EQ(hostMemoryLockCount(handed), -1);
    }
    // The original is untouched by what was done to its copy.
    EXPECT_EQ(recordOf(mine).state, forged.state);
    EXPECT_EQ(mine.command(PF_Cmd_RENDER).result, 99);
    mine.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

TEST_F(TorvalenTest, DamagedFlatTextIsRefusedAfterReadingWhatItCould)
{
    start();
    std::string text = " Reflectivity 0.5\n\n begin WarpInstance 7\n\n end WarpInstance\n\n**EndOfStream**";
    // The size word is left at zero and the text is read all the same. The four zero bytes are
    // made by count, since a literal would end at its first NUL.
    std::string bytes = "FLAT" + std::string(4, '\0') + text + std::string(1, '\0');
    EffectInstance instance(*plugin);
    instance.sequenceData = handleWith(bytes);
    CommandOutcome outcome = instance.command(PF_Cmd_SEQUENCE_RESETUP);
    EXPECT_EQ(outcome.result, PF_Err_INTERNAL_STRUCT_DAMAGED);
    // Unlike a record that cannot be used at all, damaged text leaves a rebuilt record behind
    // together with the error, and it needs a set-down like any other.
    ASSERT_NE(instance.sequenceData, nullptr);
    EXPECT_EQ(stateOf(instance)->warp.Reflectivity, 0.5);
    EXPECT_EQ(recordOf(instance).autoFitCamera, 0);
    instance.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

// Set-ups and rebuilds draw from one counter, which the fixture puts back to 100 for each test; no
// number is given out twice here.
TEST_F(TorvalenTest, SerialsCountEverySetUp)
{
    start();
    EffectInstance a(*plugin), b(*plugin);
    ASSERT_EQ(a.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(b.sequenceSetup().result, PF_Err_NONE);
    // B's flatten ends the record kept for A; A's rebuilt record ends B's.
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    ASSERT_EQ(b.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);  // rebuilt: 102
    ASSERT_EQ(b.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);  // rebuilt: 103
    EXPECT_EQ(recordOf(a).serial, 102);
    EXPECT_EQ(recordOf(b).serial, 103);
    EffectInstance c(*plugin);
    ASSERT_EQ(c.sequenceSetup().result, PF_Err_NONE);
    EXPECT_EQ(recordOf(c).serial, 104);
    // The list holds pointers so that the instances themselves are set down, not copies of them.
    for (EffectInstance* i : {&a, &b, &c})
        i->sequenceSetdown();
}

TEST_F(TorvalenTest, SetDownGivesBackEveryHandle)
{
    start();
    {
        // Set down while flattened: the kept live record goes too.
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        ASSERT_EQ(instance.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
        instance.sequenceSetdown();
        EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
    }
    {
        // The displacement texture the record owns, made through host memory.
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        testTable().handlers[PF_Cmd_RENDER] = [](PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*,
                                                  SequenceLock& lock, void*) -> PF_Err {
            // The image is needed only while the texture is built. The texture passes to the
            // record, whose set-down must free it.
            ImageBuffer* image = new ImageBuffer(8, 8, RGBA8);
            lock.state()->warp.displacementTexture = new SummedAreaTexture(image, "|ExtMapTest", false, false);
            delete image;
            return PF_Err_NONE;
        };
        // Counted after the set-up, so that the rise below comes from the texture alone; without a
        // rise, the final count would prove nothing about it.
        const size_t withRecord = hostMemoryLiveCount();
        ASSERT_EQ(instance.command(PF_Cmd_RENDER).result, PF_Err_NONE);
        EXPECT_GT(hostMemoryLiveCount(), withRecord);
        instance.sequenceSetdown();
        EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
    }
    {
        // Flattened and never taken back: global set-down releases it.
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        ASSERT_EQ(instance.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
        PF_Handle flat = instance.sequenceData;
        // The kept live record goes, but the flat handle is the host's by now. That is the one
        // extra handle, and the test disposes of it itself.
        plugin->globalSetdown();
        EXPECT_EQ(hostMemoryLiveCount(), handlesBefore + 1);
        hostMemoryDispose(flat);
    }
}

TEST_F(TorvalenTest, AKeptRecordThatEndsTakesOnlyItsOwnMapsAlong)
{
    start();
    EffectInstance a(*plugin), b(*plugin);
    ASSERT_EQ(a.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(b.sequenceSetup().result, PF_Err_NONE);
    // The digits that end each name are the serial of the record the map belongs to: 100 for a,
    // 101 for b.
    for (const char* name : {"|ExtMapWarpMedia100", "|ExtMapWarpBackMedia100", "|ExtMapWarpMedia101"}) {
        ImageBuffer image(4, 4, RGBA8);
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, name, false, false), 1);
    }
    ASSERT_EQ(a.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
    // B's command ends the record kept for A, in the middle of B's work.
    ASSERT_EQ(b.command(PF_Cmd_RENDER).result, PF_Err_NONE);
    EXPECT_EQ(MediaLibrary::findHostMap("|ExtMapWarpMedia100"), nullptr);
    EXPECT_EQ(MediaLibrary::findHostMap("|ExtMapWarpBackMedia100"), nullptr);
    EXPECT_NE(MediaLibrary::findHostMap("|ExtMapWarpMedia101"), nullptr);
    // A set-down clears every host map.
    b.sequenceSetdown();
    EXPECT_EQ(MediaLibrary::hostMaps().count, 0);
    // By now a has only its flat handle left, since its kept record ended with b's render.
    a.sequenceSetdown();
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}

TEST_F(TorvalenTest, ADocumentThatCannotBeInitialisedCancelsTheSetUp)
{
    start();
    setInstanceDocumentMaker([](const char* product) -> EffectApplication* { return new UninitialisedDocument(product); });
    EffectInstance instance(*plugin);
    const CommandOutcome setup = instance.sequenceSetup();
    // The maker is put back before anything is checked, because the fixture does not reset it and
    // a failed assertion would leave it in place for later tests.
    setInstanceDocumentMaker(nullptr);
    EXPECT_EQ(setup.result, PF_Interrupt_CANCEL);
    EXPECT_TRUE(setup.faults.empty()) << setup.faults.front();  // the new handle is unlocked again
    // A cancelled set-up still leaves the instance with a record, so the set-down has to follow or
    // the handle stays behind.
    ASSERT_NE(instance.sequenceData, nullptr);
    ASSERT_NE(stateOf(instance), nullptr);
    // Set-down takes the record and its document away.
    EXPECT_EQ(instance.sequenceSetdown().result, PF_Err_NONE);
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
    // The next instance is made as usual.
    EffectInstance next(*plugin);
    EXPECT_EQ(next.sequenceSetup().result, PF_Err_NONE);
    EXPECT_NE(dynamic_cast<EffectApplication*>(stateOf(next)->document), nullptr);
    next.sequenceSetdown();
}
