/*
 * Takes documents through construction, initialisation, a guarded run, the save offer and text
 * lookup, then drives the progress hook on its own. TestDocument forwards run() to a function the
 * test assigns and counts saves instead of writing files. The window layer fixture answers dialogs
 * from a queue and records messages and beeps, so answers must be queued before the call that
 * shows the dialog. The managers exist only after initialize. The current document, the progress
 * hook and the abort flag are shared beyond a single object, so the tests put them back when they
 * finish.
 */
#include "document/application.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "document/scene_manager.h"
#include "foundation/engine_errors.h"
#include "foundation/progress.h"
#include "objects/object_p.h"
#include "platform/win/dialog_api.h"
#include "resources/dialog_resources.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "tests/document/document_fixtures.h"
#include "ui/text_table.h"
#include "ui/ui_text_catalogue.h"

using document_fixtures::WindowLayerTest;

namespace {

// A document whose operation the test chooses.
class TestDocument : public EffectApplication {
public:
    TestDocument() : EffectApplication("Torvalen") {}
    int run() override { return operation(); }
    void saveCurrentScene() override { ++saves; }

    // Looked up at each run(), so a test can replace it after construction; left alone, the run
    // succeeds with 0.
    std::function<int()> operation = [] { return 0; };
    int saves = 0;
};

// A current scene with one step to undo, so that the save offer is shown.
void giveUndoableChange(LumoApplication& document)
{
    // Needs an initialised document, since sceneManager is null before that. The scenes must exist
    // before the next line reads currentScene.
    document.sceneManager->ensureScenes();
    recordObjectAdded(new ObjectP(document.sceneManager->currentScene, "ball"));
}

class Document : public WindowLayerTest {};

}  // namespace

// The documents live on the heap because their order of deletion is the subject. Construction
// takes over the current pointer, while destruction clears it only if it points at the document
// being destroyed.
TEST_F(Document, CurrentPointerFollowsConstructionAndDeletion)
{
    EXPECT_EQ(theApplication(), nullptr);
    auto* first = new TestDocument();
    EXPECT_EQ(theApplication(), first);
    auto* second = new TestDocument();
    EXPECT_EQ(theApplication(), second);
    setTheApplication(first);
    EXPECT_EQ(theApplication(), first);
    delete second;  // not current: the pointer stays
    EXPECT_EQ(theApplication(), first);
    delete first;  // current: the pointer is cleared rather than left dangling
    EXPECT_EQ(theApplication(), nullptr);
}

TEST_F(Document, InitializeMakesTheManagersAndQuietFollowsShowMessages)
{
    // Each pass makes and destroys its own document, so the second one also starts with null
    // managers.
    for (bool show : {true, false}) {
        TestDocument document;
        EXPECT_EQ(document.sceneManager, nullptr);
        EXPECT_TRUE(document.initialize(show));
        ASSERT_NE(document.sceneManager, nullptr);
        EXPECT_NE(document.preferences, nullptr);
        EXPECT_NE(document.cameraViews, nullptr);
        EXPECT_NE(document.selection, nullptr);
        EXPECT_NE(document.textCatalogue, nullptr);
        ASSERT_NE(document.effectStash, nullptr);
        EXPECT_STREQ(document.effectStash->sceneName(), "## ECW Pushed stuff ##");
        EXPECT_STREQ(document.setupStash->sceneName(), "## SetupWin Pushed stuff ##");
        // quiet is the inverse of the argument: initialize(true) gives 0, initialize(false) gives
        // 1.
        EXPECT_EQ(document.sceneManager->quiet, show ? 0 : 1);
        EXPECT_EQ(document.viewerMode, 1);
        EXPECT_EQ(document.editorPage, 2);
        EXPECT_STREQ(document.productName, "Torvalen");
    }
}

