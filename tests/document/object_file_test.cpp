// The object file: what a write takes along (whole texts, what the objects
// use, nothing else), reading into the current scene (renamed clashes, the
// parent, normals kept or smoothed), damaged files, and the round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/builtin_library.h"
#include "document/object_file.h"
#include "document/scene_merge.h"
#include "formats/model/model_file.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/transform_node.h"
#include "scene/material.h"
#include "tests/document/document_fixtures.h"

using namespace document_fixtures;

namespace {

// The corners run counter-clockwise from the lower left: square(12, 0, 10) gives (12,0), (22,0),
// (22,10), (12,10). The winding and the spacing are what text() relies on for its glyphs.
CompositeCurve2 square(double x, double y, double side)
{
    Curve2 c;
    for (const Vec2& p : {Vec2(x, y), Vec2(x + side, y), Vec2(x + side, y + side), Vec2(x, y + side)})
        c.addPoint(p);
    // Only four points are added. The flag stands for the edge from the last corner back to the
    // first, so the first point is not repeated.
    c.flags = Curve2::kClosed;
    c.computeLength();
    CompositeCurve2 outline;
    outline.segments.append(c);
    outline.flags |= CompositeCurve2::kClosed;
    return outline;
}

// The material is never deleted by the callers; the tests reach it again by name through the
// scene. The red value is what tells two materials of the same name apart later, such as 1.0 from
// the file and 0.1 in the scene read into.
MaterialX* material(SceneX& scene, const char* name, float red)
{
    auto* m = new MaterialX(&scene, name);
    m->setDiffuse(ColorRGBA(red, 0.5f, 0.25f, 1.0f));
    // As read from a file: the ambient line turns its channel on and gives
    // the colour no alpha.
    m->channelFlags |= kChannelAmbient;
    m->setAmbient(ColorRGBA(0.15f, 0.15f, 0.15f, 0.0f));
    return m;
}

// A custom mesh object: one triangle, with the given normal at every corner
// when asked (one the smoothing would never give), using the material.
ObjectP* triangle(SceneX& scene, const char* name, const char* materialName, bool normals)
{
    auto* object = new ObjectP(&scene, name);
    // The triangle is built in mesh 1, while several tests look at mesh 0 of the same object.
    PolyMesh* mesh = object->mesh(1);
    // addVertex hands back the index of the new vertex, and the polygon below names its corners by
    // these indices. The order (0,0), (10,0), (0,10) is counter-clockwise seen from +z, so the
    // face's own normal is (0, 0, 1).
    const int32_t v[3] = {mesh->addVertex(Vec3(0, 0, 0)), mesh->addVertex(Vec3(10, 0, 0)),
                          mesh->addVertex(Vec3(0, 10, 0))};
    int32_t n[3] = {0, 0, 0};
    // (0.6, 0, 0.8) has length 1 (0.36 + 0.64) but leans away from the face normal (0, 0, 1), so a
    // test can tell a kept normal from a computed one. All three corners share the one index,
    // which leaves a single normal in the mesh.
    if (normals)
        n[0] = n[1] = n[2] = mesh->addNormal(Vec3(0.6, 0, 0.8));
    // Without normals the count is 0 and the pointer null, so the zeros that n starts with are
    // never taken for indices.
    mesh->addPolygon(0, 0, 3, v, 0, nullptr, normals ? 3 : 0, normals ? n : nullptr);
    object->setSlotMaterial(0, materialName, 1);
    object->setFileType(ObjectP::kOBJ);  // as imported (a new object reads back as "QVO")
    return object;
}

// An extruded text of one character object per letter ("<block>_<i>"),
// square glyphs, all in the style.
std::vector<ObjectX*> text(SceneX& scene, const char* blockName, const std::string& letters, const char* style)
{
    // The text block comes first because every character's profile is built on it. The block holds
    // the character records; each letter then gets a profile and an object of its own, tied
    // together by name.
    auto* block = new TextBlock(&scene, blockName);
    block->appendAttr();
    block->appendLineStart(0);
    std::vector<ObjectX*> characters;
    // Letters stand 12 apart and are 10 wide, so "ABC" covers 0 to 10, 12 to 22 and 24 to 34 with
    // gaps of 2. The record's charPosX and the outline's left edge use the same 12 * i and have to
    // change together.
    for (size_t i = 0; i < letters.size(); ++i) {
        TextChar* c = block->appendChar();
        c->code = static_cast<uint16_t>(letters[i]);
        c->origIndex = static_cast<int32_t>(i);
        c->charPosX = 12.0 * double(i);
        c->charWidth = 10.0;
        const std::string name = std::string(blockName) + "_" + std::to_string(i);
        // The index i ties this face to the character record appended just above, so records and
        // profiles must be made in the same order.
        auto* profile = new ProfileT(&scene, (name + "_face").c_str(), block, static_cast<int32_t>(i));
        profile->curveSet()->outlines.append(square(12.0 * double(i), 0.0, 10.0));
        auto* object = new ObjectX(&scene, name.c_str());
        // The link uses the name the profile reports, not the string asked for, so the object
        // finds its face even if the two should differ.
        object->setFace(profile->name());
        object->setStyle(style);
        characters.push_back(object);
    }
    return characters;
}

// A style whose sides are a bevel of the built-in library.
ObjectXStyle* style(SceneX& scene, const char* name)
{
    // The library is loaded before the bevel is looked up in it by name. The clone goes into the
    // given scene, so the style refers to a profile of that scene and a write has to take it
    // along.
    loadBuiltInLibrary();
    ProfileBase* bevel = cloneBuiltInProfile(&scene, builtInProfileIndex("Bevel, Medium"));
    auto* s = new ObjectXStyle(&scene, name, ObjectXStyle::kAllParts);
    // Without the bevel the style is still returned, only with no side profile. The test that
    // looks for "Bevel, Medium" in the file would then fail.
    if (bevel)
        s->setPerimProfile(bevel->name());
    return s;
}

// The class tags of the file's top-level blocks, in order.
std::vector<std::string> blockTags(const std::string& text)
{
    // Counts nesting: a "begin" met at depth 0 opens a top-level block and gives its tag, deeper
    // ones only raise the depth, and each "end" lowers it. A line counts only when the word stands
    // at its very start.
    std::vector<std::string> tags;
    std::istringstream lines(fixtures::plainLines(text));
    int depth = 0;
    for (std::string line; std::getline(lines, line);) {
        // The depth is raised only when the line is a "begin", since && stops at the first false
        // part, and it is the old depth that is compared. For a block with one nested block the
        // depth goes 0, 1, 2, 1, 0, and only the outer tag is pushed.
        if (line.rfind("begin ", 0) == 0 && depth++ == 0)
            tags.push_back(line.substr(6));
        else if (line.rfind("end ", 0) == 0)
            --depth;
    }
    return tags;
}

// The object's block as the scene writer writes it.
std::string blockOf(NamedObject* object)
{
    // Writing through the object's own scene gives a text that two objects in different documents
    // can be compared by, without comparing field by field.
    return fixtures::writeText(object->scene(), "object_block.txt", [&](SceneStream& s) { object->writeObject(s); });
}

// A disc of the given radius: four Bezier quarters.
CompositeCurve2 disc(double radius)
{
    // The usual handle length for drawing a quarter circle with one cubic Bezier curve; at radius
    // 50 it is about 27.6.
    const double k = 0.5522847498 * radius;
    // Thirteen points serve four curves of four because neighbours share their end points, and the
    // last point repeats the first to close the ring. Quarter q takes points 3q to 3q + 3: for q =
    // 1 these are 3 to 6, from (0, radius) to (-radius, 0).
    const Vec2 points[13] = {{radius, 0},  {radius, k},   {k, radius},   {0, radius},   {-k, radius},
                             {-radius, k}, {-radius, 0},  {-radius, -k}, {-k, -radius}, {0, -radius},
                             {k, -radius}, {radius, -k},  {radius, 0}};
    CompositeCurve2 outline;
    for (int q = 0; q < 4; ++q) {
        Curve2 c;
        c.type = Curve2::Bezier;
        for (int i = 0; i < 4; ++i)
            c.addPoint(points[3 * q + i]);
        // The length is worked out after the fourth point and before the curve joins the outline,
        // as square() does too.
        c.computeLength();
        outline.segments.append(c);
    }
    outline.flags |= CompositeCurve2::kClosed;
    return outline;
}

// The tests build a scene in the open document, write some of its objects to a file under the
// test's folder, then mostly open another document and read the file back. scene() is that of the
// current document, so pointers taken before document is replaced must not be used afterwards.
class ObjectFileTest : public OpenDocumentTest {
protected:
    // Returns a temporary string, so a c_str() taken from it lasts only to the end of the full
    // expression; the tests use it directly as a call argument.
    std::string path(const char* leaf) const { return (root / leaf).string(); }

