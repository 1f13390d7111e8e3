/*
 * Draws immediate-mode line figures in world coordinates, so the model-view matrix must be current
 * and hold the camera's view. The light and axis passes switch state through beginOverlayLines,
 * walk the scene's enabled lights or objects, and place each figure inside its own matrix push and
 * pop. They do not save the earlier state: each ends by switching state on to fixed values,
 * whatever it was before. The grid changes no enable state and is drawn with what its caller has
 * set.
 */
#include "render/gl/viewer_gizmos.h"

#include "objects/object_base.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "scene/light.h"
#include "scene/scene_x.h"

#include <cmath>

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

namespace {

constexpr double kGizmoDegrees = 0.01745329278;

// A circle of radius r through (sin t r, cos t r) in the plane the mapping
// gives, from t = 0 in steps of the angle up to 360 degrees.
template <class Place>
void circle(double r, double stepDegrees, Place place)
{
    // The step must be above 0 or the loop does not end. 11.25 and 22.5 are exact in binary, so t
    // reaches 360 exactly and the last point lands practically on the first.
    glBegin(GL_LINE_LOOP);
    for (double t = 0.0; t <= 360.0; t += stepDegrees)
        place(std::sin(t * kGizmoDegrees) * r, std::cos(t * kGizmoDegrees) * r);
    glEnd();
}

// 17 rays from radius r0 to r1 at t = 0, 22.5, ..., 360 degrees.
template <class Place>
void rays(double r0, double r1, Place place)
{
    glBegin(GL_LINES);
    for (int i = 0; i <= 16; ++i) {
        double t = i * 22.5 * kGizmoDegrees;
        place(std::sin(t) * r0, std::cos(t) * r0);
        place(std::sin(t) * r1, std::cos(t) * r1);
    }
    glEnd();
}

// Only the translation is applied, so the light's rotation and scale leave the figure unchanged.
// The yz mapping repeats the shape in a second plane, which keeps it readable when the first is
// seen edge-on.
void pointGizmo(LightX* light)
{
    Vec3 at = light->localTransform().translate();
    glTranslated(at.x, at.y, at.z);
    auto xy = [](double a, double b) { glVertex3d(a, b, 0.0); };
    auto yz = [](double a, double b) { glVertex3d(0.0, b, a); };
    circle(35.0, 11.25, xy);
    rays(42.0, 49.0, xy);
    circle(35.0, 22.5, yz);
    rays(42.0, 49.0, yz);
}

// The whole world matrix applies, so the figure turns and scales with the light: a ring at z =
// 150, dashes from 140 to 120, and an axis line through the light's origin to -50.
void directionalGizmo(LightX* light)
{
    glMultMatrixd(light->worldMatrix().m);
    circle(20.0, 22.5, [](double a, double b) { glVertex3d(a, b, 150.0); });
    glBegin(GL_LINES);
    for (int i = 0; i <= 16; ++i) {
        double t = i * 22.5 * kGizmoDegrees;
        glVertex3d(std::sin(t) * 20.0, std::cos(t) * 20.0, 140.0);
        glVertex3d(std::sin(t) * 20.0, std::cos(t) * 20.0, 120.0);
    }
    glVertex3d(0.0, 0.0, 150.0);
    glVertex3d(0.0, 0.0, -50.0);
    glEnd();
}

void spotGizmo(LightX* light)
{
    glMultMatrixd(light->worldMatrix().m);
    double inner = 0.0, outer = 0.0;
    light->coneAngles(&inner, &outer);
    double so = std::sin(outer * kGizmoDegrees), co = std::cos(outer * kGizmoDegrees);
    // Unit direction of edge i, in 45 degree steps around -z and tilted from it by the outer
    // angle: at 30 degrees d(0) is (0, 0.5, -0.866), so its edge ends at (0, 50, -86.6).
    auto d = [&](int i) {
        double t = i * 45.0 * kGizmoDegrees;
        return Vec3(so * std::sin(t), so * std::cos(t), -co);
    };
    glBegin(GL_LINES);
    for (int i = 0; i < 8; ++i) {
        Vec3 a = d(i) * 100.0, b = d(i) * 110.0, c = d(i) * 120.0;
        glVertex3d(0.0, 0.0, 0.0);
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
        glVertex3d(c.x, c.y, c.z);
    }
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(0.0, 0.0, -350.0);
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i <= 8; ++i) {
        Vec3 a = d(i) * 100.0;
        glVertex3d(a.x, a.y, a.z);
    }
    glEnd();
}

