/*
 * Draws a scene with OpenGL into a window or a bitmap, or with the software renderer into an image
 * whose pixels can then be read. The GL routes make their device context and GL context on demand,
 * put sizes and aspect into the options, and then draw. The offscreen route for the effect also
 * rebuilds alpha from the depth buffer. Scene draws borrow the document camera's aspect and put it
 * back afterwards, while the viewport sizes they write stay in the options. A GL context has to be
 * current before its textures are deleted, which decides the order of the teardown steps.
 */
#include "render/gl/gl_view_context.h"

#include "foundation/allocate.h"
#include "foundation/progress.h"
#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/profile_view.h"
#include "render/gl/render_context.h"
#include "render/gl/render_settings.h"
#include "render/gl/scene_renderer.h"
#include "render/gl/texture_cache.h"
#include "render/gl/viewer_overlays.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/rect.h"
#include "ui/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Set to 1 just before a GL draw and to 0 when renderSoftware starts; it is not reset after a
// draw, so between renders it tells which renderer ran last.
uint8_t openGLRendering = 0;

namespace {

// The depth read-back's band of rows: a quarter megabyte.
constexpr size_t kDepthBandBytes = size_t(256) << 10;

PIXELFORMATDESCRIPTOR descriptor(DWORD flags, BYTE colourBits, BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = colourBits;
    d.cAlphaBits = 8;
    d.cDepthBits = depthBits;
    d.iLayerType = PFD_MAIN_PLANE;
    return d;
}

// The shifts describe a pixel with blue in its lowest byte and red in its third. That leaves the
// fourth byte for alpha, the one renderSceneGL writes at x * 4 + 3.
PIXELFORMATDESCRIPTOR offscreenDescriptor(BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR d =
        descriptor(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL, 32, depthBits);
    d.cRedBits = d.cGreenBits = d.cBlueBits = 8;
    d.cRedShift = 16;
    d.cGreenShift = 8;
    d.cBlueShift = 0;
    return d;
}

// While the editor's viewer is offline: the red bars and the editor window's
// banner over the finished frame.
void drawOfflineOverlay(RenderContext* context)
{
    if (!context || !context->viewerOffline())
        return;
    const OfflineBanner banner = context->offlineBanner();
    drawOfflineOverlayGL(banner.texture, banner.width, banner.height);
}

// Null both without a document and when the document has no current scene, so callers test the
// result.
SceneX* currentScene(const GLRenderOptions& options)
{
    return options.context ? options.context->currentScene() : nullptr;
}

// A DIB section of the rectangle's size; the bitmap throws the integer -1
// when it cannot be made.
qvBitmap* newBitmap(const qvRect& rect, int32_t bitsPerPixel)
{
    return new qvBitmap(rect.width(), rect.height(), bitsPerPixel);
}

// Does not return, so the create methods go on to wglCreateContext only with a pixel format set.
[[noreturn]] void failSetUp(const char* message)
{
    showAttention(message);
    throw OpenGLSetupError();
}

// The bitmap row that holds GL row y: counted from the top on the NT family,
// from the bottom on the 95 family.
bool rowsFromTop()
{
    // A failed version query counts as the NT family, hence rows from the top.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return !GetVersionExA(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;
}

// Drops the fraction towards zero, 300.9 to 300. NaN and infinities give 0, and the clamp comes
// before the cast because converting an out-of-range double to an integer is undefined.
int32_t truncated(double v)
{
    return std::isfinite(v) ? int32_t(std::fmax(-2147483648.0, std::fmin(2147483647.0, std::trunc(v)))) : 0;
}

// The software render's progress hooks: Esc stops the render; the first also
// lets the view's window handle what waits for it.
void windowProgress(void* context, int32_t, int32_t)
{
    if (isEscapeDown())
        setAbortState(1, 0);
    else
        pumpMessages(static_cast<qvWindow*>(context));
}

// Pumps no messages, so it needs no window and is installed with a null context.
void previewProgress(void*, int32_t, int32_t)
{
    if (isEscapeDown())
        setAbortState(1, 0);
}

// Installs the window's progress hook when asked; puts the draft render's
// settings back and removes the hook (whoever installed it) afterwards, also
// when the render throws.
class SoftwareRenderScope {
public:
    // Only saves the settings; beginDraft changes them later. A preview that returns before
    // beginDraft therefore runs with the settings as they were.
    SoftwareRenderScope(RenderSettings& settings, bool draft, bool showProgress, qvWindow* window)
        : settings_(settings), draft_(draft)
    {
        if (showProgress)
            setProgressHook(windowProgress, window);
        grid_ = settings.antiAliasGrid;
        shadows_ = settings.flags & RenderSettings::kRenderShadows;
        meshMode_ = settings.meshMode;
    }
    void beginDraft()
    {
        if (!draft_)
            return;
        settings_.antiAliasGrid = 3;
        settings_.flags &= ~RenderSettings::kRenderShadows;
        settings_.meshMode = 0;
    }
    ~SoftwareRenderScope()
    {
        if (draft_) {
            settings_.antiAliasGrid = grid_;
            // Puts back the shadow bit alone, so a change made to another flag during the render
            // survives.
            settings_.flags = (settings_.flags & ~RenderSettings::kRenderShadows) | shadows_;
            settings_.meshMode = meshMode_;
        }
        setProgressHook(nullptr, nullptr);
    }
    // A copy would restore the settings and clear the hook a second time, at its own end.
    SoftwareRenderScope(const SoftwareRenderScope&) = delete;
    SoftwareRenderScope& operator=(const SoftwareRenderScope&) = delete;

private:
    RenderSettings& settings_;
    bool draft_;
    uint8_t grid_ = 0;
    int32_t shadows_ = 0;
    uint8_t meshMode_ = 0;
};

}  // namespace

