/*
 * Checks the functions that copy and merge objects between two scenes, and the picking, centring
 * and naming queries on one scene, using scenes built in memory. Small helpers fill a source and a
 * target with materials, cubes and text, with red and blue telling which version of a material
 * survived. Then the copy or merge runs, and the target is read back by name, kind and order. The
 * merge callback keeps its answer and its call count in static members, so a test sets both before
 * a merge whose questions it counts.
 */
#include "document/scene_merge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/anim_track.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/anim_globals.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace {

// The two differ fully in r and b, so one channel is enough to tell which material a scene holds:
// blue at 0 means the red one.
const ColorRGBA kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBA kBlue(0.0f, 0.0f, 1.0f, 1.0f);

MaterialX* material(SceneX& scene, const char* name, const ColorRGBA& diffuse)
{
    MaterialX* m = new MaterialX(&scene, name);
    m->setDiffuse(diffuse);
    return m;
}

MaterialX* materialNamed(SceneX& scene, const char* name)
{
    return dynamic_cast<MaterialX*>(scene.findMaterial(name));
}

std::vector<std::string> names(SceneX& scene, int32_t kind)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < scene.childCount(kind); ++i)
        out.push_back(scene.child(kind, i)->name());
    return out;
}

// A cube of side 2 * half at x.
ObjectP* cube(SceneX& scene, const char* name, double x, double half = 10.0)
{
    ObjectP* o = new ObjectP(&scene, name);
    o->setPrimitiveType(ObjectP::kCube);
    o->setPrimVal1(2.0 * half);
    o->setPrimVal2(2.0 * half);
    o->setPrimVal3(2.0 * half);
    // Marks the primitive for rebuilding so that updateMesh() makes faces of the sizes just set;
    // the picking and bounds tests need those faces.
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->updateMesh(0);
    o->localTransform().setTranslate(Vec3(x, 0.0, 0.0));
    return o;
}

// A text block and one extruded character object per letter, named
// "<block>_<i>", each on its own character face.
void letters(SceneX& scene, const char* block, int32_t count)
{
    auto* text = new TextBlock(&scene, block);
    for (int32_t i = 0; i < count; ++i) {
        text->appendChar()->origIndex = i;
        const std::string name = std::string(block) + "_" + std::to_string(i);
        auto* face = new ProfileT(&scene, (name + "_face").c_str(), text, i);
        auto* character = new ObjectX(&scene, name.c_str());
        character->setFace(face->name());
    }
}

// The scene's text characters whose face belongs to the block of that name.
int32_t charactersOf(SceneX& scene, const char* block)
{
    int32_t n = 0;
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        if (isTextObject(scene.object(i))) {
            auto* face = static_cast<ProfileT*>(static_cast<ObjectX*>(scene.object(i))->faceProfile());
            // Adds 1 or 0. A face without a block counts for none, so such characters show up only
            // in a total.
            n += face->textBlock() && std::string(face->textBlock()->name()) == block;
        }
    return n;
}

// A callback for mergeScene() that gives a preset answer and counts the clashes. Static members
// persist between tests and cases, so a value left by one merge is still there at the next.
struct Counting {
    static int calls;
    static int answer;
    static int ask(NamedObject* existing, NamedObject*)
    {
        // A call without an existing object is no clash and is not counted, though it gets the
        // same answer.
        if (existing)
            ++calls;
        return answer;
    }
};
int Counting::calls = 0;
int Counting::answer = 0;

}  // namespace

