// The start-up dialog: each choice by button and by Ctrl key, Escape and a
// close, the focus it keeps, what each choice carries out, the document's
// run of it; the help window; the pictures of both.

#include "editor/startup_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/dialog_resources.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/formats/ai_fixtures.h"
#include "tests/support/fnv_digest.h"
#include "tests/ui/toolkit_fixture.h"
#include "ui/button.h"
#include "ui/event.h"

namespace {

using document_fixtures::OpenDocumentTest;

class StartupDialogTest : public OpenDocumentTest {
protected:
    void TearDown() override
    {
        holdKey(VK_CONTROL, false);
        dialog.reset();
        OpenDocumentTest::TearDown();
    }

    LumoStartupDialog& open()
    {
        dialog = std::make_unique<LumoStartupDialog>(qvRect(0, 0, 294, 214), "Torvalen");
        return *dialog;
    }
    static void queue(const std::string& text)
    {
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        ASSERT_TRUE(parseUiScript(text, &steps, &line, &problem)) << line << ": " << problem;
        queueUiScript(steps);
    }
    // Runs the dialog's loop over a script; answers the code it chose.
    int32_t runWith(const std::string& script)
    {
        queue(script);
        runModalLoop(dialog->handle());
        return dialog->choice;
    }
    static std::string clickOn(qvButton* b)
    {
        return "click " + std::to_string(b->bounds.left() + b->bounds.width() / 2) + " " +
               std::to_string(b->bounds.top() + b->bounds.height() / 2) + "\n";
    }
    static std::string boxOf(const qvRect& r)
    {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right()) + "," +
               std::to_string(r.bottom());
    }
    static std::string textOf(qvWindow* w)
    {
        char* t = w->text();
        return t ? t : "";
    }

    std::unique_ptr<LumoStartupDialog> dialog;
};

TEST_F(StartupDialogTest, EachButtonChoosesItsCodeAndClosesTheDialog)
{
    struct Case {
        const char* text;
        int id;
        qvRect box;
    };
    const Case cases[] = {
        {"Open Vector Artwork File", 3, qvRect(45, 18, 245, 42)},
        {"Create 3D Primitive", 7, qvRect(45, 54, 245, 78)},
        {"Create a New Scene", 1, qvRect(45, 103, 245, 127)},
        {"Open a Scene", 2, qvRect(45, 139, 245, 163)},
        {"Cancel", 8, qvRect(185, 180, 245, 198)},
    };
    for (int i = 0; i < LumoStartupDialog::kButtonCount; ++i) {
        LumoStartupDialog& d = open();
        char name[64];
        d.className(name);
        EXPECT_STREQ(name, "LumoStartupDialog");
        EXPECT_EQ(d.choice, LumoStartupDialog::kCancel);
        EXPECT_FALSE(d.isHidden());
        qvButton* b = d.buttons[i];
        EXPECT_EQ(textOf(b), cases[i].text);
        EXPECT_EQ(b->commandId(), cases[i].id);
        EXPECT_EQ(boxOf(b->bounds), boxOf(cases[i].box)) << cases[i].text;
        // Its hover notices choose nothing.
        d.sendCommand(WPARAM(cases[i].id), kNotifyHover, kEventOther);
        EXPECT_FALSE(d.isHidden());
        ASSERT_EQ(runWith("wait 10\n" + clickOn(b)), cases[i].id) << cases[i].text;
        EXPECT_TRUE(d.isHidden());
    }
}

