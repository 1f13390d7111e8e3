// The scene block: the begin factory with default names, the interpreter
// commands, and the two writers.

#include <gtest/gtest.h>

#include <string>

#include "foundation/keyword_object.h"
#include "scene/anim_globals.h"
#include "scene/child_factory.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeItem;
using fixtures::FakeNode;

namespace {

// Joins the names of one kind in list order, with single spaces between them and none at the ends,
// so one string comparison checks both count and order.
std::string names(SceneX& scene, int32_t kind)
{
    std::string s;
    for (int32_t i = 0; i < scene.childCount(kind); ++i)
        s += std::string(i ? " " : "") + scene.child(kind, i)->name();
    return s;
}

// The scene is both the stream's root and the object pushed on it, so reading starts at depth 2
// and the text holds only the inside of a scene block. Its "end SceneX" pops the scene and ends
// the reading.
int read(SceneX& scene, const std::string& text, int32_t* depth = nullptr)
{
    return fixtures::readText(&scene, text, "scene_in.txt", depth);
}

std::string write(SceneX& scene)
{
    return fixtures::writeText(&scene, "scene_out.txt", [&](SceneStream& s) { scene.writeObject(s); });
}

// The begin lines of a written block, in order, one per line.
std::string blockOrder(const std::string& text)
{
    // Each tag is followed by a space, the last one too, which is why the expected strings end in
    // one. Nested blocks are listed as well, since the search takes each "begin " in the text.
    std::string out;
    size_t at = 0;
    while ((at = text.find("begin ", at)) != std::string::npos) {
        size_t end = text.find('\n', at);
        out += text.substr(at + 6, end - at - 6) + " ";
        at = end;
    }
    return out;
}

}  // namespace

// Every created child uses up one number, whatever its tag, scene or final name. The first scene
// takes 1 to 3. In the second, the track gets 4, the object takes 5 before its name line replaces
// "object5", and the material and light go on with 6 and 7.
TEST(ChildFactory, DefaultNamesRunOnOneCounterAcrossTagsAndScenes)
{
    fixtures::FactoryScope factory;
    SceneX first;
    ASSERT_EQ(0, read(first, "begin ObjectP end ObjectP begin Group end Group begin CameraX end CameraX end SceneX"));
    EXPECT_EQ("object1", names(first, kKindObject));
    EXPECT_EQ("|LUMO_GROUP2", names(first, kKindGroup));
    EXPECT_EQ("camera3", names(first, kKindCamera));

    SceneX second;
    ASSERT_EQ(0, read(second,
                      "begin AnimTrack end AnimTrack begin ObjectP name \"Stored\" end ObjectP "
                      "begin MaterialX end MaterialX begin LightX end LightX end SceneX"));
    EXPECT_EQ("anim_track4", names(second, kKindAnimTrack));
    EXPECT_EQ("Stored", names(second, kKindObject));
    EXPECT_EQ("material6", names(second, kKindMaterial));
    EXPECT_EQ("light7", names(second, kKindLight));
    EXPECT_EQ(7, defaultNameCounter());
    // The stored name replaced the default one, which is free again.
    EXPECT_FALSE(second.nameRegistry().contains("object5"));
}

// Five blocks take the numbers 1 to 5. The first is renamed to "object3", so the third block,
// whose default would be that same name, must get another one until its own name line is read.
// Otherwise it would take the entry from the first object, and the rename to "Third" would carry
// that entry away.
TEST(ChildFactory, ADefaultNameAlreadyInUseLeavesItsHolderAlone)
{
    fixtures::FactoryScope factory;
    SceneX scene;
    Group* holder = new Group(&scene, "Holder");
    // A name that is only referred to counts as taken too: the fifth object becomes "object5.1",
    // and this handle stays unbound instead of catching an unrelated object.
    NameHandle dangling(scene.nameRegistry(), "object5");  // referred to, held by nothing
    // The first block stores object3, a name the counter reaches at the third.
    ASSERT_EQ(0, read(scene,
                      "begin ObjectP name object3 parent Holder end ObjectP begin ObjectP name Kept end ObjectP "
                      "begin ObjectP name Third end ObjectP begin ObjectP end ObjectP begin ObjectP end ObjectP "
                      "end SceneX"));
    EXPECT_EQ("object3 Kept Third object4 object5.1", names(scene, kKindObject));
    EXPECT_EQ(scene.findObject("object3"), holder->child(0));
    EXPECT_EQ(nullptr, dangling.value());
}

