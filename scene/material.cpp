// Materials: construction, values, keywords, the writer and the hidden-line
// fill companion. Copies, comparison and the map checks are in
// material_copy.cpp.

#include "scene/material.h"

#include "foundation/scene_stream.h"
#include "render/records/triangle_ref.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

#include <cstdio>
#include <cstring>

namespace {

// The index is the MaterialStyle value: styleKeyword stores the index it finds and writeKeywords
// indexes with the style, so the order must follow the enum from STANDARD (0) to HIDDENLINE (6).
// The grid styles 7 to 9 have no entry and so no written form.
const char* const kStyleNames[] = {"STANDARD", "ABSOLUTE", "CARTOON", "MATTE", "SHADOW_CATCHER", "WIREFRAME",
                                   "HIDDENLINE"};
const int32_t kNamedStyles = int32_t(sizeof kStyleNames / sizeof kStyleNames[0]);

// The cast is unchecked. The handlers below are registered by MaterialX::construct and must only
// ever be given a MaterialX.
MaterialX& materialOf(KeywordObject* object)
{
    return *static_cast<MaterialX*>(object);
}

// Three components; the alpha becomes Alpha (0 for ambient, 1 for diffuse).
template <void (MaterialX::*Set)(const ColorRGBA&), int Alpha, int32_t Channel>
int colourKeyword(SceneStream& stream, KeywordObject* object)
{
    float c[3];
    // The numbers go into a local array first, so a short or malformed line returns -1 and leaves
    // the material as it was. The other handlers keep the same rule.
    if (stream.readFloats(c, 3) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    (m.*Set)(ColorRGBA(c[0], c[1], c[2], float(Alpha)));
    // Giving a value also turns its channel on. A channel that should stay off needs its flag
    // keyword after this line.
    m.channelFlags |= Channel;
    return 0;
}

int specularKeyword(SceneStream& stream, KeywordObject* object)
{
    double level = 0, shine = 0;
    // Both numbers must be read before either is stored; a level without a shininess changes
    // nothing.
    if (stream.readDouble(&level) != 0 || stream.readDouble(&shine) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    m.setSpecular(level, shine);
    m.channelFlags |= kChannelSpecular;
    return 0;
}

// A double through a setter; Channel (0 for none) is turned on.
template <void (MaterialX::*Set)(double), int32_t Channel>
int doubleKeyword(SceneStream& stream, KeywordObject* object)
{
    double v = 0;
    if (stream.readDouble(&v) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    (m.*Set)(v);
    m.channelFlags |= Channel;
    return 0;
}

template <int32_t Slot>
int mapKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    // The name is never null here, so setMap binds it and leaves the channel flags alone; the next
    // line has to turn the channel on.
    m.setMap(Slot, name);
    m.channelFlags |= MaterialX::channelOfSlot(Slot);
    return 0;
}

int bumpMapKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    double amount = 0;
    // Name and amount share one line, as writeKeywords puts them. If the amount is absent the map
    // is not bound either.
    if (stream.readToken(name, sizeof name) != 0 || stream.readDouble(&amount) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    m.setBumpMap(name);
    m.setBumpAmount(amount);
    m.channelFlags |= kChannelBumpMap;
    return 0;
}

// Case-sensitive; any other word is STANDARD.
int styleKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[255];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    int32_t style = STANDARD;
    for (int32_t i = 0; i < kNamedStyles; ++i)
        if (std::strcmp(word, kStyleNames[i]) == 0)
            style = i;
    materialOf(object).style = style;
    return 0;
}

template <int32_t Channel>
int flagKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) != 0)
        return -1;
    MaterialX& m = materialOf(object);
    // Only this channel's bit changes. From the default flags 0xE, "specularFlag 0" gives 0xE &
    // ~0x4 = 0xA, and "specularFlag 1" brings back 0xE.
    if (v != 0)
        m.channelFlags |= Channel;
    else
        m.channelFlags &= ~Channel;
    return 0;
}

template <void (MaterialX::*Set)(uint8_t)>
int byteKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    // The value is read as an int and reduced to 0 or 1 before it becomes a byte. A plain
    // narrowing would turn 256 into 0; here it counts as on.
    if (stream.readInt(&v) != 0)
        return -1;
    (materialOf(object).*Set)(v != 0);
    return 0;
}

