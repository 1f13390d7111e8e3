// Places in the scene's lists. Finding a 3D object's or a camera's place by
// name, checked after every one of many random changes against a plain
// search of the list: objects made, destroyed (alone and in a removal
// batch), renamed (to free names, to names others hold, back and forth) and
// moved. Putting many objects at their places in one pass, checked against
// taking each out and putting it back in turn.

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// The names of a list's entries, "-" for a null one.
std::vector<std::string> listed(SceneX& scene)
{
    std::vector<std::string> out;
    for (NamedObject* o : *scene.childList(kKindObject))
        out.push_back(o ? o->name() : "-");
    return out;
}

}  // namespace

// Objects put at places in one pass end where taking each out and putting
// it back after place - 1 in turn puts them: places sorted as the undo sorts
// them (with repeats, past the end, objects moved twice), in any order,
// objects not in the list or in it twice, null entries, open batch gaps.
TEST(SceneListPlaces, PlacingManyEndsAsPlacingEachInTurn)
{
    std::mt19937 random(41);
    for (int round = 0; round < 400; ++round) {
        SceneX placed, inTurn;
        const int n = 1 + int(random() % 40);
        std::vector<NamedObject*> objects[2];
        for (int i = 0; i < n; ++i) {
            const std::string name = "o" + std::to_string(i);
            for (int s = 0; s < 2; ++s) {
                SceneX& scene = s ? inTurn : placed;
                objects[s].push_back(new FakeNode(&scene, "ObjectP", kKindObject, name.c_str()));
                if (round % 10 == 1 && i % 7 == 3)
                    scene.addChild(nullptr, kKindObject);
            }
        }
        const int kind = int(random() % 8);
        std::vector<std::pair<int, int32_t>> moves;  // object, place
        for (int k = int(random() % (n + 1)); k > 0; --k)
            moves.emplace_back(int(random() % n), int32_t(random() % (n + 4)) - 1);
        if (kind == 4)
            moves.erase(std::remove_if(moves.begin(), moves.end(), [](auto& m) { return m.first == 2; }), moves.end());
        if (kind != 0)
            std::stable_sort(moves.begin(), moves.end(), [](auto& a, auto& b) { return a.second < b.second; });
        for (int s = 0; s < 2; ++s) {
            SceneX& scene = s ? inTurn : placed;
            if (kind == 2 && n > 2)
                scene.removeChild(objects[s][1], kKindObject);  // not in the list
            if (kind == 3)
                scene.addChild(objects[s][0], kKindObject);  // in it twice
            std::vector<std::pair<NamedObject*, int32_t>> places;
            for (const auto& m : moves)
                places.emplace_back(objects[s][size_t(m.first)], m.second);
            SceneX::RemovalBatch batch(scene);
            if (kind == 4 && n > 3)
                delete objects[s][2];  // a gap left open
            if (s == 0) {
                scene.placeChildren(kKindObject, places);
            } else {
                for (const auto& p : places) {
                    scene.removeChild(p.first, kKindObject);
                    scene.insertChildAfter(p.first, kKindObject, p.second - 1);
                }
            }
        }
        ASSERT_EQ(listed(placed), listed(inTurn)) << "round " << round;
        for (int i = 0; i < n; ++i) {
            const std::string name = "o" + std::to_string(i);
            ASSERT_EQ(placed.objectIndex(name.c_str()), inTurn.objectIndex(name.c_str())) << "round " << round;
        }
        // The object taken out of the list, unless a move put it back, is no
        // longer the scene's to delete.
        for (int s = 0; s < 2 && kind == 2 && n > 2; ++s) {
            const GrowArray<NamedObject*>& list = *(s ? inTurn : placed).childList(kKindObject);
            if (std::find(list.begin(), list.end(), objects[s][1]) == list.end())
                delete objects[s][1];
        }
    }
}
