// Materials between scenes: the copy constructors, assignment and merging
// (map by map: reuse, overwrite or copy the target's image map of the same
// name), the swatch library's comparison and the missing-map checks.

#include "scene/material.h"

#include "foundation/path_string.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

#include <cmath>
#include <cstring>

namespace {

// Carries a material's values and image maps into another material, compares materials and checks
// their maps. Copying, assignment and merging take over the values first and then go through the
// map slots. Apart from the plain copies, which assign the source's slots directly, they look each
// source map's name up in the target scene's name registry. The result decides whether the slot is
// bound to the target's map, that map is overwritten first, or bindToCopyOf makes a new one. The
// missing-map checks share slotInUse, which tells them which slots count.
ImageMap* imageMapOf(const RegEntry* entry)
{
    return entry ? dynamic_cast<ImageMap*>(static_cast<NamedObject*>(entry->value)) : nullptr;
}

// A name held by an object that is not an image map is never taken for one:
// the copy then gets a unique name of its own.
int32_t modeBeside(const RegEntry* entry)
{
    // An entry without a value holds no object, so its name counts as free and the copy may keep
    // it.
    return entry && entry->value ? kNamingUnique : kNamingKeep;
}

bool differs(double a, double b)
{
    // The negated test makes a NaN differ from everything, itself included. With the tolerance,
    // 0.5 equals 0.5005 but not 0.502.
    return !(std::fabs(a - b) <= 0.001);
}

}  // namespace

MaterialX::MaterialX(SceneX* scene, const char* name, const MaterialX& source) : MaterialBase(scene, name, source)
{
    construct();
    copyValues(source, true);
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot)
        maps_[slot].assign(source.maps_[slot]);
}

MaterialX::MaterialX(SceneX* scene, const MaterialX& source, int32_t namingMode)
    : MaterialBase(scene, source, namingMode)
{
    construct();
    copyValues(source, true);
    if (namingMode == kNamingUniqueNamesOnly) {
        for (int32_t slot = 0; slot < kMapSlotCount; ++slot)
            maps_[slot].assign(source.maps_[slot]);
        return;
    }
    Registry& names = scene->nameRegistry();
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot) {
        ImageMap* from = source.map(slot);
        if (!from) {
            bindUnnamed(slot);
            continue;
        }
        // The lookup is in the target scene, while the map comes from the source's scene, so a hit
        // may be an unrelated object of the same name.
        RegEntry* entry = names.find(from->name());
        if (namingMode == kNamingUniqueNewCopies || !entry) {
            bindToCopyOf(slot, *from, namingMode);
        } else if (namingMode != kNamingKeep) {
            // Modes 1, 3 and 4 name the target's entry and leave its map alone.
            maps_[slot].bind(names, from->name());
        } else if (source.scene() == scene) {
            // Within one scene the name already leads to the source's own map, so the slot shares
            // it instead of overwriting it with itself.
            maps_[slot].assign(source.maps_[slot]);
        } else if (ImageMap* held = imageMapOf(entry)) {
            // The target's map object is overwritten in place, so whatever else uses it changes
            // too.
            held->assign(*from);
            maps_[slot].bind(names, held->name());
        } else {
            bindToCopyOf(slot, *from, modeBeside(entry));
        }
    }
}

void MaterialX::bindToCopyOf(int32_t slot, const ImageMap& source, int32_t namingMode)
{
    auto* copy = new ImageMap(scene(), source, namingMode);
    // The slot is bound by the copy's own name, since a unique naming mode can give it another
    // name than the source's.
    maps_[slot].bind(scene()->nameRegistry(), copy->name());
}

void MaterialX::assign(const MaterialX& other)
{
    // Without this return, assigning a material to itself would still destroy its fill companion
    // below.
    if (&other == this)
        return;
    copyValues(other, true);
    shading = other.shading;
    destroyFillCompanion();
    Registry& names = scene()->nameRegistry();
    fillCompanion_.bind(names, "");
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot) {
        ImageMap* from = other.map(slot);
        if (!from) {
            bindUnnamed(slot);
            continue;
        }
        RegEntry* entry = names.find(from->name());
        if (ImageMap* held = imageMapOf(entry)) {
            if (scene() == other.scene()) {
                maps_[slot].assign(other.maps_[slot]);
            } else {
                held->assign(*from);
                maps_[slot].bind(names, held->name());
            }
        } else {
            bindToCopyOf(slot, *from, modeBeside(entry));
        }
    }
}

