/*
 * Turns the settings of a WarpUnit and its three WarpInstance blocks into keyword text and back,
 * and copies units. The constructors tie each keyword to a small handler that parses one value
 * into one field, and writeKeywords prints lines that these handlers can read again. Enumerated
 * settings are integers in memory and names in the text, converted through the tables below. The
 * two host handle functions at the end run this text through a HandleStream. The unit also owns
 * its baked draft textures, which copying sets aside and the destructor frees.
 */
#include "warp/warp_unit.h"

#include <cstdint>
#include <cstring>

#include "foundation/scene_stream.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "ui/event.h"

namespace {

// ---------------------------------------------------------------- names

template <size_t N>
const char* nameIn(const char* const (&table)[N], int32_t value)
{
    // A negative or too large value gives the first entry, so a writer has a valid name to print
    // whatever the field holds. With the 16 warp styles, 3 gives "FoldFromCenter" while 16 and -1
    // both give "None".
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : table[0];
}

// The reverse of nameIn, by a linear search for an exact, case-sensitive match.
template <size_t N>
int32_t valueIn(const char* const (&table)[N], const char* name)
{
    // The null test sits in the loop condition, so a null name skips the search and falls through
    // to 0.
    for (size_t i = 0; name && i < N; ++i)
        if (std::strcmp(table[i], name) == 0)
            return static_cast<int32_t>(i);
    // 0 is also the value of the first entry, so a caller cannot tell an unknown name from that
    // one.
    return 0;
}

// The position in the table is the integer kept in the field, while the text holds the name.
// Moving an entry changes what the integers mean to code that compares them, and renaming one
// makes text already written fall back to "None". New styles belong at the end.
const char* const kWarpStyleNames[] = {
    "None",         "BendFromCenter", "BendOneSide", "FoldFromCenter", "FoldOneSide",      "TwistFromCenter",
    "TwistOneSide", "Bulge",          "Hump",        "Flatten",        "Taper",            "LinearWave",
    "RadialWave",   "Spherify",       "Spherify_800x600", "SpherifyCustom",
};
const char* const kWarpAxisNames[] = {"X", "Y", "Z"};
const char* const kCameraModeNames[] = {"Orbit", "Handheld", "LookAt"};
// Here the fallback for an unknown name is "All", since "None" is the last entry, with value 3.
const char* const kLinesVisibleNames[] = {"All", "U", "V", "None"};
const char* const kLineLayoutNames[] = {"Grid", "Circle", "Square", "Triangle"};
const char* const kRenderingStyleNames[] = {"Solid",           "SolidWithLines", "Wireframe",
                                            "FilledWireframe", "HiddenLine",     "FilledHiddenLine"};
const char* const kRenderingShadingNames[] = {"Absolute", "Shaded", "Highlights"};
const char* const kGlobLocNames[] = {"Local", "Global"};
// "RGB" is value 0 and thus the fallback; the single channels R, G, B and A follow as 1 to 4.
const char* const kDisplacementChannelNames[] = {"RGB", "R", "G", "B", "A"};

// ---------------------------------------------------------------- read handlers
//
// A value that does not read fails its line and leaves the field as it was.

const int kWordSize = 64;  // names: at most 63 characters

// The field is a template argument, so every instantiation is a plain function of the same
// signature that registerKeyword can take. The cast to C is unchecked: a handler must be
// registered for objects of the class it was instantiated with.
template <class C, int32_t C::*Field>
int intField(SceneStream& stream, KeywordObject* object)
{
    int32_t value;
    if (stream.readInt(&value) != 0)
        return -1;
    // The number is stored as read, with no range check, so code that uses the field has to cope
    // with negative and very large values.
    static_cast<C*>(object)->*Field = value;
    return 0;
}

template <class C, uint8_t C::*Field>
int boolField(SceneStream& stream, KeywordObject* object)
{
    int32_t value;
    if (stream.readInt(&value) != 0)
        return -1;
    // Any nonzero number counts as set: 2 and -1 are both stored as 1, which keeps the flags to 0
    // or 1.
    static_cast<C*>(object)->*Field = value != 0 ? 1 : 0;
    return 0;
}

template <class C, double C::*Field>
int doubleField(SceneStream& stream, KeywordObject* object)
{
    double value;
    // Reading into a local first is what keeps the field unchanged when the read fails.
    if (stream.readDouble(&value) != 0)
        return -1;
    static_cast<C*>(object)->*Field = value;
    return 0;
}

// An integer kept in a double field (the grid-detail choices).
template <class C, double C::*Field>
int wholeField(SceneStream& stream, KeywordObject* object)
{
    int32_t value;
    if (stream.readInt(&value) != 0)
        return -1;
    // A double holds every 32-bit integer exactly, so the choice survives the conversion
    // unchanged.
    static_cast<C*>(object)->*Field = value;
    return 0;
}

template <class C, Vec3 C::*Field>
int vec3Field(SceneStream& stream, KeywordObject* object)
{
    // All three components go through a local, so a line that breaks off after the first number
    // cannot leave a half-changed vector.
    Vec3 value;
    if (stream.readVec3(&value) != 0)
        return -1;
    static_cast<C*>(object)->*Field = value;
    return 0;
}

template <class C, Vec2 C::*Field>
int vec2Field(SceneStream& stream, KeywordObject* object)
{
    Vec2 value;
    if (stream.readVec2(&value) != 0)
        return -1;
    static_cast<C*>(object)->*Field = value;
    return 0;
}

template <class C, ColorRGBA C::*Field>
int colorField(SceneStream& stream, KeywordObject* object)
{
    // Four numbers are required, in the order red, green, blue, alpha; a line without the alpha
    // fails and keeps the old colour.
    float v[4];
    if (stream.readFloats(v, 4) != 0)
        return -1;
    static_cast<C*>(object)->*Field = ColorRGBA(v[0], v[1], v[2], v[3]);
    return 0;
}

template <class C, int32_t C::*Field, int32_t (*FromName)(const char*)>
int nameField(SceneStream& stream, KeywordObject* object)
{
    char word[kWordSize];
    if (stream.readToken(word, kWordSize) != 0)
        return -1;
    // An unknown word is not a failure: FromName turns it into 0, so the field takes the first
    // name of its table and the line succeeds. Only a token that cannot be read leaves the field
    // alone.
    static_cast<C*>(object)->*Field = FromName(word);
    return 0;
}

// The legacy detail values, turned into a grid-detail choice.
template <double WarpUnit::*Field>
int legacyDetail(SceneStream& stream, KeywordObject* object)
{
    double x;
    if (stream.readDouble(&x) != 0)
        return -1;
    // The tests run from the top down: 10 and above gives choice 6, 7 up to but not including 10
    // gives 4, and the rest, NaN included, gives 3. An old value of 8.5 therefore becomes 4.
    static_cast<WarpUnit*>(object)->*Field = x >= 10.0 ? 6.0 : (x >= 7.0 ? 4.0 : 3.0);
    return 0;
}

int rotOrderHandler(SceneStream& stream, KeywordObject* object)
{
    char word[kWordSize];
    if (stream.readToken(word, kWordSize) != 0)
        return -1;
    // Cuts the word to three characters, so "XYZW" is stored as "XYZ". A shorter word keeps its
    // own earlier terminator.
    word[3] = '\0';
    // The order is written unquoted, so it must read back as one word.
    if (word[0] == '\0' || std::strpbrk(word, " \t\r\n\"#"))
        return -1;
    // Four bytes are the three letters and the terminator set above, so RotOrder stays a
    // terminated string that writeKeywords can print with %s.
    std::memcpy(static_cast<WarpUnit*>(object)->RotOrder, word, 4);
    return 0;
}

// "begin WarpInstance <i>": the following lines go to warp i (0, 1 or 2, the
// first character of the token) until its end line.
int beginWarpHandler(SceneStream& stream, KeywordObject* object)
{
    char tag[kWordSize];
    char index[kWordSize];
    // Both tokens are checked before anything is pushed, so a refused line leaves the stream's
    // object stack as it was.
    if (stream.readToken(tag, kWordSize) != 0 || std::strcmp(tag, "WarpInstance") != 0)
        return -1;
    // Only the first character is looked at, so "27" selects warp 2. The range test also keeps the
    // index within the three elements of warps.
    if (stream.readToken(index, kWordSize) != 0 || index[0] < '0' || index[0] > '2')
        return -1;
    // The stream receives a pointer to the unit's own element, so the lines that follow change the
    // unit directly and nothing has to be copied back at the end line.
    stream.pushObject(&static_cast<WarpUnit*>(object)->warps[index[0] - '0']);
    return 0;
}

// A whole number as "%d" of the value cut toward zero, kept within 32 bits.
int32_t truncatedToInt(double v)
{
    // Written as a negated comparison so that NaN lands here too: it is not below 0 and gives 0,
    // while values at or under the lower limit give INT32_MIN.
    if (!(v > -2147483648.0))
        return v < 0.0 ? INT32_MIN : 0;
    // Converting a double outside the range of int32_t is undefined in C++, so large values are
    // caught before the cast. 3e9 gives 2147483647.
    if (v >= 2147483647.0)
        return INT32_MAX;
    // The cast drops the fraction toward zero: 6.9 gives 6 and -1.5 gives -1.
    return static_cast<int32_t>(v);
}

}  // namespace

