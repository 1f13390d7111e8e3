// Scripts of user input as the command-line host and the window layer read
// them: parsing any text, and queueing what parses; and the editor's reading,
// whose snapshots never leave their folder.
#include "host/editor_session.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_script.h"
#include "tests/fuzz/fuzz_scratch_file.h"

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
    if (!writeFuzzScratchFile(bytes, size))
        return 0;
    EditorSession session;
    session.snapshotDir = "/fuzz-shots";
    if (readEditorScript(fuzzScratchFile(), &session, &problem))
        for (const UiScriptStep& step : session.steps)
            if (step.kind == UiScriptStep::Snapshot &&
                (step.text.rfind("/fuzz-shots/", 0) != 0 || step.text.find('/', 12) != std::string::npos ||
                 step.text[12] == '.'))
                __builtin_trap();
    return 0;
}
