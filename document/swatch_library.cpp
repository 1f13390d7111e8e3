// The swatch libraries on disk: one folder per kind inside "Kestrine
// Swatches", an index file listing the placed swatches in bin order, and one
// keyword file per swatch. A swatch's file is always the safe form of its
// name in its kind's folder: names from index files and folder listings that
// are not their own safe form are passed over, so that no name (say
// "../x" or "a/b") leads out of the folder.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/application.h"
#include "document/material_swatches.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/binary_file.h"
#include "foundation/busy_cursor.h"
#include "foundation/path_string.h"
#include "foundation/replace_file.h"
#include "foundation/scene_stream.h"
#include "platform/win/win_api.h"
#include "scene/material.h"
#include "scene/scene_flags.h"
#include "scene/scene_x.h"
#include "ui/event.h"

namespace {

struct SwatchKind {
    const char* folder;
    const char* index;
    const char* extension;
    const char* unloadable;  // with the file name
    const char* found;       // the rescan line, with the count
};

const SwatchKind kMaterialKind = {"Material Swatches", "_Material Swatches.idx", ".qvm",
                                  "Unable to load Material swatch: %s", "- Materials (%d)\r"};

const size_t kIndexLineLength = 255;

// True when the name is its own safe file name (and so stays in its folder).
bool isSafeName(const char* name)
{
    char safe[256];
    std::snprintf(safe, sizeof safe, "%s", name);
    makeSafeFileName(safe);
    return std::strcmp(safe, name) == 0;
}

bool swatchPath(LumoSceneManager& manager, const SwatchKind& kind, const char* name, PathString& path)
{
    char file[256 + 8];
    char safe[256];
    std::snprintf(safe, sizeof safe, "%s", name);
    makeSafeFileName(safe);
    std::snprintf(file, sizeof file, "%s%s", safe, kind.extension);
    return manager.swatchFilePath(kind.folder, file, path);
}

bool hasCell(const SwatchItem* swatch)
{
    return swatch->binColumn() >= 0 && swatch->binRow() >= 0;
}

int writeSwatchFile(const PathString& path, SwatchItem* swatch)
{
    return writeFileReplacing(path.c_str(), [swatch](BinaryFile& file) {
        FileStream stream(swatch);
        if (stream.setOutput(&file) != 0)
            return -1;
        const int result = swatch->writeKeywords(stream);
        return result != 0 || stream.writeFailed() ? -1 : 0;
    });
}

int saveLibrary(LumoSceneManager& manager, const SwatchKind& kind, SwatchBin& bin, SwatchItem* only, bool indexOnly,
                bool (*hasContent)(SwatchItem*))
{
    PathString indexPath;
    if (!manager.swatchFilePath(kind.folder, kind.index, indexPath))
        return -1;
    int result = 0;
    std::string index;
    for (int32_t i = 0; i < bin.count(); ++i) {
        SwatchItem* swatch = bin[i];
        if (!hasCell(swatch) || !hasContent(swatch))
            continue;
        if (!indexOnly && (only == nullptr || only == swatch)) {
            PathString path;
            if (!swatchPath(manager, kind, swatch->name(), path) || writeSwatchFile(path, swatch) != 0)
                result = -1;
        }
        index += swatch->name();
        index += '\n';
    }
    const int written = writeFileReplacing(indexPath.c_str(), [&index](BinaryFile& file) {
        return file.write(index.data(), index.size()) == index.size() ? 0 : -1;
    });
    return written != 0 ? -1 : result;
}

bool materialHasContent(SwatchItem* swatch)
{
    return static_cast<LumoMaterialStyle*>(swatch)->material() != nullptr;
}

// The index's lines as names (cut to 255 characters, line ends skipped).
void readIndex(const PathString& path, std::vector<std::string>& names)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return;
    std::string line;
    auto finish = [&]() {
        if (!line.empty())
            names.push_back(line.substr(0, kIndexLineLength));
        line.clear();
    };
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\n' || c == '\r')
            finish();
        else
            line += char(c);
    }
    finish();
    std::fclose(f);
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

