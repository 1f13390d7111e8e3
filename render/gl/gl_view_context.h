#pragma once
// GLViewContext: one rendering view of the engine. It owns the view's render
// settings and GL options, the OpenGL contexts, device contexts and bitmaps it
// draws on, and the image of its last software render. It renders
//   - into an on-screen window with OpenGL (the viewer's paint),
//   - into an offscreen 32-bit bitmap with OpenGL, alpha rebuilt from the
//     depth buffer (the effect's draft frame; the viewer's offscreen mode),
//   - with the software renderer into an engine image (best frames, previews),
// and answers the colour of a pixel of that image.
//
// Offscreen bitmaps hold GL row y in memory row y: read them bottom row first.
//
// Sections: the view (gl_view_context.cpp); its settings setters and getters
// (gl_view_setters.cpp).

#include <cstdint>
#include <stdexcept>

#include "platform/gl/gl_api.h"

class ImageBuffer;
class RenderContext;
class SceneX;
class qvBitmap;
class qvColor;
class qvDC;
class qvDibDC;
class qvRect;
class qvWindow;
struct GLRenderOptions;
struct RenderSettings;

// 1 while OpenGL renders, 0 while the software renderer does; the extrusion
// mesher picks its quality parameters by it.
extern uint8_t openGLRendering;

// What a GL set-up failure throws, with the text "OpenGL Error. Unable to proceed.".
class OpenGLSetupError : public std::runtime_error {
public:
    OpenGLSetupError() : std::runtime_error("OpenGL Error. Unable to proceed.") {}
};

// Chooses and sets the window or offscreen pixel format of a device context,
// falling back to the second descriptor of its kind; shows the failure and
// answers false when neither can be set.
bool choosePixelFormat(HDC hdc, bool offscreen);

class GLViewContext {
public:
    // Scene kinds that render a preview instead of the scene.
    enum : int32_t {
        kMaterialSwatch = 1,
        kLightSwatch = 2,
        kLightDirection = 4,
        kObjectStyleSwatch = 5,
    };
    // View kinds of the window paint.
    enum : int32_t { kSceneView = 0, kProfileView = 3 };

    // The context (not owned) is the document the view draws for; it goes
    // into the view's options. Without one the view draws no document scene,
    // its profile view only its clear, and renderSoftware answers null.
    explicit GLViewContext(RenderContext* context = nullptr);
    // Each GL context is made current, its textures released and it is
    // deleted; then the device contexts, bitmaps, options, settings and image.
    virtual ~GLViewContext();
    GLViewContext(const GLViewContext&) = delete;
    GLViewContext& operator=(const GLViewContext&) = delete;

    // x or y outside the render size, or no rendered image: false (and four
    // zeros without an image). Otherwise the clamped pixel's red, green, blue
    // and alpha.
    virtual bool readPixel(int32_t x, int32_t y, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha);

    // Stores both and deletes the rendered image.
    void setScene(SceneX* scene, int32_t kind);
    void makeOffscreenCurrent();
    // Deletes the offscreen GL context without releasing its textures.
    void releaseOffscreenContext();
    void releaseWindowContext();

    void renderToWindow(qvWindow* window, int32_t viewKind);
    // The effect bitmap, remade (with its context) at another size. Throws the
    // integer -1 when no bitmap can be made.
    qvBitmap* renderOffscreen(const qvRect& rect, int32_t bitsPerPixel, int32_t displayFlags, bool forceNew,
                              bool releaseAfter);
    qvBitmap* renderViewerOffscreen(const qvRect& rect, int32_t bitsPerPixel, int32_t displayFlags);
    void renderSceneGL(qvBitmap* bitmap, HGLRC context, qvDibDC* dc, int32_t displayFlags, bool readBackAlpha);
    void updateRenderArea(int32_t viewWidth, int32_t viewHeight);
    ImageBuffer* renderSoftware(bool releaseFileMedia, bool draft, bool showProgress, uint8_t extraPlane);
    void releaseRenderedImage();
    void discardRenderedImage() { releaseRenderedImage(); }

    void createWindowContext(HWND windowHandle, HGLRC* contextSlot, qvDC** dcSlot);
    void createOffscreenContext(qvBitmap* bitmap, HGLRC* contextSlot, qvDibDC** dcSlot);

    // ---- settings setters and getters (gl_view_setters.cpp) ----
    void setRenderSize(double width, double height);
    void renderSize(double* width, double* height) const;
    void setRenderResolution(int32_t resolution);
    int32_t renderResolution() const;
    void setRenderDPI(double dpi);
    double renderDPI() const;
    void setAntiAliasLevel(int32_t code);
    int32_t antiAliasLevel() const;
    // Codes outside 1 ... 10 change nothing.
    void setPixelAspectPreset(int32_t code);
    int32_t pixelAspectPreset() const;
    void setRenderWhat(uint8_t value);
    int32_t renderWhat() const;
    void setRenderFields(uint8_t value);
    int32_t renderFields() const;
    void setUseAlphaMask(bool on);
    void setBackgroundColorRGBA(float red, float green, float blue, float alpha);
    void setBackgroundColor(const qvColor& colour);
    void setRenderAlphaCheckers(uint8_t on);
    uint8_t renderAlphaCheckers() const;
    void setRenderActionSafe(uint8_t on);
    uint8_t renderActionSafe() const;
    void setRenderTitleSafe(uint8_t on);
    uint8_t renderTitleSafe() const;
    void setRenderLowerThird(uint8_t on);
    uint8_t renderLowerThird() const;
    void setRenderUpperThird(uint8_t on);
    uint8_t renderUpperThird() const;
    void setRender12FieldGrid(uint8_t on);
    uint8_t render12FieldGrid() const;
    void setRender4x3Inside16x9(uint8_t on);
    uint8_t render4x3Inside16x9() const;
    void setShowPaths(uint8_t on);
    uint8_t showPaths() const;
    void setDisplayPathType(int32_t type);
    int32_t displayPathType() const;
    // Both texture display bits together.
    void setShowTextures(bool on);
    void setPixelAspect(float aspect);
    void setGLPixelAspect(float aspect);
    float glPixelAspect() const;
    void setViewportSize(int32_t width, int32_t height);

    SceneX* scene = nullptr;  // rendered by renderSoftware; not owned
    uint8_t renderMethod = 1;
    int32_t sceneKind = 0;
    ImageBuffer* renderedImage = nullptr;
    RenderSettings* settings = nullptr;
    GLRenderOptions* options = nullptr;
    HWND windowHandle = nullptr;  // the root window the window context was made for
    uint8_t remakeWindowContext = 1;
    HGLRC windowContext = nullptr;
    HGLRC offscreenContext = nullptr;  // the effect's
    qvBitmap* viewerBitmap = nullptr;
    HGLRC viewerContext = nullptr;
    uint8_t renderShadows = 1;
    uint8_t useBackgroundMedia = 0;
    qvDC* windowDC = nullptr;
    qvWindow* window = nullptr;
    qvBitmap* effectBitmap = nullptr;
    qvDibDC* effectDC = nullptr;
    qvDibDC* viewerDC = nullptr;

private:
    // Releases one GL context's textures and deletes it.
    void destroyContext(HGLRC* context, HDC hdc);
};
