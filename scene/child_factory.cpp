#include "scene/child_factory.h"

#include "scene/camera.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct ChildClass {
    const char* tag;
    const char* namePattern;  // printf pattern of the default name, with the counter
    SceneChildCreator creator;
};

// The classes made from their scene and default name alone.
template <class T>
NamedObject* createChild(SceneX* scene, const char* name)
{
    return new T(scene, name);
}

// The tags in the order the begin command compares them; "AnimGlobals" is
// answered by the scene itself and never created. The scene makes its own
// kinds; the object and animation kinds join at start-up (registerObjectKinds,
// registerAnimationKinds), so their creators start null.
ChildClass* childClasses(size_t& count)
{
    static ChildClass table[] = {
        {"AnimGlobals", nullptr, nullptr},
        {"AnimTrack", "anim_track%d", nullptr},
        {"TextBlock", "text_block%d", nullptr},
        {"ObjectX", "object%d", nullptr},
        {"ObjectP", "object%d", nullptr},
        {"Group", "|LUMO_GROUP%d", createChild<Group>},
        {"CameraX", "camera%d", createChild<CameraX>},
        {"ProfileI", "profile%d", nullptr},
        {"ProfileM", "profile%d", nullptr},
        {"ProfileL", "profile%d", nullptr},
        {"ProfileT", "profile%d", nullptr},
        {"LightX", "light%d", createChild<LightX>},
        {"MaterialX", "material%d", createChild<MaterialX>},
        {"ImageMap", "imagemap%d", createChild<ImageMap>},
        {"ImageFile", "imagefile%d", createChild<ImageFile>},
        {"ObjectXStyle", "objectstyle%d", nullptr},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

ChildClass* findClass(const char* tag)
{
    size_t count = 0;
    ChildClass* table = childClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].tag, tag) == 0)
            return &table[i];
    return nullptr;
}

int32_t gDefaultNameCounter = 0;

}  // namespace

SceneChildCreator setSceneChildCreator(const char* tag, SceneChildCreator creator)
{
    ChildClass* c = tag ? findClass(tag) : nullptr;
    if (!c || !c->namePattern)
        return nullptr;
    SceneChildCreator previous = c->creator;
    c->creator = creator;
    return previous;
}

NamedObject* createSceneChild(SceneX* scene, const char* tag)
{
    ChildClass* c = tag ? findClass(tag) : nullptr;
    if (!c || !c->creator)
        return nullptr;
    gDefaultNameCounter = gDefaultNameCounter == INT32_MAX ? 1 : gDefaultNameCounter + 1;
    char name[256];
    std::snprintf(name, sizeof name, c->namePattern, static_cast<int>(gDefaultNameCounter));
    // A default name that the scene already uses (a stored object3 read
    // before the counter reached 3) would be shared with its holder, and the
    // block's name line would then rename that object and its references too.
    if (scene->nameRegistry().contains(name))
        scene->makeNameUnique(name);
    return c->creator(scene, name);
}

int32_t defaultNameCounter()
{
    return gDefaultNameCounter;
}

void setDefaultNameCounter(int32_t value)
{
    gDefaultNameCounter = value;
}