int hiddenFillColorKeyword(SceneStream& stream, KeywordObject* object)
{
    float c[4];
    if (stream.readFloats(c, 4) != 0)
        return -1;
    // Goes through the setter, not the field, so that a companion already built in the old colour
    // is destroyed.
    materialOf(object).setHiddenFillColor(ColorRGBA(c[0], c[1], c[2], c[3]));
    return 0;
}

int writeQuotedLine(SceneStream& stream, const char* keyword, const char* text)
{
    // The line is built in the stream's buffer and goes out only with writeLine, whose result is
    // the one reported. The keyword is passed as an argument, so it is never taken as a format.
    stream.formatLine("%s", keyword);
    stream.appendQuoted(text);
    return stream.writeLine();
}

}  // namespace

// ---- MaterialBase ---------------------------------------------------------

MaterialBase::MaterialBase(SceneX* scene, const char* name) : NamedObject(scene, kKindMaterial, name) {}

MaterialBase::MaterialBase(SceneX* scene, const char* name, const MaterialBase&)
    : NamedObject(scene, kKindMaterial, name)
{
}

MaterialBase::MaterialBase(SceneX* scene, const MaterialBase& source, int32_t namingMode)
    : NamedObject(scene, kKindMaterial, source, namingMode)
{
}

// ---- MaterialX ------------------------------------------------------------

MaterialX::MaterialX(SceneX* scene, const char* name) : MaterialBase(scene, name)
{
    // The field initialisers leave most values at zero; setDefaults then gives the usable ones,
    // such as a diffuse grey of 0.8.
    construct();
    setDefaults();
}

MaterialX::~MaterialX()
{
    // Has to come before the handles are resolved and destroyed, because the companion is found
    // only through fillCompanion_.
    destroyFillCompanion();
    // Renamed maps' old name entries are let go of cleanly.
    for (NameHandle& handle : maps_)
        handle.resolve();
    fillCompanion_.resolve();
}

// Runs from the constructor body of MaterialX, where virtual calls already reach this class's
// overrides, keywordRegistry among them. From the constructor of MaterialBase they would not.
void MaterialX::construct()
{
    registerKeywords();
    registerKeyword("ambient", colourKeyword<&MaterialX::setAmbient, 0, kChannelAmbient>);
    registerKeyword("diffuse", colourKeyword<&MaterialX::setDiffuse, 1, kChannelDiffuse>);
    registerKeyword("specular", specularKeyword);
    registerKeyword("transparency", doubleKeyword<&MaterialX::setTransparency, kChannelTransparency>);
    // Channel 0 means the number alone turns nothing on; reflections are enabled by reflectionMap
    // or reflectionMapFlag.
    registerKeyword("reflectivity", doubleKeyword<&MaterialX::setReflectivity, 0>);
    registerKeyword("colorMap", mapKeyword<kColorMapSlot>);
    registerKeyword("specularMap", mapKeyword<kSpecularMapSlot>);
    registerKeyword("transparencyMap", mapKeyword<kTransparencyMapSlot>);
    registerKeyword("reflectionMap", mapKeyword<kReflectionMapSlot>);
    registerKeyword("bumpMap", bumpMapKeyword);
    registerKeyword("style", styleKeyword);
    registerKeyword("ambientFlag", flagKeyword<kChannelAmbient>);
    registerKeyword("diffuseFlag", flagKeyword<kChannelDiffuse>);
    registerKeyword("specularFlag", flagKeyword<kChannelSpecular>);
    registerKeyword("transparencyFlag", flagKeyword<kChannelTransparency>);
    registerKeyword("colorMapFlag", flagKeyword<kChannelColorMap>);
    registerKeyword("specularMapFlag", flagKeyword<kChannelSpecularMap>);
    registerKeyword("reflectionMapFlag", flagKeyword<kChannelReflectionMap>);
    registerKeyword("transparencyMapFlag", flagKeyword<kChannelTransparencyMap>);
    registerKeyword("bumpMapFlag", flagKeyword<kChannelBumpMap>);
    registerKeyword("lineWidth", doubleKeyword<&MaterialX::setLineWidth, 0>);
    registerKeyword("lineWidth2", doubleKeyword<&MaterialX::setLineWidth2, 0>);
    registerKeyword("respondToLighting", byteKeyword<&MaterialX::setRespondToLighting>);
    registerKeyword("thickenSilhouette", byteKeyword<&MaterialX::setThickenSilhouette>);
    registerKeyword("useHiddenFillMaterial", byteKeyword<&MaterialX::setUseHiddenFillMaterial>);
    registerKeyword("hiddenFillColor", hiddenFillColorKeyword);
    registerKeyword("end", endKeywordHandler);
}

