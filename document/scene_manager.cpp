// The scene manager: its scenes, the background map, the window rectangles,
// the swatch paths and the search for missing images. Opening, reading and
// writing files: scene_files.cpp; the settings keys: scene_settings.cpp.
#include "document/scene_manager.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/render_context.h"
#include "foundation/binary_file.h"
#include "foundation/folders.h"
#include "foundation/system_utils.h"
#include "objects/object_x_style.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"
#include "ui/file_helper.h"

// Despite the name, the entries are full paths of image files the user has picked; locateImage
// strips the file name to get the folder.
GrowArray<PathString> imageSearchFolders;

// openScene looks for the files under these names and isSettingsFileName compares against them, so
// a changed name would leave files already on disk unfound.
const char kStartupSceneName[] = "Kestrine Lumenforge Startup";
const char kPreferencesFileName[] = "Kestrine Lumenforge Prefs";

namespace {

const char kBackgroundMapName[] = "defaultBGImageMap";
const int32_t kThumbnailWidth = 37;
const int32_t kThumbnailHeight = 32;

// An empty string without an application, so that callers can build a path from it without a test.
const char* productName()
{
    LumoApplication* document = theApplication();
    return document ? document->productName : "";
}

// An empty path and a folder both give false, so a folder path with no file name added is not
// mistaken for an image.
bool isRegularFile(const char* path)
{
    struct stat info;
    return path[0] != 0 && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A candidate that can be opened for reading is the image: the found path and
// a new thumbnail made from it.
bool tryImage(const PathString& candidate, PathString& found, qvBitmap** thumbnail)
{
    // On failure neither found nor the thumbnail is touched, so a caller can try one candidate
    // after another with the same variables.
    if (candidate.isEmpty() || !isRegularFile(candidate.c_str()))
        return false;
    BinaryFile probe(candidate.c_str());
    if (probe.openRead() != 0)
        return false;
    probe.close();
    found = candidate;
    // A null thumbnail means that none is wanted. Otherwise the caller receives a new bitmap
    // through it.
    if (thumbnail)
        *thumbnail = new qvBitmap(candidate, kThumbnailWidth, kThumbnailHeight);
    return true;
}

// The name in one of the image search folders of the plug-in documents folder.
bool tryDocumentsFolder(const char* folder, const char* name, PathString& found, qvBitmap** thumbnail)
{
    PathString candidate;
    // The last argument is false because a search should not create folders; swatchFilePath passes
    // true where it wants them made.
    return makerDocumentsPath(candidate, (std::string(productName()) + "/" + folder).c_str(), name, false) &&
           tryImage(candidate, found, thumbnail);
}

}  // namespace

LumoSceneManager::LumoSceneManager()
{
    viewContext = new GLViewContext(&documentRenderContext());
    viewContext->settings->flags |= RenderSettings::kRenderShadows;
    viewContext->renderShadows = 1;
    // Comes last, once the view context exists and has its shadow settings.
    registerKeys();
}

// The undo history goes while its scene still exists, then the scenes, and the view context last.
// closeScene is not used, so no palettes are refreshed on the way out.
LumoSceneManager::~LumoSceneManager()
{
    clearUndoHistory(currentScene);
    delete lightBinScene;
    lightBinScene = nullptr;
    delete currentScene;
    currentScene = nullptr;
    delete viewContext;
    viewContext = nullptr;
}

// Fills in whatever is missing and leaves existing parts alone, so it can be called repeatedly.
// Returns the background map, or null if the scene has none.
ImageMap* LumoSceneManager::ensureScenes()
{
    if (!currentScene)
        currentScene = new SceneX();
    if (!lightBinScene)
        lightBinScene = new SceneX("##Lumenforge Light Bin Scene##");
    // The new object's pointer is not kept here; it belongs to the scene it is constructed with.
    // The name lookup prevents a second one at the next call.
    if (!currentScene->findMaterial("defaultMtl"))
        new MaterialX(currentScene, "defaultMtl");
    if (!currentScene->findObjectStyle("defaultObjXStyle"))
        new ObjectXStyle(currentScene, "defaultObjXStyle", ObjectXStyle::kAllParts);
    ImageMap* background = backgroundImageMap();
    if (background)
        background->keepFlag = 1;
    return background;
}

// ---- the background map ----------------------------------------------------

ImageMap* LumoSceneManager::backgroundImageMap()
{
    // Null without a scene, without a map of that name, or if what bears the name is not an
    // ImageMap.
    return currentScene ? dynamic_cast<ImageMap*>(currentScene->findImageMap(kBackgroundMapName)) : nullptr;
}

// The name argument is ignored; the map is looked up in the current scene.
void LumoSceneManager::markBackgroundImageMapInUse(const char*)
{
    if (ImageMap* map = backgroundImageMap())
        map->mark = 1;
}

// Takes the scene as an argument because disposeScenes may pass one that is not the current scene.
void LumoSceneManager::deleteBackgroundImageMap(SceneX* scene)
{
    auto* old = scene ? dynamic_cast<ImageMap*>(scene->findImageMap(kBackgroundMapName)) : nullptr;
    if (!old)
        return;
    old->keepFlag = 0;
    // Fetched before the map is deleted, as it can no longer be asked for afterwards. The file is
    // deleted after the map that refers to it.
    ImageFile* file = old->imageFile();
    delete old;
    delete file;
}

void LumoSceneManager::setBackgroundImage(const char* path, qvBitmap* thumbnail)
{
    if (!currentScene)
        return;
    // The old map goes first because maps are found by name, and two of the same name would be
    // ambiguous. With a null path this removal is all that happens.
    deleteBackgroundImageMap(currentScene);
    if (!path)
        return;
    ImageMap* map = new ImageMap(currentScene, kBackgroundMapName);
    map->keepFlag = 1;
    map->mark = 1;
    map->setImageFile(path);
    if (thumbnail)
        map->setThumbnail(thumbnail, true);
    map->startTime = 0.0;
    map->holdFirstFrame = 1;
    map->holdLastFrame = 1;
    map->loop = 0;
}

// ---- window rectangles -----------------------------------------------------

namespace {

// Each value is judged by itself: one below the limit leaves the stored one in place. With a limit
// of -999, the values -1000, 20, 300, 200 keep the old x and replace the other three.
void storeRect(int32_t* rect, const int32_t values[4], int32_t limit)
{
    for (int i = 0; i < 4; ++i)
        if (values[i] >= limit)
            rect[i] = values[i];
}

}  // namespace

void LumoSceneManager::setOptionsWindowRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t v[4] = {x, y, w, h};
    storeRect(optionsWindowRect_, v, -999999);
}

