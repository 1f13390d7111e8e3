/*
 * Keeps the settings that turn a flat face into a solid, reads and writes them as scene keywords,
 * and supplies the bevel outlines. Keyword handlers parse a value and call a setter, which stores
 * it and, where it matters to the result, bumps the style counter, the bevel counter or both.
 * Profiles and materials are held by name and resolved at each use. Three track flags make the
 * hole side follow the perimeter, so hole getters and setters consult them first. Copies take the
 * plain settings first and then the references, each according to the naming mode.
 */
#include "objects/object_x_style.h"

#include <cstdio>
#include <cstring>

#include "foundation/scene_stream.h"
#include "foundation/system_utils.h"
#include "objects/profile.h"
#include "objects/reference_copy.h"
#include "scene/material.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

namespace {

// The cast is unchecked: these handlers may be registered only for ObjectXStyle objects.
ObjectXStyle& styleOf(KeywordObject* object) { return *static_cast<ObjectXStyle*>(object); }

// A line without a readable token leaves the setting as it was and still returns 0, as the other
// value handlers do; only the begin and end handlers answer -1.
int perimKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) == 0)
        styleOf(object).setPerimProfile(name);
    return 0;
}

int holeKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) == 0)
        styleOf(object).setHoleProfile(name);
    return 0;
}

// The bit is a template argument because a registered handler receives nothing but the stream and
// the object. Any non-zero value switches the part on.
template <uint16_t bit>
int partKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        styleOf(object).setPartBit(value != 0, bit);
    return 0;
}

// Going through the setter keeps its rules in force while reading: a holeXScale line is ignored
// when trackXScale is already on.
template <void (ObjectXStyle::*set)(double)>
int realKeyword(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (stream.readDouble(&value) == 0)
        (styleOf(object).*set)(value);
    return 0;
}

template <void (ObjectXStyle::*set)(int32_t)>
int intKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        (styleOf(object).*set)(value);
    return 0;
}

template <void (ObjectXStyle::*set)(bool)>
int flagKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        (styleOf(object).*set)(value != 0);
    return 0;
}

// Any word but "complex" selects the fast method, so an unknown word is not reported.
int mitreMethodKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (stream.readToken(word, sizeof word) == 0)
        styleOf(object).setMitreMethod(std::strcmp(word, "complex") == 0 ? ObjectXStyle::kComplexMitre
                                                                         : ObjectXStyle::kFastMitre);
    return 0;
}

// Both the slot number and the name must be readable before anything is set; a slot outside the
// list is then dropped by setMaterial.
template <bool front>
int materialKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t slot = 0;
    char name[256];
    if (stream.readInt(&slot) == 0 && stream.readToken(name, sizeof name) == 0)
        styleOf(object).setMaterial(slot, name, front);
    return 0;
}

// The pushed property block receives the following lines until it is popped again. An unknown
// block word fails without pushing, so the stack stays as it was.
int styleBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    ObjectXStyle& style = styleOf(object);
    if (std::strcmp(word, "perimProperties") == 0)
        stream.pushObject(&style.perimProperties());
    else if (std::strcmp(word, "holeProperties") == 0)
        stream.pushObject(&style.holeProperties());
    else
        return -1;
    return 0;
}

// Pops only when the closing word names this class, so a mismatched end line leaves the style on
// the stack.
int styleEndKeyword(SceneStream& stream, KeywordObject*)
{
    char word[64];
    if (stream.readToken(word, sizeof word) != 0 || std::strcmp(word, "ObjectXStyle") != 0)
        return -1;
    stream.popObject();
    return 0;
}

// A property block: begin line, its lines one level deeper, end line.
void writePropertyBlock(SceneStream& stream, const char* word, ProfileProperty& property)
{
    writeFormattedLine(stream, "begin %s\n", word);
    stream.pushObject(&property);
    property.writeKeywords(stream);
    stream.popObject();
    writeFormattedLine(stream, "end %s\n", word);
}

