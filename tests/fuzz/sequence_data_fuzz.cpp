// An instance's flat sequence data as a project brings it back: the first
// byte says whether the bytes get a true head ("FLAT" and the handle's size)
// or stand as they come, the rest is the data. The re-set-up answers with a
// live instance or refuses; either way the instance flattens and sets up
// again, and its set-down leaves no host handle behind.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/torvalen.h"
#include "host/effect_host.h"
#include "host/host_memory.h"
#include "platform/win/win_script.h"

namespace {

PF_Err torvalenMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                    void* extra)
{
    return runEffectCommand(torvalenFrontEnd(), cmd, in, out, params, output, extra);
}

EffectPlugin& plugin()
{
    static std::unique_ptr<EffectPlugin> loaded;
    if (!loaded) {
        char pattern[] = "/tmp/sequence-fuzz-XXXXXX";
        ::setenv("HOME", ::mkdtemp(pattern), 1);
        loaded = std::make_unique<EffectPlugin>(torvalenMain, kTorvalenProperties, "/plug-ins/Torvalen.so");
        if (loaded->globalSetup().result != PF_Err_NONE || loaded->paramsSetup().result != PF_Err_NONE)
            __builtin_trap();
    }
    return *loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    EffectPlugin& effect = plugin();
    const size_t handlesBefore = hostMemoryLiveCount();
    std::string flat(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        const std::string text = flat;
        const uint32_t total = uint32_t(8 + text.size());
        flat = "FLAT";
        for (int i = 0; i < 4; ++i)
            flat += char(uint8_t(total >> (8 * i)));
        flat += text;
    }
    {
        EffectInstance instance(effect);
        const PF_Err resetup = instance.resetupFrom(flat).result;
        if (resetup != PF_Err_NONE && resetup != PF_Err_INTERNAL_STRUCT_DAMAGED)
            __builtin_trap();
        if (instance.sequenceData) {
            std::string again;
            if (instance.flattenAndResetup(&again).result != PF_Err_NONE || again.compare(0, 4, "FLAT") != 0)
                __builtin_trap();
            instance.sequenceSetdown();
        }
    }
    if (hostMemoryLiveCount() != handlesBefore)
        __builtin_trap();
    if (!messageBoxRecords().empty())
        resetWindowLayer();
    return 0;
}
