#pragma once
// SwatchRenderer: the document's preferences record (the values of the
// preference keys that scene and preferences files carry) with the list of
// recently opened projects. It also renders swatch previews once the preview
// scenes join it.

#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/path_string.h"
#include "foundation/vec.h"

class SwatchRenderer {
public:
    static const int32_t kRecentProjectLimit = 10;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    // The defaults below, no recent project, and the toolkit's sliders set to
    // report while dragging.
    SwatchRenderer();
    virtual ~SwatchRenderer();
    SwatchRenderer(const SwatchRenderer&) = delete;
    SwatchRenderer& operator=(const SwatchRenderer&) = delete;

    void setAdvancedGLLighting(uint8_t on) { advancedGLLighting = on; }

    // Appends while fewer than ten are listed (the reader of RecentProject lines).
    void addRecentProject(const char* path);
    // The path goes first (taken out first when it is listed, comparing the
    // last 255 characters); the list keeps its first ten.
    void moveRecentProjectToFront(const char* path);
    void clearRecentProjects();
    int32_t recentProjectCount() const { return recent_.count; }
    const char* recentProject(int32_t i) const { return recent_[i].c_str(); }

    int32_t defaultGroup = 1;
    int32_t shadowQuality = 512;
    Vec3 duplicationOffset{50.0, -50.0, 0.0};
    uint8_t groundPlaneOn = 1;
    int32_t undoLevels = 5;
    uint8_t advancedGLLighting = 0;
    uint8_t highQualityGLTextures = 0;  // trilinear minification of GL textures
    uint8_t hideGLRenderWindows = 1;
    uint8_t showTexturesECW = 0;
    uint8_t showTexturesComp = 0;
    uint8_t showTexturesSetup = 0;
    uint8_t realtimeSliders = 1;
    int32_t groundPlaneHeight = 0;
    double hardShadingAngle = 40.0;
    uint8_t retainTexturesBetweenRenders = 0;
    uint8_t saveMode = 0;
    uint8_t alertUsersOfOffscreenWindows = 1;

private:
    GrowArray<PathString> recent_;
};