    // Passes on the writer's result: 0 when the file was written, an empty list included, and -1
    // when the path cannot be written.
    int write(const char* leaf, std::initializer_list<NamedObject*> objects)
    {
        GrowArray<NamedObject*> list;
        for (NamedObject* o : objects)
            list.append(o);
        return writeObjectFile(path(leaf).c_str(), list, 0);
    }

    // The text of a file of four triangles "a" to "d" in one material; empty
    // when it was not written.
    std::string fourTriangles()
    {
        // The objects are made and listed in the order a, b, c, d, and the tests that cut the text
        // count on finding them in that order. They stay in the current scene, so a caller that
        // wants no renamed clashes opens a new document before reading.
        material(scene(), "Gold", 1.0f);
        for (const char* name : {"a", "b", "c", "d"})
            triangle(scene(), name, "Gold", true);
        if (write("four.qvo", {scene().findObject("a"), scene().findObject("b"), scene().findObject("c"),
                               scene().findObject("d")}) != 0)
            return std::string();
        return readFile(path("four.qvo"));
    }
};

}  // namespace

// Only the middle letter is listed for writing, yet the text block describes all three, so its
// neighbours and their faces must come along. "Red", "other style", "other" and "unlisted" are
// there to be left out.
TEST_F(ObjectFileTest, OneCharacterBringsItsTextAndWhatItUsesOnly)
{
    material(scene(), "Gold", 1.0f);
    material(scene(), "Red", 0.9f);
    style(scene(), "letters");
    style(scene(), "other style");
    std::vector<ObjectX*> letters = text(scene(), "Title", "ABC", "letters");
    for (ObjectX* letter : letters)
        letter->setSlotMaterial(0, "Gold", 1);
    ObjectP* other = triangle(scene(), "other", "Red", true);
    auto* ownFace = new ProfileI(&scene(), "own face");
    ownFace->curveSet()->outlines.append(square(0, 0, 5));
    auto* extruded = new ObjectX(&scene(), "unlisted");
    extruded->setFace("own face");
    extruded->setStyle("other style");

    ASSERT_EQ(0, write("one.qvo", {letters[1]}));
    const std::string file = readFile(path("one.qvo"));
    std::vector<std::string> tags = blockTags(file);
    // The characters' other slots name "defaultMtl".
    const std::vector<std::string> expected = {"MaterialX", "MaterialX", "TextBlock", "ObjectXStyle",
                                               "ObjectX",   "ObjectX",   "ObjectX",   "ProfileL",
                                               "ProfileT",  "ProfileT",  "ProfileT"};
    // The order is checked as well as the content: materials, text block and style stand before
    // the objects that use them, and the profiles come last.
    EXPECT_EQ(expected, tags) << file;
    // The quotes are part of the search, so "Title_0" is not found by way of "Title_0_face".
    for (const char* name : {"\"Title_0\"", "\"Title_1\"", "\"Title_2\"", "\"Title_0_face\"", "\"Title_2_face\"",
                             "\"Gold\"", "\"defaultMtl\"", "\"letters\"", "\"Bevel, Medium\""})
        EXPECT_NE(std::string::npos, file.find(name)) << name;
    // Here the names are searched without quotes, so even a part of a longer name would fail.
    // "_face.1" would be the mark of a face copied and renamed during the write.
    for (const char* name : {"other", "Red", "unlisted", "own face", "dflt_cam", "_face.1"})
        EXPECT_EQ(std::string::npos, file.find(name)) << name;
    EXPECT_EQ(std::string::npos, file.find("Version"));

    // The scene written from is untouched.
    EXPECT_EQ(other, scene().findObject("other"));
    EXPECT_NE(nullptr, scene().findObject("unlisted"));
    EXPECT_EQ(3, static_cast<TextBlock*>(scene().findTextBlock("Title"))->characterCount());
    EXPECT_STREQ("Title_1_face", letters[1]->faceProfile()->name());
    // A ".1" name is what a clash produces, so finding one here would mean that the write had left
    // a copy of the face in the scene.
    EXPECT_EQ(nullptr, scene().findProfile("Title_1_face.1"));
}