// Material names compared as the swatch library does: cut at their last '.'.
bool sameMaterialName(const NameHandle& a, const NameHandle& b)
{
    // Works on copies because stripDotSuffix edits its argument. With it "oak.3" and "oak.7" both
    // become "oak" and count as the same material.
    char x[256], y[256];
    std::snprintf(x, sizeof x, "%s", a.name());
    std::snprintf(y, sizeof y, "%s", b.name());
    stripDotSuffix(x);
    stripDotSuffix(y);
    return std::strcmp(x, y) == 0;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

ObjectXStyle::ObjectXStyle(SceneX* scene, const char* name, uint16_t partBits)
    : NamedObject(scene, kKindObjectStyle, name), partBits_(partBits)
{
    registerKeywords();
    perim_.bind(scene->nameRegistry(), "unnamed");
    // Both bevels start out with the same name, so a new style's hole matches its perimeter
    // whether or not tracking is switched on.
    hole_.assign(perim_);
    initLists();
    perimProperties_.reset();
    holeProperties_.reset();
}

ObjectXStyle::ObjectXStyle(SceneX* scene, const char* name, const ObjectXStyle& source)
    : NamedObject(scene, kKindObjectStyle, name)
{
    registerKeywords();
    copySettings(source);
    // The handles are taken over as they are: no profile or material is copied, and no default
    // slots are needed first because the whole lists are replaced.
    perim_.assign(source.perim_);
    hole_.assign(source.hole_);
    frontMaterials_.assign(source.frontMaterials_);
    backMaterials_.assign(source.backMaterials_);
}

ObjectXStyle::ObjectXStyle(SceneX* scene, const ObjectXStyle& source, int32_t namingMode)
    : NamedObject(scene, kKindObjectStyle, source, namingMode)
{
    registerKeywords();
    // The defaults must be in place before copyReferences runs: it leaves a profile handle alone
    // when the source's does not resolve, and it fills only material slots that already exist, so
    // with empty lists no material would arrive.
    perim_.bind(scene->nameRegistry(), "unnamed");
    hole_.assign(perim_);
    initLists();
    copySettings(source);
    copyReferences(source, namingMode);
}

ObjectXStyle::~ObjectXStyle() = default;

// Replaces both lists outright, so each slot has a name to resolve from the start, and the setter
// can treat the list length as the valid range.
void ObjectXStyle::initLists()
{
    Registry& names = scene()->nameRegistry();
    frontMaterials_ = GrowArray<NameHandle>(0, 10);
    backMaterials_ = GrowArray<NameHandle>(0, 10);
    for (int32_t i = 0; i < kMaterialSlots; ++i) {
        frontMaterials_.append(NameHandle(names, "defaultMtl"));
        backMaterials_.append(NameHandle(names, "defaultMtl"));
    }
}

// Each word that writeKeywords puts out needs a handler under the same spelling here, or a written
// style would not read back in full.
void ObjectXStyle::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("perim", perimKeyword);
    registerKeyword("hole", holeKeyword);
    registerKeyword("frontPart", partKeyword<kFrontPart>);
    registerKeyword("backPart", partKeyword<kBackPart>);
    registerKeyword("perimPart", partKeyword<kPerimPart>);
    registerKeyword("holePart", partKeyword<kHolePart>);
    registerKeyword("perimXScale", realKeyword<&ObjectXStyle::setPerimXScale>);
    registerKeyword("holeXScale", realKeyword<&ObjectXStyle::setHoleXScale>);
    registerKeyword("frontFaceOffset", realKeyword<&ObjectXStyle::setFrontFaceOffset>);
    registerKeyword("spikeAngle", realKeyword<&ObjectXStyle::setSpikeAngle>);
    registerKeyword("pullBackDistance", realKeyword<&ObjectXStyle::setPullBackDistance>);
    registerKeyword("depth", realKeyword<&ObjectXStyle::setDepth>);
    registerKeyword("frontMtlidx", intKeyword<&ObjectXStyle::setFrontMaterialIndex>);
    registerKeyword("backMtlidx", intKeyword<&ObjectXStyle::setBackMaterialIndex>);
    registerKeyword("mitreMethod", mitreMethodKeyword);
    registerKeyword("material", materialKeyword<true>);
    registerKeyword("backMaterial", materialKeyword<false>);
    registerKeyword("trackProfile", flagKeyword<&ObjectXStyle::setTrackProfile>);
    registerKeyword("trackProperties", flagKeyword<&ObjectXStyle::setTrackProperties>);
    registerKeyword("trackXScale", flagKeyword<&ObjectXStyle::setTrackXScale>);
    registerKeyword("begin", styleBeginKeyword);
    registerKeyword("end", styleEndKeyword);
}

