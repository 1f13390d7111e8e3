/*
 * Tests of the settings header that the scene manager reads and writes as lines of a keyword and
 * its values. Most tests put text in a file, read it into the manager of a live application, and
 * look for the effect in the view context, the preferences, the scene or process-wide variables.
 * Others write a prepared state and compare the bytes, against stored files or against a second
 * write after a read. Settings build up over successive reads within one test, so a later
 * expectation can depend on an earlier read.
 */
#include "document/scene_manager.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "document/application.h"
#include "foundation/binary_file.h"
#include "foundation/scene_flags.h"
#include "objects/object_base.h"
#include "platform/win/win_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/anim_globals.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "tests/document/document_fixtures.h"
#include "ui/realtime_sliders.h"

using document_fixtures::DocumentFolders;
using document_fixtures::readFile;
using document_fixtures::writeFile;

namespace {

// Gives each test an application of its own. The base fixture is set up before it and torn down
// after it, so the document lives entirely inside the life of the folders.
class SettingsHeader : public DocumentFolders {
protected:
    void SetUp() override
    {
        DocumentFolders::SetUp();
        document.reset(new EffectApplication("Torvalen"));
        document->initialize(true);
        // The tests use currentScene and lightBinScene directly, so the scenes have to exist
        // before a test body starts.
        manager().ensureScenes();
    }
    void TearDown() override
    {
        // The application goes first, then the process-wide values are put back. They outlive the
        // document, and ValuesAndRanges for one leaves realtimeSliders at 0 and the shading angle
        // at 30, which the next test would otherwise start from.
        document.reset();
        sceneVersionFlag = 0;
        textThumbnails = 0;
        realtimeSliders = 1;
        ObjectBase::setDefaultHardShadingAngle(40.0);
        holdKey(VK_CONTROL, false);
        DocumentFolders::TearDown();
    }

    LumoSceneManager& manager() { return *document->sceneManager; }
    GLViewContext& view() { return *manager().viewContext; }

    // Reads header text into the manager, keeping the current scene.
    int read(const std::string& text)
    {
        // Each call overwrites the same file, so a test can read several texts in a row into the
        // same manager.
        const std::string path = (root / "header.txt").string();
        writeFile(path, text);
        BinaryFile file(path.c_str());
        // EXPECT is needed here because a fatal ASSERT can only be used in a function that returns
        // void. A failure is recorded and the read still goes ahead.
        EXPECT_EQ(file.openRead(), 0);
        return manager().readSceneFile(&file, false, true, true, false);
    }

    std::string written(const char* leaf)
    {
        // The leaf name picks the file under the root, so a test can keep an earlier output and
        // read it back later.
        const std::string path = (root / leaf).string();
        EXPECT_EQ(manager().writeSceneFile(path.c_str()), 0);
        return readFile(path);
    }

    std::unique_ptr<EffectApplication> document;
};

// The header and an empty scene, with settings away from their defaults.
void setUpGoldenState(EffectApplication& document)
{
    LumoSceneManager& m = *document.sceneManager;
    // The manager holds the scene as a plain pointer. The old scene is deleted before the pointer
    // is replaced, so any pointer taken from it earlier is dangling from here on.
    delete m.currentScene;
    m.currentScene = new SceneX("Golden");
    m.currentScene->animGlobals()->setMotionBlurPasses(8);
    m.currentScene->animGlobals()->setMotionBlurShutter(90.0);
    GLViewContext& v = *m.viewContext;
    v.setRenderSize(720.0, 486.0);
    v.setRenderResolution(2);
    v.renderMethod = 3;
    v.setRenderWhat(2);
    v.setRenderFields(1);
    v.setPixelAspectPreset(2);
    v.setRenderDPI(96.0);
    v.setAntiAliasLevel(12);
    v.setRenderTitleSafe(1);
    v.setRender4x3Inside16x9(1);
    v.setUseAlphaMask(false);
    v.renderShadows = 0;
    v.setShowPaths(1);
    v.setDisplayPathType(2);
    v.setBackgroundColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    v.useBackgroundMedia = 1;
    SwatchRenderer& p = *document.preferences;
    p.hardShadingAngle = 30.0;
    p.defaultGroup = 2;
    p.shadowQuality = 1024;
    // The components are whole, negative with a fraction, and positive, so the written form of
    // each sort of number is compared.
    p.duplicationOffset = Vec3(10.0, -20.5, 3.0);
    p.groundPlaneOn = 0;
    p.groundPlaneHeight = -15;
    p.undoLevels = 9;
    p.showTexturesSetup = 1;
    p.saveMode = 1;
    p.realtimeSliders = 0;
    p.alertUsersOfOffscreenWindows = 0;
    p.addRecentProject("/projects/a.qvp");
    // The quotes and the space inside the path make the round trip fail unless the reader takes
    // back the form in which the writer puts them.
    p.addRecentProject("/projects/b \"quoted\".qvp");
    m.setOptionsWindowRect(12, 34, 960, 607);
}

}  // namespace

