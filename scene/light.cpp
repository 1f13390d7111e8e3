/*
 * Keeps a light's settings, moves them to and from a scene stream, and works out how strongly the
 * light reaches a point. A light is built on the camera class, which supplies its placement and
 * world matrix. setupShadowMap derives the beam axis from that matrix, so it has to run before a
 * spot or directional light is shaded and again after the light turns. reachAt then finds strength
 * and direction once for a point, and diffuseFrom and highlightFrom turn that result into a
 * diffuse factor or a highlight colour. Shadowing is a separate factor that the shading methods
 * here do not apply.
 */
#include "scene/light.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
// The lights read the maps of the software renderer.
#include "render/records/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The order must match the type enumerators: the writer indexes this table with type_, and the
// reader passes the index it finds to setType. The falloff words below depend on their enumerators
// in the same way.
const char* const kTypeWords[] = {"POINT", "DIRECTIONAL", "SPOT", "AMBIENT"};
const char* const kFalloffWords[] = {"ABRUPT", "LINEAR", "INVERSE_SQUARE", "NONE"};

// The light's own degree factors.
constexpr double kConeDegreesToRadians = 0.01745329278;
// The two factors multiply to 1 within about a billionth, so angles survive being written and read
// back. Change them together.
constexpr double kConeRadiansToDegrees = 57.2957786667;

}  // namespace

// ---------------------------------------------------------------------------
// LightBase

LightBase::LightBase(SceneX* scene, const char* name) : CameraBase(scene, kKindLight, name)
{
    // LightX's own fields are not covered here; its constructor sets them through
    // setLightDefaults.
    LightBase::setDefaults();
}

LightBase::LightBase(SceneX* scene, const char* name, const LightBase& source)
    : CameraBase(scene, kKindLight, name, source)
{
}

LightBase::LightBase(SceneX* scene, const LightBase& source, int32_t namingMode)
    : CameraBase(scene, kKindLight, source, namingMode)
{
}

LightBase::~LightBase() = default;

void LightBase::setDefaults()
{
    CameraBase::setDefaults();
    // Set after the camera's defaults so that the light's axis order and mode have the last word.
    TransformNode::localTransform().setAxisOrder("zyx");
    setMode(TRANSFORM);
}

// ---------------------------------------------------------------------------
// LightX: construction and copies

LightX::LightX(SceneX* scene, const char* name) : LightBase(scene, name)
{
    registerKeywords();
    registerLightKeywords();
    setLightDefaults();
}

LightX::LightX(SceneX* scene, const char* name, const LightX& source) : LightBase(scene, name, source)
{
    copyLightFields(source);
}

LightX::LightX(SceneX* scene, const LightX& source, int32_t namingMode) : LightBase(scene, source, namingMode)
{
    copyLightFields(source);
}

LightX::~LightX() = default;

Registry* LightX::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void LightX::setLightDefaults()
{
    flags_ = 0;
    type_ = POINT;
    color_ = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    intensity_ = 1.0;
    falloff_ = NONE;
    lightDistance_ = 5000.0;
    // The angles are 15 and 30 times the degree factor above, so the default cone runs from 15
    // degrees inside to 30 outside. Cosines are stored because shading compares them with a dot
    // product directly.
    innerCos_ = std::cos(0.2617993917);
    outerCos_ = std::cos(0.5235987834);
    shadowMap_ = nullptr;
    shadowSoftness_ = 6;
    shadowDarkness_ = 0.8;
    shadowMapWidth_ = 512;
    shadowMapHeight_ = 512;
}

// The shadow map is not shared: the target ends up with none and counts as unshadowed until it is
// given one. The beam axis is not copied here either, so it has to be derived for the target by
// setupShadowMap.
void LightX::copyLightFields(const LightX& light)
{
    flags_ = light.flags_;
    type_ = light.type_;
    color_ = light.color_;
    intensity_ = light.intensity_;
    falloff_ = light.falloff_;
    lightDistance_ = light.lightDistance_;
    innerCos_ = light.innerCos_;
    outerCos_ = light.outerCos_;
    shadowSoftness_ = light.shadowSoftness_;
    shadowDarkness_ = light.shadowDarkness_;
    shadowMapWidth_ = light.shadowMapWidth_;
    shadowMapHeight_ = light.shadowMapHeight_;
    shadowMap_ = nullptr;
}

LightX& LightX::assign(const LightX& light)
{
    // The cast selects the camera's overload. Without it the call would choose this same function
    // and recurse without end.
    assign(static_cast<const CameraBase&>(light));
    copyLightFields(light);
    return *this;
}

// ---------------------------------------------------------------------------
// Accessors

void LightX::setType(int32_t type)
{
    // A value outside the enumerators is ignored and the old type stays, which keeps type_ usable
    // as an index into the word table.
    if (type >= POINT && type <= AMBIENT)
        type_ = type;
}

