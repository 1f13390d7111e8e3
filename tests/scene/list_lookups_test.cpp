// Finding a 3D object's or a camera's place in its list by name, checked
// after every one of many random changes against a plain search of the
// list: objects made, destroyed (alone and in a removal batch), renamed
// (to free names, to names others hold, back and forth) and moved.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeNode;

namespace {

// The first entry of the list whose name is name, or -1.
int32_t searched(SceneX& scene, int32_t kind, const char* name)
{
    const GrowArray<NamedObject*>& list = *scene.childList(kind);
    for (int32_t i = 0; name && i < list.count; ++i)
        if (std::strcmp(list[i]->name(), name) == 0)
            return i;
    return -1;
}

int32_t indexOf(SceneX& scene, int32_t kind, const char* name)
{
    return kind == kKindCamera ? scene.cameraIndex(name) : scene.objectIndex(name);
}

}  // namespace

TEST(SceneListLookups, IndicesByNameFollowEveryChangeOfTheLists)
{
    std::mt19937 random(23);
    SceneX scene;
    // Few names for many objects: names are shared and taken over often.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("n" + std::to_string(i));
    names.push_back(std::string(300, 'x'));  // cut to 255 as a name, never equal to the long one
    auto anyName = [&] { return names[random() % names.size()]; };
    std::vector<NamedObject*> live;
    auto check = [&](int step) {
        for (int32_t kind : {kKindObject, kKindCamera}) {
            for (const std::string& name : names)
                ASSERT_EQ(searched(scene, kind, name.c_str()), indexOf(scene, kind, name.c_str()))
                    << "step " << step << " " << name;
            ASSERT_EQ(-1, indexOf(scene, kind, "absent"));
            ASSERT_EQ(-1, indexOf(scene, kind, nullptr));
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const int op = int(random() % 8);
        if (op < 3 || live.empty()) {
            const int32_t kind = random() % 3 ? kKindObject : kKindCamera;
            live.push_back(new FakeNode(&scene, kind == kKindObject ? "ObjectP" : "CameraX", kind, anyName().c_str()));
        } else if (op == 3) {
            const size_t at = random() % live.size();
            delete live[at];
            live.erase(live.begin() + long(at));
        } else if (op == 4) {
            live[random() % live.size()]->setName(anyName().c_str());
        } else if (op == 5) {
            NamedObject* o = live[random() % live.size()];
            const int32_t kind = o->kindCode();
            scene.removeChild(o, kind);
            scene.insertChildAfter(o, kind, int32_t(random() % (scene.childCount(kind) + 1)) - 1);
        } else {
            // Destroyed in a batch, looked up while its gaps are open.
            SceneX::RemovalBatch batch(scene);
            for (int k = 0; k < 4 && !live.empty(); ++k) {
                const size_t at = random() % live.size();
                delete live[at];
                live.erase(live.begin() + long(at));
                if (k == 1)
                    check(step);
            }
        }
        check(step);
    }
}
