#pragma once
// Torvalen's front end (or Quessary's) linked into the test, driven by the
// host library as a plug-in file would be, with a handler table the tests may
// change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/sequence_data.h"
#include "effects/torvalen/torvalen.h"
#include "host/effect_host.h"
#include "host/host_memory.h"
#include "host/host_session.h"

// The table the test entry dispatches with; a copy of Torvalen's.
inline EffectFrontEnd& testTable()
{
    static EffectFrontEnd table;
    return table;
}

// What the test's render handler runs (with the instance's live record).
using RenderBody = std::function<void(PF_InData*, PF_OutData*, PF_ParamDef**, SequenceLock&)>;
inline RenderBody& renderBody()
{
    static RenderBody body;
    return body;
}

inline PF_Err runRenderBody(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*, SequenceLock& lock,
                            void*)
{
    if (renderBody())
        renderBody()(in, out, params, lock);
    return PF_Err_NONE;
}

inline PF_Err testMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra)
{
    return runEffectCommand(testTable(), cmd, in, out, params, output, extra);
}

class TorvalenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::string home;
        if (home.empty()) {
            char pattern[] = "/tmp/torvalen-test-XXXXXX";
            home = ::mkdtemp(pattern);
        }
        ::setenv("HOME", home.c_str(), 1);
        testTable() = frontEnd();
        // Each test starts as a freshly loaded plug-in file.
        aegpPluginId = 0;
        nextSequenceSerial = 100;
        handlesBefore = hostMemoryLiveCount();
        plugin = std::make_unique<EffectPlugin>(testMain, *properties, pluginPath);
    }

    void TearDown() override
    {
        plugin->globalSetdown();
        plugin.reset();
        renderBody() = nullptr;
    }

    // Runs body as the instance's render command (exceptions it throws reach
    // the dispatcher as the render's failure).
    CommandOutcome renderWith(EffectInstance& instance, RenderBody body)
    {
        renderBody() = std::move(body);
        testTable().handlers[PF_Cmd_RENDER] = runRenderBody;
        CommandOutcome outcome = instance.command(PF_Cmd_RENDER);
        renderBody() = nullptr;
        return outcome;
    }

    // Unloads the plug-in and loads it again (new options, a new composition).
    void reloadPlugin()
    {
        plugin->globalSetdown();
        plugin = std::make_unique<EffectPlugin>(testMain, *properties, pluginPath);
    }

    // Global and parameter set-up, as a host does after loading.
    void start()
    {
        ASSERT_EQ(plugin->globalSetup().result, PF_Err_NONE);
        ASSERT_EQ(plugin->paramsSetup().result, PF_Err_NONE);
    }

public:
    // The live record of the instance's handle (locked and unlocked again).
    static SequenceRecord recordOf(EffectInstance& instance)
    {
        SequenceRecord copy{};
        void* bytes = hostMemoryLock(instance.sequenceData);
        if (bytes && hostMemorySize(instance.sequenceData) >= sizeof copy)
            copy = *static_cast<SequenceRecord*>(bytes);
        hostMemoryUnlock(instance.sequenceData);
        return copy;
    }

protected:
    // The plug-in the test drives; a fixture of the other plug-in sets these
    // in its constructor.
    const EffectFrontEnd& (*frontEnd)() = torvalenFrontEnd;
    const PF_PluginProperties* properties = &kTorvalenProperties;
    std::string pluginPath = "/plug-ins/Torvalen.so";

    size_t handlesBefore = 0;
    std::unique_ptr<EffectPlugin> plugin;
};
