#pragma once
// Lights. A light is a camera with light properties: it is placed with the
// camera's modes and keywords (lights start in TRANSFORM) and answers the
// software renderer's questions: the diffuse factor at a surface point, the
// specular colour it sends there, and how much shadow falls on it.
//
// LightX is the concrete light of a scene's light list: a type, colour,
// intensity, distance falloff, spot cone and shadow settings. Its distance is
// its own range; the camera part's orbit distance is only written, never read
// back from text.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/vec.h"
#include "scene/camera.h"

// The scene graph reads the shadow map the software renderer makes for a
// light; the light never owns or frees it.
class ShadowMap;

class LightBase : public CameraBase {
public:
    enum Type : int32_t { POINT = 0, DIRECTIONAL = 1, SPOT = 2, AMBIENT = 3 };

    LightBase(SceneX* scene, const char* name);
    LightBase(SceneX* scene, const char* name, const LightBase& source);
    LightBase(SceneX* scene, const LightBase& source, int32_t namingMode);
    ~LightBase() override;

    int32_t kindCode() const override { return kKindLight; }
    // The camera keywords only.
    void registerKeywords() override { CameraBase::registerKeywords(); }
    // The camera defaults, then the axis order "zyx" and TRANSFORM.
    void setDefaults() override;

    // 1.0 for full light, less in shadow.
    virtual double shadowFactor(const Vec3& point) = 0;
    // The diffuse factor at a surface point with a unit normal.
    virtual double intensityAt(const Vec3& point, const Vec3& normal) = 0;
    // The specular colour at a surface point seen from viewPoint, from the
    // given colour (the light's own when null); also stored into out.
    virtual ColorRGBA illuminate(ColorRGBA& out, const Vec3& viewPoint, const Vec3& point, const Vec3& normal,
                                 double shininess, const ColorRGBA* color) = 0;
    virtual int32_t lightType() const = 0;
};

class LightX : public LightBase {
public:
    enum Falloff : int32_t { ABRUPT = 0, LINEAR = 1, INVERSE_SQUARE = 2, NONE = 3 };
    enum : int32_t { kCastsShadow = 1 };  // flag bit 0

    // Camera and light defaults, with both keyword sets registered.
    LightX(SceneX* scene, const char* name);
    LightX(SceneX* scene, const char* name, const LightX& source);
    LightX(SceneX* scene, const LightX& source, int32_t namingMode);
    ~LightX() override;

    // The camera's lines, then the light's by type.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LightX"; }
    void markInUse() override { NamedObject::markInUse(); }
    // The light's own range.
    void setDistance(double distance) override { lightDistance_ = distance; }
    double distance() const override { return lightDistance_; }

    double shadowFactor(const Vec3& point) override;
    double intensityAt(const Vec3& point, const Vec3& normal) override;
    ColorRGBA illuminate(ColorRGBA& out, const Vec3& viewPoint, const Vec3& point, const Vec3& normal,
                         double shininess, const ColorRGBA* color) override;
    int32_t lightType() const override { return type_; }

    // The falloff and the cone at one point, evaluated once for both the
    // diffuse factor and the highlight there.
    struct Reach {
        bool lit = false;  // false: the light gives nothing at the point
        double s = 0.0;    // the falloff factor with the cone applied
        Vec3 toLight;      // unit vector toward the light
    };
    Reach reachAt(const Vec3& point);
    // intensityAt, from the reach at the point.
    double diffuseFrom(const Reach& reach, const Vec3& normal) const;
    // illuminate, from the reach at the point, the unit vector toward the
    // viewer and the unit normal: the two do not depend on the light, so a
    // caller that sums many lights makes them once.
    ColorRGBA highlightFrom(ColorRGBA& out, const Reach& reach, const Vec3& toViewer, const Vec3& unitNormal,
                            double shininess, const ColorRGBA* color) const;

    // The transform and camera values, then the light's; the shadow map
    // becomes null and the direction toward the light is not copied.
    using CameraBase::assign;
    LightX& assign(const LightX& light);

    // Values outside 0 ... 3 are ignored.
    void setType(int32_t type);
    const ColorRGBA& color() const { return color_; }
    void setColor(const ColorRGBA& color) { color_ = color; }
    double intensity() const { return intensity_; }
    void setIntensity(double intensity) { intensity_ = intensity; }
    void setFalloff(int32_t falloff);
    int32_t falloff() const { return falloff_; }
    void setShadow(bool on);
    bool castsShadow() const { return (flags_ & kCastsShadow) != 0; }
    int32_t lightFlags() const { return flags_; }
    void setShadowMap(ShadowMap* map) { shadowMap_ = map; }
    ShadowMap* shadowMap() const { return shadowMap_; }
    void setShadowSoftness(int32_t softness) { shadowSoftness_ = softness; }
    int32_t shadowSoftness() const { return shadowSoftness_; }
    void setShadowDarkness(double darkness) { shadowDarkness_ = darkness; }
    double shadowDarkness() const { return shadowDarkness_; }
    void setShadowMapWidth(int32_t width) { shadowMapWidth_ = width; }
    int32_t shadowMapWidth() const { return shadowMapWidth_; }
    void setShadowMapHeight(int32_t height) { shadowMapHeight_ = height; }
    int32_t shadowMapHeight() const { return shadowMapHeight_; }

    // Angles in degrees, each at most 90; the outer cone is never narrower
    // than the inner one.
    void setConeAngles(double innerDegrees, double outerDegrees);
    void coneAngles(double* innerDegrees, double* outerDegrees) const;
    double innerCos() const { return innerCos_; }
    double outerCos() const { return outerCos_; }
    // Unit vector from a lit point toward a DIRECTIONAL or SPOT light (the
    // negated beam axis); zero until setupShadowMap sets it.
    const Vec3& towardLight() const { return towardLight_; }

private:
    friend int setupShadowMap(LightX& light);
    friend bool lightEquals(const LightX& a, const LightX& b);

    void registerLightKeywords();
    void setLightDefaults();
    void copyLightFields(const LightX& light);
    // The falloff factor s at point, with a spot's cone applied; false when
    // the light gives nothing there. For POINT and SPOT toLight becomes the
    // unit vector toward the light's position (else it is left alone).
    bool pointFactor(const Vec3& point, double& s, Vec3& toLight);
    // The light's position is needed by all but a DIRECTIONAL light without falloff.
    bool needsPosition() const { return type_ != DIRECTIONAL || falloff_ != NONE; }

    int32_t flags_ = 0;
    int32_t type_ = POINT;
    ColorRGBA color_{1.0f, 1.0f, 1.0f, 1.0f};
    double intensity_ = 1.0;
    int32_t falloff_ = NONE;
    double lightDistance_ = 5000.0;  // range of ABRUPT and LINEAR falloff
    double innerCos_;
    double outerCos_;
    Vec3 towardLight_{0.0, 0.0, 0.0};
    ShadowMap* shadowMap_ = nullptr;
    int32_t shadowSoftness_ = 6;
    double shadowDarkness_ = 0.8;
    int32_t shadowMapWidth_ = 512;
    int32_t shadowMapHeight_ = 512;
};

// Sets the direction toward a DIRECTIONAL or SPOT light from its world
// matrix; other types are left alone. Called before shading with the light.
// Returns 0.
int setupShadowMap(LightX& light);

// True when flags, type, falloff and softness are equal and colour,
// intensity, distance, both cone cosines and darkness each differ by at most
// 0.001. Placement, camera values and map resolutions are not compared. Two
// ambient lights compare by flags, colour and intensity only: the rest is not
// kept in a file.
bool lightEquals(const LightX& a, const LightX& b);
