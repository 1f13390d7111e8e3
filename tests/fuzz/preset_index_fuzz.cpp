// The preset folder's index from outside bytes: the scan lists only names
// that can be preset files and that load, whatever the index holds, and
// never reaches outside its folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/grow_array.h"
#include "foundation/text_string.h"
#include "platform/win/win_script.h"
#include "warp/warp_presets.h"
#include "warp/warp_unit.h"

namespace {

// A home of its own holding one good preset, "Kept", and a preset file one
// folder up that no index line may reach. Returns the index's path.
std::string setUp()
{
    char pattern[] = "/tmp/preset-index-fuzz-XXXXXX";
    std::string home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    std::string plugin = home + "/Documents/Kestrine/Torvalen";
    ::system(("mkdir -p '" + plugin + "/Torvalen Presets'").c_str());
    WarpUnit unit;
    WarpPresetLibrary::save("Torvalen", "Torvalen Presets", "Kept", unit, false, nullptr);
    std::ifstream kept(plugin + "/Torvalen Presets/Kept.qtn", std::ios::binary);
    std::ofstream(plugin + "/Outside.qtn", std::ios::binary) << kept.rdbuf();
    return plugin + "/Torvalen Presets/Torvalen Presets.idx";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string index = setUp();
    std::ofstream(index, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    GrowArray<TextString> list;
    WarpPresetLibrary::scan("Torvalen", "Torvalen Presets", list);
    // The folder's own preset is listed, and nothing else.
    if (list.count < 1)
        __builtin_trap();
    for (const TextString& name : list)
        if (!name.equals(TextString("Kept")))
            __builtin_trap();
    if (!messageBoxRecords().empty())
        resetWindowLayer();
    return 0;
}