// Each pair from here on binds one table to both directions. A value inside its table survives a
// write and a read; one outside it comes back as 0.
const char* warpStyleName(int32_t value) { return nameIn(kWarpStyleNames, value); }
int32_t warpStyleFromName(const char* name) { return valueIn(kWarpStyleNames, name); }
const char* warpAxisName(int32_t value) { return nameIn(kWarpAxisNames, value); }
int32_t warpAxisFromName(const char* name) { return valueIn(kWarpAxisNames, name); }
const char* cameraModeName(int32_t value) { return nameIn(kCameraModeNames, value); }
int32_t cameraModeFromName(const char* name) { return valueIn(kCameraModeNames, name); }
const char* linesVisibleName(int32_t value) { return nameIn(kLinesVisibleNames, value); }
int32_t linesVisibleFromName(const char* name) { return valueIn(kLinesVisibleNames, name); }
const char* lineLayoutName(int32_t value) { return nameIn(kLineLayoutNames, value); }
int32_t lineLayoutFromName(const char* name) { return valueIn(kLineLayoutNames, name); }
const char* renderingStyleName(int32_t value) { return nameIn(kRenderingStyleNames, value); }
int32_t renderingStyleFromName(const char* name) { return valueIn(kRenderingStyleNames, name); }
const char* renderingShadingName(int32_t value) { return nameIn(kRenderingShadingNames, value); }
int32_t renderingShadingFromName(const char* name) { return valueIn(kRenderingShadingNames, name); }
const char* globLocName(int32_t value) { return nameIn(kGlobLocNames, value); }
int32_t globLocFromName(const char* name) { return valueIn(kGlobLocNames, name); }
const char* displacementChannelName(int32_t value) { return nameIn(kDisplacementChannelNames, value); }
int32_t displacementChannelFromName(const char* name) { return valueIn(kDisplacementChannelNames, name); }

