// Object files from outside: any bytes read as an object file into the
// current scene of a quiet document (which already holds a "Gold" material
// and an object "Object", so that clashes are renamed); what the read added
// is written back as an object file. The scene is made afresh every time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/application.h"
#include "document/object_file.h"
#include "document/scene_manager.h"
#include "foundation/allocate.h"
#include "foundation/folders.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scratch_file.h"

namespace {

EffectApplication& quietDocument()
{
    static EffectApplication* document = [] {
        // HOME and the plug-in folder at a folder of this process, so that
        // nothing of the user's is read or written.
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("object-file-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "plugin");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        setPluginFolder((home / "plugin").c_str());
        auto* made = new EffectApplication("Torvalen");
        made->initialize(false);
        made->sceneManager->ensureScenes();
        return made;
    }();
    return *document;
}

}  // namespace

// A name handle released without resolving a rename of its entry loses the
// old entry (the registry's own warning says so); a scene renamed while read
// and then dropped does that. Such lost entries are known; every other leak
// is reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Registry::intern\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EffectApplication& document = quietDocument();
    LumoSceneManager& manager = *document.sceneManager;
    manager.closeScene(true);
    manager.ensureScenes();
    SceneX& scene = *manager.currentScene;
    new MaterialX(&scene, "Gold");
    new ObjectP(&scene, "Object");
    if (!writeFuzzScratchFile(data, size))
        return 0;
    GrowArray<NamedObject*> added;
    try {
        if (readObjectFile(fuzzScratchFile().c_str(), scene.rootNode(), added) == 0)
            writeObjectFile(fuzzScratchFile().c_str(), added, 0);
    } catch (const BadAllocation&) {
    }
    return 0;
}