TEST_F(StartupDialogTest, CtrlKeysChooseAndEscapeCancels)
{
    struct Case {
        const char* key;
        int32_t code;
    };
    // L and I have no button.
    const Case cases[] = {{"F", 3}, {"I", 5}, {"L", 4}, {"N", 1}, {"O", 2}, {"P", 7}};
    for (const Case& c : cases) {
        open();
        EXPECT_EQ(runWith(std::string("hold Control\nkey ") + c.key + "\n"), c.code) << c.key;
        EXPECT_TRUE(dialog->isHidden());
        holdKey(VK_CONTROL, false);
    }
    // Escape cancels at once, even after another code was set aside.
    open();
    dialog->choice = 7;
    EXPECT_EQ(runWith("key Escape\n"), LumoStartupDialog::kCancel);
    EXPECT_TRUE(dialog->isHidden());

    // Without Ctrl, or another letter with it, nothing happens.
    LumoStartupDialog& d = open();
    for (int key : {'f', 'a'}) {
        for (bool control : {false, true}) {
            if (key == 'f' && control)
                continue;
            qvEvent event(&d, 0, 0, 0);
            event.key = key;
            event.controlDown = control;
            EXPECT_FALSE(d.onKeyDown(event));
            EXPECT_EQ(d.choice, LumoStartupDialog::kCancel);
            EXPECT_FALSE(d.isHidden()) << char(key) << control;
        }
    }
    // Other command ids do nothing either.
    d.sendCommand(6, kNotifyClicked, kEventOther);
    EXPECT_FALSE(d.isHidden());
}

TEST_F(StartupDialogTest, ClosingWithoutChoosingCancels)
{
    open();
    // Nobody answers: the window layer closes the dialog.
    EXPECT_EQ(runWith(""), LumoStartupDialog::kCancel);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(dialog->runChoice(), -1);
}

TEST_F(StartupDialogTest, TheFocusStaysWhileShownAndGoesToTheOwnerAfter)
{
    qvWindow other(qvRect(400, 400, 500, 500), nullptr, "Other", true, true, false, false);
    ASSERT_EQ(other.create(), 0u);
    LumoStartupDialog& d = open();
    EXPECT_EQ(GetFocus(), d.handle());
    SetFocus(other.handle());
    runPending();
    EXPECT_EQ(GetFocus(), d.handle());
    // Chosen: hidden, it lets the focus go to its parent.
    d.setParentHandle(other.handle());
    d.sendCommand(LumoStartupDialog::kNewScene, kNotifyClicked, kEventOther);
    EXPECT_TRUE(d.isHidden());
    EXPECT_EQ(GetFocus(), other.handle());
    SetFocus(d.handle());
    SetFocus(other.handle());
    runPending();
    EXPECT_EQ(GetFocus(), other.handle());
}

TEST_F(StartupDialogTest, EachChoiceCarriesOutItsCommand)
{
    // New scene: the old one's objects are gone.
    new ObjectP(&scene(), "Old");
    open().choice = LumoStartupDialog::kNewScene;
    EXPECT_EQ(dialog->runChoice(), 0);
    EXPECT_EQ(scene().findObject("Old"), nullptr);

    // A primitive in a new scene, made the selection.
    new ObjectP(&scene(), "Old");
    open().choice = LumoStartupDialog::kPrimitive;
    EXPECT_EQ(dialog->runChoice(), 0);
    EXPECT_EQ(scene().findObject("Old"), nullptr);
    EXPECT_NE(scene().findObject("Primitive.1"), nullptr);

    // Open a scene: a chosen file opens.
    new ObjectP(&scene(), "Saved");
    const std::string path = (root / "saved.qvp").string();
    ASSERT_EQ(document->sceneManager->writeSceneFile(path.c_str()), 0);
    open().choice = LumoStartupDialog::kOpenScene;
    document->sceneManager->openScene(nullptr, false, false, false);
    scriptAnswer(IDOK, path);
    EXPECT_EQ(dialog->runChoice(), 0);
    EXPECT_NE(scene().findObject("Saved"), nullptr);
    ASSERT_EQ(fileDialogRecords().size(), 1u);

    // Cancelled file dialogs: each choice still starts a new scene. Open a
    // scene falls back to the artwork dialog; Ctrl+L's artwork dialog starts
    // with its layer options on.
    struct Case {
        int32_t code;
        size_t dialogs;  // file dialogs shown for the choice
        bool artwork;    // the last one is the artwork dialog
        bool layerCycle;
    };
    const Case cases[] = {
        {LumoStartupDialog::kOpenScene, 2, true, false},
        {LumoStartupDialog::kIllustratorFile, 1, true, false},
        {LumoStartupDialog::kLayerCycleFile, 1, true, true},
        {LumoStartupDialog::kImportObject, 1, false, false},
    };
    for (const Case& c : cases) {
        new ObjectP(&scene(), "Old");
        const size_t before = fileDialogRecords().size();
        open().choice = c.code;
        EXPECT_EQ(dialog->runChoice(), 209) << c.code;
        EXPECT_EQ(scene().findObject("Old"), nullptr) << c.code;
        ASSERT_EQ(fileDialogRecords().size(), before + c.dialogs) << c.code;
        const FileDialogRecord& last = fileDialogRecords().back();
        EXPECT_EQ(last.templateId == kArtworkOpenTemplate, c.artwork) << c.code;
        for (const FileDialogRecord::Item& item : last.items) {
            if (item.id == kLayerCycleBox) {
                EXPECT_EQ(item.checked, c.layerCycle) << c.code;
            }
        }
    }
    EXPECT_EQ(fileDialogRecords()[1].filters.front().first, "Kestrine Project (*.qvp)");
}

