/*
 * Draws one object with fixed-function OpenGL. drawObjectGL pushes the world matrix, fetches the
 * cached display arrays and walks their polygons in batches, calling a set-up function at each
 * change of material group; that function turns the material into GL state. Lit materials get
 * their colours computed per vertex beforehand, and reflections are added in a second pass that
 * relies on the depth left by the first. The passes share one static batch, one static set of
 * vertex colours and GL's own state, so each must flush and reset before the next begins. Two
 * queries at the end tell in advance whether an object needs the translucent or reflection work.
 */
#include "render/gl/object_drawing.h"

#include "geometry/matrix4.h"
#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/scene_renderer.h"
#include "render/gl/texture_cache.h"
#include "render/gl/vertex_lighting.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

namespace {

// 32 x 32 stipples of 32-bit rows, the row pattern repeating down.
struct Stipple {
    GLubyte bytes[128];

    // The list must not be empty, since its length is the divisor that repeats the rows. With four
    // rows, row 5 of the stipple takes entry 5 % 4 = 1.
    Stipple(std::initializer_list<uint32_t> rows)
    {
        int period = int(rows.size());
        for (int y = 0; y < 32; ++y) {
            uint32_t row = rows.begin()[y % period];
            // The highest byte goes first, as glPolygonStipple reads the leftmost pixels from the
            // first byte of a row.
            for (int b = 0; b < 4; ++b)
                bytes[y * 4 + b] = GLubyte(row >> (24 - 8 * b));
        }
    }
};

// Picks a screen-door pattern whose share of set pixels stands for the opacity. For instance,
// sixteenth sets 8 bits of 32 in one row of four, 8 / 128 = 1/16. The limits are exclusive, so
// 0.25 already gets the eighth, and 0.75 and above get the half pattern.
const GLubyte* stippleFor(double fade)
{
    static const Stipple sixteenth{0x88888888u, 0u, 0u, 0u};
    static const Stipple eighth{0u, 0x22222222u, 0u, 0x88888888u};
    static const Stipple quarter{0x55555555u, 0u, 0xAAAAAAAAu, 0u};
    static const Stipple half{0xAAAAAAAAu, 0x55555555u};
    if (fade < 0.25)
        return sixteenth.bytes;
    if (fade < 0.5)
        return eighth.bytes;
    if (fade < 0.75)
        return quarter.bytes;
    return half.bytes;
}

GLenum primitiveOf(int32_t kind)
{
    // A kind other than 1 or 2 falls through to filled polygons.
    return kind == 1 ? GL_LINE_LOOP : kind == 2 ? GL_POINTS : GL_POLYGON;
}

bool trilinear(const GLRenderOptions& options)
{
    return (options.textureFlags & GLRenderOptions::kTrilinear) || highQualityGLTextures(options.context);
}

bool isLitStyle(const MaterialX* material)
{
    // ABSOLUTE and CARTOON stay unlit even with lightingOn set; they take their colour from
    // glColor instead of the vertex lighting.
    return material->lightingOn && material->style != ABSOLUTE && material->style != CARTOON;
}

bool reflectionUsable(const MaterialX* material, const GLRenderOptions& options)
{
    // The material's channel, the view's option and an actual map must all be there; the last test
    // lets reflectionSetUp use the map without checking it again.
    return (material->channelFlags & kChannelReflectionMap) && (options.textureFlags & GLRenderOptions::kReflectionMaps) &&
           material->reflectionMap();
}

bool colourMapUsable(const MaterialX* material, const GLRenderOptions& options)
{
    // CARTOON counts as mapped whatever the flags say and without a map, because
    // bindMaterialTextureGL gives it a 1D texture instead of an image.
    return material->style == CARTOON || ((material->channelFlags & kChannelColorMap) &&
                                          (options.textureFlags & GLRenderOptions::kColorMaps) && material->colorMap());
}

// The map's picture over its domain of texture space, as the software
// renderer samples it; a unit domain (or none, or one without extent)
// leaves the coordinates as they are.
void loadMapDomainGL(const ImageMap* map)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // A null map or a scale that is not finite leaves the identity just loaded, which is also how
    // callers reset the texture matrix.
    if (map && std::isfinite(map->uScale) && std::isfinite(map->vScale) &&
        (map->uRange.min != 0.0 || map->vRange.min != 0.0 || map->uScale != 1.0 || map->vScale != 1.0)) {
        // GL applies the later call first, so a coordinate becomes (u - min) * scale. With min 0.5
        // and uScale 2, u = 0.75 lands at 0.5 of the picture.
        glScaled(map->uScale, map->vScale, 1.0);
        glTranslated(-map->uRange.min, -map->vRange.min, 0.0);
    }
    // The callers push, pop and multiply the modelview matrix, so that mode has to be current
    // again on return.
    glMatrixMode(GL_MODELVIEW);
}

