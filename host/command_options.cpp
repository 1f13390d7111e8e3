// options: the effect's options dialog, run by a script; prints the settings
// that changed.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/effect_host.h"
#include "host/fxhost_commands.h"

namespace {

// The lines of a text.
std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The options dialog; prints the lines of the flattened settings that it
// changed. The exit status.
int showOptions(EffectInstance& instance)
{
    std::string before, after;
    if (!commandSucceeded(instance.flattenAndResetup(&before), PF_Cmd_SEQUENCE_FLATTEN) ||
        !commandSucceeded(instance.command(PF_Cmd_DO_DIALOG), PF_Cmd_DO_DIALOG) ||
        !commandSucceeded(instance.flattenAndResetup(&after), PF_Cmd_SEQUENCE_FLATTEN))
        return 1;
    const std::vector<std::string> was = textLines(before), now = textLines(after);
    auto binary = [](const std::string& line) {
        return std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) >= 0x7f; });
    };
    for (size_t i = 0; i < now.size(); ++i) {
        if ((i < was.size() && was[i] == now[i]) || binary(now[i]))
            continue;
        const size_t first = now[i].find_first_not_of(' ');
        if (first != std::string::npos)
            std::printf("%s\n", now[i].substr(first).c_str());
    }
    return 0;
}