// Runs one operation per row through runGuarded. A returned value passes through unchanged, 7
// staying 7, while a thrown exception becomes one message and the result 100.
TEST_F(Document, GuardedRunnerReportsEachFailureOnceAndAnswers100)
{
    struct Case {
        std::function<int()> operation;
        int result;
        const char* message;  // null: none
    };
    // Only eLumoError puts its code in the text, as 42 shows. The 101 of eBaseError does not
    // appear, and both standard exceptions share one wording.
    const Case cases[] = {
        {[] { return 7; }, 7, nullptr},
        {[]() -> int { throw eLumoError(42); }, 100, "Fatal Lumenforge error (42) occurred during operation."},
        {[]() -> int { throw eBaseError(101); }, 100, "Unable to complete the operation. (*5)"},
        {[]() -> int { throw std::bad_alloc(); }, 100, "Unable to complete the operation. (*6)"},
        {[]() -> int { throw std::runtime_error("x"); }, 100, "Unable to complete the operation. (*6)"},
    };
    for (const Case& c : cases) {
        // Clears the records and any answers left from the row before, so that the counts below
        // belong to this row alone.
        resetWindowLayer();
        TestDocument document;
        document.initialize(true);
        // Without a step to undo there would be no save offer, and the second queued answer would
        // stay unused.
        giveUndoableChange(document);
        bool reserveHeld = false;
        document.operation = [&] {
            // Sampled inside the operation because the reserve exists only during the guarded run;
            // after it the pointer must be null again.
            reserveHeld = guardReserve() != nullptr;
            return c.operation();
        };
        // Answers are used in queue order, so the message takes the first and the save offer the
        // second. The row that returns 7 shows neither dialog and leaves both in the queue.
        scriptAnswer(IDOK);      // the message
        scriptAnswer(IDCANCEL);  // "No" to the save offer
        const int beeps = messageBeepCount();
        EXPECT_EQ(document.runGuarded(), c.result) << c.result;
        EXPECT_TRUE(reserveHeld);
        EXPECT_EQ(guardReserve(), nullptr);
        std::vector<std::string> shown = messages();
        if (c.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.message);
            EXPECT_EQ(messageBoxRecords()[0].caption, "Attention !");
            EXPECT_EQ(messageBeepCount(), beeps + 1);  // the offer to save followed
            // The offer is not among messages(), so its beep and the emptied queue are the
            // evidence that it was shown.
            EXPECT_FALSE(scriptHasAnswers());
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(messageBeepCount(), beeps);
        }
    }
}

// OK saves and goes on, "No" goes on without saving, and the third button answers false, telling
// the caller to stop.
TEST_F(Document, SaveOfferAnswers)
{
    struct Case {
        int button;
        bool answer;
        int saves;
    };
    const Case cases[] = {{IDOK, true, 1}, {IDCANCEL, true, 0}, {kMessageThirdButton, false, 0}};
    for (const Case& c : cases) {
        resetWindowLayer();
        TestDocument document;
        document.initialize(false);  // quiet: no message, the offer still comes
        EXPECT_TRUE(document.askSaveScene());  // no scene yet: nothing asked
        giveUndoableChange(document);
        scriptAnswer(c.button);
        // With true as second argument the save offer follows the message, and its answer becomes
        // the result of showMessage.
        EXPECT_EQ(document.showMessage("Something went wrong.", true), c.answer);
        EXPECT_EQ(document.saves, c.saves);
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(scriptHasAnswers());
    }

    // A scene without changes asks nothing.
    TestDocument document;
    document.initialize(true);
    document.sceneManager->ensureScenes();
    const int beeps = messageBeepCount();
    EXPECT_TRUE(document.askSaveScene());
    EXPECT_EQ(messageBeepCount(), beeps);
    // With false no offer is made and the result is false, although the message itself is shown.
    EXPECT_FALSE(document.showMessage("Plain.", false));
    EXPECT_EQ(messages().back(), "Plain.");
}

TEST_F(Document, RememberedMaterialIsMarkedOnlyWhileTheSceneHasIt)
{
    TestDocument document;
    document.initialize(true);
    document.sceneManager->ensureScenes();
    SceneX* scene = document.sceneManager->currentScene;
    auto* gold = new MaterialX(scene, "Gold");
    // Zeroed so that the 1 checked below can only come from the call.
    gold->mark = 0;
    document.hasRememberedMaterial = 1;
    std::snprintf(document.rememberedMaterial, sizeof document.rememberedMaterial, "Gold");
    EXPECT_EQ(document.markRememberedMaterial(), gold);
    EXPECT_EQ(gold->mark, 1);
    // The flag and the remembered name stay set; the lookup now fails because the scene no longer
    // holds a material of that name.
    delete gold;
    EXPECT_EQ(document.markRememberedMaterial(), nullptr);
    EXPECT_EQ(document.runStartupDialog(nullptr), -1);
    EXPECT_EQ(document.runGuarded(), 0);  // no editor window: nothing to run
}