// ---------------------------------------------------------------- WarpInstance

WarpInstance::WarpInstance()
{
    // A new setting needs a line here, one in assign and one in writeKeywords, with the same
    // keyword spelling in both places. Without the copy in assign, a duplicated unit would
    // silently keep the default.
    typedef WarpInstance W;
    registerKeyword("Style", nameField<W, &W::Style, warpStyleFromName>);
    registerKeyword("Axis", nameField<W, &W::Axis, warpAxisFromName>);
    registerKeyword("Amount", doubleField<W, &W::Amount>);
    registerKeyword("Limits", doubleField<W, &W::Limits>);
    registerKeyword("Smoothing", doubleField<W, &W::Smoothing>);
    registerKeyword("WaveLength", doubleField<W, &W::WaveLength>);
    registerKeyword("Propagation", doubleField<W, &W::Propagation>);
    registerKeyword("Center", vec3Field<W, &W::Center>);
    registerKeyword("Direction", doubleField<W, &W::Direction>);
    registerKeyword("Rotation", doubleField<W, &W::Rotation>);
    // Closes the block that beginWarpHandler opened, after which keywords go to the enclosing unit
    // again.
    registerKeyword("end", endKeywordHandler);
}

// Delegates to the default constructor first, so the keywords are registered and the fields
// initialised before the values are copied over them.
WarpInstance::WarpInstance(const WarpInstance& other) : WarpInstance() { assign(other); }

// Copies the settings alone; the KeywordObject base is not assigned.
WarpInstance& WarpInstance::assign(const WarpInstance& other)
{
    Style = other.Style;
    Axis = other.Axis;
    Amount = other.Amount;
    Limits = other.Limits;
    Smoothing = other.Smoothing;
    WaveLength = other.WaveLength;
    Propagation = other.Propagation;
    Center = other.Center;
    Direction = other.Direction;
    Rotation = other.Rotation;
    return *this;
}

// One registry serves all instances of the class and is made on the first call. The handlers in it
// therefore hold no instance and get the object to fill as an argument.
Registry* WarpInstance::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int WarpInstance::writeKeywords(SceneStream& s)
{
    // Failures are collected with |=, so the remaining lines are still attempted after one fails,
    // and the mixed bits are reduced to -1 at the end. The begin and end lines around this block
    // are the owner's to write.
    int failed = 0;
    failed |= writeFormattedLine(s, "Style \"%s\"\n", warpStyleName(Style));
    failed |= writeFormattedLine(s, "Axis \"%s\"\n", warpAxisName(Axis));
    // %f prints six decimals, so a stored number is rounded on its way through the text:
    // 0.12345678 comes back as 0.123457.
    failed |= writeFormattedLine(s, "Amount %f\n", Amount);
    failed |= writeFormattedLine(s, "Limits %f\n", Limits);
    failed |= writeFormattedLine(s, "Smoothing %f\n", Smoothing);
    failed |= writeFormattedLine(s, "WaveLength %f\n", WaveLength);
    failed |= writeFormattedLine(s, "Propagation %f\n", Propagation);
    failed |= writeFormattedLine(s, "Center %f %f %f\n", Center.x, Center.y, Center.z);
    failed |= writeFormattedLine(s, "Direction %f\n", Direction);
    failed |= writeFormattedLine(s, "Rotation %f\n", Rotation);
    return failed ? -1 : 0;
}