// A lit surface whose colour map is modulated by its lighting: the lit
// colour goes to the texture stage at half and comes out doubled, so that
// light above 1 (an ambient light over 100 %, several lights together)
// brightens the map as the software renderer's sums do instead of clipping.
bool litAndMapped(const MaterialX* material, const GLRenderOptions& options)
{
    return isLitStyle(material) && colourMapUsable(material, options);
}
// Its reciprocal becomes GL_RGB_SCALE, which accepts just 1, 2 and 4, so this must stay 1, 0.5 or
// 0.25. Light of 1.5 travels as 0.75 and a map value of 0.4 comes out as 0.75 * 0.4 * 2 = 0.6;
// clipped at 1 it would give 0.4.
constexpr float kMappedLightScale = 0.5f;

// Straight colour premultiplied by its alpha (with useAlpha), else opaque.
void setPremultiplied(GLfloat out[4], const ColorRGBA& c, bool useAlpha)
{
    // A red of 0.8 at alpha 0.5 is stored as 0.4, so the blending must not multiply by source
    // alpha again.
    if (useAlpha) {
        out[0] = c.r * c.a;
        out[1] = c.g * c.a;
        out[2] = c.b * c.a;
        out[3] = c.a;
    } else {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = 1.0f;
    }
}

// The material of a display group, falling back to the scene's default
// material as the display build does; none when there is neither.
MaterialX* groupMaterial(ObjectBase* object, int32_t group, uint8_t front)
{
    if (MaterialX* m = object->slotMaterialName(group, front))
        return m;
    // The result may be null, and callers have to test it; drawSide then leaves the group undrawn.
    NamedObject* fallback = object->scene()->findMaterial("defaultMtl");
    return fallback ? static_cast<MaterialX*>(fallback) : nullptr;
}

// Polygons drawn together: consecutive polygons of one group go to GL in one
// call, with the same result as one call each.
struct Batch {
    // Entry i of counts belongs to entry i of starts. The starts point straight into the display
    // arrays' corner indices, so those must stay in place until the flush.
    std::vector<GLsizei> counts;
    std::vector<const GLvoid*> starts;

    // Sends what has gathered in one call and empties both lists; an empty batch makes no GL call.
    // Clearing keeps the vectors' storage for the next group.
    void flush(GLenum mode)
    {
        if (!counts.empty())
            glMultiDrawElements(mode, counts.data(), GL_UNSIGNED_INT, starts.data(), GLsizei(counts.size()));
        counts.clear();
        starts.clear();
    }
};

Batch& batch()
{
    // One batch serves every walk, so a walk has to end with a flush or its polygons would be
    // drawn with the next one's state.
    static Batch b;
    return b;
}

