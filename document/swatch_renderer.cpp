#include "document/swatch_renderer.h"

#include "ui/realtime_sliders.h"

SwatchRenderer::SwatchRenderer()
{
    recent_.step = 10;
    ::realtimeSliders = 1;
}

SwatchRenderer::~SwatchRenderer() {}

void SwatchRenderer::addRecentProject(const char* path)
{
    if (recent_.count < kRecentProjectLimit)
        recent_.append(PathString(path));
}

void SwatchRenderer::moveRecentProjectToFront(const char* path)
{
    PathString moved(path);
    for (int32_t i = 0; i < recent_.count; ++i) {
        if (!recent_[i].equals(moved))
            continue;
        for (int32_t k = i + 1; k < recent_.count; ++k)
            recent_[k - 1] = recent_[k];
        --recent_.count;
        break;
    }
    recent_.insertAfter(moved, -1);
    if (recent_.count > kRecentProjectLimit)
        recent_.count = kRecentProjectLimit;
}

void SwatchRenderer::clearRecentProjects()
{
    recent_.count = 0;
}