TEST(CopyObjectToScene, ModesWithAndWithoutAnObjectOfTheName)
{
    struct Case {
        int mode;
        bool existing;
        const char* resultName;  // null: no copy
        bool answersExisting;
        size_t materials;
        bool steelIsRed;  // the target's "Steel" after the copy
    };
    // Without a clash, modes 0 to 5 copy under the object's own name. Over an existing "Steel", 0
    // and 4 write into it, 1 answers it unchanged, and 2, 3 and 5 add "Steel.1" beside it. Modes 6
    // and -1 copy nothing.
    const Case cases[] = {
        {0, false, "Steel", false, 1, true},  {1, false, "Steel", false, 1, true},
        {2, false, "Steel", false, 1, true},  {3, false, "Steel", false, 1, true},
        {4, false, "Steel", false, 1, true},  {5, false, "Steel", false, 1, true},
        {6, false, nullptr, false, 0, false}, {-1, false, nullptr, false, 0, false},
        {0, true, "Steel", true, 1, true},    {1, true, "Steel", true, 1, false},
        {2, true, "Steel.1", false, 2, false}, {3, true, "Steel.1", false, 2, false},
        {4, true, "Steel", true, 1, true},    {5, true, "Steel.1", false, 2, false},
        {6, true, nullptr, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existing ? " over Steel" : ""));
        SceneX source, target;
        MaterialX* steel = material(source, "Steel", kRed);
        MaterialX* old = c.existing ? material(target, "Steel", kBlue) : nullptr;
        NamedObject* result = copyObjectToScene(&target, steel, c.mode);
        if (!c.resultName) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result->name(), c.resultName);
            EXPECT_EQ(result == old, c.answersExisting);
            EXPECT_NE(result, steel);
        }
        EXPECT_EQ(names(target, kKindMaterial).size(), c.materials);
        if (MaterialX* now = materialNamed(target, "Steel")) {
            EXPECT_EQ(now->diffuse().b == 0.0f, c.steelIsRed);
        }
    }
}

TEST(CopyObjectToScene, DefaultsAreNeverOverwrittenAndNewNamesGoThroughRename)
{
    SceneX source, target;
    MaterialX* mine = material(target, "defaultMtl", kBlue);
    // Mode 0 writes over an ordinary name, as the table above shows, but a default is answered
    // with the target's values untouched.
    EXPECT_EQ(copyObjectToScene(&target, material(source, "defaultMtl", kRed), 0), mine);
    EXPECT_EQ(mine->diffuse().b, 1.0f);

    NamedObject* copy = copyObjectToScene(&target, material(source, "Gold", kRed), 3, "Brass");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name(), "Brass");

    // Groups are never copied; a camera in mode 0 takes only the parameters.
    Group* group = new Group(&source, "Team");
    EXPECT_EQ(copyObjectToScene(&target, group, 3), nullptr);
    CameraX* theirs = new CameraX(&source, "cam");
    theirs->setLens(85.0);
    theirs->setFlags(true, TransformNode::kDisabled);
    CameraX* ours = new CameraX(&target, "cam");
    EXPECT_EQ(copyObjectToScene(&target, theirs, 0), ours);
    EXPECT_DOUBLE_EQ(ours->lens(), 85.0);
    EXPECT_TRUE(ours->isEnabled());
    // Mode 4 takes over the disabled flag as well, where mode 0 had left the camera enabled.
    EXPECT_EQ(copyObjectToScene(&target, theirs, 4), ours);
    EXPECT_FALSE(ours->isEnabled());

    // An object of another class under the name is never assigned over.
    new LightX(&target, "Lamp");
    EXPECT_EQ(copyObjectToScene(&target, material(source, "Lamp", kRed), 0), nullptr);
    EXPECT_NE(target.findLight("Lamp"), nullptr);
}

TEST(RenameObjectInScene, NumberedVariantsKeepTheirNameOnlyForTheirOwnStem)
{
    SceneX scene;
    material(scene, "Mat", kRed);
    NamedObject* numbered = material(scene, "Mat.3", kRed);
    // "Mat" is taken, but "Mat.3" is already a numbered form of it and stays instead of moving
    // down to "Mat.1".
    renameObjectInScene(&scene, numbered, "Mat");
    EXPECT_STREQ(numbered->name(), "Mat.3");

    material(scene, "Matte", kRed);
    // The stem of "Mat.3" is "Mat", not "Matte", though the letters begin alike. The stems must
    // match in full, so the object gets the first free number, "Matte.1".
    renameObjectInScene(&scene, numbered, "Matte");
    EXPECT_STREQ(numbered->name(), "Matte.1");

    NamedObject* gold = material(scene, "Gold", kRed);
    // "Mat" is taken and "Gold" is no form of it, so it gets the lowest free number: "Mat.1".
    renameObjectInScene(&scene, gold, "Mat");
    EXPECT_STREQ(gold->name(), "Mat.1");

    renameObjectInScene(&scene, gold, "Silver");  // free: taken as it is
    EXPECT_STREQ(gold->name(), "Silver");
}

