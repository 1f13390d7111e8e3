// The conventions every model reader and writer shares: the type table, the
// material-name tables, unique names, building an imported object, and the
// export walk over frames and material sections.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/model/model_file.h"
#include "objects/object_x.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

// The first term repeats after 256 bytes; the second adds 1 after each 512. Bytes 65536 apart
// therefore differ by 128, and a block of that size read twice or left out shows up in the
// comparison.
std::vector<uint8_t> patternBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 9));
    return bytes;
}

}  // namespace

// A file reads whole whether the system tells its size (a plain file) or not
// (a file of the system), at sizes on and around the reader's block sizes.
TEST(ModelFile, WholeFilesReadByteForByteWithOrWithoutAToldSize)
{
    const size_t sizes[] = {0, 1, 65535, 65536, 65537, 1048576, 3 * 1048576 + 5};
    for (size_t count : sizes) {
        SCOPED_TRACE(count);
        const std::vector<uint8_t> written = patternBytes(count);

        // The process id keeps two runs of the tests at the same time from writing to one file.
        std::string path = testing::TempDir() + "whole_file_" + std::to_string(::getpid()) + ".bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // data() of an empty vector may be null, so nothing is written for size 0; the file is
        // still created.
        if (count > 0) {
            ASSERT_EQ(std::fwrite(written.data(), 1, count, f), count);
        }
        std::fclose(f);
        // Starts with three bytes in it, which shows that the reader replaces what the vector
        // holds. For size 0 it has to come back empty.
        std::vector<uint8_t> read = {1, 2, 3};
        ASSERT_TRUE(readWholeFile(path.c_str(), read));
        // Compared as a plain truth value, because EXPECT_EQ would print the contents of vectors
        // of up to three megabytes on a failure.
        EXPECT_TRUE(read == written);
        std::remove(path.c_str());
    }

    // A file of the system that tells no size still reads whole.
    std::vector<uint8_t> told;
    // Linux reports a size of 0 for this file although it has contents, so a reader that trusts
    // the size would return nothing.
    ASSERT_TRUE(readWholeFile("/proc/self/cmdline", told));
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> expected;
    // c is an int so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        expected.push_back(uint8_t(c));
    std::fclose(f);
    // Without this, two empty readings would count as equal and the check below would prove
    // nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(told == expected);
}

TEST(ModelFile, TypeTableAndExtensions)
{
    // The position in both arrays is the format's number, so the order here has to match the type
    // table's.
    const char* names[] = {"QVO", "FACT", "C4D", "OBJ", "DXF", "LWO", "3DS"};
    const char* extensions[] = {".qvo", ".fac", ".c4d", ".obj", ".dxf", ".lwo", ".3ds"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(modelFormatName(i), names[i]);
        // The directory has a dot as well, so the extension has to be taken from the last part of
        // the path.
        EXPECT_EQ(modelFormatOfPath((std::string("/a.b/x") + extensions[i]).c_str(), false), i);
    }
    EXPECT_STREQ(modelFormatName(-1), "Unknown");
    EXPECT_STREQ(modelFormatName(7), "Unknown");
    EXPECT_EQ(modelFormatExtension(7), nullptr);
    // The flag says whether letter case is ignored: with false ".OBJ" is unknown, with true it is
    // found.
    EXPECT_EQ(modelFormatOfPath("x.OBJ", false), -1);
    EXPECT_EQ(modelFormatOfPath("x.OBJ", true), kModelOBJ);
    EXPECT_EQ(modelFormatOfPath("x.3Ds", true), kModel3DS);
    EXPECT_EQ(modelFormatOfPath("x.tga", true), -1);
    // A dot in a directory's name does not give the file an extension.
    EXPECT_EQ(modelFormatOfPath("dir.obj/x", true), -1);
}

