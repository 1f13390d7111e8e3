#include "warp/warp_scene.h"

#include "foundation/progress.h"
#include "geometry/poly_mesh.h"
#include "geometry/transform_value.h"
#include "objects/object_p.h"
#include "render/gl/texture_cache.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "render/records/shading_sample.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/busy_cursor.h"
#include "warp/warp_deformers.h"
#include "warp/warp_scene_context.h"
#include "warp/warp_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kReferenceGrid[] = "WobbetRef";
const char kWarpedGrid[] = "Wobbet";
const char kShadowCatcher[] = "WobbetShad";
const char kFrontMaterial[] = "Wobbet_Material";
const char kBackMaterial[] = "Wobbet_BackMaterial";
const char kShadowMaterial[] = "WobbetShad_Material";

// "|ExtMap" + part + serial: the media names of one effect instance.
struct MediaName {
    char text[256];
    MediaName(const char* part, int32_t serial) { MediaLibrary::instanceMediaName(text, sizeof text, part, serial); }
    operator const char*() const { return text; }
};

SceneX* sceneOrCurrent(SceneX* scene, WarpSceneContext* context)
{
    if (scene)
        return scene;
    return context ? context->currentScene() : nullptr;
}

// The renderer loads the map's texture anew on its next draw.
void dropMapTexture(SceneX& scene, const char* name)
{
    if (auto* map = dynamic_cast<ImageMap*>(scene.findImageMap(name)))
        GLTextureCache::dropTexture(map);
}

// A new primitive of the scene through the document's object commands,
// neither placed nor selected; without a document, the same made here.
void newPrimitive(SceneX& scene, WarpSceneContext* context)
{
    if (context) {
        context->newPrimitive(scene);
        return;
    }
    BusyCursor busy(true);
    createDefaultPrimitive(scene);
    restoreArrowCursor();
}

ObjectP* findGrid(SceneX& scene, const char* name)
{
    return dynamic_cast<ObjectP*>(scene.findObject(name));
}

void deleteGrid(SceneX& scene, const char* name)
{
    if (NamedObject* object = scene.findObject(name))
        scene.destroyChild(object);
}

MaterialX* findOrCreateMaterial(SceneX& scene, const char* name)
{
    if (auto* material = dynamic_cast<MaterialX*>(scene.findMaterial(name)))
        return material;
    return new MaterialX(&scene, name);
}

// The scene's image map of that name, made when missing with an image file of
// the same name as its path (a "|" path is never looked for on disk).
ImageMap* ensureImageMap(SceneX& scene, const char* name)
{
    if (auto* map = dynamic_cast<ImageMap*>(scene.findImageMap(name)))
        return map;
    auto* map = new ImageMap(&scene, name);
    map->setImageFile(name);
    map->setThumbnail(nullptr, true);
    return map;
}

void setChannel(MaterialX& material, int32_t channel, bool on)
{
    if (on)
        material.channelFlags |= channel;
    else
        material.channelFlags &= ~channel;
}

// The grid's placement: the plane is made centred on its own origin, so it
// is shifted by the asymmetry of its extents, and pivots about TransCenter.
void placeWarpedGrid(ObjectP& grid, const WarpUnit& unit)
{
    const double dx = unit.SizeLeft - grid.primVal1() / 2.0;
    const double dy = unit.SizeBottom - grid.primVal2() / 2.0;
    TransformValue placement("trs", "xyz");
    placement.setOrigin(Vec3(unit.TransCenter.x + dx, unit.TransCenter.y + dy, unit.TransCenter.z));
    placement.setTranslate(Vec3(unit.TransPos.x - dx, unit.TransPos.y - dy, unit.TransPos.z));
    placement.setRotate(unit.TransRot);
    placement.setAxisOrder(unit.RotOrder);
    placement.setScale(unit.TransScale);
    grid.localTransform() = placement;
    grid.hideFrontFaces = unit.CullFront ? 1 : 0;
    grid.hideBackFaces = unit.CullBack ? 1 : 0;
}

