/*
 * Drives controls with scripted mouse and keyboard input and checks which commands their parent
 * window receives, as pairs of window id and parameter. Script calls only queue the input and
 * runPending delivers it, so expectations come after that call. The fixture owns the recording top
 * window and the control or field under test. Edit fields are checked twice, by the text the
 * native control shows and by the commands sent.
 */
#include "ui/control.h"
#include "ui/edit_field.h"

#include "platform/win/dialog_api.h"
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using Commands = std::vector<std::pair<int, LPARAM>>;

// The smallest usable control. It makes its window in the constructor, so one expression gives a
// test a live control.
class PlainControl : public qvControl {
public:
    PlainControl(const qvRect& bounds, qvWindow* parent, int id) : qvControl(bounds, parent, "", id) { create(); }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        // Empties the clipboard, so a paste can only bring in text that the test itself put there.
        setClipboardText("");
        top = std::make_unique<RecordingWindow>(qvRect(0, 0, 300, 200), nullptr, "Controls", true, true, false, false);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its top window.
        ASSERT_EQ(top->create(), 0u);
        runPending();
    }
    void TearDown() override
    {
        // Field and control hold a pointer to the top window as their parent, so they must go
        // first.
        field.reset();
        control.reset();
        top.reset();
        resetWindowLayer();
    }

    void clickAt(qvWindow& w, int x, int y)
    {
        POINT p = onScreen(w, x, y);
        scriptClick(p.x, p.y);
        runPending();
    }

    // A field of the top window with window id 7, focused and emptied of events.
    void makeField(bool digits, bool multiline, bool upper, bool allowEmpty, const char* text)
    {
        // On a repeated call the new field is built before the assignment destroys the old one, so
        // for a moment two children carry id 7. What they send meanwhile is dropped by the clear
        // at the end.
        field = std::make_unique<qvEditField>(qvRect(10, 10, 150, 40), top.get(), 7, digits, multiline, false, upper,
                                              0, 0, 0, allowEmpty, false);
        field->setText(text);
        field->takeFocus(0);
        // Deliver the events of creating and focusing first, then clear; the other way round they
        // would count as results of the test.
        runPending();
        top->seen.clear();
    }

    // What the field itself told: the edit control's EN_ notifications, which
    // reach the parent as commands with parameter 0, left out.
    Commands fieldNotes()
    {
        Commands out;
        for (const auto& c : commandsSeen(*top))
            if (c.second != 0)
                out.push_back(c);
        return out;
    }

    std::string fieldText()
    {
        // Asks the native control, not getText, which cuts at 63 characters; this buffer takes 255
        // and the terminator.
        char text[256];
        GetWindowTextA(field->handle(), text, sizeof text);
        return text;
    }

    std::unique_ptr<RecordingWindow> top;
    std::unique_ptr<PlainControl> control;
    std::unique_ptr<qvEditField> field;
};

TEST_F(Controls, ClicksCountOnlyWhenReleasedInside)
{
    control = std::make_unique<PlainControl>(qvRect(20, 20, 80, 50), top.get(), 41);
    EXPECT_EQ(control->commandId(), 41);
    EXPECT_EQ(control->userId(), 0) << "the window id stays apart";
    char name[32];
    control->className(name);
    EXPECT_STREQ(name, "qvControl");

    struct Case {
        const char* what;
        POINT press, release;
        bool disabled;
        Commands want;
    };
    // Points are relative to the control, which is 60 by 30, so a release at (200, 150) falls well
    // outside it.
    const Case cases[] = {
        {"inside", {10, 10}, {12, 12}, false, {{41, 0}}},
        {"dragged out", {10, 10}, {200, 150}, false, {}},
        {"disabled", {10, 10}, {12, 12}, true, {}},
    };
    for (const Case& c : cases) {
        top->seen.clear();
        if (c.disabled)
            control->disable();
        else
            control->enable();
        POINT a = onScreen(*control, c.press.x, c.press.y), b = onScreen(*control, c.release.x, c.release.y);
        scriptWait(1000);  // no double click with the case before
        scriptDrag(a.x, a.y, b.x, b.y, 4);
        runPending();
        EXPECT_EQ(commandsSeen(*top), c.want) << c.what;
        // The pressed state and the capture must be gone after a release outside too; a capture
        // left behind would pull the next case's mouse input to this control.
        EXPECT_FALSE(control->isMouseDown()) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
    }

    // A double click notifies 1; its release, with no press of its own, no click.
    control->enable();
    top->seen.clear();
    POINT p = onScreen(*control, 5, 5);
    // No scriptWait between the two clicks, so the second press counts as a double click.
    scriptClick(p.x, p.y);
    scriptClick(p.x, p.y);
    runPending();
    EXPECT_EQ(commandsSeen(*top), (Commands{{41, 0}, {41, 1}}));
}

