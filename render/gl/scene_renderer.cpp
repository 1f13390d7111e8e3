/*
 * Draws one scene into the current GL context, with drawSceneGL fixing the order of the steps. The
 * camera's view must be loaded before the lights, because GL places a light through the modelview
 * matrix in force when it is set. setUpGLLight enters each accepted light in a static LightBook,
 * which frameLightsGL then hands out for vertex lighting. Objects are drawn once the book is
 * filled, either in one loop or by drawSortedPasses, which splits fragments by alpha and then adds
 * reflections.
 */
#include "render/gl/scene_renderer.h"

#include "foundation/diagnostics.h"
#include "geometry/matrix4.h"
#include "objects/object_base.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/object_drawing.h"
#include "render/gl/render_context.h"
#include "render/gl/texture_cache.h"
#include "render/gl/viewer_backdrop.h"
#include "render/gl/viewer_gizmos.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// GL guarantees at least eight lights, so the limit needs no query.
constexpr int32_t kGLLights = 8;

// The frame's light bookkeeping, reset by every drawSceneGL.
struct LightBook {
    int32_t used = 0;
    // Entry i belongs to GL_LIGHT0 + i, and the entries below used have no gaps. The pointers are
    // borrowed from the scene.
    const LightX* lights[kGLLights] = {};  // the scene light of each GL light
    Vec3 eye;
};

LightBook& book()
{
    // One book serves the whole process, without a lock, so frames must not be drawn on two
    // threads at once.
    static LightBook b;
    return b;
}

ObjectBase* objectAt(SceneX* scene, int32_t i)
{
    return static_cast<ObjectBase*>(scene->object(i));
}

// The translate of the document's current scene's first camera; the drawn
// scene's first camera without a document scene or camera.
Vec3 eyePoint(SceneX* drawn, const GLRenderOptions& options)
{
    CameraBase* camera = options.context ? options.context->activeCamera() : nullptr;
    // The fallback needs a camera in the drawn scene; drawSceneGL has returned before this point
    // when there is none.
    if (!camera)
        camera = static_cast<CameraBase*>(drawn->camera(0));
    return camera->localTransform().translate();
}

void opaqueSet(GLenum alphaFunc)
{
    // The reference alpha is 1, so GL_EQUAL passes only fully opaque fragments. The translucent
    // pass uses GL_LESS with the same reference, so a fragment of a given alpha passes in just one
    // of the two.
    glAlphaFunc(alphaFunc, 1.0f);
    glEnable(GL_ALPHA_TEST);
}

void colourControl()
{
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

void drawSortedPasses(SceneX* scene, GLRenderOptions& options, const ColorRGBA* ambient)
{
    int32_t count = scene->objectCount();
    // Opaque pass, in mesh order.
    opaqueSet(GL_EQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    Vec3 eye = eyePoint(scene, options);
    for (int32_t i = 0; i < count; ++i)
        drawObjectGL(objectAt(scene, i), options, ambient, true, &eye, false, nullptr);

    // Translucent pass, far to near; an object none of whose fragments can
    // have alpha below 1 gives the alpha test nothing to pass and is not
    // drawn again.
    std::vector<uint8_t> needsReflection(size_t(count), 0);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 1.0f);
    glEnable(GL_BLEND);
    // Translucent fragments are still tested against the opaque depths but write none, so they
    // cannot hide one another.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    // Expects premultiplied colour: red at alpha 0.5 arrives as (0.5, 0, 0) and over white gives
    // (1, 0.5, 0.5).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    colourControl();
    for (int32_t i = 0; i < count; ++i) {
        ObjectBase* object = objectAt(scene, i);
        // Both branches see to the object's reflection flag: the draw is handed its address, while
        // a skipped object is asked directly. Without the second branch an opaque reflecting
        // object would miss the last pass.
        if (objectMayBeTranslucentGL(object, options))
            drawObjectGL(object, options, ambient, true, &eye, false, &needsReflection[size_t(i)], true);
        else
            needsReflection[size_t(i)] = objectMayNeedReflectionGL(object, options);
    }

    // Reflection pass.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    // Depth writes must come back on here, also because glClear leaves the depth buffer alone
    // while the mask is off.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    eye = eyePoint(scene, options);
    colourControl();
    for (int32_t i = 0; i < count; ++i)
        if (needsReflection[size_t(i)])
            drawObjectReflectionGL(objectAt(scene, i), options, &eye);
}

}  // namespace