TEST_F(ObjectFileTest, EmptyListAndUnwritablePath)
{
    // The old contents make the check mean something: the file must be emptied by the write, not
    // merely left alone or absent.
    writeFile(path("empty.qvo"), "old contents");
    EXPECT_EQ(0, write("empty.qvo", {}));
    EXPECT_TRUE(fs::exists(path("empty.qvo")));
    EXPECT_EQ("", readFile(path("empty.qvo")));

    material(scene(), "Gold", 1.0f);
    ObjectP* object = triangle(scene(), "tri", "Gold", true);
    // The writer reports the missing folder and does not create it.
    EXPECT_EQ(-1, write("no such folder/x.qvo", {object}));
    EXPECT_FALSE(fs::exists(path("no such folder")));
}

TEST_F(ObjectFileTest, ReadRenamesClashesKeepsNormalsAndPlacesUnderTheParent)
{
    // The file: "Gold" and an object "tri" with normals, "flat" without.
    material(scene(), "Gold", 1.0f);
    triangle(scene(), "tri", "Gold", true);
    triangle(scene(), "flat", "Gold", false);
    ASSERT_EQ(0, write("two.qvo", {scene().findObject("tri"), scene().findObject("flat")}));
    const std::string file = readFile(path("two.qvo"));

    // A scene whose "Gold" and "tri" are other ones.
    document = openDocument();
    // This "Gold" has red 0.1 and the one in the file 1.0; that difference shows below which
    // material each object ended up with.
    MaterialX* ownGold = material(scene(), "Gold", 0.1f);
    ObjectP* ownTri = triangle(scene(), "tri", "Gold", false);
    auto* parent = new Group(&scene(), "imports");
    // Counted after the scene's own triangle and the group exist, so that only what the read adds
    // makes the difference.
    const int32_t before = scene().objectCount();

    GrowArray<NamedObject*> added;
    added.append(ownTri);  // appended to, never cleared
    ASSERT_EQ(0, readObjectFile(path("two.qvo").c_str(), parent, added));
    ASSERT_EQ(3, added.count);
    ASSERT_EQ(before + 2, scene().objectCount());
    // added[0] is the triangle put in beforehand, so added[1] matches the scene's object at index
    // before and added[2] the one after it.
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(scene().object(before + i - 1), added[i]);
        EXPECT_EQ(parent, static_cast<TransformNode*>(added[i])->parent());
    }
    auto* tri = static_cast<ObjectP*>(added[1]);
    auto* flat = static_cast<ObjectP*>(added[2]);
    // Only the name that clashes gets a suffix; "flat" was free and stays, and the object already
    // in the scene is never the one renamed.
    EXPECT_STREQ("tri.1", tri->name());
    EXPECT_STREQ("flat", flat->name());
    EXPECT_STREQ("tri", ownTri->name());

    // The file's material came under a new name, and the objects read use it.
    auto* readGold = static_cast<MaterialX*>(scene().findMaterial("Gold.1"));
    ASSERT_NE(nullptr, readGold);
    EXPECT_FLOAT_EQ(1.0f, readGold->diffuse().r);
    EXPECT_FLOAT_EQ(0.1f, ownGold->diffuse().r);
    // Despite its name, slotMaterialName gives something comparable with a material pointer, so
    // these lines check which material is used and not just how it is called.
    EXPECT_EQ(readGold, tri->slotMaterialName(0, 1));
    EXPECT_EQ(readGold, flat->slotMaterialName(0, 1));
    EXPECT_EQ(ownGold, ownTri->slotMaterialName(0, 1));

    // Stored normals stay as they were; a mesh without them is smoothed at
    // the default angle.
    EXPECT_EQ(-1.0, tri->hardShadingAngle());
    ASSERT_EQ(1, tri->mesh(0)->normalCount());
    EXPECT_DOUBLE_EQ(0.6, tri->mesh(0)->normal(0).x);
    EXPECT_EQ(ObjectBase::defaultHardShadingAngle(), flat->hardShadingAngle());
    ASSERT_GT(flat->mesh(0)->normalCount(), 0);
    // The triangle lies flat in z = 0, so smoothing gives it the plain face normal, with z = 1.
    EXPECT_DOUBLE_EQ(1.0, flat->mesh(0)->normal(0).z);
    (void)file;
}