TEST(ModelFile, MaterialNameTableKeepsWholeNamesAndMatchesExactly)
{
    // Room for three names: add() returns the index it used, and -1 once they are taken.
    MaterialNameTable table(3);
    EXPECT_EQ(table.add("Brass"), 0);
    const char* forty = "a-name-of-forty-characters-long-enough!!";
    EXPECT_EQ(table.add(forty), 1);
    EXPECT_STREQ(table.name(1), forty);
    EXPECT_EQ(nameSlotIndex(table, forty), 1);
    // The first 31 characters of the long name. A table that cut its names to that length would
    // find it at index 1.
    EXPECT_EQ(nameSlotIndex(table, "a-name-of-forty-characters-long"), -1);
    EXPECT_EQ(nameSlotIndex(table, "Brass"), 0);
    EXPECT_EQ(nameSlotIndex(table, "Bras"), -1);
    EXPECT_EQ(nameSlotIndex(table, "Brass2"), -1);
    EXPECT_EQ(table.add("Steel"), 2);
    EXPECT_EQ(table.add("More"), -1);  // full: no more names
    EXPECT_EQ(table.count(), 3);
    table.clear();
    EXPECT_EQ(nameSlotIndex(table, "Brass"), -1);

    // Slots set by index (the DXF reader's materials by layer): the first
    // empty slot ends the table, and a name found is the lowest slot's.
    MaterialNameTable byLayer(0);
    byLayer.set(2, "Red");
    // Slot 2 is filled, but slot 0 is still empty and ends the table at once, so "Red" is not
    // found either.
    EXPECT_EQ(byLayer.count(), 0);
    EXPECT_EQ(nameSlotIndex(byLayer, "Red"), -1);
    byLayer.set(0, "Red");
    byLayer.set(1, "Blue");
    // Filling slots 0 and 1 closes the gap, so slot 2, set earlier, now counts as well. "Red" is
    // then in slots 0 and 2, and the search gives 0 until that slot becomes "Green".
    EXPECT_EQ(byLayer.count(), 3);
    EXPECT_EQ(nameSlotIndex(byLayer, "Red"), 0);
    byLayer.set(0, "Green");
    EXPECT_EQ(nameSlotIndex(byLayer, "Red"), 2);
    byLayer.set(1, "");
    // The count falls to 1, so the "Red" still held in slot 2 lies past the end and is not found.
    EXPECT_EQ(byLayer.count(), 1);
    EXPECT_EQ(nameSlotIndex(byLayer, "Red"), -1);
}

TEST(ModelFile, ImportedNamesAreMadeUniqueWithTheDotRule)
{
    SceneX scene;
    // The taken names belong to materials, and the cases below still get a suffix: imported names
    // have to differ from those of materials too.
    addMaterial(scene, "Brass2", 1, 1, 1);
    addMaterial(scene, "Box", 1, 1, 1);
    struct Case {
        const char* name;
        bool dotRule;
        const char* expected;
    } cases[] = {
        {"Brass2", true, "Brass2.1"}, {"Brass2", false, "Brass2.1"}, {"Box", true, "Box.1"},
        {"Free", true, "Free"},       {"Free9", true, "Free9"},
    };
    for (const Case& c : cases) {
        // The name is changed in place, so it needs a writable buffer with room for the suffix;
        // the literal in the table could not be passed.
        char name[256];
        std::snprintf(name, sizeof name, "%s", c.name);
        makeImportNameUnique(&scene, name, c.dotRule);
        EXPECT_STREQ(name, c.expected) << c.name;
    }
}

TEST(ModelFile, BuildingDropsEmptyGroupsAndCentresThePivot)
{
    SceneX scene;
    GrowArray<NamedObject*> objects;
    // Where an import goes: the path that each object keeps as its file name, the node it is put
    // under, and the list that collects it.
    ImportTarget target{"/models/box.obj", scene.rootNode(), &objects};
    PolyMesh reading;
    addCube(reading, 0, Vec3(2, 4, 6), 2.0);
    // Two groups, 0 and 1. The cube's polygons are all in group 0, so group 1 exists but is empty.
    GroupedPolygons grouped(reading, 2);
    ImportBuild build;
    build.name = "Box";
    EXPECT_EQ(buildImportedObject(target, grouped, 1, build), nullptr);  // group 1 has nothing
    // A null result has to leave nothing behind, neither in the list nor in the scene.
    EXPECT_EQ(objects.count, 0);
    EXPECT_EQ(scene.objectCount(), 0);

    ObjectP* box = buildImportedObject(target, grouped, 0, build);
    ASSERT_NE(box, nullptr);
    // The same group built a second time meets its own name and becomes "Box.1", while origName()
    // keeps the name as it was asked for.
    ObjectP* again = buildImportedObject(target, grouped, 0, build);
    EXPECT_EQ(namesOf(objects), (std::vector<std::string>{"Box", "Box.1"}));
    EXPECT_STREQ(again->origName(), "Box");
    EXPECT_STREQ(box->fileName(), "/models/box.obj");
    Vec3 origin = box->localTransform().origin();
    // The cube starts at (2, 4, 6) with edge 2, so the middle of its bounds is (3, 5, 7), and that
    // is where the pivot goes.
    EXPECT_DOUBLE_EQ(origin.x, 3.0);
    EXPECT_DOUBLE_EQ(origin.y, 5.0);
    EXPECT_DOUBLE_EQ(origin.z, 7.0);
    // The matrix is kept: the vertices stay where they were in the world.
    Vec3 corner = box->worldMatrix().transformPoint(box->mesh(1)->vertex(0));
    EXPECT_NEAR(corner.x, 2.0, 1e-12);
    EXPECT_NEAR(corner.z, 6.0, 1e-12);
    EXPECT_GT(box->mesh(1)->normalCount(), 0);  // smoothed
}

