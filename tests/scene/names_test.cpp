// Object names: cleaning, unique names, renames that references follow, and
// the naming modes of copies into a scene.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/named_object.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeItem;

// Cleaning happens in place and never changes the length: each byte outside printable ASCII, and
// each backslash or double quote, turns into one underscore. So "\x01\x1f" gives two underscores,
// while spaces, dots, dashes, brackets and the tilde stay.
TEST(CleanObjectName, ReplacesUnsafeBytesOnly)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Cube 1.2_x-(y)~", "Cube 1.2_x-(y)~"},
        {"a\tb", "a_b"},
        {"a\x7f" "b", "a_b"},
        {"caf\xe9", "caf_"},
        {"back\\slash", "back_slash"},
        {"say \"hi\"", "say _hi_"},
        {"\x01\x1f", "__"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        cleanObjectName(buffer);
        EXPECT_STREQ(c.out, buffer) << c.in;
    }
}

// A result is built from the base name, which is the input without a trailing dot and number, plus
// the lowest free number from 1. "Cube.7" gives "Cube.1" although "Cube.7" itself is free. Digits
// with no dot before them belong to the base, so "Cube12" gives "Cube12.1". An empty base gets the
// bare number.
TEST(MakeNameUnique, FollowsTheNumberingRules)
{
    SceneX scene;
    for (const char* n : {"Light", "Light.1", "Cube", "Cube12", "Ref", "7"})
        new FakeItem(&scene, "MaterialX", kKindMaterial, n);
    // Only referred to, held by nothing: still taken.
    NameHandle reference(scene.nameRegistry(), "Ref.1");

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Light", "Light.2"}, {"Light.1", "Light.2"}, {"Cube", "Cube.1"},   {"Cube.7", "Cube.1"},
        {"Cube12", "Cube12.1"}, {"", "1"},          {"Ref", "Ref.2"},       {"7", "7.1"},
    };
    // The results do not affect one another, because makeNameUnique only edits the buffer and
    // registers nothing: "Light" and "Light.1" both end as "Light.2" in the same scene.
    for (const Case& c : cases) {
        char buffer[256];
        std::strcpy(buffer, c.in);
        scene.makeNameUnique(buffer);
        EXPECT_STREQ(c.out, buffer) << '"' << c.in << '"';
    }
}

TEST(MakeNameUnique, AlsoAvoidsTheOtherSceneAndKeepsLongNamesInBounds)
{
    SceneX scene, other;
    new FakeItem(&scene, "MaterialX", kKindMaterial, "Box");
    new FakeItem(&other, "MaterialX", kKindMaterial, "Box.1");
    char buffer[256] = "Box";
    // "Box.1" is free in scene but taken in other, so the first number free in both is 2.
    scene.uniqueName(buffer, &other);
    EXPECT_STREQ("Box.2", buffer);

    // With its terminator this name fills the 256-byte buffer exactly. There is no room to append
    // ".1", so the suffix has to overwrite the last two letters, at offsets 253 and 254.
    std::string longName(255, 'n');
    new FakeItem(&scene, "MaterialX", kKindMaterial, longName.c_str());
    std::strcpy(buffer, longName.c_str());
    scene.makeNameUnique(buffer);
    EXPECT_EQ(255u, std::strlen(buffer));
    EXPECT_EQ(".1", std::string(buffer).substr(253));
    EXPECT_FALSE(scene.nameRegistry().contains(buffer));
}