void LumoSceneManager::setAnimationWindowRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t v[4] = {x, y, w, h};
    storeRect(animationWindowRect, v, -999999);
}

void LumoSceneManager::setOuterWindowRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t v[4] = {x, y, w, h};
    // A much tighter limit than for the other two windows: an x of -1000 is stored for them but
    // ignored here.
    storeRect(outerWindowRect, v, -999);
}

// ---- swatches --------------------------------------------------------------

bool LumoSceneManager::swatchFilePath(const char* kindFolder, const char* fileName, PathString& result)
{
    std::string product = productName();
    PathString folder;
    // Each creation may fail because the folder is there already.
    makerDocumentsPath(folder, (product + "/Kestrine Swatches").c_str(), nullptr, true);
    // The result of creating the parent folder is ignored; this one decides whether there is a
    // path at all.
    if (!makerDocumentsPath(folder, (product + "/Kestrine Swatches/" + kindFolder).c_str(), nullptr, true))
        return false;
    result = folder;
    return result.appendComponent(fileName);
}

// Called after a rescan by both readers of scenes. A missing application or manager is skipped and
// the result is 0 either way.
int LumoSceneManager::releaseSwatches()
{
    // Every loaded swatch is deleted: one left in a bin would outlive the
    // scene its name lives in. Materials stay kept; the scene keeps the
    // styles its objects use. A kind with no swatch has nothing to release
    // (and the scene is not purged for it).
    LumoApplication* document = theApplication();
    if (document == nullptr)
        return 0;
    if (LumoMaterialManager* materials = document->materialManager; materials && materials->bin.count() > 0) {
        materials->removeSwatches(false, false);
        materials->deleteSwatchesKeepingMaterials();
    }
    if (LumoObjectStyleManager* styles = document->objectStyleManager; styles && styles->bin.count() > 0) {
        styles->removeSwatches(false, false);
        styles->bin.clear();
    }
    if (LumoLightManager* lights = document->lightManager; lights && lights->bin.count() > 0)
        lights->removeSwatches(false, false);
    // Needs no count test, since emptying the bin is all that is done for this kind.
    if (LumoLightingStyleManager* lighting = document->lightingStyleManager)
        lighting->bin.clear();
    return 0;
}