void LightX::setFalloff(int32_t falloff)
{
    if (falloff >= ABRUPT && falloff <= NONE)
        falloff_ = falloff;
}

void LightX::setShadow(bool on)
{
    if (on)
        flags_ |= kCastsShadow;
    else
        flags_ &= ~kCastsShadow;
}

void LightX::setConeAngles(double innerDegrees, double outerDegrees)
{
    // Angles are capped at 90 degrees. A wider angle has a smaller cosine, so the last test stops
    // the outer cone from being narrower than the inner: 40 inside and 20 outside become 40 and
    // 40.
    innerDegrees = std::min(innerDegrees, 90.0);
    outerDegrees = std::min(outerDegrees, 90.0);
    innerCos_ = std::cos(innerDegrees * kConeDegreesToRadians);
    outerCos_ = std::cos(outerDegrees * kConeDegreesToRadians);
    if (outerCos_ > innerCos_)
        outerCos_ = innerCos_;
}

// Either pointer may be null. The angles come from the stored cosines, so they show the limits
// setConeAngles applied: an inner angle set to 100 reads back as about 90.
void LightX::coneAngles(double* innerDegrees, double* outerDegrees) const
{
    if (innerDegrees)
        *innerDegrees = std::acos(innerCos_) * kConeRadiansToDegrees;
    if (outerDegrees)
        *outerDegrees = std::acos(outerCos_) * kConeRadiansToDegrees;
}

int setupShadowMap(LightX& light)
{
    int32_t type = light.lightType();
    // Other types return success and keep whatever axis they had.
    if (type != LightBase::DIRECTIONAL && type != LightBase::SPOT)
        return 0;
    Matrix4 inverse = light.worldMatrix().inverse();
    // For a pure rotation the inverse is the transpose, so these are elements 8, 9 and 10 of the
    // world matrix. An unrotated light gets (0, 0, 1); normalising takes out any scale.
    light.towardLight_ = normalizeVec3(Vec3(inverse.m[2], inverse.m[6], inverse.m[10]));
    return 0;
}

bool lightEquals(const LightX& a, const LightX& b)
{
    // The tolerance applies to cosines, not degrees, so narrow cones compare loosely: 1 and 2
    // degrees differ by about 0.0005 in cosine and count as equal.
    auto close = [](double x, double y) { return std::fabs(x - y) <= 0.001; };
    // An ambient light lights by colour and intensity alone and a file keeps
    // only those: its range, cone and shadow values are not part of it (read
    // back, its range is whatever the camera's distance line gave).
    bool lit = a.flags_ == b.flags_ && close(a.color_.r, b.color_.r) && close(a.color_.g, b.color_.g) &&
               close(a.color_.b, b.color_.b) && close(a.color_.a, b.color_.a) && close(a.intensity_, b.intensity_);
    if (a.type_ == LightBase::AMBIENT && b.type_ == LightBase::AMBIENT)
        return lit;
    // Placement and shadow map sizes are not compared, so lights that differ in those alone are
    // still equal.
    return lit && a.type_ == b.type_ && a.falloff_ == b.falloff_ && a.shadowSoftness_ == b.shadowSoftness_ &&
           close(a.lightDistance_, b.lightDistance_) && close(a.innerCos_, b.innerCos_) &&
           close(a.outerCos_, b.outerCos_) && close(a.shadowDarkness_, b.shadowDarkness_);
}

// ---------------------------------------------------------------------------
// Shading

bool LightX::pointFactor(const Vec3& point, double& s, Vec3& toLight)
{
    double r = 0.0;
    if (needsPosition()) {
        // The distance and the unit vector toward the light's position, once
        // for the falloff, the cone and the light vector.
        Vec3 toPosition = worldOrigin() - point;
        Vec3 unit = normalizeVec3(toPosition, &r);
        // A directional light keeps the vector the caller passed in, which reachAt has set to the
        // beam axis. Its distance may still count for the falloff.
        if (type_ != DIRECTIONAL)
            toLight = unit;
    }
    if (falloff_ == NONE) {
        s = intensity_;
    } else if (falloff_ == INVERSE_SQUARE) {
        // An intensity of 1000 at distance 10 gives 10.
        s = intensity_ * (1.0 / r) * (1.0 / r);
    } else {
        // Linear and abrupt falloff end at the light's range. With range 100, intensity 2 and
        // distance 25, linear gives 1.5 and abrupt gives 2. Exactly at the range linear gives 0,
        // which the next test treats as unlit.
        if (r > lightDistance_)
            return false;
        s = falloff_ == LINEAR ? (1.0 - r / lightDistance_) * intensity_ : intensity_;
    }
    // Negated so that a strength that is not a number is refused along with zero and negative
    // ones.
    if (!(s > 0.0))
        return false;
    if (type_ != SPOT)
        return true;
    // The cosine between the beam axis and the direction to the point.
    double c = towardLight_.dot(toLight);
    // A smaller cosine means a wider angle, so this is the region outside the outer cone.
    if (c < outerCos_)
        return false;
    // Here t rises from 0 at the outer cone to 1 at the inner. With cosines 0.9 inside and 0.8
    // outside, c = 0.875 gives t = 0.75 and a factor of about 0.84. The divisor cannot be zero,
    // because c lies at or above one cosine and below the other.
    if (c < innerCos_) {
        // Smoothstep between the two cones.
        double t = 1.0 - (c - innerCos_) / (outerCos_ - innerCos_);
        s *= 3.0 * t * t - 2.0 * t * t * t;
    }
    return true;
}

