#pragma once
// The effect's settings record: WarpUnit, the whole per-instance settings of
// either plug-in, and WarpInstance, one of its three stacked warps. The
// unit's keyword lines are the body of the flattened sequence data and of
// every preset file.
//
// Field names are the keywords they are written under; enumerations are held
// as integer codes and written as words.

#include <cmath>
#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "geometry/transform_value.h"
#include "platform/host/host_api.h"

class SummedAreaTexture;

enum WarpStyle : int32_t {
    kStyleNone = 0,
    kBendFromCenter = 1,
    kBendOneSide = 2,
    kFoldFromCenter = 3,
    kFoldOneSide = 4,
    kTwistFromCenter = 5,
    kTwistOneSide = 6,
    kBulge = 7,
    kHump = 8,
    kFlatten = 9,
    kTaper = 10,
    kLinearWave = 11,
    kRadialWave = 12,
    kSpherify = 13,
    kSpherify800x600 = 14,
    kSpherifyCustom = 15,
};
enum WarpAxis : int32_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };
enum CameraMode : int32_t { kCameraOrbit = 0, kCameraHandheld = 1, kCameraLookAt = 2 };
enum LinesVisible : int32_t { kLinesAll = 0, kLinesU = 1, kLinesV = 2, kLinesNone = 3 };
enum LineLayout : int32_t { kLayoutGrid = 0, kLayoutCircle = 1, kLayoutSquare = 2, kLayoutTriangle = 3 };
enum RenderingStyle : int32_t {
    kRenderSolid = 0,
    kRenderSolidWithLines = 1,
    kRenderWireframe = 2,
    kRenderFilledWireframe = 3,
    kRenderHiddenLine = 4,
    kRenderFilledHiddenLine = 5,
};
enum RenderingShading : int32_t { kShadingAbsolute = 0, kShadingShaded = 1, kShadingHighlights = 2 };
enum GlobLoc : int32_t { kLocal = 0, kGlobal = 1 };
enum DisplacementChannel : int32_t { kChannelRGB = 0, kChannelR = 1, kChannelG = 2, kChannelB = 3, kChannelA = 4 };

// Names of the enumerations as written and read. A value outside a table is
// written with its value-0 name (for styles: anything but 1..15 is "None");
// a name outside a table reads as 0. Names compare exactly, case included.
const char* warpStyleName(int32_t value);
int32_t warpStyleFromName(const char* name);
const char* warpAxisName(int32_t value);
int32_t warpAxisFromName(const char* name);
const char* cameraModeName(int32_t value);
int32_t cameraModeFromName(const char* name);
const char* linesVisibleName(int32_t value);
int32_t linesVisibleFromName(const char* name);
const char* lineLayoutName(int32_t value);
int32_t lineLayoutFromName(const char* name);
const char* renderingStyleName(int32_t value);
int32_t renderingStyleFromName(const char* name);
const char* renderingShadingName(int32_t value);
int32_t renderingShadingFromName(const char* name);
const char* globLocName(int32_t value);
int32_t globLocFromName(const char* name);
const char* displacementChannelName(int32_t value);
int32_t displacementChannelFromName(const char* name);

class WarpInstance : public KeywordObject {
public:
    int32_t Style = kBendFromCenter;  // 0: the slot does nothing
    int32_t Axis = kAxisY;
    double Amount = 100.0;      // percent for most styles
    double Limits = 100.0;      // distance from the centre bounding the warp
    double Smoothing = 0.0;     // softening of the region's edges, a fraction
    double WaveLength = 100.0;
    double Propagation = 0.0;   // wave phase, in wave lengths
    Vec3 Center = Vec3(0.0, 0.0, 0.0);  // in the plane's object space
    double Direction = 0.0;     // degrees: the first angle of the axis rotation
    double Rotation = 0.0;      // degrees: the second one

    WarpInstance();
    WarpInstance(const WarpInstance& other);
    WarpInstance& operator=(const WarpInstance& other) { return assign(other); }
    WarpInstance& assign(const WarpInstance& other);

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "WarpInstance"; }
};