// Material merge of a loaded swatch into the bin (count of matched ones
// grows when the library's swatch was already there).
void mergeMaterial(LumoSceneManager& manager, SwatchBin& bin, LumoMaterialStyle& loaded, const std::string& name,
                   bool match, int32_t& matched)
{
    SceneX* target = manager.currentScene;
    MaterialX* material = loaded.material();
    NamedObject* sceneObject = match ? target->findMaterial(name.c_str()) : nullptr;
    if (sceneObject == nullptr && match)
        sceneObject = target->findByName(name.c_str());
    if (match) {
        if (NamedObject* equal = manager.findEqualMaterial(material)) {
            SwatchItem* swatch = bin.findByName(equal->name());
            if (swatch != nullptr && hasCell(swatch)) {
                bin.bringToFront(swatch);
                ++matched;
                return;
            }
        }
    }
    if (sceneObject != nullptr) {
        auto* same = dynamic_cast<MaterialX*>(sceneObject);
        if (same != nullptr && same->materialEquals(*material)) {
            if (SwatchItem* swatch = bin.findByName(same->name())) {
                bin.bringToFront(swatch);
                return;
            }
            material->setName(name.c_str());
            bin.bringToFront(new LumoMaterialStyle(target, loaded, name.c_str(), kNamingUnique));
            return;
        }
        if (NamedObject* equal = manager.findEqualMaterial(material)) {
            if (SwatchItem* swatch = bin.findByName(equal->name())) {
                bin.bringToFront(swatch);
                return;
            }
        }
        char unique[256];
        uniqueNameInScene(target, name.c_str(), unique);
        sceneObject->setName(unique);
    }
    material->setName(name.c_str());
    auto* copy = new LumoMaterialStyle(target, loaded, name.c_str(), match ? kNamingUniqueNewCopies : kNamingUnique);
    // A swatch of the copy's name left in the bin (its material renamed
    // away above) gives way to the new one.
    int32_t index = -1;
    if (SwatchItem* old = bin.findByName(copy->name(), &index))
        if (old != copy)
            bin.deleteAt(index);
    bin.bringToFront(copy);
}

}  // namespace

int LumoSceneManager::saveMaterialSwatches(SwatchItem* only, bool indexOnly)
{
    LumoMaterialManager* materials = currentMaterialManager();
    if (materials == nullptr)
        return -1;
    return saveLibrary(*this, kMaterialKind, materials->bin, only, indexOnly, materialHasContent);
}

int LumoSceneManager::deleteMaterialSwatchFile(SwatchItem* swatch)
{
    PathString path;
    if (swatch != nullptr && swatchPath(*this, kMaterialKind, swatch->name(), path))
        removeFile(path.c_str());
    return 0;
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
    if (materials == nullptr || currentScene == nullptr)
        return 0;
    SwatchBin& bin = materials->bin;
    sceneVersionFlag = 1;  // thumbnail rows of swatch files are read in the four-byte form
    BusyCursor busy(true);
    if (clear)
        materials->removeSwatches(false, false);
    const int32_t before = bin.placedCount();
    if (count)
        *count = 0;
    int32_t matched = 0;
    std::vector<std::string> names;
    listSwatchNames(kMaterialKind.folder, kMaterialKind.index, kMaterialKind.extension, names);
    for (int32_t i = int32_t(names.size()) - 1; i >= 0; --i) {
        if (i % 5 == 0)
            busy.step(1);
        const std::string& name = names[size_t(i)];
        PathString path;
        if (!swatchPath(*this, kMaterialKind, name.c_str(), path))
            continue;
        BinaryFile file(path.c_str());
        if (file.openRead() != 0)
            continue;
        SceneX scratch("Material Swatch");
        LumoMaterialStyle loaded(&scratch);
        loaded.readingLibraryFile = true;
        const int result = readSwatchFile(*this, file, &loaded);
        file.close();
        MaterialX* material = scratch.materialCount() > 0 ? dynamic_cast<MaterialX*>(scratch.material(0)) : nullptr;
        if (material == nullptr && !quiet) {
            char message[512];
            std::snprintf(message, sizeof message, kMaterialKind.unloadable, (name + kMaterialKind.extension).c_str());
            showAttention(message);
        }
        if (result != 0 || material == nullptr || material->stripSpecularMapAndStyle(0))
            continue;
        // The loaded swatch stands for the scratch scene's first material.
        loaded.setName(material->nameHandle());
        mergeMaterial(*this, bin, loaded, name, match, matched);
    }
    bin.compact();
    bin.sortByPosition();
    if (count)
        *count = before - matched;
    currentScene->purgeUnused(1);
    sceneVersionFlag = 0;
    return 0;
}

int LumoSceneManager::rescanSwatchLibraries()
{
    if (GetKeyState(VK_SHIFT) < 0)
        return 0;
    std::string message = "New swatches have been found and added:\r";
    const size_t heading = message.size();
    BusyCursor busy(true);
    LumoMaterialManager* materials = currentMaterialManager();
    if (materials != nullptr && materials->bin.placedCount() > 0) {
        int32_t found = 0;
        loadMaterialSwatches(&found, false, true);
        saveMaterialSwatches(nullptr, false);
        if (found > 0) {
            char line[64];
            std::snprintf(line, sizeof line, kMaterialKind.found, int(found));
            message += line;
        }
    }
    if (message.size() > heading && !quiet)
        showAttention(message.c_str());
    return 0;
}