Registry* MaterialX::keywordRegistry()
{
    // One registry serves all MaterialX objects and is made on the first call.
    static Registry registry(4093);
    return &registry;
}

void MaterialX::setDefaults()
{
    // Ambient and all map channels start off, so the ambient colour set below counts only once its
    // channel is turned on. The transparency channel starts on although the transparency is 0,
    // which makes prepare() return 0 for a new material.
    channelFlags = kChannelDiffuse | kChannelSpecular | kChannelTransparency;
    style = STANDARD;
    ambient_ = ColorRGBA(0.15f, 0.15f, 0.15f, 1.0f);
    diffuse_ = ColorRGBA(0.8f, 0.8f, 0.8f, 1.0f);
    specularLevel = 80.0;
    shininess = 0.2;
    std::memset(warpOptions, 0, sizeof warpOptions);
    transparency_ = 0.0;
    bumpAmount_ = 0.0;
    reflectivity_ = 0.0;
    // The setters are used so that the half widths follow: 1.0 also stores 0.5.
    setLineWidth(1.0);
    setLineWidth2(1.0);
    respondToLighting = 1;
    thickenSilhouette_ = 1;
    useHiddenFillMaterial = 0;
    hiddenFillColor_ = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // The map channels are already off from the assignment above, so only the names need setting
    // here.
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot)
        bindUnnamed(slot);
    lightingOn = 1;
}

// Copies plain values only. The map names, the shading block and the fill companion are not
// touched and need their own handling by the caller.
void MaterialX::copyValues(const MaterialX& other, bool withHiddenFill)
{
    channelFlags = other.channelFlags;
    style = other.style;
    ambient_ = other.ambient_;
    diffuse_ = other.diffuse_;
    secondaryColor_ = other.secondaryColor_;
    specularLevel = other.specularLevel;
    shininess = other.shininess;
    std::memcpy(warpOptions, other.warpOptions, sizeof warpOptions);
    transparency_ = other.transparency_;
    bumpAmount_ = other.bumpAmount_;
    reflectivity_ = other.reflectivity_;
    // Widths and halves are copied side by side, so each pair stays consistent without going
    // through the setters.
    lineWidth_ = other.lineWidth_;
    halfLineWidth_ = other.halfLineWidth_;
    lineWidth2_ = other.lineWidth2_;
    halfLineWidth2_ = other.halfLineWidth2_;
    respondToLighting = other.respondToLighting;
    thickenSilhouette_ = other.thickenSilhouette_;
    // The colour is stored directly, not through setHiddenFillColor, so a companion that already
    // exists keeps its old colour until it is destroyed.
    if (withHiddenFill) {
        useHiddenFillMaterial = other.useHiddenFillMaterial;
        hiddenFillColor_ = other.hiddenFillColor_;
    }
    lightingOn = other.lightingOn;
}

void MaterialX::setLineWidth(double w)
{
    // The half is stored with the width, for example 3.0 and 1.5, so the two must only be changed
    // together.
    lineWidth_ = w;
    halfLineWidth_ = w / 2;
}

void MaterialX::setLineWidth2(double w)
{
    lineWidth2_ = w;
    halfLineWidth2_ = w / 2;
}

int32_t MaterialX::channelOfSlot(int32_t slot)
{
    // Listed in MaterialMapSlot order, which is not the order of the bits: slot 1 is the specular
    // map with 0x400, slot 2 the reflection map with 0x20.
    static const int32_t channels[kMapSlotCount] = {kChannelColorMap, kChannelSpecularMap, kChannelReflectionMap,
                                                    kChannelTransparencyMap, kChannelBumpMap};
    // A slot out of range gives 0, which changes nothing when it is ORed into the flags or masked
    // out of them.
    return slot >= 0 && slot < kMapSlotCount ? channels[slot] : 0;
}