Registry* ObjectXStyle::keywordRegistry()
{
    // One table serves all styles, which is why a handler takes the style from its object argument
    // and keeps no state of its own.
    static Registry registry(4093);
    return &registry;
}

void ObjectXStyle::markInUse()
{
    mark = 1;
    // The profile slots pass the mark only to profiles and the material slots
    // only to materials: a name bound to an object that marks this style
    // would otherwise mark in circles.
    for (const NameHandle* name : {&perim_, &hole_})
        if (ProfileBase* profile = boundProfile(*name))
            profile->markInUse();
    for (const GrowArray<NameHandle>* list : {&frontMaterials_, &backMaterials_})
        for (const NameHandle& name : *list)
            if (MaterialX* material = boundMaterial(name))
                material->markInUse();
}

// ---- Copies ------------------------------------------------------------------------

void ObjectXStyle::copySettings(const ObjectXStyle& source)
{
    // Plain values only. Names of profiles and materials are left to the caller, and so are the
    // change counters: the assignments bump them afterwards.
    partBits_ = source.partBits_;
    mitreMethod_ = source.mitreMethod_;
    spikeAngle_ = source.spikeAngle_;
    pullBackDistance_ = source.pullBackDistance_;
    frontFaceOffset_ = source.frontFaceOffset_;
    perimXScale_ = source.perimXScale_;
    holeXScale_ = source.holeXScale_;
    depth_ = source.depth_;
    trackProfile_ = source.trackProfile_;
    trackProperties_ = source.trackProperties_;
    trackXScale_ = source.trackXScale_;
    frontMtlidx_ = source.frontMtlidx_;
    backMtlidx_ = source.backMtlidx_;
    perimProperties_ = source.perimProperties_;
    holeProperties_ = source.holeProperties_;
}

// Brings the referenced profiles and materials over, with how being a naming mode or one of the
// two assign modes. If perimeter and hole name one profile, the first pass copies it and the
// second gives the hole the perimeter's new name, so they still share one object even when the
// copy was renamed.
void ObjectXStyle::copyReferences(const ObjectXStyle& source, int32_t how)
{
    // A source object named by several references is brought along once:
    // the later references name what the first one got.
    struct Done {
        const NamedObject* source;
        // Points at a handle inside this style, so the material lists must not grow or be replaced
        // while the table is in use.
        const NameHandle* target;
    };
    GrowArray<Done> done(14, 10);
    auto already = [&done](const NamedObject* object) -> const NameHandle* {
        for (const Done& d : done)
            if (d.source == object)
                return d.target;
        return nullptr;
    };

    for (int32_t which = 0; which < 2; ++which) {
        const NameHandle& from = which == 0 ? source.perim_ : source.hole_;
        NameHandle& to = which == 0 ? perim_ : hole_;
        ProfileBase* profile = boundProfile(from);
        if (!profile)
            continue;  // the reference stays as it was
        if (const NameHandle* previous = already(profile)) {
            to.assign(*previous);
            continue;
        }
        copyProfileReference(scene(), profile, how, to);
        done.append(Done{profile, &to});
    }
    Registry& names = scene()->nameRegistry();
    for (int32_t list = 0; list < 2; ++list) {
        const GrowArray<NameHandle>& from = list == 0 ? source.frontMaterials_ : source.backMaterials_;
        GrowArray<NameHandle>& to = list == 0 ? frontMaterials_ : backMaterials_;
        // Bounded by both lists as well as the slot count, so a shorter list on either side is
        // filled as far as it goes.
        for (int32_t slot = 0; slot < kMaterialSlots && slot < from.count && slot < to.count; ++slot) {
            MaterialX* material = boundMaterial(from[slot]);
            if (!material) {
                // An unresolved material falls back to the default, whereas an unresolved profile
                // above leaves the old reference standing.
                to[slot].bind(names, "defaultMtl");
                continue;
            }
            if (const NameHandle* previous = already(material)) {
                to[slot].assign(*previous);
                continue;
            }
            copyMaterialReference(scene(), material, how, to[slot]);
            done.append(Done{material, &to[slot]});
        }
    }
    // The remembered counters belonged to the profiles bound before, so they say nothing about the
    // ones bound now.
    perimOutlineCounter_ = 0;
    holeOutlineCounter_ = 0;
}

