/*
 * Renders in a fixed order: the enabled objects' bounds, a shadow map for the casting lights, the
 * picture tile by tile, then an optional blur. The picture and the translucent shadow pass work
 * alike: prepareRenderRecords fills an array for a tile's triangles, and sampleShading reads it
 * with a context taken from the camera. During a call the lights carry temporary maps and the
 * scene a temporary camera, which stack guards take back on an early return too. The previews wrap
 * the same render with fixed sizes, and their backdrops are the only static state held here.
 */
#include "document/render_to_image.h"

#include "document/sample_shading.h"
#include "foundation/progress.h"
#include "objects/object_base.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "render/records/shadow_map.h"
#include "render/software/tile_renderer.h"
#include "render/software/visibility_tile.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap_images.h"
#include "ui/busy_cursor.h"

#include <cmath>
#include <memory>

// Sections: settings and sample context; the guards that leave nothing
// behind; shadow maps; the scene render; previews.

namespace {

// Two surfaces closer together than this count as one, as no depth between them could tell lit
// from shadowed.
constexpr double kLeastDepthGap = 1e-11;
constexpr double kFlatView = 1e-6;  // a light view this thin for its size has no area

// Indexed by the values of PreviewBackdrop, 0 to 2, without a range check, so a new kind needs a
// longer array.
ImageBuffer* gBackdrops[3] = {nullptr, nullptr, nullptr};

// The sample context of a render: the drawing camera's eye point and matrix.
ShadingSample sampleContextFor(CameraBase* camera)
{
    // Just the fields shared by a whole pass are set here; sampleShading copies the context and
    // fills in the rest for each surface it shades.
    ShadingSample s;
    s.cameraMatrix = camera->worldMatrix();
    s.viewPoint = s.cameraMatrix.origin();
    return s;
}

// Takes every light's shadow map back when the render ends, however it ends.
class LightMapsGuard {
public:
    explicit LightMapsGuard(SceneX* scene) : scene_(scene) {}
    ~LightMapsGuard()
    {
        // Goes over disabled lights too, and clears the pointer after the delete so that no light
        // is left with a dangling map.
        for (int32_t i = 0; i < scene_->lightCount(); ++i) {
            auto* light = static_cast<LightX*>(scene_->light(i));
            delete light->shadowMap();
            light->setShadowMap(nullptr);
        }
    }
    LightMapsGuard(const LightMapsGuard&) = delete;
    LightMapsGuard& operator=(const LightMapsGuard&) = delete;

private:
    SceneX* scene_;
};

// The temporary camera of a shadow pass, taken out of the scene again.
class ShadowCamera {
public:
    ShadowCamera(SceneX* scene, const Matrix4& placement) : scene_(scene)
    {
        // The camera is a real child of the scene while the pass runs, so the scene has to outlive
        // this object, which destroys it through the scene.
        camera_ = new CameraX(scene, "shadowmapLight");
        camera_->setMode(CameraBase::TRANSFORM);
        camera_->localTransform().setMatrix(placement);
    }
    ~ShadowCamera() { scene_->destroyChild(camera_); }
    ShadowCamera(const ShadowCamera&) = delete;
    ShadowCamera& operator=(const ShadowCamera&) = delete;
    CameraX* operator->() const { return camera_; }
    CameraX* get() const { return camera_; }

private:
    SceneX* scene_;
    CameraX* camera_;
};

// The settings of a shadow pass: one subpixel a pixel over a square of side n,
// every surface kept.
RenderSettings shadowPassSettings(int32_t n)
{
    RenderSettings s;
    s.flags = 2;
    s.width = s.height = n;
    s.resolution = 0;
    s.dpi = 72.0;
    s.channels = 4;
    s.bitsPerChannel = 8;
    s.antiAliasGrid = 1;
    s.tileArea = 10000;
    s.straightAlpha = 1;
    // A map pixel needs the surface behind the first one, which an opaque
    // first surface would otherwise drop from the list.
    s.occlusion = 0;
    return s;
}

}  // namespace

TileSettings tileSettingsOf(const RenderSettings& settings)
{
    // Channels, alpha form, shadows and blur are left out because renderSceneToImage handles them
    // itself. A new setting that the tile renderer should follow must be copied here, or it keeps
    // its default in both the picture and the shadow passes.
    TileSettings t;
    t.width = settings.width;
    t.height = settings.height;
    t.grid = settings.antiAliasGrid;
    t.tileArea = settings.tileArea;
    t.occlusion = settings.occlusion;
    t.meshMode = settings.meshMode;
    t.pixelAspect = settings.pixelAspect;
    t.aspectOverride = settings.aspectOverride;
    t.selectedOnly = settings.selectedOnly;
    return t;
}