void MaterialX::setMap(int32_t slot, const char* name)
{
    if (slot < 0 || slot >= kMapSlotCount)
        return;
    // Binding a name does not turn the channel on, while null does turn it off. A caller that
    // wants a new map drawn must set the flag itself.
    if (name) {
        maps_[slot].bind(scene()->nameRegistry(), name);
    } else {
        maps_[slot].bind(defaultNameRegistry(), "unnamed");
        channelFlags &= ~channelOfSlot(slot);
    }
}

ImageMap* MaterialX::map(int32_t slot) const
{
    if (slot < 0 || slot >= kMapSlotCount)
        return nullptr;
    // The kind code names the class: cheaper than a cast on every shading sample.
    auto* object = static_cast<NamedObject*>(maps_[slot].value());
    // A name may have no object, or one of another kind such as a material; both give null, so
    // callers need only one test.
    return object && object->kindCode() == kKindImageMap ? static_cast<ImageMap*>(object) : nullptr;
}

void MaterialX::bindUnnamed(int32_t slot)
{
    // Unlike setMap with null, this binds in the scene's own registry and leaves the channel flag
    // as it is.
    maps_[slot].bind(scene()->nameRegistry(), "unnamed");
}

void MaterialX::markInUse()
{
    NamedObject::markInUse();
    // The channel flags are not consulted: a map whose channel is off is still marked. Slots that
    // resolve to no image map are skipped.
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot)
        if (ImageMap* m = map(slot))
            m->markInUse();
}

void MaterialX::requirements(TriangleRef& triangle)
{
    const int32_t mapped = kChannelColorMap | kChannelTransparencyMap | kChannelBumpMap | kChannelSpecularMap;
    int32_t bits = 0;
    // Bump mapping needs tangents as well as texture coordinates. A colour map alone asks for
    // kRequestTexture; adding a bump map asks for kRequestTexture | kRequestTangents. The flags
    // decide, whether or not a slot has a map.
    if (channelFlags & mapped)
        bits = (channelFlags & kChannelBumpMap) ? kRequestTexture | kRequestTangents : kRequestTexture;
    if (channelFlags & kChannelReflectionMap)
        bits |= kRequestReflection;
    // The grid-line styles draw from texture coordinates.
    if (style >= GRID_WIREFRAME && style <= GRID_SOLID_WITH_LINES)
        bits |= kRequestTexture;
    // Assigned, not ORed: request bits the triangle had before are replaced.
    triangle.requestBits = bits;
}

int MaterialX::prepare()
{
    // Tests the channel, not the amount: with the channel on, a transparency of 0 still counts as
    // not opaque.
    return (channelFlags & kChannelTransparency) ? 0 : 1;
}

// ---- Hidden-line fill companion --------------------------------------------

void MaterialX::destroyFillCompanion()
{
    // The companion is looked up by name, so the result may be null or some other kind of object;
    // the cast turns both into null. The test against this keeps a material from deleting itself,
    // which would be a second delete when called from the destructor.
    auto* companion = dynamic_cast<MaterialX*>(static_cast<NamedObject*>(fillCompanion_.value()));
    if (companion && companion != this)
        delete companion;
}

void MaterialX::setHiddenFillColor(const ColorRGBA& c)
{
    // Must precede the bind: once the handle names something else, the old companion can no longer
    // be reached from here.
    destroyFillCompanion();
    fillCompanion_.bind(scene()->nameRegistry(), "");
    hiddenFillColor_ = c;
}

MaterialX* MaterialX::hiddenFillMaterial()
{
    // Both conditions are needed. GRID_HIDDENLINE is a separate style and gets no companion.
    if (style != HIDDENLINE || !useHiddenFillMaterial)
        return nullptr;
    // Later calls find the companion made by the first one here, so it is built once and then
    // reused until it is destroyed.
    auto* companion = dynamic_cast<MaterialX*>(static_cast<NamedObject*>(fillCompanion_.value()));
    if (!companion) {
        // A name of 255 characters leaves no room for the whole suffix: it is cut.
        char name[256];
        // A material called "glass" gets a companion called "glass_fill_KESTRINE".
        std::snprintf(name, sizeof name, "%s_fill_KESTRINE", this->name());
        companion = new MaterialX(scene(), name);
        companion->setDiffuse(ColorRGBA(hiddenFillColor_.r, hiddenFillColor_.g, hiddenFillColor_.b, 0.0f));
        // With this style the companion's own hiddenFillMaterial() returns null, so companions
        // never form a chain.
        companion->style = ABSOLUTE;
        // Binds the name the new object reports, not the local buffer, so the handle follows
        // whatever name the object ended up with.
        fillCompanion_.bind(scene()->nameRegistry(), companion->name());
    }
    return companion;
}