// One walk over the display polygons of a kind with one side's materials,
// in mesh order or far to near.
void drawSide(ObjectBase* object, const MeshDisplayArrays& arrays, int32_t kind, uint8_t front, MaterialSetUp setUp,
              void* context, bool farToNear)
{
    Batch& b = batch();
    GLenum mode = primitiveOf(kind);
    const int32_t* indices = arrays.cornerIndices.data;
    int32_t offset = 0;
    int32_t previousGroup = 0;
    // Needed because a mesh may start with group 0, which equals the initial previousGroup and
    // would otherwise skip its set-up.
    bool first = true;
    bool drawing = false;
    // Arrays built without an eye point have no such order.
    farToNear = farToNear && arrays.farToNear.count == arrays.polygons.count;
    const int32_t count = arrays.polygons.count;
    for (int32_t i = 0; i < count; ++i) {
        // The start is taken before offset moves on. In far-to-near order it is replaced by the
        // stored firstCorner, as a running sum fits mesh order alone.
        int32_t at = offset;
        const DisplayPolygon* p = &arrays.polygons[i];
        if (farToNear) {
            p = &arrays.polygons[arrays.farToNear[i].polygon];
            at = arrays.farToNear[i].firstCorner;
        }
        const DisplayPolygon& polygon = *p;
        // Counted before the kind test, so skipped polygons still move the offset. With corner
        // counts 4, 3 and 4 the starts are 0, 4 and 7 even if the middle one is of another kind.
        offset += polygon.cornerCount;
        if (polygon.kind != kind)
            continue;
        if (first || polygon.group != previousGroup) {
            // Polygons gathered so far belong to the previous material and must be drawn before
            // setUp changes the GL state.
            b.flush(mode);
            first = false;
            previousGroup = polygon.group;
            MaterialX* material = groupMaterial(object, polygon.group, front);
            // A missing material or a refusal from setUp skips polygons until the group changes.
            // Groups are compared with their predecessor, so the order 0, 1, 0 runs the set-up
            // three times.
            drawing = material && setUp(material, context);
        }
        if (drawing && polygon.cornerCount > 0) {
            b.counts.push_back(polygon.cornerCount);
            b.starts.push_back(indices + at);
        }
    }
    // The last group has no successor to flush it.
    b.flush(mode);
}

// The display arrays of the object's mesh, rebuilt when the geometry changed.
MeshDisplayArrays* upToDateArrays(ObjectBase* object, PolyMesh* mesh, const Vec3* eyePoint,
                                  const Matrix4& world, const Matrix4& inverseWorld)
{
    int32_t stamp = 0, version = 0;
    MeshDisplayArrays* arrays = object->displayCache(&stamp, &version);
    // On this path the arrays come back as they are: a new eye point or light direction has no
    // effect until the next rebuild.
    if (stamp == 1 && version >= object->geometryVersion())
        return arrays;
    SceneX* scene = object->scene();
    Vec3 direction;
    const Vec3* cartoonDirection = nullptr;
    // The cartoon direction comes from the light at index 1, so two lights are needed; with fewer,
    // build receives null.
    if (scene->lightCount() >= 2) {
        auto* light = static_cast<LightX*>(scene->light(1));
        direction = normalizeVec3(light->worldMatrix().transformPoint(Vec3(0.0, 0.0, 1.0)));
        cartoonDirection = &direction;
    }
    ObjectPolygonStyle style(object);
    arrays->build(*mesh, &style, cartoonDirection, inverseWorld);
    // The mesh keeps its order: opaque polygons meeting at one depth show the
    // first one drawn, and the best renderer shows the first in the mesh.
    // Only what blends over what lies behind it goes far to near.
    if (eyePoint)
        arrays->orderFarToNear(*mesh, *eyePoint, world);
    object->setDisplayCache(1, 0);
    return arrays;
}

// State handed through the void pointer of the set-up callback. It lives on the stack of
// drawSinglePassGL and borrows its pointers, so it must not outlast that call.
struct SinglePass {
    ObjectBase* object;
    const ColorRGBA* sceneAmbient;
    const GLRenderOptions* options;
    const MeshDisplayArrays* arrays;
    // Collected over all groups drawn in the pass; one usable reflection map is enough to set it.
    bool needsReflection;
    const MaterialX* litFor;  // the material the vertex colours were made for
};

// The vertex colours of the lit material being drawn; one object at a time.
struct VertexColours {
    // Tightly packed, four floats per vertex in primary and three in secondary, as the pointers in
    // useVertexColours declare.
    std::vector<float> primary, secondary;
};

VertexColours& vertexColours()
{
    static VertexColours colours;
    return colours;
}

void useVertexColours(bool on)
{
    if (on) {
        VertexColours& c = vertexColours();
        glEnableClientState(GL_COLOR_ARRAY);
        // GL keeps the raw address, so this has to follow lightVerticesGL, which may move the
        // vectors' storage when it fills them.
        glColorPointer(4, GL_FLOAT, 0, c.primary.data());
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(3, GL_FLOAT, 0, c.secondary.data());
        // The secondary colour is added after texturing, so the colour map does not tint it.
        glEnable(GL_COLOR_SUM);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glDisable(GL_COLOR_SUM);
    }
}

