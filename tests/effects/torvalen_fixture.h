#pragma once
// Torvalen's front end linked into the test, driven by the host library as a
// plug-in file would be, with a handler table the tests may change.

#include <gtest/gtest.h>

#include <cstdlib>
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
        testTable() = torvalenFrontEnd();
        // Each test starts as a freshly loaded plug-in file.
        aegpPluginId = 0;
        nextSequenceSerial = 100;
        handlesBefore = hostMemoryLiveCount();
        plugin = std::make_unique<EffectPlugin>(testMain, kTorvalenProperties, "/plug-ins/Torvalen.so");
    }

    void TearDown() override
    {
        plugin->globalSetdown();
        plugin.reset();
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
    size_t handlesBefore = 0;
    std::unique_ptr<EffectPlugin> plugin;
};