TEST_F(Controls, HoverTrackingNotifiesEntryAndExitAndHitsIncludeTheEdges)
{
    control = std::make_unique<PlainControl>(qvRect(20, 20, 80, 50), top.get(), 9);
    control->setHoverText("Renders the scene");
    EXPECT_TRUE(control->hoverTracking());
    EXPECT_STREQ(control->hoverText(), "Renders the scene");
    POINT in = onScreen(*control, 30, 10), out = onScreen(*top, 200, 150);
    // Three moves but two notifications: the second move stays inside and adds none. Entry and
    // exit send the same parameter, 12345, so the count and isHovering have to show that the exit
    // was seen.
    scriptMouseMove(in.x, in.y);
    scriptMouseMove(in.x + 1, in.y);
    scriptMouseMove(out.x, out.y);
    runPending();
    EXPECT_EQ(commandsSeen(*top), (Commands{{9, 12345}, {9, 12345}}));
    EXPECT_FALSE(control->isHovering());
    EXPECT_EQ(GetCapture(), nullptr);

    // A windowless control tests its rectangle in the root, edges included.
    qvWindow root(qvRect(0, 0, 200, 100), nullptr, nullptr, true, false, true, false);
    root.attachHandle(top->handle(), 5, 5);
    PlainControl inner(qvRect(10, 10, 30, 20), &root, 3);
    struct Probe {
        int x, y;
        bool hit;
    };
    // The root's offset of 5, 5 shifts the rectangle from (10, 10, 30, 20) to (15, 15, 35, 25). So
    // (35, 25) is the last point that hits, and one step further in either direction misses.
    for (const Probe& p : {Probe{15, 15, true}, Probe{35, 25, true}, Probe{36, 25, false}, Probe{35, 26, false},
                           Probe{14, 15, false}})
        EXPECT_EQ(inner.hitTest(qvPoint(p.x, p.y)), p.hit) << p.x << "," << p.y;
}

TEST_F(Controls, EditFieldKeysFiltersAndNotifications)
{
    // One editing session: the field starts with start, act queues the input, shown is the native
    // text afterwards and want the field's own commands. Parameter 2 comes with Tab. Parameter 1
    // comes when an edit ends through Enter, Tab or Esc, and Esc also puts the old text back.
    struct Case {
        const char* what;
        bool digits, upper, allowEmpty;
        const char* start;
        std::function<void()> act;
        const char* shown;
        Commands want;
    };
    // The digit filter looks at single characters, not at whole numbers: from "1a+-.5" it drops
    // the a and the plus and leaves "1-.5". Both filters act on typed characters only, so a paste
    // goes past them. Typing 9 over "12" gives "9" and not "129", because taking the focus selects
    // the whole text; for the same reason one backspace empties the field.
    const Case cases[] = {
        {"digits swallow letters and plus", true, false, true, "", [] { scriptTypeText("1a+-.5"); }, "1-.5", {}},
        {"backspace passes the digit filter", true, false, true, "", [] { scriptTypeText("12");
                                                                          scriptPressKey(VK_BACK); },
         "1", {}},
        {"upper case converts typing", false, true, true, "", [] { scriptTypeText("ab"); }, "AB", {}},
        {"pasted text is not converted", false, true, true, "",
         [] {
             setClipboardText("xy");
             scriptKey(VK_CONTROL, true);
             scriptPressKey('V');
             scriptKey(VK_CONTROL, false);
         },
         "xy", {}},
        {"digits take a paste as it is", true, false, true, "",
         [] {
             setClipboardText("a+b");
             scriptKey(VK_CONTROL, true);
             scriptPressKey('V');
             scriptKey(VK_CONTROL, false);
         },
         "a+b", {}},
        {"Tab unchanged", false, false, true, "12", [] { scriptPressKey(VK_TAB); }, "12", {{7, 2}}},
        {"Tab after typing", false, false, true, "12", [] { scriptTypeText("9\t"); }, "9", {{7, 1}, {7, 2}}},
        {"Esc after typing", false, false, true, "12", [] { scriptTypeText("9");
                                                             scriptPressKey(VK_ESCAPE); },
         "12", {{7, 1}}},
        {"Enter commits once", false, false, true, "12", [] { scriptTypeText("34\n"); }, "34", {{7, 1}}},
        {"empty not allowed", false, false, false, "12",
         [] {
             scriptPressKey(VK_BACK);
             scriptPressKey(VK_RETURN);
         },
         "12", {{7, 1}}},
    };
    for (const Case& c : cases) {
        makeField(c.digits, false, c.upper, c.allowEmpty, c.start);
        c.act();
        runPending();
        EXPECT_EQ(fieldText(), c.shown) << c.what;
        EXPECT_EQ(fieldNotes(), c.want) << c.what;
    }
    // After Enter on an emptied field the old text stays the committed one.
    EXPECT_STREQ(field->committedText, "12");
    // Goes on with the field of the last case: Esc with nothing typed must leave the restored text
    // as it is.
    field->takeFocus(0);
    runPending();
    scriptPressKey(VK_ESCAPE);
    runPending();
    EXPECT_EQ(fieldText(), "12");
}