bool singlePassSetUp(MaterialX* material, void* context)
{
    auto* pass = static_cast<SinglePass*>(context);
    // This comes before the texture binding, which replaces the diffuse colour set here when a
    // mapped material is drawn without alpha.
    applyMaterialGL(material, pass->sceneAmbient, *pass->options);
    bindMaterialTextureGL(material, *pass->options);
    if (reflectionUsable(material, *pass->options))
        pass->needsReflection = true;
    const bool lit = isLitStyle(material);
    if (lit) {
        // The colours cover the whole mesh, so front and back walks or neighbouring groups with
        // the same material reuse them. The vectors hold one material at a time: the sequence A,
        // B, A lights the vertices three times.
        if (pass->litFor != material) {
            VertexColours& c = vertexColours();
            lightVerticesGL(*pass->arrays, pass->object->worldMatrix(),
                            litMaterialGL(material, pass->sceneAmbient, *pass->options), frameLightsGL(), c.primary,
                            c.secondary);
            pass->litFor = material;
        }
        // applyMaterialGL switched lighting on; left on, GL would compute its own colours and
        // ignore the ones in the array.
        glDisable(GL_LIGHTING);
    }
    // An unlit material needs the colour arrays off, or a previous material's vertex colours would
    // override its glColor.
    useVertexColours(lit);
    return true;
}

bool drawSinglePassGL(const MeshDisplayArrays& arrays, ObjectBase* object, const ColorRGBA* sceneAmbient,
                      const GLRenderOptions& options, bool farToNear)
{
    // litFor starts as null for each object, so colours made for another object's vertices are not
    // reused even with the same material.
    SinglePass pass{object, sceneAmbient, &options, &arrays, false, nullptr};
    drawMeshByMaterialGL(object, arrays, 0, singlePassSetUp, &pass, farToNear);
    // The reflection pass and the outlines colour by glColor, which an enabled colour array would
    // override.
    useVertexColours(false);
    return pass.needsReflection;
}

bool reflectionSetUp(MaterialX* material, void* context)
{
    auto* options = static_cast<const GLRenderOptions*>(context);
    // Refusing here makes drawSide leave the group out, so parts without a reflection get nothing
    // added.
    if (!reflectionUsable(material, *options))
        return false;
    // The reflectivity travels as alpha, which drawReflectionPassGL's blending uses as the
    // strength of the added map.
    glColor4f(1.0f, 1.0f, 1.0f, float(material->reflectivity()));
    // The base pass may have left the texture stage doubling its colours.
    setTextureScaleGL(1.0f);
    bindImageMapTexture(material->reflectionMap(), material->diffuse(), false, options->context);
    loadMapDomainGL(material->reflectionMap());
    setGLTextureFilters(trilinear(*options));
    return true;
}

// Lighting by the options' shading mode; true for the lit modes 1 and 2.
bool setShadingMode(const GLRenderOptions& options)
{
    if (options.shadingMode == 0) {
        glDisable(GL_LIGHTING);
        return false;
    }
    glEnable(GL_LIGHTING);
    // Mode 1 shades flat; every other non-zero mode shades smoothly.
    glShadeModel(options.shadingMode == 1 ? GL_FLAT : GL_SMOOTH);
    return true;
}

void disableArrays()
{
    // Switches off the three arrays that glInterleavedArrays enabled.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Ends what a glPushMatrix began, so it must run exactly once per push, on early returns too.
// Resetting the map domain first also makes the modelview stack current for the pop.
void finishObject()
{
    setTextureScaleGL(1.0f);
    loadMapDomainGL(nullptr);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
}

bool drawnAtAll(ObjectBase* object)
{
    // Tested before the matrix is pushed, so the callers can return at once. Just an opacity of
    // exactly 0 hides the object; 0.01 still draws, in the thinnest stipple.
    return !(object->hideFrontFaces && object->hideBackFaces) && object->opacity != 0.0;
}

}  // namespace