// The block is read into the record the scene already has. No child is made, so the pointer stays
// the same and no default number is used up.
TEST(ChildFactory, AnimGlobalsBlockGoesToTheScenesOwnRecord)
{
    fixtures::FactoryScope factory;
    SceneX scene;
    AnimGlobals* globals = scene.animGlobals();
    ASSERT_EQ(0, read(scene, "begin AnimGlobals frameEnd 90 end AnimGlobals end SceneX"));
    EXPECT_EQ(globals, scene.animGlobals());
    EXPECT_EQ(90, globals->frameEnd());
    EXPECT_EQ(0, defaultNameCounter());
}

// The scene itself makes only its own kinds: the object kinds' tags, which no
// class of this program joined, read as unknown ones.
TEST(ChildFactory, UnknownOrUnjoinedTagFailsWithTheSceneMessage)
{
    // Tags are compared with case, so "objectp" is as unknown as "Spaceship". The tag is refused
    // before a number is taken, which leaves the counter at 0.
    fixtures::FactoryScope factory;
    for (const char* tag : {"Spaceship", "objectp", "ObjectX", "ProfileM", "ProfileT"}) {
        SceneX scene;
        int32_t depth = 0;
        EXPECT_EQ(-1, read(scene, std::string("begin ") + tag + " end SceneX", &depth)) << tag;
        EXPECT_EQ(2, depth) << tag;  // nothing pushed
        // The reported position is just behind the tag: 6 bytes for "begin " plus the tag's
        // length, so 15 for "Spaceship".
        EXPECT_EQ(std::string("Error processing scene command <<begin>> for class <<SceneX>> at byte ") +
                      std::to_string(6 + std::string(tag).size()) + ".",
                  sceneMessage());
        EXPECT_EQ(0, defaultNameCounter());
    }
}

namespace {

// Larger than any address space: making one must fail.
class Oversized : public FakeItem {
public:
    Oversized(SceneX* s, const char* name) : FakeItem(s, "MaterialX", kKindMaterial, name) {}
    char payload[size_t(1) << 50];
};

// The new expression asks for the memory before it runs the constructor. When the request fails,
// no part of the object has been entered in the scene, which is why the material count stays 0.
NamedObject* makeOversized(SceneX* s, const char* name)
{
    return new Oversized(s, name);
}

}  // namespace

TEST(ChildFactory, AnObjectThatCannotBeAllocatedRaisesBadAllocation)
{
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The Clang test is nested
// because a compiler without __has_feature could not parse it as part of the same condition.
#define LUMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_ASAN 1
#endif
#endif
#ifdef LUMO_ASAN
    GTEST_SKIP() << "the address sanitizer aborts on a request this large";
#endif
    fixtures::FactoryScope factory;
    SceneChildCreator previous = setSceneChildCreator("MaterialX", makeOversized);
    SceneX scene;
    std::string what;
    try {
        // The exception has to leave createSceneChild rather than be turned into a null result.
        // Its text is compared as well as its type, since what() of the standard class differs
        // between libraries.
        createSceneChild(&scene, "MaterialX");
    } catch (const std::bad_alloc& e) {
        what = e.what();
    }
    // Put back before the checks, so that the oversized creator is gone whatever they find.
    setSceneChildCreator("MaterialX", previous);
    EXPECT_EQ("bad allocation", what);
    EXPECT_EQ(1, defaultNameCounter());  // taken before the allocation
    EXPECT_EQ(0, scene.materialCount());
}