int32_t glLightsUsed()
{
    return book().used;
}

FrameLightsGL frameLightsGL()
{
    // The result points into the static book, so it holds only until the next drawSceneGL resets
    // the lights; the count is a copy taken now.
    const LightBook& b = book();
    return FrameLightsGL{b.eye, b.lights, b.used};
}

void clearGLFrame(int mode, const GLRenderOptions& options, uint32_t* depthProbe)
{
    if (mode == 1 || mode == 2) {
        const ColorRGBA& c = options.backgroundColor;
        glClearColor(c.r, c.g, c.b, 0.0f);
    }
    glDepthRange(0.0, 1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (depthProbe)
        glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depthProbe);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // White leaves a material's ambient colour unscaled, and configureGLLight gives its lights no
    // ambient part, so scene ambient has to be in the material colour already.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
}

void setGLProjection(CameraBase* camera, GLRenderOptions& options, float renderAspect, double offsetX,
                     double offsetY, float viewAspect)
{
    glMatrixMode(GL_PROJECTION);
    double pixelAspect = options.pixelAspect;
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    Matrix4 projection =
        renderAspect > 0.0f
            ? camera->projectionMatrixScaled(pixelAspect, renderAspect, offsetX, offsetY, &left, &right, &top, &bottom)
            : camera->projectionMatrix(pixelAspect, offsetX, offsetY, viewAspect, &left, &right, &top, &bottom);
    // An orthographic matrix is loaded as computed. Otherwise only the four edges are used and
    // glFrustum builds the matrix, which requires near and far distances above zero.
    if (camera->projection() == CameraBase::ORTHOGRAPHIC) {
        glLoadMatrixd(projection.m);
    } else {
        glLoadIdentity();
        glFrustum(left, right, bottom, top, camera->nearClip(), camera->farClip());
    }
    Matrix4 view = camera->worldMatrix();
    if (view.invert() != 0) {
        engineDiagnostic("BAD Camera INVERT!");
    }
    // Elements 3, 7 and 11 are the bottom row of the column-major matrix. Zeroing them removes
    // rounding left by the inversion, so w does not vary with position.
    view.m[3] = view.m[7] = view.m[11] = 0.0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixd(view.m);
    drawGLBackdrop(camera->scene(), options, viewAspect);
}

void configureGLLight(LightX* light, int32_t index)
{
    GLenum id = GLenum(GL_LIGHT0 + index);
    int32_t type = light->lightType();
    // A w of 0 makes this a direction, 1 a place. Both are in the light's own space, so its world
    // matrix must already be multiplied onto the view.
    const GLfloat position[4] = {0.0f, 0.0f, 1.0f, type == LightX::DIRECTIONAL ? 0.0f : 1.0f};
    glLightfv(id, GL_POSITION, position);
    if (type == LightX::SPOT) {
        const GLfloat direction[3] = {0.0f, 0.0f, -1.0f};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        double inner = 0.0, outer = 0.0;
        light->coneAngles(&inner, &outer);
        // Solves cos(a)^e = 0.9, where a is half the sum of the two angles and the constant is
        // pi/360. Angles of 20 and 40 give a = 30 degrees and e = ln 0.9 / ln 0.866, about 0.73.
        double exponent = std::log(0.9) / std::log(std::cos((inner + outer) * 0.008726644444444445));
        // GL accepts exponents from 0 to 128. Two zero angles give minus infinity and a mean
        // beyond 90 degrees gives NaN; both end as 0.
        if (exponent > 128.0)
            exponent = 128.0;
        else if (exponent < 0.0 || std::isnan(exponent))
            exponent = 0.0;
        glLightf(id, GL_SPOT_EXPONENT, GLfloat(exponent));
        // GL takes cutoffs of 0 to 90, or exactly 180 for no cone. An outer angle of 40 gives 41,
        // and one of 120 is held to 90.
        glLightf(id, GL_SPOT_CUTOFF, GLfloat(std::fmin(outer, 89.0) + 1.0));
    } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(id, GL_AMBIENT, none);
    const ColorRGBA& c = light->color();
    float intensity = float(light->intensity());
    const GLfloat colour[4] = {c.r * intensity, c.g * intensity, c.b * intensity, 1.0f};
    glLightfv(id, GL_DIFFUSE, colour);
    glLightfv(id, GL_SPECULAR, colour);
    glEnable(id);
}

