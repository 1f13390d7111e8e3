#pragma once
// The OpenGL test helpers with a real document: a document made current whose
// scene manager's view (made with the document's render context) draws its
// current scene.

#include "document/application.h"
#include "document/scene_manager.h"
#include "tests/render/gl_fixtures.h"

namespace gl_fixtures {

// A document made current, with an empty current scene named "scene".
class Document {
public:
    Document()
    {
        resetWindowLayer();
        document.initialize(true);
        document.sceneManager->currentScene = new SceneX("scene");
        setTheApplication(&document);
    }
    ~Document()
    {
        setTheApplication(nullptr);
        GLTextureCache::releaseAllContexts();
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    SceneX& scene() { return *document.sceneManager->currentScene; }
    GLViewContext& view() { return *document.sceneManager->viewContext; }

    EffectApplication document{"Torvalen"};
};

}  // namespace gl_fixtures
