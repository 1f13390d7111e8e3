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
    takeFreshName(kFreshName);
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner, LumoMaterialStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    registerMaterialKeywords();
    takeCopyOf(source, source.material(), name, kFreshName, copyMode);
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
    releaseSceneObject();
}

void LumoMaterialStyle::registerMaterialKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("begin", beginOwnerScene);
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
    return writeScratchScene(stream, "Material Swatch", m);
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
    LumoMaterialManager* manager = currentMaterialManager();
    return styleOf(object).readNameLine(
        stream, [](SceneX* owner, const char* name) { return owner->findMaterial(name); },
        manager ? &manager->bin : nullptr, "material");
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
