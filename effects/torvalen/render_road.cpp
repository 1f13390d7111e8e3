#include "effects/torvalen/render_road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "document/warp_context.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "effects/torvalen/sequence_data.h"
#include "foundation/allocate.h"
#include "foundation/engine_errors.h"
#include "foundation/progress.h"
#include "objects/object_base.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/media/accum_buffer.h"
#include "render/media/media_library.h"
#include "scene/anim_globals.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/rect.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

namespace {

// The draft read-back's band of rows: half a megabyte.
constexpr size_t kReadBackBandBytes = size_t(512) << 10;

// trunc(min(255, c / (a x (1/255)))) for every alpha a above 0 and colour
// byte c: the draft read-back's division without one per pixel.
struct UnpremultiplyTable {
    uint8_t value[256][256];
    UnpremultiplyTable()
    {
        for (int c = 0; c < 256; ++c)
            value[0][c] = uint8_t(c);  // alpha 0 keeps its colour bytes
        for (int a = 1; a < 256; ++a) {
            const double f = a * (1.0 / 255.0);
            for (int c = 0; c < 256; ++c)
                value[a][c] = uint8_t(std::min(255.0, c / f));
        }
    }
};

const UnpremultiplyTable& unpremultiplyTable()
{
    static const UnpremultiplyTable table;
    return table;
}

// A pixel of partial alpha under highlights, from the frame drawn with them
// (lit) and without them (plain): OpenGL adds highlights to the premultiplied
// colour and leaves the alpha, where best adds them to the straight colour
// and raises the alpha by their luminance before premultiplying. The two
// draws differ by the highlight alone, so the pixel is put back as best has
// it.
PF_Pixel highlightedPixel(const uint8_t* lit, const uint8_t* plain)
{
    const double a = lit[3] / 255.0;
    auto added = [&](int c) { return std::max(0, int(lit[c]) - int(plain[c])) / 255.0f; };
    const ColorRGBA highlight(added(0), added(1), added(2), 0.0f);
    auto level = [](double v) { return uint8_t(std::min(255.0, v * 255.0)); };
    auto straight = [&](int c) { return level(plain[c] / 255.0 / a + added(c)); };
    return PF_Pixel{level(a * (1.0 + shadingLuminance(highlight))), straight(0), straight(1), straight(2)};
}

// Draws the scene offscreen at w x h, the GL pixel aspect put back after;
// a failure throws.
void drawDraft(GLViewContext& view, PF_InData* in_data, int32_t w, int32_t h)
{
    struct AspectBack {
        GLViewContext& view;
        const float aspect;
        ~AspectBack() { view.setGLPixelAspect(aspect); }
    } back{view, view.glPixelAspect()};
    view.setRenderSize(w, h);
    view.setGLPixelAspect(float(rationalValue(in_data->pixel_aspect_ratio)));
    view.setShowTextures(true);
    view.renderOffscreen(qvRect(0, 0, w, h), 32, view.options->displayFlags, false, false);
}

// What a draw that failed after a good one reports (called inside the
// handler): the bitmap and context were had, so only an allocation that
// failed is out of memory; an engine failure is reported as the command
// reports one, with its code, and anything else as a failed render.
PF_Err laterDrawFailure(PF_OutData* out_data)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const eLumoError& failure) {
        return reportEngineFailure(out_data, activeFrontEnd(), failure.code);
    } catch (...) {
        std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "Failure during Render");
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

// Where output column x (or row) samples a frame of the input's size.
std::vector<int32_t> sampleIndices(int32_t outputSide, int32_t inputSide)
{
    std::vector<int32_t> at(size_t(std::max(outputSide, 0)));
    for (int32_t i = 0; i < outputSide; ++i)
        at[size_t(i)] = int32_t(int64_t(i) * inputSide / outputSide);
    return at;
}

PF_Pixel* outputRow(PF_LayerDef* output, int32_t r)
{
    return reinterpret_cast<PF_Pixel*>(reinterpret_cast<uint8_t*>(output->data) + int64_t(r) * output->rowbytes);
}