// ---------------------------------------------------------------- WarpUnit

WarpUnit::WarpUnit() { registerKeywords(); }

// The delegation matters for the textures too: assign inspects the draft texture slots, which must
// already hold valid values when it runs.
WarpUnit::WarpUnit(const WarpUnit& other) : WarpUnit() { assign(other); }

namespace {

// A baked texture goes with every host map the media library lists it under.
void deleteBakedTexture(SummedAreaTexture* texture)
{
    // The library entries are removed while the texture still exists, so no host map is left
    // pointing at freed memory.
    MediaLibrary::removeHostMapsOf(texture);
    delete texture;
}

}  // namespace

// Frees the two current draft textures and those that earlier copies set aside.
// displacementTexture is not freed here, because assign hands the same one to other units.
WarpUnit::~WarpUnit()
{
    deleteBakedTexture(draftColorTexture);
    deleteBakedTexture(draftBackTexture);
    releaseRetiredTextures();
}

void WarpUnit::registerKeywords()
{
    typedef WarpUnit U;
    registerKeyword("GlobLoc", nameField<U, &U::GlobLoc, globLocFromName>);
    registerKeyword("CullFront", boolField<U, &U::CullFront>);
    registerKeyword("CullBack", boolField<U, &U::CullBack>);
    registerKeyword("UseRippleControls", boolField<U, &U::UseRippleControls>);
    registerKeyword("NumWaves", intField<U, &U::NumWaves>);
    registerKeyword("FadeWaves", intField<U, &U::FadeWaves>);
    registerKeyword("ClipLinesWithAlpha", boolField<U, &U::ClipLinesWithAlpha>);
    registerKeyword("LinesOverlaySurfaces", boolField<U, &U::LinesOverlaySurfaces>);
    registerKeyword("LinesAreGlassy", boolField<U, &U::LinesAreGlassy>);
    registerKeyword("FillsAreGlassy", boolField<U, &U::FillsAreGlassy>);
    registerKeyword("SpherifyCustomWidth", doubleField<U, &U::SpherifyCustomWidth>);
    registerKeyword("SpherifyCustomHeight", doubleField<U, &U::SpherifyCustomHeight>);
    registerKeyword("ZClipNear", doubleField<U, &U::ZClipNear>);
    registerKeyword("ZClipFar", doubleField<U, &U::ZClipFar>);
    registerKeyword("NumMotionBlurPasses", intField<U, &U::NumMotionBlurPasses>);
    registerKeyword("UseBackAlpha", boolField<U, &U::UseBackAlpha>);
    registerKeyword("RotOrder", rotOrderHandler);
    registerKeyword("TransCenter", vec3Field<U, &U::TransCenter>);
    registerKeyword("TransPos", vec3Field<U, &U::TransPos>);
    registerKeyword("TransRot", vec3Field<U, &U::TransRot>);
    registerKeyword("TransScale", vec3Field<U, &U::TransScale>);
    registerKeyword("SizeLeft", doubleField<U, &U::SizeLeft>);
    registerKeyword("SizeRight", doubleField<U, &U::SizeRight>);
    registerKeyword("SizeTop", doubleField<U, &U::SizeTop>);
    registerKeyword("SizeBottom", doubleField<U, &U::SizeBottom>);
    // The two legacy keywords are read but never written: they fill the same fields as the
    // GeometryDivisions keywords, so a unit is written back in the newer form. If a text holds
    // both, the later line wins.
    registerKeyword("DraftDetail", legacyDetail<&U::DraftGeometryDivisions>);
    registerKeyword("BestDetail", legacyDetail<&U::BestGeometryDivisions>);
    registerKeyword("DraftGeometryDivisions", wholeField<U, &U::DraftGeometryDivisions>);
    registerKeyword("BestGeometryDivisions", wholeField<U, &U::BestGeometryDivisions>);
    registerKeyword("LinesVisible", nameField<U, &U::LinesVisible, linesVisibleFromName>);
    registerKeyword("LineLayout", nameField<U, &U::LineLayout, lineLayoutFromName>);
    registerKeyword("LineWidth", vec2Field<U, &U::LineWidth>);
    registerKeyword("LineSpacing", vec2Field<U, &U::LineSpacing>);
    registerKeyword("LineCenter", vec2Field<U, &U::LineCenter>);
    registerKeyword("LineRotation", doubleField<U, &U::LineRotation>);
    registerKeyword("LinePhaseShift", vec2Field<U, &U::LinePhaseShift>);
    registerKeyword("RenderingStyle", nameField<U, &U::RenderingStyle, renderingStyleFromName>);
    registerKeyword("RenderingShading", nameField<U, &U::RenderingShading, renderingShadingFromName>);
    registerKeyword("LineUColor", colorField<U, &U::LineUColor>);
    registerKeyword("LineVColor", colorField<U, &U::LineVColor>);
    registerKeyword("FillColor", colorField<U, &U::FillColor>);
    registerKeyword("Reflectivity", doubleField<U, &U::Reflectivity>);
    registerKeyword("Displacement", doubleField<U, &U::Displacement>);
    registerKeyword("DisplacementOffset", doubleField<U, &U::DisplacementOffset>);
    registerKeyword("DisplacementChannel", nameField<U, &U::DisplacementChannel, displacementChannelFromName>);
    registerKeyword("DisplacementSmoothness", doubleField<U, &U::DisplacementSmoothness>);
    registerKeyword("DisplacementRemovePixels", boolField<U, &U::DisplacementRemovePixels>);
    registerKeyword("DisplacementRemoveTolerance", doubleField<U, &U::DisplacementRemoveTolerance>);
    registerKeyword("SpecularSharpness", doubleField<U, &U::SpecularSharpness>);
    registerKeyword("SpecularBrightness", doubleField<U, &U::SpecularBrightness>);
    registerKeyword("UseCompCamera", boolField<U, &U::UseCompCamera>);
    registerKeyword("UseCompLights", boolField<U, &U::UseCompLights>);
    registerKeyword("ShowLights", boolField<U, &U::ShowLights>);
    registerKeyword("CameraMode", nameField<U, &U::CameraMode, cameraModeFromName>);
    registerKeyword("CameraLens", doubleField<U, &U::CameraLens>);
    registerKeyword("CameraTumbleLR", doubleField<U, &U::CameraTumbleLR>);
    registerKeyword("CameraTumbleUD", doubleField<U, &U::CameraTumbleUD>);
    registerKeyword("CameraDistance", doubleField<U, &U::CameraDistance>);
    registerKeyword("CameraTarget", vec3Field<U, &U::CameraTarget>);
    registerKeyword("CameraEye", vec3Field<U, &U::CameraEye>);
    registerKeyword("CameraRoll", doubleField<U, &U::CameraRoll>);
    registerKeyword("Light1Color", colorField<U, &U::Light1Color>);
    registerKeyword("Light1Intensity", doubleField<U, &U::Light1Intensity>);
    registerKeyword("Light1Direction", doubleField<U, &U::Light1Direction>);
    registerKeyword("Light1Elevation", doubleField<U, &U::Light1Elevation>);
    registerKeyword("Light2Color", colorField<U, &U::Light2Color>);
    registerKeyword("Light2Intensity", doubleField<U, &U::Light2Intensity>);
    registerKeyword("Light2Direction", doubleField<U, &U::Light2Direction>);
    registerKeyword("Light2Elevation", doubleField<U, &U::Light2Elevation>);
    // "begin" opens one of the nested warp blocks, whose lines are then looked up among the
    // keywords of WarpInstance instead of these.
    registerKeyword("begin", beginWarpHandler);
    registerKeyword("end", endKeywordHandler);
}