void ObjectXStyle::assignFrom(const ObjectXStyle& source)
{
    if (&source == this)
        return;
    copySettings(source);
    copyReferences(source, kCopyAssign);
    // Both counters move without comparing old and new, since any setting or reference may have
    // changed.
    bumpStyle();
    bumpBevel();
}

// Settings are overwritten just as in assignFrom; the difference lies in the references, where the
// mode passed on favours objects the scene already has.
void ObjectXStyle::assignKeepingExisting(const ObjectXStyle& source)
{
    if (&source == this)
        return;
    copySettings(source);
    copyReferences(source, kCopyAssignKeeping);
    bumpStyle();
    bumpBevel();
}

// ---- Setters ---------------------------------------------------------------------------

void ObjectXStyle::bumpStyle() { bumpChangeCounter(styleCounter_); }

// Kept apart from the style counter: a new bevel profile or X scale moves only this one, a new
// depth only the other.
void ObjectXStyle::bumpBevel() { bumpChangeCounter(bevelCounter_); }

void ObjectXStyle::setPartBit(bool on, uint16_t bit)
{
    if (on)
        partBits_ |= bit;
    else
        partBits_ &= static_cast<uint16_t>(~bit);
    // Both counters move even if the bit already had this value. The other setters rely on this:
    // they may skip the bump for a part that is off, because switching it on makes the stored
    // value count.
    bumpStyle();
    bumpBevel();
}

void ObjectXStyle::setMitreMethod(int32_t method)
{
    // Setting the same method again must not make the mesh look out of date.
    if (method == mitreMethod_)
        return;
    mitreMethod_ = method;
    if (hasPart(kPerimPart)) {
        bumpStyle();
        bumpBevel();
    }
}

void ObjectXStyle::setFrontFaceOffset(double value)
{
    frontFaceOffset_ = value;
    bumpStyle();
    bumpBevel();
}

void ObjectXStyle::setSpikeAngle(double value)
{
    spikeAngle_ = value;
    bumpStyle();
    bumpBevel();
}

void ObjectXStyle::setPullBackDistance(double value)
{
    pullBackDistance_ = value;
    bumpStyle();
    bumpBevel();
}

void ObjectXStyle::setPerimXScale(double value)
{
    perimXScale_ = value;
    // For a part that is off the scale is only stored; setPartBit bumps when the part comes on.
    if (hasPart(kPerimPart))
        bumpBevel();
    // While tracking, the hole takes the same scale at once: setting 2.0 makes both 2.0, and the
    // bevel counter moves if either part is on.
    if (trackXScale_) {
        holeXScale_ = value;
        if (hasPart(kHolePart))
            bumpBevel();
    }
}

void ObjectXStyle::setHoleXScale(double value)
{
    // The perimeter's scale rules while tracking, so a separate hole value is dropped, not kept
    // for later.
    if (trackXScale_)
        return;
    holeXScale_ = value;
    if (hasPart(kHolePart))
        bumpBevel();
}