void setTextureScaleGL(float scale)
{
    // Plain modulation ignores GL_RGB_SCALE, so a scale left by an earlier material does no harm
    // here.
    if (scale == 1.0f) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    // Texture times colour, the colour doubled; alpha as GL_MODULATE has it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    // GL takes only 1, 2 or 4 here; another value raises an error and leaves the previous scale in
    // force.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

void drawBoxEdgesGL(const Box3& b)
{
    // The loops at the two z ends give eight edges, the line pairs below the other four.
    for (double z : {b.z.min, b.z.max}) {
        glBegin(GL_LINE_LOOP);
        glVertex3d(b.x.min, b.y.min, z);
        glVertex3d(b.x.max, b.y.min, z);
        glVertex3d(b.x.max, b.y.max, z);
        glVertex3d(b.x.min, b.y.max, z);
        glEnd();
    }
    glBegin(GL_LINES);
    for (double x : {b.x.min, b.x.max})
        for (double y : {b.y.min, b.y.max}) {
            glVertex3d(x, y, b.z.min);
            glVertex3d(x, y, b.z.max);
        }
    glEnd();
}

LitMaterialGL litMaterialGL(MaterialX* material, const ColorRGBA* sceneAmbient, const GLRenderOptions& options)
{
    LitMaterialGL lit;
    const ColorRGBA& d = material->diffuse();
    const bool useAlpha = options.useAlpha != 0;
    if (sceneAmbient) {
        // Without an ambient channel of its own the material answers ambient light with its
        // diffuse colour.
        const ColorRGBA& a = (material->channelFlags & kChannelAmbient) ? material->ambient() : d;
        lit.ambient[0] = a.r * sceneAmbient->r;
        lit.ambient[1] = a.g * sceneAmbient->g;
        lit.ambient[2] = a.b * sceneAmbient->b;
        // A transparency of 0.25 gives an alpha of 0.75.
        lit.ambient[3] = useAlpha ? float(1.0 - material->transparency()) : 1.0f;
    }
    const bool mapped = litAndMapped(material, options);
    if (mapped && !useAlpha) {
        // The map gives the colour untinted.
        lit.diffuse[3] = 1.0f;
    } else if (material->channelFlags & kChannelDiffuse) {
        // The alpha goes into all four parts: at 0.4 the result is a premultiplied white of 0.4,
        // which fades the map without tinting it.
        if (useAlpha && (material->channelFlags & kChannelColorMap))
            lit.diffuse[0] = lit.diffuse[1] = lit.diffuse[2] = lit.diffuse[3] = d.a;
        else
            setPremultiplied(lit.diffuse, d, useAlpha);
    }
    if (mapped)
        for (int c = 0; c < 3; ++c) {
            // Alpha is left out because the texture stage scales colour alone. An ambient of 0.8
            // is passed as 0.4 and doubled after the map is applied.
            lit.ambient[c] *= kMappedLightScale;
            lit.diffuse[c] *= kMappedLightScale;
        }
    if (material->channelFlags & kChannelSpecular) {
        double strength = 0.0;
        material->specular(&lit.exponent, &strength);
        float s = float(strength);
        // Highlights are premultiplied like the diffuse colour: strength 0.5 at alpha 0.5 gives
        // 0.25.
        if (useAlpha)
            s *= d.a;
        lit.specular[0] = lit.specular[1] = lit.specular[2] = lit.specular[3] = s;
    }
    return lit;
}

void applyMaterialGL(MaterialX* material, const ColorRGBA* sceneAmbient, const GLRenderOptions& options)
{
    const ColorRGBA& d = material->diffuse();
    bool useAlpha = options.useAlpha != 0;
    bool colourMapFlag = (material->channelFlags & kChannelColorMap) != 0;
    if (isLitStyle(material)) {
        // GL's own lighting state, for what draws by it; the object passes
        // light their vertices themselves (lightVerticesGL).
        glEnable(GL_LIGHTING);
        const LitMaterialGL lit = litMaterialGL(material, sceneAmbient, options);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, lit.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, lit.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, lit.specular);
        // GL rejects a shininess above 128 and would keep the previous material's value.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, GLfloat(std::min(lit.exponent, 128.0)));
        return;
    }
    glDisable(GL_LIGHTING);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    GLfloat colour[4];
    if (material->style == CARTOON || ((options.textureFlags & GLRenderOptions::kColorMaps) && colourMapFlag)) {
        // The texture supplies the colour, so the base is white, premultiplied by alpha where
        // alpha is in use.
        float w = useAlpha ? d.a : 1.0f;
        colour[0] = colour[1] = colour[2] = colour[3] = w;
    } else {
        setPremultiplied(colour, d, useAlpha);
    }
    // With lighting off this colour alone is what the texture stage multiplies.
    glColor4fv(colour);
}