// Each call hands back the creator it replaced, which is what lets a caller restore it later. A
// tag that cannot be joined gives null and changes nothing; "AnimGlobals" is one of these, as its
// record belongs to the scene and is not made by a creator.
TEST(ChildFactory, JoiningReplacesAndReturnsTheCreator)
{
    SceneChildCreator previous = setSceneChildCreator("LightX", fixtures::makeLight);
    EXPECT_EQ(fixtures::makeLight, setSceneChildCreator("LightX", previous));
    EXPECT_EQ(nullptr, setSceneChildCreator("NoSuchTag", fixtures::makeLight));
    EXPECT_EQ(nullptr, setSceneChildCreator("AnimGlobals", fixtures::makeLight));
}

TEST(SceneCommands, SelectToggleAndDeleteByName)
{
    SceneX scene;
    new FakeNode(&scene, "ObjectP", kKindObject, "A");
    new FakeNode(&scene, "ObjectP", kKindObject, "B");
    FakeItem* m = new FakeItem(&scene, "MaterialX", kKindMaterial, "M");
    NameHandle ghost(scene.nameRegistry(), "Ghost");  // referred to, held by nothing

    // "select" starts a new selection and "selectToggle" adds to it or takes away from it, for
    // nodes and materials alike.
    ASSERT_EQ(0, read(scene, "select A selectToggle B selectToggle M"));
    EXPECT_EQ(3, scene.selectionCount());
    // "Ghost" has a registry entry but no object behind it. It must fail just as the wholly
    // unknown "Nobody" does, and both failures leave the three selected objects as they were.
    EXPECT_EQ(-1, read(scene, "select Ghost"));
    EXPECT_EQ(-1, read(scene, "selectToggle Nobody"));
    EXPECT_EQ(3, scene.selectionCount());
    // The toggle takes A out, leaving B and M. The delete then destroys B only: a selected
    // material survives, but the selection is emptied all the same.
    ASSERT_EQ(0, read(scene, "selectToggle A delete"));
    EXPECT_EQ("A", names(scene, kKindObject));
    EXPECT_EQ(m, scene.findMaterial("M"));
    EXPECT_EQ(0, scene.selectionCount());
}

class SceneWriter : public testing::Test {
protected:
    // One child of each kind, created in an order unlike the one in which blocks are written, so
    // the block order seen in the tests comes from the writer and not from creation.
    void SetUp() override
    {
        new FakeNode(&scene, "LightX", kKindLight, "Lamp");
        new FakeItem(&scene, "ProfileI", kKindProfile, "Prof");
        new FakeNode(&scene, "ObjectP", kKindObject, "Obj");
        new Group(&scene, "Grp");
        new FakeItem(&scene, "ObjectXStyle", kKindObjectStyle, "Style");
        new FakeItem(&scene, "TextBlock", kKindTextBlock, "Text");
        new FakeItem(&scene, "MaterialX", kKindMaterial, "Mtl");
        new FakeItem(&scene, "ImageMap", kKindImageMap, "Map");
        new FakeItem(&scene, "ImageFile", kKindImageFile, "File");
        new FakeNode(&scene, "CameraX", kKindCamera, "Cam");
        new FakeItem(&scene, "AnimTrack", kKindAnimTrack, "Track");
    }

    SceneX scene{"My \"best\" scene"};
};