void ObjectXStyle::setDepth(double value)
{
    depth_ = value;
    // Depth has no effect on a style with the front part alone: the mask then gives 0 and no
    // rebuild is asked for.
    if (partBits_ & (kBackPart | kPerimPart | kHolePart))
        bumpStyle();
}

void ObjectXStyle::setFrontMaterialIndex(int32_t index)
{
    frontMtlidx_ = index;
    if (hasPart(kFrontPart))
        bumpStyle();
}

void ObjectXStyle::setBackMaterialIndex(int32_t index)
{
    backMtlidx_ = index;
    if (hasPart(kBackPart))
        bumpStyle();
}

void ObjectXStyle::setMaterial(int32_t slot, const char* name, bool front)
{
    GrowArray<NameHandle>& list = front ? frontMaterials_ : backMaterials_;
    // A slot outside the list is ignored; the list never grows here.
    if (slot < 0 || slot >= list.count)
        return;
    Registry& names = scene()->nameRegistry();
    list[slot].bind(names, name ? name : "");
    // A name that no object carries is replaced at once, not kept for later, so the material has
    // to exist before the slot is set.
    if (!list[slot].value())
        list[slot].bind(names, "defaultMtl");
    bumpStyle();
    bumpBevel();
}

void ObjectXStyle::setPerimProfile(const char* name)
{
    perim_.bind(scene()->nameRegistry(), name ? name : "");
    // The remembered counter came from the old profile. If it stood at 3 and the new profile's
    // counter is also 3, the change of outline would go unnoticed without this reset.
    perimOutlineCounter_ = 0;
    if (hasPart(kPerimPart))
        bumpBevel();
    // The hole follows the new profile, and its remembered counter is stale for the same reason.
    if (trackProfile_) {
        hole_.assign(perim_);
        holeOutlineCounter_ = 0;
        if (hasPart(kHolePart))
            bumpBevel();
    }
}

void ObjectXStyle::setHoleProfile(const char* name)
{
    // While tracking, the hole's name is set only through setPerimProfile.
    if (trackProfile_)
        return;
    hole_.bind(scene()->nameRegistry(), name ? name : "");
    holeOutlineCounter_ = 0;
    if (hasPart(kHolePart))
        bumpBevel();
}

void ObjectXStyle::setTrackProfile(bool on)
{
    trackProfile_ = on ? 1 : 0;
    // Done in both directions: when tracking ends, the hole starts from the perimeter's profile
    // and not from one it had earlier.
    hole_.assign(perim_);
    // Intervals are stored by piece number of a profile. Once the hole may have a profile of its
    // own, the perimeter's pieces need not fit it, so sharing them ends too.
    if (!on && trackProperties_)
        setTrackProperties(false);
    bumpBevel();
}

void ObjectXStyle::setTrackProperties(bool on)
{
    trackProperties_ = on ? 1 : 0;
    // Switching either way overwrites the hole's own intervals with the perimeter's, so they then
    // start equal and can part only with tracking off.
    holeProperties_ = perimProperties_;
    bumpBevel();
}

void ObjectXStyle::setTrackXScale(bool on)
{
    trackXScale_ = on ? 1 : 0;
    // As with the properties, the hole's former scale is lost whichever way the flag goes.
    holeXScale_ = perimXScale_;
    bumpBevel();
}

// A piece number from 0 up sets that piece; a negative one sets every piece of the profile by
// calling itself once for each.
int ObjectXStyle::setIntervals(ProfileProperty& property, ProfileBase* profile, int32_t piece,
                               const GrowArray<MtlInterval>& intervals)
{
    if (piece >= 0) {
        property.addPiece(piece);
        PieceIntervals* entry = property.findPiece(piece);
        // The entry is looked up again after adding, and a piece that still has none is reported
        // as -1.
        if (!entry)
            return -1;
        entry->intervals.assign(intervals);
        return 0;
    }
    // For a curve set of three outlines, piece -1 leads to calls for 0, 1 and 2. Without a profile
    // or curves nothing is set and the result is still 0. A failure stops the loop, but pieces
    // already done keep their new intervals.
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    for (int32_t p = 0; curves && p < curves->outlineCount(); ++p)
        if (setIntervals(property, profile, p, intervals) != 0)
            return -1;
    return 0;
}