TEST_F(ObjectFileTest, DamagedFilesChangeNothing)
{
    material(scene(), "Gold", 1.0f);
    triangle(scene(), "tri", "Gold", true);
    ASSERT_EQ(0, write("good.qvo", {scene().findObject("tri")}));
    const std::string good = readFile(path("good.qvo"));

    // The new document has no "Gold" of its own, so a "Gold" found after a failed read could only
    // have come from the file.
    document = openDocument(false);
    struct Case {
        const char* name;
        std::string contents;
        // False means that there must be no file at all, which is a different case from an empty
        // one.
        bool exists;
    } cases[] = {
        {"missing", "", false},
        {"bad value", good.substr(0, good.find("begin ObjectP")) + "begin ObjectP\n primVal1 wide\nend ObjectP\n",
         true},
        {"unknown class", "begin NoSuchClass\nend NoSuchClass\n", true},
    };
    // In "bad value" the whole material block is sound and the error comes only in the object
    // after it. A reader that added materials as it went would have to take "Gold" out again for
    // the counts to hold.
    for (const Case& c : cases) {
        if (c.exists)
            writeFile(path("bad.qvo"), c.contents);
        else
            fs::remove(path("bad.qvo"));
        const int32_t objects = scene().objectCount(), materials = scene().materialCount();
        GrowArray<NamedObject*> added;
        EXPECT_NE(0, readObjectFile(path("bad.qvo").c_str(), nullptr, added)) << c.name;
        EXPECT_EQ(0, added.count) << c.name;
        EXPECT_EQ(objects, scene().objectCount()) << c.name;
        EXPECT_EQ(materials, scene().materialCount()) << c.name;
        EXPECT_EQ(nullptr, scene().findMaterial("Gold")) << c.name;
    }
}