bool bindMaterialTextureGL(MaterialX* material, const GLRenderOptions& options)
{
    if (colourMapUsable(material, options)) {
        if (material->style == CARTOON) {
            bindImageMapTexture(nullptr, material->diffuse(), false, options.context);
            loadMapDomainGL(nullptr);
            glEnable(GL_TEXTURE_1D);
            // GL prefers a 2D texture when both targets are enabled, so the 1D one shows only with
            // 2D off.
            glDisable(GL_TEXTURE_2D);
        } else {
            bindImageMapTexture(material->colorMap(), material->diffuse(), true, options.context);
            loadMapDomainGL(material->colorMap());
            glEnable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_1D);
            // Filters belong to the bound texture, so they are set after the bind.
            setGLTextureFilters(trilinear(options));
        }
        const bool doubled = litAndMapped(material, options);
        // For a lit and mapped material this is 1 / 0.5 = 2, undoing the halving in litMaterialGL.
        setTextureScaleGL(doubled ? 1.0f / kMappedLightScale : 1.0f);
        if (!options.useAlpha) {
            // Untinted by the diffuse colour (litMaterialGL agrees).
            const float w = doubled ? kMappedLightScale : 1.0f;
            const GLfloat white[4] = {w, w, w, 1.0f};
            // Replaces the diffuse colour from applyMaterialGL, which is why that call has to come
            // first.
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        }
        return true;
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
    loadMapDomainGL(nullptr);
    if (reflectionUsable(material, options)) {
        // A plain white base under the reflection that follows.
        const GLubyte white = 255;
        glEnable(GL_TEXTURE_2D);
        // Texture 0 is GL's default object, so the upload below overwrites no texture with a name
        // of its own.
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, &white);
    }
    return false;
}

void drawMeshByMaterialGL(ObjectBase* object, const MeshDisplayArrays& arrays, int32_t kind, MaterialSetUp setUp,
                          void* context, bool farToNear)
{
    bool backMaterials = object->useBackMaterials != 0;
    bool cullFront = object->hideFrontFaces != 0;
    bool cullBack = object->hideBackFaces != 0;
    // Without any of the flags nothing is culled, whatever an earlier object left.
    if (backMaterials || cullFront || cullBack)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    // Sets up the first walk: front faces remain. Hidden back faces need the same culling even
    // without back materials.
    if (backMaterials || cullBack)
        glCullFace(GL_BACK);
    if (!cullFront)
        drawSide(object, arrays, kind, 1, setUp, context, farToNear);
    // The second walk draws back faces. It is left out when they are hidden, and also when the
    // first walk already drew both sides with culling off. If front faces are hidden and there are
    // no back materials, back faces use the front list.
    if ((backMaterials || cullFront) && !cullBack) {
        glCullFace(GL_FRONT);
        drawSide(object, arrays, kind, backMaterials ? 0 : 1, setUp, context, farToNear);
        glEnable(GL_CULL_FACE);
    }
}