// Reads one Version line at a time, as a scene and as preferences, and checks the result, the
// numbers taken from it, the two flags and the message.
TEST_F(SettingsHeader, VersionLines)
{
    struct Case {
        // The text goes between quotes after the keyword. The other fields are what the manager
        // and the global must hold after that one command.
        const char* text;
        int result;
        uint8_t rescan;
        // Expected sceneVersionFlag. It is 1 for the accepted Mac lines and for the plain
        // \"Version 1.0\" line, and stays 0 for the refused Mac-Pro line.
        int32_t fourBytes;
        int32_t major, minor;
    };
    // The order of the rows matters. The loop does not put rescanAfterRead back, so a row can see
    // what the row before it left: WIN32 4.0 expects 1 after a row with 1, while Mac 4.0 expects 0
    // after a row with 0. A refused line may still store its numbers, as 5.1 does. The last row
    // has no number and keeps the 4 and 0 set in the loop.
    const Case cases[] = {
        {"Lumenforge Compositing WIN32 Version 2.0", 0, 1, 0, 2, 0},
        {"Lumenforge Compositing WIN32 Version 2.1", 0, 1, 0, 2, 1},
        {"Lumenforge WIN32 Scene Format 2.5", 0, 1, 0, 2, 5},
        {"Lumenforge WIN32-Pro Scene Format 3.0", -2, 1, 0, 3, 0},
        {"Lumenforge WIN32 Scene Format 4.0", 0, 1, 0, 4, 0},
        {"Lumenforge Version 1.0", 0, 1, 1, 1, 0},
        {"Lumenforge Compositing Mac Version 2.0", 0, 1, 1, 2, 0},
        {"Lumenforge Compositing Mac Version 2.1", 0, 1, 1, 2, 1},
        {"Lumenforge Mac Scene Format 2.5", 0, 1, 1, 2, 5},
        {"Lumenforge Mac-Pro Scene Format 3.0", -2, 1, 0, 3, 0},
        {"Lumenforge Mac Scene Format 3.0", 0, 1, 1, 3, 0},
        {"Lumenforge WIN32 Scene Format 3.0", 0, 0, 0, 3, 0},
        {"Lumenforge Mac Scene Format 4.0", 0, 0, 1, 4, 0},
        {"Lumenforge WIN32 Scene Format 5.1", -2, 0, 0, 5, 1},
        {"Lumenforge", -2, 0, 0, 4, 0},
    };
    // The second pass expects the same results and flags. Only the wording of the refusal changes
    // with readingPrefs.
    for (bool prefs : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // A refused row expects exactly one message and an accepted row none, so messages of
            // earlier rows must be gone by now.
            resetWindowLayer();
            manager().formatMajor = 4;
            manager().formatMinor = 0;
            manager().readingPrefs = prefs ? 1 : 0;
            sceneVersionFlag = 0;
            const std::string path = (root / "version.txt").string();
            writeFile(path, std::string("Version \"") + c.text + "\"\n");
            BinaryFile file(path.c_str());
            ASSERT_EQ(file.openRead(), 0);
            // The stream is driven by hand for a single command instead of through read(), because
            // a complete read clears sceneVersionFlag at its end and the value could no longer be
            // seen.
            FileStream stream(manager().currentScene);
            stream.setInput(&file);
            stream.pushObject(&manager());
            EXPECT_EQ(stream.processNextCommand(), c.result);
            EXPECT_EQ(manager().rescanAfterRead, c.rescan);
            EXPECT_EQ(sceneVersionFlag, c.fourBytes);
            EXPECT_EQ(manager().formatMajor, c.major);
            EXPECT_EQ(manager().formatMinor, c.minor);
            if (c.result == 0) {
                EXPECT_TRUE(messages().empty());
            } else {
                ASSERT_EQ(messages().size(), 1u);
                EXPECT_EQ(messages()[0],
                          prefs ? "Prefs file version error. The 'Kestrine Lumenforge Prefs' file was created with a "
                                  "newer version of the software."
                                : "File version error. This file was created with a newer version of the software.");
            }
        }
    }
    // A read that ends clears the four-byte flag again.
    EXPECT_EQ(read("Version \"Lumenforge Mac Scene Format 4.0\"\n"), 0);
    EXPECT_EQ(sceneVersionFlag, 0);
}