// The parent is held by name through the registry. Renaming the holder renames the shared entry,
// so member keeps its parent and its handle reads the new, cleaned name.
TEST(SetName, CleansAndRenamesSoThatReferencesFollow)
{
    SceneX scene;
    Group* group = new Group(&scene, "Walls");
    Group* member = new Group(&scene, "Brick");
    ASSERT_EQ(0, member->setParentByName("Walls"));

    group->setName("Outer\tWalls");
    EXPECT_STREQ("Outer_Walls", group->name());
    EXPECT_EQ(group, member->parent());
    EXPECT_STREQ("Outer_Walls", member->parentHandle().name());
    EXPECT_EQ(group, scene.findGroup("Outer_Walls"));
    EXPECT_EQ(nullptr, scene.findGroup("Walls"));

    // The same name again changes nothing: no new entry, same holder.
    RegEntry* before = scene.nameRegistry().find("Outer_Walls");
    // The name is already taken here, but by the group itself, so it must not be treated as a
    // clash or given a new entry.
    group->setName("Outer_Walls");
    EXPECT_EQ(before, scene.nameRegistry().find("Outer_Walls"));
    EXPECT_EQ(group, scene.findGroup("Outer_Walls"));
}

TEST(SetName, AnObjectThatLostItsNameRenamesOnlyItself)
{
    SceneX source, target;
    FakeItem* original = new FakeItem(&source, "MaterialX", kKindMaterial, "Steel");
    FakeItem* displaced = new FakeItem(&target, "MaterialX", kKindMaterial, "Steel");
    NameHandle reference(target.nameRegistry(), "Steel");
    // From here displaced still carries the text "Steel", but the registry entry, and with it
    // reference, leads to copy.
    FakeItem* copy = new FakeItem(&target, *original, kNamingKeep);  // takes "Steel"

    // Since displaced no longer holds the entry, its rename must make a new one. Renaming the
    // "Steel" entry instead would drag copy and reference along to "Iron".
    displaced->setName("Iron");
    EXPECT_STREQ("Iron", displaced->name());
    EXPECT_EQ(displaced, target.findByName("Iron"));
    EXPECT_STREQ("Steel", copy->name());
    EXPECT_EQ(copy, target.findByName("Steel"));
    EXPECT_EQ(copy, reference.value());
}

TEST(CopyNaming, ModesDecideNameAndList)
{
    struct Case {
        int32_t mode;
        bool nameTaken;
        const char* expectedName;
        bool inList;
        bool holdsName;
    } cases[] = {
        {kNamingUnique, true, "Steel.1", true, true},
        {kNamingUniqueNamesOnly, true, "Steel.1", true, true},
        {kNamingUnique, false, "Steel", true, true},
        {kNamingKeep, true, "Steel", true, true},  // beside the holder it displaced
        {kNamingKeepRestore, false, "Steel", true, true},
        {9, false, "Steel", false, false},
    };
    for (const Case& c : cases) {
        SceneX source, target;
        FakeItem* original = new FakeItem(&source, "MaterialX", kKindMaterial, "Steel");
        // Cleared on the source so that the checks below can tell that the copy takes over the
        // source's byte.
        original->persistent = 0;
        FakeItem* holder = c.nameTaken ? new FakeItem(&target, "MaterialX", kKindMaterial, "Steel") : nullptr;

        FakeItem* copy = new FakeItem(&target, *original, c.mode);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.nameTaken ? " taken" : " free"));
        EXPECT_STREQ(c.expectedName, copy->name());
        EXPECT_EQ(0, copy->persistent);
        EXPECT_EQ(0, copy->mark);
        bool listed = false;
        for (int32_t i = 0; i < target.materialCount(); ++i)
            listed = listed || target.material(i) == copy;
        EXPECT_EQ(c.inList, listed);
        EXPECT_EQ(c.holdsName, target.findByName(c.expectedName) == copy);
        if (holder && c.mode == kNamingKeep) {
            // The displaced holder stays listed; destroying it must not unbind the copy.
            EXPECT_EQ(2, target.materialCount());
            delete holder;
            EXPECT_EQ(copy, target.findByName("Steel"));
        }
        // Mode 9 gives the copy its name text but neither a list place nor the registry entry. The
        // test therefore destroys such a copy itself, while target still exists; listed copies are
        // left to the scene.
        if (!listed)
            delete copy;
    }
}