class WarpUnit : public KeywordObject {
public:
    uint8_t CullFront = 0;
    uint8_t CullBack = 0;
    uint8_t UseRippleControls = 0;
    int32_t NumWaves = 5;
    int32_t FadeWaves = 3;
    uint8_t ClipLinesWithAlpha = 0;
    uint8_t LinesOverlaySurfaces = 1;
    uint8_t LinesAreGlassy = 1;
    uint8_t FillsAreGlassy = 1;
    double SpherifyCustomWidth = 800.0;
    double SpherifyCustomHeight = 600.0;
    double ZClipNear = 0.0;
    double ZClipFar = 0.0;
    int32_t NumMotionBlurPasses = 4;
    uint8_t UseBackAlpha = 0;
    char RotOrder[4] = "xyz";  // Euler axis order of TransRot
    // The front ends set the placement before first use.
    Vec3 TransCenter = Vec3(0.0, 0.0, 0.0);
    Vec3 TransPos = Vec3(0.0, 0.0, 0.0);
    Vec3 TransRot = Vec3(0.0, 0.0, 0.0);
    Vec3 TransScale = Vec3(0.0, 0.0, 0.0);
    double SizeLeft = 200.0;
    double SizeRight = 200.0;
    double SizeTop = 150.0;
    double SizeBottom = 150.0;
    double DraftGeometryDivisions = 0.0;  // a whole number: the grid-detail choice
    double BestGeometryDivisions = 0.0;
    int32_t LinesVisible = kLinesAll;
    int32_t LineLayout = kLayoutGrid;
    Vec2 LineWidth = Vec2(3.0, 3.0);
    Vec2 LineSpacing = Vec2(50.0, 50.0);
    Vec2 LineCenter = Vec2(0.0, 0.0);
    Vec2 LinePhaseShift = Vec2(0.0, 0.0);  // percent of a spacing
    double LineRotation = 0.0;
    int32_t RenderingStyle = kRenderWireframe;
    int32_t RenderingShading = kShadingHighlights;
    ColorRGBA LineUColor = ColorRGBA(0.75f, 0.75f, 1.0f, 1.0f);
    ColorRGBA LineVColor = ColorRGBA(0.75f, 0.75f, 1.0f, 1.0f);
    ColorRGBA FillColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    uint8_t hasColorMap = 0;      // run-time: a colour map comes with this frame
    uint8_t hasBackColorMap = 0;  // run-time: a back-face colour map comes
    double Reflectivity = 0.0;
    double SpecularSharpness = 50.0;
    double SpecularBrightness = 100.0;
    double Displacement = 0.0;
    double DisplacementOffset = 0.0;  // added to every displaced vertex
    double DisplacementSmoothness = 0.0;
    int32_t DisplacementChannel = kChannelRGB;
    uint8_t DisplacementRemovePixels = 0;
    double DisplacementRemoveTolerance = 0.0;
    int32_t GlobLoc = kLocal;
    WarpInstance warps[3];  // applied in order
    uint8_t UseCompCamera = 0;
    uint8_t UseCompLights = 0;
    uint8_t ShowLights = 0;
    int32_t CameraMode = kCameraOrbit;
    double CameraLens = 50.0;
    double CameraTumbleLR = 0.0;
    double CameraTumbleUD = 0.0;
    double CameraDistance = 1500.0;
    Vec3 CameraTarget = Vec3(0.0, 0.0, 0.0);
    Vec3 CameraEye = Vec3(0.0, 0.0, 1500.0);
    double CameraRoll = 0.0;
    ColorRGBA Light1Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    double Light1Intensity = 100.0;
    double Light1Direction = 0.0;
    double Light1Elevation = 0.0;
    ColorRGBA Light2Color = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    double Light2Intensity = 100.0;
    double Light2Direction = 0.0;
    double Light2Elevation = 0.0;
    uint8_t shadowCatcherOn = 0;  // run-time: build the shadow-catcher plane
    int32_t shadowCatcherWidth = 0;   // set by the front end
    int32_t shadowCatcherHeight = 0;
    TransformValue shadowCatcherTransform = TransformValue("trs", "xyz");
    uint8_t mapsChanged = 0;      // run-time: a map parameter changed
    int32_t lastRenderTime = -100;  // host time of the last rendered frame
    SummedAreaTexture* draftColorTexture = nullptr;  // owned: baked front material
    uint8_t rebuildDraftColorTexture = 1;
    SummedAreaTexture* draftBackTexture = nullptr;  // owned: baked back material
    uint8_t rebuildDraftBackTexture = 1;
    uint8_t rebuildGrids = 1;
    double mapAspect = 1.0;  // width / height of the plane, kept by the builder
    double pixelAspect = 1.0;  // run-time: the frame's pixel aspect, set by the render road
    uint8_t hasReflectionMap = 0;
    uint8_t hasDisplacementMap = 0;
    SummedAreaTexture* displacementTexture = nullptr;  // the front end's, lent
    uint8_t writingFlattened = 0;  // set only while written into sequence data

    WarpUnit();
    // Constructs, then assigns.
    WarpUnit(const WarpUnit& other);
    WarpUnit& operator=(const WarpUnit& other) { return assign(other); }
    ~WarpUnit() override;

    // Copies every field except the shadow-catcher transform and size, and
    // never takes over the other unit's baked textures: this unit's two slots
    // are emptied and marked for a rebuild. The textures taken out of the
    // slots stay alive (the media library may still list them under their
    // draft names) until releaseRetiredTextures or this unit's destruction.
    WarpUnit& assign(const WarpUnit& other);
    // Frees the baked textures that assignments took out of the slots, with
    // their host-map entries. The unit's destruction frees its slots' textures
    // the same way, so the media library never lists a texture that is gone.
    void releaseRetiredTextures();
    int32_t retiredTextureCount() const { return retiredTextures.count; }

    // The bare keyword lines of the unit (no begin/end pair for the unit
    // itself), the warps as nested blocks; NumMotionBlurPasses only while
    // writingFlattened is set. Answers 0.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "WarpUnit"; }

private:
    GrowArray<SummedAreaTexture*> retiredTextures;

    void registerKeywords();
    void retire(SummedAreaTexture*& slot);
};

// Whether a setting moved far enough from the live record's to mark a
// rebuild; the front ends compare with it before setting the rebuild marks.
inline bool settingMoved(double a, double b)
{
    return std::fabs(a - b) >= 1e-6;
}

// Reads a unit's keyword lines from a host memory handle, from the offset on;
// a reader message is shown in the attention box. 0 (the end marker counts as
// success), -1 when the handle cannot be read, or the first non-zero result
// of the command reader.
int readWarpUnitFromHandle(PF_Handle handle, PF_HandleSize offset, WarpUnit& unit);
// Writes the unit's lines into the handle after the offset, with
// writingFlattened set meanwhile, and closes them with the end marker when the
// writing succeeded. 0 or the writer's error.
int writeWarpUnitToHandle(PF_Handle handle, PF_HandleSize offset, WarpUnit& unit);
