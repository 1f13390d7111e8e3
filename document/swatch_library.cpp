// The swatch libraries on disk: one folder per kind inside "Kestrine
// Swatches", an index file listing the placed swatches in bin order, and one
// keyword file per swatch. A swatch's file is always the safe form of its
// name in its kind's folder: names from index files and folder listings that
// are not their own safe form are passed over, so that no name (say
// "../x" or "a/b") leads out of the folder.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/binary_file.h"
#include "foundation/diagnostics.h"
#include "foundation/path_string.h"
#include "foundation/replace_file.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "foundation/text_file.h"
#include "objects/object_x_style.h"
#include "platform/win/win_api.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"

namespace {

struct SwatchKind {
    const char* folder;
    const char* index;
    const char* extension;
    const char* unloadable;  // with the file name
    const char* found;       // the rescan line, with the count
    const char* scratch;     // the scene a file is read into
};

const SwatchKind kMaterialKind = {"Material Swatches", "_Material Swatches.idx", ".qvm",
                                  "Unable to load Material swatch: %s", "- Materials (%d)\r", "Material Swatch"};
const SwatchKind kObjectStyleKind = {"Object Style Swatches", "_Object Style Swatches.idx", ".qvs",
                                     "Unable to load Object Style swatch: %s", "- Object Styles (%d)\r",
                                     "Object Style Swatch"};
const SwatchKind kLightKind = {"Light Swatches", "_Light Swatches.idx", ".qvl", "Unable to load Light swatch: %s",
                               "- Lighting (%d)\r", "Light Swatch"};
const SwatchKind kLightingStyleKind = {"Lighting Style Swatches", "_Lighting Style Swatches.idx", ".qvi",
                                       "Unable to load Lighting Style swatch: %s", "- Lighting Styles (%d)\r",
                                       "Lighting Style Swatch"};

const size_t kIndexLineLength = 255;

// True when the name is its own safe file name (and so stays in its folder).
bool isSafeName(const char* name)
{
    char safe[256];
    std::snprintf(safe, sizeof safe, "%s", name);
    makeSafeFileName(safe);
    return std::strcmp(safe, name) == 0;
}

const size_t kMaxFileName = 255;  // bytes of a file name, as the file systems take them

bool hasCell(const SwatchItem* swatch)
{
    return swatch->binColumn() >= 0 && swatch->binRow() >= 0;
}

// The file names (without the extension) of the swatches in a library, in
// their order. A name that is its own safe form is its file; any other takes
// its safe form, made distinct from every other file of the library with
// " 2", " 3" and on, so that no two swatches share a file ("." and "/" would
// both be "_"). Empty for a name whose file name would be too long.
std::vector<std::string> fileBases(const std::vector<SwatchItem*>& swatches, const SwatchKind& kind)
{
    std::set<std::string> taken;
    for (SwatchItem* swatch : swatches)
        if (isSafeName(swatch->name()))
            taken.insert(swatch->name());
    std::vector<std::string> bases;
    for (SwatchItem* swatch : swatches) {
        std::string base = swatch->name();
        if (!isSafeName(base.c_str()) && base.size() < kMaxFileName) {
            char safe[256];
            std::snprintf(safe, sizeof safe, "%s", swatch->name());
            makeSafeFileName(safe);
            base = safe;
            for (int n = 2; taken.count(base); ++n)
                base = std::string(safe) + " " + std::to_string(n);
            taken.insert(base);
        }
        if (base.size() + std::strlen(kind.extension) > kMaxFileName)
            base.clear();
        bases.push_back(base);
    }
    return bases;
}

int writeSwatchFile(FileReplacements& files, const PathString& path, SwatchItem* swatch)
{
    return files.write(path.c_str(), [swatch](BinaryFile& file) {
        FileStream stream(swatch);
        if (stream.setOutput(&file) != 0)
            return -1;
        const int result = swatch->writeKeywords(stream);
        return result != 0 || stream.writeFailed() ? -1 : 0;
    });
}

// The swatch files and then the index are replaced together: one sync puts
// them all on the disk before any is renamed.
int saveLibrary(LumoSceneManager& manager, const SwatchKind& kind, SwatchBin& bin, SwatchItem* only, bool indexOnly,
                bool (*hasContent)(SwatchItem*))
{
    PathString indexPath;
    if (!manager.swatchFilePath(kind.folder, kind.index, indexPath))
        return -1;
    FileReplacements files;
    int result = 0;
    std::string index;
    std::vector<SwatchItem*> placed;
    for (int32_t i = 0; i < bin.count(); ++i)
        if (hasCell(bin[i]) && hasContent(bin[i]))
            placed.push_back(bin[i]);
    const std::vector<std::string> bases = fileBases(placed, kind);
    for (size_t i = 0; i < placed.size(); ++i) {
        SwatchItem* swatch = placed[i];
        // A name no file can carry stays out of the index as well.
        PathString path;
        if (bases[i].empty() || !manager.swatchFilePath(kind.folder, (bases[i] + kind.extension).c_str(), path)) {
            engineWarning("The swatch \"%.60s...\" is not saved: its name is too long for a file name.",
                          swatch->name());
            result = -1;
            continue;
        }
        if (!indexOnly && (only == nullptr || only == swatch) && writeSwatchFile(files, path, swatch) != 0)
            result = -1;
        index += bases[i];
        index += '\n';
    }
    const int written = files.write(indexPath.c_str(), [&index](BinaryFile& file) {
        return file.write(index.data(), index.size()) == index.size() ? 0 : -1;
    });
    if (written != 0)
        return -1;
    return files.commit() != 0 ? -1 : result;
}

bool materialHasContent(SwatchItem* swatch)
{
    return static_cast<LumoMaterialStyle*>(swatch)->material() != nullptr;
}

bool objectStyleHasContent(SwatchItem* swatch)
{
    return static_cast<LumoObjectStyle*>(swatch)->content() != nullptr;
}

bool lightHasContent(SwatchItem* swatch)
{
    return static_cast<LumoLightStyle*>(swatch)->light() != nullptr;
}

bool lightingStyleHasContent(SwatchItem* swatch)
{
    return static_cast<LumoLightingStyle*>(swatch)->content() != nullptr;
}

// The index's lines as names (cut to 255 characters, line ends skipped).
// Only a regular file of a bounded size is read.
void readIndex(const PathString& path, std::vector<std::string>& names)
{
    std::string text, problem;
    if (!readBoundedFile(path.c_str(), kMaxTextFile, &text, &problem))
        return;
    std::string line;
    auto finish = [&]() {
        if (!line.empty())
            names.push_back(line.substr(0, kIndexLineLength));
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r')
            finish();
        else if (line.size() < kIndexLineLength)
            line += c;
    }
    finish();
}

// Runs the file's commands on the swatch until one fails or the data end:
// 0, or the failing result. Data that end inside a block fail too (a cut
// file). Scene messages are shown as they come.
int readSwatchFile(LumoSceneManager& manager, BinaryFile& file, SwatchItem* swatch)
{
    FileStream stream(swatch);
    if (stream.setInput(&file) != 0)
        return -1;
    int result = 0;
    do {
        sceneMessage()[0] = 0;
        result = stream.processNextCommand();
        if (sceneMessage()[0] != 0 && !manager.quiet)
            showAttention(sceneMessage());
    } while (result == 0);
    sceneMessage()[0] = 0;
    if (result == -3 && stream.depth() > 1)
        return -1;
    return result == -3 ? 0 : result;
}

// Enters a new swatch at the front of the bin; a swatch of its name left in
// the bin (its object renamed away) gives way to it.
void enterAtFront(SwatchBin& bin, SwatchItem* swatch)
{
    int32_t index = -1;
    if (SwatchItem* old = bin.findByName(swatch->name(), &index))
        if (old != swatch)
            bin.deleteAt(index);
    bin.bringToFront(swatch);
}

void giveUniqueName(SceneX* scene, NamedObject* object)
{
    char unique[256];
    uniqueNameInScene(scene, object->name(), unique);
    object->setName(unique);
}

// The merge of a material or object-style swatch: what differs between the two.
struct SceneObjectKind {
    NamedObject* (*content)(SwatchItem& swatch);
    // The scene's object is of the kind and equal to the loaded one.
    bool (*equal)(NamedObject* sceneObject, NamedObject* loaded);
    NamedObject* (LumoSceneManager::*findEqual)(NamedObject* loaded);
    SwatchItem* (*copy)(SceneX* target, SwatchItem& loaded, const char* name, int32_t copyMode);
};

const SceneObjectKind kMaterialObjects = {
    [](SwatchItem& s) -> NamedObject* { return static_cast<LumoMaterialStyle&>(s).material(); },
    [](NamedObject* a, NamedObject* b) {
        auto* m = dynamic_cast<MaterialX*>(a);
        return m != nullptr && m->materialEquals(*static_cast<MaterialX*>(b));
    },
    &LumoSceneManager::findEqualMaterial,
    [](SceneX* target, SwatchItem& loaded, const char* name, int32_t mode) -> SwatchItem* {
        return new LumoMaterialStyle(target, static_cast<LumoMaterialStyle&>(loaded), name, mode);
    },
};

const SceneObjectKind kObjectStyleObjects = {
    [](SwatchItem& s) -> NamedObject* { return static_cast<LumoObjectStyle&>(s).content(); },
    [](NamedObject* a, NamedObject* b) {
        auto* style = dynamic_cast<ObjectXStyle*>(a);
        return style != nullptr && style->styleEquals(*static_cast<ObjectXStyle*>(b));
    },
    &LumoSceneManager::findEqualObjectStyle,
    [](SceneX* target, SwatchItem& loaded, const char* name, int32_t mode) -> SwatchItem* {
        // A copy starts up to date; the library's own flag is kept.
        auto& from = static_cast<LumoObjectStyle&>(loaded);
        auto* copy = new LumoObjectStyle(target, from, name, mode);
        copy->needsUpdate = from.needsUpdate;
        return copy;
    },
};

// Merge of a loaded material or object-style swatch into the bin (the count
// of matched ones grows when the library's swatch was already there).
void mergeSceneObject(const SceneObjectKind& kind, LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loaded,
                      const std::string& name, bool match, int32_t& matched)
{
    SceneX* target = manager.currentScene;
    NamedObject* object = kind.content(loaded);
    NamedObject* sceneObject = match ? target->findByName(name.c_str()) : nullptr;
    if (match) {
        if (NamedObject* equal = (manager.*kind.findEqual)(object)) {
            SwatchItem* swatch = bin.findByName(equal->name());
            if (swatch != nullptr && hasCell(swatch)) {
                bin.bringToFront(swatch);
                ++matched;
                return;
            }
        }
    }
    if (sceneObject != nullptr) {
        if (kind.equal(sceneObject, object)) {
            if (SwatchItem* swatch = bin.findByName(sceneObject->name())) {
                bin.bringToFront(swatch);
                return;
            }
            object->setName(name.c_str());
            bin.bringToFront(kind.copy(target, loaded, name.c_str(), kNamingUnique));
            return;
        }
        if (NamedObject* equal = (manager.*kind.findEqual)(object)) {
            if (SwatchItem* swatch = bin.findByName(equal->name())) {
                bin.bringToFront(swatch);
                return;
            }
        }
        giveUniqueName(target, sceneObject);
    }
    object->setName(name.c_str());
    enterAtFront(bin, kind.copy(target, loaded, name.c_str(), match ? kNamingUniqueNewCopies : kNamingUnique));
}

void mergeMaterial(LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loaded, const std::string& name,
                   bool match, int32_t& matched)
{
    mergeSceneObject(kMaterialObjects, manager, bin, loaded, name, match, matched);
}

void mergeObjectStyle(LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loaded, const std::string& name,
                      bool match, int32_t& matched)
{
    mergeSceneObject(kObjectStyleObjects, manager, bin, loaded, name, match, matched);
}

// Lights merge into the light-bin scene; an equal light of the name counts
// as the library's.
void mergeLight(LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loadedSwatch, const std::string& name,
                bool match, int32_t& matched)
{
    auto& loaded = static_cast<LumoLightStyle&>(loadedSwatch);
    SceneX* target = manager.lightBinScene;
    LightX* light = loaded.light();
    NamedObject* sceneObject = match ? target->findByName(name.c_str()) : nullptr;
    if (sceneObject != nullptr) {
        auto* same = dynamic_cast<LightX*>(sceneObject);
        if (same != nullptr && lightEquals(*same, *light)) {
            ++matched;
            if (SwatchItem* swatch = bin.findByName(same->name()))
                bin.bringToFront(swatch);
            else
                bin.bringToFront(new LumoLightStyle(target, loaded, name.c_str(), kNamingUnique));
            return;
        }
        giveUniqueName(target, sceneObject);
    }
    light->setName(name.c_str());
    enterAtFront(bin, new LumoLightStyle(target, loaded, name.c_str(), kNamingUniqueNewCopies));
}

// A lighting style's name is its own: an object of the scene that holds it
// is renamed away.
void mergeLightingStyle(LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loadedSwatch,
                        const std::string& name, bool match, int32_t& matched)
{
    auto& loaded = static_cast<LumoLightingStyle&>(loadedSwatch);
    SceneX* target = manager.currentScene;
    if (NamedObject* sceneObject = match ? target->findByName(name.c_str()) : nullptr)
        giveUniqueName(target, sceneObject);
    if (SwatchItem* swatch = bin.findByName(name.c_str())) {
        bin.bringToFront(swatch);
        ++matched;
        return;
    }
    enterAtFront(bin, new LumoLightingStyle(target, loaded, name.c_str(), kNamingUnique));
}

// What loading one library needs of its kind.
struct LibraryLoad {
    const SwatchKind& kind;
    SwatchBin& bin;
    SceneX* target;
    // A new swatch of the kind owned by the scratch scene.
    SwatchItem* (*make)(SceneX* scratch);
    // Makes the loaded swatch stand for what its file gave: false when the
    // file gave nothing.
    bool (*adopt)(SwatchItem& loaded, SceneX& scratch);
    // Content the library does not take (skipped without a message).
    bool (*refused)(SwatchItem& loaded);
    void (*merge)(LumoSceneManager& manager, SwatchBin& bin, SwatchItem& loaded, const std::string& name,
                  bool match, int32_t& matched);
};

bool takesNothing(SwatchItem&)
{
    return false;
}

// Reads the library's files, last name first, and merges each into the bin;
// with count, the placed swatches that were there before and the library
// did not have.
void loadLibrary(LumoSceneManager& manager, const LibraryLoad& load, int32_t* count, bool clear, bool match,
                 const std::function<void()>& emptyBin)
{
    if (load.target == nullptr)
        return;
    SwatchBin& bin = load.bin;
    const SwatchKind& kind = load.kind;
    sceneVersionFlag = 1;  // thumbnail rows of swatch files are read in the four-byte form
    BusyCursor busy(true);
    if (clear)
        emptyBin();
    const int32_t before = bin.placedCount();
    if (count)
        *count = 0;
    int32_t matched = 0;
    std::vector<std::string> names;
    manager.listSwatchNames(kind.folder, kind.index, kind.extension, names);
    for (int32_t i = int32_t(names.size()) - 1; i >= 0; --i) {
        if (i % 5 == 0)
            busy.step(1);
        const std::string& name = names[size_t(i)];
        PathString path;
        if (!manager.swatchFilePath(kind.folder, (name + kind.extension).c_str(), path))
            continue;
        BinaryFile file(path.c_str());
        if (file.openRead() != 0)
            continue;
        SceneX scratch(kind.scratch);
        std::unique_ptr<SwatchItem> loaded(load.make(&scratch));
        loaded->readingLibraryFile = true;
        const int result = readSwatchFile(manager, file, loaded.get());
        file.close();
        const bool content = load.adopt(*loaded, scratch);
        if (!content && !manager.quiet) {
            char message[512];
            std::snprintf(message, sizeof message, kind.unloadable, (name + kind.extension).c_str());
            showAttention(message);
        }
        if (result != 0 || !content || load.refused(*loaded))
            continue;
        load.merge(manager, bin, *loaded, name, match, matched);
    }
    bin.compact();
    bin.sortByPosition();
    if (count)
        *count = before - matched;
    sceneVersionFlag = 0;
}

// An attached editor window's palette of the kind shows the loaded library.
void refreshEditorPalette(int32_t which)
{
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshPalettes(which, true);
}

// The scratch scene's first object of a kind list becomes the swatch's.
template <int32_t Kind>
bool adoptFirst(SwatchItem& loaded, SceneX& scratch)
{
    NamedObject* object = scratch.childCount(Kind) > 0 ? scratch.child(Kind, 0) : nullptr;
    if (object == nullptr)
        return false;
    loaded.setName(object->nameHandle());
    return true;
}

bool specularOrStylized(MaterialX* material)
{
    return material != nullptr && material->stripSpecularMapAndStyle(0);
}

}  // namespace