// The material style of the rendering style (lines drawn procedurally),
// with SolidWithLines plain when no line family is shown.
void applyRenderingStyle(MaterialX& material, const WarpUnit& unit)
{
    switch (unit.RenderingStyle) {
    case kRenderSolid:
        material.style = STANDARD;
        material.setDiffuse(unit.FillColor);
        break;
    case kRenderSolidWithLines:
        material.style = GRID_SOLID_WITH_LINES;
        break;
    case kRenderWireframe:
    case kRenderFilledWireframe:
        material.style = GRID_WIREFRAME;
        break;
    case kRenderHiddenLine:
    case kRenderFilledHiddenLine:
        material.style = GRID_HIDDENLINE;
        break;
    default:
        break;
    }
    if (unit.RenderingStyle == kRenderSolidWithLines && unit.LinesVisible == kLinesNone) {
        material.style = STANDARD;
        material.setDiffuse(unit.FillColor);
    }
}

// The pattern's keyword-less fields, in texture units of a W x H plane.
void applyGridLines(MaterialX& material, const WarpUnit& unit, double W, double H)
{
    MaterialShadingBlock& s = material.shading;
    s.lineLayout = unit.LineLayout;
    material.setLineWidth(unit.LineWidth.x / W);
    material.setLineWidth2(unit.LineWidth.y / W);
    if (unit.LineLayout == kLayoutCircle || unit.LineLayout == kLayoutSquare ||
        unit.LineLayout == kLayoutTriangle) {
        s.lineSpacing[0] = unit.LineSpacing.x / W;
        s.lineSpacing[1] = unit.LineSpacing.y;
        s.linePhase[0] = 0.01 * unit.LinePhaseShift.x;
        s.linePhase[1] = 0.01 * unit.LinePhaseShift.y;
    } else {
        s.lineSpacing[0] = unit.LineSpacing.y / W;
        s.lineSpacing[1] = unit.LineSpacing.x / H;
        s.linePhase[0] = 0.01 * unit.LinePhaseShift.y;
        s.linePhase[1] = 0.01 * unit.LinePhaseShift.x;
    }
    s.lineScale = 1.0 / W;
    s.lineFrequency[0] = 1.0 / s.lineSpacing[0];
    s.lineFrequency[1] = 1.0 / s.lineSpacing[1];
    s.lineCenter[0] = (unit.SizeBottom + unit.LineCenter.y) / H;
    s.lineCenter[1] = (unit.SizeLeft + unit.LineCenter.x) / W;
    s.lineRotation = unit.LineRotation;
    s.showULines = unit.LinesVisible == kLinesAll || unit.LinesVisible == kLinesU;
    s.showVLines = unit.LinesVisible == kLinesAll || unit.LinesVisible == kLinesV;
    s.clipLinesWithAlpha = unit.LinesVisible == kLinesNone ? 1 : unit.ClipLinesWithAlpha;
    s.linesOverlaySurfaces = unit.LinesOverlaySurfaces;
    s.mapAspect = unit.mapAspect;
    s.inverseMapAspect = 1.0 / unit.mapAspect;
    s.linesAreGlassy = unit.LinesAreGlassy;
    s.fillsAreGlassy = unit.FillsAreGlassy;
    if (unit.RenderingStyle == kRenderWireframe || unit.RenderingStyle == kRenderHiddenLine) {
        material.setHiddenFillColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        s.fillsAreGlassy = 0;
    } else {
        material.setHiddenFillColor(unit.FillColor);
    }
}

// Unlit, without highlights; a plain solid is drawn as it is.
void applyUnlitShading(MaterialX& material)
{
    material.setSpecular(0.0, 0.0);
    material.lightingOn = 0;
    if (material.style == STANDARD)
        material.style = ABSOLUTE;
}

void applyShading(MaterialX& material, const WarpUnit& unit)
{
    switch (unit.RenderingShading) {
    case kShadingAbsolute:
        applyUnlitShading(material);
        break;
    case kShadingShaded:
        material.setSpecular(0.0, 0.0);
        material.lightingOn = 1;
        break;
    case kShadingHighlights:
        material.setSpecular(unit.SpecularSharpness, unit.SpecularBrightness);
        material.lightingOn = 1;
        break;
    default:
        break;
    }
}