// Unlike assign, merging leaves a target map of the same name unchanged and only binds to it, even
// across scenes. The fill companion stays as well. A slot that is empty in the other material is
// emptied here too.
void MaterialX::mergeFrom(const MaterialX& other)
{
    if (&other == this)
        return;
    copyValues(other, false);
    shading = other.shading;
    Registry& names = scene()->nameRegistry();
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot) {
        ImageMap* from = other.map(slot);
        if (!from)
            bindUnnamed(slot);
        else if (imageMapOf(names.find(from->name())))
            maps_[slot].bind(names, from->name());
        else
            bindToCopyOf(slot, *from, kNamingUnique);
    }
}

bool MaterialX::materialEquals(const MaterialX& other) const
{
    if (differs(diffuse_.r, other.diffuse_.r) || differs(diffuse_.g, other.diffuse_.g) ||
        differs(diffuse_.b, other.diffuse_.b) || differs(specularLevel, other.specularLevel) ||
        differs(shininess, other.shininess) || differs(transparency_, other.transparency_) ||
        differs(bumpAmount_, other.bumpAmount_) || differs(reflectivity_, other.reflectivity_))
        return false;
    if (channelFlags != other.channelFlags)
        return false;
    // Both materials must fill the same slots. The file name loop relies on this when it uses the
    // other's map after testing only its own.
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot)
        if ((map(slot) != nullptr) != (other.map(slot) != nullptr))
            return false;
    if (differs(ambient_.r, other.ambient_.r) || differs(ambient_.g, other.ambient_.g) ||
        differs(ambient_.b, other.ambient_.b) || differs(ambient_.a, other.ambient_.a) || style != other.style)
        return false;
    // Maps compare by file name: the same picture kept in another folder is the same.
    for (int32_t slot = 0; slot < kMapSlotCount; ++slot) {
        ImageMap* mine = map(slot);
        ImageMap* theirs = other.map(slot);
        if (!mine)
            continue;
        const char* a = mine->imageFilePath();
        const char* b = theirs->imageFilePath();
        // Without a path there is no name to compare, so the materials count as different even
        // when both paths are null.
        if (!a || !b)
            return false;
        char nameA[256], nameB[256];
        fileNameOfPath(a, nameA, 255);
        fileNameOfPath(b, nameB, 255);
        if (std::strcmp(nameA, nameB) != 0)
            return false;
    }
    return true;
}

bool MaterialX::slotInUse(int32_t slot) const
{
    // The colour map needs its own channel plus ambient or diffuse: with the colour map channel
    // alone, the slot is not in use.
    if (slot == kColorMapSlot)
        return (channelFlags & (kChannelAmbient | kChannelDiffuse)) && (channelFlags & kChannelColorMap);
    return (channelFlags & channelOfSlot(slot)) != 0;
}

namespace {

// The order in which the map checks go through the slots.
const int32_t kCheckOrder[] = {kColorMapSlot, kBumpMapSlot, kSpecularMapSlot, kReflectionMapSlot,
                               kTransparencyMapSlot};

}  // namespace

bool MaterialX::hasMissingMap() const
{
    for (int32_t slot : kCheckOrder) {
        if (!slotInUse(slot))
            continue;
        ImageMap* m = map(slot);
        ImageFile* file = m ? m->imageFile() : nullptr;
        // A slot in use with no map, or a map with no image file, counts as missing too.
        if (!file || file->missing())
            return true;
    }
    return false;
}

void MaterialX::collectMissingMaps(GrowArray<ImageFile*>& files) const
{
    for (int32_t slot : kCheckOrder) {
        if (!slotInUse(slot))
            continue;
        ImageMap* m = map(slot);
        ImageFile* file = m ? m->imageFile() : nullptr;
        // Only an existing file object can be listed, so hasMissingMap may be true while nothing
        // is appended here. The caller's list is not cleared, and a file shared by two slots is
        // appended for each.
        if (file && file->missing())
            files.append(file);
    }
}

bool MaterialX::stripSpecularMapAndStyle(uint8_t strip)
{
    // Taken before anything is stripped, so the result tells what was there. With strip at 0 the
    // call is a pure query.
    bool found = specularMap() != nullptr || style != STANDARD;
    if (strip) {
        bindUnnamed(kSpecularMapSlot);
        style = STANDARD;
    }
    return found;
}