int LumoSceneManager::saveMaterialSwatches(SwatchItem* only, bool indexOnly)
{
    LumoMaterialManager* materials = currentMaterialManager();
    if (materials == nullptr)
        return -1;
    return saveLibrary(*this, kMaterialKind, materials->bin, only, indexOnly, materialHasContent);
}

int LumoSceneManager::saveObjectStyleSwatches(SwatchItem* only, bool indexOnly)
{
    LumoObjectStyleManager* styles = currentObjectStyleManager();
    if (styles == nullptr)
        return -1;
    return saveLibrary(*this, kObjectStyleKind, styles->bin, only, indexOnly, objectStyleHasContent);
}

int LumoSceneManager::saveLightSwatches(SwatchItem* only, bool indexOnly)
{
    LumoLightManager* lights = currentLightManager();
    if (lights == nullptr)
        return -1;
    return saveLibrary(*this, kLightKind, lights->bin, only, indexOnly, lightHasContent);
}

int LumoSceneManager::saveLightingStyleSwatches(SwatchItem* only, bool indexOnly)
{
    LumoLightingStyleManager* styles = currentLightingStyleManager();
    if (styles == nullptr)
        return -1;
    return saveLibrary(*this, kLightingStyleKind, styles->bin, only, indexOnly, lightingStyleHasContent);
}