bool choosePixelFormat(HDC hdc, bool offscreen)
{
    PIXELFORMATDESCRIPTOR chosen, fallback;
    if (offscreen) {
        chosen = offscreenDescriptor(32);
        fallback = offscreenDescriptor(24);
    } else {
        const DWORD flags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        // A window asks for the screen's own colour depth with 32 depth bits, then for 24 and 16.
        // The offscreen pair keeps 32 colour bits and lowers only the depth, from 32 to 24.
        chosen = descriptor(flags, BYTE(GetDeviceCaps(hdc, BITSPIXEL)), 32);
        fallback = descriptor(flags, 24, 16);
    }
    // Follows whichever descriptor was matched, so SetPixelFormat gets the one its format number
    // was chosen with. The fallback is tried only when choosing fails, not when setting does.
    const PIXELFORMATDESCRIPTOR* set = &chosen;
    int format = ChoosePixelFormat(hdc, &chosen);
    if (format == 0) {
        set = &fallback;
        format = ChoosePixelFormat(hdc, &fallback);
    }
    if (format == 0) {
        showAttention("GL Setup Failure: ChoosePixelFormat");
        return false;
    }
    if (!SetPixelFormat(hdc, format, set)) {
        showAttention("GL Setup Failure: SetupPixelFormat");
        return false;
    }
    return true;
}

// Makes no GL context or bitmap yet; the render methods create those on first use.
GLViewContext::GLViewContext(RenderContext* context)
{
    options = new GLRenderOptions();
    options->context = context;
    settings = new RenderSettings();
}

GLViewContext::~GLViewContext()
{
    bool checkerReleased = false;
    auto destroy = [&](HGLRC* context, HDC hdc) {
        if (!*context)
            return;
        wglMakeCurrent(hdc, *context);
        // Making the context current can fail, for instance without a device context. The check
        // keeps the texture deletion from acting while some other context, or none, is current.
        if (!checkerReleased && wglGetCurrentContext() == *context) {
            options->releaseCheckerTexture();
            checkerReleased = true;
        }
        destroyContext(context, hdc);
    };
    destroy(&windowContext, windowDC ? windowDC->hdc() : nullptr);
    destroy(&offscreenContext, effectDC ? effectDC->hdc() : nullptr);
    destroy(&viewerContext, viewerDC ? viewerDC->hdc() : nullptr);
    // The device contexts go before the bitmaps selected into them: a section
    // still selected cannot be deleted.
    delete windowDC;
    delete effectDC;
    delete viewerDC;
    delete viewerBitmap;
    delete effectBitmap;
    // The options outlive the GL contexts, because the teardown above releases the checker texture
    // through them.
    delete options;
    delete settings;
    delete renderedImage;
}