uint8_t meshProgress(int32_t done, int32_t total)
{
    return reportProgress(done, total) ? 1 : 0;
}

// Puts back what a render changes of the view: the camera-aspect override
// and both pixel aspects.
class ViewAspectScope {
public:
    explicit ViewAspectScope(GLViewContext& view)
        : view_(view), override_(view.settings->aspectOverride), pixelAspect_(view.settings->pixelAspect),
          glPixelAspect_(view.glPixelAspect())
    {
    }
    ~ViewAspectScope()
    {
        view_.settings->aspectOverride = override_;
        view_.settings->pixelAspect = pixelAspect_;
        view_.setGLPixelAspect(glPixelAspect_);
        view_.releaseRenderedImage();
    }
    ViewAspectScope(const ViewAspectScope&) = delete;
    ViewAspectScope& operator=(const ViewAspectScope&) = delete;

private:
    GLViewContext& view_;
    double override_;
    float pixelAspect_;
    float glPixelAspect_;
};

// The draft frame's OpenGL options from the settings.
void setDraftOptions(GLRenderOptions& options, const WarpUnit& warp, bool guideGrid)
{
    options.displayFlags = warp.ShowLights ? GLRenderOptions::kLightGizmos : 0;
    options.backgroundColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    options.suppressSortedTransparency =
        warp.RenderingStyle == kRenderHiddenLine || warp.RenderingStyle == kRenderFilledHiddenLine;
    options.objectAxes = guideGrid ? 1 : 0;
    options.useAlpha = 1;
    options.sortedTransparency = 1;
    options.dropTexturesAfterFrame = 0;
    // The frame lines up with best's: OpenGL samples pixel centres as the
    // tile renderer does, so the projection is not shifted; and the baked
    // texture is filtered so that it moves with the plane.
    options.pixelOffsetX = 0.0;
    options.pixelOffsetY = 0.0;
    options.textureFlags |= GLRenderOptions::kTrilinear;
}

// The best frame: the rendered image (bottom row first) sampled into the
// output, top row from the image's last.
void copyBestFrame(GLViewContext& view, PF_LayerDef* output, int32_t w, int32_t h)
{
    const std::vector<int32_t> columns = sampleIndices(output->width, w);
    const std::vector<int32_t> rows = sampleIndices(output->height, h);
    for (int32_t r = 0; r < output->height; ++r) {
        const int32_t y = h - 1 - rows[size_t(r)];
        PF_Pixel* out = outputRow(output, r);
        for (int32_t x = 0; x < output->width; ++x) {
            uint8_t red, green, blue, alpha;
            view.readPixel(columns[size_t(x)], y, &red, &green, &blue, &alpha);
            out[x] = PF_Pixel{alpha, red, green, blue};
        }
    }
}

}  // namespace

void reportHostProgress(void* context, int32_t done, int32_t total)
{
    auto* progress = static_cast<HostProgressContext*>(context);
    if (!progress || !progress->in_data)
        return;
    PF_InData* in = progress->in_data;
    PF_Err answer = in->inter.progress(in->effect_ref, done, total);
    if (answer == PF_Err_NONE && aegpPluginId > 0)
        answer = in->inter.abort(in->effect_ref);
    if (answer != PF_Err_NONE)
        setAbortState(1, answer);
}

PF_Err buildWarpSceneGuarded(WarpUnit& warp, bool draft, int32_t serial)
{
    ObjectBase::setMeshProgressHook(meshProgress);
    PF_Err result = PF_Err_NONE;
    try {
        if (buildWarpScene(warp, draft, serial, nullptr, &documentWarpContext()) != 0)
            result = PF_Interrupt_CANCEL;
    } catch (const std::bad_alloc&) {
        // A stop in the mesh builders ends the build the same way; only it
        // sets the abort state.
        result = abortStateSet() ? PF_Interrupt_CANCEL : PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        result = PF_Interrupt_CANCEL;
    }
    ObjectBase::setMeshProgressHook(nullptr);
    return result;
}