// Takes every host map of that name out of the media library; the textures
// stay with their owner.
void removeHostMaps(const char* name)
{
    while (MediaLibrary::findHostMap(name))
        MediaLibrary::removeHostMap(name);
}

// A baked texture's longest side: a plane of 100000-pixel edges would ask
// for gigabytes, and the draft frame shows no more.
constexpr double kMaxBakeSide = 2048.0;

// The texels of a bake along one side of the plane, side pixels of the frame
// long: two pixels each, so that every texel centre keeps its place against
// the pixels the plane covers, however long the side; an odd side's last
// texel reaches a pixel past the plane. A side of one texel, or of more than
// kMaxBakeSide, spreads its texels over exactly the plane.
struct BakeAxis {
    int32_t texels = 1;
    double step = 1.0;   // texture space per texel
    double reach = 1.0;  // texture space the texels span, from 0
};

BakeAxis bakeAxis(double side)
{
    const double half = std::ceil(side / 2.0);
    BakeAxis axis;
    if (!(half > 1.0))
        return axis;
    if (half > kMaxBakeSide) {
        axis.texels = static_cast<int32_t>(kMaxBakeSide);
        axis.step = 1.0 / kMaxBakeSide;
        return axis;
    }
    axis.texels = static_cast<int32_t>(half);
    axis.step = 2.0 / side;
    axis.reach = 2.0 * half / side;
    return axis;
}

// A shaded channel as a byte, truncated: the value meant, which the
// shading's float sums can miss by a rounding step (an opaque line over an
// opaque fill sums to 1 - 2^-24), so a value that close under a level counts
// as that level instead of losing it (alpha 254 in an opaque sheet).
uint8_t bakedByte(float v)
{
    const float level = v * 255.0f + 1.0f / 1024.0f;
    return level >= 255.0f ? 255 : level > 0.0f ? static_cast<uint8_t>(level) : 0;
}

// The material shaded unlit into a picture of the two axes' texels: texel
// (c, r) is the mean over its own rectangle of texture space (of the colour
// map, the part on the plane). The last bake's picture (taken over) is
// written over when it has that size, since every texel is written.
ImageBuffer* bakeMaterial(MaterialX& material, const char* name, const BakeAxis& across, const BakeAxis& down,
                          ImageBuffer* last)
{
    const int32_t w = across.texels, h = down.texels;
    ImageBuffer* image = last;
    if (!image || image->width != w || image->height != h || image->layout != RGBA8 || !image->pixels ||
        !image->pixels->data) {
        delete last;
        image = new ImageBuffer(w, h, 4, 8, name);
    } else {
        std::snprintf(image->path, sizeof image->path, "%s", name);
        image->name[0] = 0;
    }
    const double du = across.step, dv = down.step;
    PixelArray& pixels = *image->pixels;
    ShadingSample sample;
    ColorRGBA colour;
    // The colour map's samples of the texels come a row at a time (still
    // media, as the shading below asks for them); the grid goes on any way out.
    struct GridScope {
        ImageMap* map;
        ~GridScope()
        {
            if (map)
                map->endFootprintGrid();
        }
    } grid{material.colorMap()};
    if (grid.map && !grid.map->beginFootprintGrid(w, h, du, dv, -2.0))
        grid.map = nullptr;
    for (int32_t r = 0; r < h; ++r) {
        // The host hears of the bake row by row; an abort waits for the renderers.
        reportProgress(0, 0);
        for (int32_t c = 0; c < w; ++c) {
            sample.footprintMin = Vec3(c * du, r * dv, 0.0);
            sample.footprintMax = Vec3((c + 1) * du, (r + 1) * dv, 0.0);
            material.shade(colour, sample, true, true, false);
            const uint8_t bytes[4] = {bakedByte(colour.r), bakedByte(colour.g), bakedByte(colour.b),
                                      bakedByte(colour.a)};
            pixels.storeClamped(c, r, bytes);
        }
    }
    return image;
}

