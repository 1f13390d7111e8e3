/*
 * Drives the light and lighting style swatch libraries of an open document, from making swatches
 * through saving, reloading, applying and drawing them. The round-trip tests build lights in a
 * scene of their own, put swatches of them in a bin, save, replace the document with a fresh one
 * and load, so that what is compared afterwards has come from the files. The other tests work on
 * the current scene's lights, matched by index with those of a stash or a style. Lights are made
 * from a single red value, which gives each a recognisable colour, intensity and position.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/scene_manager.h"
#include "document_fixtures.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"

using document_fixtures::binCells;
using document_fixtures::OpenDocumentTest;
using document_fixtures::readFile;
namespace fs = std::filesystem;

namespace {

// Everything that varies comes from red: 0.2 gives the colour (0.2, 0.8, 0.5), intensity 0.7 and
// the eye at (20, 50, 200), so lights with different reds cannot pass for one another. Keep red
// within 0 to 1, or a colour channel leaves that range. The flag stored is "disabled", hence the
// negation.
LightX* addLight(SceneX& scene, const char* name, float red, bool enabled = true)
{
    auto* light = new LightX(&scene, name);
    light->setType(LightX::DIRECTIONAL);
    light->setColor(ColorRGBA(red, 1.0f - red, 0.5f, 1.0f));
    light->setIntensity(0.5 + red);
    light->setEye(Vec3(100.0 * red, 50.0, 200.0));
    light->setFlags(!enabled, TransformNode::kDisabled);
    return light;
}

// The cast is unchecked, so i must be below the scene's lightCount().
LightX* lightOf(SceneX& scene, int32_t i)
{
    return static_cast<LightX*>(scene.light(i));
}

// The accessors go through document on every call and so follow it to the new one after reopen().
// A reference or swatch pointer kept from before does not.
class LightLibraries : public OpenDocumentTest {
protected:
    LumoSceneManager& manager() { return *document->sceneManager; }
    LumoLightManager& lights() { return *document->lightManager; }
    LumoLightingStyleManager& lighting() { return *document->lightingStyleManager; }
    SceneX& lightBin() { return *manager().lightBinScene; }
    // The index inside such a folder repeats the folder's name after an underscore, as in "Light
    // Swatches/_Light Swatches.idx".
    fs::path folder(const char* kind) const { return documentsFolder("Kestrine Swatches") / kind; }
    // The old document is destroyed before the new one is opened; a plain assignment would have
    // both alive while openDocument() runs.
    void reopen()
    {
        document.reset();
        document = openDocument();
    }
    // The current scene's lights replaced by n lights "L0" ... of their own colours.
    void sceneLights(int32_t n)
    {
        // Index 0 is taken each time because the lights behind it move up as one is destroyed.
        while (scene().lightCount() > 0)
            scene().destroyChild(scene().light(0));
        for (int32_t i = 0; i < n; ++i)
            addLight(scene(), ("L" + std::to_string(i)).c_str(), 0.1f * float(i));
    }
};

TEST_F(LightLibraries, LightSwatchesRoundTripThroughTheLightBinScene)
{
    // This scene does not belong to the document, so the originals are still there to compare with
    // after reopen().
    SceneX source;
    const char* names[] = {"Key", "Fill", "Rim"};
    for (int32_t i = 0; i < 3; ++i) {
        // The reds are 0.2, 0.4 and 0.6, and only "Fill" is disabled, so that the enabled state
        // has to survive the files too.
        auto* swatch = new LumoLightStyle(&lightBin(), addLight(source, names[i], 0.2f * float(i + 1), i != 1),
                                          kNamingUnique);
        EXPECT_TRUE(lights().bin.place(swatch, -2, -2));
    }
    ASSERT_EQ(lightBin().lightCount(), 3) << "copied into the light-bin scene";
    EXPECT_EQ(lightOf(lightBin(), 0)->keepFlag, 1);
    // A gradient in byte 1 shows whether the picture comes back in place. Its largest value, 4 *
    // 49 + 49 = 245, still fits a byte, and the pixel (30, 10) checked after loading holds 4 * 30
    // + 10 = 130.
    auto* painted = new qvBitmap(50, 50, 24);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x)
            painted->pixelAddress(x, y)[1] = uint8_t(4 * x + y);
    lights().bin[0]->setThumbnail(painted);
    ASSERT_EQ(manager().saveLightSwatches(nullptr, false), 0);
    EXPECT_EQ(readFile((folder("Light Swatches") / "_Light Swatches.idx").string()), "Key\nFill\nRim\n");

    reopen();
    ASSERT_EQ(manager().loadLightSwatches(nullptr, true, false), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(binCells(lights().bin), (std::vector<std::string>{"Key@0,0", "Fill@0,1", "Rim@0,2"}));
    for (int32_t i = 0; i < 3; ++i) {
        LightX* loaded = static_cast<LumoLightStyle*>(lights().bin[i])->light();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->scene(), &lightBin());
        EXPECT_STREQ(loaded->name(), names[i]);
        EXPECT_TRUE(lightEquals(*loaded, *lightOf(source, i))) << names[i];
        EXPECT_EQ(loaded->isEnabled(), lightOf(source, i)->isEnabled()) << names[i];
    }
    ASSERT_NE(lights().bin[0]->thumbnail(-1, -1), nullptr);
    EXPECT_EQ(lights().bin[0]->thumbnail(-1, -1)->width(), 50);
    EXPECT_NEAR(lights().bin[0]->thumbnail(-1, -1)->pixelAddress(30, 10)[1], 130, 2);

    // Loading again over a filled bin must add neither swatches nor lights.
    int32_t found = -1;
    manager().loadLightSwatches(&found, false, true);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(binCells(lights().bin), (std::vector<std::string>{"Key@0,0", "Fill@0,1", "Rim@0,2"}));
    EXPECT_EQ(lightBin().lightCount(), 3);

    // Taking the marked one out deletes its light and its file.
    lights().bin[1]->markPrimary();
    // The test sets the count itself to match the mark. Once "Fill" is gone, "Rim" closes the gap
    // from 0,2 to 0,1.
    lights().bin.markedCount = 1;
    lights().removeSwatches(true, true);
    EXPECT_EQ(binCells(lights().bin), (std::vector<std::string>{"Key@0,0", "Rim@0,1"}));
    EXPECT_EQ(lightBin().findLight("Fill"), nullptr);
    EXPECT_FALSE(fs::exists(folder("Light Swatches") / "Fill.qvl"));
    EXPECT_EQ(readFile((folder("Light Swatches") / "_Light Swatches.idx").string()), "Key\nRim\n");
}

TEST_F(LightLibraries, ALightingStyleHoldsCopiesOfTheSourceLightsAndRoundTrips)
{
    SceneX source;
    auto* ambient = new LightX(&source, "Ambient");
    ambient->setType(LightX::AMBIENT);
    ambient->setIntensity(0.3);
    addLight(source, "Sun", 0.7f, false);
    addLight(source, "Sky", 0.4f);
    auto* style = new LumoLightingStyle(&scene(), &source);
    ASSERT_NE(style->content(), nullptr);
    // rfind with position 0 is a prefix test; the rest of the generated name is left open.
    EXPECT_EQ(std::string(style->name()).rfind("New Lighting Style.", 0), 0u) << style->name();
    EXPECT_STREQ(style->content()->sceneName(), style->name());
    ASSERT_EQ(style->content()->lightCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(style->content()->light(i)->name(), source.light(i)->name());
        EXPECT_EQ(lightOf(*style->content(), i)->isEnabled(), lightOf(source, i)->isEnabled());
    }
    qvBitmap* picture = style->thumbnail(-1, -1);
    ASSERT_NE(picture, nullptr) << "rendered as it was made";
    EXPECT_EQ(picture->width(), 110);
    EXPECT_EQ(picture->height(), 73);
    // The centre pixel of the 110 by 73 picture is copied out, since the picture does not outlast
    // reopen().
    const uint8_t made[3] = {picture->pixelAddress(55, 36)[0], picture->pixelAddress(55, 36)[1],
                             picture->pixelAddress(55, 36)[2]};

    ASSERT_TRUE(style->rename("Dusk"));
    EXPECT_STREQ(style->content()->sceneName(), "Dusk");
    // A name an object of the scene holds is refused.
    EXPECT_FALSE(style->rename("defaultMtl"));
    EXPECT_STREQ(style->name(), "Dusk");
    // The quotation marks check that the file format can carry them inside a text.
    std::snprintf(style->description, sizeof style->description, "Low \"warm\" sun");
    EXPECT_TRUE(lighting().bin.place(style, -2, -2));
    auto* plain = new LumoLightingStyle(&scene(), &source);
    plain->rename("Plain");
    EXPECT_TRUE(lighting().bin.place(plain, -2, -2));
    ASSERT_EQ(manager().saveLightingStyleSwatches(nullptr, false), 0);
    EXPECT_EQ(readFile((folder("Lighting Style Swatches") / "_Lighting Style Swatches.idx").string()),
              "Dusk\nPlain\n");

    reopen();
    ASSERT_EQ(manager().loadLightingStyleSwatches(nullptr, true, false), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(binCells(lighting().bin), (std::vector<std::string>{"Dusk@0,0", "Plain@1,0"}));
    auto* loaded = static_cast<LumoLightingStyle*>(lighting().bin[0]);
    EXPECT_STREQ(loaded->description, "Low \"warm\" sun");
    ASSERT_NE(loaded->content(), nullptr);
    EXPECT_STREQ(loaded->content()->sceneName(), "Dusk");
    ASSERT_EQ(loaded->content()->lightCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(loaded->content()->light(i)->name(), source.light(i)->name());
        EXPECT_TRUE(lightEquals(*lightOf(*loaded->content(), i), *lightOf(source, i))) << i;
        EXPECT_EQ(lightOf(*loaded->content(), i)->isEnabled(), lightOf(source, i)->isEnabled());
    }
    qvBitmap* read = loaded->thumbnail(-1, -1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width(), 110);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(read->pixelAddress(55, 36)[c], made[c], 2);

    int32_t found = -1;
    manager().loadLightingStyleSwatches(&found, false, true);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(binCells(lighting().bin), (std::vector<std::string>{"Dusk@0,0", "Plain@1,0"}));
}

TEST_F(LightLibraries, RestoringKeepsSevenLightsAndOnlyDisabledStashedLightsDisable)
{
    // Nine lights exceed the seven that a stash takes: L0 to L6 are stashed, and restoring removes
    // L7 and L8 from the scene.
    sceneLights(9);
    lightOf(scene(), 5)->setFlags(true, TransformNode::kDisabled);
    SceneX stash;
    lights().stashLights(&stash);
    ASSERT_EQ(stash.lightCount(), 7);
    EXPECT_STREQ(stash.light(6)->name(), "L6");
    lightOf(stash, 3)->setFlags(true, TransformNode::kDisabled);
    // Stash and scene are given different intensities, so the 9.0 found after restoring can only
    // have come from the stash.
    lightOf(stash, 1)->setIntensity(9.0);
    lightOf(scene(), 1)->setIntensity(0.0);

    lights().restoreLights(&stash);
    EXPECT_EQ(scene().lightCount(), 7);
    EXPECT_EQ(scene().findLight("L7"), nullptr);
    EXPECT_EQ(scene().findLight("L8"), nullptr);
    EXPECT_EQ(lightOf(scene(), 1)->intensity(), 9.0);
    EXPECT_FALSE(lightOf(scene(), 3)->isEnabled()) << "a disabled stashed light disables";
    EXPECT_FALSE(lightOf(scene(), 5)->isEnabled()) << "an enabled one leaves the state alone";
    EXPECT_TRUE(lightOf(scene(), 4)->isEnabled());
    lights().restoreLights(nullptr);
    EXPECT_EQ(scene().lightCount(), 7);
}

TEST_F(LightLibraries, ApplyingAStyleChangesTheSceneLightsByIndexAndKeepsTheirNames)
{
    SceneX four;
    // The reds run 0.9, 0.7, 0.5, 0.3 against 0.0, 0.1, 0.2 in the scene, so every light has to
    // change. The fourth has no partner and is left out.
    for (int32_t i = 0; i < 4; ++i)
        addLight(four, ("S" + std::to_string(i)).c_str(), 0.9f - 0.2f * float(i));
    LumoLightingStyle style(&scene(), &four);
    sceneLights(3);
    // Without this, steps recorded while the scene was set up could account for the undo state
    // checked below.
    clearUndoHistory(&scene());

    EXPECT_FALSE(lighting().applyToScene(nullptr, &scene()));
    EXPECT_FALSE(lighting().applyToScene(&style, nullptr));
    ASSERT_TRUE(lighting().applyToScene(&style, &scene()));
    ASSERT_EQ(scene().lightCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(scene().light(i)->name(), ("L" + std::to_string(i)).c_str());
        // This holds although the names differ, so lightEquals does not compare names.
        EXPECT_TRUE(lightEquals(*lightOf(scene(), i), *lightOf(four, i))) << i;
    }
    int32_t undoable = 0, redoable = 0;
    undoState(&scene(), &undoable, &redoable);
    EXPECT_EQ(undoable, 1);

    // A style of fewer lights than the scene: false, the scene unchanged.
    SceneX two;
    // Red 0.0 is far from the 0.9 that light 0 now has, so a partly applied style would show in
    // the last check.
    addLight(two, "T0", 0.0f);
    addLight(two, "T1", 0.0f);
    LumoLightingStyle small(&scene(), &two);
    EXPECT_FALSE(lighting().applyToScene(&small, &scene()));
    EXPECT_TRUE(lightEquals(*lightOf(scene(), 0), *lightOf(four, 0)));
}

TEST_F(LightLibraries, ALightThumbnailShowsTheBallsLitByThatLightAlone)
{
    LightX* red = addLight(lightBin(), "Red", 1.0f);
    // addLight leaves blue at 0.5; pure red is needed for the channel test below.
    red->setColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    red->setIntensity(1.0);
    LumoLightStyle swatch(&lightBin(), red, kNamingUnique);
    // Asking with (-1, -1) only returns a picture that already exists, while a real size renders
    // one and clears the dirty state.
    EXPECT_EQ(swatch.thumbnail(-1, -1), nullptr) << "nothing rendered for (-1, -1)";
    qvBitmap* picture = swatch.thumbnail(50, 50);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(swatch.thumbnailDirty());
    int32_t reddish = 0;
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            const uint8_t* p = picture->pixelAddress(x, y);
            // Bytes run blue, green, red. A pixel of 20, 20, 90 counts, as 90 is above 60; a grey
            // of 90, 90, 90 does not.
            if (p[2] > p[1] + 40 && p[2] > p[0] + 40)
                ++reddish;
        }
    EXPECT_GT(reddish, 50);
    // Rendering must not leave a light of this name behind in the bin's scene.
    EXPECT_EQ(lightBin().findLight("renderlight"), nullptr);
}

}  // namespace