PF_Err readBackDraft(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* output, PF_ParamDef*[], int32_t w,
                     int32_t h, const WarpUnit& warp)
{
    GLViewContext& view = *documentView();
    // A host that asks for it has the offscreen context released on every
    // way out, a failure's too.
    struct ContextRelease {
        GLViewContext& view;
        const bool release;
        ~ContextRelease()
        {
            if (release)
                view.releaseOffscreenContext();
        }
    } contextRelease{view, in_data->appl_id == fourCharCode("PrMr")};
    try {
        drawDraft(view, in_data, w, h);
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
    qvBitmap* bitmap = view.effectBitmap;
    if (!bitmap)
        throwBadAllocation();
    // Without a context (none could be had) nothing was drawn.
    if (wglGetCurrentContext() == nullptr)
        return PF_Err_OUT_OF_MEMORY;
    // OpenGL draws no further than its largest viewport: a frame beyond it
    // is refused rather than drawn in part.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (w > largest[0] || h > largest[1]) {
        std::snprintf(out_data->return_msg, sizeof out_data->return_msg,
                      "A draft frame is at most %d x %d pixels; render this one at best quality.", int(largest[0]),
                      int(largest[1]));
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }

    const int32_t bw = bitmap->width(), bh = bitmap->height();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Highlights on a pixel of partial alpha: the frame as drawn is kept for
    // this frame, and drawn again without them to tell them apart from the
    // rest of the light.
    std::vector<uint8_t> lit;
    bool apart = false;
    if (warp.RenderingShading == kShadingHighlights) {
        lit.resize(size_t(bw) * size_t(bh) * 4);
        glReadPixels(0, 0, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, lit.data());
        for (size_t i = 3; i < lit.size() && !apart; i += 4)
            apart = lit[i] > 0 && lit[i] < 255;
        if (apart) {
            showWarpHighlights(warp, false, nullptr, &documentWarpContext());
            PF_Err failed = PF_Err_NONE;
            try {
                drawDraft(view, in_data, w, h);
            } catch (...) {
                failed = laterDrawFailure(out_data);
            }
            showWarpHighlights(warp, true, nullptr, &documentWarpContext());
            if (failed != PF_Err_NONE)
                return failed;
        }
    }

    // OpenGL rows run bottom to top: the output's rows from the top take
    // the rows from the last down, read a band at a time into a buffer of
    // one band that stays from frame to frame (a whole frame's buffer costs
    // its memory faulted in; every row read is the same).
    const int32_t bandRows = int32_t(std::max<size_t>(1, kReadBackBandBytes / (size_t(std::max(bw, 1)) * 4)));
    static std::vector<uint8_t> pixels;
    pixels.resize(size_t(bw) * size_t(std::min(bandRows, bh)) * 4);
    const UnpremultiplyTable& table = unpremultiplyTable();
    const std::vector<int32_t> columns = sampleIndices(output->width, bw);
    const std::vector<int32_t> rows = sampleIndices(output->height, bh);
    int32_t bandLow = 0, bandHigh = -1;  // the buffer's OpenGL rows, inclusive
    for (int32_t r = 0; r < output->height; ++r) {
        const int32_t y = bh - 1 - rows[size_t(r)];
        // The frame as drawn, when it was read whole; else (and for the
        // frame drawn without highlights) a band of rows.
        const uint8_t* litRow = lit.empty() ? nullptr : &lit[size_t(y) * size_t(bw) * 4];
        const uint8_t* row = litRow;
        if (!litRow || apart) {
            if (y < bandLow || y > bandHigh) {
                bandHigh = y;
                bandLow = std::max(0, y - bandRows + 1);
                glReadPixels(0, bandLow, bw, bandHigh - bandLow + 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            }
            row = &pixels[size_t(y - bandLow) * size_t(bw) * 4];
        }
        PF_Pixel* out = outputRow(output, r);
        for (int32_t x = 0; x < output->width; ++x) {
            const size_t at = size_t(columns[size_t(x)]) * 4;
            const uint8_t* p = row + at;
            if (apart) {
                const uint8_t* q = litRow + at;
                if (q[3] > 0 && q[3] < 255 && q[3] == p[3] && (q[0] != p[0] || q[1] != p[1] || q[2] != p[2])) {
                    out[x] = highlightedPixel(q, p);
                    continue;
                }
                p = q;
            }
            const uint8_t* divide = table.value[p[3]];
            out[x] = PF_Pixel{p[3], divide[p[0]], divide[p[1]], divide[p[2]]};
        }
    }
    return PF_Err_NONE;
}

PF_Err renderToOutput(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                      SequenceRecord* record, int32_t guideGridParam)
{
    GLViewContext& view = *documentView();
    const WarpUnit& warp = record->state->warp;
    float pixelAspect = float(rationalValue(in_data->pixel_aspect_ratio));
    if (in_data->appl_id == fourCharCode("MOTN"))
        pixelAspect = float(framePixelAspect(in_data->width, in_data->height, pixelAspect));
    const int32_t w = params[kParamInput]->u.layer.width;
    const int32_t h = params[kParamInput]->u.layer.height;

    ViewAspectScope restore(view);
    view.setRenderSize(w, h);
    view.setViewportSize(w, h);
    view.setPixelAspect(pixelAspect);
    view.settings->aspectOverride = 1000.0;

    if (in_data->quality == PF_Quality_LO) {
        view.setGLPixelAspect(pixelAspect);
        const bool guideGrid = guideGridParam >= 0 && params[guideGridParam]->u.checkbox.value != 0;
        setDraftOptions(*view.options, warp, guideGrid);
        return readBackDraft(in_data, out_data, output, params, w, h, warp);
    }

    MediaLibrary::purge();
    view.setGLPixelAspect(pixelAspect);
    view.setRenderSize(w, h);
    view.settings->translucentShadows = 1;
    view.renderMethod = 1;  // software
    ImageBuffer* image = nullptr;
    try {
        image = view.renderSoftware(false, false, false, 0);
    } catch (...) {
        image = nullptr;
    }
    if (!image) {
        view.discardRenderedImage();
        setProgressHook(nullptr, nullptr);
        if (!abortStateSet())
            return PF_Err_OUT_OF_MEMORY;
        return abortErrorCode() != 0 ? abortErrorCode() : PF_Interrupt_CANCEL;
    }
    MediaLibrary::purge();
    copyBestFrame(view, output, w, h);
    return PF_Err_NONE;
}

int32_t motionBlurPassTime(const PF_InData* in_data, int32_t i, int32_t n)
{
    const double angle = in_data->shutter_angle / 65536.0;
    const double phase = in_data->shutter_phase / 65536.0;
    const double step = 1.0 / n;
    const double t = (i * step * angle + phase) * in_data->time_step + in_data->current_time;
    return int32_t(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(t))));
}

