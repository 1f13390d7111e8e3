/*
 * Builds the preview scenes with one GL view each, keeps a separate scene of imported edge
 * profiles and edits the recent-project list. The constructor makes none of the scenes;
 * createPreviewViews makes them and ends by calling loadUserEdgeStyles, which lists the folder
 * through customEdgePaths and hands each path to importCustomEdge. That last step writes into
 * customEdgeScene, so the scene has to exist before a file is read. The destructor deletes the
 * views before the scenes they show.
 */
#include "document/swatch_renderer.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "document/application.h"
#include "document/default_scenes.h"
#include "document/render_context.h"
#include "formats/illustrator/ai_parser.h"
#include "foundation/allocate.h"
#include "foundation/folders.h"
#include "objects/profile.h"
#include "render/gl/gl_view_context.h"
#include "scene/scene_x.h"
#include "ui/realtime_sliders.h"

namespace {

// A view over the preview scene, which it shows as the given kind.
GLViewContext* makePreviewView(SceneX* scene, int32_t kind)
{
    auto* view = new GLViewContext(&documentRenderContext());
    view->setScene(scene, kind);
    return view;
}

}  // namespace

SwatchRenderer::SwatchRenderer()
{
    recent_.step = 10;
    ::realtimeSliders = 1;
}

SwatchRenderer::~SwatchRenderer()
{
    delete materialView;
    delete directionView;
    delete styleView;
    delete renderBalls;
    delete directionScene;
    delete oStyleScene;
    delete customEdgeScene;
}

bool SwatchRenderer::createPreviewViews()
{
    renderBalls = createMaterialPreviewScene("renderBalls", nullptr);
    materialView = makePreviewView(renderBalls, GLViewContext::kMaterialSwatch);
    directionScene = createLightPreviewScene("direction", nullptr);
    directionView = makePreviewView(directionScene, GLViewContext::kLightDirection);
    oStyleScene = createStylePreviewScene("oStyleScene", nullptr);
    styleView = makePreviewView(oStyleScene, GLViewContext::kObjectStyleSwatch);
    loadUserEdgeStyles();
    return true;
}

void SwatchRenderer::customEdgePaths(std::vector<std::string>& paths)
{
    paths.clear();
    LumoApplication* document = theApplication();
    const std::string product = document ? document->productName : "";
    PathString folder;
    if (!makerDocumentsPath(folder, (product + "/Custom Edges").c_str(), nullptr, true))
        return;
    // Entries are asked for by number from 1, and the first null ends the list.
    for (int32_t n = 1;; ++n) {
        std::unique_ptr<PathString> entry(directoryEntryPath(folder.c_str(), n));
        if (!entry)
            break;
        paths.emplace_back(entry->c_str());
    }
}

bool SwatchRenderer::loadUserEdgeStyles()
{
    // Cleared before the allocation, so a failed one leaves null, which importCustomEdge and the
    // destructor both accept, and no dangling pointer.
    delete customEdgeScene;
    customEdgeScene = nullptr;
    try {
        customEdgeScene = new SceneX("UserEdgeStyles");
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<std::string> paths;
    customEdgePaths(paths);
    for (const std::string& path : paths)
        importCustomEdge(path.c_str());
    return true;
}

void SwatchRenderer::importCustomEdge(const char* path)
{
    if (!customEdgeScene || !path)
        return;
    AIParser parser(customEdgeScene);
    parser.setFilePath(path);
    if (!parser.parseFile(true, nullptr, 0, false))
        return;
    // Each layer's profile takes the layer's name, made unique in the scene.
    AIResultList* list = parser.resultList();
    for (AIItem* item = list->sentinel.next; item != &list->sentinel; item = item->next) {
        // A profile that already has its layer's name is left out before findByName, which could
        // otherwise find that same profile and have it renamed.
        if (!item->name[0] || std::strcmp(item->profile->name(), item->name) == 0)
            continue;
        // makeNameUnique gets this local copy, so the item's own name stays as parsed. Longer
        // layer names are cut to 255 characters.
        char name[256];
        std::snprintf(name, sizeof name, "%s", item->name);
        if (customEdgeScene->findByName(name))
            customEdgeScene->makeNameUnique(name);
        item->profile->setName(name);
    }
}

void SwatchRenderer::addRecentProject(const char* path)
{
    if (recent_.count < kRecentProjectLimit)
        recent_.append(PathString(path));
}

void SwatchRenderer::moveRecentProjectToFront(const char* path)
{
    PathString moved(path);
    for (int32_t i = 0; i < recent_.count; ++i) {
        if (!recent_[i].equals(moved))
            continue;
        // Shifting keeps the order of the rest: A, B, C with B moved becomes A, C here and B, A, C
        // after the insertion.
        for (int32_t k = i + 1; k < recent_.count; ++k)
            recent_[k - 1] = recent_[k];
        --recent_.count;
        break;
    }
    // Index -1 puts the path ahead of the first entry. A full list that lacked it holds eleven for
    // a moment, until the limit below drops the last.
    recent_.insertAfter(moved, -1);
    if (recent_.count > kRecentProjectLimit)
        recent_.count = kRecentProjectLimit;
}

void SwatchRenderer::clearRecentProjects()
{
    recent_.count = 0;
}