// ---------------------------------------------------------------------------
// Shadow maps

ShadowMap* renderShadowMap(SceneX* scene, LightX* light, const RenderSettings& settings)
{
    // Places a temporary camera at the light, renders the scene from there at one cell a pixel,
    // and stores for each usable pixel a depth between the first two surfaces. Of the caller's
    // settings it reads just the map size and the translucency flag; the rest come from
    // shadowPassSettings.
    if (!scene || !light || (light->lightType() != LightBase::DIRECTIONAL && light->lightType() != LightBase::SPOT))
        return nullptr;
    const int32_t n = settings.shadowMapSize;
    if (n < 1)
        return nullptr;
    const bool directional = light->lightType() == LightBase::DIRECTIONAL;

    Matrix4 lightFrame = light->worldMatrix();
    // With the translation cleared, the inverse turns world points into the light's axes about the
    // world origin. The light's position is dropped because a directional view is placed by the
    // scene's box instead.
    lightFrame.m[12] = lightFrame.m[13] = lightFrame.m[14] = 0.0;
    lightFrame = lightFrame.inverse();

    Matrix4 cameraMatrix = light->worldMatrix();
    double w = 0.0, h = 0.0, r = 0.0, pad = 0.0;
    if (directional) {
        Range xs, ys, zs;
        for (int32_t i = 0; i < scene->objectCount(); ++i) {
            auto* object = static_cast<ObjectBase*>(scene->object(i));
            if (!object->isActive())
                continue;
            // An empty local box would come out of the world transform as a huge one.
            const Box3 local = object->localBounds(1);
            if (local.x.isEmpty() || local.y.isEmpty() || local.z.isEmpty())
                continue;
            const Box3 box = object->worldBoundsOfMode(1);
            // The three bits of c pick the corner: c = 5 takes x.max, y.min and z.max. All eight
            // are needed, since after the turn into the light's axes any of them can be the
            // outermost.
            for (int32_t c = 0; c < 8; ++c) {
                const Vec3 corner((c & 1) ? box.x.max : box.x.min, (c & 2) ? box.y.max : box.y.min,
                                  (c & 4) ? box.z.max : box.z.min);
                const Vec3 p = lightFrame.transformPoint(corner);
                xs.include(p.x);
                ys.include(p.y);
                zs.include(p.z);
            }
        }
        w = xs.max - xs.min;
        h = ys.max - ys.min;
        // Nothing lit, or a view of no width or height (next to the other
        // side, as rounding leaves an edge-on view a trace of one): no map.
        const double side = w > h ? w : h;
        // The negated comparisons also refuse a width that is not a number: w > h is then false,
        // side becomes h, and the test on w still fails. A side of 100 needs the other to exceed
        // 0.0001.
        if (xs.isEmpty() || ys.isEmpty() || !std::isfinite(side) || !std::isfinite(zs.max - zs.min) ||
            !(w > side * kFlatView) || !(h > side * kFlatView))
            return nullptr;
        r = 1.05 * (zs.max - zs.min);
        pad = 0.05 * (zs.max - zs.min);
        // Centres the box on the view axis and puts its near face a distance pad in front of the
        // camera, which looks down negative z. For depths -10 to 10, pad is 1 and r is 21: the box
        // runs from z = -1 to z = -21, between clip distances 0.5 and 43.
        lightFrame.m[12] = -(xs.min + w / 2.0);
        lightFrame.m[13] = -(ys.min + h / 2.0);
        lightFrame.m[14] = -(zs.max + pad);
        cameraMatrix = lightFrame.inverse();
    }

    double coneInner = 0.0, coneOuter = 0.0;
    light->coneAngles(&coneInner, &coneOuter);
    // The outer angle is half the field of view set below: 30 gives a view of 60 degrees. At 90 or
    // more no perspective view could hold the cone.
    if (!directional && !(coneOuter > 0.0 && coneOuter < 90.0))
        return nullptr;

    // The camera takes the light frame itself, so the box measured in that
    // frame fits its view.
    ShadowCamera camera(scene, cameraMatrix);
    camera->setEye(cameraMatrix.transformPoint(Vec3(0.0, 0.0, 0.0)));
    camera->setTarget(cameraMatrix.transformPoint(Vec3(0.0, 0.0, -1.0)));
    if (directional) {
        camera->setProjection(CameraBase::ORTHOGRAPHIC);
        camera->setOrthoWidth(w);
        camera->setAspect(w / h);
        camera->setScaleVertically(true);
        // Every caster of the box lies between the clip planes.
        camera->setClip(pad * 0.5, r * 2.0 + 1.0);
    } else {
        camera->setProjection(CameraBase::PERSPECTIVE);
        camera->setAspect(1.0);
        camera->setScaleVertically(false);
        camera->setAperture(1.0);
        camera->setFieldOfView(2.0 * coneOuter);
    }

    std::unique_ptr<ShadowMap> map(new ShadowMap(directional ? ShadowMap::kOrthographic : ShadowMap::kPerspective,
                                                 camera->worldMatrix(), n, n, light->shadowSoftness()));
    if (!directional)
        map->projectionScale = camera->lens() / camera->aperture();
    ShadowExtents extents;
    // For a spot light w, h and r are still 0, so all its extents are 0; a directional width of 40
    // gives -20 to 20.
    extents.xMin = -w / 2.0;
    extents.yMin = -h / 2.0;
    extents.zMin = 0.0;
    extents.xMax = w / 2.0;
    extents.yMax = h / 2.0;
    extents.zMax = r;
    map->setExtents(extents);

    const RenderSettings pass = shadowPassSettings(n);
    // Declared after the camera it draws through, so every return destroys the renderer first and
    // the camera later.
    std::unique_ptr<TileRenderer> renderer(new TileRenderer(scene, tileSettingsOf(pass), camera.get(), true));
    const ShadingSample context = sampleContextFor(camera.get());
    GrowArray<ShadingRecord> records;
    const int32_t tiles = renderer->tileCount();
    for (int32_t t = 0; t < tiles; ++t) {
        VisibilityTile* tile = renderer->tile(t);
        if (!tile)
            continue;
        if (settings.translucentShadows)
            prepareRenderRecords(*tile, records);
        for (int32_t y = tile->lastRow; y >= tile->firstRow; --y) {
            if (reportProgress(t, tiles))
                return nullptr;
            for (int32_t x = tile->firstColumn; x <= tile->lastColumn; ++x) {
                // With a grid of 1 a cell is a pixel, so x and y serve for both. The fragments of
                // a cell are linked from the nearest backwards.
                const Fragment* nearest = tile->cellAt(x, y);
                if (!nearest || x >= n || y >= n)
                    continue;
                double opacity = 1.0;
                if (settings.translucentShadows) {
                    // The surface that stops the light shadows by its own
                    // opacity; the resolved pixel's would count the surface
                    // that receives the shadow too.
                    SampleOutcome outcome;
                    sampleShading(*tile, tile->fragmentsAt(x, y), context, records, 0, true, outcome);
                    // Moves from the first surface to the one sampleShading named as stopping the
                    // light, so clear surfaces in front of it cast nothing. The pixel is left
                    // unwritten when no surface stops the light or nothing lies behind the one
                    // that does.
                    while (nearest && nearest->id != outcome.lightStop)
                        nearest = nearest->next;
                    if (outcome.lightStop == -1 || !nearest || !nearest->next)
                        continue;
                    opacity = outcome.lightStopAlpha;
                }
                const Fragment* behind = nearest->next;
                // Only the opaque path gets here, as the translucent one has already skipped
                // pixels with no surface behind.
                if (!behind) {
                    map->setDepth(x, y, 0.0, 1.0);
                    continue;
                }
                if (behind->depth - nearest->depth < kLeastDepthGap)
                    continue;
                // Halfway between the surfaces, the first stays on the lit side and the second
                // falls in shadow without a bias: depths 4 and 6 store 5.
                map->setDepth(x, y, (nearest->depth + behind->depth) / 2.0, opacity);
            }
        }
        renderer->releaseTile(t);
        if (reportProgress(0, 0))
            return nullptr;
    }
    const int32_t d = map->kernelSide();
    // Widens the written area by the softening kernel's side plus one, so pixels whose kernel
    // reaches written ones count as inside: side 3 turns 10 to 20 into 6 to 24. An empty range is
    // left alone, as widening its limits would make no sense.
    if (!map->writtenX.isEmpty()) {
        map->writtenX = Range(map->writtenX.min - (d + 1), map->writtenX.max + (d + 1));
        map->writtenY = Range(map->writtenY.min - (d + 1), map->writtenY.max + (d + 1));
    }
    return map.release();
}

