// Long lists of a scene (a parent's children, the lists by kind, the
// selection) under many random operations, each checked after every step
// against a plain model of what the operations are to do: the children's
// names appended and the first of a name taken out, entries taken out of a
// list keeping the others' order, the selection's entries in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeNode;

namespace {

// The children of one node as names, each read as its handle reads now:
// appended on joining, the first one of the leaving node's name taken out.
struct ChildModel {
    std::vector<NameHandle> names;

    void join(const NameHandle& h) { names.push_back(h); }
    void leave(const NameHandle& h)
    {
        RegEntry* wanted = h.resolve();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].registry == h.registry && names[i].resolve() == wanted) {
                names.erase(names.begin() + long(i));
                return;
            }
    }
    void expectMatches(const TransformNode& node, int step) const
    {
        ASSERT_EQ(int32_t(names.size()), node.childCount()) << "step " << step << " " << node.name();
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(asTransformNode(static_cast<NamedObject*>(names[i].value())), node.child(int32_t(i)))
                << "step " << step << " child " << i << " of " << node.name();
    }
};

}  // namespace

TEST(LongChildLists, MovesRenamesTakeoversAndRemovalsKeepTheOrderTheyShould)
{
    std::mt19937 random(11);
    SceneX scene;
    Group* group = new Group(&scene, "G");
    ChildModel atRoot, inGroup;
    for (int32_t i = 0; i < scene.rootNode()->childCount(); ++i)
        atRoot.join(scene.rootNode()->child(i)->nameHandle());
    std::vector<FakeNode*> nodes;
    int named = 0;
    auto parentModel = [&](FakeNode* n) -> ChildModel& { return n->parent() == group ? inGroup : atRoot; };
    for (int step = 0; step < 4000; ++step) {
        const int op = int(random() % 10);
        FakeNode* n = nodes.empty() ? nullptr : nodes[random() % nodes.size()];
        if (op < 3 || !n) {
            // A new node under the root; now and then under a name another
            // node holds, which it takes over.
            std::string name = (op == 0 && n) ? std::string(n->name()) : "node" + std::to_string(named++);
            FakeNode* made = new FakeNode(&scene, "ObjectP", kKindObject, name.c_str());
            nodes.push_back(made);
            atRoot.join(made->nameHandle());
        } else if (op < 6) {
            // To the group or back to the root.
            ChildModel& from = parentModel(n);
            const bool toGroup = n->parent() != group;
            if (n->setParentByName(toGroup ? "G" : "root") == 0) {
                from.leave(n->nameHandle());
                (toGroup ? inGroup : atRoot).join(n->nameHandle());
            }
        } else if (op < 8) {
            // Renamed: to a fresh name, or to one another node holds.
            FakeNode* other = nodes[random() % nodes.size()];
            n->setName(op == 6 ? ("renamed" + std::to_string(named++)).c_str() : other->name());
        } else {
            ChildModel& from = parentModel(n);
            from.leave(n->nameHandle());
            nodes.erase(std::find(nodes.begin(), nodes.end(), n));
            delete n;
        }
        atRoot.expectMatches(*scene.rootNode(), step);
        inGroup.expectMatches(*group, step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(scene.rootNode()->childCount(), 40);  // the index was in use
    EXPECT_GT(group->childCount(), 40);
}

TEST(LongSceneLists, RemovalsAnywhereKeepTheOthersInOrder)
{
    std::mt19937 random(5);
    SceneX scene;
    std::vector<NamedObject*> model;
    GrowArray<NamedObject*>& list = *scene.childList(kKindMaterial);
    int named = 0;
    for (int step = 0; step < 3000; ++step) {
        const int op = int(random() % 6);
        if (op < 3 || model.empty()) {
            model.push_back(fixtures::makeMaterial(&scene, ("m" + std::to_string(named++)).c_str()));
        } else {
            // From the front, the back or anywhere; or taken out and put back
            // elsewhere, as the undo does.
            const size_t at = op == 3 ? 0 : op == 4 ? model.size() - 1 : random() % model.size();
            NamedObject* o = model[at];
            model.erase(model.begin() + long(at));
            if (random() % 2) {
                delete o;
            } else {
                scene.removeChild(o, kKindMaterial);
                const size_t to = random() % (model.size() + 1);
                scene.insertChildAfter(o, kKindMaterial, int32_t(to) - 1);
                model.insert(model.begin() + long(to), o);
            }
        }
        ASSERT_EQ(std::vector<NamedObject*>(list.begin(), list.end()), model) << "step " << step;
    }
}

TEST(LongSelections, EveryOperationKeepsTheSelectionsOrder)
{
    std::mt19937 random(3);
    SceneX scene;
    std::vector<NamedObject*> objects, model;
    for (int i = 0; i < 300; ++i)
        objects.push_back(fixtures::makeObjectP(&scene, ("o" + std::to_string(i)).c_str()));
    auto firstOf = [&](NamedObject* o) { return std::find(model.begin(), model.end(), o); };
    int named = 300;
    for (int step = 0; step < 6000; ++step) {
        NamedObject* o = objects[random() % objects.size()];
        switch (random() % 9) {
        case 0:
            scene.select(o);
            model = {o};
            break;
        case 1:
        case 2:
            scene.toggleSelected(o);
            if (firstOf(o) != model.end())
                model.erase(firstOf(o));
            else
                model.push_back(o);
            break;
        case 3:
        case 4:
            scene.addToSelection(o);  // duplicates allowed
            model.push_back(o);
            break;
        case 5:
            scene.bringToFrontOfSelection(o);
            if (firstOf(o) != model.end())
                model.erase(firstOf(o));
            model.insert(model.begin(), o);
            break;
        case 6:
            scene.makeFirstSelected(o);
            if (firstOf(o) == model.end()) {
                model = {o};
            } else {
                model.erase(firstOf(o));
                model.insert(model.begin(), o);
            }
            break;
        case 7: {
            // A destroyed object leaves every place it had.
            model.erase(std::remove(model.begin(), model.end(), o), model.end());
            objects.erase(std::find(objects.begin(), objects.end(), o));
            delete o;
            objects.push_back(fixtures::makeObjectP(&scene, ("o" + std::to_string(named++)).c_str()));
            break;
        }
        default:
            if (random() % 20 == 0) {
                scene.clearSelection();
                model.clear();
            }
            break;
        }
        ASSERT_EQ(int32_t(model.size()), scene.selectionCount()) << "step " << step;
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(model[i], scene.selected(int32_t(i))) << "step " << step << " entry " << i;
        ASSERT_EQ(model.empty() ? nullptr : model[0], scene.firstSelected());
    }
}

TEST(LongSceneLists, RemovalsInABatchKeepTheOthersInOrderWhenReadAndWhenItEnds)
{
    std::mt19937 random(7);
    SceneX scene;
    std::vector<NamedObject*> model;
    GrowArray<NamedObject*>& list = *scene.childList(kKindMaterial);
    int named = 0;
    for (int round = 0; round < 40; ++round) {
        {
            SceneX::RemovalBatch batch(scene);
            for (int step = 0; step < 60; ++step) {
                const int op = int(random() % 8);
                if (op < 2 || model.empty()) {
                    model.push_back(fixtures::makeMaterial(&scene, ("m" + std::to_string(named++)).c_str()));
                } else if (op < 6) {
                    // From the front, the back or anywhere.
                    const size_t at = op == 2 ? 0 : op == 3 ? model.size() - 1 : random() % model.size();
                    NamedObject* o = model[at];
                    model.erase(model.begin() + long(at));
                    delete o;
                } else if (op == 6) {
                    // Read in the middle of the batch: the gaps are closed.
                    GrowArray<NamedObject*>& read = *scene.childList(kKindMaterial);
                    ASSERT_EQ(std::vector<NamedObject*>(read.begin(), read.end()), model) << "round " << round;
                } else {
                    // Taken out and put back elsewhere.
                    const size_t at = random() % model.size(), to = random() % model.size();
                    NamedObject* o = model[at];
                    model.erase(model.begin() + long(at));
                    scene.removeChild(o, kKindMaterial);
                    scene.insertChildAfter(o, kKindMaterial, int32_t(to) - 1);
                    model.insert(model.begin() + long(to), o);
                }
            }
        }
        // The list held from before sees no gap once the batch is over.
        ASSERT_EQ(std::vector<NamedObject*>(list.begin(), list.end()), model) << "round " << round;
        ASSERT_EQ(int32_t(model.size()), scene.materialCount());
        for (NamedObject* o : model)
            ASSERT_EQ(o, scene.findMaterial(o->name()));
    }
}

// Deleting a selection leaves the objects not selected in their order in the
// object list, under the root and in a group, whatever the selection's order.
TEST(LongSceneLists, DeletingASelectionKeepsWhatStaysInOrder)
{
    enum Order { kListOrder, kReversed, kEveryOther, kShuffled };
    for (Order order : {kListOrder, kReversed, kEveryOther, kShuffled}) {
        SCOPED_TRACE(int(order));
        SceneX scene;
        Group* group = new Group(&scene, "G");
        std::vector<NamedObject*> objects;
        for (int i = 0; i < 120; ++i) {
            objects.push_back(fixtures::makeObjectP(&scene, ("o" + std::to_string(i)).c_str()));
            if (i >= 60)
                asTransformNode(objects.back())->setParentByName("G");
        }
        std::vector<NamedObject*> chosen;
        for (int i = 0; i < 120; ++i)
            if (i % 5 != 2)
                chosen.push_back(objects[size_t(i)]);
        if (order == kReversed)
            std::reverse(chosen.begin(), chosen.end());
        if (order == kEveryOther)
            std::stable_partition(chosen.begin(), chosen.end(),
                                  [&](NamedObject* o) { return (std::find(objects.begin(), objects.end(), o) - objects.begin()) % 2 == 0; });
        if (order == kShuffled)
            std::shuffle(chosen.begin(), chosen.end(), std::mt19937(9));
        for (NamedObject* o : chosen)
            scene.addToSelection(o);
        scene.deleteSelected();

        std::vector<NamedObject*> listed, underRoot, inGroup;
        for (int i = 2; i < 120; i += 5) {
            listed.push_back(objects[size_t(i)]);
            (i >= 60 ? inGroup : underRoot).push_back(objects[size_t(i)]);
        }
        std::vector<NamedObject*> list, root, held;
        for (int32_t i = 0; i < scene.objectCount(); ++i)
            list.push_back(scene.object(i));
        for (int32_t i = 1; i < scene.rootNode()->childCount(); ++i)
            root.push_back(scene.rootNode()->child(i));
        for (int32_t i = 0; i < group->childCount(); ++i)
            held.push_back(group->child(i));
        EXPECT_EQ(listed, list);
        EXPECT_EQ(underRoot, root);
        EXPECT_EQ(inGroup, held);
        // Each stays where its place is now: found by name, and leaving
        // from the middle takes out only itself.
        for (NamedObject* o : listed)
            EXPECT_EQ(o, scene.findObject(o->name()));
        delete inGroup[inGroup.size() / 2];
        inGroup.erase(inGroup.begin() + long(inGroup.size() / 2));
        held.clear();
        for (int32_t i = 0; i < group->childCount(); ++i)
            held.push_back(group->child(i));
        EXPECT_EQ(inGroup, held);
    }
}

// A selected group of many groups: each inner group that goes hands its
// children, from its last to its first, on to the outer group, and the
// outer group finds them by name afterwards.
TEST(LongChildLists, DeletingAGroupOfGroupsHandsTheirChildrenOnInOrder)
{
    SceneX scene;
    Group* outer = new Group(&scene, "Outer");
    std::vector<std::vector<FakeNode*>> inner(40);
    for (size_t g = 0; g < inner.size(); ++g) {
        const std::string groupName = "g" + std::to_string(g);
        (new Group(&scene, groupName.c_str()))->setParentByName("Outer");
        for (int k = 0; k < 3; ++k) {
            inner[g].push_back(new FakeNode(&scene, "ObjectP", kKindObject, (groupName + "." + std::to_string(k)).c_str()));
            inner[g].back()->setParentByName(groupName.c_str());
        }
    }
    scene.select(outer);
    scene.deleteSelected();

    ChildModel model;
    for (size_t g = inner.size(); g-- > 0;)
        for (size_t k = 3; k-- > 0;)
            model.join(inner[g][k]->nameHandle());
    model.expectMatches(*outer, 0);
    EXPECT_EQ(1, scene.groupCount());
    // Children leave by name from the front, the middle and the back.
    for (FakeNode* n : {inner[39][2], inner[20][1], inner[0][0]}) {
        ASSERT_EQ(0, n->setParentByName("root"));
        model.leave(n->nameHandle());
        model.expectMatches(*outer, 1);
    }
}