TEST(MergeScene, RenameGivesBothScenesTheNewNameSoReferencesFollow)
{
    SceneX source, target;
    material(target, "Steel", kBlue);
    material(source, "Steel", kRed);
    ObjectP* ball = cube(source, "Ball", 0.0);
    ball->setSlotMaterial(0, "Steel", 1);
    Counting::calls = 0;
    Counting::answer = kClashRename;
    EXPECT_EQ(mergeScene(&target, &source, Counting::ask, nullptr, false), 0);
    EXPECT_EQ(Counting::calls, 1);

    EXPECT_EQ(names(target, kKindMaterial), (std::vector<std::string>{"Steel", "Steel.1"}));
    EXPECT_EQ(materialNamed(target, "Steel")->diffuse().b, 1.0f);
    EXPECT_EQ(materialNamed(target, "Steel.1")->diffuse().r, 1.0f);
    // Renamed in the source as well: the ball refers to its material by name, and its copy would
    // otherwise land on the target's blue "Steel".
    EXPECT_NE(source.findMaterial("Steel.1"), nullptr);
    auto* copied = dynamic_cast<ObjectP*>(target.findObject("Ball"));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->materialSlot(0, 1)->name(), "Steel.1");

    // The new name is free in both scenes.
    SceneX source2, target2;
    material(target2, "Steel", kBlue);
    material(source2, "Steel", kRed);
    // "Steel.1" is free in the target but taken in the source. Renaming the source's "Steel" to it
    // would give the source two of that name, so the number goes up to 2.
    material(source2, "Steel.1", kRed);
    mergeScene(&target2, &source2, Counting::ask, nullptr, false);
    EXPECT_NE(target2.findMaterial("Steel.2"), nullptr);
}

TEST(MergeScene, StandingAnswersAndCancel)
{
    struct Case {
        int answer;
        int result;
        int asked;
        bool firstReplaced, secondReplaced, laterCopied;
    };
    // kClashForRest is added to an answer to make it stand for later clashes, so one question
    // covers "A" and "B". A plain cancel ends the merge before the objects, while a cancel for the
    // rest skips the clashing materials and still copies "Later". The result is the answer that
    // stood or stopped the merge, and 0 if neither happened.
    const Case cases[] = {
        {kClashReplace | kClashForRest, kClashReplace | kClashForRest, 1, true, true, true},
        {kClashCancel | kClashForRest, kClashCancel | kClashForRest, 1, false, false, true},
        {kClashCancel, kClashCancel, 1, false, false, false},
        {kClashReplace, 0, 2, true, true, true},
        {1, 0, 2, false, false, true},  // any other answer skips the object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SceneX source, target;
        material(target, "A", kBlue);
        material(target, "B", kBlue);
        material(source, "A", kRed);
        material(source, "B", kRed);
        cube(source, "Later", 0.0);  // objects are merged after materials
        Counting::calls = 0;
        Counting::answer = c.answer;
        EXPECT_EQ(mergeScene(&target, &source, Counting::ask, nullptr, false), c.result);
        EXPECT_EQ(Counting::calls, c.asked);
        EXPECT_EQ(materialNamed(target, "A")->diffuse().r == 1.0f, c.firstReplaced);
        EXPECT_EQ(materialNamed(target, "B")->diffuse().r == 1.0f, c.secondReplaced);
        EXPECT_EQ(target.findObject("Later") != nullptr, c.laterCopied);
        EXPECT_EQ(names(target, kKindMaterial).size(), 2u);
    }
}

TEST(MergeScene, ClassClashRenamesWithoutAskingAndOverrideSceneWins)
{
    // override is special only in a class or member function declaration, so it can name a
    // variable here.
    SceneX source, target, override;
    material(target, "Thing", kBlue);
    LightX* light = new LightX(&source, "Thing");
    light->setIntensity(0.25);
    Counting::calls = 0;
    Counting::answer = kClashReplace;
    mergeScene(&target, &source, Counting::ask, nullptr, false);
    EXPECT_EQ(Counting::calls, 0);
    EXPECT_NE(target.findMaterial("Thing"), nullptr);
    EXPECT_NE(target.findLight("Thing.1"), nullptr);

    // The override scene's object of the same name is merged instead.
    SceneX from, into;
    material(from, "Chrome", kBlue);
    material(override, "Chrome", kRed);
    mergeScene(&into, &from, nullptr, &override, false);
    EXPECT_EQ(materialNamed(into, "Chrome")->diffuse().r, 1.0f);
}

