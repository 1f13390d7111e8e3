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

// The weighted brightness the highlights and reflections turn into opacity.
float lum(const ColorRGBA& c) { return 0.37333333f * c.r + 0.32f * c.g + 0.30666667f * c.b; }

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

}  // namespace

ColorRGBA MaterialX::shade(ColorRGBA& result, ShadingSample& sample, bool premultiplied, bool still, bool shadowPass)
{
    // Set-up. The grid styles keep their line style; unlit, they shade as ABSOLUTE.
    const int32_t lineStyle = style;
    const bool grid = isGridStyle(lineStyle);
    const int32_t lit = grid && !respondToLighting ? int32_t(ABSOLUTE) : lineStyle;
    int32_t flags = channelFlags;
    if (lit == ABSOLUTE)
        flags &= kAbsoluteKeeps;
    else if (lit == SHADOW_CATCHER)
        flags &= kCatcherKeeps;
    const bool diffuseOn = flags & kChannelDiffuse;
    const bool specularOn = flags & kChannelSpecular;
    // A colour map that is missing counts as off, as if the channel had no map.
    ImageMap* const colourMap = (flags & kChannelColorMap) || warpOptions[1] ? usableMap(colorMap()) : nullptr;
    const bool colorMapOn = (flags & kChannelColorMap) && colourMap;
    const Footprint f{sample.footprintMin.x, sample.footprintMin.y, sample.footprintMax.x, sample.footprintMax.y};
    const double time = still ? -2.0 : currentMediaTime;
    const float fillAlpha = hiddenFillColor_.a;

    double mapAlphaFactor = 1.0, highlightAlphaFactor = 1.0;
    GridLineShade lines{};
    if (grid) {
        LineCoverage coverage = gridLineCoverage(*this, f.s0, f.t0, f.s1, f.t1);
        lines = shadeGridLines(*this, coverage, lineStyle == GRID_SOLID_WITH_LINES, lit == GRID_WIREFRAME, colorMapOn);
        if (lines.finished)
            return result = lines.lineColor;
        mapAlphaFactor = lines.mapAlphaFactor;
        highlightAlphaFactor = lines.highlightAlphaFactor;
    }

    // Bump.
    if (!shadowPass && (flags & kChannelBumpMap))
        if (ImageMap* bump = usableMap(bumpMap()))
            applyBump(bump, bumpAmount_, f, time, flags & kChannelReflectionMap, sample);
    const Vec3& position = sample.position;
    const Vec3& normal = sample.normal;

    // Colour map.
    ColorRGBA m = ColorRGBA::zero();
    bool sampled = false;
    float mapAlpha = diffuse_.a;
    if (colourMap && (warpOptions[1] || (!shadowPass && (flags & (kChannelAmbient | kChannelDiffuse)) && colorMapOn)))
        sampled = colourMap->sampleArea(f.s0, f.t0, f.s1, f.t1, time, nullptr, &m) == 0;
    if (sampled) {
        float a = m.a;
        mapAlpha = a;
        if (!grid) {
            mapAlphaFactor = highlightAlphaFactor = a;
        } else if (lineStyle == GRID_SOLID_WITH_LINES) {
            if (shading.clipLinesWithAlpha) {
                mapAlphaFactor *= a;
                highlightAlphaFactor *= a;
            } else if (a < 0.0001f) {
                mapAlphaFactor = lines.coverage;
                highlightAlphaFactor = lines.glassAlpha * lines.coverage;
            } else {
                double k = std::min(1.0, a + lines.coverage);
                mapAlphaFactor *= k;
                highlightAlphaFactor *= k;
            }
        } else {
            mapAlphaFactor *= a;
            highlightAlphaFactor *= mapAlphaFactor;
        }
        if (premultiplied && a != 0.0f) {
            m.r /= a;
            m.g /= a;
            m.b /= a;
        }
    } else if (!grid && diffuse_.a > 0.0f) {
        mapAlphaFactor = 1.0;
    }

    // Surface colour, straight; the premultiplied argument says how a map was stored.
    ColorRGBA straight = diffuse_;
    if (sampled && mapAlpha > 0.0f)
        straight = mapAlpha >= 1.0f ? m : mix(diffuse_, m, mapAlpha);
    const ColorRGBA surface = premultiplied ? (sampled ? m : diffuse_) : straight;

    ColorRGBA ambientSum = ColorRGBA::zero();  // A
    ColorRGBA q = ColorRGBA::zero();           // the surface term
    ColorRGBA highlight = ColorRGBA::zero();   // H
    ColorRGBA litLines(0.0f, 0.0f, 0.0f, lines.lineColor.a);
    double diffuseSum = 0.0;

    // The shadow pass wants only the opacity, unless the map's alpha makes it.
    const bool opacityOnly = shadowPass && !warpOptions[1];
    const bool unlit = lit == ABSOLUTE || !lightingOn ||
                       ((lineStyle == WIREFRAME || lineStyle == HIDDENLINE) && !respondToLighting);
    if (!opacityOnly && !unlit) {
        // Lights.
        SceneX* sc = scene();
        const int32_t count = sc ? sc->lightCount() : 0;
        const bool ambientLit = lit == STANDARD || isGridStyle(lit);
        const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
        // A shadow catcher shows shadows only on the side that faces the viewer.
        bool catcherFacesViewer = false;
        if (lit == SHADOW_CATCHER) {
            Vec3 facing = sample.reversedNormal ? normal.negated() : normal;
            catcherFacesViewer = normalizeVec3(sample.viewPoint - position).dot(facing) > 0.00001;
        }
        for (int32_t i = 0; i < count; ++i) {
            auto* light = static_cast<LightX*>(sc->light(i));
            if (!light || !light->isEnabled())
                continue;
            const ColorRGBA& lightColor = light->color();
            if (light->lightType() == LightBase::AMBIENT) {
                if (!ambientLit)
                    continue;
                ColorRGBA l = lightColor.scaledBy(float(light->intensity()));
                if (flags & kChannelAmbient)
                    ambientSum = ambientSum.add(times(ambient_, l));
                else if (diffuseOn)
                    ambientSum = ambientSum.add(times(surface, l));
                if (grid) {
                    litLines.r += lines.lineColor.r * l.r;
                    litLines.g += lines.lineColor.g * l.g;
                    litLines.b += lines.lineColor.b * l.b;
                }
                continue;
            }
            if (!diffuseOn && !specularOn)
                continue;
            double s = lit == ABSOLUTE || lit == MATTE ? 1.0 : light->shadowFactor(position);
            // A light in full shadow adds nothing, but to a shadow catcher it adds the whole shadow.
            if (s == 0.0 && lit != SHADOW_CATCHER)
                continue;
            if (diffuseOn && lit == SHADOW_CATCHER) {
                if (s < 1.0 && catcherFacesViewer)
                    q.a += float(1.0 - s);
            } else if (diffuseOn) {
                double d = s > 0.0 ? light->intensityAt(position, normal) * s : 0.0;
                if (lit == CARTOON) {
                    diffuseSum += d;
                    q = straight;
                } else {
                    q = q.add(times(surface, lightColor).scaledBy(float(d)));
                }
                if (grid) {
                    litLines.r += float(lines.lineColor.r * lightColor.r * d);
                    litLines.g += float(lines.lineColor.g * lightColor.g * d);
                    litLines.b += float(lines.lineColor.b * lightColor.b * d);
                }
            }
            if (specularOn) {
                float k = 1.0f;
                if (flags & kChannelSpecularMap) {
                    float v;
                    if (sampleChannel(usableMap(specularMap()), f, time, v))
                        k = v;
                }
                ColorRGBA spot;
                if (lit == CARTOON) {
                    double e = light->illuminate(spot, sample.viewPoint, position, normal, specularLevel, &white).r;
                    if (e > 0.25) {
                        highlight = white;
                    } else if (e >= 0.23) {
                        float t = float(std::min(1.0, std::max(0.0, (0.25 - e) * 50.0)));
                        highlight = ColorRGBA(1.0f, 1.0f, 1.0f, k * ((1.0f - t) + t * highlight.a));
                    }
                } else {
                    double w = s * shininess * k;
                    if (w >= 0.0)
                        highlight = highlight.add(
                            light->illuminate(spot, sample.viewPoint, position, normal, specularLevel, nullptr)
                                .scaledBy(float(w)));
                }
            }
        }

        // Cartoon bands by the diffuse sum.
        if (lit == CARTOON && diffuseOn) {
            if (diffuseSum > 0.76) {
                q = lightenColor(q, 0.5, 1.0);
            } else if (diffuseSum >= 0.75) {
                float t = float(std::min(1.0, std::max(0.0, (0.76 - diffuseSum) * 100.0)));
                q = mix(lightenColor(q, 0.5, 1.0), q, t);
            } else if (diffuseSum < 0.42) {
                if (!sampled || mapAlpha <= 0.0f) {
                    float t = float(std::min((0.42 - diffuseSum) * 50.0, 1.0));
                    q = mix(q, cartoonTone(q), t);
                } else if (mapAlpha >= 1.0f) {
                    q = cartoonTone(m);
                } else {
                    q = mix(cartoonTone(diffuse_), cartoonTone(m), mapAlpha);
                }
            }
        }
    } else if (!opacityOnly) {
        // Unlit.
        q = surface;
        litLines = lines.lineColor;
    }

    // Opacity.
    ColorRGBA r = ambientSum.add(q);
    float transparencyWeight = 1.0f;
    if (warpOptions[1]) {
        // A sampled map's alpha is already in its factor: counting it again
        // would square it.
        double a = sampled ? mapAlphaFactor : mapAlpha * mapAlphaFactor;
        if (lineStyle == GRID_SOLID_WITH_LINES && colorMapOn)
            a *= fillAlpha;
        r.a = float(a * (1.0 - transparency_));
    } else if (lit == SHADOW_CATCHER) {
        r = ColorRGBA(0.0f, 0.0f, 0.0f, q.a);
    } else {
        float v;
        if ((flags & kChannelTransparencyMap) && sampleChannel(usableMap(transparencyMap()), f, time, v)) {
            r.a = float((1.0 - transparency_) * v);
            highlight.r *= v;
            highlight.g *= v;
            highlight.b *= v;
            transparencyWeight = v;
        } else {
            r.a = (flags & kChannelTransparency) ? float(1.0 - transparency_) : 1.0f;
        }
    }

    // Lines over or under the surface.
    if (grid) {
        if (lineStyle == GRID_SOLID_WITH_LINES) {
            if (colorMapOn) {
                if (shading.linesOverlaySurfaces) {
                    ColorRGBA top = litLines;
                    top.overStraight(r);
                    r = top;
                } else {
                    r.overStraight(litLines);
                }
                if (shading.clipLinesWithAlpha)
                    r.a *= mapAlpha;
            } else {
                r = litLines;
            }
        } else if (colorMapOn) {
            r.a *= litLines.a;
        } else {
            r = litLines;
        }
    } else if (!shading.fillsAreGlassy) {
        highlightAlphaFactor *= fillAlpha;
    }

    // Highlights before or after premultiplying.
    const bool highlightsFirst = warpOptions[2] && specularOn;
    if (highlightsFirst) {
        if (highlightAlphaFactor == 0.0 && (r.a == 0.0f || highlight.a == 0.0f))
            highlight = ColorRGBA::zero();
        else
            highlight.a = float(lum(highlight) * highlightAlphaFactor);
        r = r.add(highlight);
    }
    if (r.a < 1.0f) {
        r.r *= r.a;
        r.g *= r.a;
        r.b *= r.a;
    } else {
        r.a = 1.0f;
    }
    if (!warpOptions[2]) {
        if (lit == CARTOON) {
            if (highlight.a > 0.0f)
                r = lightenColor(q, highlight.a * shininess, r.a);
        } else {
            highlight.a = lum(highlight);
            r = r.add(highlight);
        }
    }

    // Reflection.
    if (flags & kChannelReflectionMap) {
        ColorRGBA refl;
        ImageMap* map = usableMap(reflectionMap());
        if (map && sampleReflection(map, sample, time, refl)) {
            refl = refl.scaledBy(float(reflectivity_));
            if (warpOptions[3]) {
                if (r.a != 0.0f && refl.a != 0.0f) {
                    float k = float(mapAlphaFactor);
                    refl = ColorRGBA(refl.r * k, refl.g * k, refl.b * k, 0.0f);
                    refl.a = lum(refl);
                    r = r.add(refl);
                }
            } else {
                r.r += refl.r * transparencyWeight;
                r.g += refl.g * transparencyWeight;
                r.b += refl.b * transparencyWeight;
                r.a += lum(refl) * transparencyWeight;
            }
        }
    }

    // No channel above 1.
    r = ColorRGBA(std::min(r.r, 1.0f), std::min(r.g, 1.0f), std::min(r.b, 1.0f), std::min(r.a, 1.0f));
    return result = r;
}
