// Materials: the written lines, channels switched by values and flags, the
// style words, the hidden-line fill companion, the renderer's request bits,
// copies by naming mode, the swatch comparison and the missing-map checks.

#include "scene/material.h"

#include <gtest/gtest.h>

#include <string>

#include "render/records/triangle_ref.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "tests/scene/image_map_fixtures.h"
#include "tests/scene/scene_fixtures.h"

namespace {

using fixtures::afterNameLine;
using fixtures::keywordLines;
using fixtures::readKeywordLines;

using fixtures::addMap;

const char* const kDefaultLines =
    " name \"m\"\n\n"
    " ambient 0.150000 0.150000 0.150000\n"
    " diffuse 0.800000 0.800000 0.800000\n"
    " specular 80.000000 0.200000\n"
    " transparency 0.000000\n"
    " style \"STANDARD\"\n"
    " ambientFlag 0\n diffuseFlag 1\n specularFlag 1\n transparencyFlag 1\n colorMapFlag 0\n"
    " specularMapFlag 0\n reflectionMapFlag 0\n transparencyMapFlag 0\n bumpMapFlag 0\n"
    " lineWidth 1.000000\n lineWidth2 1.000000\n respondToLighting 1\n useHiddenFillMaterial 0\n"
    " hiddenFillColor 1.000000 1.000000 1.000000 1.000000\n thickenSilhouette 1\n";

TEST(MaterialX, ANewMaterialWritesTheDefaults)
{
    SceneX scene;
    MaterialX m(&scene, "m");
    EXPECT_EQ(keywordLines(m), kDefaultLines);
    EXPECT_EQ(m.ambient().a, 1.0f);
    EXPECT_EQ(m.halfLineWidth(), 0.5);
    EXPECT_EQ(m.lightingOn, 1);
    EXPECT_EQ(m.prepare(), 0);  // the transparency channel is on
    m.channelFlags &= ~kChannelTransparency;
    EXPECT_EQ(m.prepare(), 1);
}

TEST(MaterialX, EveryWrittenFieldReadsBackEqual)
{
    SceneX scene;
    addMap(scene, "colour \"a\"", "/a.tga");
    addMap(scene, "spec", "/s.tga");
    addMap(scene, "see", "/t.tga");
    addMap(scene, "mirror", "/r.tga");
    addMap(scene, "bumps", "/b.tga");
    MaterialX m(&scene, "m");
    m.setAmbient(ColorRGBA(0.1f, 0.2f, 0.3f, 0.0f));
    m.setDiffuse(ColorRGBA(0.4f, 0.5f, 0.6f, 1.0f));
    m.setSpecular(12.5, 0.75);
    m.setTransparency(0.25);
    m.setReflectivity(0.4);
    m.setColorMap("colour \"a\"");
    m.setSpecularMap("spec");
    m.setTransparencyMap("see");
    m.setReflectionMap("mirror");
    m.setBumpMap("bumps");
    m.setBumpAmount(1.5);
    m.style = SHADOW_CATCHER;
    m.channelFlags = kChannelAmbient | kChannelColorMap | kChannelBumpMap | kChannelSpecularMap;
    m.setLineWidth(3);
    m.setLineWidth2(0.5);
    m.setRespondToLighting(0);
    m.setUseHiddenFillMaterial(1);
    m.setHiddenFillColor(ColorRGBA(0.9f, 0.8f, 0.7f, 0.5f));
    m.setThickenSilhouette(0);
    std::string text = keywordLines(m);
    EXPECT_NE(text.find(" colorMap \"colour \\\"a\\\"\"\n specularMap \"spec\"\n transparencyMap \"see\"\n"
                        " reflectionMap \"mirror\"\n reflectivity 0.400000\n bumpMap \"bumps\" 1.500000\n"
                        " style \"SHADOW_CATCHER\"\n"),
              std::string::npos)
        << text;

    MaterialX back(&scene, "other");
    ASSERT_EQ(readKeywordLines(back, afterNameLine(text)), 0);
    EXPECT_EQ(afterNameLine(keywordLines(back)), afterNameLine(text));
    EXPECT_EQ(back.channelFlags, m.channelFlags);
    EXPECT_EQ(back.halfLineWidth2(), 0.25);
    EXPECT_EQ(back.bumpMap(), m.bumpMap());
    EXPECT_TRUE(back.materialEquals(m));
}

TEST(MaterialX, ValueKeywordsTurnChannelsOnAndLaterFlagLinesWin)
{
    SceneX scene;
    addMap(scene, "cm", "/c.tga");
    MaterialX m(&scene, "m");
    m.channelFlags = 0;
    ASSERT_EQ(readKeywordLines(m, "ambient 0.5 0.5 0.5 diffuse 0.1 0.2 0.3 specular 10 0.5 transparency 0.5 "
                      "colorMap \"cm\" bumpMap \"bb\" 2 specularMap \"sm\" transparencyMap \"tm\" "
                      "reflectionMap \"rm\""),
              0);
    EXPECT_EQ(m.channelFlags, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x400);
    ASSERT_EQ(readKeywordLines(m, "colorMapFlag 0 specularFlag 0 bumpMapFlag 0 ambientFlag 3"), 0);
    EXPECT_EQ(m.channelFlags, 0x1 | 0x2 | 0x8 | 0x20 | 0x40 | 0x400);
    // The slot stays bound with its channel off.
    EXPECT_NE(m.colorMap(), nullptr);
    // The ambient alpha is 0 after reading, the diffuse alpha 1.
    EXPECT_EQ(m.ambient().a, 0.0f);
    EXPECT_EQ(m.diffuse().a, 1.0f);
    // Reflectivity is written only after a reflection map, so it is lost without one.
    m.setReflectivity(0.4);
    EXPECT_EQ(keywordLines(m).find("reflectivity"), std::string::npos);
    // Setting a slot to null clears its channel.
    m.setColorMap(nullptr);
    m.setReflectionMap(nullptr);
    EXPECT_EQ(m.channelFlags & (kChannelColorMap | kChannelReflectionMap), 0);
}

// A slot answers only the image map of its name: a name that another kind of
// object holds gives no map, and a map whose image-file name another kind of
// object holds gives no file.
TEST(MaterialX, SlotsNamingAnotherKindOfObjectResolveToNothing)
{
    SceneX scene;
    MaterialX other(&scene, "other");
    MaterialX m(&scene, "m");
    m.setColorMap("other");
    EXPECT_EQ(m.colorMap(), nullptr);
    auto* map = new ImageMap(&scene, "cm");
    map->setImageFileName("m");
    m.setColorMap("cm");
    EXPECT_EQ(m.colorMap(), map);
    EXPECT_EQ(map->imageFile(), nullptr);
}

TEST(MaterialX, StyleWordsAreCaseSensitive)
{
    SceneX scene;
    MaterialX m(&scene, "m");
    const struct {
        const char* word;
        int32_t style;
    } cases[] = {{"STANDARD", STANDARD},   {"ABSOLUTE", ABSOLUTE},       {"CARTOON", CARTOON},
                 {"MATTE", MATTE},         {"SHADOW_CATCHER", SHADOW_CATCHER}, {"WIREFRAME", WIREFRAME},
                 {"HIDDENLINE", HIDDENLINE}, {"Cartoon", STANDARD},      {"GRID_WIREFRAME", STANDARD}};
    for (const auto& c : cases) {
        m.style = MATTE;
        ASSERT_EQ(readKeywordLines(m, std::string("style \"") + c.word + "\""), 0);
        EXPECT_EQ(m.style, c.style) << c.word;
    }
    // The grid styles write no style line.
    m.style = GRID_SOLID_WITH_LINES;
    EXPECT_EQ(keywordLines(m).find("style"), std::string::npos);
}

TEST(MaterialX, RequestBitsFollowChannelsAndStyle)
{
    SceneX scene;
    MaterialX m(&scene, "m");
    const struct {
        int32_t flags, style, bits;
    } cases[] = {
        {0x2, STANDARD, 0},        {0x10, STANDARD, 1},         {0x40, STANDARD, 1},
        {0x400, STANDARD, 1},      {0x80, STANDARD, 3},         {0x10 | 0x80, STANDARD, 3},
        {0x20, STANDARD, 4},       {0x10 | 0x20, STANDARD, 5},  {0x2, GRID_WIREFRAME, 1},
        {0x80, GRID_SOLID_WITH_LINES, 3}, {0x80 | 0x20, GRID_HIDDENLINE, 7}, {0x2, HIDDENLINE, 0},
    };
    for (const auto& c : cases) {
        m.channelFlags = c.flags;
        m.style = c.style;
        TriangleRef t;
        t.requestBits = 99;
        m.requirements(t);
        EXPECT_EQ(t.requestBits, c.bits) << std::hex << c.flags << " style " << c.style;
    }
}

TEST(MaterialX, TheFillCompanionLivesWhileAsked)
{
    SceneX scene;
    auto* m = new MaterialX(&scene, "lines");
    EXPECT_EQ(m->hiddenFillMaterial(), nullptr);  // not HIDDENLINE
    m->style = HIDDENLINE;
    EXPECT_EQ(m->hiddenFillMaterial(), nullptr);  // no hidden fill wanted
    m->setUseHiddenFillMaterial(1);
    m->setHiddenFillColor(ColorRGBA(0.2f, 0.4f, 0.6f, 0.9f));
    MaterialX* fill = m->hiddenFillMaterial();
    ASSERT_NE(fill, nullptr);
    EXPECT_STREQ(fill->name(), "lines_fill_KESTRINE");
    EXPECT_EQ(fill->style, ABSOLUTE);
    EXPECT_EQ(fill->diffuse(), ColorRGBA(0.2f, 0.4f, 0.6f, 0.0f));
    EXPECT_EQ(fill->scene(), &scene);
    EXPECT_EQ(m->hiddenFillMaterial(), fill);
    EXPECT_EQ(scene.materialCount(), 2);

    // A new fill colour destroys it; the next request builds it in the new colour.
    m->setHiddenFillColor(ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(scene.materialCount(), 1);
    fill = m->hiddenFillMaterial();
    EXPECT_EQ(fill->diffuse(), ColorRGBA(1, 0, 0, 0));

    // assign destroys it as well; a merge keeps it and the fill settings.
    MaterialX other(&scene, "other");
    other.style = HIDDENLINE;
    m->mergeFrom(other);
    EXPECT_EQ(scene.findMaterial("lines_fill_KESTRINE"), fill);
    EXPECT_EQ(m->useHiddenFillMaterial, 1);
    EXPECT_EQ(m->hiddenFillColor(), ColorRGBA(1, 0, 0, 1));
    m->assign(other);
    EXPECT_EQ(scene.findMaterial("lines_fill_KESTRINE"), nullptr);
    EXPECT_EQ(m->useHiddenFillMaterial, 0);

    // The destructor takes it along.
    m->setUseHiddenFillMaterial(1);
    m->style = HIDDENLINE;
    ASSERT_NE(m->hiddenFillMaterial(), nullptr);
    delete m;
    EXPECT_EQ(scene.materialCount(), 1);  // "other" only

    // A name of 255 characters gets a cut companion name that still fits.
    auto* longName = new MaterialX(&scene, std::string(255, 'n').c_str());
    longName->style = HIDDENLINE;
    longName->setUseHiddenFillMaterial(1);
    ASSERT_NE(longName->hiddenFillMaterial(), nullptr);
    EXPECT_EQ(std::string(longName->hiddenFillMaterial()->name()).size(), 255u);
}

TEST(MaterialX, CopiesHandleMapsByNamingMode)
{
    struct Case {
        int32_t mode;
        const char* slotName;     // what the copy's colour map slot names
        const char* targetPath;   // the path of the target's own "cm" afterwards
        int32_t targetMaps;
    } cases[] = {
        {kNamingKeep, "cm", "/source.tga", 1},            // overwritten
        {kNamingUnique, "cm", "/target.tga", 1},          // reused untouched
        {kNamingUniqueNewCopies, "cm.1", "/target.tga", 2},  // a second map
    };
    for (const Case& c : cases) {
        SceneX source, target;
        addMap(source, "cm", "/source.tga")->setDomain(0, 0, 0.5, 0.5);
        addMap(target, "cm", "/target.tga");
        MaterialX m(&source, "m");
        m.setColorMap("cm");
        m.setHiddenFillColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        m.lightingOn = 0;
        m.warpOptions[2] = 1;
        m.shading.lineLayout = 2;
        MaterialX copy(&target, m, c.mode);
        ASSERT_NE(copy.colorMap(), nullptr) << c.mode;
        EXPECT_STREQ(copy.colorMap()->name(), c.slotName) << c.mode;
        auto* own = static_cast<ImageMap*>(target.findImageMap("cm"));
        EXPECT_STREQ(own->imageFilePath(), c.targetPath) << c.mode;
        EXPECT_EQ(target.imageMapCount(), c.targetMaps) << c.mode;
        EXPECT_EQ(copy.lightingOn, 0);
        EXPECT_EQ(copy.warpOptions[2], 1);
        EXPECT_EQ(copy.hiddenFillColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(copy.shading.lineLayout, 0);  // the shading block is not copied
    }
    // Mode 5 takes the source's handles as they are.
    SceneX source, target;
    ImageMap* cm = addMap(source, "cm", "/source.tga");
    MaterialX m(&source, "m");
    m.setColorMap("cm");
    MaterialX five(&target, m, kNamingUniqueNamesOnly);
    EXPECT_EQ(five.colorMap(), cm);
    EXPECT_EQ(target.imageMapCount(), 0);
    // Without a map of that name every mode but 5 copies the map over.
    MaterialX fresh(&target, m, kNamingUnique);
    ASSERT_NE(fresh.colorMap(), nullptr);
    EXPECT_EQ(fresh.colorMap()->scene(), &target);
    EXPECT_STREQ(fresh.colorMap()->imageFilePath(), "/source.tga");
    // A copy in the same scene under a new name shares the maps.
    MaterialX twin(&source, "twin", m);
    EXPECT_EQ(twin.colorMap(), cm);
}

TEST(MaterialX, AModeZeroCopyNeverTakesAnotherKindForAMap)
{
    SceneX source, target;
    addMap(source, "cm", "/source.tga");
    MaterialX m(&source, "m");
    m.setColorMap("cm");
    new MaterialX(&target, "cm");  // "cm" names a material in the target
    MaterialX copy(&target, m, kNamingKeep);
    ASSERT_NE(copy.colorMap(), nullptr);
    EXPECT_STREQ(copy.colorMap()->name(), "cm.1");
    MaterialX assigned(&target, "assigned");
    assigned.assign(m);
    ASSERT_NE(assigned.colorMap(), nullptr);
    EXPECT_STREQ(assigned.colorMap()->imageFilePath(), "/source.tga");

    SceneX empty;
    NameHandle reserved(empty.nameRegistry(), "cm");  // the name, bound to nothing
    MaterialX third(&empty, m, kNamingKeep);
    ASSERT_NE(third.colorMap(), nullptr);
    EXPECT_STREQ(third.colorMap()->name(), "cm");
}

TEST(MaterialX, AssignAndMergeTreatExistingMapsApart)
{
    SceneX source, target;
    addMap(source, "cm", "/source.tga")->setDomain(0, 0, 0.5, 0.5);
    ImageMap* theirs = addMap(target, "cm", "/target.tga");
    MaterialX m(&source, "m");
    m.setColorMap("cm");
    m.shading.lineLayout = 3;
    m.setDiffuse(ColorRGBA(1, 0, 0, 1));

    MaterialX merged(&target, "merged");
    merged.mergeFrom(m);
    EXPECT_EQ(merged.colorMap(), theirs);
    EXPECT_EQ(theirs->uScale, 1.0);  // left untouched
    EXPECT_EQ(merged.shading.lineLayout, 3);
    EXPECT_EQ(merged.diffuse(), ColorRGBA(1, 0, 0, 1));

    MaterialX assigned(&target, "assigned");
    assigned.assign(m);
    EXPECT_EQ(assigned.colorMap(), theirs);
    EXPECT_EQ(theirs->uScale, 2.0);  // takes the source map's settings
    EXPECT_EQ(assigned.shading.lineLayout, 3);

    // An unbound slot of the other unbinds this one.
    MaterialX plain(&source, "plain");
    assigned.assign(plain);
    EXPECT_EQ(assigned.colorMap(), nullptr);
}

TEST(MaterialX, EqualityIsWithinTolerances)
{
    SceneX scene;
    addMap(scene, "a", "/one/wood.tga");
    addMap(scene, "b", "C:\\two\\wood.tga");
    addMap(scene, "c", "/two/Wood.tga");
    MaterialX x(&scene, "x"), y(&scene, "y");
    EXPECT_TRUE(x.materialEquals(y));
    y.setDiffuse(ColorRGBA(0.8009f, 0.8f, 0.8f, 1));
    EXPECT_TRUE(x.materialEquals(y));
    y.setDiffuse(ColorRGBA(0.802f, 0.8f, 0.8f, 1));
    EXPECT_FALSE(x.materialEquals(y));
    y.setDiffuse(x.diffuse());

    // Line widths, hidden-line settings, lighting bytes and the secondary colour play no part.
    y.setLineWidth(7);
    y.setHiddenFillColor(ColorRGBA(0, 0, 0, 0));
    y.lightingOn = 0;
    y.setSecondaryColor(ColorRGBA(1, 1, 1, 1));
    EXPECT_TRUE(x.materialEquals(y));
    y.style = MATTE;
    EXPECT_FALSE(x.materialEquals(y));
    y.style = STANDARD;

    // Maps compare by file name, whatever the folder and separator.
    x.setColorMap("a");
    EXPECT_FALSE(x.materialEquals(y));
    y.setColorMap("b");
    EXPECT_TRUE(x.materialEquals(y));
    y.setColorMap("c");
    EXPECT_FALSE(x.materialEquals(y));

    // A material read from a file has ambient alpha 0: not equal to a new one.
    MaterialX fresh(&scene, "fresh"), readBack(&scene, "read");
    ASSERT_EQ(readKeywordLines(readBack, afterNameLine(keywordLines(fresh))), 0);
    EXPECT_FALSE(fresh.materialEquals(readBack));
}

TEST(MaterialX, MissingMapsCountOnlyWhereTheirChannelIsUsed)
{
    SceneX scene;
    ImageMap* cm = addMap(scene, "cm", "/c.tga");
    ImageMap* bm = addMap(scene, "bm", "/b.tga");
    cm->imageFile()->setMissing(1);
    MaterialX m(&scene, "m");
    m.setColorMap("cm");
    m.setBumpMap("bm");
    m.channelFlags = kChannelDiffuse | kChannelBumpMap;
    EXPECT_FALSE(m.hasMissingMap());  // colorMap is off
    m.channelFlags |= kChannelColorMap;
    EXPECT_TRUE(m.hasMissingMap());
    m.channelFlags &= ~kChannelDiffuse;
    EXPECT_FALSE(m.hasMissingMap());  // the colour map needs ambient or diffuse
    m.channelFlags |= kChannelAmbient;
    GrowArray<ImageFile*> files;
    m.collectMissingMaps(files);
    ASSERT_EQ(files.count, 1);
    EXPECT_EQ(files[0], cm->imageFile());

    // A slot in use that names no map, or a map without file, is missing too.
    cm->imageFile()->setMissing(0);
    m.channelFlags |= kChannelReflectionMap;
    EXPECT_TRUE(m.hasMissingMap());
    m.channelFlags &= ~kChannelReflectionMap;
    bm->setImageFileName("nothing");
    EXPECT_TRUE(m.hasMissingMap());
    files.count = 0;
    m.collectMissingMaps(files);
    EXPECT_EQ(files.count, 0);
}

TEST(MaterialX, StrippingSpecularMapAndStyle)
{
    SceneX scene;
    addMap(scene, "sm", "/s.tga");
    MaterialX m(&scene, "m");
    EXPECT_FALSE(m.stripSpecularMapAndStyle(1));
    m.style = CARTOON;
    EXPECT_TRUE(m.stripSpecularMapAndStyle(0));
    EXPECT_EQ(m.style, CARTOON);
    m.setSpecularMap("sm");
    m.channelFlags |= kChannelSpecularMap;
    EXPECT_TRUE(m.stripSpecularMapAndStyle(1));
    EXPECT_EQ(m.style, STANDARD);
    EXPECT_EQ(m.specularMap(), nullptr);
    EXPECT_NE(m.channelFlags & kChannelSpecularMap, 0);  // the channel stays
}

TEST(MaterialX, MarkingReachesMapsAndFilesButNotTheCompanion)
{
    SceneX scene;
    ImageMap* cm = addMap(scene, "cm", "/c.tga");
    addMap(scene, "unused", "/u.tga");
    auto* m = new MaterialX(&scene, "m");
    m->setColorMap("cm");
    m->style = HIDDENLINE;
    m->setUseHiddenFillMaterial(1);
    m->hiddenFillMaterial();
    m->keepFlag = 1;
    scene.purgeUnused(0);
    EXPECT_EQ(scene.findImageMap("cm"), cm);
    EXPECT_NE(scene.findImageFile("cm-file"), nullptr);
    EXPECT_EQ(scene.findImageMap("unused"), nullptr);
    EXPECT_EQ(scene.findMaterial("m_fill_KESTRINE"), nullptr);
    // The next request builds it again.
    EXPECT_NE(m->hiddenFillMaterial(), nullptr);
}

}  // namespace