void GLViewContext::destroyContext(HGLRC* context, HDC hdc)
{
    if (!*context)
        return;
    if (wglGetCurrentContext() != *context && hdc)
        wglMakeCurrent(hdc, *context);
    // Its textures are deleted in it when it can be made current; otherwise
    // they go with the context and only the record is forgotten.
    releaseContextTextures(*context);
    wglDeleteContext(*context);
    // Leaves no context current, so a caller must make one current before its next GL call.
    wglMakeCurrent(nullptr, nullptr);
    *context = nullptr;
}

// The old image shows the previous scene, so it goes too; readPixel then answers false until the
// next software render.
void GLViewContext::setScene(SceneX* newScene, int32_t kind)
{
    scene = newScene;
    sceneKind = kind;
    releaseRenderedImage();
}

// Both are tested because releaseOffscreenContext drops the GL context but keeps the device
// context.
void GLViewContext::makeOffscreenCurrent()
{
    if (offscreenContext && effectDC)
        wglMakeCurrent(effectDC->hdc(), offscreenContext);
}

// The effect's bitmap and device context stay. The next renderOffscreen sees the null context and
// makes a new one, with a new device context on the same bitmap if the size still fits.
void GLViewContext::releaseOffscreenContext()
{
    if (!offscreenContext)
        return;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(offscreenContext);
    // Its names died with it: a later context starts with a fresh record.
    forgetContextTextures(offscreenContext);
    offscreenContext = nullptr;
}

void GLViewContext::releaseWindowContext()
{
    HDC hdc = windowDC ? windowDC->hdc() : nullptr;
    // Made current while the device context still exists: destroyContext gets a null one below and
    // could not do it itself. The cleared context then makes the next renderToWindow build both
    // again.
    if (windowContext && wglGetCurrentContext() != windowContext && hdc)
        wglMakeCurrent(hdc, windowContext);
    delete windowDC;
    windowDC = nullptr;
    destroyContext(&windowContext, nullptr);
}

// The handle is not used: the device context is made from the window member, so that must be set
// before the call, as renderToWindow does.
void GLViewContext::createWindowContext(HWND, HGLRC* contextSlot, qvDC** dcSlot)
{
    delete *dcSlot;
    *dcSlot = nullptr;
    *dcSlot = new qvDC(window, true);
    if (!choosePixelFormat((*dcSlot)->hdc(), false))
        failSetUp("There has been a problem with OpenGL. Please update your video card drivers and try again. (1)");
    // An existing GL context is kept and goes on with the new device context. If creation fails
    // the slot stays null, and renderToWindow then returns without drawing.
    if (!*contextSlot)
        *contextSlot = wglCreateContext((*dcSlot)->hdc());
}

// The device context draws into the caller's bitmap, so the bitmap must outlive it.
void GLViewContext::createOffscreenContext(qvBitmap* bitmap, HGLRC* contextSlot, qvDibDC** dcSlot)
{
    // The slot is nulled before the new one is made, so if that throws, the destructor does not
    // delete the old one again.
    delete *dcSlot;
    *dcSlot = nullptr;
    *dcSlot = new qvDibDC(*bitmap);
    if (!choosePixelFormat((*dcSlot)->hdc(), true))
        failSetUp("There has been a problem with OpenGL. Please update your video card drivers and try again. (2)");
    if (!*contextSlot)
        *contextSlot = wglCreateContext((*dcSlot)->hdc());
}