TEST(ModelFile, SectionsAndTheirNames)
{
    PolyMesh mesh;
    // Added in the order 2, 0, 7, but the sections come back sorted by group.
    addFace(mesh, 2, {0, 1, 2});
    addFace(mesh, 0, {0, 1, 2});
    addFace(mesh, 7, {0, 1, 2});  // beyond the slots: no section
    EXPECT_EQ(exportSections(mesh), (std::vector<int32_t>{0, 2}));
    PolyMesh loose;
    addFace(loose, -1, {0, 1, 2});
    // Polygons without a group still have to be exported: they make one section numbered -1.
    EXPECT_EQ(exportSections(loose), (std::vector<int32_t>{-1}));
    PolyMesh lines;
    int32_t v[2] = {0, 1};
    lines.addPolygon(kMeshLine, 0, 2, v, 0, nullptr, 0, nullptr);
    // Lines have no faces to export and give no section, not even for group 0.
    EXPECT_TRUE(exportSections(lines).empty());

    struct Case {
        SectionNaming naming;
        // Both count from 0, with -1 for none, and appear in names plus one: frame 2 and group 2
        // give "Frm3" and "Section 3".
        int32_t frame, group;
        const char* expected;
    } cases[] = {
        {SectionNaming::kC4D, 2, 2, "Logo-Frm3-Section 3"}, {SectionNaming::kC4D, -1, 0, "Logo-Section 1"},
        {SectionNaming::kDXF, -1, 1, "Logo-Sec 2"},         {SectionNaming::kLWO, -1, -1, "Lumo Export"},
        {SectionNaming::kDXF, 2, -1, "Lumo Export-Frm3"},   {SectionNaming::kOBJ, -1, -1, "Logo"},
        {SectionNaming::kOBJ, 4, -1, "Logo-Frame 5"},       {SectionNaming::kOBJ, 0, 5, "Logo-Frm1-Section 6"},
    };
    // The formats differ in their wording. DXF shortens "Section" to "Sec"; OBJ writes "Frame 5"
    // when there is no section but "Frm1" when there is one. Without a group, LWO and DXF use a
    // fixed name, while OBJ keeps the object's.
    for (const Case& c : cases)
        EXPECT_EQ(exportSectionName(c.naming, "Logo", c.frame, c.group), c.expected);
}

namespace {

// Replaces the default rule for framed objects, so that a plain ObjectP can be walked as one. Six
// characters are compared, so any name that starts with "Framed" passes.
bool framedByName(ObjectBase* object)
{
    return std::strncmp(object->name(), "Framed", 6) == 0;
}

}  // namespace