void drawReflectionPassGL(const MeshDisplayArrays& arrays, ObjectBase* object, const GLRenderOptions& options)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Saves the blending, depth, enable, colour and texture state changed below. The texture
    // matrix is not among it; finishObject resets that.
    glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glEnable(GL_BLEND);
    // Adds the reflection to what is there: reflectivity 0.3 and an opaque map value of 0.8 raise
    // a base of 0.5 to 0.74.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_LIGHTING);
    // Restricts the reflection to the surface the base pass left in the depth buffer, so both
    // passes must use the same vertices and matrices.
    glDepthFunc(GL_EQUAL);
    if (options.sortedPasses()) {
        glDepthMask(GL_TRUE);
        // With the depth test off, GL_EQUAL no longer applies and GL writes no depth either.
        glDisable(GL_DEPTH_TEST);
    }
    // Sphere mapping derives the coordinates from position and normal, so the caller must have the
    // normal array enabled.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // Destination alpha stays as the base pass left it, since a reflection adds light but no
    // coverage.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // The cast serves the void pointer alone; reflectionSetUp turns it back into const options.
    drawMeshByMaterialGL(object, arrays, 0, reflectionSetUp, const_cast<GLRenderOptions*>(&options));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void drawObjectGL(ObjectBase* object, GLRenderOptions& options, const ColorRGBA* sceneAmbient,
                  bool transparencyPass, const Vec3* eyePoint, bool reflectionInPass, uint8_t* needsReflection,
                  bool farToNear)
{
    // Cleared before the early returns, so an object that is not drawn reports no reflection.
    if (needsReflection)
        *needsReflection = 0;
    if (!drawnAtAll(object))
        return;
    glPushMatrix();
    Matrix4 world = object->worldMatrix();
    glMultMatrixd(world.m);
    Matrix4 inverseWorld = world.inverse();

    // The viewer's highlight, and the colour of outlines.
    ColorRGBA line = options.objectColor;
    const ColorRGBA* highlight = nullptr;
    if (options.displayFlags & GLRenderOptions::kDecorations) {
        TransformNode* parent = object->parent();
        // The object's own selection wins over its parent's; the group colour shows just when the
        // object itself is not selected.
        if (object->isSelected())
            highlight = object->isFirstSelected() ? &options.firstSelectedColor : &options.selectedColor;
        else if (parent && parent->isSelected())
            highlight = &options.groupSelectedColor;
    }
    if (highlight) {
        glDisable(GL_LIGHTING);
        glColor3f(highlight->r, highlight->g, highlight->b);
        object->mesh(options.meshMode);  // the box of a mesh not built yet would be empty
        drawBoxEdgesGL(object->localBounds(options.meshMode));
        // Outlines take three quarters of the highlight, 1.0 becoming 0.75, to stand apart from
        // the box.
        line = ColorRGBA(highlight->r * 0.75f, highlight->g * 0.75f, highlight->b * 0.75f, 1.0f);
    } else {
        glColor3f(line.r, line.g, line.b);
    }
    // A disabled object shows at most its selection box.
    if (!object->isEnabled()) {
        finishObject();
        return;
    }

    bool lit = setShadingMode(options);
    PolyMesh* mesh = object->mesh(options.meshMode);
    // Outside the transparency pass a partial opacity is imitated by leaving out pixels. The
    // stipple affects filled polygons, so the line loops stay solid.
    bool stippled = !transparencyPass && object->opacity < 1.0;
    if (stippled) {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(stippleFor(object->opacity));
    }
    if (mesh) {
        MeshDisplayArrays* arrays = upToDateArrays(object, mesh, eyePoint, world, inverseWorld);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // DisplayVertex has to begin with two texture, three normal and three position floats.
        // This call also disables the colour array, so it must precede the pass that enables it.
        glInterleavedArrays(GL_T2F_N3F_V3F, sizeof(DisplayVertex), arrays->vertices.data);
        if (lit) {
            bool needs = drawSinglePassGL(*arrays, object, sceneAmbient, options, farToNear);
            // The arrays are still bound and the depth is fresh, so the reflection can follow at
            // once; otherwise the caller learns through needsReflection that it is due.
            if (reflectionInPass && needs)
                drawReflectionPassGL(*arrays, object, options);
            if (needsReflection)
                *needsReflection = needs ? 1 : 0;
        }
        // Set again here because the passes above change the current colour.
        glColor4f(line.r, line.g, line.b, options.useAlpha ? line.a : 1.0f);
        const int32_t* indices = arrays->cornerIndices.data;
        int32_t offset = 0;
        Batch& b = batch();
        for (const DisplayPolygon& polygon : arrays->polygons) {
            // In shading mode 0 each polygon is outlined, giving a wireframe; in the lit modes
            // just the line polygons are drawn here.
            if ((!lit || polygon.kind == 1) && polygon.cornerCount > 0) {
                b.counts.push_back(polygon.cornerCount);
                b.starts.push_back(indices + offset);
            }
            // Skipped polygons have corners in the index array too, so they still advance the
            // offset.
            offset += polygon.cornerCount;
        }
        b.flush(GL_LINE_LOOP);
        disableArrays();
    }
    if (stippled)
        glDisable(GL_POLYGON_STIPPLE);
    finishObject();
}

