#include "document/material_swatches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/application.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"

const char LumoMaterialStyle::kFreshName[] = "New Material.";

namespace {

LumoMaterialStyle& styleOf(KeywordObject* object)
{
    return *static_cast<LumoMaterialStyle*>(object);
}

}  // namespace

LumoMaterialManager* currentMaterialManager()
{
    LumoApplication* document = theApplication();
    return document ? document->materialManager : nullptr;
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner) : SwatchItem(owner)
{
    registerMaterialKeywords();
    char unique[256], safe[256];
    uniqueNameInScene(owner, kFreshName, unique);
    std::snprintf(safe, sizeof safe, "%s", unique);
    makeSafeFileName(safe);
    if (nameInScene(owner, safe))
    {
        char again[256];
        uniqueNameInScene(owner, safe, again);
        std::snprintf(safe, sizeof safe, "%s", again);
    }
    setName(NameHandle(owner->nameRegistry(), safe));
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner, LumoMaterialStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    registerMaterialKeywords();
    MaterialX* from = source.material();
    if (from == nullptr)
        throwBadAllocation();
    if (qvBitmap* picture = source.thumbnail(-1, -1))
        setThumbnail(new qvBitmap(*picture, 0, 0));
    NamedObject* copy = copyObjectToScene(owner, from, copyMode, name && name[0] ? name : kFreshName);
    if (copy == nullptr)
        throwBadAllocation();
    setName(copy->nameHandle());
    copy->keepFlag = 1;
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner, MaterialX* given, int32_t copyMode, SwatchBin* bin)
    : SwatchItem(owner)
{
    registerMaterialKeywords();
    int32_t index = -1;
    if (bin != nullptr && bin->findByName(given->name(), &index) != nullptr)
        bin->deleteAt(index);
    NamedObject* object = given;
    if (given->scene() != owner) {
        object = copyObjectToScene(owner, given, copyMode);
        if (object == nullptr)
            throwBadAllocation();
    }
    setName(object->nameHandle());
    object->keepFlag = 1;
}

LumoMaterialStyle::~LumoMaterialStyle()
{
    if (MaterialX* m = material())
        m->keepFlag = 0;
}

void LumoMaterialStyle::registerMaterialKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("begin", beginKeyword);
    registerKeyword("end", endKeyword);
}

Registry* LumoMaterialStyle::keywordRegistry()
{
    static Registry registry(61);
    return &registry;
}

MaterialX* LumoMaterialStyle::material() const
{
    return dynamic_cast<MaterialX*>(sceneObject());
}

int LumoMaterialStyle::writeKeywords(SceneStream& stream)
{
    MaterialX* m = material();
    if (m == nullptr)
        return -1;
    if (SwatchItem::writeKeywords(stream) != 0)
        return -1;
    SceneX scratch("Material Swatch");
    if (copyObjectToScene(&scratch, m, kNamingUnique) == nullptr)
        return -1;
    scratch.writeAll = 1;
    return scratch.writeObject(stream);
}

qvBitmap* LumoMaterialStyle::renderThumbnail(int32_t /*width*/, int32_t /*height*/)
{
    // The preview ball joins the swatch renderer later; until then a material
    // swatch shows the thumbnail its file brought, or none.
    setThumbnail(nullptr);
    return nullptr;
}

bool LumoMaterialStyle::hasMissingMedia()
{
    MaterialX* m = material();
    return m != nullptr && m->hasMissingMap();
}

void LumoMaterialStyle::collectMissingMedia(GrowArray<ImageFile*>& files)
{
    files.count = 0;
    if (MaterialX* m = material())
        m->collectMissingMaps(files);
}

int LumoMaterialStyle::nameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoMaterialStyle& swatch = styleOf(object);
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    if (swatch.readingLibraryFile) {
        std::snprintf(sceneMessage(), kSceneMessageSize, "A library file names no material: \"%s\".", name);
        return -1;
    }
    NamedObject* material = swatch.owner()->findMaterial(name);
    LumoMaterialManager* manager = currentMaterialManager();
    if (material == nullptr || manager == nullptr)
        return -1;
    swatch.setName(material->nameHandle());
    swatch.enteredBin = manager->bin.place(&swatch, kUnplaced, kUnplaced);
    return 0;
}

int LumoMaterialStyle::beginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, "SceneX") != 0)
        return -1;
    stream.pushObject(styleOf(object).owner());
    return 0;
}

int LumoMaterialStyle::endKeyword(SceneStream& stream, KeywordObject* object)
{
    return endKeywordHandler(stream, object);
}

// ---------------------------------------------------------------------------

LumoMaterialStyle* LumoMaterialManager::swatchOfMaterial(MaterialX* material)
{
    for (int32_t i = 0; i < bin.count(); ++i) {
        auto* swatch = static_cast<LumoMaterialStyle*>(bin[i]);
        if (swatch->material() != nullptr && swatch->material() == material)
            return swatch;
    }
    return nullptr;
}

LumoMaterialStyle* LumoMaterialManager::swatchForMaterial(MaterialX* material)
{
    LumoApplication* document = theApplication();
    SceneX* scene = document && document->sceneManager ? document->sceneManager->currentScene : nullptr;
    if (scene == nullptr)
        throwBadAllocation();
    auto* swatch = new LumoMaterialStyle(scene, material, kNamingUnique, &bin);
    SwatchItem* other = bin.findByName(swatch->name());
    if (other != nullptr && other != swatch)
        other->setName(swatch->nameHandle());
    else
        bin.items.append(swatch);
    swatch->setBinPosition(SwatchItem::kTakenOut, SwatchItem::kTakenOut);
    bin.recomputeColumns();
    return swatch;
}

void LumoMaterialManager::removeSwatches(bool markedOnly, bool deleteFiles)
{
    LumoApplication* document = theApplication();
    LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
    for (int32_t i = bin.count() - 1; i >= 0; --i) {
        auto* swatch = static_cast<LumoMaterialStyle*>(bin[i]);
        if (markedOnly && swatch->markState() == 0)
            continue;
        // Without the editor window every swatch counts as in use: it leaves
        // the library but keeps its material.
        swatch->setBinPosition(SwatchItem::kTakenOut, SwatchItem::kTakenOut);
        if (MaterialX* m = swatch->material())
            m->keepFlag = 1;
        if (deleteFiles && scenes)
            scenes->deleteMaterialSwatchFile(swatch);
        if (swatch->markState() != 0 && bin.markedCount > 0)
            --bin.markedCount;
        swatch->clearMark();
    }
    if (scenes && scenes->currentScene) {
        clearUndoHistory(scenes->currentScene);
        scenes->currentScene->purgeUnused(1);
    }
    bin.recomputeColumns();
    if (deleteFiles) {
        bin.compact();
        bin.sortByPosition();
        if (scenes)
            scenes->saveMaterialSwatches(nullptr, true);
    }
}
