// Scene and preferences files from outside: any bytes read as a settings
// header with the scene blocks that follow, into a quiet document, opened
// as the scene manager ends every opening, then the header and scene written
// back. Run with -close_fd_mask=2: every problem is also shown in a message
// box, which goes to standard error.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "document/application.h"
#include "document/scene_manager.h"
#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "platform/win/win_script.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

EffectApplication& document()
{
    static EffectApplication* made = [] {
        auto* d = new EffectApplication("Torvalen");
        d->initialize(false);
        d->sceneManager->ensureScenes();
        return d;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int in = -1;
    std::string path = fuzz_scene_io::emptyMemoryFile("settings-in", in);
    if (path.empty() || pwrite(in, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    LumoSceneManager& manager = *document().sceneManager;
    BinaryFile file(path.c_str());
    if (file.openRead() != 0)
        return 0;
    try {
        manager.readSceneFile(&file, true, true, true, true);
    } catch (const BadAllocation&) {
        // A node named under a parent that is not there, as in any scene.
    }
    if (sceneVersionFlag != 0)
        __builtin_trap();  // a read must never leave the four-byte flag set
    manager.ensureScenes();
    // The end of every opening: a file older than format 4 moves its extruded objects.
    manager.finishOpen(false);

    static int out = -1;
    std::string written = fuzz_scene_io::emptyMemoryFile("settings-out", out);
    BinaryFile output(written.c_str());
    if (!written.empty() && output.openWrite() == 0) {
        FileStream stream(&manager);
        stream.setOutput(&output);
        manager.writeKeywords(stream);
        output.close();
    }
    resetWindowLayer();  // the message records of this input
    return 0;
}
