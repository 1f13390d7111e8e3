#pragma once
// SwatchRenderer: the document's preferences record (the values of the
// preference keys that scene and preferences files carry) with the list of
// recently opened projects. It also owns the three small preview scenes and
// the views that render swatch thumbnails from them (the material ball, the
// light direction arrow, the object-style sample), and the scene of custom
// edge styles read at start-up from the folder "Custom Edges" of the plug-in
// documents folder (Documents/Kestrine/<product>).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/path_string.h"
#include "foundation/vec.h"

class GLViewContext;
class SceneX;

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

    // Makes the preview scenes and their views (material ball: kind 1,
    // direction arrow: kind 4, object style: kind 5), then reads the custom
    // edge styles. True; "bad allocation" when a scene or view cannot be made.
    bool createPreviewViews();
    // A new empty "UserEdgeStyles" scene in place of the old one, then every
    // entry of the "Custom Edges" folder (made when missing) to
    // importCustomEdge. False only when the scene cannot be made.
    bool loadUserEdgeStyles();
    // The paths of the "Custom Edges" entries in name order, "." and ".."
    // and other dot entries included; the folder is made when missing.
    void customEdgePaths(std::vector<std::string>& paths);
    // One custom edge file into the custom-edge scene, a bevel profile per
    // layer; files that cannot be read add nothing.
    void importCustomEdge(const char* path);

    void setAdvancedGLLighting(uint8_t on) { advancedGLLighting = on; }

    // Appends while fewer than ten are listed (the reader of RecentProject lines).
    void addRecentProject(const char* path);
    // The path goes first (taken out first when it is listed, comparing the
    // last 255 characters); the list keeps its first ten.
    void moveRecentProjectToFront(const char* path);
    void clearRecentProjects();
    int32_t recentProjectCount() const { return recent_.count; }
    const char* recentProject(int32_t i) const { return recent_[i].c_str(); }

    SceneX* customEdgeScene = nullptr;  // "UserEdgeStyles"; none until loaded
    GLViewContext* materialView = nullptr;
    SceneX* renderBalls = nullptr;  // the preview ball with "ballMtl"
    GLViewContext* directionView = nullptr;
    SceneX* directionScene = nullptr;
    GLViewContext* styleView = nullptr;
    SceneX* oStyleScene = nullptr;  // the preview object "oStyleObject"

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
