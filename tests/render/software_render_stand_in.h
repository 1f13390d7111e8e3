#pragma once
// What the stand-in software renderer was last handed (see the .cpp).

#include <string>

#include "document/render_to_image.h"
#include "render/gl/render_settings.h"

struct SoftwareRenderCall {
    std::string entry;  // "scene", "material", "light", "direction" or "style"
    SceneX* scene = nullptr;
    RenderSettings settings;  // as it was during the call ("scene" only)
    bool stopped = false;     // a progress report during the call answered stop
};

extern SoftwareRenderCall lastSoftwareRender;