// Plain lines over the frame: no lighting, depth, alpha test, blending or 2D
// texturing, and no depth writes.
void beginOverlayLines()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
}

}  // namespace

void drawGroundGridGL(const GLRenderOptions& options)
{
    if (!(options.displayFlags & GLRenderOptions::kGroundGrid))
        return;
    double h = options.gridHeight, e = options.gridExtent, s = options.gridSpacing;
    glPushMatrix();
    glBegin(GL_LINES);
    glColor3f(0.8f, 0.8f, 0.8f);
    // Each step draws four lines mirrored about both axes, for example at 40 and 80 either side
    // with spacing 40 and extent 100. Testing s > 0 keeps a zero spacing from looping forever; the
    // two centre lines are still drawn.
    for (double a = s; s > 0.0 && a <= e; a += s) {
        glVertex3d(e, h, a);
        glVertex3d(-e, h, a);
        glVertex3d(e, h, -a);
        glVertex3d(-e, h, -a);
        glVertex3d(a, h, e);
        glVertex3d(a, h, -e);
        glVertex3d(-a, h, e);
        glVertex3d(-a, h, -e);
    }
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex3d(e, h, 0.0);
    glVertex3d(-e, h, 0.0);
    glVertex3d(0.0, h, e);
    glVertex3d(0.0, h, -e);
    glEnd();
    glPopMatrix();
}

void drawLightGizmosGL(SceneX* scene, const GLRenderOptions& options)
{
    if (!(options.displayFlags & GLRenderOptions::kLightGizmos))
        return;
    beginOverlayLines();
    for (int32_t i = 0; i < scene->lightCount(); ++i) {
        auto* light = static_cast<LightX*>(scene->light(i));
        if (!light->isEnabled())
            continue;
        float intensity = float(light->intensity());
        float c[3] = {light->color().r * intensity, light->color().g * intensity, light->color().b * intensity};
        // The colour is replaced only when all three channels pass a limit: white at intensity 1
        // becomes 0.95 grey and black 0.1 grey, while a pure red keeps its hue.
        if (c[0] > 0.95f && c[1] > 0.95f && c[2] > 0.95f)
            c[0] = c[1] = c[2] = 0.95f;
        else if (c[0] < 0.1f && c[1] < 0.1f && c[2] < 0.1f)
            c[0] = c[1] = c[2] = 0.1f;
        glColor3f(c[0], c[1], c[2]);
        glPushMatrix();
        switch (light->lightType()) {
        case LightX::POINT: pointGizmo(light); break;
        case LightX::DIRECTIONAL: directionalGizmo(light); break;
        case LightX::SPOT: spotGizmo(light); break;
        default: break;
        }
        glPopMatrix();
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void drawObjectAxesGL(SceneX* scene, const GLRenderOptions& options)
{
    if (!options.objectAxes)
        return;
    beginOverlayLines();
    // An enabled rectangle texture takes precedence over a 2D one, so turning off only
    // GL_TEXTURE_2D could leave the lines textured.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glLineWidth(2.0f);
    for (int32_t i = 0; i < scene->objectCount(); ++i) {
        auto* object = static_cast<ObjectBase*>(scene->object(i));
        if (!object->isEnabled())
            continue;
        // Taking just the origin keeps the axes parallel to the world's and 40 units long,
        // whatever the object's rotation or scale.
        Vec3 origin = object->localTransform().origin();
        glPushMatrix();
        glTranslated(origin.x, origin.y, origin.z);
        glBegin(GL_LINES);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex3d(-20.0, 0.0, 0.0);
        glVertex3d(20.0, 0.0, 0.0);
        glColor3f(0.0f, 0.75f, 0.0f);
        glVertex3d(0.0, -20.0, 0.0);
        glVertex3d(0.0, 20.0, 0.0);
        glColor3f(0.0f, 0.0f, 1.0f);
        glVertex3d(0.0, 0.0, -20.0);
        glVertex3d(0.0, 0.0, 20.0);
        glEnd();
        glPopMatrix();
    }
    glPointSize(1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}
