/*
 * Translates between the numeric codes of pixel aspects and anti-alias levels and the values they
 * stand for, in both directions, with a default for unmatched input.
 */
#include "render/gl/render_settings.h"


#include <cmath>

namespace {

// The order is the code: entry 0 belongs to code 1.
const float kPresetAspects[kPixelAspectPresetCount] = {1.0f, 0.9f, 1.2f, 1.07f, 1.42f,
                                                      1.33f, 1.5f, 2.0f, 0.95f, 1.9f};
const float kFilterRadii[3] = {0.6f, 1.0f, 1.5f};

}  // namespace

float pixelAspectOfPreset(int32_t code)
{
    return code >= 1 && code <= kPixelAspectPresetCount ? kPresetAspects[code - 1] : 0.0f;
}

int32_t pixelAspectPresetOf(float aspect)
{
    for (int32_t code = 1; code <= kPixelAspectPresetCount; ++code)
        if (std::fabs(aspect - kPresetAspects[code - 1]) < 0.01f)
            return code;
    return 1;
}

void applyAntiAliasLevel(RenderSettings& settings, int32_t code)
{
    settings.filterParam = 0.0f;
    if (code < 2 || code > 17) {
        settings.antiAliasGrid = 1;
        settings.filterKind = 0;
        settings.filterWidth = 0.0f;
        return;
    }
    // Each grid size covers four codes, no filter and then three radii. Code 9 gives grid 3 and
    // radius 1.5, and antiAliasLevelOf rebuilds it as 6 + 1 + 2.
    settings.antiAliasGrid = uint8_t(2 + (code - 2) / 4);
    int32_t filter = (code - 2) % 4;
    settings.filterKind = filter == 0 ? 0 : 1;
    settings.filterWidth = filter == 0 ? 0.0f : kFilterRadii[filter - 1];
}

int32_t antiAliasLevelOf(const RenderSettings& settings)
{
    int32_t grid = settings.antiAliasGrid;
    if (grid < 2 || grid > 5)
        return 1;
    int32_t base = 2 + (grid - 2) * 4;
    if (settings.filterKind == 0)
        return base;
    for (int32_t i = 0; i < 3; ++i)
        if (std::fabs(settings.filterWidth - kFilterRadii[i]) < 0.01f)
            return base + 1 + i;
    // A filter width matching no radius reports level 1, whatever the grid.
    return 1;
}
