// The scene container: lists and lookups, selection, deletion, the
// mark-and-sweep purge, isInUse and name numbers.

#include <gtest/gtest.h>

#include <string>

#include "scene/anim_globals.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeItem;
using fixtures::FakeNode;

namespace {

// The optional uses names one other object, which is then marked whenever this one is. It is bound
// by name, so that object may be created later.
FakeNode* object(SceneX* s, const char* name, const char* uses = nullptr)
{
    return new FakeNode(s, "ObjectP", kKindObject, name, uses);
}

FakeItem* item(SceneX* s, const char* tag, int32_t kind, const char* name, const char* uses = nullptr)
{
    return new FakeItem(s, tag, kind, name, uses);
}

}  // namespace

TEST(SceneX, StartsEmptyWithRootAndGlobals)
{
    SceneX scene;
    EXPECT_STREQ("scene", scene.sceneName());
    EXPECT_STREQ("root", scene.rootNode()->name());
    EXPECT_EQ(nullptr, scene.rootNode()->parent());
    EXPECT_EQ(kKindRoot, scene.rootNode()->kindCode());
    // No list holds a child at the start, although the root node and the globals already exist;
    // they are reached through their own accessors.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14})
        EXPECT_EQ(0, scene.childCount(kind)) << kind;
    EXPECT_EQ(0, scene.selectionCount());
    EXPECT_EQ(nullptr, scene.firstSelected());
    EXPECT_EQ(nullptr, scene.undoHistory);
    ASSERT_NE(nullptr, scene.animGlobals());
    EXPECT_STREQ("Animation Globals", scene.animGlobals()->name());
    // The globals hold a registry name like any child, so a child cannot take "Animation Globals"
    // without a clash.
    EXPECT_EQ(scene.animGlobals(), scene.findByName("Animation Globals"));
}

TEST(SceneX, ListsByKindAndLookupsThatLeaveTheRegistryAlone)
{
    SceneX scene;
    FakeNode* cam = new FakeNode(&scene, "CameraX", kKindCamera, "Cam");
    FakeNode* obj = object(&scene, "Obj");
    FakeItem* mtl = item(&scene, "MaterialX", kKindMaterial, "Mtl");
    Group* grp = new Group(&scene, "Grp");

    EXPECT_EQ(1, scene.cameraCount());
    EXPECT_EQ(cam, scene.camera(0));
    EXPECT_EQ(obj, scene.findObject("Obj"));
    EXPECT_EQ(mtl, scene.findMaterial("Mtl"));
    EXPECT_EQ(grp, scene.findGroup("Grp"));
    // A lookup by kind checks the kind of the object found, not just the name, because all kinds
    // share one registry.
    EXPECT_EQ(nullptr, scene.findObject("Mtl"));  // another kind
    EXPECT_EQ(nullptr, scene.findCamera("Missing"));
    // Looking up a name must not create an entry for it. A leftover entry would count as taken
    // when unique names are made.
    EXPECT_FALSE(scene.nameRegistry().contains("Missing"));
    EXPECT_EQ(0, scene.objectIndex("Obj"));
    EXPECT_EQ(-1, scene.objectIndex("Cam"));
    EXPECT_EQ(0, scene.cameraIndex("Cam"));

    FakeItem* first = item(&scene, "MaterialX", kKindMaterial, "First");
    scene.removeChild(first, kKindMaterial);
    // The index is that of the child to insert behind, so -1 puts it at the front.
    scene.insertChildAfter(first, kKindMaterial, -1);
    EXPECT_EQ(first, scene.material(0));
    EXPECT_EQ(mtl, scene.material(1));

    // Destroying a node takes it out of its kind's list, the registry and its parent's children,
    // so no caller has to remove it first.
    delete obj;
    EXPECT_EQ(0, scene.objectCount());
    EXPECT_EQ(nullptr, scene.findObject("Obj"));
    EXPECT_EQ(2, scene.rootNode()->childCount());  // camera and group remain under root
}