int ObjectXStyle::setPerimIntervals(int32_t piece, const GrowArray<MtlInterval>& intervals)
{
    return setIntervals(perimProperties_, perimProfile(), piece, intervals);
}

int ObjectXStyle::setHoleIntervals(int32_t piece, const GrowArray<MtlInterval>& intervals)
{
    // Reported as success although nothing is stored: while tracking, holeProperty reads the
    // perimeter's intervals.
    if (trackProperties_)
        return 0;
    return setIntervals(holeProperties_, trackProfile_ ? perimProfile() : boundProfile(hole_), piece, intervals);
}

// ---- Getters ----------------------------------------------------------------------------

ProfileBase* ObjectXStyle::perimProfile() const { return boundProfile(perim_); }

// Resolves anew on each call and follows the perimeter while tracking, whatever name the hole
// handle carries.
ProfileBase* ObjectXStyle::holeProfile() const { return trackProfile_ ? perimProfile() : boundProfile(hole_); }

PieceIntervals* ObjectXStyle::perimProperty(int32_t piece) { return perimProperties_.findPiece(piece); }

// The entry returned can be the perimeter's own, so while tracking a change made through it
// affects both bevels.
PieceIntervals* ObjectXStyle::holeProperty(int32_t piece)
{
    return (trackProperties_ ? perimProperties_ : holeProperties_).findPiece(piece);
}

int32_t ObjectXStyle::materialCount(bool front) const { return materialList(front).count; }

// The pointer leads into the list itself and holds only until the list is replaced or grows.
const NameHandle* ObjectXStyle::materialHandle(int32_t slot, bool front) const
{
    const GrowArray<NameHandle>& list = materialList(front);
    return slot >= 0 && slot < list.count ? &list[slot] : nullptr;
}

// Null for a slot out of range as well as for a name that leads to no material.
MaterialX* ObjectXStyle::materialObject(int32_t slot, bool front) const
{
    const NameHandle* handle = materialHandle(slot, front);
    return handle ? boundMaterial(*handle) : nullptr;
}

// ---- Outlines -----------------------------------------------------------------------------

OutlineMesh2* ObjectXStyle::outlineOf(ProfileBase* profile, int32_t& remembered, double tolerance,
                                      double creaseAngle)
{
    if (!profile)
        return nullptr;
    // Must come before buildOutline, which is handed a pointer to the remembered counter and may
    // overwrite it; afterwards the change could no longer be seen.
    if (profile->changeCounter() != remembered)
        bumpBevel();
    return profile->buildOutline(tolerance, creaseAngle, &remembered);
}

OutlineMesh2* ObjectXStyle::perimOutline(double tolerance, double creaseAngle)
{
    return outlineOf(perimProfile(), perimOutlineCounter_, tolerance, creaseAngle);
}

OutlineMesh2* ObjectXStyle::holeOutline(double tolerance, double creaseAngle)
{
    // Going through perimOutline also uses the perimeter's remembered counter, so one change of
    // the shared profile is not noticed twice.
    if (trackProfile_)
        return perimOutline(tolerance, creaseAngle);
    return outlineOf(holeProfile(), holeOutlineCounter_, tolerance, creaseAngle);
}

