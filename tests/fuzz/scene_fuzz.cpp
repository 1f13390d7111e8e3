// Scene blocks from outside: any bytes read into a scene through its begin
// factory, then the scene marked, purged, written and destroyed.

#include <cstddef>
#include <cstdint>

#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scene_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneX scene;
    if (!fuzz_scene_io::readScene(scene, data, size))
        return 0;
    scene.markUsed(true);
    fuzz_scene_io::writeScene(scene);
    scene.purgeUnused(0);
    return 0;
}