TEST(Selection, OperationsKeepOrder)
{
    SceneX scene;
    FakeNode* a = object(&scene, "A");
    FakeNode* b = object(&scene, "B");
    FakeNode* c = object(&scene, "C");
    // Spells the selection as the one-letter names in order, so each step can be checked against a
    // short string.
    auto order = [&] {
        std::string s;
        for (int32_t i = 0; i < scene.selectionCount(); ++i)
            s += scene.selected(i)->name();
        return s;
    };

    scene.select(a);
    scene.addToSelection(b);
    scene.toggleSelected(c);
    EXPECT_EQ("ABC", order());
    scene.toggleSelected(c);
    EXPECT_EQ("AB", order());
    EXPECT_FALSE(c->isSelected());
    EXPECT_TRUE(b->isSelected());
    // Toggling twice is not neutral for the order: A leaves the front and comes back at the end.
    scene.toggleSelected(a);
    scene.toggleSelected(a);
    EXPECT_EQ("BA", order());
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(a->isFirstSelected());

    // For an object already selected, this moves it to the front and keeps the others. For one
    // that is not, it replaces the whole selection, as the next call with C shows.
    scene.makeFirstSelected(a);
    EXPECT_EQ("AB", order());
    scene.makeFirstSelected(c);
    EXPECT_EQ("C", order());

    scene.select(a);
    scene.addToSelection(b);
    // Unlike makeFirstSelected, this keeps the others even when the object was not selected
    // before: AB becomes CAB.
    scene.bringToFrontOfSelection(c);
    EXPECT_EQ("CAB", order());
    scene.bringToFrontOfSelection(b);
    EXPECT_EQ("BCA", order());
    EXPECT_TRUE(b->isFirstSelected());

    // An object added twice stays selected until both entries go; its
    // first entry goes first, wherever the two stand.
    scene.addToSelection(a);
    EXPECT_EQ("BCAA", order());
    scene.toggleSelected(a);
    EXPECT_EQ("BCA", order());
    EXPECT_TRUE(a->isSelected());
    scene.toggleSelected(a);
    EXPECT_FALSE(a->isSelected());
    // Makes the selection BCA again, so that C is destroyed from the middle of it.
    scene.addToSelection(a);

    // A destroyed object leaves the selection instead of dangling in it.
    delete c;
    EXPECT_EQ("BA", order());
    scene.select(nullptr);
    EXPECT_EQ(0, scene.selectionCount());
    EXPECT_FALSE(a->isSelected());
}

// Deleting a selected group destroys its children and leaves the group. As inGroup is also
// selected itself, its entry must be gone or passed over by the time it is reached, or it would be
// destroyed twice. Selected materials are left alone, and "Kept" shows that unselected objects are
// too.
TEST(Selection, DeleteSelectedEmptiesGroupsButKeepsThem)
{
    SceneX scene;
    Group* group = new Group(&scene, "G");
    FakeNode* inGroup = object(&scene, "InGroup");
    FakeNode* alsoInGroup = object(&scene, "AlsoInGroup");
    FakeNode* loose = object(&scene, "Loose");
    FakeNode* kept = object(&scene, "Kept");
    FakeItem* material = item(&scene, "MaterialX", kKindMaterial, "M");
    inGroup->setParentByName("G");
    alsoInGroup->setParentByName("G");

    scene.select(group);
    scene.addToSelection(inGroup);  // goes with the group first, then skipped
    scene.addToSelection(loose);
    scene.addToSelection(material);
    scene.deleteSelected();

    EXPECT_EQ(0, scene.selectionCount());
    EXPECT_EQ(group, scene.findGroup("G"));
    EXPECT_EQ(0, group->childCount());
    EXPECT_EQ(1, scene.objectCount());
    EXPECT_EQ(kept, scene.object(0));
    EXPECT_EQ(material, scene.findMaterial("M"));
}

// obj -> material -> image map -> image file; style -> profile; plus
// unused ones of each kind.
class Purge : public testing::Test {
protected:
    // Users are created before the things they use, so each name is first a reference without an
    // object and is filled in when the object appears. The purge thus has to follow references
    // through the registry, not creation order.
    void SetUp() override
    {
        object(&scene, "Obj", "Mtl");
        item(&scene, "MaterialX", kKindMaterial, "Mtl", "Map");
        item(&scene, "ImageMap", kKindImageMap, "Map", "File");
        item(&scene, "ImageFile", kKindImageFile, "File");
        item(&scene, "ObjectXStyle", kKindObjectStyle, "Style", "Prof");
        item(&scene, "ProfileI", kKindProfile, "Prof");
        item(&scene, "MaterialX", kKindMaterial, "Spare", "SpareMap");
        item(&scene, "ImageMap", kKindImageMap, "SpareMap");
        item(&scene, "ProfileI", kKindProfile, "SpareProf");
        new FakeNode(&scene, "CameraX", kKindCamera, "Cam");
        new Group(&scene, "Grp");
    }

    std::string survivors()
    {
        std::string s;
        // The kinds are visited in this fixed order, which gives the order of the names in the
        // expected strings; each name is followed by a space.
        for (int32_t kind : {0, 1, 7, 5, 6, 8, 3, 4}) {
            for (int32_t i = 0; i < scene.childCount(kind); ++i)
                s += std::string(scene.child(kind, i)->name()) + " ";
        }
        return s;
    }

    SceneX scene;
};

TEST_F(Purge, WithoutFlagsEverythingOnlyObjectsUsedGoes)
{
    // With no flag not even objects are kept, so the chain from "Obj" goes with it. Cameras and
    // groups survive without a flag.
    scene.purgeUnused(0);
    EXPECT_EQ("Cam Grp ", survivors());
}

TEST_F(Purge, KeepingObjectsKeepsWhatTheyUse)
{
    // Marking starts at "Obj" and runs on through "Mtl" and "Map" to "File". "Style" and "Prof"
    // go, since no object names the style.
    scene.purgeUnused(1);
    EXPECT_EQ("Obj Mtl Map File Cam Grp ", survivors());
}