Registry* WarpUnit::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// Takes the slot by reference and empties it, so a texture is owned either by the slot or by the
// retired list, never by both, and the destructor cannot delete it twice. An empty slot adds
// nothing to the list.
void WarpUnit::retire(SummedAreaTexture*& slot)
{
    if (slot)
        retiredTextures.append(slot);
    slot = nullptr;
}

// Works in two passes: all retired textures are taken out of the media library first, and only
// then are they deleted together.
void WarpUnit::releaseRetiredTextures()
{
    for (SummedAreaTexture* texture : retiredTextures)
        MediaLibrary::removeHostMapsOf(texture);
    retiredTextures.deleteAllAndFree();
}

WarpUnit& WarpUnit::assign(const WarpUnit& o)
{
    // The draft textures are never shared: a texture may still be listed in
    // the media library under its draft name, so it is set aside, not freed.
    retire(draftColorTexture);
    retire(draftBackTexture);
    // With both slots now empty, the flags ask for the textures to be baked again from the copied
    // settings.
    rebuildDraftColorTexture = 1;
    rebuildDraftBackTexture = 1;
    // The test comes after the textures are retired, so assigning a unit to itself still drops its
    // draft textures and requests new ones, but leaves the settings alone.
    if (&o == this)
        return *this;

    CullFront = o.CullFront;
    CullBack = o.CullBack;
    UseRippleControls = o.UseRippleControls;
    NumWaves = o.NumWaves;
    FadeWaves = o.FadeWaves;
    ClipLinesWithAlpha = o.ClipLinesWithAlpha;
    LinesOverlaySurfaces = o.LinesOverlaySurfaces;
    LinesAreGlassy = o.LinesAreGlassy;
    FillsAreGlassy = o.FillsAreGlassy;
    SpherifyCustomWidth = o.SpherifyCustomWidth;
    SpherifyCustomHeight = o.SpherifyCustomHeight;
    ZClipNear = o.ZClipNear;
    ZClipFar = o.ZClipFar;
    NumMotionBlurPasses = o.NumMotionBlurPasses;
    UseBackAlpha = o.UseBackAlpha;
    std::memcpy(RotOrder, o.RotOrder, sizeof RotOrder);
    TransCenter = o.TransCenter;
    TransPos = o.TransPos;
    TransRot = o.TransRot;
    TransScale = o.TransScale;
    SizeLeft = o.SizeLeft;
    SizeRight = o.SizeRight;
    SizeTop = o.SizeTop;
    SizeBottom = o.SizeBottom;
    DraftGeometryDivisions = o.DraftGeometryDivisions;
    BestGeometryDivisions = o.BestGeometryDivisions;
    LinesVisible = o.LinesVisible;
    LineLayout = o.LineLayout;
    LineWidth = o.LineWidth;
    LineSpacing = o.LineSpacing;
    LineCenter = o.LineCenter;
    LinePhaseShift = o.LinePhaseShift;
    LineRotation = o.LineRotation;
    RenderingStyle = o.RenderingStyle;
    RenderingShading = o.RenderingShading;
    LineUColor = o.LineUColor;
    LineVColor = o.LineVColor;
    FillColor = o.FillColor;
    hasColorMap = o.hasColorMap;
    hasBackColorMap = o.hasBackColorMap;
    Reflectivity = o.Reflectivity;
    SpecularSharpness = o.SpecularSharpness;
    SpecularBrightness = o.SpecularBrightness;
    Displacement = o.Displacement;
    DisplacementOffset = o.DisplacementOffset;
    DisplacementSmoothness = o.DisplacementSmoothness;
    DisplacementChannel = o.DisplacementChannel;
    DisplacementRemovePixels = o.DisplacementRemovePixels;
    DisplacementRemoveTolerance = o.DisplacementRemoveTolerance;
    GlobLoc = o.GlobLoc;
    // Each warp is copied by its own assign, so a field added to WarpInstance needs no change
    // here.
    for (int i = 0; i < 3; ++i)
        warps[i].assign(o.warps[i]);
    UseCompCamera = o.UseCompCamera;
    UseCompLights = o.UseCompLights;
    ShowLights = o.ShowLights;
    CameraMode = o.CameraMode;
    CameraLens = o.CameraLens;
    CameraTumbleLR = o.CameraTumbleLR;
    CameraTumbleUD = o.CameraTumbleUD;
    CameraDistance = o.CameraDistance;
    CameraTarget = o.CameraTarget;
    CameraEye = o.CameraEye;
    CameraRoll = o.CameraRoll;
    Light1Color = o.Light1Color;
    Light1Intensity = o.Light1Intensity;
    Light1Direction = o.Light1Direction;
    Light1Elevation = o.Light1Elevation;
    Light2Color = o.Light2Color;
    Light2Intensity = o.Light2Intensity;
    Light2Direction = o.Light2Direction;
    Light2Elevation = o.Light2Elevation;
    // Most of the fields from here on have no keyword: they pass from unit to unit by copying but
    // are not part of the text.
    shadowCatcherOn = o.shadowCatcherOn;
    mapsChanged = o.mapsChanged;
    lastRenderTime = o.lastRenderTime;
    rebuildGrids = o.rebuildGrids;
    mapAspect = o.mapAspect;
    pixelAspect = o.pixelAspect;
    hasReflectionMap = o.hasReflectionMap;
    hasDisplacementMap = o.hasDisplacementMap;
    // Copied as it stands, unlike the draft textures, so both units refer to the same displacement
    // texture and neither destructor frees it.
    displacementTexture = o.displacementTexture;
    writingFlattened = o.writingFlattened;
    return *this;
}

