/*
 * Tests the message dialog, the prompt box, the attention box, the memory lock and the plain
 * system controls. Showing a dialog blocks until it closes, so each test queues its input first
 * and then makes the call that consumes it. Whatever must be read from an open dialog is read in a
 * scriptCall step and stored in locals, which the checks compare once the call has returned. Steps
 * run in the order they were queued, so the one that closes the dialog comes last. The fixture
 * calls resetWindowLayer on both sides of each of its tests, and MemoryLock does without it
 * because it opens no window.
 */
#include "ui/message_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/win/dialog_api.h"
#include "platform/win/module_handle.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/dialog_resources.h"
#include "ui/event.h"
#include "ui/window.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }
};

std::string textOf(HWND hwnd)
{
    // The "?" shows through if GetWindowTextA writes nothing, so such a failure cannot pass for
    // the empty caption that one test expects. Texts of more than 511 characters come back cut.
    char text[512] = "?";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Screen centre of a dialog item of the running dialog.
POINT itemCentre(int id)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(GetDlgItem(runningDialog(), id), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click on a dialog item, placed when the step runs (the dialog exists then).
void scriptClickItem(int id)
{
    // The id is copied into the step because this function has already returned when the step
    // runs. Press and release use the same point, so both land on the same item.
    scriptCall([id] {
        POINT p = itemCentre(id);
        injectMouseMove(p.x, p.y);
        injectMouseButton(0, true, p.x, p.y);
        injectMouseButton(0, false, p.x, p.y);
    });
}

}  // namespace

TEST_F(DialogTest, MessageDialogAnswersWhatWasPressed)
{
    // The script is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* name;
        void (*script)();
        int expected;
    };
    // The answer is a position, not a control id: IDOK gives 1, IDCANCEL gives 2, and the third
    // button, whose id is 10, gives 3. The Tab row shows that Enter presses the focused button:
    // focus starts on OK, one Tab moves it to Cancel, and the answer is 2 instead of 1.
    const Case cases[] = {
        {"answer OK", [] { scriptAnswer(IDOK); }, 1},
        {"answer Cancel", [] { scriptAnswer(IDCANCEL); }, 2},
        {"answer third", [] { scriptAnswer(10); }, 3},
        {"click third", [] { scriptClickItem(10); }, 3},
        {"click Cancel", [] { scriptClickItem(2); }, 2},
        {"Enter", [] { scriptPressKey(VK_RETURN); }, 1},
        {"Tab to Cancel, Enter", [] {
             scriptPressKey(VK_TAB);
             scriptPressKey(VK_RETURN);
         }, 2},
        {"Esc", [] { scriptPressKey(VK_ESCAPE); }, 2},
        {"Enter in the message text", [] {
             // Item 11 is the message text. With the focus there no button is focused, so Enter
             // has to fall back to the default button, OK. The focus is set inside a step because
             // the item exists only while the dialog runs.
             scriptCall([] { SetFocus(GetDlgItem(runningDialog(), 11)); });
             scriptPressKey(VK_RETURN);
         }, 1},
        {"nothing scripted", [] {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each row needs its own reset to keep a step left
        // over from one row out of the next.
        resetWindowLayer();
        c.script();
        EXPECT_EQ(showMessageDialog(nullptr, "Replace the preset?", "OK", "Cancel", "Later", "Question"), c.expected);
        // The dialog must no longer count as running once the call has returned.
        EXPECT_EQ(runningDialog(), nullptr);
    }
}

TEST_F(DialogTest, MessageDialogCaptionButtonsAndPlace)
{
    // Holds copies of what the dialog showed, since its windows are gone by the time the checks
    // run.
    struct Seen {
        std::string caption, message;
        bool ok = false, cancel = false, third = false;
        RECT frame{};
    } seen;
    // Captures seen by reference, so each queued look overwrites the last one. It has to be queued
    // anew for every dialog, and ahead of the step that closes it.
    auto look = [&seen] {
        HWND d = runningDialog();
        seen.caption = textOf(d);
        seen.message = textOf(GetDlgItem(d, 11));
        seen.ok = IsWindowVisible(GetDlgItem(d, 1)) != FALSE;
        seen.cancel = IsWindowVisible(GetDlgItem(d, 2)) != FALSE;
        seen.third = IsWindowVisible(GetDlgItem(d, 10)) != FALSE;
        GetWindowRect(d, &seen.frame);
    };

    // The count is compared as a difference, so beeps from before this call do not matter.
    int beeps = messageBeepCount();
    scriptCall(look);
    scriptPressKey(VK_ESCAPE);
    // Only OK: Esc still cancels although the Cancel button is hidden.
    EXPECT_EQ(showMessageDialog(nullptr, "Saved.", "OK", nullptr, nullptr, ""), 2);
    // The empty caption passed above is replaced by the default one. The null caption in the next
    // call gets the same treatment.
    EXPECT_EQ(seen.caption, "Kestrine");
    EXPECT_EQ(seen.message, "Saved.");
    EXPECT_TRUE(seen.ok);
    EXPECT_FALSE(seen.cancel);
    EXPECT_FALSE(seen.third);
    EXPECT_EQ(messageBeepCount(), beeps + 1);
    EXPECT_EQ(lastMessageBeep(), UINT(MB_ICONWARNING));
    // Centred on the 1024 x 768 screen.
    EXPECT_NEAR((seen.frame.left + seen.frame.right) / 2, 512, 1);
    EXPECT_NEAR((seen.frame.top + seen.frame.bottom) / 2, 384, 1);

    scriptCall(look);
    scriptAnswer(IDOK);
    EXPECT_EQ(showMessageDialog(nullptr, "Go on?", "Yes", "No", nullptr, nullptr), 1);
    EXPECT_EQ(seen.caption, "Kestrine");
    EXPECT_TRUE(seen.cancel);

    scriptCall(look);
    scriptAnswer(IDOK);
    showMessageDialog(nullptr, "Go on?", "Yes", "No", "Maybe", "Own caption");
    EXPECT_EQ(seen.caption, "Own caption");
    EXPECT_TRUE(seen.third);

    // Enter does not press a hidden default button.
    scriptCall([] { SetFocus(GetDlgItem(runningDialog(), 11)); });
    // The null OK text hides that button, so Enter leaves the dialog open and the Esc queued after
    // it gives the answer 2. Had Enter pressed OK, the result would have been 1.
    scriptPressKey(VK_RETURN);
    scriptPressKey(VK_ESCAPE);
    EXPECT_EQ(showMessageDialog(nullptr, "Go on?", nullptr, "No", "Maybe", "No OK"), 2);

    // A button count of two hides the third button whatever its text.
    scriptCall(look);
    scriptAnswer(IDOK);
    // This overload takes the button count before the caption. "Maybe" is still passed, so only
    // the count can be what hides the third button.
    showMessageDialog(nullptr, "Go on?", "Yes", "No", "Maybe", 2, "Counted");
    EXPECT_EQ(seen.caption, "Counted");
    EXPECT_TRUE(seen.cancel);
    EXPECT_FALSE(seen.third);
}

TEST_F(DialogTest, MissingTemplateFailsToOpen)
{
    EXPECT_EQ(DialogBoxParamA(ownModuleHandle(), MAKEINTRESOURCEA(9999), nullptr, nullptr, 0), -1);
    // The constructor accepts an id that has no template; the failure shows up as -1 from the run,
    // and the caller's value must then stay as it was.
    qvDialogBox box(9999, nullptr, "Name:", 1004, 1003, "", "Title");
    int value = 5;
    EXPECT_EQ(box.runForInt(&value), -1);
    EXPECT_EQ(value, 5);
}

TEST_F(DialogTest, AttentionBoxAnswersAsScripted)
{
    scriptAnswer(IDOK);
    EXPECT_EQ(showAttention("Disk full"), IDOK);
    // An ASSERT, because the checks below index the first record and would read past the end of an
    // empty list.
    ASSERT_EQ(messageBoxRecords().size(), 1u);
    EXPECT_EQ(messageBoxRecords()[0].caption, "Attention !");
    EXPECT_EQ(messageBoxRecords()[0].text, "Disk full");
    EXPECT_TRUE(messageBoxRecords()[0].scripted);
    // Nobody to answer: written to standard error, default answer.
    ::testing::internal::CaptureStderr();
    // The one scripted answer was used up by the first call, so this one takes the unattended
    // path. It still returns IDOK, and it prints the caption, a colon and the text as one line.
    EXPECT_EQ(showAttention("Second notice"), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Attention !: Second notice\n");
}

TEST_F(DialogTest, PromptReturnsTheTypedNumber)
{
    // 1004 is the item that shows the label and 1003 the edit field. The two texts after them are
    // the initial content of the field and the dialog's caption.
    qvDialogBox box(kPromptDialogResource, nullptr, "Copies:", 1004, 1003, "7", "Count");
    // The initial text is selected, so typing replaces it.
    scriptTypeText("42");
    scriptPressKey(VK_RETURN);
    // runForInt returns only whether the prompt was accepted, 0 for OK and -1 otherwise. The
    // number itself arrives through the pointer, and starting at -1 proves that it was written.
    int value = -1;
    EXPECT_EQ(box.runForInt(&value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_STREQ(box.resultText, "42");

    // Not a number: the answer is OK, the value stays.
    scriptAnswer(IDOK, "many");
    // The text given to scriptAnswer goes into the edit field before OK is answered. "many" does
    // not parse, so a caller cannot tell this case from a valid entry by the return value.
    value = 9;
    EXPECT_EQ(box.runForInt(&value), 0);
    EXPECT_EQ(value, 9);
}

TEST_F(DialogTest, PromptReturnsTextAndCancelChangesNothing)
{
    struct Seen {
        std::string caption, label, edit;
        // Starts at 99 so that the 0 and 8 checked below can only have come from EM_GETSEL.
        DWORD selFrom = 99, selTo = 99;
    } seen;
    auto look = [&seen] {
        HWND d = runningDialog();
        seen.caption = textOf(d);
        seen.label = textOf(GetDlgItem(d, 1004));
        seen.edit = textOf(GetDlgItem(d, 1003));
        SendDlgItemMessageA(d, 1003, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.selFrom),
                            reinterpret_cast<LPARAM>(&seen.selTo));
    };
    qvDialogBox box(kPromptDialogResource, nullptr, "Set preset name:", 1004, 1003, "Old name", "Preset");
    char buffer[qvDialogBox::kTextSize] = "unchanged";

    scriptCall(look);
    // End drops the initial selection and puts the caret behind the text. Without it " 2" would
    // replace "Old name" instead of being added to it.
    scriptKey(VK_END, true);
    scriptKey(VK_END, false);
    scriptTypeText(" 2");
    scriptClickItem(IDOK);
    EXPECT_EQ(box.runForText(buffer), 0);
    EXPECT_STREQ(buffer, "Old name 2");
    EXPECT_EQ(seen.caption, "Preset");
    EXPECT_EQ(seen.label, "Set preset name:");
    EXPECT_EQ(seen.edit, "Old name");
    EXPECT_EQ(seen.selFrom, 0u);
    // "Old name" has 8 characters, so 0 to 8 means that all of it is selected.
    EXPECT_EQ(seen.selTo, 8u);

    // The buffer now holds the first result, so it is set back to a known text before checking
    // that Esc throws the typed "abc" away and leaves the buffer alone.
    std::strcpy(buffer, "unchanged");
    scriptTypeText("abc");
    scriptPressKey(VK_ESCAPE);
    EXPECT_EQ(box.runForText(buffer), -1);
    EXPECT_STREQ(buffer, "unchanged");
    int value = 13;
    scriptClickItem(IDCANCEL);
    EXPECT_EQ(box.runForInt(&value), -1);
    EXPECT_EQ(value, 13);

    // Nothing scripted: cancelled after its idle turns, never blocking.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(box.runForText(buffer), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Preset: Set preset name:\n");

    // Without a title the caption is empty; without an id nothing runs.
    qvDialogBox untitled(kPromptDialogResource, nullptr, "Name:", 1004, 1003, nullptr, nullptr);
    scriptCall(look);
    scriptAnswer(IDOK, "typed");
    EXPECT_EQ(untitled.runForText(buffer), 0);
    // The earlier look stored "Preset" here, so an empty caption also proves that the second look
    // ran.
    EXPECT_EQ(seen.caption, "");
    EXPECT_STREQ(buffer, "typed");
    qvDialogBox none(0, nullptr, "Name:", 1004, 1003, "", "T");
    EXPECT_EQ(none.runForText(buffer), -1);
}

TEST_F(DialogTest, ClickInTheEditFieldPutsTheCaretAtTheNearestBoundary)
{
    qvDialogBox box(kPromptDialogResource, nullptr, "Name:", 1004, 1003, "abcd", "Click");
    char buffer[qvDialogBox::kTextSize] = "";
    // The place to click depends on the width of "ab" in the field's own font, so it is measured
    // inside the running dialog. The click, the typing and Enter are queued from within this step
    // because the point is not known earlier.
    scriptCall([] {
        HWND edit = GetDlgItem(runningDialog(), 1003);
        HDC dc = CreateCompatibleDC(nullptr);
        // The previous font is kept and selected back before the DC is deleted, so that the
        // field's font is not still selected in it at that moment.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
        SIZE ab{0, 0};
        GetTextExtentPoint32A(dc, "ab", 2, &ab);
        SelectObject(dc, old);
        DeleteDC(dc);
        // Just right of "ab", past the field's border and margin of 3 pixels.
        POINT p{3 + ab.cx + 1, 4};
        ClientToScreen(edit, &p);
        scriptClick(p.x, p.y);
        scriptTypeText("X");
        scriptPressKey(VK_RETURN);
    });
    EXPECT_EQ(box.runForText(buffer), 0);
    // One pixel past the end of "ab" is nearest to the boundary between b and c, so the X goes in
    // there.
    EXPECT_STREQ(buffer, "abXcd");
}

TEST_F(DialogTest, EditFieldKeys)
{
    qvDialogBox box(kPromptDialogResource, nullptr, "Name:", 1004, 1003, "", "Keys");
    char buffer[qvDialogBox::kTextSize] = "";
    auto press = [](int vk) { scriptPressKey(vk); };
    scriptTypeText("abcd");
    press(VK_HOME);
    press(VK_DELETE);  // bcd
    press(VK_END);
    press(VK_BACK);  // bc
    press(VK_LEFT);
    scriptTypeText("X");  // bXc
    // Shift goes down and up as separate events around Home, so Home extends the selection from
    // the caret behind X back to the start. The Z then replaces both selected characters.
    scriptKey(VK_SHIFT, true);
    press(VK_HOME);  // selects bX
    scriptKey(VK_SHIFT, false);
    scriptTypeText("Z");  // Zc
    press(VK_RETURN);
    EXPECT_EQ(box.runForText(buffer), 0);
    EXPECT_STREQ(buffer, "Zc");
}

TEST_F(DialogTest, PromptTextsAreCutAndCentredOnTheOwner)
{
    std::string longText(300, 'q');
    qvDialogBox box(kPromptDialogResource, nullptr, longText.c_str(), 1004, 1003, longText.c_str(), longText.c_str());
    // The constructor already cuts the three texts, as no run has taken place yet: 300 characters
    // become 255 and a terminator. The run below returns all 255, so neither the field nor the
    // copy into the buffer shortens the text further.
    EXPECT_EQ(std::strlen(box.labelText), 255u);
    EXPECT_EQ(std::strlen(box.initialText), 255u);
    EXPECT_EQ(std::strlen(box.title), 255u);
    char buffer[qvDialogBox::kTextSize] = "";
    scriptPressKey(VK_RETURN);
    EXPECT_EQ(box.runForText(buffer), 0);
    EXPECT_EQ(std::string(buffer), std::string(255, 'q'));

    qvWindow owner(qvRect(0, 0, 400, 300), nullptr, "Owner", true, true, false, false);
    owner.create();
    ASSERT_NE(owner.handle(), nullptr);
    RECT ownerClient, ownerFrame, client, frame;
    GetClientRect(owner.handle(), &ownerClient);
    GetWindowRect(owner.handle(), &ownerFrame);
    qvDialogBox owned(kPromptDialogResource, &owner, "Name:", 1004, 1003, "", "Owned");
    // Starts true, so a false after the run must have been read in the step while the dialog was
    // open.
    bool ownerEnabled = true;
    scriptCall([&] {
        GetClientRect(runningDialog(), &client);
        GetWindowRect(runningDialog(), &frame);
        ownerEnabled = IsWindowEnabled(owner.handle()) != FALSE;
    });
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(owned.runForText(buffer), -1);
    // The position combines half of each client size with the origin of the owner's frame, so
    // borders and caption are left out of the sum. With an owner client 400 wide, its frame at 0
    // and a dialog client 200 wide, left would be 200 + 0 - 100 = 100.
    EXPECT_EQ(frame.left, ownerClient.right / 2 + ownerFrame.left - client.right / 2);
    EXPECT_EQ(frame.top, ownerClient.bottom / 2 + ownerFrame.top - client.bottom / 2);
    EXPECT_FALSE(ownerEnabled);
    // The owner is disabled only while the dialog runs and must accept input again afterwards,
    // even after a cancel.
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
}

TEST_F(DialogTest, SnapshotsOfBothDialogs)
{
    const std::string messagePath = std::string(TEST_OUTPUT_DIR) + "/message_dialog.png";
    const std::string promptPath = std::string(TEST_OUTPUT_DIR) + "/prompt_dialog.png";
    // Pictures of an earlier run are removed first, so the stat checks at the end can only succeed
    // on files written by this run.
    std::remove(messagePath.c_str());
    std::remove(promptPath.c_str());
    bool wrote = false;
    scriptCall([&] { wrote = snapshotWindowPng(runningDialog(), messagePath.c_str()); });
    scriptAnswer(IDOK);
    showMessageDialog(nullptr, "The preset \"Glass\" already exists. Replace it, keep both, or cancel?", "Replace",
                      "Cancel", "Keep both", "Save preset");
    EXPECT_TRUE(wrote);

    wrote = false;
    qvDialogBox box(kPromptDialogResource, nullptr, "Set preset name:", 1004, 1003, "Glass", "Save preset");
    scriptTypeText("Glass copy");
    // Queued between the typing and the answer, so the picture is taken with the new text in the
    // field and the dialog still open.
    scriptCall([&] { wrote = snapshotWindowPng(runningDialog(), promptPath.c_str()); });
    scriptAnswer(IDCANCEL);
    char buffer[qvDialogBox::kTextSize];
    box.runForText(buffer);
    EXPECT_TRUE(wrote);
    struct stat info;
    EXPECT_EQ(stat(messagePath.c_str(), &info), 0);
    EXPECT_EQ(stat(promptPath.c_str(), &info), 0);
}

TEST(MemoryLock, LocksResourcesAndMemoryBlocks)
{
    qvMemoryLock none(nullptr, 0);
    EXPECT_EQ(none.pointer, nullptr);

    HMODULE module = ownModuleHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kMissingImageBitmap), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    HGLOBAL resource = LoadResource(module, found);
    {
        // The second argument selects the kind of handle: 1 for a resource, whose pointer equals
        // that of LockResource, and 0 for a global memory block. The inner scope ends the lock
        // before the resource is freed.
        qvMemoryLock lock(resource, 1);
        ASSERT_NE(lock.pointer, nullptr);
        EXPECT_EQ(lock.pointer, LockResource(resource));
        // A bitmap resource has no file header and begins directly with its BITMAPINFOHEADER, so
        // the locked pointer can be read as one.
        EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(lock.pointer)->biWidth, 40);
        lock.unlock();
        EXPECT_EQ(lock.pointer, nullptr);
        // unlock clears the pointer but keeps the handle.
        EXPECT_EQ(lock.handle, resource);
    }
    FreeResource(resource);

    // GHND makes the block movable, and only movable blocks keep a lock count that the checks can
    // follow from 1 back to 0.
    HGLOBAL block = GlobalAlloc(GHND, 16);
    {
        qvMemoryLock lock(block, 0);
        EXPECT_NE(lock.pointer, nullptr);
        EXPECT_EQ(globalLockCount(block), 1);
    }
    EXPECT_EQ(globalLockCount(block), 0);  // the destructor unlocked it
    // This lock lives until the end of the test, past the GlobalFree below, so it has to be
    // unlocked by hand before the block goes away.
    qvMemoryLock again(block, 0);
    again.unlock();
    again.unlock();  // a second unlock does not unlock twice
    EXPECT_EQ(globalLockCount(block), 0);
    GlobalFree(block);
}

namespace {

// A global, because the window procedure is a free function with no link to the test that reads
// the result.
int lastCommand = -1;

// Keeps the whole wParam of the latest WM_COMMAND, with the control id in the low word and the
// notification code in the high word. EN_CHANGE is 0x0300, so a change in control 7 is stored as
// 0x03000007.
LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        lastCommand = int(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(DialogTest, SystemControlsOutsideDialogs)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = "ControlParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND parent = CreateWindowExA(0, "ControlParent", "", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    // For a child window the menu argument carries the control id, here 7, which comes back in the
    // WM_COMMAND sent to the parent.
    HWND edit = CreateWindowExA(0, "EDIT", "hello", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 120, 20,
                                parent, reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Positions 1 to 3 of "hello" cover "el", so replacing the selection with "XY" gives "hXYlo".
    SendMessageA(edit, EM_SETSEL, 1, 3);
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 3u);
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
    EXPECT_EQ(textOf(edit), "hXYlo");
    EXPECT_EQ(lastCommand, int(MAKEWPARAM(7, EN_CHANGE)));
    SendMessageA(edit, EM_SETSEL, WPARAM(-1), 0);  // drops the selection only
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, to);
    // The text has 5 characters and the limit is 6, so only the "1" of "123" still fits at the
    // end.
    SendMessageA(edit, EM_LIMITTEXT, 6, 0);
    SendMessageA(edit, EM_SETSEL, 5, 5);
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(textOf(edit), "hXYlo1");

    HWND button = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 5, 60, 20, parent,
                                  reinterpret_cast<HMENU>(uintptr_t(8)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(lastCommand, int(MAKEWPARAM(8, BN_CLICKED)));
    // Destroying the parent also destroys the edit field and the button.
    DestroyWindow(parent);
}