TEST_F(ObjectFileTest, RoundTripIntoAnEmptySceneGivesEqualObjects)
{
    material(scene(), "Gold", 1.0f);
    material(scene(), "Blue", 0.0f);
    style(scene(), "letters");
    std::vector<ObjectX*> letters = text(scene(), "Word", "Hi!", "letters");
    // "Blue" is used only by the third letter, which is not listed for writing. It reaches the
    // file because the text brings that letter along.
    letters[2]->setSlotMaterial(1, "Blue", 1);
    ObjectP* tri = triangle(scene(), "tri", "Gold", true);
    tri->localTransform().setTranslate(Vec3(5, -3, 2));
    // Two objects are listed but four come back: the three letters of "Hi!" and the triangle.
    ASSERT_EQ(0, write("round.qvo", {letters[0], tri}));
    SceneX& written = scene();

    // The written scene must live on for the comparison, so the document is released, not
    // replaced, and a second one is opened beside it. The current application is switched to the
    // reader before anything is read.
    EffectApplication* writer = document.release();
    std::unique_ptr<EffectApplication> reader = openDocument();
    setTheApplication(reader.get());
    SceneX& read = *reader->sceneManager->currentScene;
    // With nothing in the scene to clash with, every object keeps its name, and the copies can be
    // looked up by the names of the originals.
    ASSERT_EQ(0, read.objectCount());
    GrowArray<NamedObject*> added;
    ASSERT_EQ(0, readObjectFile(path("round.qvo").c_str(), nullptr, added));
    ASSERT_EQ(4, added.count);

    for (NamedObject* object : {static_cast<NamedObject*>(letters[0]), static_cast<NamedObject*>(letters[1]),
                                static_cast<NamedObject*>(letters[2]), static_cast<NamedObject*>(tri)}) {
        auto* original = static_cast<ObjectBase*>(object);
        auto* copy = static_cast<ObjectBase*>(read.findObject(object->name()));
        ASSERT_NE(nullptr, copy) << object->name();
        EXPECT_EQ(blockOf(original), blockOf(copy)) << object->name();
        const PolyMesh* a = original->mesh(0);
        const PolyMesh* b = copy->mesh(0);
        // Asking for at least one polygon keeps two empty meshes from passing as equal.
        ASSERT_TRUE(a && b && a->polygonCount() > 0) << object->name();
        ASSERT_EQ(a->vertexCount(), b->vertexCount()) << object->name();
        ASSERT_EQ(a->polygonCount(), b->polygonCount()) << object->name();
        for (int32_t v = 0; v < a->vertexCount(); ++v)
            EXPECT_NEAR(0.0, (a->vertex(v) - b->vertex(v)).length(), 1e-6) << object->name() << " " << v;
    }
    for (const char* name : {"Gold", "Blue"}) {
        auto* copy = dynamic_cast<MaterialX*>(read.findMaterial(name));
        ASSERT_NE(nullptr, copy) << name;
        EXPECT_TRUE(static_cast<MaterialX*>(written.findMaterial(name))->materialEquals(*copy)) << name;
    }
    auto* copiedStyle = dynamic_cast<ObjectXStyle*>(read.findObjectStyle("letters"));
    ASSERT_NE(nullptr, copiedStyle);
    EXPECT_TRUE(static_cast<ObjectXStyle*>(written.findObjectStyle("letters"))->styleEquals(*copiedStyle));
    auto* block = dynamic_cast<TextBlock*>(read.findTextBlock("Word"));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(3, block->characterCount());

    // The reader's document goes first; then the writer becomes the current application again and
    // document takes it back, so the fixture is left owning what it owned at the start.
    reader.reset();
    setTheApplication(writer);
    document.reset(writer);
}