int WarpUnit::writeKeywords(SceneStream& s)
{
    int failed = 0;
    failed |= writeFormattedLine(s, "GlobLoc \"%s\"\n", globLocName(GlobLoc));
    failed |= writeFormattedLine(s, "CullFront %d\n", CullFront ? 1 : 0);
    failed |= writeFormattedLine(s, "CullBack %d\n", CullBack ? 1 : 0);
    failed |= writeFormattedLine(s, "UseRippleControls %d\n", UseRippleControls ? 1 : 0);
    failed |= writeFormattedLine(s, "NumWaves %d\n", NumWaves);
    failed |= writeFormattedLine(s, "FadeWaves %d\n", FadeWaves);
    failed |= writeFormattedLine(s, "ClipLinesWithAlpha %d\n", ClipLinesWithAlpha ? 1 : 0);
    failed |= writeFormattedLine(s, "LinesOverlaySurfaces %d\n", LinesOverlaySurfaces ? 1 : 0);
    failed |= writeFormattedLine(s, "LinesAreGlassy %d\n", LinesAreGlassy ? 1 : 0);
    failed |= writeFormattedLine(s, "FillsAreGlassy %d\n", FillsAreGlassy ? 1 : 0);
    failed |= writeFormattedLine(s, "SpherifyCustomWidth %f\n", SpherifyCustomWidth);
    failed |= writeFormattedLine(s, "SpherifyCustomHeight %f\n", SpherifyCustomHeight);
    failed |= writeFormattedLine(s, "ZClipNear %f\n", ZClipNear);
    failed |= writeFormattedLine(s, "ZClipFar %f\n", ZClipFar);
    // Written only while writeWarpUnitToHandle has the flag set. In other text the keyword is
    // absent, and a reader then keeps the value its unit already has.
    if (writingFlattened)
        failed |= writeFormattedLine(s, "NumMotionBlurPasses %d\n", NumMotionBlurPasses);
    failed |= writeFormattedLine(s, "UseBackAlpha %d\n", UseBackAlpha ? 1 : 0);
    failed |= writeFormattedLine(s, "RotOrder %s\n", RotOrder);
    failed |= writeFormattedLine(s, "TransCenter %f %f %f\n", TransCenter.x, TransCenter.y, TransCenter.z);
    failed |= writeFormattedLine(s, "TransPos %f %f %f\n", TransPos.x, TransPos.y, TransPos.z);
    failed |= writeFormattedLine(s, "TransRot %f %f %f\n", TransRot.x, TransRot.y, TransRot.z);
    failed |= writeFormattedLine(s, "TransScale %f %f %f\n", TransScale.x, TransScale.y, TransScale.z);
    failed |= writeFormattedLine(s, "SizeLeft %f\n", SizeLeft);
    failed |= writeFormattedLine(s, "SizeRight %f\n", SizeRight);
    failed |= writeFormattedLine(s, "SizeTop %f\n", SizeTop);
    failed |= writeFormattedLine(s, "SizeBottom %f\n", SizeBottom);
    // The choices are doubles in memory but their reader expects an integer, so 6.0 is written as
    // "6".
    failed |= writeFormattedLine(s, "DraftGeometryDivisions %d\n", truncatedToInt(DraftGeometryDivisions));
    failed |= writeFormattedLine(s, "BestGeometryDivisions %d\n", truncatedToInt(BestGeometryDivisions));
    failed |= writeFormattedLine(s, "LinesVisible \"%s\"\n", linesVisibleName(LinesVisible));
    failed |= writeFormattedLine(s, "LineLayout \"%s\"\n", lineLayoutName(LineLayout));
    failed |= writeFormattedLine(s, "LineWidth %f %f\n", LineWidth.x, LineWidth.y);
    failed |= writeFormattedLine(s, "LineSpacing %f %f\n", LineSpacing.x, LineSpacing.y);
    failed |= writeFormattedLine(s, "LineCenter %f %f\n", LineCenter.x, LineCenter.y);
    failed |= writeFormattedLine(s, "LinePhaseShift %f %f\n", LinePhaseShift.x, LinePhaseShift.y);
    failed |= writeFormattedLine(s, "LineRotation %f\n", LineRotation);
    failed |= writeFormattedLine(s, "RenderingStyle \"%s\"\n", renderingStyleName(RenderingStyle));
    failed |= writeFormattedLine(s, "RenderingShading \"%s\"\n", renderingShadingName(RenderingShading));
    // The table holds references to the colours and lives only for this loop, so nothing is
    // copied.
    const struct {
        const char* keyword;
        const ColorRGBA& c;
    } colors[] = {{"LineUColor", LineUColor}, {"LineVColor", LineVColor}, {"FillColor", FillColor}};
    for (const auto& k : colors)
        failed |= writeFormattedLine(s, "%s %f %f %f %f\n", k.keyword, k.c.r, k.c.g, k.c.b, k.c.a);
    failed |= writeFormattedLine(s, "Reflectivity %f\n", Reflectivity);
    failed |= writeFormattedLine(s, "Displacement %f\n", Displacement);
    failed |= writeFormattedLine(s, "DisplacementOffset %f\n", DisplacementOffset);
    failed |= writeFormattedLine(s, "DisplacementSmoothness %f\n", DisplacementSmoothness);
    failed |= writeFormattedLine(s, "DisplacementChannel \"%s\"\n", displacementChannelName(DisplacementChannel));
    failed |= writeFormattedLine(s, "DisplacementRemovePixels %d\n", DisplacementRemovePixels ? 1 : 0);
    failed |= writeFormattedLine(s, "DisplacementRemoveTolerance %f\n", DisplacementRemoveTolerance);
    failed |= writeFormattedLine(s, "SpecularSharpness %f\n", SpecularSharpness);
    failed |= writeFormattedLine(s, "SpecularBrightness %f\n", SpecularBrightness);
    for (int i = 0; i < 3; ++i) {
        // beginWarpHandler accepts the line only if the class name is "WarpInstance" and the index
        // is 0 to 2, so both must stay in step with it.
        failed |= writeFormattedLine(s, "begin %s %d\n", warps[i].className(), i);
        // Every push is matched by a pop, even when the nested write fails, so the stream's depth
        // is the same after each warp.
        s.pushObject(&warps[i]);
        failed |= warps[i].writeKeywords(s);
        s.popObject();
        failed |= writeFormattedLine(s, "end %s\n", warps[i].className());
    }
    failed |= writeFormattedLine(s, "UseCompCamera %d\n", UseCompCamera ? 1 : 0);
    failed |= writeFormattedLine(s, "UseCompLights %d\n", UseCompLights ? 1 : 0);
    failed |= writeFormattedLine(s, "ShowLights %d\n", ShowLights ? 1 : 0);
    failed |= writeFormattedLine(s, "CameraMode \"%s\"\n", cameraModeName(CameraMode));
    failed |= writeFormattedLine(s, "CameraLens %f\n", CameraLens);
    failed |= writeFormattedLine(s, "CameraTumbleLR %f\n", CameraTumbleLR);
    failed |= writeFormattedLine(s, "CameraTumbleUD %f\n", CameraTumbleUD);
    failed |= writeFormattedLine(s, "CameraDistance %f\n", CameraDistance);
    failed |= writeFormattedLine(s, "CameraTarget %f %f %f\n", CameraTarget.x, CameraTarget.y, CameraTarget.z);
    failed |= writeFormattedLine(s, "CameraEye %f %f %f\n", CameraEye.x, CameraEye.y, CameraEye.z);
    failed |= writeFormattedLine(s, "CameraRoll %f\n", CameraRoll);
    const struct {
        const char* name;
        const ColorRGBA& color;
        double intensity, direction, elevation;
    } lights[] = {{"Light1", Light1Color, Light1Intensity, Light1Direction, Light1Elevation},
                  {"Light2", Light2Color, Light2Intensity, Light2Direction, Light2Elevation}};
    for (const auto& l : lights) {
        // The prefix and suffix join into the registered keyword, such as "Light1" and "Color"
        // into "Light1Color".
        failed |= writeFormattedLine(s, "%sColor %f %f %f %f\n", l.name, l.color.r, l.color.g, l.color.b, l.color.a);
        failed |= writeFormattedLine(s, "%sIntensity %f\n", l.name, l.intensity);
        failed |= writeFormattedLine(s, "%sDirection %f\n", l.name, l.direction);
        failed |= writeFormattedLine(s, "%sElevation %f\n", l.name, l.elevation);
    }
    return failed ? -1 : 0;
}