// Builds only outlines whose profile changed since the last build. A new tolerance or crease angle
// alone does not lead to a build here, unlike perimOutline and holeOutline, which pass every
// request on to the profile.
void ObjectXStyle::refreshOutlines(double tolerance, double creaseAngle)
{
    bool built = false;
    if (ProfileBase* profile = perimProfile())
        if (profile->changeCounter() != perimOutlineCounter_) {
            profile->buildOutline(tolerance, creaseAngle, &perimOutlineCounter_);
            built = true;
        }
    // While tracking, the perimeter's outline just handled serves the hole as well.
    if (!trackProfile_)
        if (ProfileBase* profile = holeProfile())
            if (profile->changeCounter() != holeOutlineCounter_) {
                profile->buildOutline(tolerance, creaseAngle, &holeOutlineCounter_);
                built = true;
            }
    // One bump of each counter covers both outlines, and none happens when nothing was built, so
    // repeated calls do not cause rebuilds.
    if (built) {
        bumpStyle();
        bumpBevel();
    }
}

// ---- Comparisons ----------------------------------------------------------------------------

bool ObjectXStyle::sameAs(int32_t aspect, const ObjectXStyle& other) const
{
    // The aspects are 0 perimeter profile, 1 hole profile, 2 and 3 their properties, 4 the
    // materials; any other number compares as different. Handles are compared by what they resolve
    // to, not by their text.
    switch (aspect) {
    case 0:
        return perim_.resolve() == other.perim_.resolve();
    case 1: {
        // Each side's own flag picks its handle: a style tracking perimeter A matches one that
        // does not track but has A as its hole.
        const NameHandle& mine = trackProfile_ ? perim_ : hole_;
        const NameHandle& theirs = other.trackProfile_ ? other.perim_ : other.hole_;
        return mine.resolve() == theirs.resolve();
    }
    case 2:
        return perimProperties_.equals(other.perimProperties_);
    case 3: {
        const ProfileProperty& mine = trackProperties_ ? perimProperties_ : holeProperties_;
        const ProfileProperty& theirs = other.trackProperties_ ? other.perimProperties_ : other.holeProperties_;
        return mine.equals(theirs);
    }
    case 4:
        for (int32_t list = 0; list < 2; ++list) {
            const GrowArray<NameHandle>& a = list == 0 ? frontMaterials_ : backMaterials_;
            const GrowArray<NameHandle>& b = list == 0 ? other.frontMaterials_ : other.backMaterials_;
            // Tested first because the loop below indexes both lists by the count of one.
            if (a.count != b.count)
                return false;
            for (int32_t i = 0; i < a.count; ++i)
                if (a[i].resolve() != b[i].resolve())
                    return false;
        }
        return true;
    default:
        return false;
    }
}

bool ObjectXStyle::styleEquals(const ObjectXStyle& other) const
{
    // Names are compared as text here, unlike in sameAs, so styles from two scenes can be equal
    // though they refer to different objects.
    if (std::strcmp(perim_.name(), other.perim_.name()) != 0 || std::strcmp(hole_.name(), other.hole_.name()) != 0)
        return false;
    if (frontMtlidx_ != other.frontMtlidx_ || backMtlidx_ != other.backMtlidx_ || partBits_ != other.partBits_)
        return false;
    // An exact comparison without tolerance: values that differ only by rounding make the styles
    // unequal.
    if (depth_ != other.depth_ || spikeAngle_ != other.spikeAngle_ || frontFaceOffset_ != other.frontFaceOffset_ ||
        perimXScale_ != other.perimXScale_ || holeXScale_ != other.holeXScale_)
        return false;
    if (frontMaterials_.count != other.frontMaterials_.count || backMaterials_.count != other.backMaterials_.count)
        return false;
    // The suffix is ignored for materials only; profile names above have to match in full.
    for (int32_t i = 0; i < frontMaterials_.count; ++i)
        if (!sameMaterialName(frontMaterials_[i], other.frontMaterials_[i]))
            return false;
    for (int32_t i = 0; i < backMaterials_.count; ++i)
        if (!sameMaterialName(backMaterials_[i], other.backMaterials_[i]))
            return false;
    return true;
}