TEST(MergeScene, GlobalsMergeWhenModifiedAndTracksStayWithoutIncomingOnes)
{
    SceneX source, target;
    new AnimTrack(&target, "Spin", 0);
    // Setting a value marks the globals as modified, which is what lets them into the merge; the
    // untouched ones of plain below stay out.
    source.animGlobals()->setMotionBlurPasses(8);
    mergeScene(&target, &source, nullptr, nullptr, false);
    EXPECT_EQ(target.animGlobals()->motionBlurPasses(), 8);
    // The source brings no tracks, so the target keeps "Spin"; an empty set must not clear it.
    EXPECT_EQ(target.animTrackCount(), 1);

    SceneX plain, other;
    other.animGlobals()->setMotionBlurPasses(4);
    mergeScene(&other, &plain, nullptr, nullptr, false);  // unmodified globals stay out
    EXPECT_EQ(other.animGlobals()->motionBlurPasses(), 4);
}

TEST(FindOrCopyToScene, ExistingNameWinsGroupsComeBackEmpty)
{
    SceneX source, target;
    NamedObject* ours = material(target, "Steel", kBlue);
    EXPECT_EQ(findOrCopyToScene(&target, material(source, "Steel", kRed), "Steel"), ours);

    Group* team = new Group(&source, "Team");
    cube(source, "Member", 0.0)->setParentByName("Team");
    NamedObject* group = findOrCopyToScene(&target, team, "Crew");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kindCode(), kKindGroup);
    // The source group has a member, but the new one starts empty; members have to be copied by
    // themselves.
    EXPECT_EQ(asTransformNode(group)->childCount(), 0);

    NamedObject* copy = findOrCopyToSceneByOwnName(&target, source.findObject("Member"));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name(), "Member");
}

TEST(GroupMarkers, PivotsOfMarkerGroups)
{
    SceneX scene;
    EXPECT_EQ(recenterMarkerGroupPivot(&scene, 1, false), -1);  // within the bound, no such group
    // A number past markerGroupCount or below zero gives the same -1 as a missing group, so the
    // result does not tell which it was.
    EXPECT_EQ(recenterMarkerGroupPivot(&scene, markerGroupCount + 1, false), -1);
    EXPECT_EQ(recenterMarkerGroupPivot(&scene, -1, false), -1);
    new Group(&scene, "|LUMO_GROUP1");
    EXPECT_EQ(recenterMarkerGroupPivot(&scene, 1, false), -1);  // no members
    // One cube centred on x 40 makes the expected pivot 40; the number 1 in the call matches the
    // end of the group's name.
    cube(scene, "m", 40.0)->setParentByName("|LUMO_GROUP1");
    EXPECT_EQ(recenterMarkerGroupPivot(&scene, 1, false), 0);
    EXPECT_NEAR(worldPosition(scene.findGroup("|LUMO_GROUP1")).x, 40.0, 1e-9);
}