TEST_F(SceneWriter, WritesOnlyMarkedChildrenAndUnmodifiedGlobalsNot)
{
    // Nothing has been marked yet, so only the scene's name is written, with its inner quotes
    // escaped.
    std::string text = write(scene);
    EXPECT_EQ(" begin SceneX\n\n  name \"My \\\"best\\\" scene\"\n\n end SceneX\n\n", text);

    // Without objects, markUsed marks just the camera, the group and the light. With true it adds
    // the object, text block, profile and track. Material, map, file and style stay out, as no
    // object here names them.
    scene.markUsed(false);
    EXPECT_EQ("SceneX CameraX Group LightX ", blockOrder(write(scene)));
    scene.markUsed(true);
    EXPECT_EQ("SceneX CameraX TextBlock Group ObjectP LightX ProfileI AnimTrack ", blockOrder(write(scene)));

    // With the marks cleared, writeAll alone brings out every child. The globals block joins in
    // because a value in it has changed.
    scene.clearMarks();
    scene.writeAll = 1;
    scene.animGlobals()->setFrameEnd(10);
    EXPECT_EQ("SceneX AnimGlobals CameraX ImageFile ImageMap MaterialX TextBlock ObjectXStyle Group ObjectP LightX ProfileI AnimTrack ",
              blockOrder(write(scene)));
}

// This writer goes by the persistent byte and needs no marks: markUsed is never called here. It
// leaves out the scene's name, cameras, groups, lights and tracks, even under writeAll, which
// overrides only the cleared byte of "Obj".
TEST_F(SceneWriter, ObjectOnlyWriterFollowsPersistentBytes)
{
    scene.findObject("Obj")->persistent = 0;
    std::string text = fixtures::writeText(&scene, "objects_out.txt", [&](SceneStream& s) { scene.writeObjects(s); });
    EXPECT_EQ("ImageFile ImageMap MaterialX TextBlock ObjectXStyle ProfileI ", blockOrder(text));
    EXPECT_EQ(std::string::npos, text.find("name \"My"));

    scene.writeAll = 1;
    text = fixtures::writeText(&scene, "objects_out.txt", [&](SceneStream& s) { scene.writeObjects(s); });
    EXPECT_EQ("ImageFile ImageMap MaterialX TextBlock ObjectXStyle ObjectP ProfileI ", blockOrder(text));
}

TEST_F(SceneWriter, WrittenSceneReadsBackWithItsNamesAndTree)
{
    fixtures::FactoryScope factory;
    static_cast<TransformNode*>(scene.findObject("Obj"))->setParentByName("Grp");
    // Unchanged globals are not written, so a value has to differ for the block to be part of the
    // round trip.
    scene.animGlobals()->setFrameStart(12);
    scene.markUsed(true);
    std::string text = write(scene);

    SceneX copy;
    // Cuts off the "begin SceneX" line, since read has already pushed the scene. The first "name"
    // in the text is the scene's own name line. The closing "end SceneX" stays and ends the
    // reading.
    std::string body = text.substr(text.find("name"));
    ASSERT_EQ(0, read(copy, body)) << sceneMessage();
    EXPECT_STREQ("My \"best\" scene", copy.sceneName());
    EXPECT_EQ("Obj", names(copy, kKindObject));
    EXPECT_EQ("Grp", names(copy, kKindGroup));
    EXPECT_EQ("Cam", names(copy, kKindCamera));
    EXPECT_EQ("Track", names(copy, kKindAnimTrack));
    EXPECT_EQ("", names(copy, kKindMaterial));  // unmarked, not written
    EXPECT_EQ(copy.findGroup("Grp"), static_cast<TransformNode*>(copy.findObject("Obj"))->parent());
    EXPECT_EQ(12, copy.animGlobals()->frameStart());
}

