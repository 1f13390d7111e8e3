/*
 * Drives the scene manager through a whole document and checks what it leaves behind: the current
 * scene, the view context, the preferences, the files under the test's folders and the messages
 * shown. A test opens the document, calls the manager and reads the results back through
 * currentScene, which a successful open replaces. Dialogs are scripted, so an answer has to be
 * queued before the call that asks for it, and the records are read afterwards. The list of image
 * search folders outlives a document, so a test that needs it empty clears it.
 */
#include "document/scene_manager.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/camera_views.h"
#include "host/host_session.h"
#include "host/host_memory.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "platform/win/dialog_api.h"
#include "platform/win/commdlg_api.h"
#include "render/gl/gl_view_context.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "tests/document/document_fixtures.h"
#include "tests/support/diagnostics_capture.h"
#include "ui/bitmap.h"

using document_fixtures::DocumentFolders;
using document_fixtures::readFile;
using document_fixtures::writeFile;
using document_fixtures::writeTarga;
namespace fs = std::filesystem;

namespace {

// A scene file with a camera and one object of the given name.
std::string sceneText(const char* object, const char* renderSize = "320 240")
{
    // RenderSize stands outside the SceneX block, so a file can give its settings without giving
    // its scene. The second argument lets a test tell by the size whose settings were taken.
    return std::string("Version \"Lumenforge WIN32 Scene Format 4.0\"\nRenderSize ") + renderSize +
           "\nbegin SceneX\nname \"file\"\nbegin CameraX\nname \"dflt_cam\"\nend CameraX\n"
           "begin ObjectP\nname \"" +
           object + "\"\nend ObjectP\nend SceneX\n";
}

// The document is opened by the test body and not during set-up, because some tests must first put
// a start-up file, or something that blocks a write, where opening will meet it.
class SceneManager : public DocumentFolders {
protected:
    // Needs an open document: before open(), or after document.reset(), there is nothing to
    // dereference.
    LumoSceneManager& manager() { return *document->sceneManager; }
    SceneX* scene() { return manager().currentScene; }
    void open() { document = openDocument(); }

    std::unique_ptr<EffectApplication> document;
};

}  // namespace

TEST_F(SceneManager, FirstUseGivesUntitledAndNumbersTheNext)
{
    open();
    ASSERT_NE(scene(), nullptr);
    EXPECT_STREQ(scene()->sceneName(), "Untitled");
    EXPECT_NE(scene()->findCamera("dflt_cam"), nullptr);
    EXPECT_NE(manager().lightBinScene, nullptr);
    double w = 0, h = 0;
    manager().viewContext->renderSize(&w, &h);
    EXPECT_EQ(w, 640.0);
    EXPECT_EQ(h, 480.0);
    EXPECT_EQ(manager().viewContext->antiAliasLevel(), 6);
    EXPECT_EQ(manager().viewContext->scene, scene());
    EXPECT_FALSE(fs::exists(prefsPath()));

    // A null path asks for a new scene. The count runs on within the document: the first scene has
    // no number, the second gets 2, the third 3.
    manager().openScene(nullptr, false, false, false);
    EXPECT_STREQ(scene()->sceneName(), "Untitled 2");
    manager().openScene(nullptr, false, false, false);
    EXPECT_STREQ(scene()->sceneName(), "Untitled 3");
    EXPECT_TRUE(messages().empty());
}