TEST_F(ObjectFileTest, ExtrudedObjectsComeBackAsWritten)
{
    // Discs with bevelled sides, at the default angle and at 25 degrees:
    // the angle and every vertex of both meshes come back, and the file
    // writes every angle with six decimals.
    style(scene(), "round");
    std::vector<ObjectX*> discs;
    for (const char* name : {"Disc", "Disc25"}) {
        const std::string face = std::string(name) + "_face";
        auto* profile = new ProfileI(&scene(), face.c_str());
        profile->curveSet()->outlines.append(disc(50.0));
        auto* object = new ObjectX(&scene(), name);
        object->setFace(face.c_str());
        object->setStyle("round");
        discs.push_back(object);
    }
    // Only the second disc gets an angle of its own; the first keeps the default, which the file
    // must show as 40.000000.
    discs[1]->setHardShadingAngle(25.0, 1);
    material(scene(), "Gold", 1.0f);
    ObjectP* tri = triangle(scene(), "tri", "Gold", true);
    ASSERT_EQ(0, write("discs.qvo", {discs[0], discs[1], tri}));
    const std::string file = readFile(path("discs.qvo"));
    // One line for each kind of angle: the default of "Disc", the 25 degrees of "Disc25", and the
    // -1 of the triangle with stored normals.
    EXPECT_NE(std::string::npos, file.find("hardShadingAngle 40.000000"));
    EXPECT_NE(std::string::npos, file.find("hardShadingAngle 25.000000"));
    EXPECT_NE(std::string::npos, file.find("hardShadingAngle -1.000000"));
    // The line break in the search is needed: "-1.000000" also begins with "-1.0", and only the
    // short form ends there.
    EXPECT_EQ(std::string::npos, file.find("hardShadingAngle -1.0\n"));

    EffectApplication* writer = document.release();
    std::unique_ptr<EffectApplication> reader = openDocument();
    setTheApplication(reader.get());
    SceneX& read = *reader->sceneManager->currentScene;
    GrowArray<NamedObject*> added;
    ASSERT_EQ(0, readObjectFile(path("discs.qvo").c_str(), nullptr, added));
    ASSERT_EQ(3, added.count);
    const double angles[] = {40.0, 25.0};
    for (int i = 0; i < 2; ++i) {
        auto* copy = dynamic_cast<ObjectX*>(read.findObject(discs[size_t(i)]->name()));
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(angles[i], copy->hardShadingAngle());
        for (int mode : {0, 1}) {
            const PolyMesh* a = discs[size_t(i)]->mesh(mode);
            const PolyMesh* b = copy->mesh(mode);
            // More than 100 vertices shows that the round outline was really turned into a mesh
            // before the counts are compared.
            ASSERT_TRUE(a && b && a->vertexCount() > 100) << i << " " << mode;
            EXPECT_EQ(a->vertexCount(), b->vertexCount()) << i << " " << mode;
            EXPECT_EQ(a->polygonCount(), b->polygonCount()) << i << " " << mode;
        }
    }
    EXPECT_EQ(-1.0, static_cast<ObjectP*>(read.findObject("tri"))->hardShadingAngle());
    reader.reset();
    setTheApplication(writer);
    document.reset(writer);
}