TEST(SceneQueries, NearestHitMoveAndCentre)
{
    SceneX scene;
    ObjectP* nearOne = cube(scene, "near", 0.0);
    nearOne->localTransform().setTranslate(Vec3(0, 0, 50));
    ObjectP* farOne = cube(scene, "far", 0.0);
    // With sides of 20, near has its faces at z 60 and 40 and far at 10 and -10. The ray runs from
    // z 100 down through both, so near is met first.
    PickRay ray{Vec3(0, 0, 100), Vec3(0, 0, -100)};
    NamedObject* hit = nullptr;
    int32_t part = -1;
    ASSERT_TRUE(nearestHitObject(&scene, ray, &hit, &part));
    EXPECT_EQ(hit, nearOne);
    EXPECT_GE(part, 0);
    nearOne->setFlags(true, TransformNode::kDisabled);
    ASSERT_TRUE(nearestHitObject(&scene, ray, &hit, &part));
    EXPECT_EQ(hit, farOne);
    // near is still disabled, so its face at z 60 does not count; the first that does is at z 10,
    // behind the ray's end.
    PickRay shortRay{Vec3(0, 0, 100), Vec3(0, 0, 60)};  // ends before any face
    EXPECT_FALSE(nearestHitObject(&scene, shortRay, &hit, &part));
    // A miss clears both outputs instead of leaving the last hit in them.
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(part, -1);

    // Moving puts the pivot on the point, also under a moved parent.
    Group* parent = new Group(&scene, "g");
    parent->localTransform().setTranslate(Vec3(100, 0, 0));
    ObjectP* child = cube(scene, "child", 0.0);
    child->setParentByName("g");
    // The point is in world space: under a parent at x 100, the child's own x has to become 1 -
    // 100 = -99.
    moveObjectTo(child, 1, 2, 3);
    Vec3 at = worldPosition(child);
    EXPECT_NEAR(at.x, 1.0, 1e-9);
    EXPECT_NEAR(at.y, 2.0, 1e-9);
    EXPECT_NEAR(at.z, 3.0, 1e-9);

    // Centring moves the joint bounds' centre to the origin; keepZ leaves z.
    SceneX two;
    ObjectP* a = cube(two, "a", 100.0);
    ObjectP* b = cube(two, "b", 300.0);
    a->localTransform().setTranslate(Vec3(100, 0, 40));
    b->localTransform().setTranslate(Vec3(300, 0, 40));
    GrowArray<NamedObject*> list;
    list.append(a);
    list.append(b);
    // The joint bounds run from x 90 to 310, so the centre is at 200 and both cubes move by -200,
    // to -100 and 100. Their distance from each other stays.
    centreObjects(list, true);
    Box3 box;
    Vec3 centre = boundsOfObjects(list, &box);
    EXPECT_NEAR(centre.x, 0.0, 1e-9);
    EXPECT_NEAR(centre.z, 40.0, 1e-9);
    centreObjects(list, false);
    EXPECT_NEAR(boundsOfObjects(list, nullptr).z, 0.0, 1e-9);
}

TEST(SceneQueries, KindTestsDefaultsAndNames)
{
    SceneX scene;
    ObjectP* o = cube(scene, "o", 0.0);
    NamedObject* m = material(scene, "defaultMtl", kRed);
    EXPECT_TRUE(is3DObject(o));
    EXPECT_FALSE(is3DObject(m));
    EXPECT_FALSE(is3DObject(nullptr));
    EXPECT_FALSE(isExtrudedObject(o));
    markSceneDefaults(&scene);
    EXPECT_EQ(m->keepFlag, 1);
    EXPECT_TRUE(nameInScene(&scene, "o"));
    EXPECT_FALSE(nameInScene(&scene, "O"));
    char out[256];
    uniqueNameInScene(&scene, "o", out);
    EXPECT_STREQ(out, "o.1");
}

TEST(Picking, ThroughTheCameraAndThroughTheCentreOfAOnePixelView)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "dflt_cam");
    camera->setEye(Vec3(0, 0, 300));
    camera->setTarget(Vec3(0, 0, 0));
    camera->setClip(1.0, 10000.0);
    ObjectP* box = cube(scene, "box", 0.0, 20.0);
    struct Case {
        int32_t width, height, x, y;
        bool hit;
    };
    // In a width of 101, pixel 50 has fifty pixels on either side and lies in the middle. A size
    // of one pixel is the edge case for a scale by width - 1, which would be 0.
    const Case cases[] = {
        {1, 1, 0, 0, true},       // one pixel: the view's centre, no division by zero
        {1, 100, 0, 50, true},    // one pixel wide
        {100, 1, 50, 0, true},    // one pixel high
        {101, 101, 50, 50, true}, // the centre pixel
        {101, 101, 0, 0, false},  // a corner
        {101, 101, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        NamedObject* hit = nullptr;
        int32_t part = -2;
        EXPECT_EQ(pickObject(camera, c.width, c.height, c.x, c.y, &hit, &part, true), c.hit);
        EXPECT_EQ(hit, c.hit ? box : nullptr);
        EXPECT_EQ(pickObjectAt(camera, c.width, c.height, c.x, c.y, false), c.hit ? box : nullptr);
        EXPECT_EQ(camera->aspect(), 1.0);  // the render aspect was only lent
        if (!c.hit) {
            EXPECT_EQ(pickMaterialSlot(camera, c.width, c.height, c.x, c.y, nullptr), -1);
        }
    }
    NamedObject* hit = nullptr;
    EXPECT_GE(pickMaterialSlot(camera, 1, 1, 0, 0, &hit), 0);
    EXPECT_EQ(hit, box);
}

