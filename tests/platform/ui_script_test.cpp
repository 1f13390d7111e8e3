// Scripts of user input as text: what each step reads as, the first bad line
// and why, and what is queued when a script is handed to the layer.

#include "platform/win/ui_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

namespace {

TEST(UiScript, StepsReadAsWritten)
{
    const std::string text =
        "# a comment\n"
        "\n"
        "click 10 -20\n"
        "drag 1 2 3 4\n"
        "drag 1 2 3 4 7   # trailing comment\n"
        "key return\n"
        "key F12\n"
        "key q\n"
        "type \"say \\\"hi\\\" \\\\ now\"\n"
        "hold Shift\n"
        "release shift\n"
        "pick 6\n"
        "pick none\n"
        "answer no\n"
        "answer \"My Preset\"\n"
        "snapshot \"/tmp/a b.png\"\n"
        "wait 250\n";
    std::vector<UiScriptStep> steps;
    int line = 0;
    std::string problem;
    ASSERT_TRUE(parseUiScript(text, &steps, &line, &problem)) << line << ": " << problem;
    // Seventeen lines make fifteen steps, because the comment line and the blank line yield none.
    ASSERT_EQ(steps.size(), 15u);
    EXPECT_EQ(steps[0].kind, UiScriptStep::Click);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].values[1], -20);
    // A drag with four numbers gets 10 moves; a fifth number, 7 in the next step, replaces that.
    EXPECT_EQ(steps[1].values[4], 10);
    EXPECT_EQ(steps[2].values[4], 7);
    EXPECT_EQ(steps[3].values[0], VK_RETURN);
    EXPECT_EQ(steps[4].values[0], VK_F12);
    // A single letter is stored as its upper-case key code, so a lower-case q gives 'Q'.
    EXPECT_EQ(steps[5].values[0], 'Q');
    EXPECT_EQ(steps[6].text, "say \"hi\" \\ now");
    EXPECT_EQ(steps[7].kind, UiScriptStep::Hold);
    EXPECT_EQ(steps[8].values[0], VK_SHIFT);
    EXPECT_EQ(steps[9].values[0], 6);
    // The word none is stored as -1, while a negative number written out is refused, as "pick -3"
    // shows in the next test.
    EXPECT_EQ(steps[10].values[0], -1);
    EXPECT_EQ(steps[11].values[0], IDNO);
    // A quoted answer gives two things: the OK button and the text. A bare word such as no gives
    // its own button.
    EXPECT_EQ(steps[12].values[0], IDOK);
    EXPECT_EQ(steps[12].text, "My Preset");
    EXPECT_EQ(steps[13].text, "/tmp/a b.png");
    EXPECT_EQ(steps[14].values[0], 250);
}

TEST(UiScript, TheFirstBadLineIsNamed)
{
    const struct {
        const char* text;
        int line;
        const char* problem;
    } cases[] = {
        {"click 1\n", 1, "click takes X Y"},
        {"click 1 two\n", 1, "click takes X Y"},
        {"wait 5\ndrag 1 2 3 4 0\n", 2, "count of moves"},
        {"key Hyper\n", 1, "key takes a key name"},
        {"key \"Return\"\n", 1, "key takes a key name"},
        {"type hello\n", 1, "quoted text"},
        {"type \"open\n", 1, "not closed"},
        {"pick -3\n", 1, "pick takes"},
        {"answer maybe\n", 1, "answer takes"},
        {"snapshot\n", 1, "snapshot takes"},
        {"wait -1\n", 1, "wait takes"},
        {"\n\nfrobnicate\n", 3, "unknown step \"frobnicate\""},
    };
    // The outputs are made anew for each case, so a line or message left by an earlier case cannot
    // pass for this one's. Only a fragment of the message is compared.
    for (const auto& c : cases) {
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        EXPECT_FALSE(parseUiScript(c.text, &steps, &line, &problem)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
    std::vector<UiScriptStep> steps;
    std::string problem;
    EXPECT_FALSE(readUiScriptFile("/no/such/script.txt", &steps, &problem));
    EXPECT_NE(problem.find("/no/such/script.txt"), std::string::npos);
}

TEST(UiScript, LeadingHoldsApplyAtOnceAndAnswersQueue)
{
    // Held keys and queued steps belong to the layer, not to the test, so it is reset here and
    // again at the end.
    resetWindowLayer();
    std::vector<UiScriptStep> steps;
    int line = 0;
    std::string problem;
    ASSERT_TRUE(parseUiScript("hold Shift\nwait 10\nhold Control\nanswer yes\n", &steps, &line, &problem));
    queueUiScript(steps);
    // Shift is down although no message has been fetched yet.
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    // A hold after another step waits for its turn in the script.
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    EXPECT_TRUE(scriptHasSteps());
    ScriptAnswer answer;
    // The answer can be taken while the wait and the second hold before it are still pending, so
    // answers do not wait for their turn among the steps.
    ASSERT_TRUE(scriptTakeAnswer(&answer));
    EXPECT_EQ(answer.button, IDYES);
    resetWindowLayer();
}

}  // namespace
