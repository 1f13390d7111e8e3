// info: the plug-in's property record, about text, flags and parameter table.

#include <cstdio>

#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/fxhost_plugin.h"
#include "host/plugin_info.h"

// Takes the plug-in through global set-up, about and parameter set-up, prints the description
// built from that state, then sets it down; the first step to fail ends the run with a nonzero
// status.
int runInfo(const Arguments& args)
{
    std::string steps, problem;
    // Declared ahead of the plug-in, so on each return it is destroyed after it.
    PluginScript script;
    if (!scriptSteps(args, std::string(), &steps, &problem))
        return usage(problem, args);
    if (!steps.empty() && !script.hand(steps))
        return failed("cannot write the plug-in's script");
    std::unique_ptr<EffectPlugin> plugin = loadPlugin(args);
    if (!plugin)
        return 1;
    if (!commandSucceeded(plugin->globalSetup(), PF_Cmd_GLOBAL_SETUP))
        return 1;
    CommandOutcome about = plugin->about();
    if (!commandSucceeded(about, PF_Cmd_ABOUT))
        return 1;
    if (!commandSucceeded(plugin->paramsSetup(), PF_Cmd_PARAMS_SETUP))
        return 1;
    std::string text = describePlugin(*plugin, about.out.return_msg);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A failed write returns 1 here, before the global set-down is sent.
    if (!standardOutputWritten())
        return 1;
    return commandSucceeded(plugin->globalSetdown(), PF_Cmd_GLOBAL_SETDOWN) ? 0 : 1;
}