TEST_F(SceneWriter, NestedGroupsReadBackWhateverTheirListOrder)
{
    // Inner is listed before the groups it is moved under, so list order alone
    // would write its parent line before its parent exists.
    fixtures::FactoryScope factory;
    auto* inner = new Group(&scene, "Inner");
    auto* middle = new Group(&scene, "Middle");
    auto* outer = new Group(&scene, "Outer");
    // The tree is Outer, Middle, Inner from the top down, the exact reverse of the creation order.
    // Each parent must be written before its children, or a parent line would name a group that
    // the reader has not made yet.
    ASSERT_EQ(0, middle->setParentByName("Outer"));
    ASSERT_EQ(0, inner->setParentByName("Middle"));
    (void)outer;
    scene.markUsed(true);
    std::string text = write(scene);

    SceneX copy;
    ASSERT_EQ(0, read(copy, text.substr(text.find("name")))) << sceneMessage();
    auto group = [&](const char* name) { return asTransformNode(copy.findGroup(name)); };
    ASSERT_NE(nullptr, group("Inner"));
    EXPECT_EQ(group("Middle"), group("Inner")->parent());
    EXPECT_EQ(group("Outer"), group("Middle")->parent());
}

TEST_F(SceneWriter, QueryAndDumpWriteToTheStream)
{
    std::string path = fixtures::tempPath("query.txt");
    std::string cmd = fixtures::tempPath("query_in.txt");
    {
        FILE* f = std::fopen(cmd.c_str(), "wb");
        std::fputs("dump ? ", f);
        std::fclose(f);
    }
    BinaryFile in(cmd.c_str()), out(path.c_str());
    in.openRead();
    out.openWrite();
    // The scene is the stream's root, so it receives the commands without being pushed. Each of
    // the two calls below runs one word of the input.
    FileStream stream(&scene);
    stream.setInput(&in);
    stream.setOutput(&out);
    EXPECT_EQ(0, stream.processNextCommand());
    EXPECT_EQ(0, stream.processNextCommand());
    // Closed before the file is read back, so that everything written has reached it.
    out.close();
    std::string text = fixtures::readFile(path);
    std::remove(path.c_str());
    std::remove(cmd.c_str());
    // dump: the keyword lines alone; ?: the whole block.
    EXPECT_EQ(0u, text.find(" name \"My"));
    EXPECT_NE(std::string::npos, text.find(" begin SceneX\n\n  name"));
}

// The check is that each text can be read, walked, written, purged and destroyed at all; the
// reading's result is ignored on purpose. In the second text, X has G1 as parent and Y has X. When
// Y takes the name G1, X's reference leads to Y, so the two are each other's parent.
TEST(SceneCommands, DamagedNameTakeoversNeitherHangNorCrash)
{
    fixtures::FactoryScope factory;
    const char* texts[] = {
        // A group that takes the root's name: later nodes bind to it.
        "begin Group name \"root\" end Group begin Group end Group begin ObjectP end ObjectP end SceneX",
        // A child that takes its parent's parent name closes a loop.
        "begin Group name G1 end Group begin Group name X parent G1 end Group "
        "begin Group name Y parent X name G1 end Group end SceneX",
    };
    for (const char* text : texts) {
        SceneX* scene = new SceneX;
        read(*scene, text);
        // Working out a world matrix follows the parents upwards, which must come to an end even
        // where they form a loop.
        for (int32_t i = 0; i < scene->groupCount(); ++i)
            static_cast<TransformNode*>(scene->group(i))->worldMatrix();
        // Makes the writer visit every node, marked or not, so the damaged tree also goes through
        // the parents-first ordering.
        scene->writeAll = 1;
        write(*scene);
        scene->purgeUnused(0);
        delete scene;
    }
}

// The object hangs under the root through the name "root". The group takes that entry over, and
// its second name line renames the entry to "X", so no object answers to "root" any more.
// Destroying the scene must not depend on finding its root by name.
TEST(SceneCommands, SceneWhoseRootNameWasMovedAwayStillDestroys)
{
    fixtures::FactoryScope factory;
    SceneX* scene = new SceneX;
    // A group takes the name root and gives it up again: the root's name goes with it.
    read(*scene, "begin ObjectP end ObjectP begin Group name root name X end Group end SceneX");
    EXPECT_EQ(nullptr, scene->findByName("root"));
    EXPECT_EQ(1, scene->objectCount());
    delete scene;
}