void GLViewContext::renderToWindow(qvWindow* target, int32_t viewKind)
{
    HWND root = target->rootWindow()->handle();
    // Targets under the same root window share one context. Another root, or the remake flag,
    // replaces the device context but reuses a GL context that is already there.
    if (!windowContext || root != windowHandle || remakeWindowContext) {
        windowHandle = root;
        remakeWindowContext = 0;
        window = target;
        createWindowContext(root, &windowContext, &windowDC);
    }
    if (!windowContext)
        return;
    qvRect client;
    target->getClientRect(&client);
    if (!wglMakeCurrent(windowDC->hdc(), windowContext))
        GetLastError();
    glViewport(0, 0, client.width(), client.height());
    openGLRendering = 1;
    if (viewKind == kSceneView) {
        // Adding 0.5 before the cut rounds the width to the nearest pixel: 853 at a pixel aspect
        // of 1.2 is 1023.6, which gives 1024. The height is only cut.
        options->viewportWidth = truncated(settings->pixelAspect * settings->width + 0.5);
        options->viewportHeight = truncated(settings->height);
        updateRenderArea(client.width(), client.height());
        if (SceneX* drawn = currentScene(*options)) {
            // The camera sees the window's shape for the draw, as the viewer's
            // offscreen picture does; otherwise the picture would stretch to
            // whatever aspect the last render left.
            auto* camera = static_cast<CameraBase*>(drawn->findCamera("dflt_cam"));
            // A missing camera is allowed here, whereas renderSceneGL throws. A window of zero
            // height keeps the old aspect, as there is nothing to divide by.
            const double savedAspect = camera ? camera->aspect() : 0.0;
            if (camera && client.height() > 0)
                camera->setAspect(double(client.width()) / double(client.height()));
            drawSceneGL(drawn, *options, nullptr);
            if (camera)
                camera->setAspect(savedAspect);
        }
        drawRenderAreaMaskGL(*options);
        drawViewerGuidesGL(*options);
        drawOfflineOverlay(options->context);
        // The cut width stays in the settings for later renders: 720.5 becomes 720.
        settings->width = std::trunc(settings->width);
    } else if (viewKind == kProfileView) {
        // The value 1 stays in the options after the draw. Without a document, the scene, camera
        // and state are all passed on as null.
        options->pixelAspect = 1.0f;
        setViewportSize(client.width(), client.height());
        SceneX* drawn = currentScene(*options);
        auto* camera = drawn ? static_cast<CameraBase*>(drawn->findCamera("profile_cam")) : nullptr;
        ProfileViewState* state = options->context ? options->context->profileViewState() : nullptr;
        drawProfileViewGL(drawn, camera, state, *options);
    }
    // The window's format is double-buffered, so the drawing shows only after this swap.
    SwapBuffers(windowDC->hdc());
}

qvBitmap* GLViewContext::renderOffscreen(const qvRect& rect, int32_t bitsPerPixel, int32_t displayFlags,
                                         bool forceNew, bool releaseAfter)
{
    // Only the size decides whether the bitmap is remade. The GL context outlives the change and
    // is used with the new device context.
    if (effectBitmap && (effectBitmap->width() != rect.width() || effectBitmap->height() != rect.height())) {
        // The context goes before its bitmap: a selected section cannot be deleted.
        delete effectDC;
        effectDC = nullptr;
        delete effectBitmap;
        effectBitmap = nullptr;
    }
    bool made = false;
    if (!effectBitmap) {
        effectBitmap = newBitmap(rect, bitsPerPixel);
        made = true;
    }
    // A new bitmap needs a new device context even when the GL context is kept; forceNew likewise
    // renews just the device context if a GL context exists.
    if (forceNew || made || !offscreenContext || !effectDC)
        createOffscreenContext(effectBitmap, &offscreenContext, &effectDC);
    renderSceneGL(effectBitmap, offscreenContext, effectDC, displayFlags, true);
    if (releaseAfter)
        releaseOffscreenContext();
    // Still owned by the view and good until a call with another size. Its pixels remain after the
    // GL context is released, since they lie in the bitmap's own memory.
    return effectBitmap;
}

qvBitmap* GLViewContext::renderViewerOffscreen(const qvRect& rect, int32_t bitsPerPixel, int32_t displayFlags)
{
    if (!viewerBitmap) {
        viewerBitmap = newBitmap(rect, bitsPerPixel);
        createOffscreenContext(viewerBitmap, &viewerContext, &viewerDC);
    } else if (!viewerContext) {
        createOffscreenContext(viewerBitmap, &viewerContext, &viewerDC);
    }
    // Without the read-back, alpha stays as the drawing left it.
    renderSceneGL(viewerBitmap, viewerContext, viewerDC, displayFlags, false);
    return viewerBitmap;
}