// Compares both writers with stored files byte for byte, so a change in the order, spelling or
// number format of a line shows up here.
TEST_F(SettingsHeader, GoldenSceneAndPreferencesHeaders)
{
    setUpGoldenState(*document);
    ASSERT_EQ(manager().writePrefsFile(), 0);
    EXPECT_EQ(readFile(prefsPath().string()), readFile(std::string(TEST_DATA_DIR) + "/document/prefs_header.txt"));

    const std::string scene = written("golden.qvp");
    EXPECT_EQ(scene, readFile(std::string(TEST_DATA_DIR) + "/document/scene_header.qvp"));
}

// Writes a state, reads it into another application and writes it again. A setting that is written
// but not read back, or that changes on the way, makes the two files differ.
TEST_F(SettingsHeader, WriteReadWriteGivesTheSameBytes)
{
    setUpGoldenState(*document);
    // The scene given to the constructor takes the camera in, so the pointer is not kept here.
    new CameraX(manager().currentScene, "dflt_cam");
    const std::string first = written("first.qvp");

    // A second application has its own manager and preferences, so the settings they hold have to
    // come through the file and cannot be left over from the first write.
    EffectApplication other("Torvalen");
    other.initialize(true);
    other.sceneManager->ensureScenes();
    const std::string firstPath = (root / "first.qvp").string();
    BinaryFile file(firstPath.c_str());
    ASSERT_EQ(file.openRead(), 0);
    ASSERT_EQ(other.sceneManager->readSceneFile(&file, false, true, true, true), 0);
    const std::string path = (root / "second.qvp").string();
    ASSERT_EQ(other.sceneManager->writeSceneFile(path.c_str()), 0);
    EXPECT_EQ(readFile(path), first);
    EXPECT_TRUE(messages().empty());
}