void drawObjectReflectionGL(ObjectBase* object, GLRenderOptions& options, const Vec3* eyePoint)
{
    if (!drawnAtAll(object))
        return;
    glPushMatrix();
    Matrix4 world = object->worldMatrix();
    // The same matrix product as in drawObjectGL, so that the depths can match under GL_EQUAL.
    glMultMatrixd(world.m);
    if (object->isEnabled()) {
        bool lit = setShadingMode(options);
        PolyMesh* mesh = object->mesh(options.meshMode);
        if (mesh) {
            MeshDisplayArrays* arrays = upToDateArrays(object, mesh, eyePoint, world, world.inverse());
            // Shading mode 0 has no materials and so no reflection; the arrays are still brought
            // up to date.
            if (lit) {
                glInterleavedArrays(GL_T2F_N3F_V3F, sizeof(DisplayVertex), arrays->vertices.data);
                drawReflectionPassGL(*arrays, object, options);
                disableArrays();
            }
        }
    }
    finishObject();
}

namespace {

// Calls visit for every material the object's groups can take (both lists and
// the default material of unbound groups) until it answers true.
template <class Visit>
bool anySlotMaterial(ObjectBase* object, Visit visit)
{
    for (uint8_t front : {uint8_t(1), uint8_t(0)}) {
        int32_t slots = object->materialSlotCount(front);
        // Slot -1 stands for unbound groups. Both lists are asked without looking at
        // useBackMaterials, so the answer can be a needless yes; with three slots per side there
        // are up to eight questions.
        for (int32_t slot = -1; slot < slots; ++slot) {
            MaterialX* m = groupMaterial(object, slot, front);
            if (m && visit(m))
                return true;
        }
    }
    return false;
}

}  // namespace

bool objectMayBeTranslucentGL(ObjectBase* object, const GLRenderOptions& options)
{
    // Without alpha in use, or with a translucent outline colour, the materials need no look and
    // the answer is yes.
    if (!options.useAlpha || options.objectColor.a < 1.0f)
        return true;
    // The record belongs to the current GL context, so the context must be current during the
    // call. Without a record the search below finds nothing.
    GLContextTextures* record = GLTextureCache::recordOf(wglGetCurrentContext());
    return anySlotMaterial(object, [&](MaterialX* m) {
        bool lit = options.shadingMode != 0 && isLitStyle(m);
        // A lit material without a diffuse channel does not take its alpha from the diffuse
        // colour, matching litMaterialGL.
        float alpha = lit && !(m->channelFlags & kChannelDiffuse) ? 1.0f : m->diffuse().a;
        if (alpha < 1.0f)
            return true;
        if (m->style == CARTOON || !colourMapUsable(m, options))
            return false;
        // A map's texture is uploaded opaque unless it keeps its alpha (the
        // backdrop's); one that keeps it may still have been opaque.
        ImageMap* map = m->colorMap();
        if (!map->premultiply)
            return false;
        const char* path = map->imageFilePath();
        // An uploaded texture of the same file without alpha settles it as opaque. If no entry
        // matches, the answer stays yes, which costs a pass but loses no translucent fragment.
        for (int32_t i = 0; record && path && i < record->entries.count; ++i)
            if (std::strcmp(record->entries[i]->filePath.c_str(), path) == 0 && !record->entries[i]->hasAlpha)
                return false;
        return true;
    });
}

bool objectMayNeedReflectionGL(ObjectBase* object, const GLRenderOptions& options)
{
    // Mode 0 answers no without visiting materials, as drawObjectGL reports a reflection in the
    // lit modes alone.
    return options.shadingMode != 0 &&
           anySlotMaterial(object, [&](MaterialX* m) { return reflectionUsable(m, options); });
}
