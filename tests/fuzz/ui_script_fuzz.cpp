// Scripts of user input as the command-line host and the window layer read
// them: parsing any text, and queueing what parses.
#include "platform/win/ui_script.h"
#include "platform/win/win_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::vector<UiScriptStep> steps;
    int line = 0;
    std::string problem;
    if (parseUiScript(text, &steps, &line, &problem)) {
        queueUiScript(steps);
        resetWindowLayer();
    }
    return 0;
}