// Follows single lines from the text to the places they reach, first for odd values, then for
// values outside and inside the range, and last for text that is no number.
TEST_F(SettingsHeader, ValuesAndRanges)
{
    SceneX* scene = manager().currentScene;
    // Numbers below the range do not stop the read but end as a valid choice: PixelAspect 0 gives
    // 1, RenderFields -3 gives 4, RenderWhat 0 and RenderMethod -1 give 1. A switch accepts the
    // word on with or without quotes.
    ASSERT_EQ(read("PixelAspect 0\nRenderFields -3\nRenderWhat 0\nRenderMethod -1\nShowPaths on\n"
                   "RenderTitleSafe \"on\"\nCompBackgroundMedia 0\n"),
              0);
    EXPECT_EQ(view().pixelAspectPreset(), 1);
    EXPECT_EQ(view().renderFields(), 4);
    EXPECT_EQ(view().renderWhat(), 1);
    EXPECT_EQ(view().renderMethod, 1);
    EXPECT_EQ(view().showPaths(), 1);
    EXPECT_EQ(view().renderTitleSafe(), 1);
    EXPECT_EQ(view().useBackgroundMedia, 0);
    // A switch stores 0 or 1, so 5 becomes 1.
    ASSERT_EQ(read("CompBackgroundMedia 5\nRenderShadows 0\n"), 0);
    EXPECT_EQ(view().useBackgroundMedia, 1);
    EXPECT_EQ(view().renderShadows, 0);
    // The shadow switch is held twice, in the view and as a bit of the settings flags, and both
    // must follow the line.
    EXPECT_EQ(view().settings->flags & RenderSettings::kRenderShadows, 0);

    // Out of range: the setting stays.
    ASSERT_EQ(read("RenderSize 0 480\nRenderSize 800 40000\nShadowQuality 5\nNumberUndos 1000\n"), 0);
    // A size is taken as a whole or not at all. The line with 800 and 40000 has a usable width,
    // yet the width stays 640 because the height is refused.
    double w = 0, h = 0;
    view().renderSize(&w, &h);
    EXPECT_EQ(w, 640.0);
    EXPECT_EQ(h, 480.0);
    EXPECT_EQ(view().settings->shadowMapSize, 512);
    EXPECT_EQ(document->preferences->shadowQuality, 512);
    EXPECT_EQ(document->preferences->undoLevels, 5);
    // Within it.
    ASSERT_EQ(read("RenderSize 800 600\nShadowQuality 1024\nNumberUndos 3\nGroundPlane 0 25\nSaveMode 1\n"
                   "RealtimeSliders 0\nHardShadingAngle 30\nDuplicationOffset 1 2 3\nMotionBlurPasses 12\n"),
              0);
    // Many of these lines reach more than the preferences: ShadowQuality sets the shadow map size,
    // NumberUndos the levels of the scene's undo history, and SaveMode 1 turns textThumbnails on.
    // GroundPlane 0 25 clears the grid's display bit but still stores the height of 25.
    view().renderSize(&w, &h);
    EXPECT_EQ(w, 800.0);
    EXPECT_EQ(view().settings->shadowMapSize, 1024);
    EXPECT_EQ(undoHistoryOf(scene)->levels, 3);
    EXPECT_EQ(document->preferences->groundPlaneOn, 0);
    EXPECT_EQ(view().options->displayFlags & GLRenderOptions::kGroundGrid, 0);
    EXPECT_EQ(view().options->gridHeight, 25.0f);
    EXPECT_EQ(textThumbnails, 1);
    EXPECT_EQ(realtimeSliders, 0);
    EXPECT_EQ(ObjectBase::defaultHardShadingAngle(), 30.0);
    EXPECT_EQ(document->preferences->duplicationOffset.z, 3.0);
    EXPECT_EQ(scene->animGlobals()->motionBlurPasses(), 12);

    // A value that cannot be read stops the read and stores nothing.
    EXPECT_EQ(read("RenderSize 100 abc\n"), -1);
    // The 100 before the bad word was readable, but the width is still 800, so the values are
    // stored only once the whole line has been read.
    view().renderSize(&w, &h);
    EXPECT_EQ(w, 800.0);

    // Recent projects: the trailing numbers go, eleven lines keep ten.
    std::string lines;
    for (int i = 0; i < 11; ++i)
        lines += "RecentProject \"/p/" + std::to_string(i) + ".qvp,3,4\"\n";
    ASSERT_EQ(read(lines), 0);
    // The entries keep the order of the file. Those numbered 0 to 9 fill the list and /p/10.qvp is
    // left out, so index 9 holds /p/9.qvp.
    ASSERT_EQ(document->preferences->recentProjectCount(), 10);
    EXPECT_STREQ(document->preferences->recentProject(9), "/p/9.qvp");
}

// While the control key is down the window lines are read without error but not applied.
TEST_F(SettingsHeader, ControlKeyKeepsTheStoredWindows)
{
    // The rectangle is x, y, width and height: the Pos line fills places 0 and 1, the Size line
    // places 2 and 3.
    manager().setOptionsWindowRect(1, 2, 3, 4);
    holdKey(VK_CONTROL, true);
    ASSERT_EQ(read("OptionsWindowPos 50 60\nOptionsWindowSize 700 500\nOuterWindowPos 5 6\n"), 0);
    EXPECT_EQ(manager().optionsWindowRect()[0], 1);
    EXPECT_EQ(manager().optionsWindowRect()[3], 4);
    EXPECT_EQ(manager().outerRectRead, 0);
    holdKey(VK_CONTROL, false);
    // Unlike RenderSize, the two numbers of the outer size are judged separately: 800 is stored
    // although -5000 is refused. That one stored number is enough to set outerRectRead.
    ASSERT_EQ(read("OptionsWindowPos 50 60\nOptionsWindowSize 700 500\nOuterWindowSize 800 -5000\n"), 0);
    EXPECT_EQ(manager().optionsWindowRect()[0], 50);
    EXPECT_EQ(manager().optionsWindowRect()[3], 500);
    EXPECT_EQ(manager().outerWindowRect[2], 800);
    EXPECT_EQ(manager().outerWindowRect[3], 0);  // below -999: kept
    EXPECT_EQ(manager().outerRectRead, 1);
}