TEST_F(SceneManager, AStartupSceneIsUsedOnce)
{
    // Has to be written before open(), which is the step that reads and removes it.
    writeFile(startupPath(), sceneText("Brick"));
    open();
    EXPECT_STREQ(scene()->sceneName(), "Untitled");
    EXPECT_NE(scene()->findObject("Brick"), nullptr);
    double w = 0, h = 0;
    manager().viewContext->renderSize(&w, &h);
    EXPECT_EQ(w, 320.0);
    EXPECT_FALSE(fs::exists(startupPath()));
    ASSERT_TRUE(fs::exists(prefsPath()));
    EXPECT_EQ(readFile(prefsPath()).find("Version"), std::string::npos);

    // With the preferences file there, a later start-up scene gives its
    // settings but not its scene, and goes as well.
    writeFile(startupPath(), sceneText("Slate", "200 100"));
    manager().openScene(nullptr, false, false, false);
    EXPECT_EQ(scene()->findObject("Slate"), nullptr);
    EXPECT_STREQ(scene()->sceneName(), "Untitled 2");
    manager().viewContext->renderSize(&w, &h);
    EXPECT_EQ(w, 200.0);
    EXPECT_FALSE(fs::exists(startupPath()));
}

// A start-up file goes only once it was read as a scene: text, random bytes,
// nothing, a scene whose material does not read, or one with a block it does
// not know, stay where they are (with a warning) for the user to mend.
TEST_F(SceneManager, AStartupFileThatDoesNotReadStays)
{
    std::string noise;
    // Gives the same bytes on each run: 13, 151, 38 and so on. As 251 is prime and does not divide
    // 7919, every value from 0 to 250 turns up, zero bytes included.
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 7919 + 13) % 251);
    const std::string cases[] = {
        "plain words of text\non two lines\n",
        noise,
        "",
        "Version \"Lumenforge WIN32 Scene Format 4.0\"\nbegin SceneX\nbegin MaterialX\nname \"M\"\n"
        "diffuse red green blue 1\nend MaterialX\nend SceneX\n",
        "Version \"Lumenforge WIN32 Scene Format 4.0\"\nbegin SceneX\nbegin Nonsense\nend SceneX\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        writeFile(startupPath(), text);
        DiagnosticsCapture capture;
        open();
        const std::string printed = capture.text();
        EXPECT_NE(printed.find("is not a scene that reads; it is left where it is."), std::string::npos) << printed;
        ASSERT_TRUE(fs::exists(startupPath()));
        EXPECT_EQ(readFile(startupPath()), text);
        ASSERT_NE(scene(), nullptr);
        EXPECT_NE(scene()->findCamera("dflt_cam"), nullptr);
        // Releases this document before the next case. Without it, open() would build the new
        // document while the old one lives, since the assignment destroys the old one only after
        // openDocument() has returned.
        document.reset();
    }
}

TEST_F(SceneManager, AStartupSceneStaysWhenThePreferencesCannotBeWritten)
{
    writeFile(startupPath(), sceneText("Brick"));
    // The inner folder keeps the outer one from being empty, and a plain remove fails on a folder
    // that holds something.
    fs::create_directories(prefsPath() / "in the way");  // a folder where the file goes
    scriptAnswer(IDOK);
    open();
    // Were the file removed before the preferences were written, a failed write would lose the
    // settings it holds.
    EXPECT_TRUE(fs::exists(startupPath()));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(),
              "Unable to open 'Kestrine Lumenforge Prefs' file for writing.\r\rSettings may not be saved properly.");
}

TEST_F(SceneManager, AMissingOrDamagedFileKeepsTheSceneItsUndoAndViews)
{
    open();
    SceneX* before = scene();
    // Makes one undo step, so that a history cleared by a failed open shows as 0 instead of 1.
    recordObjectAdded(new ObjectP(before, "ball"));
    document->cameraViews->addView("a view");
    const int32_t views = document->cameraViews->viewCount();
    const std::string missing = (root / "nowhere.qvp").string();
    const std::string damaged = (root / "damaged.qvp").string();
    const std::string refused = (root / "refused.qvp").string();
    // Starts well and fails inside the scene, after reading has begun; the refused file has
    // nothing behind its version line.
    writeFile(damaged, "Version \"Lumenforge WIN32 Scene Format 4.0\"\nbegin SceneX\nbegin Nonsense\nend SceneX\n");
    writeFile(refused, "Version \"Lumenforge WIN32-Pro Scene Format 3.0\"\n");
    for (const std::string& path : {missing, damaged, refused}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(manager().openScene(path.c_str(), false, false, false), -1);
        EXPECT_EQ(scene(), before);
        EXPECT_NE(scene()->findObject("ball"), nullptr);
        int32_t undoable = 0, redoable = 0;
        undoState(scene(), &undoable, &redoable);
        EXPECT_EQ(undoable, 1);
        EXPECT_EQ(document->cameraViews->viewCount(), views);
        EXPECT_EQ(manager().viewContext->scene, before);
    }
    // The missing path comes first in the loop, so its message is the front one, whatever the
    // other two files add.
    EXPECT_EQ(messages().front(), "Unable to open:\r" + missing);
}