namespace {

// The swatch's own file: the one the library's save gives it among the
// placed swatches of its bin.
int deleteSwatchFile(LumoSceneManager& manager, const SwatchKind& kind, SwatchBin* bin, bool (*hasContent)(SwatchItem*),
                     SwatchItem* swatch)
{
    if (swatch == nullptr)
        return 0;
    std::vector<SwatchItem*> placed;
    for (int32_t i = 0; bin != nullptr && i < bin->count(); ++i)
        if ((*bin)[i] != swatch && hasCell((*bin)[i]) && hasContent((*bin)[i]))
            placed.push_back((*bin)[i]);
    placed.push_back(swatch);
    const std::string base = fileBases(placed, kind).back();
    PathString path;
    if (!base.empty() && manager.swatchFilePath(kind.folder, (base + kind.extension).c_str(), path))
        removeFile(path.c_str());
    return 0;
}

}  // namespace

int LumoSceneManager::deleteMaterialSwatchFile(SwatchItem* swatch)
{
    LumoMaterialManager* materials = currentMaterialManager();
    return deleteSwatchFile(*this, kMaterialKind, materials ? &materials->bin : nullptr, materialHasContent, swatch);
}

int LumoSceneManager::deleteObjectStyleSwatchFile(SwatchItem* swatch)
{
    LumoObjectStyleManager* styles = currentObjectStyleManager();
    return deleteSwatchFile(*this, kObjectStyleKind, styles ? &styles->bin : nullptr, objectStyleHasContent, swatch);
}

