/*
 * Tests of the swatch libraries, folders that hold one file per swatch and an index file listing
 * their order. The usual path is to place swatches in a bin, save them, reopen the document so
 * that the bins start empty, and load the folder again, with files damaged or added in between.
 * Other tests cover rescans, swatch blocks inside scene files, and what dropping or editing a
 * material does to objects and swatches. Dialog answers are queued before the call that opens the
 * dialog. After a reopen, pointers into the old document are no longer valid.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "document_fixtures.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/rect.h"

using document_fixtures::OpenDocumentTest;
using document_fixtures::readFile;
using document_fixtures::writeFile;
namespace fs = std::filesystem;

namespace {

const ColorRGBA kGold(0.9f, 0.7f, 0.2f, 1.0f);
const ColorRGBA kChrome(0.8f, 0.8f, 0.85f, 1.0f);
const ColorRGBA kCopper(0.7f, 0.4f, 0.2f, 1.0f);

// The fixture for all tests here. Its helpers deal with materials; the tests of the other kinds
// use it for the document, the dialogs and the reopening.
class MaterialLibrary : public OpenDocumentTest {
protected:
    LumoSceneManager& manager() { return *document->sceneManager; }
    SwatchBin& bin() { return document->materialManager->bin; }
    SceneX* scene() { return manager().currentScene; }
    fs::path folder() const { return documentsFolder("Kestrine Swatches") / "Material Swatches"; }
    fs::path indexPath() const { return folder() / "_Material Swatches.idx"; }

    MaterialX* material(const char* name, const ColorRGBA& diffuse)
    {
        // The scene given to the constructor holds the material, so callers can drop the pointer.
        MaterialX* m = new MaterialX(scene(), name);
        m->setDiffuse(diffuse);
        // As read from a file: the ambient line turns its channel on and
        // gives the colour no alpha.
        m->channelFlags |= kChannelAmbient;
        m->setAmbient(ColorRGBA(0.15f, 0.15f, 0.15f, 0.0f));
        return m;
    }
    // A placed swatch of a new material of the current scene.
    LumoMaterialStyle* placed(const char* name, const ColorRGBA& diffuse)
    {
        // The material must be in the scene first, because the swatch is made from it. The bin
        // then chooses the next automatic cell.
        LumoMaterialStyle* swatch = document->materialManager->swatchForMaterial(material(name, diffuse));
        bin().place(swatch, -2, -2);
        return swatch;
    }
    // The swatch files the library should hold, written from a scratch document.
    void writeLibrary(const std::vector<std::pair<const char*, ColorRGBA>>& swatches)
    {
        for (const auto& s : swatches)
            placed(s.first, s.second);
        // A null swatch means the whole bin: one file for each placed swatch, and the index.
        ASSERT_EQ(manager().saveMaterialSwatches(nullptr, false), 0);
        reopen();
    }
    void reopen()
    {
        // The old document is released before the new one is opened. Assigning straight away would
        // keep both alive for a moment, with the same folders in use.
        document.reset();
        document = openDocument();
    }
    // Answers the next message dialog with the button and keeps its text.
    void answerDialog(int button)
    {
        // Two steps are queued, and their order matters: the text has to be fetched while the
        // dialog is still running, and the answer then ends it.
        scriptCall([this] {
            char text[512] = "";
            GetWindowTextA(GetDlgItem(runningDialog(), 11), text, sizeof text);
            dialogTexts.push_back(text);
        });
        scriptAnswer(button);
    }
    // Filled by answerDialog only. A test that calls scriptAnswer directly leaves no text here.
    std::vector<std::string> dialogTexts;

    // Each entry reads name@column,row, such as Gold@0,0.
    std::vector<std::string> binNames() { return document_fixtures::binCells(bin()); }
};

TEST_F(MaterialLibrary, SavedLibraryLoadsBackInIndexOrderWithContentAndThumbnail)
{
    LumoMaterialStyle* gold = placed("Gold", kGold);
    placed("Chrome", kChrome);
    LumoMaterialStyle* out = placed("Lead", kCopper);
    // Taken out of its cell, Lead stays in the bin but gets neither a file nor a line in the
    // index.
    out->setBinPosition(-1, -1);
    qvBitmap* picture = new qvBitmap(8, 6, 24);
    // One channel rises by 30 for each column, so column 5 holds 150. That is the value looked for
    // after loading, within 2 because the picture is stored as JPEG.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            picture->pixelAddress(x, y)[2] = uint8_t(30 * x);
    gold->setThumbnail(picture);
    ASSERT_EQ(manager().saveMaterialSwatches(nullptr, false), 0);
    EXPECT_EQ(readFile(indexPath().string()), "Gold\nChrome\n");
    EXPECT_TRUE(fs::exists(folder() / "Gold.qvm"));
    EXPECT_FALSE(fs::exists(folder() / "Lead.qvm"));

    reopen();
    ASSERT_EQ(manager().loadMaterialSwatches(nullptr, true, false), 0);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Gold@0,0", "Chrome@0,1"}));
    auto* loaded = static_cast<LumoMaterialStyle*>(bin()[0]);
    ASSERT_NE(loaded->material(), nullptr);
    // The reference is created in the reopened document's scene and compared by content, since
    // nothing of the first document is left.
    EXPECT_TRUE(loaded->material()->materialEquals(*material("reference", kGold)));
    // Loading marks the material as kept, although no object uses it yet.
    EXPECT_EQ(loaded->material()->keepFlag, 1);
    qvBitmap* read = loaded->thumbnail(-1, -1);
    ASSERT_NE(read, nullptr);
    EXPECT_NEAR(read->pixelAddress(5, 3)[2], 150, 2);
    EXPECT_TRUE(messages().empty());

    // A reload with the match flag finds nothing new.
    int32_t found = -1;
    // The count starts at -1, so the 0 below shows that the call stored it.
    manager().loadMaterialSwatches(&found, false, true);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Gold@0,0", "Chrome@0,1"}));
}

// Separates two steps: which names are listed, from the index and the folder, and which of them
// end up in the bin.
TEST_F(MaterialLibrary, NamesComeFromTheIndexThenTheFolderAndStrayEntriesAreSkipped)
{
    writeLibrary({{"Gold", kGold}, {"Chrome", kChrome}, {"Copper", kCopper}, {"Shiny", kCopper}});
    // Shiny gets another style in its file: not loaded, no message.
    std::string shiny = readFile((folder() / "Shiny.qvm").string());
    const size_t at = shiny.find("style \"STANDARD\"");
    ASSERT_NE(at, std::string::npos);
    // The 16 characters replaced are the word style, a space and the eight letters of STANDARD
    // with their two quotes.
    shiny.replace(at, 16, "style \"CARTOON\"");
    writeFile((folder() / "Shiny.qvm").string(), shiny);
    // The index mixes line ends and holds an empty line, a name without a file, a path out of the
    // folder and a usable name. The carriage return is stripped, and the empty line and the path
    // are passed over.
    writeFile(indexPath().string(), "Gold\r\n\nMissing\n../Chrome\nChrome\n");
    fs::copy_file(folder() / "Copper.qvm", folder() / ".Hidden.qvm");
    // The extension is compared with its case, so this copy is not listed. Neither are the copy
    // whose name starts with a dot, the text file and the copy in the neighbouring folder.
    fs::copy_file(folder() / "Copper.qvm", folder() / "Loud.QVM");
    writeFile((folder() / "notes.txt").string(), "text");
    fs::create_directories(folder().parent_path() / "x");
    fs::copy_file(folder() / "Copper.qvm", folder().parent_path() / "x" / "Escaped.qvm");

    std::vector<std::string> names;
    manager().listSwatchNames("Material Swatches", "_Material Swatches.idx", ".qvm", names);
    // Names from the index come first, in its order, followed by files it does not mention.
    // Missing is listed, because the listing does not check that an indexed file exists.
    EXPECT_EQ(names, (std::vector<std::string>{"Gold", "Missing", "Chrome", "Copper", "Shiny"}));

    manager().loadMaterialSwatches(nullptr, true, false);
    // Names that fail to load use up no cell: Missing and Shiny are gone and Copper follows Chrome
    // directly at (0, 2).
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Gold@0,0", "Chrome@0,1", "Copper@0,2"}));
    EXPECT_TRUE(messages().empty());
}

// A file that cannot be loaded must survive a later save of the whole library, since the user may
// still want its content.
TEST_F(MaterialLibrary, BadFilesAreReportedOrSkippedAndNeverRewritten)
{
    writeLibrary({{"Gold", kGold}});
    // Three kinds of bad file: one without a scene block, one whose scene is empty and whose Name
    // line differs from its file name, and one cut off after 200 characters.
    const std::string empty = "ThumbnailSize 0 0\n";
    const std::string named = "Name \"Gold\"\nbegin SceneX\nend SceneX\n";
    const std::string truncated = readFile((folder() / "Gold.qvm").string()).substr(0, 200);
    writeFile((folder() / "Empty.qvm").string(), empty);
    writeFile((folder() / "Named.qvm").string(), named);
    writeFile((folder() / "Cut.qvm").string(), truncated);
    manager().loadMaterialSwatches(nullptr, true, false);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Gold@0,0"}));
    const std::vector<std::string> shown = messages();
    // Only the message for the file without a scene is required; others may stand beside it.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Unable to load Material swatch: Empty.qvm"), shown.end());
    EXPECT_EQ(scene()->findMaterial("Named"), nullptr);
    // Saving goes through the swatches in the bin. The bad files never got there, so they keep
    // their bytes.
    ASSERT_EQ(manager().saveMaterialSwatches(nullptr, false), 0);
    EXPECT_EQ(readFile((folder() / "Empty.qvm").string()), empty);
    EXPECT_EQ(readFile((folder() / "Named.qvm").string()), named);
    EXPECT_EQ(readFile((folder() / "Cut.qvm").string()), truncated);
}

TEST_F(MaterialLibrary, UnsafeNamesStayInTheFolderAndFailedWritesKeepTheOldFile)
{
    // Each name its own file in the folder, listed under that file's name: a
    // safe name is its file; the others take their safe forms, made distinct.
    // A name too long for a file name is neither written nor listed.
    const std::string tooLong(260, 'n');
    for (const char* name : {"../../evil", "_", ".", "/", "a_b", "a/b", tooLong.c_str()})
        placed(name, kGold);
    // The result is -1 because of the overlong name alone. The other six swatches are written all
    // the same.
    EXPECT_EQ(manager().saveMaterialSwatches(nullptr, false), -1);
    // Slashes and a leading dot become underscores, so ../../evil turns into _._.._evil. The dot
    // and the slash both become _, which is taken by the swatch of that very name, so they get _ 2
    // and _ 3. In the same way a/b becomes a_b 2.
    EXPECT_EQ(readFile(indexPath().string()), "_._.._evil\n_\n_ 2\n_ 3\na_b\na_b 2\n");
    for (const char* file : {"_._.._evil.qvm", "_.qvm", "_ 2.qvm", "_ 3.qvm", "a_b.qvm", "a_b 2.qvm"})
        EXPECT_TRUE(fs::exists(folder() / file)) << file;
    // Seven entries are the six swatch files and the index. After the removal below, one is left,
    // the index.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 7);
    // Each swatch takes out its own file only.
    document->materialManager->removeSwatches(false, true);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
    // Saving an empty bin still succeeds and leaves an index without lines.
    ASSERT_EQ(manager().saveMaterialSwatches(nullptr, false), 0);
    EXPECT_EQ(readFile(indexPath().string()), "");

    LumoMaterialStyle* gold = placed("Gold", kGold);
    ASSERT_EQ(manager().saveMaterialSwatches(gold, false), 0);
    const std::string before = readFile((folder() / "Gold.qvm").string());
    // Without write permission on the folder no new file can be created or renamed in it, yet an
    // existing file could still be written in place. The comparison below therefore shows that a
    // failed save leaves the old file's bytes alone.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    gold->material()->setDiffuse(kChrome);
    const int result = manager().saveMaterialSwatches(gold, false);
    // The permissions are restored before any check, so the folder can be cleaned up whatever the
    // outcome.
    fs::permissions(folder(), fs::perms::owner_all);
    // Root is not held back by permissions, so a failure is only demanded of other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(result, -1);
    }
    if (result == -1) {
        EXPECT_EQ(readFile((folder() / "Gold.qvm").string()), before);
    }
}

TEST_F(MaterialLibrary, RescanAddsTheSwatchesTheLibraryLacksAndReportsThem)
{
    writeLibrary({{"Gold", kGold}});
    // Gold is in the library already, so only Silver counts as new.
    placed("Gold", kGold);
    placed("Silver", kChrome);

    // With the shift key held the rescan does nothing: no file, no index line and no message. The
    // same call without the key then does the work, so the difference comes from the key alone.
    holdKey(VK_SHIFT, true);
    manager().rescanSwatchLibraries();
    holdKey(VK_SHIFT, false);
    EXPECT_FALSE(fs::exists(folder() / "Silver.qvm"));
    EXPECT_EQ(readFile(indexPath().string()), "Gold\n");
    EXPECT_TRUE(messages().empty());

    manager().rescanSwatchLibraries();
    EXPECT_EQ(messages(), (std::vector<std::string>{"New swatches have been found and added:\r- Materials (1)\r"}));
    EXPECT_TRUE(fs::exists(folder() / "Silver.qvm"));
    EXPECT_EQ(readFile(indexPath().string()), "Gold\nSilver\n");
}

// The three other kinds of library, as far as their files go.
struct OtherKind {
    const char* folder;
    const char* extension;
    const char* unloadable;
    // A placed swatch of a new object named name (in the current scene or
    // the light-bin scene).
    void (*place)(LumoApplication& document, const char* name);
    // Pointers to the manager's members let one test body run for each kind. They are called as
    // (manager().*kind.save)(nullptr, false).
    int (LumoSceneManager::*save)(SwatchItem*, bool);
    int (LumoSceneManager::*load)(int32_t*, bool, bool);
    // Returns a reference to the bin inside the document passed in, so it has to be fetched again
    // after a reopen.
    SwatchBin& (*bin)(LumoApplication& document);
};

const OtherKind kOtherKinds[] = {
    {"Object Style Swatches", ".qvs", "Unable to load Object Style swatch: %s",
     [](LumoApplication& d, const char* name) {
         // The style belongs to the current scene. The swatch finds it by name, which is why it
         // takes the style's own name handle.
         auto* style = new ObjectXStyle(d.sceneManager->currentScene, name, ObjectXStyle::kAllParts);
         auto* swatch = new LumoObjectStyle(d.sceneManager->currentScene);
         swatch->setName(style->nameHandle());
         d.objectStyleManager->bin.place(swatch, -2, -2);
     },
     &LumoSceneManager::saveObjectStyleSwatches, &LumoSceneManager::loadObjectStyleSwatches,
     [](LumoApplication& d) -> SwatchBin& { return d.objectStyleManager->bin; }},
    {"Light Swatches", ".qvl", "Unable to load Light swatch: %s",
     [](LumoApplication& d, const char* name) {
         // Lights for swatches live in the light-bin scene and not in the current one. The swatch
         // is made with that same scene as its owner.
         auto* light = new LightX(d.sceneManager->lightBinScene, name);
         light->setIntensity(0.25);
         d.lightManager->bin.place(new LumoLightStyle(d.sceneManager->lightBinScene, light, 1), -2, -2);
     },
     &LumoSceneManager::saveLightSwatches, &LumoSceneManager::loadLightSwatches,
     [](LumoApplication& d) -> SwatchBin& { return d.lightManager->bin; }},
    {"Lighting Style Swatches", ".qvi", "Unable to load Lighting Style swatch: %s",
     [](LumoApplication& d, const char* name) {
         // This scene ends with the call while the swatch stays in the bin, so the swatch must not
         // go on pointing into it.
         SceneX lights;
         new LightX(&lights, "Key");
         auto* style = new LumoLightingStyle(d.sceneManager->currentScene, &lights);
         style->rename(name);
         d.lightingStyleManager->bin.place(style, -2, -2);
     },
     &LumoSceneManager::saveLightingStyleSwatches, &LumoSceneManager::loadLightingStyleSwatches,
     [](LumoApplication& d) -> SwatchBin& { return d.lightingStyleManager->bin; }},
};

// Runs the same damage on each of the three kinds: some files must be skipped, others loaded with
// a part missing.
TEST_F(MaterialLibrary, DamagedFilesOfEveryOtherKindAreSkippedAndLeftAsTheyWere)
{
    for (const OtherKind& kind : kOtherKinds) {
        SCOPED_TRACE(kind.folder);
        // Each kind starts with a new document, so the bins hold nothing from the round before.
        reopen();
        kind.place(*document, "Good");
        ASSERT_EQ((manager().*kind.save)(nullptr, false), 0);
        const fs::path dir = documentsFolder("Kestrine Swatches") / kind.folder;
        const std::string good = readFile((dir / (std::string("Good") + kind.extension)).string());
        // The damaged texts are built around this point. Keeping only what follows it drops the
        // original picture lines, so a variant has no thumbnail except the one put in front.
        const size_t scene = good.find("begin SceneX");
        ASSERT_NE(scene, std::string::npos);
        // Skipped: a cut file, a scene block of another kind.
        const std::vector<std::pair<std::string, std::string>> damaged = {
            {"Cut", good.substr(0, scene + (good.size() - scene) / 2)},
            {"Block", "begin Nonsense\n" + good.substr(scene)},
        };
        for (const auto& d : damaged)
            writeFile((dir / (d.first + kind.extension)).string(), d.second);
        // Loaded with a warning: an unknown line is passed over; pictures that
        // do not decode or whose count runs past the data are dropped.
        writeFile((dir / (std::string("Keyword") + kind.extension)).string(), "Bogus 1\n" + good.substr(scene));
        // The count promises 100000 bytes, but far fewer follow. The scene after it must still be
        // read.
        writeFile((dir / (std::string("Overlong") + kind.extension)).string(),
                  "ThumbnailSize 4 4\nJPEGBinaryThumbnail\n100000\nxyz\n" + good.substr(scene));
        // Here the count of 6 is right, but the bytes are no picture.
        writeFile((dir / (std::string("Smudged") + kind.extension)).string(),
                  "ThumbnailSize 4 4\nJPEGBinaryThumbnail\n6\nxxxxxx\n" + good.substr(scene));
        reopen();
        // Messages from reopening are dropped, so those collected below come from the load.
        forgetMessages();
        (manager().*kind.load)(nullptr, true, false);
        SwatchBin& bin = kind.bin(*document);
        std::vector<std::string> names;
        for (int32_t i = 0; i < bin.count(); ++i)
            names.push_back(bin[i]->name());
        // Good comes first, from the index, and then the files that it does not list. The loop
        // below starts at 2 to look at Overlong and Smudged, the two with broken pictures.
        EXPECT_EQ(names, (std::vector<std::string>{"Good", "Keyword", "Overlong", "Smudged"}));
        // (A lighting style without a picture renders one as it is made.)
        for (int32_t i = 2; i < bin.count() && kind.extension != std::string(".qvi"); ++i)
            EXPECT_EQ(bin[i]->thumbnail(-1, -1), nullptr) << bin[i]->name();
        const std::vector<std::string> shown = messages();
        bool blockMessage = false;
        for (const std::string& m : shown)
            blockMessage |= m.find("<<begin>>") != std::string::npos;
        EXPECT_TRUE(blockMessage);
        // Loading must not touch the files it skipped.
        for (const auto& d : damaged)
            EXPECT_EQ(readFile((dir / (d.first + kind.extension)).string()), d.second) << d.first;
    }
}

TEST_F(MaterialLibrary, RescanReportsEachKindThatTheSceneBroughtNew)
{
    // The names differ by kind: a lighting style cannot take a name an
    // object of the scene holds.
    auto named = [](const OtherKind& kind, const char* name) { return std::string(name) + " " + (kind.extension + 1); };
    // The first round is saved and becomes the known library. The second is only placed in the
    // bins, as if a scene had brought it. The name ends in the extension without its dot, as in
    // \"Known qvs\".
    for (const OtherKind& kind : kOtherKinds)
        kind.place(*document, named(kind, "Known").c_str());
    for (const OtherKind& kind : kOtherKinds)
        ASSERT_EQ((manager().*kind.save)(nullptr, false), 0);
    for (const OtherKind& kind : kOtherKinds)
        kind.place(*document, named(kind, "Brought").c_str());
    manager().rescanSwatchLibraries();
    // Only kinds with something new are listed, so there is no line for materials.
    EXPECT_EQ(messages(), (std::vector<std::string>{"New swatches have been found and added:\r"
                                                    "- Object Styles (1)\r- Lighting (1)\r- Lighting Styles (1)\r"}));
    for (const OtherKind& kind : kOtherKinds) {
        const fs::path dir = documentsFolder("Kestrine Swatches") / kind.folder;
        EXPECT_TRUE(fs::exists(dir / (named(kind, "Brought") + kind.extension))) << kind.folder;
        // The rescan saves the new swatch but does not enter it a second time: the bin holds Known
        // and Brought.
        EXPECT_EQ(kind.bin(*document).count(), 2) << kind.folder;
    }
    // Again: nothing new.
    forgetMessages();
    manager().rescanSwatchLibraries();
    EXPECT_TRUE(messages().empty());
}

// Dropping a material changes the part under the mouse, on the picked object alone or on the whole
// selection.
TEST_F(MaterialLibrary, DropsGiveTheMaterialToThePickedPartOrToTheSelection)
{
    auto* camera = static_cast<CameraX*>(scene()->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    // The camera looks from z 300 straight at the origin, so the middle of the view meets both
    // cubes and the picking has to choose the nearer one.
    camera->setEye(Vec3(0, 0, 300));
    camera->setTarget(Vec3(0, 0, 0));
    camera->setClip(1.0, 10000.0);
    auto cube = [&](const char* name, double side) {
        auto* o = new ObjectP(scene(), name);
        o->setPrimitiveType(ObjectP::kCube);
        o->setPrimVal1(side);
        o->setPrimVal2(side);
        o->setPrimVal3(side);
        // The sizes only take effect when the primitive is rebuilt. Picking needs a mesh, so it is
        // made at once.
        o->markDirty(ObjectP::kRebuildPrimitive);
        o->updateMesh(0);
        return o;
    };
    ObjectP* small = cube("Small", 20);
    ObjectP* large = cube("Large", 40);
    LumoMaterialStyle* gold = placed("Gold", kGold);
    LumoMaterialStyle* chrome = placed("Chrome", kChrome);
    LumoMaterialManager& materials = *document->materialManager;
    // With 101 pixels each way, pixel 50 is the exact middle, with 50 on either side.
    const qvRect view(0, 0, 101, 101);
    NamedObject* hit = nullptr;
    // Uses the same camera, size and point as the drops below, so part is the slot they are
    // expected to change.
    const int32_t part = pickMaterialSlot(camera, 101, 101, 50, 50, &hit);
    ASSERT_GE(part, 0);
    ASSERT_EQ(hit, large) << "the large cube is in front";
    // The lookup gives the default material's name for a slot that nothing was dropped on.
    auto slotOf = [&](ObjectP* o) { return std::string(o->slotMaterialName(part, 1)->name()); };

    EXPECT_FALSE(materials.dropOnView(gold, 0, 0, view)) << "nothing under the corner";
    EXPECT_EQ(slotOf(large), "defaultMtl");

    EXPECT_TRUE(materials.dropOnView(gold, 50, 50, view));
    EXPECT_EQ(slotOf(large), "Gold");
    EXPECT_EQ(slotOf(small), "defaultMtl") << "only the picked object without a selection";

    // Two selected objects of different meshes: asked first, then both.
    scene()->select(small);
    scene()->addToSelection(large);
    // The drop waits for the dialog's answer inside the call, so the answer is queued beforehand.
    answerDialog(IDOK);
    EXPECT_TRUE(materials.dropOnView(chrome, 50, 50, view));
    // Slots count from 0 but the question counts from 1, hence part + 1.
    const std::string asked = "Replace the material in dock number " + std::to_string(part + 1) +
                              " for all selected objects?";
    EXPECT_EQ(dialogTexts, std::vector<std::string>{asked});
    EXPECT_EQ(slotOf(small), "Chrome");
    EXPECT_EQ(slotOf(large), "Chrome");
}

TEST_F(MaterialLibrary, TheEditorsUnusedMaterialIsOfferedForKeeping)
{
    LumoMaterialManager& materials = *document->materialManager;
    LumoMaterialStyle* placedOne = placed("Gold", kGold);
    // No answer is queued here, because a swatch that has a cell must be passed over without a
    // question.
    EXPECT_FALSE(materials.offerToKeepEditorMaterial(placedOne)) << "in the library already";

    // This swatch is made but not placed, which is the state in which the question is asked.
    LumoMaterialStyle* editors = materials.swatchForMaterial(material("Lead", kCopper));
    answerDialog(IDCANCEL);
    EXPECT_FALSE(materials.offerToKeepEditorMaterial(editors));
    EXPECT_EQ(editors->material()->keepFlag, 0) << "left to the next purge";
    EXPECT_EQ(dialogTexts, std::vector<std::string>{"Do you want to save the material (Lead) in the editor? If not it "
                                                   "will be permanently removed."});

    scriptAnswer(IDOK);
    EXPECT_TRUE(materials.offerToKeepEditorMaterial(editors));
    // Accepting gives the swatch the next free cell, (0, 1) below Gold, marks the material as
    // kept, and writes its file and the index at once.
    EXPECT_EQ(editors->binColumn(), 0);
    EXPECT_EQ(editors->binRow(), 1);
    EXPECT_EQ(editors->material()->keepFlag, 1);
    EXPECT_TRUE(fs::exists(folder() / "Lead.qvm"));
    EXPECT_EQ(readFile(indexPath().string()), "Gold\nLead\n");
}

// Swatch blocks in a scene file are matched by name to the objects read before them, added to the
// libraries, and then let go.
TEST_F(MaterialLibrary, SceneFilesBringSwatchesOfEveryKindIntoTheLibraries)
{
    const std::string path = (root / "swatches.qvp").string();
    // The order of the blocks matters. The first scene supplies the object style and the second,
    // which goes to the light bin, supplies the light; the swatch blocks after them refer to both
    // by name. The lighting style carries its lights in a scene of its own.
    writeFile(path, "Version \"Lumenforge WIN32 Scene Format 4.0\"\n"
                    "begin SceneX\nbegin CameraX\nname \"dflt_cam\"\nend CameraX\n"
                    "begin ObjectXStyle\nname \"Bevelled\"\nend ObjectXStyle\nend SceneX\n"
                    "begin SceneX\nbegin LightX\nname \"Key\"\nend LightX\nend SceneX\n"
                    "begin LumoObjectStyle\nName \"Bevelled\"\nend LumoObjectStyle\n"
                    "begin LumoLightStyle\nName \"Key\"\nend LumoLightStyle\n"
                    "begin LumoLightingStyle\nName \"Evening\"\n"
                    "begin SceneX\nname \"Evening\"\nbegin LightX\nname \"Sun\"\nend LightX\nend SceneX\n"
                    "end LumoLightingStyle\n"
                    // Not entered (no such style): deleted at its end, the read goes on.
                    "begin LumoObjectStyle\nend LumoObjectStyle\n");
    ASSERT_EQ(manager().openScene(path.c_str(), false, false, false), 0);
    // Only one object style is counted: the last block of the text has no name and is not entered.
    EXPECT_EQ(messages(), (std::vector<std::string>{"New swatches have been found and added:\r- Object Styles (1)\r"
                                                    "- Lighting (1)\r- Lighting Styles (1)\r"}));
    const fs::path library = documentsFolder("Kestrine Swatches");
    EXPECT_TRUE(fs::exists(library / "Object Style Swatches" / "Bevelled.qvs"));
    EXPECT_TRUE(fs::exists(library / "Light Swatches" / "Key.qvl"));
    EXPECT_TRUE(fs::exists(library / "Lighting Style Swatches" / "Evening.qvi"));
    // Released after the read: no bin outlives the scene its names live in.
    EXPECT_EQ(document->objectStyleManager->bin.count(), 0);
    EXPECT_EQ(document->lightManager->bin.count(), 0);
    EXPECT_EQ(document->lightingStyleManager->bin.count(), 0);

    // A block of a kind whose Name names nothing fails the read.
    writeFile(path, "begin SceneX\nbegin CameraX\nname \"dflt_cam\"\nend CameraX\nend SceneX\n"
                    "begin LumoLightStyle\nName \"Nobody\"\nend LumoLightStyle\n");
    forgetMessages();
    // The light swatch names a light that neither the file nor the light bin has. The open fails,
    // and no half-made swatch may remain in the bin.
    EXPECT_EQ(manager().openScene(path.c_str(), false, false, false), -1);
    EXPECT_EQ(document->lightManager->bin.count(), 0);
}

// A style swatch shows the materials of objects that use the style, so a change to them has to set
// needsUpdate, whichever way it comes about.
TEST_F(MaterialLibrary, MaterialChangesOfAnExtrudedObjectMarkItsStyleSwatch)
{
    new ObjectXStyle(scene(), "Ribbed", ObjectXStyle::kAllParts);
    // The object is tied to the swatch only through the style's name, which both use.
    auto* object = new ObjectX(scene(), "Slab");
    object->setStyle("Ribbed");
    auto* swatch = new LumoObjectStyle(scene());
    swatch->setName(scene()->findObjectStyle("Ribbed")->nameHandle());
    document->objectStyleManager->bin.place(swatch, -2, -2);
    material("Gold", kGold);
    ObjectSelection& selection = *document->selection;
    struct Case {
        const char* what;
        // Each change is a closure over the locals above. The loop runs them in this order on the
        // same object, so the later ones meet the material and the selection left by the earlier
        // ones.
        std::function<void()> change;
    } cases[] = {
        {"one object", [&] { selection.applyMaterialToObject(object, 1, "Gold"); }},
        {"the selection", [&] {
             scene()->select(object);
             selection.selectionChanged();
             selection.applyMaterialToSelection(2, "Gold");
         }},
        {"materials resolved again", [&] {
             scene()->select(object);
             selection.selectionChanged();
             selection.refreshSelectedMaterials();
         }},
    };
    for (const Case& c : cases) {
        // Cleared before each change, so the 1 checked afterwards comes from this change and not
        // from the one before.
        swatch->needsUpdate = 0;
        c.change();
        EXPECT_EQ(swatch->needsUpdate, 1) << c.what;
    }
}

// Builds a startup scene with swatches by editing a written scene file, then opens a document so
// that the scene is picked up without any explicit load.
TEST_F(MaterialLibrary, StartupSceneSwatchesJoinTheLibraryUnderSafeNamesAndAreReleased)
{
    writeLibrary({{"Gold", kGold}});
    const std::string startup = startupPath().string();
    ASSERT_EQ(manager().writeSceneFile(startup.c_str()), 0);
    // The scene block gets three materials, and swatch blocks follow it. The
    // second block of a name is not entered and goes at its end.
    std::string text = readFile(startup);
    // Searching from the end finds the close of the last scene block, and the materials are
    // inserted just before it so that they belong to that scene.
    const size_t sceneEnd = text.rfind("end SceneX");
    ASSERT_NE(sceneEnd, std::string::npos);
    std::string blocks;
    for (const char* name : {"Fresh", "../../evil"})
        blocks += std::string("begin MaterialX\nname \"") + name + "\"\nend MaterialX\n";
    // Gold as the library holds it.
    const std::string gold = readFile((folder() / "Gold.qvm").string());
    // The copy stops before the end line, which is added again with its line break. Using the
    // saved text makes this Gold equal to the library's, so it is not taken for a new swatch.
    const size_t from = gold.find("begin MaterialX"), to = gold.find("end MaterialX");
    ASSERT_NE(to, std::string::npos);
    blocks += gold.substr(from, to - from) + "end MaterialX\n";
    text.insert(sceneEnd, blocks);
    // The swatch blocks go after the scene because their names refer to its materials.
    for (const char* name : {"Fresh", "../../evil", "Gold", "Fresh"})
        text += std::string("begin LumoMaterialStyle\nName \"") + name + "\"\nend LumoMaterialStyle\n";
    writeFile(startup, text);
    reopen();
    // Two are new: Fresh and the one with the unsafe name. Gold is known already and the second
    // Fresh is not counted.
    EXPECT_EQ(messages(), (std::vector<std::string>{"New swatches have been found and added:\r- Materials (2)\r"}));
    EXPECT_FALSE(fs::exists(startupPath())) << "used once";
    EXPECT_TRUE(fs::exists(folder() / "Fresh.qvm"));
    EXPECT_TRUE(fs::exists(folder() / "_._.._evil.qvm"));
    // Taken literally, ../../evil would climb from the material folder past the library folder and
    // land here.
    EXPECT_FALSE(fs::exists(documentsFolder("evil.qvm")));
    EXPECT_EQ(readFile(indexPath().string()), "Gold\nFresh\n_._.._evil\n");
    EXPECT_EQ(bin().count(), 0) << "the scene's swatches are released";
    ASSERT_NE(scene()->findMaterial("Fresh"), nullptr);
    // The swatch has left the bin, but the flag on the material remains.
    EXPECT_EQ(scene()->findMaterial("Fresh")->keepFlag, 1);

    // Read back into a fresh document: the safe name stands for the unsafe one.
    reopen();
    manager().loadMaterialSwatches(nullptr, true, false);
    // The cells follow the lines of the index, so the new swatches come after Gold in the order in
    // which they were added.
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Gold@0,0", "Fresh@0,1", "_._.._evil@0,2"}));
}

}  // namespace