// Bakes the material into the slot's texture when it is empty or marked,
// registers it as a host map the library does not own, and points the
// material's colour map at it.
void bakeDraftTexture(SceneX& scene, MaterialX& material, const char* name, SummedAreaTexture*& slot,
                      uint8_t& rebuild, double W, double H, double pixelAspect)
{
    if (!slot || rebuild) {
        removeHostMaps(name);
        ImageBuffer* last = slot ? slot->keptImage : nullptr;
        if (slot)
            slot->keptImage = nullptr;
        delete slot;
        slot = nullptr;
        // A unit of the plane is a pixel down and 1 / pixel aspect of one
        // across: texels square in pixels, as at aspect 1, keep OpenGL
        // magnifying the bake both ways instead of taking a smaller level
        // (half the detail down) or stretching texels twice as wide.
        const double aspect = pixelAspect > 0.0 && std::isfinite(pixelAspect) ? pixelAspect : 1.0;
        const BakeAxis across = bakeAxis(W / aspect), down = bakeAxis(H);
        ImageBuffer* image = bakeMaterial(material, name, across, down, last);
        rebuild = 0;
        slot = new SummedAreaTexture(image, name, true, false);
        MediaLibrary::registerHostMap(slot, 0);
        // The baked colour is premultiplied: its texture keeps the alpha.
        // The plane's texture space ends where the texels past it begin.
        ImageMap* map = ensureImageMap(scene, name);
        map->premultiply = 1;
        map->setDomain(0.0, 0.0, across.reach, down.reach);
        dropMapTexture(scene, name);
    }
    setChannel(material, kChannelColorMap, true);
    material.setColorMap(name);
}

// Best quality samples the layer maps themselves: the baked textures go, and
// the renderer forgets the textures of the draft and reflection maps.
void dropDraftTextures(SceneX& scene, WarpUnit& unit, const char* front, const char* back, const char* reflection)
{
    // The cache finds a map's texture through its media: drop it first.
    for (const char* name : {front, back, reflection})
        dropMapTexture(scene, name);
    removeHostMaps(front);
    removeHostMaps(back);
    delete unit.draftColorTexture;
    unit.draftColorTexture = nullptr;
    delete unit.draftBackTexture;
    unit.draftBackTexture = nullptr;
}

int32_t wholeChoice(double divisions)
{
    return divisions >= 0.0 && divisions < 100.0 ? static_cast<int32_t>(divisions) : 0;
}

// ---- the steps of buildWarpScene ----------------------------------------------

// The names of one instance's media in the warped scene.
struct WarpMediaNames {
    MediaName colour, back, reflection, draftFront, draftBack;
    explicit WarpMediaNames(int32_t serial)
        : colour("WarpMedia", serial), back("WarpBackMedia", serial), reflection("WarpReflectionMedia", serial),
          draftFront("DraftWarpMedia", serial), draftBack("DraftBackWarpMedia", serial)
    {
    }
};

// The reference and warped grids of the plane, made anew when one is missing
// or the unit asks for it, and the warped one placed. False when a grid
// cannot be made.
bool ensureWarpGrids(SceneX& scene, WarpUnit& unit, bool draft, double draftStep, double bestStep,
                     WarpSceneContext* context, ObjectP*& reference, ObjectP*& warped)
{
    reference = findGrid(scene, kReferenceGrid);
    warped = findGrid(scene, kWarpedGrid);
    if (!reference || !warped || unit.rebuildGrids) {
        deleteGrid(scene, kReferenceGrid);
        reference = createWarpGrid(kReferenceGrid, unit.SizeLeft, unit.SizeRight, unit.SizeTop, unit.SizeBottom,
                                   draft, draftStep, bestStep, &scene, context);
        if (!reference)
            return false;
        reference->setFlags(true, TransformNode::kDisabled);
        deleteGrid(scene, kWarpedGrid);
        warped = createWarpGrid(kWarpedGrid, unit.SizeLeft, unit.SizeRight, unit.SizeTop, unit.SizeBottom, draft,
                                draftStep, bestStep, &scene, context);
        if (!warped)
            return false;
    }
    unit.rebuildGrids = 0;
    reference->opacity = 0.0;
    placeWarpedGrid(*warped, unit);
    return true;
}