TEST(MergeScene, IncomingTextReplacesTheCharactersOfItsBlockUnlessTheCallbackKeepsThem)
{
    // The target's "Title" has three characters, the incoming one two. The
    // incoming block clashes and is renamed (no callback, or one answering
    // 4) or merged over (2); the target's characters of "Title" go unless
    // the callback answers 4 before the block is merged. "Other" is never
    // touched.
    struct Case {
        const char* name;
        int answer;  // -1: no callback
        int32_t title, renamed, total;
    } cases[] = {
        {"no callback", -1, 0, 2, 2 + 1},
        {"rename keeps", kClashRename, 3, 2, 3 + 2 + 1},
        {"replace", kClashReplace, 2, 0, 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX source, target;
        letters(target, "Title", 3);
        // A second block in the target shows that characters are taken out by block and not simply
        // because they are text.
        letters(target, "Other", 1);
        letters(source, "Title", 2);
        Counting::answer = c.answer;
        mergeScene(&target, &source, c.answer < 0 ? nullptr : Counting::ask, nullptr, false);
        EXPECT_EQ(charactersOf(target, "Title"), c.title);
        EXPECT_EQ(charactersOf(target, "Title.1"), c.renamed);
        EXPECT_EQ(charactersOf(target, "Other"), 1);
        // Counts characters whatever their block, so that one left without its block, which
        // charactersOf() passes over, still raises the total.
        int32_t total = 0;
        for (int32_t i = 0; i < target.objectCount(); ++i)
            total += isTextObject(target.object(i));
        EXPECT_EQ(total, c.total);
    }
}

// The target's characters of each incoming block go wherever they stand in
// the object list (under the root or in a group), those of other blocks and
// every other object keep their order.
TEST(MergeScene, IncomingBlocksTakeOutTheirOldCharactersWhereverTheyStand)
{
    SceneX source, target;
    new Group(&target, "G");
    for (const char* block : {"A", "B", "C"})
        new TextBlock(&target, block);
    // Each round adds one plain object and then a character of C, A and B, so no block's
    // characters stand in one run. The removal has to pick single entries out from between others.
    for (int32_t i = 0; i < 4; ++i) {
        new ObjectP(&target, ("p" + std::to_string(i)).c_str());
        for (const char* block : {"C", "A", "B"}) {
            auto* text = static_cast<TextBlock*>(target.findTextBlock(block));
            text->appendChar()->origIndex = i;
            const std::string name = std::string(block) + "_" + std::to_string(i);
            auto* face = new ProfileT(&target, (name + "_face").c_str(), text, i);
            auto* character = new ObjectX(&target, name.c_str());
            character->setFace(face->name());
            // With 'A' at 65, 'B' at 66 and 'C' at 67, the sum divides by 3 for B_0, A_1, C_2 and
            // B_3. These four go into the group, so each block has characters in both places.
            if ((i + block[0]) % 3 == 0)
                character->setParentByName("G");
        }
    }
    letters(source, "C", 2);
    letters(source, "New", 1);
    letters(source, "A", 3);
    mergeScene(&target, &source, nullptr, nullptr, false);
    std::vector<std::string> grouped;
    for (int32_t i = 0; i < target.rootNode()->childCount(); ++i)
        grouped.push_back(target.rootNode()->child(i)->name());
    grouped.push_back("|");
    auto* group = asTransformNode(target.findGroup("G"));
    for (int32_t i = 0; i < group->childCount(); ++i)
        grouped.push_back(group->child(i)->name());
    EXPECT_EQ(names(target, kKindObject),
              (std::vector<std::string>{"p0", "B_0", "p1", "B_1", "p2", "B_2", "p3", "B_3", "C_0", "C_1", "New_0",
                                        "A_0", "A_1", "A_2"}));
    // Of the four in G only B_0 and B_3 are left; A_1 and C_2 went with the other characters of
    // their blocks. The new ones stand under the root, not in G.
    EXPECT_EQ(grouped, (std::vector<std::string>{"G", "p0", "p1", "B_1", "p2", "B_2", "p3", "C_0", "C_1", "New_0",
                                                 "A_0", "A_1", "A_2", "|", "B_0", "B_3"}));
    // The old blocks "A" and "C" stay even though their characters are gone; without a callback
    // the incoming ones get the numbers.
    EXPECT_EQ(names(target, kKindTextBlock), (std::vector<std::string>{"A", "B", "C", "C.1", "New", "A.1"}));
}
