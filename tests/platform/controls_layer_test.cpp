/*
 * Drives the system EDIT, BUTTON and STATIC controls with sent messages and scripted keys, then
 * checks their text, check marks, clipboard contents and painted pixels. The fixture resets the
 * window layer before and after a test and supplies one visible parent, on which the test creates
 * its controls. After scripted keys the tests pump the message queue before reading any text;
 * SendMessageA returns only once its message is handled, so it needs no pump.
 */
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SystemControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        setClipboardText("");
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Holder";
        RegisterClassA(&wc);
        top = CreateWindowExA(0, "Holder", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    }
    void TearDown() override { resetWindowLayer(); }

    // The class name doubles as the first window text. The id travels in the menu argument, where
    // CreateWindowExA takes a child window's identifier.
    HWND make(const char* cls, DWORD style, int id, int y, DWORD exStyle = 0)
    {
        return CreateWindowExA(exStyle, cls, cls, WS_CHILD | WS_VISIBLE | style, 10, y, 200, 40, top,
                               reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }

    static void pump()
    {
        MSG m;
        // PeekMessageA returns false on an empty queue, so the loop ends where GetMessageA would
        // wait. TranslateMessage turns key presses into the character messages that carry typed
        // text.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    static std::string text(HWND h)
    {
        char buffer[256];
        GetWindowTextA(h, buffer, sizeof buffer);
        return buffer;
    }

    HWND top = nullptr;
};

TEST_F(SystemControls, EditFieldsTakeLinesAndShareTheClipboard)
{
    HWND single = make("EDIT", ES_AUTOHSCROLL, 1, 10);
    HWND multi = make("EDIT", ES_MULTILINE | ES_AUTOHSCROLL, 2, 60, WS_EX_CLIENTEDGE);
    SetWindowTextA(single, "");
    SetWindowTextA(multi, "");
    RECT r;
    GetClientRect(multi, &r);
    EXPECT_EQ(r.right, 196) << "the client edge takes two pixels a side";

    SetFocus(multi);
    scriptTypeText("one\ntwo");
    // The caret stands after "two"; Up and End take it behind "one", so the mark lands before the
    // break, which is stored as \r\n although \n was typed.
    scriptPressKey(VK_UP);
    scriptPressKey(VK_END);
    scriptTypeText("!");
    pump();
    EXPECT_EQ(text(multi), "one!\r\ntwo");
    scriptPressKey(VK_DOWN);
    scriptPressKey(VK_HOME);
    scriptPressKey(VK_BACK);
    pump();
    EXPECT_EQ(text(multi), "one!two") << "backspace takes a whole line break";

    // Copy from the multi-line field, paste into the single-line one, which
    // keeps the text up to its first line break.
    SetWindowTextA(multi, "ab\r\ncd");
    SendMessageA(multi, EM_SETSEL, 0, -1);
    SendMessageA(multi, WM_COPY, 0, 0);
    EXPECT_STREQ(clipboardText(), "ab\r\ncd");
    SetFocus(single);
    scriptKey(VK_CONTROL, true);
    scriptPressKey('V');
    scriptKey(VK_CONTROL, false);
    pump();
    EXPECT_EQ(text(single), "ab");
    SendMessageA(single, EM_SETSEL, 0, 1);
    SendMessageA(single, WM_CUT, 0, 0);
    EXPECT_EQ(text(single), "b");
    EXPECT_STREQ(clipboardText(), "a");
    // An empty selection at 0 just places the caret, so the pasted "a" goes in front of "ab".
    SendMessageA(multi, EM_SETSEL, 0, 0);
    SendMessageA(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(text(multi), "aab\r\ncd");
}

TEST_F(SystemControls, RadioButtonsCheckTheirGroupAndCheckDlgButtonSetsAny)
{
    HWND a = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 11, 10);
    HWND b = make("BUTTON", BS_AUTORADIOBUTTON, 12, 30);
    HWND c = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 13, 50);  // a group of its own
    HWND box = make("BUTTON", BS_AUTOCHECKBOX, 14, 70);
    // The clicks go a, c, b: the last one clears a, its group neighbour, while c keeps its mark.
    SendMessageA(a, BM_CLICK, 0, 0);
    SendMessageA(c, BM_CLICK, 0, 0);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(top, 11), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(top, 12), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(top, 13), UINT(BST_CHECKED)) << "another group stays";
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON | DLGC_RADIOBUTTON));
    ASSERT_TRUE(CheckRadioButton(top, 11, 12, 11));
    EXPECT_EQ(IsDlgButtonChecked(top, 12), UINT(BST_UNCHECKED));
    ASSERT_TRUE(CheckDlgButton(top, 14, BST_CHECKED));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    // No child has id 99, so the call has to report failure.
    EXPECT_FALSE(CheckDlgButton(top, 99, BST_CHECKED));

    HWND groove = make("STATIC", SS_ETCHEDHORZ, 15, 120);
    // Forces the paint now, because the pixels are read straight afterwards.
    UpdateWindow(groove);
    EXPECT_EQ(windowPixel(groove, 50, 0), RGB(128, 128, 128));
    EXPECT_EQ(windowPixel(groove, 50, 1), RGB(255, 255, 255));
}

}  // namespace