TEST_F(SceneManager, WrittenScenesOpenAgainAndJoinTheRecentProjects)
{
    open();
    new ObjectP(scene(), "Gold");
    const std::string path = (root / "gold.qvp").string();
    ASSERT_EQ(manager().writeSceneFile(path.c_str()), 0);
    EXPECT_EQ(document->preferences->recentProjectCount(), 1);
    manager().openScene(nullptr, false, false, false);
    EXPECT_EQ(scene()->findObject("Gold"), nullptr);
    ASSERT_EQ(manager().openScene(path.c_str(), false, false, false), 0);
    EXPECT_NE(scene()->findObject("Gold"), nullptr);
    // Writing had listed the path already; opening it again must not list it twice.
    EXPECT_EQ(document->preferences->recentProjectCount(), 1);
    EXPECT_STREQ(document->preferences->recentProject(0), path.c_str());

    // A failed write keeps the old file and leaves nothing beside it.
    const std::string before = readFile(path);
    struct Failing : fixtures::FakeNode {
        using FakeNode::FakeNode;
        int writeKeywords(SceneStream&) override { return -1; }
    };
    new Failing(scene(), "ObjectQ", kKindObject, "fails");
    EXPECT_EQ(manager().writeSceneFile(path.c_str()), -1);
    EXPECT_EQ(readFile(path), before);
    int files = 0;
    // directory_iterator does not go into folders, so just the files right under root are counted:
    // gold.qvp alone gives 1, and a temporary file left by the failed write would give 2.
    for (const auto& entry : fs::directory_iterator(root))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(SceneManager, FilesBeforeFormatFourMoveExtrudedObjectsBackByHalfTheirScaledDepth)
{
    open();
    auto* style = static_cast<ObjectXStyle*>(scene()->findByName("defaultObjXStyle"));
    ASSERT_NE(style, nullptr);
    style->setDepth(20.0);
    auto* extruded = new ObjectX(scene(), "Logo");
    extruded->setStyle("defaultObjXStyle");
    TransformValue& placed = extruded->localTransform();
    placed.setTranslate(Vec3(10, 5, 0));
    // Turns the object's own z axis away from the world's, so a shift along world z would fail the
    // test.
    placed.setRotate(Vec3(0, 90, 0));
    placed.setScale(Vec3(1, 1, 3));
    new ObjectP(scene(), "Ball");
    // Taken as values here, because the loop opens other scenes in place of the one that holds
    // this object.
    const Vec3 origin = extruded->worldOrigin();
    const Vec3 axis = extruded->worldMatrix().axis(2);
    // Brought to length one, since the shift of 30 counts the scale already and an axis still
    // carrying it would stretch the shift to 90.
    const Vec3 ownZ = axis * (1.0 / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z));
    const std::string path = (root / "old.qvp").string();
    ASSERT_EQ(manager().writeSceneFile(path.c_str()), 0);
    const std::string written = readFile(path);
    const std::string current = "Lumenforge WIN32 Scene Format 4.0";
    // Without the version text, find() would give npos and the replace() in the loop would throw.
    ASSERT_NE(written.find(current), std::string::npos);

    // Half of depth 20 times z scale 3 against the object's own z axis; the
    // other objects and files of format 4 stay.
    const struct {
        const char* version;
        double shift;
    } cases[] = {
        {"Lumenforge WIN32 Scene Format 2.5", 30.0},
        {"Lumenforge Mac Scene Format 3.0", 30.0},
        {"Lumenforge WIN32 Scene Format 4.0", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string text = written;
        text.replace(text.find(current), current.size(), c.version);
        writeFile(path, text);
        ASSERT_EQ(manager().openScene(path.c_str(), false, false, false), 0);
        auto* read = dynamic_cast<ObjectX*>(scene()->findObject("Logo"));
        ASSERT_NE(read, nullptr);
        const Vec3 moved = read->worldOrigin();
        // With an ownZ of (1, 0, 0) and an origin at x 10, a file of format 2.5 would put the
        // object at x 10 - 30 = -20.
        EXPECT_NEAR(moved.x, origin.x - c.shift * ownZ.x, 1e-6);
        EXPECT_NEAR(moved.y, origin.y - c.shift * ownZ.y, 1e-6);
        EXPECT_NEAR(moved.z, origin.z - c.shift * ownZ.z, 1e-6);
        const Vec3 ball = static_cast<TransformNode*>(scene()->findObject("Ball"))->worldOrigin();
        EXPECT_NEAR(ball.x, 0.0, 1e-9);
        EXPECT_NEAR(ball.z, 0.0, 1e-9);
        // Holds 4 also after the two older files: the format of the file read must not stay behind
        // in the manager.
        EXPECT_EQ(manager().formatMajor, 4);
    }
}

TEST_F(SceneManager, PreferencesGiveEachObjectItsOwnPersistentByteBack)
{
    open();
    ObjectP* kept = new ObjectP(scene(), "kept");
    ObjectP* hidden = new ObjectP(scene(), "hidden");
    // Differs from kept, so putting the same value back on both objects after the write would fail
    // for one of them.
    hidden->setPersistent(0);
    ASSERT_EQ(manager().writePrefsFile(), 0);
    EXPECT_EQ(kept->persistent, 1);
    EXPECT_EQ(hidden->persistent, 0);
    EXPECT_EQ(scene()->settingsOnly, 0);
    std::string prefs = readFile(prefsPath());
    EXPECT_EQ(prefs.find("kept"), std::string::npos);
}

TEST_F(SceneManager, LocateImageSearchesFoldersRetriesTargaAndAsks)
{
    document = openDocument();
    fs::create_directories(documentsFolder("Kestrine Environments"));
    fs::create_directories(documentsFolder("Kestrine Maps"));
    writeTarga((documentsFolder("Kestrine Maps") / "wood.tga").string());
    writeTarga((documentsFolder("Kestrine Maps") / "both.tga").string());
    // The same name stands in two folders, so this case fixes the order: environments are searched
    // before maps.
    writeTarga((documentsFolder("Kestrine Environments") / "both.tga").string());
    writeTarga((documentsFolder("Kestrine Maps") / "stone.tga").string());
    fs::create_directories(root / "hand");
    writeTarga((root / "hand" / "picked.tga").string());
    writeTarga((root / "hand" / "later.jpg").string());

    struct Case {
        const char* asked;
        fs::path found;  // empty: not found
    };
    // The last part of the asked path is what counts, with either kind of slash: the first case is
    // looked up as "wood.tga".
    const Case cases[] = {
        {"C:\\old\\wood.tga", documentsFolder("Kestrine Maps") / "wood.tga"},
        {"/old/both.tga", documentsFolder("Kestrine Environments") / "both.tga"},
        {"stone", documentsFolder("Kestrine Maps") / "stone.tga"},  // no dot: ".tga" is tried
    };
    for (const Case& c : cases) {
        PathString found;
        // Filled by locateImage() and then the caller's to delete. Passing null instead asks for
        // no thumbnail, as the calls further down do.
        qvBitmap* thumbnail = nullptr;
        EXPECT_EQ(LumoSceneManager::locateImage(c.asked, found, &thumbnail), 0) << c.asked;
        EXPECT_EQ(std::string(found.c_str()), c.found.string());
        EXPECT_NE(thumbnail, nullptr);
        delete thumbnail;
    }
    EXPECT_TRUE(fileDialogRecords().empty());

    // Asked by hand; its folder is searched next time.
    PathString found;
    scriptAnswer(IDOK, (root / "hand" / "picked.tga").string());
    EXPECT_EQ(LumoSceneManager::locateImage("/gone/picked.tga", found, nullptr), 0);
    ASSERT_EQ(fileDialogRecords().size(), 1u);
    EXPECT_EQ(fileDialogRecords()[0].title, "Please locate image: /gone/picked.tga");
    // No answer is queued here, so the file has to come from the folder picked just before; the
    // record count stays at 1.
    EXPECT_EQ(LumoSceneManager::locateImage("/gone/later.jpg", found, nullptr), 0);
    EXPECT_EQ(std::string(found.c_str()), (root / "hand" / "later.jpg").string());
    EXPECT_EQ(fileDialogRecords().size(), 1u);
    EXPECT_EQ(imageSearchFolders.count, 1);

    // With the box ticked a cancel gives -3 instead of the plain -1, so the caller can tell the
    // two apart. The box does not silence later calls: the next one asks again.
    scriptAnswer(kSkipAllBox);
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(LumoSceneManager::locateImage("/gone/none.tga", found, nullptr), -3);
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(LumoSceneManager::locateImage("/gone/none.tga", found, nullptr), -1);
    EXPECT_EQ(LumoSceneManager::locateImage("", found, nullptr), -1);
    // The hand-picked image and the two cancels make 3, so the empty name was turned down without
    // a dialog.
    EXPECT_EQ(fileDialogRecords().size(), 3u);
}

TEST_F(SceneManager, ChosenHandleAndBackgroundScenes)
{
    open();
    // The project dialog: a cancel opens nothing; a choice opens it.
    new ObjectP(scene(), "Chosen");
    const std::string path = (root / "chosen.qvp").string();
    ASSERT_EQ(manager().writeSceneFile(path.c_str()), 0);
    manager().openScene(nullptr, false, false, false);
    EXPECT_FALSE(manager().chooseAndOpenScene(nullptr, false));
    scriptAnswer(IDOK, path);
    EXPECT_TRUE(manager().chooseAndOpenScene(nullptr, false));
    EXPECT_NE(scene()->findObject("Chosen"), nullptr);
    ASSERT_EQ(fileDialogRecords().size(), 2u);
    EXPECT_EQ(fileDialogRecords()[1].filters.front().first, "Kestrine Project (*.qvp)");

    // A host handle holds a settings header and a scene. Its extruded object
    // names a style the scene lacks, and the scene has no default style
    // either: the object falls back on the one the reading makes.
    HostSession session;
    const std::string text = "RenderSize 100 50\nbegin SceneX\nbegin ObjectP\nname \"FromHandle\"\nend ObjectP\n"
                             "begin ObjectX\nname \"Extruded\"\nstyle \"nowhere\"\nend ObjectX\n"
                             "end SceneX\n**EndOfStream**\n";
    // Room for 8 bytes in front, the text and its closing zero. The same 8 goes to
    // readSceneFromHandle() as the offset, so the two must change together.
    PF_Handle handle = hostNewHandle(8 + text.size() + 1);
    char* bytes = static_cast<char*>(hostLockHandle(handle));
    std::memcpy(bytes + 8, text.c_str(), text.size() + 1);
    hostUnlockHandle(handle);
    EXPECT_EQ(manager().readSceneFromHandle(handle, false, 8, false), 0);
    hostDisposeHandle(handle);
    EXPECT_NE(scene()->findObject("FromHandle"), nullptr);
    EXPECT_NE(scene()->findMaterial("defaultMtl"), nullptr);
    auto* fallback = dynamic_cast<ObjectXStyle*>(scene()->findObjectStyle("defaultObjXStyle"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->partBits(), ObjectXStyle::kAllParts);
    auto* extruded = dynamic_cast<ObjectX*>(scene()->findObject("Extruded"));
    ASSERT_NE(extruded, nullptr);
    EXPECT_EQ(extruded->extrusionStyle(), fallback);
    double w = 0, h = 0;
    manager().viewContext->renderSize(&w, &h);
    EXPECT_EQ(w, 100.0);
    EXPECT_EQ(manager().viewContext->scene, scene());

    // The background map is made kept and in use, and replaced whole.
    writeTarga((root / "back.tga").string());
    manager().setBackgroundImage((root / "back.tga").c_str(), nullptr);
    ImageMap* background = manager().backgroundImageMap();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->keepFlag, 1);
    EXPECT_EQ(background->loop, 0);
    EXPECT_STREQ(background->imageFilePath(), (root / "back.tga").c_str());
    EXPECT_EQ(manager().ensureScenes(), background);
    // A null path takes the map away, and the image file it used goes with it, hence the count of
    // 0.
    manager().setBackgroundImage(nullptr, nullptr);
    EXPECT_EQ(manager().backgroundImageMap(), nullptr);
    EXPECT_EQ(scene()->imageFileCount(), 0);
}

TEST_F(SceneManager, MissingImagesAreAskedForUnlessQuiet)
{
    const std::string file = "begin SceneX\nbegin CameraX\nname \"dflt_cam\"\nend CameraX\n"
                             "begin ImageFile\nname \"wood\"\nimage \"/gone/wood.tga\"\nend ImageFile\nend SceneX\n";
    const std::string path = (root / "images.qvp").string();
    writeFile(path, file);
    fs::create_directories(root / "found");
    writeTarga((root / "found" / "wood.tga").string());

    open();
    scriptAnswer(IDOK, (root / "found" / "wood.tga").string());
    ASSERT_EQ(manager().openScene(path.c_str(), false, false, false), 0);
    ASSERT_EQ(fileDialogRecords().size(), 1u);
    auto* image = dynamic_cast<ImageFile*>(scene()->findImageFile("wood"));
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->path(), (root / "found" / "wood.tga").c_str());

    resetWindowLayer();
    // The first half added the picked folder to this list. Left there, it would let the search
    // find the image, and the quiet case would prove nothing.
    imageSearchFolders.count = 0;
    document = openDocument(false);  // quiet: nothing is asked
    ASSERT_EQ(manager().openScene(path.c_str(), false, false, false), 0);
    EXPECT_TRUE(fileDialogRecords().empty());
    EXPECT_STREQ(dynamic_cast<ImageFile*>(scene()->findImageFile("wood"))->path(), "/gone/wood.tga");
}

