// The command dispatcher: its catch rows, re-entry, registration with the
// host's plug-in services, and the commands that do nothing.

#include "torvalen_fixture.h"

#include <cstring>
#include <new>

#include "foundation/engine_errors.h"

namespace {

// Drives commands through the plug-in's entry point and checks what the host would see: the result
// code, the message, the output flags and the state of the sequence record. Tests swap entries of
// the shared handler table for ones that throw or call back in, then send commands through the
// plug-in or an effect instance. The table, commandError, inCommand and aegpPluginId are globals
// that outlive a single command, so the order of setting, calling and checking matters. Tests with
// an instance set its sequence up first and down last.
enum Thrown { kBase, kLumo, kAlloc, kSuiteError };

// Tells throwing() what to raise. It is a global because the handler signature carries no test
// data, and it must be set before the command is sent.
Thrown thrown;

PF_Err throwing(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, SequenceLock&, void*)
{
    switch (thrown) {
    case kBase:
        throw eBaseError(101);
    case kLumo:
        throw eLumoError(7);
    case kAlloc:
        throw std::bad_alloc();
    case kSuiteError:
        // What a failing host call does: the status is kept, then thrown.
        commandError = 516;
        // The type matters as much as the value: a catch clause for int would not take a thrown
        // long.
        throw long(516);
    }
    return PF_Err_NONE;
}

}  // namespace

TEST_F(TorvalenTest, EveryFailureBecomesItsCodeAndMessage)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    struct Row {
        PF_Cmd cmd;
        Thrown what;
        PF_Err code;
        const char* message;
        bool displayed;
    };
    // The code depends on the command as well as on the exception. kLumo gives 512 with a
    // displayed message from PARAMS_SETUP, but 4 without display from RENDER; likewise 516
    // survives GLOBAL_SETUP and turns into 4 in RENDER.
    const Row rows[] = {
        {PF_Cmd_PARAMS_SETUP, kBase, 4, "Unable to complete the operation. (*3)", true},
        {PF_Cmd_PARAMS_SETUP, kLumo, 512, "Fatal Torvalen error (7) occurred during operation.", true},
        {PF_Cmd_ABOUT, kAlloc, 4, "Unable to complete the operation. (*4)", true},
        {PF_Cmd_GLOBAL_SETUP, kSuiteError, 516, "Effect plug-in error occurred during operation.", true},
        {PF_Cmd_USER_CHANGED_PARAM, kLumo, 512, "Fatal Torvalen error (7) occurred during operation.", true},
        {PF_Cmd_DO_DIALOG, kBase, 4, "Unable to complete the operation. (*3)", true},
        {PF_Cmd_RENDER, kLumo, 4, "Failure during Render", false},
        {PF_Cmd_RENDER, kSuiteError, 4, "Failure during Render", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cmd) + " " + std::to_string(row.what));
        // Starts from a fresh table, so the throwing entry of the previous row does not stay
        // behind under another command.
        testTable() = torvalenFrontEnd();
        testTable().handlers[row.cmd] = throwing;
        thrown = row.what;
        PF_UserChangedParamExtra extra{1};
        CommandOutcome outcome = instance.command(row.cmd, &extra);
        EXPECT_EQ(outcome.result, row.code);
        EXPECT_STREQ(outcome.out.return_msg, row.message);
        EXPECT_EQ((outcome.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, row.displayed);
        // Whatever failed, the sequence record is unlocked and nothing is left over.
        EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
        // The flag has to come down on the exception path too, since the next row sends another
        // command.
        EXPECT_FALSE(inCommand);
    }
    // The last row left a throwing handler in the table; it is taken out before the sequence is
    // set down.
    testTable() = torvalenFrontEnd();
    instance.sequenceSetdown();
}

TEST_F(TorvalenTest, ACallFromInsideACommandDoesNothing)
{
    start();
    // Static, because a lambda stored as a plain function pointer cannot capture locals.
    static PF_OutData nested;
    static PF_Err nestedAnswer;
    testTable().handlers[PF_Cmd_ABOUT] = [](PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output,
                                             SequenceLock&, void*) -> PF_Err {
        commandError = 516;  // an error the command has met so far
        // A non-zero fill makes even a write of zeros by the nested call show up in the comparison
        // below.
        std::memset(&nested, 0xAB, sizeof nested);
        nestedAnswer = testMain(PF_Cmd_GLOBAL_SETUP, in, &nested, params, output, nullptr);
        // Read again after the nested call, so a reset of the error in there would turn the outer
        // result from 516 into something else.
        return commandError;
    };
    CommandOutcome outcome = plugin->about();
    EXPECT_EQ(nestedAnswer, PF_Err_NONE);
    PF_OutData untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(std::memcmp(&nested, &untouched, sizeof nested), 0);
    // The nested call left the running command's error alone.
    EXPECT_EQ(outcome.result, 516);
}