// The front material: line colours, style, grid lines and colour map, unlit
// until the shading step.
MaterialX& setUpFrontMaterial(SceneX& scene, WarpUnit& unit, const WarpMediaNames& names, double W, double H)
{
    MaterialX& front = *findOrCreateMaterial(scene, kFrontMaterial);
    front.setDefaults();
    front.setDiffuse(unit.LineUColor);
    front.setSecondaryColor(unit.LineVColor);
    front.setReflectivity(unit.Reflectivity);
    applyRenderingStyle(front, unit);
    if (unit.LinesVisible == kLinesNone)
        front.setDiffuse(unit.FillColor);
    applyUnlitShading(front);
    front.setUseHiddenFillMaterial(1);

    unit.mapAspect = W / H;
    applyGridLines(front, unit, W, H);

    if (unit.hasColorMap)
        ensureImageMap(scene, names.colour);
    setChannel(front, kChannelColorMap, unit.hasColorMap);
    front.setColorMap(names.colour);
    front.setTransparency(unit.hasColorMap && unit.RenderingStyle == kRenderSolid ? 1.0 - unit.FillColor.a : 0.0);
    std::memset(front.warpOptions, 1, sizeof front.warpOptions);
    setChannel(front, kChannelReflectionMap, false);
    return front;
}

// The back material: the front's, with the back colour map.
MaterialX& setUpBackMaterial(SceneX& scene, const WarpUnit& unit, const WarpMediaNames& names,
                             const MaterialX& front, ObjectP& warped)
{
    MaterialX& back = *findOrCreateMaterial(scene, kBackMaterial);
    back.assign(front);
    warped.useBackMaterials = unit.hasBackColorMap ? 1 : 0;
    if (unit.hasBackColorMap)
        ensureImageMap(scene, names.back);
    setChannel(back, kChannelColorMap, unit.hasBackColorMap);
    back.setColorMap(names.back);
    return back;
}