TEST_F(Purge, FlagsAndKeepBytesMarkMore)
{
    scene.findProfile("Prof")->keepFlag = 1;
    // These two flags together keep all styles and materials with what they use, so "Spare" saves
    // "SpareMap". "Prof" is kept twice over, by its own byte and through "Style". "Obj" goes, as
    // flag 1 is not set, and so does "SpareProf".
    scene.purgeUnused(2 | 4);
    EXPECT_EQ("Style Mtl Spare Map SpareMap File Prof Cam Grp ", survivors());
}

// This asks whether anything marks the object, not whether a purge would keep it: "SpareMap" is in
// use through "Spare", though "Spare" itself is not.
TEST_F(Purge, IsInUseByClassTag)
{
    struct Case {
        const char* name;
        bool inUse;
    } cases[] = {
        {"Mtl", true}, {"Spare", false}, {"Map", true}, {"SpareMap", true},  // Spare marks it
        {"File", true},  // through material and map
        {"Prof", true},   {"SpareProf", false}, {"Cam", true}, {"Grp", true}, {"Obj", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inUse, scene.isInUse(scene.findByName(c.name))) << c.name;

    FakeItem* orphanStyle = item(&scene, "ObjectXStyle", kKindObjectStyle, "Orphan");
    EXPECT_FALSE(scene.isInUse(orphanStyle));
    // Creating a user is enough to change the answer, so it is worked out from the present
    // references on each call.
    object(&scene, "User", "Orphan");
    EXPECT_TRUE(scene.isInUse(orphanStyle));
    EXPECT_FALSE(scene.isInUse(scene.animGlobals()));
}

// Only "object3" and "object12" count. "object7a" has a letter after its digits, "objects" and
// "object" have no number, and "thing99" has another prefix. With no match the result is 0.
TEST(SceneX, HighestNameNumberNeedsDigitsOnlyAfterThePrefix)
{
    SceneX scene;
    for (const char* n : {"object3", "object12", "object7a", "objects", "object", "thing99"})
        item(&scene, "MaterialX", kKindMaterial, n);
    EXPECT_EQ(12, scene.highestNameNumber("object"));
    EXPECT_EQ(0, scene.highestNameNumber("nothing"));
    // Names that are only referred to count as well, so a number above the result is free of
    // dangling references too.
    NameHandle referenced(scene.nameRegistry(), "object40");
    EXPECT_EQ(40, scene.highestNameNumber("object"));
}

TEST(SceneX, PersistentSettersSetTheMarkToo)
{
    SceneX scene;
    FakeNode* a = object(&scene, "A");
    scene.setObjectsPersistent(0);
    EXPECT_EQ(0, a->persistent);
    EXPECT_EQ(0, a->mark);
    scene.setObjectsPersistent(1);
    EXPECT_EQ(1, a->persistent);
    EXPECT_EQ(1, a->mark);
}

// The object's box spans 4 to 6 in x after its move, the light's -0.5 to 0.5, which together give
// -0.5 to 6. In y the light reaches down to -3.5 and the object up to 1. Both boxes must be moved
// by their transforms before they are joined.
TEST(SceneX, BoundsCoverObjectsAndLights)
{
    SceneX scene;
    FakeNode* a = object(&scene, "A");
    a->box = fixtures::cube(1);
    a->localTransform().setTranslate(Vec3(5, 0, 0));
    FakeNode* light = new FakeNode(&scene, "LightX", kKindLight, "L");
    light->box = fixtures::cube(0.5);
    light->localTransform().setTranslate(Vec3(0, -3, 0));
    Box3 b = scene.sceneBounds();
    EXPECT_DOUBLE_EQ(-0.5, b.x.min);
    EXPECT_DOUBLE_EQ(6.0, b.x.max);
    EXPECT_DOUBLE_EQ(-3.5, b.y.min);
    EXPECT_DOUBLE_EQ(1.0, b.y.max);
    EXPECT_DOUBLE_EQ(-1.0, b.z.min);
}

namespace {

// A material that takes a companion material with it, as fill materials do.
class WithCompanion : public FakeItem {
public:
    WithCompanion(SceneX* s, const char* name, NamedObject* companion)
        : FakeItem(s, "MaterialX", kKindMaterial, name), companion_(companion)
    {
    }
    // The companion must still exist at this point, so whoever destroys the two has to let this
    // object go first or leave the companion to it.
    ~WithCompanion() override { delete companion_; }

private:
    NamedObject* companion_;
};

}  // namespace

// "Fill" stands before "Main" in the list, and destroying "Main" removes both entries at once. A
// sweep therefore cannot rely on a count, index or pointer it took before a deletion.
TEST(PurgeSweep, SurvivesADestructorThatTakesAnotherObjectAlong)
{
    SceneX scene;
    FakeItem* fill = item(&scene, "MaterialX", kKindMaterial, "Fill");
    new WithCompanion(&scene, "Main", fill);
    scene.purgeUnused(0);
    EXPECT_EQ(0, scene.materialCount());
}