TEST_F(Document, UiTextNeedsACurrentDocumentWithItsCatalogue)
{
    EXPECT_EQ(uiText(0), nullptr);
    TestDocument first;
    EXPECT_EQ(uiText(0), nullptr);  // no catalogue before initialize
    first.initialize(true);
    TestDocument second;
    second.initialize(true);
    EXPECT_STREQ(uiText(373), "Num Rotations");
    EXPECT_STREQ(uiText(354), "");
    // Even with a catalogue loaded some numbers answer null, so a caller has to check the pointer.
    EXPECT_EQ(uiText(266), nullptr);
    EXPECT_EQ(uiText(414), nullptr);
    const char* secondText = uiText(57);
    setTheApplication(&first);
    EXPECT_STREQ(uiText(57), "Maintain edge propor-\r\ntions as depth changes");
    // On two const char pointers EXPECT_NE compares addresses, not text, which is what shows that
    // the tables are separate.
    EXPECT_NE(uiText(57), secondText);  // each document keeps its own table
}

namespace {

// Keeps what the hook received in static members, because the hook is a plain function without an
// object. The statics outlive a test, so calls and abortWith are set before use.
struct Reports {
    static int calls;
    static int lastDone, lastTotal;
    static void* lastContext;
    static int32_t abortWith;  // -1: never
    static void hook(void* context, int32_t done, int32_t total)
    {
        ++calls;
        lastContext = context;
        lastDone = done;
        lastTotal = total;
        // Raises the abort flag from within the report. Zero would raise it too, with code 0; only
        // a negative value leaves it alone.
        if (abortWith >= 0)
            setAbortState(1, abortWith);
    }
};
int Reports::calls = 0;
int Reports::lastDone = 0;
int Reports::lastTotal = 0;
void* Reports::lastContext = nullptr;
int32_t Reports::abortWith = -1;

}  // namespace

TEST(ProgressHooks, ReportsReachTheHookAndItsAbortCountsAtOnce)
{
    // Hook and flag may still hold values from earlier code, so both are cleared before anything
    // is checked.
    setProgressHook(nullptr, nullptr);
    setAbortState(0, 0);
    EXPECT_FALSE(reportProgress(1, 2));  // no hook: only the flag
    setAbortState(1, 0);
    EXPECT_TRUE(reportProgress(0, 0));  // the flag decides, not the code
    setAbortState(0, 0);

    int context = 0;
    Reports::calls = 0;
    Reports::abortWith = -1;
    // The return value is the hook now in place, not the one it replaced.
    EXPECT_EQ(setProgressHook(Reports::hook, &context), Reports::hook);
    EXPECT_FALSE(reportProgress(3, 35));
    EXPECT_EQ(Reports::calls, 1);
    EXPECT_EQ(Reports::lastContext, &context);
    EXPECT_EQ(Reports::lastDone, 3);
    EXPECT_EQ(Reports::lastTotal, 35);

    Reports::abortWith = 7;
    // reportProgress has to call the hook before it reads the flag; the other way round this stop
    // would show only in the next report.
    EXPECT_TRUE(reportProgress(4, 35));  // the hook's stop counts in this report
    EXPECT_EQ(abortErrorCode(), 7);

    setProgressHook(nullptr, nullptr);  // removing the hook keeps the flag
    EXPECT_TRUE(reportProgress(0, 0));
    // Still the two reports of 3 and 4 out of 35; the one after the removal did not reach the
    // hook.
    EXPECT_EQ(Reports::calls, 2);
    // Leaves the flag down, as a raised one would stop the next operation that reports progress.
    setAbortState(0, 0);
    EXPECT_FALSE(reportProgress(0, 0));
}