// ---------------------------------------------------------------------------
// The scene render

ImageBuffer* renderSceneToImage(SceneX* scene, RenderSettings* settings, int32_t showBusyCursor, int32_t shadingMode)
{
    if (!scene || !settings)
        return nullptr;
    const TileSettings tileSettings = tileSettingsOf(*settings);
    // Has to come before the casts to int32_t and the image allocation below, which rely on the
    // sizes having been checked.
    if (TileRenderer::check(scene, tileSettings, nullptr) != TileRenderer::kSettingsOk)
        return nullptr;
    const int32_t width = int32_t(settings->width), height = int32_t(settings->height);
    std::unique_ptr<ImageBuffer> image(new ImageBuffer(width, height, settings->channels, settings->bitsPerChannel,
                                                       nullptr, 0, settings->pixelStorage != 0));

    BusyCursor cursor(false);
    auto step = [&] {
        if (showBusyCursor)
            cursor.step(1);
    };
    // Puts the arrow back on every way out, including the null returns of a stopped render.
    struct ArrowOnExit {
        bool on;
        ~ArrowOnExit()
        {
            if (on)
                restoreArrowCursor();
        }
    } arrow{showBusyCursor != 0};

    // Clears the stop state before the first reportProgress, so that a request left from an
    // earlier render does not end this one.
    setAbortState(0, 0);
    step();
    if (reportProgress(0, 0))
        return nullptr;
    for (int32_t i = 0; i < scene->objectCount(); ++i) {
        auto* object = static_cast<ObjectBase*>(scene->object(i));
        if (object->isEnabled())
            object->localBounds(1);
    }

    // Set up before the first map is made, so a stop halfway through the lights removes those
    // already there. It is also declared before the renderer, so the maps last as long as the
    // renderer does.
    LightMapsGuard maps(scene);
    const bool shadows = (settings->flags & RenderSettings::kRenderShadows) != 0;
    for (int32_t i = 0; i < scene->lightCount(); ++i) {
        step();
        auto* light = static_cast<LightX*>(scene->light(i));
        if (light->isEnabled()) {
            if (setupShadowMap(*light) != 0)
                return nullptr;
            // A map the light already carried is deleted here, as setting the pointer alone would
            // leak it.
            delete light->shadowMap();
            light->setShadowMap(nullptr);
            if (shadows && light->castsShadow()) {
                RenderSettings copy = *settings;
                copy.pixelAspect = 1.0f;
                // Null can mean a light view with nothing to draw, and the render goes on without
                // a map for that light, or a stop, which the reportProgress below picks up.
                light->setShadowMap(renderShadowMap(scene, light, copy));
            }
        }
        if (reportProgress(0, 0))
            return nullptr;
    }

    std::unique_ptr<TileRenderer> renderer(new TileRenderer(scene, tileSettings, nullptr, false));
    const ShadingSample context = sampleContextFor(renderer->camera());
    const int32_t grid = renderer->grid();
    GrowArray<ShadingRecord> records;
    const int32_t tiles = renderer->tileCount();
    for (int32_t t = 0; t < tiles; ++t) {
        step();
        VisibilityTile* tile = renderer->tile(t);
        if (!tile)
            continue;
        // The records belong to this tile's triangles and are overwritten for the next one, so the
        // pixels must be shaded before the loop moves on.
        prepareRenderRecords(*tile, records);
        for (int32_t y = tile->lastRow; y >= tile->firstRow; --y) {
            if (reportProgress(t, tiles))
                return nullptr;
            // Tiles can reach past the image. Rows run downwards, so this skips a row and does not
            // leave the loop: lower rows may still be inside.
            if (y >= height)
                continue;
            for (int32_t x = tile->firstColumn; x <= tile->lastColumn && x < width; ++x) {
                const FragmentGroup* groups = tile->fragmentsAt(x, y);
                if (!groups)
                    continue;
                SampleOutcome outcome;
                ColorRGBA c = sampleShading(*tile, groups, context, records, shadingMode, false, outcome);
                // The sample's colour is premultiplied, and dividing by alpha makes it straight:
                // red 0.25 at alpha 0.5 becomes 0.5. Alpha 0 is left out to avoid dividing by
                // zero, and alpha 1 would change nothing.
                if (settings->straightAlpha && c.a != 0.0f && c.a != 1.0f) {
                    c.r /= c.a;
                    c.g /= c.a;
                    c.b /= c.a;
                }
                image->pixels->setColor(x, y, c);
                if (image->valuePlane) {
                    // The pixel gets the least depth of its grid by grid cells; with a grid of 3,
                    // pixel column 2 looks at cell columns 6 to 8. If no cell holds a fragment,
                    // 0.0 is stored.
                    double nearest = 0.0;
                    bool found = false;
                    for (int32_t k = 0; k < grid; ++k)
                        for (int32_t j = 0; j < grid; ++j)
                            if (const Fragment* f = tile->cellAt(x * grid + j, y * grid + k))
                                if (!found || f->depth < nearest) {
                                    nearest = f->depth;
                                    found = true;
                                }
                    // Widened to 64 bits before the multiplication, so the index of a large image
                    // does not overflow.
                    image->valuePlane[int64_t(y) * width + x] = nearest;
                }
            }
        }
        renderer->releaseTile(t);
        if (reportProgress(t, tiles))
            return nullptr;
    }
    // Frees the tile data before the blur, which needs just the finished image.
    renderer.reset();

    if (settings->filterKind != 0)
        image->gaussianBlur(settings->filterWidth, 0);
    return image.release();
}