TEST_F(StartupDialogTest, CtrlFBuildsTheCapsOfALongPathAsBefore)
{
    // One path of 12,500 points, a ring round a hole and a zig-zag, chosen
    // by Ctrl+F: the caps of the object made of it, every polygon and every
    // vertex, are as recorded before the bridge search stopped scanning the
    // grid cells of each triangle's box. The wavy outline of 50,000 points
    // leaves apexes whose first triangle holds a vertex once the diagonals'
    // room is spent: its caps are as recorded before such apexes were passed
    // over until their entries or that vertex change.
    struct Case {
        const char* name;
        std::string body;
        int32_t polygons;
        uint64_t digest;
    };
    const Case cases[] = {
        {"ring", ai_fixtures::ringPath(12500), 12534, 0x752799e1be601f9eull},
        {"zig-zag", ai_fixtures::zigZagPath(12500), 24998, 0xd42e0d0929b06843ull},
        {"wavy ring", ai_fixtures::wavyRingPath(50000), 53714, 0xc99655f17fe3730full},
    };
    for (const Case& c : cases) {
        const std::string path = (root / (std::string(c.name) + ".ai")).string();
        document_fixtures::writeFile(path, ai_fixtures::postScript(c.body));
        open();
        EXPECT_EQ(runWith("hold Control\nkey F\n"), LumoStartupDialog::kIllustratorFile);
        holdKey(VK_CONTROL, false);
        scriptAnswer(IDOK, path);
        ASSERT_EQ(dialog->runChoice(), 0) << c.name;
        auto* object = dynamic_cast<ObjectX*>(scene().findObject("Object 1"));
        ASSERT_NE(object, nullptr) << c.name;
        const PolyMesh& caps = object->capsMesh();
        FnvDigest d;
        for (const Vec3& v : caps.vertices()) {
            d.add(v.x);
            d.add(v.y);
            d.add(v.z);
        }
        for (const MeshPolygon& p : caps.polygons()) {
            d.add(p.group);
            d.add(p.smoothingGroup);
            d.add(p.cornerCount);
            for (int32_t k = 0; k < p.cornerCount; ++k)
                d.add(p.vertexIndices[k]);
        }
        EXPECT_EQ(caps.polygonCount(), c.polygons) << c.name;
        EXPECT_EQ(d.value(), c.digest) << c.name << ": digest " << d.hex();
    }
}