LightX::Reach LightX::reachAt(const Vec3& point)
{
    Reach reach;
    // Filled in first because pointFactor leaves the vector alone for a directional light.
    reach.toLight = towardLight_;
    // Ambient light is shaded on its own; it has no direction.
    reach.lit = type_ != AMBIENT && pointFactor(point, reach.s, reach.toLight);
    return reach;
}

double LightX::diffuseFrom(const Reach& reach, const Vec3& normal) const
{
    // A surface facing away gives a negative product, which is cut to zero. The normal is used at
    // the length it comes in.
    return reach.lit ? std::max(0.0, reach.toLight.dot(normal) * reach.s) : 0.0;
}

ColorRGBA LightX::highlightFrom(ColorRGBA& out, const Reach& reach, const Vec3& toViewer, const Vec3& unitNormal,
                                double shininess, const ColorRGBA* color) const
{
    out = ColorRGBA::zero();
    if (!reach.lit)
        return out;
    // A spot's highlight follows its beam axis, not the direction to its position.
    const Vec3& toLight = type_ == SPOT ? towardLight_ : reach.toLight;
    // The cosine between the normal and the direction halfway from viewer to light; a surface
    // turned away from that direction gets no highlight.
    double h = normalizeVec3(toViewer + toLight).dot(unitNormal);
    if (h <= 0.0)
        return out;
    // A rational stand-in for h to the power of the shininess.
    double w = h / (shininess - h * shininess + h) * reach.s;
    // With shininess 10, h = 1 gives the full strength and h = 0.9 gives 0.9 / 1.9, about 0.47 of
    // it. A null colour means the light's own.
    out = (color ? *color : color_).scaledBy(float(w));
    return out;
}

double LightX::intensityAt(const Vec3& point, const Vec3& normal)
{
    return diffuseFrom(reachAt(point), normal);
}

ColorRGBA LightX::illuminate(ColorRGBA& out, const Vec3& viewPoint, const Vec3& point, const Vec3& normal,
                             double shininess, const ColorRGBA* color)
{
    const Reach reach = reachAt(point);
    if (!reach.lit) {
        out = ColorRGBA::zero();
        return out;
    }
    // Both vectors are brought to unit length here because highlightFrom expects that; the normal
    // given to intensityAt is not.
    return highlightFrom(out, reach, normalizeVec3(viewPoint - point), normalizeVec3(normal), shininess, color);
}

double LightX::shadowFactor(const Vec3& point)
{
    if (!shadowMap_)
        return 1.0;
    const ShadowMap& map = *shadowMap_;
    Vec3 q = map.lightMatrix().transformPoint(point);
    // Points in front of the light have negative z in its space, so the sign is turned to make
    // depth positive.
    double depth = -q.z;
    double width = map.mapWidth(), height = map.mapHeight();
    double column, row;
    if (type_ == DIRECTIONAL) {
        const ShadowExtents& e = map.extents();
        // Maps the extents across the image: with width 512 and extents -10 to 10, q.x = 0 gives
        // 256.5, which truncates to column 256.
        column = width * (q.x - e.xMin) / (e.xMax - e.xMin) + 0.5;
        row = height * (q.y - e.yMin) / (e.yMax - e.yMin) + 0.5;
    } else {
        double k = map.projectionScale;
        // Dividing by depth makes the projection perspective. At or behind the light the scale is
        // left undivided, which avoids a zero or negative divisor.
        if (depth > 0.001)
            k /= depth;
        column = width * k * q.x + (width + 1.0) * 0.5;
        row = height * k * q.y + (height + 1.0) * 0.5;
    }
    // Truncation lands inside the image exactly when the value lies in
    // (-1, size); anything else, a value that is not a number included, is
    // outside and fully lit.
    if (!(column > -1.0 && column < width && row > -1.0 && row < height))
        return 1.0;
    double f = map.litFraction(int32_t(column), int32_t(row), depth);
    if (f >= 1.0)
        return f;
    // The darkness sets how much of the blocked light is lost: a quarter lit at darkness 0.8 gives
    // 1 - 0.75 * 0.8 = 0.4, and a fully blocked point keeps 0.2.
    return 1.0 - (1.0 - f) * shadowDarkness_;
}

