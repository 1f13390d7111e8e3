// Object files from outside: any bytes read as an object file into the
// current scene of a quiet document (which already holds a "Gold" material
// and an object "Object", so that clashes are renamed); what the read added
// is written back as an object file. The scene is made afresh every time.

#include <cstddef>
#include <cstdint>

#include "document/object_file.h"
#include "foundation/allocate.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EffectApplication& document = quietFuzzDocument();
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