TEST_F(StartupDialogTest, TheDocumentRunsTheDialogAndDeletesItEvenWhenTheChoiceThrows)
{
    // Ctrl+P: a primitive in a new scene; 0 with a current scene.
    queue("hold Control\nkey P\n");
    EXPECT_EQ(document->runStartupDialog(nullptr), 0);
    EXPECT_NE(scene().findObject("Primitive.1"), nullptr);
    holdKey(VK_CONTROL, false);
    // Cancelled: -1.
    queue("key Escape\n");
    EXPECT_EQ(document->runStartupDialog(nullptr), -1);

    // With an owner, the dialog is its child, and the focus returns to it.
    qvWindow owner(qvRect(0, 0, 400, 300), nullptr, "Owner", true, true, false, false);
    ASSERT_EQ(owner.create(), 0u);
    HWND seen = nullptr, seenParent = nullptr;
    scriptCall([&] {
        seen = GetFocus();
        seenParent = GetParent(seen);
    });
    queue("key Escape\n");
    EXPECT_EQ(document->runStartupDialog(owner.handle()), -1);
    EXPECT_EQ(seenParent, owner.handle());
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(GetFocus(), owner.handle());

    // A failure inside the choice passes on; the dialog is gone all the same.
    seen = nullptr;
    scriptCall([&] { seen = GetFocus(); });
    queue("hold Control\nkey F\n");
    scriptFileDialogCall([](HWND) { throw 77; });
    EXPECT_THROW(document->runStartupDialog(nullptr), int);
    holdKey(VK_CONTROL, false);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));

    // The document ends -1 when no scene is current, whatever the dialog did.
    LumoSceneManager* scenes = document->sceneManager;
    document->sceneManager = nullptr;
    queue("hold Control\nkey N\n");
    EXPECT_EQ(document->runStartupDialog(nullptr), -1);
    document->sceneManager = scenes;
}

TEST_F(StartupDialogTest, HelpClosesByItsButtonOrAClickAnywhere)
{
    for (const char* script : {"click 595 12\n", "click 300 200\n", ""}) {
        LumoHelpDialog help(qvRect(0, 0, 633, 376), "Lumenforge Help", kHelpPictureBitmap);
        char name[64];
        help.className(name);
        EXPECT_STREQ(name, "LumoHelpDialog");
        EXPECT_EQ(textOf(help.closeButton), "Close");
        EXPECT_EQ(boxOf(help.closeButton->bounds), boxOf(qvRect(563, 5, 628, 20)));
        EXPECT_EQ(help.closeButton->commandId(), LumoHelpDialog::kCloseId);
        EXPECT_EQ(GetFocus(), help.handle());
        // Other commands, and the button's hover notices, leave it open.
        help.sendCommand(2, kNotifyClicked, kEventOther);
        help.sendCommand(1, kNotifyHover, kEventOther);
        queue(std::string("wait 10\n") + script);
        runModalLoop(help.handle());
        EXPECT_FALSE(scriptHasSteps()) << script;
    }
}

TEST_F(StartupDialogTest, Pictures)
{
    LumoStartupDialog& d = open();
    runPending();
    const std::string startup = std::string(TEST_OUTPUT_DIR) + "/editor_startup.png";
    EXPECT_TRUE(snapshotWindowPng(d.handle(), startup.c_str()));
    // The line between the two pairs of buttons; the backdrop from its row 380.
    EXPECT_EQ(windowPixel(d.handle(), 65, 90), RGB(0, 0, 0));
    EXPECT_EQ(windowPixel(d.handle(), 224, 90), RGB(0, 0, 0));
    EXPECT_NE(windowPixel(d.handle(), 225, 90), RGB(0, 0, 0));
    EXPECT_EQ(windowPixel(d.handle(), 2, 1), RGB(228, 232, 240));

    LumoHelpDialog help(qvRect(0, 0, 633, 376), "Lumenforge Help", kHelpPictureBitmap);
    runPending();
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/editor_help.png";
    EXPECT_TRUE(snapshotWindowPng(help.handle(), path.c_str()));
    EXPECT_EQ(windowPixel(help.handle(), 100, 370), RGB(246, 246, 242));
}

}  // namespace