TEST_F(SceneManager, SwatchPathsAndEqualMaterials)
{
    open();
    PathString swatch;
    ASSERT_TRUE(manager().swatchFilePath("Material Swatches", "Steel.qvm", swatch));
    EXPECT_EQ(std::string(swatch.c_str()),
              (documentsFolder("Kestrine Swatches") / "Material Swatches" / "Steel.qvm").string());
    // The test makes no such folder itself; it has to be there after swatchFilePath(), so that a
    // file can be written to the path at once.
    EXPECT_TRUE(fs::is_directory(documentsFolder("Kestrine Swatches") / "Material Swatches"));

    // The number after the dot is left out of the comparison: "Steel.2" here answers for an
    // incoming "Steel".
    MaterialX* steel = new MaterialX(scene(), "Steel.2");
    SceneX other;
    MaterialX* incoming = new MaterialX(&other, "Steel");
    EXPECT_EQ(manager().findEqualMaterial(incoming), steel);
    // One differing property is enough to break the match, though the names still agree.
    incoming->setTransparency(0.5);
    EXPECT_EQ(manager().findEqualMaterial(incoming), nullptr);
    MaterialX* gold = new MaterialX(&other, "Gold");
    EXPECT_EQ(manager().findEqualMaterial(gold), nullptr);
}
