// Warp settings from outside: any bytes as the flattened settings in a host
// handle, and as a preset file loaded from the preset folder; each unit read
// is written again, and the flattened one builds the warp scene.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "host/host_session.h"
#include "platform/win/win_script.h"
#include "render/media/media_library.h"
#include "scene/scene_x.h"
#include "warp/warp_presets.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

namespace {

// A home of its own for the preset folder. Attention boxes write to standard
// error: run with -close_fd_mask=2 to keep the output to the fuzzer's own.
std::string setUp()
{
    char pattern[] = "/tmp/warp-fuzz-XXXXXX";
    std::string home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    std::string folder = home + "/Documents/Kestrine/Torvalen/Torvalen Presets";
    ::system(("mkdir -p '" + folder + "'").c_str());
    return folder + "/Fuzz.qtn";
}

// The unit read builds a scene at both qualities, on coarse grids and with
// small bakes so that one input stays quick: the plane's sides are cut to
// kMaxSide (the draft bake is half the plane, shaded texel by texel); every
// other value, a side that is not a number among them, as read.
void buildScenes(WarpUnit& unit)
{
    constexpr double kMaxSide = 24.0;
    for (double* detail : {&unit.DraftGeometryDivisions, &unit.BestGeometryDivisions})
        if (!(*detail <= 3.0))
            *detail = 3.0;
    for (double* side : {&unit.SizeLeft, &unit.SizeRight, &unit.SizeTop, &unit.SizeBottom})
        if (*side > kMaxSide)
            *side = kMaxSide;
    unit.TransScale = Vec3(1, 1, 1);
    SceneX scene;
    // The front ends run the build under a guard that answers -1 for an exception.
    try {
        buildWarpScene(unit, true, 1, &scene);
        buildWarpScene(unit, false, 1, &scene);
    } catch (const std::bad_alloc&) {
    }
    MediaLibrary::clearHostMaps();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string presetFile = setUp();
    HostSession session;
    {
        PF_Handle in = hostNewHandle(size + 1);
        if (!in)
            return 0;
        std::memcpy(hostLockHandle(in), data, size);
        hostUnlockHandle(in);
        WarpUnit unit;
        readWarpUnitFromHandle(in, 0, unit);
        hostDisposeHandle(in);
        WarpUnit copy(unit);
        buildScenes(copy);
        PF_Handle out = hostNewHandle(16);
        writeWarpUnitToHandle(out, 0, unit);
        hostDisposeHandle(out);
    }
    {
        std::ofstream(presetFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        WarpUnit unit;
        if (WarpPresetLibrary::load("Torvalen", "Torvalen Presets", "Fuzz", unit) == 0)
            WarpPresetLibrary::save("Torvalen", "Torvalen Presets", "Fuzz", unit, false, nullptr);
    }
    if (!messageBoxRecords().empty())
        resetWindowLayer();
    return 0;
}