void setUpGLLight(LightX* light, const GLRenderOptions& options)
{
    LightBook& b = book();
    // A rejected light leaves used unchanged, so it costs no GL light. Returning before the push
    // also keeps the matrix stack balanced.
    if (!light || !light->isEnabled() || b.used >= kGLLights || light->lightType() == LightX::AMBIENT ||
        options.shadingMode == 0)
        return;
    glPushMatrix();
    glMultMatrixd(light->worldMatrix().m);
    configureGLLight(light, b.used);
    // Its direction from where it is now, for the vertex lighting.
    setupShadowMap(*light);
    b.lights[b.used] = light;
    ++b.used;
    glPopMatrix();
}

int drawSceneGL(SceneX* scene, GLRenderOptions& options, uint32_t* depthProbe)
{
    if (scene->cameraCount() < 1)
        return -1;
    clearGLFrame(1, options, depthProbe);
    auto* camera = static_cast<CameraBase*>(scene->camera(0));
    setGLProjection(camera, options, options.renderAspect, options.pixelOffsetX / options.viewportWidth,
                    options.pixelOffsetY / options.viewportHeight,
                    float(options.viewportWidth / options.viewportHeight));
    // Scaled objects would otherwise hand GL lighting normals that are not of unit length.
    glEnable(GL_NORMALIZE);
    drawGroundGridGL(options);
    glDisable(GL_LIGHTING);

    // Must come before the light loop, since setUpGLLight appends at used and would otherwise
    // carry on from the last frame.
    book() = LightBook();
    const Matrix4 eye = camera->worldMatrix();
    book().eye = Vec3(eye.m[12], eye.m[13], eye.m[14]);
    ColorRGBA ambient = ColorRGBA::zero();
    bool hasAmbient = false;
    for (int32_t i = 0; i < scene->lightCount(); ++i) {
        auto* light = static_cast<LightX*>(scene->light(i));
        if (light->isEnabled() && light->lightType() == LightX::AMBIENT) {
            float intensity = float(light->intensity());
            // Ambient lights add up: white ones of 0.2 and 0.3 give 0.5. They take no GL light, as
            // setUpGLLight turns them away.
            ambient = ambient.add(light->color().scaledBy(intensity));
            hasAmbient = true;
        }
        setUpGLLight(light, options);
    }
    // Switches off lights left enabled by an earlier frame; with three in use, 3 to 7 are
    // disabled.
    for (int32_t i = book().used; i < kGLLights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    colourControl();
    // Null tells the drawing code that the scene has no enabled ambient light, which differs from
    // one that adds up to black.
    const ColorRGBA* sceneAmbient = hasAmbient ? &ambient : nullptr;

    if (options.sortedPasses()) {
        drawSortedPasses(scene, options, sceneAmbient);
    } else {
        for (int32_t i = 0; i < scene->objectCount(); ++i)
            drawObjectGL(objectAt(scene, i), options, sceneAmbient, false, nullptr, true, nullptr);
    }
    drawLightGizmosGL(scene, options);
    drawObjectAxesGL(scene, options);
    // Comes last because the draws above may still bind the textures it deletes.
    dropFrameTextures(options);
    return 0;
}
