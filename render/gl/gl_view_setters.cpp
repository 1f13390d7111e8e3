// The view's setters and getters, through which the document's settings keys
// and the viewer set the render settings and the GL options.
#include "render/gl/gl_view_context.h"

#include "render/gl/gl_render_options.h"
#include "render/gl/render_settings.h"
#include "ui/color.h"

// The size is stored as given, without rounding or a range check. The methods here use settings
// and options without a null test, so both must be in place before the view is set up.
void GLViewContext::setRenderSize(double width, double height)
{
    settings->width = width;
    settings->height = height;
}

void GLViewContext::renderSize(double* width, double* height) const
{
    *width = settings->width;
    *height = settings->height;
}

void GLViewContext::setRenderResolution(int32_t resolution)
{
    settings->resolution = resolution;
}

int32_t GLViewContext::renderResolution() const
{
    return settings->resolution;
}

void GLViewContext::setRenderDPI(double dpi)
{
    settings->dpi = dpi;
}

double GLViewContext::renderDPI() const
{
    return settings->dpi;
}

void GLViewContext::setAntiAliasLevel(int32_t code)
{
    // The level is handed on as a code; applyAntiAliasLevel works on the settings and
    // antiAliasLevel() derives the code from them again.
    applyAntiAliasLevel(*settings, code);
}

int32_t GLViewContext::antiAliasLevel() const
{
    return antiAliasLevelOf(*settings);
}

void GLViewContext::setPixelAspectPreset(int32_t code)
{
    // Presets count from 1. A code outside 1 to kPixelAspectPresetCount is ignored and the earlier
    // aspect stays; a valid one goes through setPixelAspect, so the render and GL values change
    // together.
    if (code >= 1 && code <= kPixelAspectPresetCount)
        setPixelAspect(pixelAspectOfPreset(code));
}

int32_t GLViewContext::pixelAspectPreset() const
{
    // No preset code is kept. It is worked out from the current aspect, so an aspect set directly
    // through setPixelAspect is reflected here too.
    return pixelAspectPresetOf(settings->pixelAspect);
}

void GLViewContext::setRenderWhat(uint8_t value)
{
    settings->renderWhat = value;
}

int32_t GLViewContext::renderWhat() const
{
    return settings->renderWhat;
}

void GLViewContext::setRenderFields(uint8_t value)
{
    settings->renderFields = value;
}

int32_t GLViewContext::renderFields() const
{
    return settings->renderFields;
}

void GLViewContext::setUseAlphaMask(bool on)
{
    // The mask is expressed as a channel count: 4 with alpha, 3 without.
    settings->channels = on ? 4 : 3;
}

void GLViewContext::setBackgroundColorRGBA(float red, float green, float blue, float alpha)
{
    options->backgroundColor = ColorRGBA(red, green, blue, alpha);
}

void GLViewContext::setBackgroundColor(const qvColor& colour)
{
    // Just the three colour components are passed on, in 16 bits each; the colour's own alpha is
    // not read.
    const uint16_t channels[3] = {colour.red16(), colour.green16(), colour.blue16()};
    options->backgroundColor.setFromRGB16(channels);
}

void GLViewContext::setRenderAlphaCheckers(uint8_t on)
{
    options->alphaCheckers = on;
}

uint8_t GLViewContext::renderAlphaCheckers() const
{
    return options->alphaCheckers;
}

void GLViewContext::setRenderActionSafe(uint8_t on)
{
    options->actionSafe = on;
}

uint8_t GLViewContext::renderActionSafe() const
{
    return options->actionSafe;
}

void GLViewContext::setRenderTitleSafe(uint8_t on)
{
    options->titleSafe = on;
}

uint8_t GLViewContext::renderTitleSafe() const
{
    return options->titleSafe;
}

void GLViewContext::setRenderLowerThird(uint8_t on)
{
    options->lowerThird = on;
}

uint8_t GLViewContext::renderLowerThird() const
{
    return options->lowerThird;
}

void GLViewContext::setRenderUpperThird(uint8_t on)
{
    options->upperThird = on;
}

uint8_t GLViewContext::renderUpperThird() const
{
    return options->upperThird;
}

void GLViewContext::setRender12FieldGrid(uint8_t on)
{
    options->twelveFieldGrid = on;
}

uint8_t GLViewContext::render12FieldGrid() const
{
    return options->twelveFieldGrid;
}

void GLViewContext::setRender4x3Inside16x9(uint8_t on)
{
    options->fourByThreeInside = on;
}

uint8_t GLViewContext::render4x3Inside16x9() const
{
    return options->fourByThreeInside;
}

void GLViewContext::setShowPaths(uint8_t on)
{
    options->showPaths = on;
}

uint8_t GLViewContext::showPaths() const
{
    return options->showPaths;
}

void GLViewContext::setDisplayPathType(int32_t type)
{
    options->pathType = type;
}

int32_t GLViewContext::displayPathType() const
{
    return options->pathType;
}

void GLViewContext::setShowTextures(bool on)
{
    // Colour and reflection maps switch together, while the other texture flags, such as
    // kTrilinear, keep their state. The casts bring the int result of the bit operations back to
    // the flags' 8 bits.
    const uint8_t bits = GLRenderOptions::kColorMaps | GLRenderOptions::kReflectionMaps;
    options->textureFlags = on ? uint8_t(options->textureFlags | bits) : uint8_t(options->textureFlags & ~bits);
}

void GLViewContext::setPixelAspect(float aspect)
{
    settings->pixelAspect = aspect;
    // The aspect lives in two places. Setting it here keeps both equal, whereas setGLPixelAspect
    // alone changes the GL drawing and leaves the render settings as they were.
    setGLPixelAspect(aspect);
}

void GLViewContext::setGLPixelAspect(float aspect)
{
    options->pixelAspect = aspect;
}

float GLViewContext::glPixelAspect() const
{
    return options->pixelAspect;
}

void GLViewContext::setViewportSize(int32_t width, int32_t height)
{
    // This records the size in the options; it makes no glViewport call itself.
    options->viewportWidth = width;
    options->viewportHeight = height;
}