TEST_F(TorvalenTest, RegistrationIsTriedUntilTheHostGivesAnId)
{
    plugin->options.refuseRegistrations = 2;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(plugin->call(nullptr, PF_Cmd_FRAME_SETUP).result, PF_Err_NONE);
        EXPECT_EQ(aegpPluginId, 0);
    }
    plugin->call(nullptr, PF_Cmd_FRAME_SETUP);
    EXPECT_EQ(aegpPluginId, plugin->pluginId);
    EXPECT_GT(aegpPluginId, 0);
    plugin->call(nullptr, PF_Cmd_FRAME_SETUP);
    plugin->about();
    // Refused attempts count too: two refusals and one success make 3, and the later frame set-up
    // and about add none.
    EXPECT_EQ(plugin->registrations, 3);
    EXPECT_EQ(plugin->registeredName, "KS_PD_Devel");
}

TEST_F(TorvalenTest, WithoutTheUtilitySuiteRegistrationIsGivenUpOnce)
{
    plugin->options.missingSuites.insert(kAEGPUtilitySuite);
    // Frame set-up leaves the error of the failed registration in place.
    EXPECT_EQ(plugin->call(nullptr, PF_Cmd_FRAME_SETUP).result, PF_Err_BAD_CALLBACK_PARAM);
    // Unlike 0, which leaves registration to be tried again, -1 is final: the next call finds the
    // suite back and still registers nothing.
    EXPECT_EQ(aegpPluginId, -1);
    plugin->options.missingSuites.clear();
    EXPECT_EQ(plugin->call(nullptr, PF_Cmd_FRAME_SETUP).result, PF_Err_NONE);
    EXPECT_EQ(aegpPluginId, -1);
    EXPECT_EQ(plugin->registrations, 0);

    // A command with a result of its own answers that.
    aegpPluginId = 0;
    plugin->options.missingSuites.insert(kAEGPUtilitySuite);
    CommandOutcome about = plugin->about();
    EXPECT_EQ(about.result, PF_Err_NONE);
    EXPECT_EQ(aegpPluginId, -1);
    EXPECT_TRUE(about.faults.empty());
}

TEST_F(TorvalenTest, CommandsWithoutHandlersChangeNothingButTheLock)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // One pass with the live record, one with no record.
    for (PF_Handle data : {instance.sequenceData, PF_Handle(nullptr)}) {
        for (PF_Cmd cmd : {PF_Cmd(PF_Cmd_UNUSED_0), PF_Cmd(PF_Cmd_FRAME_SETUP), PF_Cmd(PF_Cmd_FRAME_SETDOWN), PF_Cmd(15), PF_Cmd(99)}) {
            SCOPED_TRACE(cmd);
            PF_Handle kept = instance.sequenceData;
            instance.sequenceData = data;
            CommandOutcome outcome = instance.command(cmd);
            // Put back before the checks, so that the null pass still has the real record to set
            // down at the end.
            instance.sequenceData = kept;
            EXPECT_EQ(outcome.result, PF_Err_NONE);
            EXPECT_TRUE(outcome.faults.empty());
            EXPECT_EQ(outcome.out.out_flags, 0);
            EXPECT_EQ(outcome.out.return_msg[0], '\0');
            // Checks the real record in both passes, even when the command was given null.
            EXPECT_EQ(hostMemoryLockCount(kept), 0);
        }
    }
    instance.sequenceSetdown();
}

TEST_F(TorvalenTest, RenderAndChangesNeedALiveRecord)
{
    start();
    // Throwing handlers would show if they ran.
    testTable().handlers[PF_Cmd_RENDER] = throwing;
    testTable().handlers[PF_Cmd_USER_CHANGED_PARAM] = throwing;
    testTable().handlers[PF_Cmd_DO_DIALOG] = throwing;
    // Had a handler run, the result would be 512, or 4 for RENDER, so PF_Err_NONE below proves it
    // was skipped.
    thrown = kLumo;
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(instance.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);  // now "FLAT"
    PF_UserChangedParamExtra extra{3};
    // The list copies the flattened handle once, before the body starts swapping the member.
    for (PF_Handle data : {instance.sequenceData, PF_Handle(nullptr)}) {
        PF_Handle kept = instance.sequenceData;
        instance.sequenceData = data;
        for (PF_Cmd cmd : {PF_Cmd_RENDER, PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_DO_DIALOG})
            EXPECT_EQ(instance.command(cmd, &extra).result, PF_Err_NONE);
        instance.sequenceData = kept;
    }
    instance.sequenceSetdown();
}

TEST_F(TorvalenTest, StandInsAnswerNone)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    PF_UserChangedParamExtra extra{3};
    for (PF_Cmd cmd : {PF_Cmd_DO_DIALOG, PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
        CommandOutcome outcome = instance.command(cmd, &extra);
        EXPECT_EQ(outcome.result, PF_Err_NONE);
        EXPECT_TRUE(outcome.faults.empty());
    }
    instance.sequenceSetdown();
    // Counted only after set-down: a handle still held by the sequence or leaked by a command
    // would raise the figure.
    EXPECT_EQ(hostMemoryLiveCount(), handlesBefore);
}