// ---------------------------------------------------------------- host handles

int readWarpUnitFromHandle(PF_Handle handle, PF_HandleSize offset, WarpUnit& unit)
{
    HandleStream stream(&unit);
    if (stream.setInput(handle, offset) != 0)
        return -1;
    // The depth is taken before the unit is pushed and marks where reading stops. From a depth of
    // d the unit sits at d + 1 and an open warp block at d + 2; its end line returns to d + 1, and
    // the loop goes on until the unit itself is closed or the stream is.
    int32_t depth = stream.depth();
    stream.pushObject(&unit);
    while (stream.depth() > depth && stream.isOpen()) {
        int result = stream.processNextCommand();
        // The message is shown before the result is examined, so the user also sees it for the
        // command that ends the reading.
        if (sceneMessage()[0] != '\0')
            showAttention(sceneMessage());
        // -3 ends the reading as a success; any other nonzero result is passed to the caller.
        // Either way, the lines handled so far have already changed the unit, and settings without
        // a line keep their earlier values.
        if (result == -3)
            return 0;
        if (result != 0)
            return result;
    }
    return 0;
}

int writeWarpUnitToHandle(PF_Handle handle, PF_HandleSize offset, WarpUnit& unit)
{
    HandleStream stream(&unit);
    if (stream.setOutput(handle, offset) != 0)
        return -1;
    unit.writingFlattened = 1;
    int result = unit.writeKeywords(stream);
    // Cleared before the result is looked at, so a failed write does not leave the flag set for a
    // later writeKeywords to another stream.
    unit.writingFlattened = 0;
    if (result != 0)
        return result;
    // Reached only when every line was written; the outcome of finishing the stream is then the
    // result of the whole write.
    return stream.finish();
}