TEST_F(ObjectFileTest, AFileEndingEarlyKeepsTheObjectsReadWhole)
{
    const std::string good = fourTriangles();
    ASSERT_FALSE(good.empty());
    // The text name "c" is 8 characters long, so the cut at third + 10 falls just behind it, in a
    // block that has been opened and named but not closed.
    const size_t third = good.find("name \"c\"");
    ASSERT_NE(std::string::npos, third);
    // In the last object: inside a number, and inside a quoted name.
    const size_t fourth = good.find("name \"d\"");
    // Both searches start at the fourth object's name; from the start of the text they would find
    // the same words in object a.
    const size_t number = good.find("flatPreview ", fourth);
    const size_t quoted = good.find("material 1 \"", fourth);
    ASSERT_NE(std::string::npos, number);
    ASSERT_NE(std::string::npos, quoted);

    // Each case gives the length of text to keep and the objects whose blocks are complete within
    // it. The "+ 2" leaves two characters of the number, the "+ 1" one letter of the quoted name,
    // so both cuts split a token.
    struct Case {
        const char* what;
        size_t cut;
        std::vector<std::string> names;
    } cases[] = {
        {"inside the third object", third + 10, {"a", "b"}},
        {"inside the material", good.find("begin ObjectP") / 2, {}},
        {"inside the last object's number", number + std::strlen("flatPreview ") + 2, {"a", "b", "c"}},
        {"inside the last object's quoted name", quoted + std::strlen("material 1 \"") + 1, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        document = openDocument(false);
        writeFile(path("cut.qvo"), good.substr(0, c.cut));
        const int32_t objects = scene().objectCount(), materials = scene().materialCount();
        GrowArray<NamedObject*> added;
        // A file that merely stops still reads with result 0, unlike the damaged files above; the
        // note is what tells the user.
        EXPECT_EQ(0, readObjectFile(path("cut.qvo").c_str(), nullptr, added)) << c.what;
        std::vector<std::string> names;
        for (NamedObject* o : added)
            names.push_back(o->name());
        EXPECT_EQ(c.names, names) << c.what;
        EXPECT_EQ(objects + int32_t(c.names.size()), scene().objectCount()) << c.what;
        EXPECT_EQ("The file ends early; " + std::to_string(c.names.size()) + " objects were read.", importNote())
            << c.what;
        // When no object was read whole, no material may stay behind either.
        if (c.names.empty()) {
            EXPECT_EQ(materials, scene().materialCount()) << c.what;
        }
        for (NamedObject* o : added)
            EXPECT_EQ(1, static_cast<ObjectP*>(o)->mesh(1)->polygonCount()) << c.what;
    }

    // Cut at ten points and flipped at fifty places: no crash, and no
    // polygon of fewer than three corners among what comes in.
    std::mt19937 random(45);
    // The seed is fixed, so every run makes the same 60 variants, and a failing variant number can
    // be tried again.
    std::vector<std::string> variants;
    // The cuts fall at 1/11 to 10/11 of the text, never at 0 or at the full length.
    for (size_t k = 1; k <= 10; ++k)
        variants.push_back(good.substr(0, good.size() * k / 11));
    for (int i = 0; i < 50; ++i) {
        std::string flipped = good;
        // The mask lies between 1 and 255, never 0, so each flip really changes the byte it hits.
        for (int n = 0; n < 3; ++n)
            flipped[random() % flipped.size()] ^= char(1 + random() % 255);
        variants.push_back(flipped);
    }
    // All variants are read into the same document, so what earlier ones brought in stays and
    // names may clash. The result is not checked, since a variant may be refused or read; only the
    // meshes that come in matter.
    for (size_t v = 0; v < variants.size(); ++v) {
        writeFile(path("damaged.qvo"), variants[v]);
        GrowArray<NamedObject*> added;
        readObjectFile(path("damaged.qvo").c_str(), nullptr, added);
        for (NamedObject* o : added) {
            const PolyMesh* mesh = static_cast<ObjectBase*>(o)->mesh(1);
            // The mesh is tested in the loop condition, so an object without one is passed over.
            for (int32_t i = 0; mesh && i < mesh->polygonCount(); ++i)
                EXPECT_FALSE(mesh->polygonRecord(i).kind == kMeshPolygon && mesh->polygonRecord(i).cornerCount < 3)
                    << "variant " << v;
        }
    }
}

// A cut at every byte of every begin and end line, nested ones too: the
// objects whose block closed before the cut come in, and the note says the
// file ends early, also when the cut falls inside a begin line between
// blocks. Only a cut just after a whole closing line leaves a whole file.
TEST_F(ObjectFileTest, ACutInsideABeginOrEndLineKeepsTheWholeObjects)
{
    const std::string good = fourTriangles();
    ASSERT_FALSE(good.empty());
    // Where each object's own block closes: its top-level "end" word ends.
    // Where any block between blocks closes, the data left are a whole file.
    std::vector<size_t> closed, whole;
    int level = 0;
    std::vector<std::pair<size_t, size_t>> lines;  // begin and end lines: first word, line break
    for (size_t start = 0; start < good.size();) {
        // A last line without a line break gives npos, which min turns into the size of the text.
        const size_t stop = std::min(good.find('\n', start), good.size());
        const size_t word = good.find_first_not_of(' ', start);
        if (good.compare(word, 6, "begin ") == 0) {
            ++level;
            lines.emplace_back(word, stop);
        } else if (good.compare(word, 4, "end ") == 0) {
            // Only the "end" that brings the level back to 0 closes a top-level block; nested ones
            // go into lines alone. stop is the place of the line break, so a text cut there holds
            // the entire closing line but not its break.
            if (--level == 0) {
                whole.push_back(stop);
                if (good.compare(word, 11, "end ObjectP") == 0)
                    closed.push_back(stop);
            }
            lines.emplace_back(word, stop);
        }
        start = stop + 1;
    }
    ASSERT_EQ(4u, closed.size());
    const std::vector<std::string> all = {"a", "b", "c", "d"};
    int cuts = 0;
    for (const auto& line : lines) {
        // Runs from the first letter of the word alone to the whole line without its break; the
        // line "end ObjectP" gives 11 cuts.
        for (size_t cut = line.first + 1; cut <= line.second; ++cut) {
            // Counts the blocks closed at or before the cut. With ends at 100, 200, 300 and 400, a
            // cut at 200 gives 2 and a cut at 199 gives 1, as the second block's last letter is
            // then missing.
            const size_t read = size_t(std::upper_bound(closed.begin(), closed.end(), cut) - closed.begin());
            const bool complete = std::find(whole.begin(), whole.end(), cut) != whole.end();
            // A new document for every cut, since objects left from the one before would clash and
            // come in under other names.
            document = openDocument(false);
            writeFile(path("cut.qvo"), good.substr(0, cut));
            const int32_t objects = scene().objectCount();
            GrowArray<NamedObject*> added;
            const std::string at = "cut at " + std::to_string(cut) + " after \"" +
                                   good.substr(line.first, cut - line.first) + "\"";
            ASSERT_EQ(0, readObjectFile(path("cut.qvo").c_str(), nullptr, added)) << at;
            std::vector<std::string> names;
            for (NamedObject* o : added)
                names.push_back(o->name());
            EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + long(read)), names) << at;
            EXPECT_EQ(objects + int32_t(read), scene().objectCount()) << at;
            // No note at all is expected when the cut falls just behind a closed top-level block,
            // even if later objects are gone: nothing in such a text shows that more once
            // followed.
            EXPECT_EQ(complete ? std::string()
                               : "The file ends early; " + std::to_string(read) + " objects were read.",
                      importNote())
                << at;
            ++cuts;
        }
    }
    // Makes sure that the loops really ran; if no lines had been found, every check above would
    // have been skipped in silence.
    EXPECT_GT(cuts, 100);
}