// ---------------------------------------------------------------------------
// Previews

void setPreviewBackdrop(PreviewBackdrop kind, ImageBuffer* image) { gBackdrops[int32_t(kind)] = image; }

ImageBuffer* previewBackdrop(PreviewBackdrop kind) { return gBackdrops[int32_t(kind)]; }

namespace {

// Renders a preview of the given size and finishes it: composited over the
// backdrop when one is named, rows turned top first. None when any step fails.
ImageBuffer* renderPreview(SceneX* scene, int32_t width, int32_t height, int32_t straightAlpha, int32_t shadingMode,
                           const PreviewBackdrop* backdrop)
{
    RenderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.straightAlpha = straightAlpha;
    std::unique_ptr<ImageBuffer> image(renderSceneToImage(scene, &settings, 0, shadingMode));
    if (!image)
        return nullptr;
    if (backdrop && image->compositeOver(previewBackdrop(*backdrop)) != 0)
        return nullptr;
    // Turned after compositing, so the backdrop is laid under the image while row 0 is still the
    // bottom.
    if (image->flipVertical() != 0)
        return nullptr;
    return image.release();
}

void enableLight(SceneX* scene, int32_t index, bool on)
{
    // The flag says disabled, hence the negation. An index past the last light is ignored, but a
    // negative one is not checked for.
    if (index < scene->lightCount())
        static_cast<LightX*>(scene->light(index))->setFlags(!on, TransformNode::kDisabled);
}

}  // namespace