// Shows which scene a SceneX block fills: the first goes to the current scene, the next to the
// light bin.
TEST_F(SettingsHeader, ASecondSceneBlockFillsTheLightBin)
{
    const std::string blocks = "begin SceneX\nbegin CameraX\nname \"dflt_cam\"\nend CameraX\nend SceneX\n"
                               "begin SceneX\nbegin LightX\nname \"Key\"\nend LightX\nend SceneX\n";
    // An empty scene replaces the one from the setup, so a camera found afterwards can only come
    // from the text.
    delete manager().currentScene;
    manager().currentScene = new SceneX();
    ASSERT_EQ(read(blocks), 0);
    EXPECT_NE(manager().currentScene->findCamera("dflt_cam"), nullptr);
    EXPECT_EQ(manager().currentScene->findLight("Key"), nullptr);
    EXPECT_NE(manager().lightBinScene->findLight("Key"), nullptr);

    // While the preferences are read both blocks go to the current scene.
    delete manager().currentScene;
    manager().currentScene = new SceneX();
    // The flag changes where the second block goes, and it has to be set before the read starts.
    // It is cleared by hand below, before the last read.
    manager().readingPrefs = 1;
    ASSERT_EQ(read(blocks), 0);
    EXPECT_NE(manager().currentScene->findLight("Key"), nullptr);
    manager().readingPrefs = 0;

    // A block of an unknown kind ends the read with -1.
    EXPECT_EQ(read("begin Unknown\nend Unknown\n"), -1);
}

TEST_F(SettingsHeader, EveryKeyIsRegistered)
{
    const char* const keys[] = {
        "Version", "ViewerMode", "ViewerTool", "ObjectAxisMode", "RenderSize", "RenderResolution", "RenderWhat",
        "RenderFields", "RenderAlphaCheckers", "RenderActionSafe", "RenderTitleSafe", "RenderLowerThird",
        "RenderUpperThird", "Render12FieldGrid", "Render4x3Inside16x9", "ShowPaths", "DisplayPathType",
        "PixelAspect", "MotionBlurPasses", "MotionBlurShutter", "RenderDPI", "AntiAliasLevel", "RenderMethod",
        "UseAlphaMask", "RenderShadows", "BackgroundColor", "BackgroundMedia", "UseBackgroundMedia",
        "CompBackgroundMedia", "DefaultGroup", "ShadowQuality", "DuplicationOffset", "GroundPlane", "NumberUndos",
        "AdvancedGLLighting", "HighQualityGLTextures", "HideGLRenderWindows", "ShowTexturesECW", "ShowTexturesComp",
        "ShowTexturesSetup", "SaveMode", "HardShadingAngle", "OptionsWindowPos", "OptionsWindowSize",
        "AnimationWindowPos", "AnimationWindowSize", "AnimationWindowIsAdvanced", "OuterWindowPos",
        "OuterWindowSize", "TextDialogPos", "TextDialogSize", "TextDialogLastFontUsed",
        "ShowObjectStyleNamesAndNotes", "ObjectStyleSwatchScroll", "MaterialSwatchScroll", "LightingSwatchScroll",
        "LightingStyleSwatchScroll", "RetainTexturesBetweenRenders", "RealtimeSliders",
        "AlertUsersOfOffscreenWindows", "RecentProject", "begin", "BlurOption", "BlurRadius", "BlurContrast",
    };
    // The count guards this list itself: a name lost or added by accident is noticed even if the
    // registry is unchanged.
    EXPECT_EQ(sizeof keys / sizeof keys[0], 65u);
    for (const char* key : keys)
        EXPECT_NE(manager().keywordRegistry()->find(key), nullptr) << key;
    // The ignored keys read their values and change nothing.
    EXPECT_EQ(read("TextDialogPos 1 2\nTextDialogLastFontUsed \"Serif\"\nBlurOption 3\nBlurRadius 2.5\n"
                   "AnimationWindowIsAdvanced 1\nViewerMode \"NOWHERE\"\nObjectAxisMode 1\n"),
              0);
}
