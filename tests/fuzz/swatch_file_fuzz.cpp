// Swatch files from outside: any bytes as the one file of a swatch library
// folder (kind chosen by SWATCH_KIND: 0 materials, 1 object styles, 2 lights,
// 3 lighting styles), loaded into a quiet document's bin with the match
// flag, then the library saved again. Bins and scenes are made afresh for
// every input. Built with SWATCH_INDEX the bytes are the library's index
// instead, beside one empty swatch file of the kind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "foundation/allocate.h"
#include "foundation/path_string.h"
#include "tests/fuzz/fuzz_document.h"

#ifndef SWATCH_KIND
#error "SWATCH_KIND must name the kind of swatch file"
#endif

namespace {

struct Kind {
    const char* folder;
    const char* file;
    const char* index;
    int (LumoSceneManager::*load)(int32_t*, bool, bool);
    int (LumoSceneManager::*save)(SwatchItem*, bool);
};

const Kind kKinds[] = {
    {"Material Swatches", "Fuzz.qvm", "_Material Swatches.idx", &LumoSceneManager::loadMaterialSwatches,
     &LumoSceneManager::saveMaterialSwatches},
    {"Object Style Swatches", "Fuzz.qvs", "_Object Style Swatches.idx", &LumoSceneManager::loadObjectStyleSwatches,
     &LumoSceneManager::saveObjectStyleSwatches},
    {"Light Swatches", "Fuzz.qvl", "_Light Swatches.idx", &LumoSceneManager::loadLightSwatches,
     &LumoSceneManager::saveLightSwatches},
    {"Lighting Style Swatches", "Fuzz.qvi", "_Lighting Style Swatches.idx",
     &LumoSceneManager::loadLightingStyleSwatches, &LumoSceneManager::saveLightingStyleSwatches},
};
const Kind& kind = kKinds[SWATCH_KIND];

void emptyBins(EffectApplication& document)
{
    document.materialManager->bin.clear();
    document.objectStyleManager->bin.clear();
    document.lightManager->bin.clear();
    document.lightingStyleManager->bin.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EffectApplication& document = quietFuzzDocument();
    LumoSceneManager& manager = *document.sceneManager;
    emptyBins(document);
    manager.closeScene(true);
    manager.ensureScenes();

    PathString path;
    if (!manager.swatchFilePath(kind.folder, kind.file, path))
        return 0;
#ifdef SWATCH_INDEX
    const bool asIndex = true;
#else
    const bool asIndex = false;
#endif
    // The folder holds this one file: no index, the saved index removed.
    std::filesystem::path folder = std::filesystem::path(path.c_str()).parent_path();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove(entry.path(), ignored);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0 && !asIndex)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (asIndex) {
        PathString index;
        if (!manager.swatchFilePath(kind.folder, kind.index, index) || !(f = std::fopen(index.c_str(), "wb")))
            return 0;
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    try {
        int32_t count = 0;
        (manager.*kind.load)(&count, true, true);
        (manager.*kind.save)(nullptr, false);
    } catch (const BadAllocation&) {
    }
    emptyBins(document);
    return 0;
}