void accumulateMotionBlur(PF_InData* in_data, PF_LayerDef* output, int32_t passes,
                          const std::function<bool(int32_t time)>& pass)
{
    CoverageAccumBuffer sums(output->width, output->rowbytes, output->height,
                             reinterpret_cast<uint8_t*>(output->data));
    sums.resetPasses();
    for (int32_t i = 0; i < passes && commandError == PF_Err_NONE; ++i)
        if (pass(motionBlurPassTime(in_data, i, passes)))
            sums.addCoverage(reinterpret_cast<const uint8_t*>(output->data));
    sums.resolve(false);
}

namespace {

// On any way out but success (a throw included) the maps a frame found
// changed stay marked for the next.
class DirtyMapsScope {
public:
    DirtyMapsScope(WarpUnit& warp, bool dirty) : warp_(warp), dirty_(dirty) {}
    ~DirtyMapsScope()
    {
        if (dirty_ && !succeeded)
            warp_.mapsChanged = 1;
    }
    DirtyMapsScope(const DirtyMapsScope&) = delete;
    DirtyMapsScope& operator=(const DirtyMapsScope&) = delete;
    bool succeeded = false;

private:
    WarpUnit& warp_;
    bool dirty_;
};

bool mapsDirty(const WarpUnit& warp, const PF_InData* in_data)
{
    return warp.mapsChanged || warp.lastRenderTime != in_data->current_time;
}

}  // namespace