// ---------------------------------------------------------------------------
// Writer

int LightX::writeKeywords(SceneStream& stream)
{
    int result = CameraBase::writeKeywords(stream);
    if (result != 0)
        return result;
    // Guards the index into the word table below.
    if (type_ < POINT || type_ > AMBIENT)
        return -1;
    int failed = writeFormattedLine(stream, "type %s\n", kTypeWords[type_]);
    // An ambient light keeps just its type, colour and intensity beyond the camera's lines, which
    // matches what lightEquals compares for it.
    if (type_ != AMBIENT) {
        failed |= writeFormattedLine(stream, "distance %f\n", lightDistance_);
        if (type_ == SPOT) {
            double inner = 0.0, outer = 0.0;
            coneAngles(&inner, &outer);
            failed |= writeFormattedLine(stream, "angles %f %f\n", inner, outer);
        }
        failed |= writeFormattedLine(stream, "falloff %s\n", kFalloffWords[falloff_]);
    }
    failed |= writeFormattedLine(stream, "color %f %f %f %f\n", color_.r, color_.g, color_.b, color_.a);
    failed |= writeFormattedLine(stream, "intensity %f\n", intensity_);
    if (type_ != AMBIENT) {
        // Writes the masked flag as a number. The reader turns shadows on for exactly 1, so
        // kCastsShadow has to be the lowest bit.
        failed |= writeFormattedLine(stream, "shadow %d\n", flags_ & kCastsShadow);
        failed |= writeFormattedLine(stream, "shadow-softness %d\n", shadowSoftness_);
        failed |= writeFormattedLine(stream, "shadow-darkness %f\n", shadowDarkness_);
        failed |= writeFormattedLine(stream, "shadowmap-xres %d\n", shadowMapWidth_);
        failed |= writeFormattedLine(stream, "shadowmap-yres %d\n", shadowMapHeight_);
    }
    return failed ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Keywords

namespace {

// Unchecked cast: the handlers must be registered for lights alone.
LightX& light(KeywordObject* object)
{
    return *static_cast<LightX*>(object);
}

int typeKeyword(SceneStream& stream, KeywordObject* object)
{
    // The index found is the enumerator itself, and a negative result means an unknown word, which
    // fails the keyword.
    int type = readListedWord(stream, kTypeWords);
    if (type < 0)
        return -1;
    light(object).setType(type);
    return 0;
}

int falloffKeyword(SceneStream& stream, KeywordObject* object)
{
    int falloff = readListedWord(stream, kFalloffWords);
    if (falloff < 0)
        return -1;
    light(object).setFalloff(falloff);
    return 0;
}

// Numbers that cannot be read leave the colour as it was.
int colorKeyword(SceneStream& stream, KeywordObject* object)
{
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (stream.readFloats(c, 4) == 0)
        light(object).setColor(ColorRGBA(c[0], c[1], c[2], c[3]));
    return 0;
}

int anglesKeyword(SceneStream& stream, KeywordObject* object)
{
    double inner = 0.0, outer = 0.0;
    // The angles are applied together once both are read. A line that cannot be read keeps the old
    // cone and does not fail the load.
    if (stream.readDouble(&inner) == 0 && stream.readDouble(&outer) == 0)
        light(object).setConeAngles(inner, outer);
    return 0;
}

// Only exactly 1 turns shadows on.
int shadowKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        light(object).setShadow(value == 1);
    return 0;
}

}  // namespace

void LightX::registerLightKeywords()
{
    registerKeyword("type", typeKeyword);
    registerKeyword("color", colorKeyword);
    registerKeyword("intensity", doubleKeyword<LightX, void, &LightX::setIntensity>);
    registerKeyword("falloff", falloffKeyword);
    // "distance" is the camera keyword: on a light it reaches the light's range.
    registerKeyword("angles", anglesKeyword);
    registerKeyword("shadow", shadowKeyword);
    // The setter is a template argument, so simple numeric fields need no handler of their own.
    registerKeyword("shadow-softness", intKeyword<LightX, &LightX::setShadowSoftness>);
    registerKeyword("shadow-darkness", doubleKeyword<LightX, void, &LightX::setShadowDarkness>);
    registerKeyword("shadowmap-xres", intKeyword<LightX, &LightX::setShadowMapWidth>);
    registerKeyword("shadowmap-yres", intKeyword<LightX, &LightX::setShadowMapHeight>);
    registerKeyword("end", endKeywordHandler);
}