namespace {

// The first object of the scene's kind list whose name without its dot
// suffix is the given one's and that equal accepts.
template <class T>
NamedObject* findEqualIn(SceneX* scene, int32_t kind, NamedObject* object, bool (*equal)(const T&, const T&))
{
    // An object of another class, a null object or a null scene finds nothing.
    auto* given = dynamic_cast<T*>(object);
    if (!given || !scene)
        return nullptr;
    // A copy, because stripDotSuffix changes the text in place; names are compared by their first
    // 255 characters. "Gold.1" and "Gold.2" both become "Gold" and so are candidates for each
    // other.
    char wanted[256];
    std::snprintf(wanted, sizeof wanted, "%s", given->name());
    stripDotSuffix(wanted);
    for (int32_t i = 0; i < scene->childCount(kind); ++i) {
        auto* candidate = dynamic_cast<T*>(scene->child(kind, i));
        if (!candidate)
            continue;
        char name[256];
        std::snprintf(name, sizeof name, "%s", candidate->name());
        stripDotSuffix(name);
        // The name is tested first, so the full comparison runs only for objects that share it.
        if (std::strcmp(name, wanted) == 0 && equal(*candidate, *given))
            return candidate;
    }
    return nullptr;
}

}  // namespace

NamedObject* LumoSceneManager::findEqualMaterial(NamedObject* material)
{
    return findEqualIn<MaterialX>(currentScene, kKindMaterial, material,
                                  [](const MaterialX& a, const MaterialX& b) { return a.materialEquals(b); });
}

NamedObject* LumoSceneManager::findEqualObjectStyle(NamedObject* style)
{
    return findEqualIn<ObjectXStyle>(currentScene, kKindObjectStyle, style,
                                     [](const ObjectXStyle& a, const ObjectXStyle& b) { return a.styleEquals(b); });
}

// ---- missing images ----------------------------------------------------------

int LumoSceneManager::locateImage(const char* imagePath, PathString& found, qvBitmap** thumbnail)
{
    const char* path = imagePath ? imagePath : "";
    char name[PathString::kSize];
    fileNameOfPath(path, name, PathString::kMaxLength);

    for (const PathString& entry : imageSearchFolders) {
        if (entry.isEmpty())
            continue;
        PathString candidate = entry;
        // If "D:/maps/wood.tga" was picked earlier, a search for "stone.tga" tries
        // "D:/maps/stone.tga". One answer thus serves all images of that folder.
        candidate.stripFileName();
        if (candidate.appendComponent(name) && tryImage(candidate, found, thumbnail))
            return 0;
    }
    for (const char* folder : {"Kestrine Environments", "Kestrine Maps"})
        if (tryDocumentsFolder(folder, name, found, thumbnail))
            return 0;
    // Tests the whole path, so a dot in a folder name also rules out the added suffix. A path of
    // "brick" is tried again as "brick.tga".
    if (!std::strchr(path, '.')) {
        std::string withSuffix = std::string(name) + ".tga";
        for (const char* folder : {"Kestrine Environments", "Kestrine Maps"})
            if (tryDocumentsFolder(folder, withSuffix.c_str(), found, thumbnail))
                return 0;
    }
    // With no name there is nothing to ask the user for.
    if (path[0] == 0)
        return -1;

    const int32_t types[] = {qvFileHelper::kTargaFiles, qvFileHelper::kJpegFiles};
    char prompt[PathString::kSize + 32];
    std::snprintf(prompt, sizeof prompt, "Please locate image: %s", path);
    int32_t skipAll = 0;
    qvFileHelper dialog;
    if (!dialog.locateFile(2, types, &skipAll, prompt) || dialog.path()[0] == 0)
        return skipAll ? -3 : -1;
    PathString chosen(dialog.path());
    if (chosen.isEmpty())
        return -1;
    found = chosen;
    // The same file is not entered twice, so repeated picks do not lengthen the search.
    bool known = false;
    for (const PathString& entry : imageSearchFolders)
        known = known || entry.equals(chosen);
    if (!known)
        imageSearchFolders.append(chosen);
    if (thumbnail)
        *thumbnail = new qvBitmap(chosen, kThumbnailWidth, kThumbnailHeight);
    return 0;
}