PF_Err runFrameRoad(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* output, SequenceRecord* record,
                    const FrameRoadSteps& steps)
{
    // Nothing to draw into: nothing is drawn.
    if (!output || !output->data || output->width <= 0 || output->height <= 0)
        return PF_Err_NONE;
    HostProgressContext progress{in_data, 0};
    setProgressHook(reportHostProgress, &progress);
    const double angle = in_data->shutter_angle / 65536.0;
    const bool draft = in_data->quality == PF_Quality_LO;
    const bool motionBlur = !draft && angle > 0.0;
    WarpUnit& warp = record->state->warp;
    // The draft bakes two of the frame's pixels a texel: pixels of another
    // aspect ask for another bake.
    const double pixelAspect = rationalValue(in_data->pixel_aspect_ratio);
    if (pixelAspect != warp.pixelAspect) {
        warp.pixelAspect = pixelAspect;
        warp.rebuildDraftColorTexture = 1;
        warp.rebuildDraftBackTexture = 1;
    }

    bool dirty = false;
    if (steps.dirtyBeforeSettings) {
        dirty = mapsDirty(warp, in_data);
        warp.mapsChanged = 0;
    }
    DirtyMapsScope keepDirty(warp, dirty);
    documentView()->makeOffscreenCurrent();

    if (motionBlur) {
        int32_t passes = std::min(std::max(warp.NumMotionBlurPasses, 0), kMaxMotionBlurPasses);
        if (SceneX* scene = documentCurrentScene()) {
            if (AnimGlobals* globals = scene->animGlobals()) {
                globals->setMotionBlurPasses(passes);
                passes = globals->motionBlurPasses();
            }
        }
        accumulateMotionBlur(in_data, output, passes, [&](int32_t t) {
            // The software render removes the hook when it ends; every pass
            // reports and can be stopped again.
            setProgressHook(reportHostProgress, &progress);
            steps.readSettings(t);
            if (!steps.dirtyBeforeSettings)
                warp.mapsChanged = 0;
            bool converted = false;
            steps.updateMedia(draft, &converted);
            commandError = buildWarpSceneGuarded(warp, draft, record->serial);
            if (commandError != PF_Err_NONE)
                return false;
            commandError = steps.render();
            return commandError == PF_Err_NONE;
        });
    } else {
        steps.readSettings(in_data->current_time);
        if (!steps.dirtyBeforeSettings) {
            dirty = mapsDirty(warp, in_data);
            warp.mapsChanged = 0;
        }
        if (dirty) {
            bool converted = false;
            steps.updateMedia(draft, &converted);
            if (draft && converted) {
                warp.rebuildDraftColorTexture = 1;
                warp.rebuildDraftBackTexture = 1;
            }
        }
        commandError = buildWarpSceneGuarded(warp, draft, record->serial);
        if (commandError != PF_Err_NONE)
            return commandError;
        commandError = steps.render();
    }

    clearEngineHooks();
    if (commandError == PF_Err_NONE) {
        warp.lastRenderTime = in_data->current_time;
        keepDirty.succeeded = true;
    }
    out_data->out_flags = PF_OutFlag_REFRESH_UI;
    return commandError;
}

PF_Err doRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                SequenceLock& lock, void*)
{
    SequenceRecord* record = lock.record();
    WarpUnit& warp = record->state->warp;
    const LayerMediaParams& media = torvalenParams().media;
    FrameRoadSteps steps;
    steps.readSettings = [&](int32_t t) { paramsToSettings(in_data, out_data, params, output, 1, t, warp, record); };
    steps.updateMedia = [&](bool draft, bool* converted) {
        updateLayerMedia(in_data, params, draft, converted, record, media);
    };
    steps.render = [&] { return renderToOutput(in_data, out_data, params, output, record, kParamShowGuideGrid); };
    return runFrameRoad(in_data, out_data, output, record, steps);
}