TEST(ModelFile, FramedObjectsAreWalkedOncePerFrameAndTheFrameIsRestored)
{
    SceneX scene;
    auto* framed = new ObjectP(&scene, "Framed");
    auto* plain = new ObjectP(&scene, "Plain");
    addCube(framed->storedMesh());
    addCube(plain->storedMesh());
    setFramedObjectTest(framedByName);
    ProfileM::setFrameLimit(30);
    // Frame 7 is neither the first nor the last of the 30, so a walk that left the frame at either
    // end would be noticed.
    ProfileM::setCurrentFrame(7);
    std::vector<int32_t> seen;
    std::vector<int32_t> profileFrames;
    walkExportObjects(listOf({framed, plain}), 1, [&](const ExportItem& item) {
        seen.push_back(item.frame);
        profileFrames.push_back(ProfileM::currentFrame());
        return 0;
    });
    // 30 visits for the framed object and one for the plain one, in the order of the list.
    ASSERT_EQ(seen.size(), 31u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[29], 29);
    // The walk moves the profiles' own current frame along with item.frame, so a mesh asked for
    // during a visit can be that frame's.
    EXPECT_EQ(profileFrames[29], 29);
    // An object without frames is visited once, with -1 in place of a frame number.
    EXPECT_EQ(seen[30], -1);
    EXPECT_EQ(ProfileM::currentFrame(), 7);

    // A writer that throws in the middle leaves the frame as it was too.
    EXPECT_THROW(walkExportObjects(listOf({framed}), 1,
                                   [&](const ExportItem& item) -> int {
                                       // By now the walk has set the profiles to frame 3, so
                                       // getting 7 back afterwards depends on clean-up that also
                                       // runs when an exception passes through.
                                       if (item.frame == 3)
                                           throw std::runtime_error("stop");
                                       return 0;
                                   }),
                 std::runtime_error);
    EXPECT_EQ(ProfileM::currentFrame(), 7);
    // The test function is shared by the whole program; null brings back the default rule for the
    // tests that follow.
    setFramedObjectTest(nullptr);
}

TEST(ModelFile, OnlyExtrudedObjectsWithAProfileSequenceFaceAreFramedByDefault)
{
    SceneX scene;
    // setFace() takes a profile by its name, so both profiles are put in the scene before the
    // objects that use them.
    new ProfileM(&scene, "Sequence");
    new ProfileI(&scene, "Outline");
    auto* sequenced = new ObjectX(&scene, "Sequenced");
    auto* outlined = new ObjectX(&scene, "Outlined");
    auto* bare = new ObjectX(&scene, "Bare");
    auto* polygons = new ObjectP(&scene, "Polygons");
    sequenced->setFace("Sequence");
    outlined->setFace("Outline");
    // Three conditions have to meet: an ObjectX, a face set, and that face a ProfileM. The other
    // objects miss one each: the outline is a ProfileI, one has no face, and the last is not
    // extruded.
    EXPECT_TRUE(isFramedObject(sequenced));
    EXPECT_FALSE(isFramedObject(outlined));
    EXPECT_FALSE(isFramedObject(bare));
    EXPECT_FALSE(isFramedObject(polygons));

    setFramedObjectTest(framedByName);
    // A function that was set replaces the default rule and is not added to it: "Sequenced" has
    // the right face but not the name.
    EXPECT_FALSE(isFramedObject(sequenced));
    setFramedObjectTest(nullptr);
    EXPECT_TRUE(isFramedObject(sequenced));
}

TEST(ModelFile, SectionMaterialsComeFromEveryObjectsSlots)
{
    SceneX scene;
    MaterialX* gold = addMaterial(scene, "Gold", 1.0f, 0.8f, 0.0f);
    auto* extruded = new ExtrudedStandIn(&scene, "Logo");
    auto* plain = new ObjectP(&scene, "Plain");
    extruded->setSlotMaterial(2, "Gold", 1);
    plain->setSlotMaterial(2, "Gold", 1);
    EXPECT_EQ(sectionMaterial(extruded, 2), gold);
    // Polygons without a group have no slot, so there is no material to give, for either kind of
    // object.
    EXPECT_EQ(sectionMaterial(extruded, -1), nullptr);
    EXPECT_EQ(sectionMaterial(plain, 2), gold);
    EXPECT_EQ(sectionMaterial(plain, -1), nullptr);
    // A section without a material still needs a colour to write; its green is 0.5.
    EXPECT_FLOAT_EQ(sectionColour(nullptr).g, 0.5f);
    EXPECT_FLOAT_EQ(sectionColour(gold).g, 0.8f);

    // The writers' table lists a material once, in order of first use.
    addMaterial(scene, "defaultMtl", 1, 1, 1);
    MaterialNameTable table(20);
    collectSlotMaterials(listOf({extruded, plain}), table, false);
    // Both objects use "Gold" and it is listed once. "defaultMtl" was made after it but comes
    // first, since the order is that of the slots walked, where unset ones show the default, and
    // not that of the scene.
    ASSERT_EQ(table.count(), 2);
    EXPECT_STREQ(table.name(0), "defaultMtl");
    EXPECT_STREQ(table.name(1), "Gold");
}
