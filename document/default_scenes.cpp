#include "document/default_scenes.h"

#include <cstdio>
#include <memory>

#include "document/scene_merge.h"
#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/event.h"

SceneX* createDefaultScene(const char* name, bool)
{
    std::unique_ptr<SceneX> scene(new SceneX(name));
    for (int32_t i = 0; i < markerGroupCount; ++i) {
        char marker[64];
        groupMarkerName(i, marker, sizeof marker);
        new Group(scene.get(), marker);
    }
    CameraX* camera = new CameraX(scene.get(), "dflt_cam");
    camera->setTarget(Vec3(0.0, 0.0, 0.0));
    camera->setEye(Vec3(300.0, 200.0, 300.0));
    camera->localTransform().setTranslate(Vec3(300.0, 200.0, 300.0));
    camera->setProjection(CameraBase::PERSPECTIVE);
    camera->setFieldOfView(50.0);
    camera->setClip(0.1, 10000.0);
    MaterialX* material = new MaterialX(scene.get(), "defaultMtl");
    material->keepFlag = 1;
    return scene.release();
}

SceneX* loadSceneData(SceneStream& stream, SceneX* scene)
{
    SceneX* made = scene ? nullptr : new SceneX();
    SceneX* target = scene ? scene : made;
    const int32_t depth = stream.depth();
    stream.pushObject(target);
    int result = 0;
    while (stream.depth() > depth && stream.isOpen()) {
        result = stream.processNextCommand();
        if (result != 0)
            break;
    }
    if (result != 0 && sceneMessage()[0] != 0)
        showAttention(sceneMessage());
    if (result != 0 && result != -3) {
        while (stream.depth() > depth)
            stream.popObject();
        delete made;
        auto* files = dynamic_cast<FileStream*>(&stream);
        const char* path = files && files->input() ? files->input()->fileName() : nullptr;
        char message[512];
        std::snprintf(message, sizeof message, "Error loading scene data in file:\r  %s", path ? path : "");
        showAttention(message);
        return nullptr;
    }
    // The end of the data inside the block: what was read stands.
    while (stream.depth() > depth)
        stream.popObject();
    markSceneDefaults(target);
    return target;
}