// ---- Writing ----------------------------------------------------------------

int MaterialX::writeKeywords(SceneStream& stream)
{
    // Results are gathered with |=, which always evaluates the call on its right, so a failed line
    // does not stop the later ones.
    int bad = NamedObject::writeKeywords(stream);
    bad |= writeFormattedLine(stream, "ambient %f %f %f", ambient_.r, ambient_.g, ambient_.b);
    bad |= writeFormattedLine(stream, "diffuse %f %f %f", diffuse_.r, diffuse_.g, diffuse_.b);
    bad |= writeFormattedLine(stream, "specular %f %f", specularLevel, shininess);
    bad |= writeFormattedLine(stream, "transparency %f", transparency_);
    // A slot is written only when its name leads to an image map; a name without one is left out
    // of the text.
    if (map(kColorMapSlot))
        bad |= writeQuotedLine(stream, "colorMap", maps_[kColorMapSlot].name());
    if (map(kSpecularMapSlot))
        bad |= writeQuotedLine(stream, "specularMap", maps_[kSpecularMapSlot].name());
    if (map(kTransparencyMapSlot))
        bad |= writeQuotedLine(stream, "transparencyMap", maps_[kTransparencyMapSlot].name());
    // The reflectivity is written only beside a reflection map. Without one, a material read back
    // keeps the reflectivity it had before reading, 0 for a new one.
    if (map(kReflectionMapSlot)) {
        bad |= writeQuotedLine(stream, "reflectionMap", maps_[kReflectionMapSlot].name());
        bad |= writeFormattedLine(stream, "reflectivity %f", reflectivity_);
    }
    if (map(kBumpMapSlot)) {
        // Name and amount must form a single line, since bumpMapKeyword reads both. Without a bump
        // map the amount is not written.
        stream.formatLine("bumpMap");
        stream.appendQuoted(maps_[kBumpMapSlot].name());
        stream.appendLine(" %f", bumpAmount_);
        bad |= stream.writeLine();
    }
    // The grid styles 7 to 9 fail this test and write no style line, so a new material read from
    // the text stays STANDARD.
    if (style >= 0 && style < kNamedStyles)
        bad |= writeQuotedLine(stream, "style", kStyleNames[style]);
    static const struct {
        const char* keyword;
        int32_t channel;
    } flags[] = {{"ambientFlag", kChannelAmbient},         {"diffuseFlag", kChannelDiffuse},
                 {"specularFlag", kChannelSpecular},       {"transparencyFlag", kChannelTransparency},
                 {"colorMapFlag", kChannelColorMap},       {"specularMapFlag", kChannelSpecularMap},
                 {"reflectionMapFlag", kChannelReflectionMap}, {"transparencyMapFlag", kChannelTransparencyMap},
                 {"bumpMapFlag", kChannelBumpMap}};
    // These lines must follow the value and map lines, because reading a value turns its channel
    // on. With ambient off, "ambient 0.15 0.15 0.15" sets bit 0x1 and the later "ambientFlag 0"
    // clears it again; in the other order the channel would come back on.
    for (const auto& f : flags)
        bad |= writeFormattedLine(stream, "%s %d", f.keyword, (channelFlags & f.channel) ? 1 : 0);
    bad |= writeFormattedLine(stream, "lineWidth %f", lineWidth_);
    bad |= writeFormattedLine(stream, "lineWidth2 %f", lineWidth2_);
    bad |= writeFormattedLine(stream, "respondToLighting %d", respondToLighting ? 1 : 0);
    bad |= writeFormattedLine(stream, "useHiddenFillMaterial %d", useHiddenFillMaterial ? 1 : 0);
    bad |= writeFormattedLine(stream, "hiddenFillColor %f %f %f %f", hiddenFillColor_.r, hiddenFillColor_.g,
                              hiddenFillColor_.b, hiddenFillColor_.a);
    bad |= writeFormattedLine(stream, "thickenSilhouette %d", thickenSilhouette_ ? 1 : 0);
    // The ORed results may mix several codes, so anything but 0 is reported as -1.
    return bad != 0 ? -1 : 0;
}
