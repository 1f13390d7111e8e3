// The per-sample shading of the software renderer: MaterialX::shade, the
// colour and opacity of one surface sample from the material's colours, maps,
// style and the enabled lights of its scene. The grid-line styles add their
// lines through scene/grid_lines.

#include "scene/material.h"

#include "render/media/media_library.h"
#include "render/records/shading_color.h"
#include "render/records/shading_sample.h"
#include "scene/grid_lines.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/scene_x.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kAbsoluteKeeps =
    kChannelDiffuse | kChannelTransparency | kChannelColorMap | kChannelTransparencyMap | kChannelSpecularMap;
constexpr int32_t kCatcherKeeps = kAbsoluteKeeps | kChannelBumpMap;

bool isGridStyle(int32_t style) { return style >= GRID_WIREFRAME && style <= GRID_SOLID_WITH_LINES; }

ColorRGBA times(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

ColorRGBA mix(const ColorRGBA& a, const ColorRGBA& b, float t)
{
    return a.scaledBy(1.0f - t).add(b.scaledBy(t));
}

// A map is used only when it has an image file that was found.
ImageMap* usableMap(ImageMap* map)
{
    if (!map)
        return nullptr;
    ImageFile* file = map->imageFile();
    return file && !file->missing() ? map : nullptr;
}

struct Footprint {
    double s0, t0, s1, t1;
};

bool sampleChannel(ImageMap* map, const Footprint& f, double time, float& value)
{
    return map && map->sampleAreaChannel(f.s0, f.t0, f.s1, f.t1, 3, time, nullptr, &value) == 0;
}

// The reflection-map coordinates of the mirror direction at P with normal N.
void reflectionUV(const Vec3& viewPoint, const Vec3& p, const Vec3& n, double& u, double& v)
{
    Vec3 view = normalizeVec3(viewPoint - p);
    Vec3 r = normalizeVec3(n * (2.0 * view.dot(n)) - view);
    u = std::atan2(-r.x, -r.z);
    if (u < 0.0)
        u += 6.2831854;
    u *= 0.1591549;
    // asin must not see a component that rounding carried past 1.
    double y = std::max(-1.0, std::min(1.0, r.y));
    v = std::min(1.0, (std::asin(y) + 1.5707963) * 0.3183098);
}

// The mean of the reflection map over the footprint of the pixel's corners;
// false when nothing could be sampled.
bool sampleReflection(ImageMap* map, const ShadingSample& sample, double time, ColorRGBA& out)
{
    double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
    for (int i = 0; i < 4; ++i) {
        double u, v;
        reflectionUV(sample.viewPoint, sample.cornerPositions[i], sample.cornerNormals[i], u, v);
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    double uc, vc;
    reflectionUV(sample.viewPoint, sample.position, sample.normal, uc, vc);
    // A footprint that wraps round the seam is held by its ends the other way round.
    if (uc < uMin || uc > uMax || uMax - uMin > 0.5)
        std::swap(uMin, uMax);
    if (vc < vMin || vc > vMax || vMax - vMin > 0.5)
        std::swap(vMin, vMax);
    bool uIn = uMin <= uMax, vIn = vMin <= vMax;
    if (uIn && vIn)
        return map->sampleArea(uMin, vMin, uMax, vMax, time, nullptr, &out) == 0;

    double a0 = uIn ? uMin : 0.0, b0 = vIn ? vMin : 0.0;
    double a1 = uIn ? uMax : 1.0, b1 = vIn ? vMax : 1.0;
    ColorRGBA first, second;
    bool hasFirst = map->sampleArea(a0, b0, uMax, vMax, time, nullptr, &first) == 0;
    bool hasSecond = map->sampleArea(uMin, vMin, a1, b1, time, nullptr, &second) == 0;
    if (hasFirst && hasSecond) {
        double w0 = std::fabs((uMax - a0) * (vMax - b0));
        double w1 = std::fabs((a1 - uMin) * (b1 - vMin));
        double t = w0 + w1 > 0.0 ? w1 / (w0 + w1) : 0.5;
        out = mix(first, second, float(t));
        return true;
    }
    if (hasFirst || hasSecond) {
        out = hasFirst ? first : second;
        return true;
    }
    return false;
}

// Tilts the normals by the bump map's slope over the footprint.
void applyBump(ImageMap* map, double amount, const Footprint& f, double time, bool corners, ShadingSample& sample)
{
    float h;
    if (!sampleChannel(map, f, time, h))
        return;
    double ds = f.s1 - f.s0, dt = f.t1 - f.t0;
    // A shifted sample that fails counts as the centre one: no slope that way.
    float hs = h, ht = h;
    sampleChannel(map, Footprint{f.s0 - ds, f.t0, f.s1 - ds, f.t1}, time, hs);
    sampleChannel(map, Footprint{f.s0, f.t0 - dt, f.s1, f.t1 - dt}, time, ht);
    double k = amount * 3.0;
    double gs = (double(h) - hs) * k, gt = (double(h) - ht) * k;
    auto tilt = [&](const Vec3& n) {
        return normalizeVec3(n + n.cross(sample.bitangent) * gs - n.cross(sample.tangent) * gt);
    };
    sample.normal = tilt(sample.normal);
    if (corners)
        for (Vec3& n : sample.cornerNormals)
            n = tilt(n);
}

// ---- the steps of MaterialX::shade -------------------------------------------
// Each runs once per sample; they sit beside one another so that the compiler
// can fold them back into shade.

// What a sample's shading decides before it samples anything.
struct ShadeSetUp {
    int32_t lineStyle;    // the material's own style: the grid styles keep their lines
    bool grid;
    int32_t lit;          // the style the lights see: unlit grid styles shade as ABSOLUTE
    int32_t flags;        // the channels the lit style keeps
    bool diffuseOn;
    bool specularOn;
    ImageMap* colourMap;  // a colour map that is missing counts as off
    bool colorMapOn;
    Footprint f;
    double time;
    float fillAlpha;
};

// The sample's surface colour and the alpha factors its colour map sets.
struct SurfaceColour {
    ColorRGBA m = ColorRGBA::zero();  // the colour map's sample
    bool sampled = false;
    float mapAlpha = 0.0f;
    double mapAlphaFactor = 1.0;
    double highlightAlphaFactor = 1.0;
    ColorRGBA straight;               // the surface colour, straight
    ColorRGBA surface;                // what the lights multiply: as the map was stored
};

// What the lights see of the sample: the unit vectors toward the viewer and
// along the normal that every light's highlight takes, made once.
struct LitPoint {
    Vec3 toViewer;
    Vec3 unitNormal;
};

// What the lights add up to.
struct LightSums {
    ColorRGBA ambient = ColorRGBA::zero();    // A
    ColorRGBA q = ColorRGBA::zero();          // the surface term
    ColorRGBA highlight = ColorRGBA::zero();  // H
    ColorRGBA litLines;
    double diffuse = 0.0;
};

static inline ShadeSetUp setUpShade(const MaterialX& material, const ShadingSample& sample, bool still)
{
    ShadeSetUp s;
    s.lineStyle = material.style;
    s.grid = isGridStyle(s.lineStyle);
    s.lit = s.grid && !material.respondToLighting ? int32_t(ABSOLUTE) : s.lineStyle;
    s.flags = material.channelFlags;
    if (s.lit == ABSOLUTE)
        s.flags &= kAbsoluteKeeps;
    else if (s.lit == SHADOW_CATCHER)
        s.flags &= kCatcherKeeps;
    s.diffuseOn = s.flags & kChannelDiffuse;
    s.specularOn = s.flags & kChannelSpecular;
    s.colourMap =
        (s.flags & kChannelColorMap) || material.warpOptions[1] ? usableMap(material.colorMap()) : nullptr;
    s.colorMapOn = (s.flags & kChannelColorMap) && s.colourMap;
    s.f = Footprint{sample.footprintMin.x, sample.footprintMin.y, sample.footprintMax.x, sample.footprintMax.y};
    s.time = still ? -2.0 : currentMediaTime;
    s.fillAlpha = material.hiddenFillColor().a;
    return s;
}

// Samples the colour map into c and folds its alpha into the factors, which
// the grid lines have set already; then the surface colours.
static inline void sampleSurfaceColour(const MaterialX& material, const ShadeSetUp& s, const GridLineShade& lines,
                                       bool premultiplied, bool shadowPass, SurfaceColour& c)
{
    const ColorRGBA& diffuse = material.diffuse();
    c.mapAlpha = diffuse.a;
    if (s.colourMap &&
        (material.warpOptions[1] || (!shadowPass && (s.flags & (kChannelAmbient | kChannelDiffuse)) && s.colorMapOn)))
        c.sampled = s.colourMap->sampleArea(s.f.s0, s.f.t0, s.f.s1, s.f.t1, s.time, nullptr, &c.m) == 0;
    if (c.sampled) {
        float a = c.m.a;
        c.mapAlpha = a;
        if (!s.grid) {
            c.mapAlphaFactor = c.highlightAlphaFactor = a;
        } else if (s.lineStyle == GRID_SOLID_WITH_LINES) {
            if (material.shading.clipLinesWithAlpha) {
                c.mapAlphaFactor *= a;
                c.highlightAlphaFactor *= a;
            } else if (a < 0.0001f) {
                c.mapAlphaFactor = lines.coverage;
                c.highlightAlphaFactor = lines.glassAlpha * lines.coverage;
            } else {
                double k = std::min(1.0, a + lines.coverage);
                c.mapAlphaFactor *= k;
                c.highlightAlphaFactor *= k;
            }
        } else {
            c.mapAlphaFactor *= a;
            c.highlightAlphaFactor *= c.mapAlphaFactor;
        }
        if (premultiplied && a != 0.0f) {
            c.m.r /= a;
            c.m.g /= a;
            c.m.b /= a;
        }
    } else if (!s.grid && diffuse.a > 0.0f) {
        c.mapAlphaFactor = 1.0;
    }

    // The premultiplied argument says how a map was stored.
    c.straight = diffuse;
    if (c.sampled && c.mapAlpha > 0.0f)
        c.straight = c.mapAlpha >= 1.0f ? c.m : mix(diffuse, c.m, c.mapAlpha);
    c.surface = premultiplied ? (c.sampled ? c.m : diffuse) : c.straight;
}

// An ambient light: the ambient colour, or the surface's when the ambient
// channel is off, and the lines.
static inline void addAmbientLight(const MaterialX& material, const ShadeSetUp& s, const GridLineShade& lines,
                                   const SurfaceColour& c, const LightX& light, LightSums& sums)
{
    ColorRGBA l = light.color().scaledBy(float(light.intensity()));
    if (s.flags & kChannelAmbient)
        sums.ambient = sums.ambient.add(times(material.ambient(), l));
    else if (s.diffuseOn)
        sums.ambient = sums.ambient.add(times(c.surface, l));
    if (s.grid) {
        sums.litLines.r += lines.lineColor.r * l.r;
        sums.litLines.g += lines.lineColor.g * l.g;
        sums.litLines.b += lines.lineColor.b * l.b;
    }
}

// The diffuse share of a light that lets s of itself through; a shadow
// catcher gathers the shadow instead.
static inline void addDiffuseLight(const ShadeSetUp& s, const ShadingSample& sample, const GridLineShade& lines,
                                   const SurfaceColour& c, const LightX& light, const LightX::Reach& reach,
                                   double shadow, bool catcherFacesViewer, LightSums& sums)
{
    if (s.lit == SHADOW_CATCHER) {
        if (shadow < 1.0 && catcherFacesViewer)
            sums.q.a += float(1.0 - shadow);
        return;
    }
    const ColorRGBA& lightColor = light.color();
    double d = shadow > 0.0 ? light.diffuseFrom(reach, sample.normal) * shadow : 0.0;
    if (s.lit == CARTOON) {
        sums.diffuse += d;
        sums.q = c.straight;
    } else {
        sums.q = sums.q.add(times(c.surface, lightColor).scaledBy(float(d)));
    }
    if (s.grid) {
        sums.litLines.r += float(lines.lineColor.r * lightColor.r * d);
        sums.litLines.g += float(lines.lineColor.g * lightColor.g * d);
        sums.litLines.b += float(lines.lineColor.b * lightColor.b * d);
    }
}

// The highlight of a light that lets s of itself through, weighted by the
// specular map; the cartoon style's is white or nothing, with a short ramp.
static inline void addSpecularLight(MaterialX& material, const ShadeSetUp& s, const LitPoint& point,
                                    const LightX& light, const LightX::Reach& reach, double shadow, LightSums& sums)
{
    const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    float k = 1.0f;
    if (s.flags & kChannelSpecularMap) {
        float v;
        if (sampleChannel(usableMap(material.specularMap()), s.f, s.time, v))
            k = v;
    }
    ColorRGBA spot;
    if (s.lit == CARTOON) {
        double e = light.highlightFrom(spot, reach, point.toViewer, point.unitNormal, material.specularLevel, &white).r;
        if (e > 0.25) {
            sums.highlight = white;
        } else if (e >= 0.23) {
            float t = float(std::min(1.0, std::max(0.0, (0.25 - e) * 50.0)));
            sums.highlight = ColorRGBA(1.0f, 1.0f, 1.0f, k * ((1.0f - t) + t * sums.highlight.a));
        }
    } else {
        double w = shadow * material.shininess * k;
        if (w >= 0.0)
            sums.highlight = sums.highlight.add(
                light.highlightFrom(spot, reach, point.toViewer, point.unitNormal, material.specularLevel, nullptr)
                    .scaledBy(float(w)));
    }
}

// The enabled lights of the material's scene, one after the other.
static inline void sumLights(MaterialX& material, const ShadeSetUp& s, const ShadingSample& sample,
                             const GridLineShade& lines, const SurfaceColour& c, LightSums& sums)
{
    SceneX* sc = material.scene();
    // The scene's light list, looked up once for all its lights.
    GrowArray<NamedObject*>* list = sc ? sc->childList(kKindLight) : nullptr;
    const int32_t count = list ? list->count : 0;
    const bool ambientLit = s.lit == STANDARD || isGridStyle(s.lit);
    // A shadow catcher shows shadows only on the side that faces the viewer.
    bool catcherFacesViewer = false;
    if (s.lit == SHADOW_CATCHER) {
        Vec3 facing = sample.reversedNormal ? sample.normal.negated() : sample.normal;
        catcherFacesViewer = normalizeVec3(sample.viewPoint - sample.position).dot(facing) > 0.00001;
    }
    LitPoint point;
    if (s.specularOn && count > 0) {
        point.toViewer = normalizeVec3(sample.viewPoint - sample.position);
        point.unitNormal = normalizeVec3(sample.normal);
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* light = static_cast<LightX*>(list->data[i]);
        if (!light || !light->isEnabled())
            continue;
        if (light->lightType() == LightBase::AMBIENT) {
            if (ambientLit)
                addAmbientLight(material, s, lines, c, *light, sums);
            continue;
        }
        if (!s.diffuseOn && !s.specularOn)
            continue;
        double shadow = s.lit == ABSOLUTE || s.lit == MATTE ? 1.0 : light->shadowFactor(sample.position);
        // A light in full shadow adds nothing, but to a shadow catcher it adds the whole shadow.
        if (shadow == 0.0 && s.lit != SHADOW_CATCHER)
            continue;
        // The falloff and cone once for both terms.
        const LightX::Reach reach = light->reachAt(sample.position);
        if (s.diffuseOn)
            addDiffuseLight(s, sample, lines, c, *light, reach, shadow, catcherFacesViewer, sums);
        if (s.specularOn)
            addSpecularLight(material, s, point, *light, reach, shadow, sums);
    }
}

// The cartoon style's bands by the diffuse sum: lightened above, toned down below.
static inline void applyCartoonBands(const MaterialX& material, const SurfaceColour& c, LightSums& sums)
{
    ColorRGBA& q = sums.q;
    const double diffuseSum = sums.diffuse;
    if (diffuseSum > 0.76) {
        q = lightenColor(q, 0.5, 1.0);
    } else if (diffuseSum >= 0.75) {
        float t = float(std::min(1.0, std::max(0.0, (0.76 - diffuseSum) * 100.0)));
        q = mix(lightenColor(q, 0.5, 1.0), q, t);
    } else if (diffuseSum < 0.42) {
        if (!c.sampled || c.mapAlpha <= 0.0f) {
            float t = float(std::min((0.42 - diffuseSum) * 50.0, 1.0));
            q = mix(q, cartoonTone(q), t);
        } else if (c.mapAlpha >= 1.0f) {
            q = cartoonTone(c.m);
        } else {
            q = mix(cartoonTone(material.diffuse()), cartoonTone(c.m), c.mapAlpha);
        }
    }
}

// The lit colour with its opacity: by the map's alpha for the warp's
// materials, the gathered shadow for a catcher, else the transparency (and
// its map, which also weighs the highlight and, through transparencyWeight,
// the reflection).
static inline ColorRGBA opacity(const MaterialX& material, const ShadeSetUp& s, const SurfaceColour& c,
                                LightSums& sums, float& transparencyWeight)
{
    ColorRGBA r = sums.ambient.add(sums.q);
    transparencyWeight = 1.0f;
    if (material.warpOptions[1]) {
        // A sampled map's alpha is already in its factor: counting it again
        // would square it.
        double a = c.sampled ? c.mapAlphaFactor : c.mapAlpha * c.mapAlphaFactor;
        if (s.lineStyle == GRID_SOLID_WITH_LINES && s.colorMapOn)
            a *= s.fillAlpha;
        r.a = float(a * (1.0 - material.transparency()));
    } else if (s.lit == SHADOW_CATCHER) {
        r = ColorRGBA(0.0f, 0.0f, 0.0f, sums.q.a);
    } else {
        float v;
        if ((s.flags & kChannelTransparencyMap) &&
            sampleChannel(usableMap(material.transparencyMap()), s.f, s.time, v)) {
            r.a = float((1.0 - material.transparency()) * v);
            sums.highlight.r *= v;
            sums.highlight.g *= v;
            sums.highlight.b *= v;
            transparencyWeight = v;
        } else {
            r.a = (s.flags & kChannelTransparency) ? float(1.0 - material.transparency()) : 1.0f;
        }
    }
    return r;
}

// The grid lines over or under the surface; without lines, a fill that is not
// glassy weighs the highlights by the fill's alpha.
static inline void layGridLines(const MaterialX& material, const ShadeSetUp& s, const SurfaceColour& c,
                                const ColorRGBA& litLines, ColorRGBA& r, double& highlightAlphaFactor)
{
    if (!s.grid) {
        if (!material.shading.fillsAreGlassy)
            highlightAlphaFactor *= s.fillAlpha;
        return;
    }
    if (s.lineStyle == GRID_SOLID_WITH_LINES) {
        if (s.colorMapOn) {
            if (material.shading.linesOverlaySurfaces) {
                ColorRGBA top = litLines;
                top.overStraight(r);
                r = top;
            } else {
                r.overStraight(litLines);
            }
            if (material.shading.clipLinesWithAlpha)
                r.a *= c.mapAlpha;
        } else {
            r = litLines;
        }
    } else if (s.colorMapOn) {
        r.a *= litLines.a;
    } else {
        r = litLines;
    }
}

// Premultiplies r and adds the highlights, before premultiplying when the
// material asks for it, after it otherwise.
static inline void premultiplyWithHighlights(const MaterialX& material, const ShadeSetUp& s,
                                             double highlightAlphaFactor, LightSums& sums, ColorRGBA& r)
{
    ColorRGBA& highlight = sums.highlight;
    const bool highlightsFirst = material.warpOptions[2] && s.specularOn;
    if (highlightsFirst) {
        if (highlightAlphaFactor == 0.0 && (r.a == 0.0f || highlight.a == 0.0f))
            highlight = ColorRGBA::zero();
        else
            highlight.a = float(shadingLuminance(highlight) * highlightAlphaFactor);
        r = r.add(highlight);
    }
    if (r.a < 1.0f) {
        r.r *= r.a;
        r.g *= r.a;
        r.b *= r.a;
    } else {
        r.a = 1.0f;
    }
    if (!material.warpOptions[2]) {
        if (s.lit == CARTOON) {
            if (highlight.a > 0.0f)
                r = lightenColor(sums.q, highlight.a * material.shininess, r.a);
        } else {
            highlight.a = shadingLuminance(highlight);
            r = r.add(highlight);
        }
    }
}

// Adds the reflection map's mean over the sample's footprint, weighted by the
// map's alpha for the warp's materials, else by the transparency map.
static inline void addReflection(const MaterialX& material, const ShadeSetUp& s, const ShadingSample& sample,
                                 double mapAlphaFactor, float transparencyWeight, ColorRGBA& r)
{
    ColorRGBA refl;
    ImageMap* map = usableMap(material.reflectionMap());
    if (!map || !sampleReflection(map, sample, s.time, refl))
        return;
    refl = refl.scaledBy(float(material.reflectivity()));
    if (material.warpOptions[3]) {
        if (r.a != 0.0f && refl.a != 0.0f) {
            float k = float(mapAlphaFactor);
            refl = ColorRGBA(refl.r * k, refl.g * k, refl.b * k, 0.0f);
            refl.a = shadingLuminance(refl);
            r = r.add(refl);
        }
    } else {
        r.r += refl.r * transparencyWeight;
        r.g += refl.g * transparencyWeight;
        r.b += refl.b * transparencyWeight;
        r.a += shadingLuminance(refl) * transparencyWeight;
    }
}

}  // namespace

ColorRGBA MaterialX::shade(ColorRGBA& result, ShadingSample& sample, bool premultiplied, bool still, bool shadowPass)
{
    const ShadeSetUp s = setUpShade(*this, sample, still);

    SurfaceColour c;
    GridLineShade lines{};
    if (s.grid) {
        LineCoverage coverage = gridLineCoverage(*this, s.f.s0, s.f.t0, s.f.s1, s.f.t1);
        lines = shadeGridLines(*this, coverage, s.lineStyle == GRID_SOLID_WITH_LINES, s.lit == GRID_WIREFRAME,
                               s.colorMapOn);
        if (lines.finished)
            return result = lines.lineColor;
        c.mapAlphaFactor = lines.mapAlphaFactor;
        c.highlightAlphaFactor = lines.highlightAlphaFactor;
    }

    if (!shadowPass && (s.flags & kChannelBumpMap))
        if (ImageMap* bump = usableMap(bumpMap()))
            applyBump(bump, bumpAmount_, s.f, s.time, s.flags & kChannelReflectionMap, sample);
    sampleSurfaceColour(*this, s, lines, premultiplied, shadowPass, c);

    LightSums sums;
    sums.litLines = ColorRGBA(0.0f, 0.0f, 0.0f, lines.lineColor.a);
    // The shadow pass wants only the opacity, unless the map's alpha makes it.
    const bool opacityOnly = shadowPass && !warpOptions[1];
    const bool unlit = s.lit == ABSOLUTE || !lightingOn ||
                       ((s.lineStyle == WIREFRAME || s.lineStyle == HIDDENLINE) && !respondToLighting);
    if (!opacityOnly && !unlit) {
        sumLights(*this, s, sample, lines, c, sums);
        if (s.lit == CARTOON && s.diffuseOn)
            applyCartoonBands(*this, c, sums);
    } else if (!opacityOnly) {
        sums.q = c.surface;
        sums.litLines = lines.lineColor;
    }

    float transparencyWeight;
    ColorRGBA r = opacity(*this, s, c, sums, transparencyWeight);
    layGridLines(*this, s, c, sums.litLines, r, c.highlightAlphaFactor);
    premultiplyWithHighlights(*this, s, c.highlightAlphaFactor, sums, r);
    if (s.flags & kChannelReflectionMap)
        addReflection(*this, s, sample, c.mapAlphaFactor, transparencyWeight, r);

    // No channel above 1.
    r = ColorRGBA(std::min(r.r, 1.0f), std::min(r.g, 1.0f), std::min(r.b, 1.0f), std::min(r.a, 1.0f));
    return result = r;
}