TEST_F(Controls, EditFieldCtrlClickCarriesItsAddressAndNumbersReadInTheCLocale)
{
    makeField(false, false, false, true, "2.5");
    EXPECT_DOUBLE_EQ(field->getDouble(), 2.5);
    // 0.125 is exact in binary, so the text can be compared without rounding.
    field->setDouble(0.125);
    EXPECT_EQ(fieldText(), "0.125");
    field->setInt(-40);
    EXPECT_EQ(field->getInt(), -40);

    scriptKey(VK_CONTROL, true);
    POINT p = onScreen(*field, 5, 5);
    scriptClick(p.x, p.y);
    scriptKey(VK_CONTROL, false);
    runPending();
    Commands got = commandsSeen(*top);
    ASSERT_FALSE(got.empty());
    // The parameter is the address of the field object. Only the first command is compared, since
    // this list is unfiltered and edit control notifications may follow.
    EXPECT_EQ(got[0], (std::pair<int, LPARAM>{7, reinterpret_cast<LPARAM>(field.get())}));

    // Reading takes 63 characters at most.
    std::string longText(80, '7');
    SetWindowTextA(field->handle(), longText.c_str());
    // getText is given no size, so the caller has to provide kReadBufferSize bytes.
    char read[qvEditField::kReadBufferSize];
    field->getText(read);
    EXPECT_EQ(std::string(read), std::string(63, '7'));

    char name[32];
    field->className(name);
    EXPECT_STREQ(name, "qvEditField");
    EXPECT_TRUE(GetWindowLongPtrA(field->handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(Controls, MultiLineFieldTakesMainEnterAsALineAndCommitsOnKeypadEnter)
{
    makeField(false, true, false, true, "");
    EXPECT_TRUE(GetWindowLongPtrA(field->handle(), GWL_STYLE) & ES_MULTILINE);
    // The newline is typed as the main Enter key, which here is text: it is stored as CR LF and
    // sends no command.
    scriptTypeText("ab\ncd");
    runPending();
    EXPECT_EQ(fieldText(), "ab\r\ncd");
    EXPECT_TRUE(fieldNotes().empty());
    // The keypad's Enter is told apart from the main one and ends the edit, line breaks included.
    scriptPressKeypadKey('\n');
    runPending();
    EXPECT_EQ(fieldNotes(), (Commands{{7, 1}}));
    EXPECT_STREQ(field->committedText, "ab\r\ncd");

    // At the line limit a main-keyboard Enter adds no line.
    field->setLineLimit(2);
    EXPECT_EQ(field->lineLimit(), 2);
    field->takeFocus(0);
    runPending();
    // End drops a selection and puts the caret behind the text, so the typing adds to the two
    // lines instead of replacing them.
    scriptKey(VK_END, true);
    scriptKey(VK_END, false);
    scriptTypeText("\ne");
    runPending();
    std::string text = fieldText();
    // Two lines hold one line break. Breaks are counted, not the whole text compared, because the
    // e typed after the refused Enter may still land.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(Controls, FocusMovesIntoAFieldOnlyWhenItLacksIt)
{
    makeField(false, false, false, true, "x");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->focusNext()) << "a field that has the focus declines";
    // Moves the focus away natively, so that focusPrevious has something to do.
    SetFocus(top->handle());
    EXPECT_TRUE(field->focusPrevious());
    EXPECT_TRUE(field->hasFocus());
    field->disable();
    EXPECT_FALSE(IsWindowEnabled(field->handle()));
    // Disabling a window does not take the focus from it. With the focus moved off first, the
    // result below depends on takeFocus alone.
    SetFocus(top->handle());
    field->takeFocus(0);
    EXPECT_FALSE(field->hasFocus()) << "a disabled field takes no focus";
}

}  // namespace