int LumoSceneManager::deleteLightSwatchFile(SwatchItem* swatch)
{
    LumoLightManager* lights = currentLightManager();
    return deleteSwatchFile(*this, kLightKind, lights ? &lights->bin : nullptr, lightHasContent, swatch);
}

int LumoSceneManager::listSwatchNames(const char* kindFolder, const char* indexName, const char* extension,
                                      std::vector<std::string>& names)
{
    names.clear();
    PathString indexPath;
    if (!swatchFilePath(kindFolder, indexName, indexPath))
        return 0;
    std::vector<std::string> listed;
    readIndex(indexPath, listed);
    for (const std::string& name : listed)
        if (isSafeName(name.c_str()))
            names.push_back(name);
    PathString folder;
    if (!swatchFilePath(kindFolder, "", folder))
        return 0;
    const size_t extLength = std::strlen(extension);
    for (const std::string& entry : sortedFolderEntries(folder.c_str())) {
        if (entry.empty() || entry[0] == '.' || entry == indexName || entry.size() <= extLength ||
            entry.compare(entry.size() - extLength, extLength, extension) != 0)
            continue;
        const std::string name = entry.substr(0, entry.size() - extLength);
        if (isSafeName(name.c_str()) && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return 0;
}

int LumoSceneManager::loadMaterialSwatches(int32_t* count, bool clear, bool match)
{
    LumoMaterialManager* materials = currentMaterialManager();
    if (materials == nullptr)
        return 0;
    const LibraryLoad load = {
        kMaterialKind,
        materials->bin,
        currentScene,
        [](SceneX* scratch) -> SwatchItem* { return new LumoMaterialStyle(scratch); },
        adoptFirst<kKindMaterial>,
        [](SwatchItem& loaded) { return specularOrStylized(static_cast<LumoMaterialStyle&>(loaded).material()); },
        mergeMaterial,
    };
    loadLibrary(*this, load, count, clear, match, [materials] { materials->removeSwatches(false, false); });
    refreshEditorPalette(EditorWindowCalls::kMaterialPalette);
    if (currentScene)
        currentScene->purgeUnused(1);
    return 0;
}

int LumoSceneManager::loadObjectStyleSwatches(int32_t* count, bool clear, bool match)
{
    LumoObjectStyleManager* styles = currentObjectStyleManager();
    if (styles == nullptr)
        return 0;
    const LibraryLoad load = {
        kObjectStyleKind,
        styles->bin,
        currentScene,
        [](SceneX* scratch) -> SwatchItem* { return new LumoObjectStyle(scratch); },
        [](SwatchItem& loaded, SceneX& scratch) {
            static_cast<LumoObjectStyle&>(loaded).cutOldThumbnail();
            return adoptFirst<kKindObjectStyle>(loaded, scratch);
        },
        [](SwatchItem& loaded) {
            // Any front material with a specular map or another style.
            ObjectXStyle* style = static_cast<LumoObjectStyle&>(loaded).content();
            for (int32_t slot = 0; style && slot < style->materialCount(true); ++slot)
                if (specularOrStylized(style->materialObject(slot, true)))
                    return true;
            return false;
        },
        mergeObjectStyle,
    };
    loadLibrary(*this, load, count, clear, match, [styles] { styles->removeSwatches(false, false); });
    refreshEditorPalette(EditorWindowCalls::kObjectStylePalette);
    return 0;
}

int LumoSceneManager::loadLightSwatches(int32_t* count, bool clear, bool match)
{
    LumoLightManager* lights = currentLightManager();
    if (lights == nullptr)
        return 0;
    const LibraryLoad load = {
        kLightKind,
        lights->bin,
        lightBinScene,
        [](SceneX* scratch) -> SwatchItem* { return new LumoLightStyle(scratch); },
        adoptFirst<kKindLight>,
        takesNothing,
        mergeLight,
    };
    loadLibrary(*this, load, count, clear, match, [lights] { lights->removeSwatches(false, false); });
    refreshEditorPalette(EditorWindowCalls::kLightPalette);
    return 0;
}

int LumoSceneManager::loadLightingStyleSwatches(int32_t* count, bool clear, bool match)
{
    LumoLightingStyleManager* styles = currentLightingStyleManager();
    if (styles == nullptr)
        return 0;
    const LibraryLoad load = {
        kLightingStyleKind,
        styles->bin,
        currentScene,
        [](SceneX* scratch) -> SwatchItem* { return new LumoLightingStyle(scratch, nullptr); },
        [](SwatchItem& loaded, SceneX&) { return static_cast<LumoLightingStyle&>(loaded).content() != nullptr; },
        takesNothing,
        mergeLightingStyle,
    };
    loadLibrary(*this, load, count, clear, match, [styles] { styles->bin.clear(); });
    refreshEditorPalette(EditorWindowCalls::kLightingStylePalette);
    return 0;
}

int LumoSceneManager::loadSwatchLibraries(bool clear)
{
    loadObjectStyleSwatches(nullptr, clear, false);
    loadMaterialSwatches(nullptr, clear, false);
    loadLightSwatches(nullptr, clear, false);
    loadLightingStyleSwatches(nullptr, clear, false);
    if (resolveMissingImages(currentScene, locateImageFile, nullptr, true))
        saveMaterialAndStyleLibraries();
    return 0;
}

int LumoSceneManager::saveMaterialAndStyleLibraries()
{
    BusyCursor busy(true);
    int result = saveMaterialSwatches(nullptr, false);
    if (result == 0)
        result = saveObjectStyleSwatches(nullptr, false);
    return result;
}

int LumoSceneManager::rescanSwatchLibraries()
{
    if (GetKeyState(VK_SHIFT) < 0)
        return 0;
    std::string message = "New swatches have been found and added:\r";
    const size_t heading = message.size();
    BusyCursor busy(true);
    LumoApplication* document = theApplication();
    if (document == nullptr)
        return 0;
    struct Library {
        const SwatchKind& kind;
        SwatchBin* bin;
        int (LumoSceneManager::*load)(int32_t*, bool, bool);
        int (LumoSceneManager::*save)(SwatchItem*, bool);
    };
    LumoObjectStyleManager* styles = currentObjectStyleManager();
    LumoLightManager* lights = currentLightManager();
    LumoLightingStyleManager* lighting = currentLightingStyleManager();
    const Library libraries[] = {
        {kMaterialKind, document->materialManager ? &document->materialManager->bin : nullptr,
         &LumoSceneManager::loadMaterialSwatches, &LumoSceneManager::saveMaterialSwatches},
        {kObjectStyleKind, styles ? &styles->bin : nullptr, &LumoSceneManager::loadObjectStyleSwatches,
         &LumoSceneManager::saveObjectStyleSwatches},
        {kLightKind, lights ? &lights->bin : nullptr, &LumoSceneManager::loadLightSwatches,
         &LumoSceneManager::saveLightSwatches},
        {kLightingStyleKind, lighting ? &lighting->bin : nullptr, &LumoSceneManager::loadLightingStyleSwatches,
         &LumoSceneManager::saveLightingStyleSwatches},
    };
    for (const Library& library : libraries) {
        if (library.bin == nullptr || library.bin->placedCount() == 0)
            continue;
        int32_t found = 0;
        (this->*library.load)(&found, false, true);
        (this->*library.save)(nullptr, false);
        if (found > 0) {
            char line[64];
            std::snprintf(line, sizeof line, library.kind.found, int(found));
            message += line;
        }
    }
    if (message.size() > heading && !quiet)
        showAttention(message.c_str());
    return 0;
}