// After the bake: the rendering style and shading, which the back takes from
// the front, and the reflection map on both sides. A draft samples its baked
// colour as it is.
void finishWarpMaterials(SceneX& scene, const WarpUnit& unit, const WarpMediaNames& names, bool draft,
                         MaterialX& front, MaterialX& back)
{
    applyRenderingStyle(front, unit);
    applyShading(front, unit);
    back.style = front.style;
    back.setDiffuse(front.diffuse());
    back.setSecondaryColor(front.secondaryColor());
    back.lightingOn = front.lightingOn;
    back.setSpecular(front.specularLevel, front.shininess);

    if (unit.hasReflectionMap)
        ensureImageMap(scene, names.reflection);
    const bool reflecting = unit.hasReflectionMap && unit.Reflectivity > 0.0;
    for (MaterialX* material : {&front, &back}) {
        setChannel(*material, kChannelReflectionMap, reflecting);
        material->setReflectionMap(names.reflection);
        if (draft)
            material->setDiffuse(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

// The materials of both sides of the warped grid; a draft bakes them into
// textures, best quality drops the baked ones.
void setUpWarpMaterials(SceneX& scene, WarpUnit& unit, const WarpMediaNames& names, bool draft, ObjectP& warped,
                        double W, double H)
{
    MaterialX& front = setUpFrontMaterial(scene, unit, names, W, H);
    warped.setSlotMaterial(0, kFrontMaterial, 1);
    MaterialX& back = setUpBackMaterial(scene, unit, names, front, warped);
    warped.setSlotMaterial(0, kBackMaterial, 0);

    if (draft) {
        bakeDraftTexture(scene, front, names.draftFront, unit.draftColorTexture, unit.rebuildDraftColorTexture, W,
                         H, unit.pixelAspect);
        if (unit.hasBackColorMap)
            bakeDraftTexture(scene, back, names.draftBack, unit.draftBackTexture, unit.rebuildDraftBackTexture, W,
                             H, unit.pixelAspect);
    } else {
        dropDraftTextures(scene, unit, names.draftFront, names.draftBack, names.reflection);
    }
    finishWarpMaterials(scene, unit, names, draft, front, back);
}

// The shadow catcher made anew when the unit has one; false when it cannot be
// made.
bool rebuildShadowCatcher(SceneX& scene, const WarpUnit& unit, bool draft, double draftStep, double bestStep,
                          WarpSceneContext* context)
{
    deleteGrid(scene, kShadowCatcher);
    if (!unit.shadowCatcherOn)
        return true;
    ObjectP* catcher = createWarpGrid(kShadowCatcher, unit.shadowCatcherWidth / 2.0, unit.shadowCatcherWidth / 2.0,
                                      unit.shadowCatcherHeight / 2.0, unit.shadowCatcherHeight / 2.0, draft,
                                      draftStep, bestStep, &scene, context);
    if (!catcher)
        return false;
    catcher->localTransform() = unit.shadowCatcherTransform;
    MaterialX& material = *findOrCreateMaterial(scene, kShadowMaterial);
    material.setDefaults();
    material.style = SHADOW_CATCHER;
    catcher->setSlotMaterial(0, kShadowMaterial, 1);
    return true;
}

// The warped grid's vertices from the reference grid's, displaced by the
// displacement map, then bent by the unit's warps, smoothed and placed.
void deformWarpedGrid(WarpUnit& unit, ObjectP& warped, ObjectP& reference, bool draft)
{
    const int mode = draft ? 0 : 1;
    PolyMesh* warpedMesh = warped.mesh(mode);
    PolyMesh* referenceMesh = reference.mesh(mode);
    auto copyReference = [&] {
        if (!warpedMesh || !referenceMesh || warpedMesh->texCoordCount() != warpedMesh->vertexCount())
            return;
        const GrowArray<Vec3>& from = referenceMesh->vertices();
        for (int32_t i = 0; i < from.count; ++i)
            warpedMesh->setVertex(i, from[i]);
    };
    copyReference();
    if (unit.hasDisplacementMap && unit.displacementTexture) {
        displaceGrid(&reference, *unit.displacementTexture, unit.Displacement, unit.DisplacementOffset,
                     unit.DisplacementChannel, draft);
        copyReference();
        unit.rebuildGrids = 1;
    }

    GrowArray<Matrix4> cache;
    for (WarpInstance& warp : unit.warps)
        applyWarpInstance(unit, warp, &warped, &reference, draft, cache, false);

    warped.meshChanged();
    warped.updateMesh(mode);
    if (PolyMesh* mesh = warped.mesh(mode))
        mesh->smoothNormals(180.0, true);
    placeWarpedGrid(warped, unit);
}

}  // namespace

double gridStepForDetail(double choice)
{
    static const double kSteps[10] = {10,
                                      1,
                                      0.1,
                                      0.04,
                                      0.0222222222222222,
                                      0.0105263157894737,
                                      0.0051282051282051,
                                      0.0033898305084746,
                                      0.0025316455696202,
                                      0.002020202020202};
    const int32_t i = wholeChoice(choice);
    return i >= 1 && i <= 10 ? kSteps[i - 1] : 10.0;
}

ObjectP* createWarpGrid(const char* name, double left, double right, double top, double bottom, bool draft,
                        double draftStep, double bestStep, SceneX* scene, WarpSceneContext* context)
{
    scene = sceneOrCurrent(scene, context);
    if (!scene)
        return nullptr;
    const int32_t before = scene->objectCount();
    newPrimitive(*scene, context);
    if (scene->objectCount() <= before)
        return nullptr;
    auto* grid = dynamic_cast<ObjectP*>(scene->object(scene->objectCount() - 1));
    if (!grid)
        return nullptr;
    grid->setName(name);
    grid->setPrimitiveType(ObjectP::kPlane);
    grid->setPrimVal1(left + right);
    grid->setPrimVal2(top + bottom);
    grid->setFlatPreview(draftStep);
    grid->setFlatRender(bestStep);
    // The primitive was a sphere: the plane is generated anew.
    grid->markDirty(ObjectP::kRebuildPrimitive);
    grid->updateMesh(draft ? 0 : 1);
    return grid;
}

int displaceGrid(ObjectP* referenceGrid, SummedAreaTexture& texture, double amount, double offset, int32_t channel,
                 bool draft)
{
    PolyMesh* mesh = referenceGrid ? referenceGrid->mesh(draft ? 0 : 1) : nullptr;
    if (!mesh || amount == 0.0)
        return 0;
    const int32_t count = mesh->vertexCount();
    if (mesh->texCoordCount() != count)
        return -1;
    const double Wt = texture.width, Ht = texture.height;
    const GrowArray<Vec3>& uv = mesh->texCoords();
    for (int32_t i = 0; i < count; ++i) {
        const double x = Wt * uv[i].x, y = Ht * uv[i].y;
        ColorRGBA c = ColorRGBA::zero();
        texture.sampleArea(x, y, x, y, &c);
        double value;
        switch (channel) {
        case kChannelRGB: value = (double(c.b) + double(c.g) + double(c.r)) * 0.3333333333; break;
        case kChannelR: value = c.r; break;
        case kChannelG: value = c.g; break;
        case kChannelB: value = c.b; break;
        case kChannelA: value = c.a; break;
        default: value = 0.0; break;
        }
        Vec3 v = mesh->vertex(i);
        v.z = v.z + amount * value + offset;
        mesh->setVertex(i, v);
    }
    return 0;
}

void showWarpHighlights(const WarpUnit& unit, bool shown, SceneX* scene, WarpSceneContext* context)
{
    scene = sceneOrCurrent(scene, context);
    if (!scene)
        return;
    for (const char* name : {kFrontMaterial, kBackMaterial})
        if (auto* material = dynamic_cast<MaterialX*>(scene->findMaterial(name))) {
            if (shown)
                applyShading(*material, unit);
            else
                material->setSpecular(0.0, 0.0);
        }
}

Vec3 warpObjectCenter(const TransformValue& transform, SceneX* scene, WarpSceneContext* context)
{
    scene = sceneOrCurrent(scene, context);
    ObjectP* grid = scene ? findGrid(*scene, kWarpedGrid) : nullptr;
    if (!grid)
        return Vec3(0.0, 0.0, 0.0);
    grid->localTransform() = transform;
    const Box3 box = grid->worldBoundsOfMode(1);
    return Vec3((box.x.min + box.x.max) / 2.0, (box.y.min + box.y.max) / 2.0, (box.z.min + box.z.max) / 2.0);
}

int buildWarpScene(WarpUnit& unit, bool draft, int32_t serial, SceneX* sceneArg, WarpSceneContext* context)
{
    SceneX* const scenePtr = sceneOrCurrent(sceneArg, context);
    if (!scenePtr)
        return -1;
    SceneX& scene = *scenePtr;
    const double draftStep = gridStepForDetail(unit.DraftGeometryDivisions);
    const double bestStep = gridStepForDetail(unit.BestGeometryDivisions);
    const double W = unit.SizeLeft + unit.SizeRight;
    const double H = unit.SizeTop + unit.SizeBottom;
    const WarpMediaNames names(serial);

    // The bake and the texture drops work on the document's offscreen context.
    if (context)
        context->makeOffscreenCurrent();

    // A plane without area shows nothing and must not divide by its sides.
    const bool drawable = W > 0.0 && H > 0.0 && std::isfinite(W) && std::isfinite(H);
    ObjectP* reference = nullptr;
    ObjectP* warped = nullptr;
    if (!drawable) {
        deleteGrid(scene, kReferenceGrid);
        deleteGrid(scene, kWarpedGrid);
        unit.rebuildGrids = 1;
    } else if (!ensureWarpGrids(scene, unit, draft, draftStep, bestStep, context, reference, warped)) {
        return -1;
    }

    if (drawable)
        setUpWarpMaterials(scene, unit, names, draft, *warped, W, H);
    else if (!draft)
        dropDraftTextures(scene, unit, names.draftFront, names.draftBack, names.reflection);
    // Nothing stays registered under the name of an empty slot, so the
    // textures an assignment took out of the slots are listed nowhere.
    if (!unit.draftColorTexture)
        removeHostMaps(names.draftFront);
    if (!unit.draftBackTexture)
        removeHostMaps(names.draftBack);
    unit.releaseRetiredTextures();

    if (!rebuildShadowCatcher(scene, unit, draft, draftStep, bestStep, context))
        return -1;
    if (drawable)
        deformWarpedGrid(unit, *warped, *reference, draft);
    return 0;
}