bool ObjectXStyle::hasMissingMaps()
{
    Registry& names = scene()->nameRegistry();
    for (GrowArray<NameHandle>* list : {&frontMaterials_, &backMaterials_})
        for (NameHandle& name : *list) {
            MaterialX* material = boundMaterial(name);
            if (!material) {
                // The question can change the style: a slot whose material is gone is bound to the
                // default, which is then the one asked. No counter is bumped for it.
                name.bind(names, "defaultMtl");
                material = boundMaterial(name);
            }
            // Stops at the first hit, so later slots are neither asked nor rebound.
            if (material && material->hasMissingMap())
                return true;
        }
    return false;
}

void ObjectXStyle::collectMissingMaps(GrowArray<ImageFile*>& files) const
{
    // Leaves the slots as they are: one that resolves to no material is skipped. A material in
    // several slots is asked once for each.
    for (const GrowArray<NameHandle>* list : {&frontMaterials_, &backMaterials_})
        for (const NameHandle& name : *list)
            if (MaterialX* material = boundMaterial(name))
                material->collectMissingMaps(files);
}

// ---- Writer ---------------------------------------------------------------------------------

int ObjectXStyle::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    // The track lines have to precede the values they govern, because their setters copy perimeter
    // to hole and would overwrite a hole line read earlier. trackProfile also comes before
    // trackProperties, since reading it as 0 can switch the latter off.
    writeFormattedLine(stream, "trackProfile %d\n", trackProfile_ ? 1 : 0);
    writeFormattedLine(stream, "trackProperties %d\n", trackProperties_ ? 1 : 0);
    writeFormattedLine(stream, "trackXScale %d\n", trackXScale_ ? 1 : 0);
    writeQuotedNameLine(stream, "perim", perim_.name());
    // Left out while tracking: on reading, setPerimProfile fills in the hole, and setHoleProfile
    // would ignore the line anyway.
    if (!trackProfile_)
        writeQuotedNameLine(stream, "hole", hole_.name());
    writeFormattedLine(stream, "perimXScale %f\n", perimXScale_);
    if (!trackXScale_)
        writeFormattedLine(stream, "holeXScale %f\n", holeXScale_);
    // The %f format keeps six decimals, so 0.1234567 is written as 0.123457 and a style read back
    // may differ slightly from the one in memory.
    writeFormattedLine(stream, "frontFaceOffset %f\n", frontFaceOffset_);
    writeFormattedLine(stream, "spikeAngle %f\n", spikeAngle_);
    writeFormattedLine(stream, "pullBackDistance %f\n", pullBackDistance_);
    writeFormattedLine(stream, "depth %f\n", depth_);
    writeFormattedLine(stream, "frontPart %d\n", hasPart(kFrontPart) ? 1 : 0);
    writeFormattedLine(stream, "backPart %d\n", hasPart(kBackPart) ? 1 : 0);
    writeFormattedLine(stream, "perimPart %d\n", hasPart(kPerimPart) ? 1 : 0);
    writeFormattedLine(stream, "holePart %d\n", hasPart(kHolePart) ? 1 : 0);
    writeFormattedLine(stream, "frontMtlidx %d\n", static_cast<int>(frontMtlidx_));
    writeFormattedLine(stream, "backMtlidx %d\n", static_cast<int>(backMtlidx_));
    writePropertyBlock(stream, "perimProperties", perimProperties_);
    // Not needed while tracking, as holeProperty then answers from the perimeter's block.
    if (!trackProperties_)
        writePropertyBlock(stream, "holeProperties", holeProperties_);
    for (int32_t slot = 0; slot < frontMaterials_.count; ++slot) {
        char name[256];
        // The name is escaped because it goes between quotes, where the reader takes it as a
        // single token.
        escapedName(frontMaterials_[slot].name(), name);
        writeFormattedLine(stream, "material %d \"%s\"\n", static_cast<int>(slot), name);
    }
    // Written as a word, not a number; "complex" must stay spelled as mitreMethodKeyword tests it,
    // or the fast method would be read back.
    writeFormattedLine(stream, "mitreMethod %s\n", mitreMethod_ == kComplexMitre ? "complex" : "fast");
    return 0;
}