void GLViewContext::renderSceneGL(qvBitmap* bitmap, HGLRC context, qvDibDC* dc, int32_t displayFlags,
                                  bool readBackAlpha)
{
    SceneX* drawn = currentScene(*options);
    NamedObject* found = drawn ? drawn->findCamera("dflt_cam") : nullptr;
    // Thrown before the camera or the options are touched, so there is nothing to put back.
    if (!found)
        throwBadAllocation();
    auto* camera = static_cast<CameraBase*>(found);

    int32_t bw = bitmap->width(), bh = bitmap->height();
    int32_t w = bw, h = bh;
    double savedAspect = camera->aspect();
    camera->setAspect(double(bw) / double(bh));
    uint8_t savedFlags = options->displayFlags;
    // Only the low eight bits count: 0x104 acts as 0x04.
    options->displayFlags = uint8_t(displayFlags);
    bool renderAreaMode = (displayFlags & GLRenderOptions::kRenderAreaMode) != 0;
    if (renderAreaMode) {
        options->viewportWidth = truncated(settings->pixelAspect * settings->width + 0.5);
        options->viewportHeight = truncated(settings->height);
        updateRenderArea(w, h);
    } else {
        // The bitmap's aspect set above serves render-area mode only, where the picture fills the
        // bitmap. Here the viewport has the render size, and the options carry its shape, 1920 by
        // 1080 as about 1.778, until the end of the draw.
        camera->setAspect(savedAspect);
        w = truncated(settings->width);
        h = truncated(settings->height);
        options->viewportWidth = w;
        options->viewportHeight = h;
        options->renderAspect = float(settings->width / settings->height);
        if (camera->projection() == CameraBase::PERSPECTIVE)
            camera->setAspect(1000.0);
    }
    openGLRendering = 1;

    // The depth limit for the alpha pass, filled in through the pointer by drawSceneGL. If it
    // stays 0, no unsigned depth is below it and every pixel comes out transparent.
    uint32_t probe = 0;
    bool drew = false;
    if (context && dc) {
        wglMakeCurrent(dc->hdc(), context);
        glViewport(0, 0, w, h);
        drawSceneGL(drawn, *options, &probe);
        if (renderAreaMode)
            drawRenderAreaMaskGL(*options);
        // Frames drawn through the effect's context do not get the offline banner.
        if (context == viewerContext)
            drawOfflineOverlay(options->context);
        // Waits until GL has finished, because the alpha loop below and the caller access the
        // bitmap's memory directly.
        glFinish();
        drew = wglGetCurrentContext() == context;
    }

    if (readBackAlpha && bitmap->bits) {
        // The depth buffer is read a band of rows at a time (a read per band
        // gives what a read per row gives) into a buffer of one band, not a
        // frame's worth of fresh memory.
        const int32_t bandRows = int32_t(std::max<size_t>(1, kDepthBandBytes / (size_t(std::max(bw, 1)) * 4)));
        // A row of 1920 pixels takes 7680 bytes, so a band holds 34 rows and a height of 1080
        // takes 32 reads, the last of 26 rows. When one row exceeds the band size, the band is a
        // single row.
        std::vector<uint32_t> depth;
        // Each depth value is four bytes, so an alignment of 4 adds no padding and rows lie
        // exactly bw values apart, as the loop below assumes.
        if (drew) {
            depth.resize(size_t(bw) * size_t(std::min(bandRows, bh)));
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
        }
        bool fromTop = rowsFromTop();
        int32_t stride = bitmap->rowBytes();
        for (int32_t y0 = 0; y0 < bh; y0 += bandRows) {
            const int32_t rows = std::min(bandRows, bh - y0);
            if (drew)
                glReadPixels(0, y0, bw, rows, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
            for (int32_t y = y0; y < y0 + rows; ++y) {
                // Counted from the bottom, GL row 0 of a bitmap 1080 high goes to memory row 1079.
                uint8_t* row = bitmap->bits + size_t(fromTop ? y : bh - 1 - y) * size_t(stride);
                // Alpha is all or nothing: a depth nearer than the probe gives 255, one equal or
                // farther gives 0. The step of four bytes a pixel needs a 32-bit bitmap.
                const uint32_t* d = drew ? depth.data() + size_t(y - y0) * size_t(bw) : nullptr;
                // Without a context nothing was drawn: every pixel is transparent.
                for (int32_t x = 0; x < bw; ++x)
                    row[x * 4 + 3] = d && d[x] < probe ? 255 : 0;
            }
        }
    }
    // Zero tells the renderer that no fixed-size render is running. The camera belongs to the
    // document, so its own aspect must return for the other views.
    options->renderAspect = 0.0f;
    camera->setAspect(savedAspect);
    options->displayFlags = savedFlags;
}

void GLViewContext::updateRenderArea(int32_t viewWidth, int32_t viewHeight)
{
    // Without an active camera the last computed area stays in the options.
    CameraX* camera = options->context ? options->context->activeCamera() : nullptr;
    if (!camera)
        return;
    double aspect = (settings->pixelAspect * settings->width + 0.5) / settings->height;
    CameraRect rect{0, viewWidth, 0, viewHeight};
    CameraRect fit{};
    camera->fitRectToAspect(rect, aspect, &fit);
    // The fitted side's edges are both inside it; the other side is as given.
    bool widthFitted = double(viewWidth) / double(viewHeight) >= aspect;
    // With both edges inside, the count is one more than their difference: edges 100 and 699 make
    // 600 columns. A view at least as wide in shape as the render has its width fitted, otherwise
    // its height.
    options->renderAreaWidth = fit.right - fit.left + (widthFitted ? 1 : 0);
    options->renderAreaHeight = fit.bottom - fit.top + (widthFitted ? 0 : 1);
}

ImageBuffer* GLViewContext::renderSoftware(bool releaseFileMedia, bool draft, bool showProgress,
                                           uint8_t extraPlane)
{
    // Created first, so its destructor runs on every way out, the early null returns included. A
    // draft without a scene counts as no draft.
    SoftwareRenderScope scope(*settings, draft && scene, showProgress, window);
    releaseRenderedImage();
    openGLRendering = 0;
    RenderContext* context = options->context;
    if (!scene || !context)
        return nullptr;
    if (sceneKind == kMaterialSwatch || sceneKind == kLightSwatch || sceneKind == kLightDirection ||
        sceneKind == kObjectStyleSwatch) {
        // Replaces the window hook the scope installed; the scope still removes this one at the
        // end.
        if (showProgress)
            setProgressHook(previewProgress, nullptr);
        renderedImage = context->renderPreviewImage(sceneKind, scene);
        return renderedImage;
    }
    scope.beginDraft();
    // Not among the settings the scope puts back, so it stays after the render.
    settings->pixelStorage = extraPlane;
    if (releaseFileMedia)
        MediaLibrary::purge();
    renderedImage = context->renderSceneImage(scene, settings);
    if (releaseFileMedia)
        MediaLibrary::clearFileMedia();
    // The view keeps ownership: the pointer dies with the next renderSoftware, setScene or
    // releaseRenderedImage.
    return renderedImage;
}

void GLViewContext::releaseRenderedImage()
{
    delete renderedImage;
    renderedImage = nullptr;
}

bool GLViewContext::readPixel(int32_t x, int32_t y, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha)
{
    // Past the right or bottom edge the outputs are left untouched; at a width of 720, x = 720 is
    // already outside.
    if (double(x) >= settings->width || double(y) >= settings->height)
        return false;
    if (!renderedImage || !renderedImage->pixels) {
        *red = *green = *blue = *alpha = 0;
        return false;
    }
    uint8_t p[4];
    // Byte pixels are copied as they are; other layouts go through a float colour and are
    // converted to four bytes.
    if (renderedImage->layout == RGBA8) {
        renderedImage->pixels->fetchClamped(x, y, p);
    } else {
        ColorRGBA c;
        renderedImage->pixels->getColor(x, y, &c);
        c.toRGBA8(p);
    }
    *red = p[0];
    *green = p[1];
    *blue = p[2];
    *alpha = p[3];
    return true;
}