ImageBuffer* renderMaterialSwatchImage(SceneX* scene)
{
    if (!scene)
        return nullptr;
    if (auto* ball = static_cast<MaterialX*>(scene->findMaterial("ballMtl"))) {
        // These changes stay in the preview scene after the call. That is why the last branch
        // switches light 2 on again: an earlier cartoon swatch may have left it off. Without a
        // "ballMtl" the scene is rendered as it is.
        if (ball->style == MATTE)
            return imageFromBitmap(BitmapResource{kMatteSwatchBitmap}).release();
        if (ball->style == SHADOW_CATCHER)
            return imageFromBitmap(BitmapResource{kShadowCatcherSwatchBitmap}).release();
        ball->setThickenSilhouette(0);
        if (ball->style == CARTOON)
            enableLight(scene, 2, false);
        else if (ball->style == WIREFRAME || ball->style == HIDDENLINE)
            ball->setLineWidth(1.0);
        else
            enableLight(scene, 2, true);
    }
    const PreviewBackdrop backdrop = PreviewBackdrop::kMaterial;
    return renderPreview(scene, 50, 50, 0, 1, &backdrop);
}

ImageBuffer* renderLightSwatchImage(SceneX* scene)
{
    const PreviewBackdrop backdrop = PreviewBackdrop::kLight;
    // The one preview rendered with straight alpha; the others composite or return premultiplied
    // colours.
    return scene ? renderPreview(scene, 50, 50, 1, 0, &backdrop) : nullptr;
}

ImageBuffer* renderLightDirectionImage(SceneX* scene)
{
    const PreviewBackdrop backdrop = PreviewBackdrop::kRound;
    return scene ? renderPreview(scene, 45, 45, 0, 0, &backdrop) : nullptr;
}

ImageBuffer* renderObjectStyleSwatchImage(SceneX* scene)
{
    // With no backdrop the alpha of the render is kept, and the caller has to lay the picture over
    // a background.
    return scene ? renderPreview(scene, 69, 78, 0, 1, nullptr) : nullptr;
}
