/*
 * Turns a text script of user input into steps and feeds them to the window layer. Each line is
 * split into words and checked into a UiScriptStep, and nothing is queued unless the whole file
 * parses. Queueing applies the leading holds and releases directly and hands the other steps to
 * the layer's script functions. Clicks, drags and snapshots go in as callbacks, so they look for
 * the topmost window when they run, not when the script is read.
 */
#include "platform/win/ui_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "foundation/text_file.h"
#include "platform/win/win_state.h"

using namespace winlayer;

namespace {

struct NamedKey {
    const char* name;
    int vk;
};

// Compared without regard to case by uiScriptKeyCode, ahead of its rules for single characters and
// function keys.
const NamedKey kNamedKeys[] = {
    {"return", VK_RETURN}, {"enter", VK_RETURN},   {"tab", VK_TAB},       {"escape", VK_ESCAPE},
    {"esc", VK_ESCAPE},    {"space", VK_SPACE},    {"backspace", VK_BACK}, {"delete", VK_DELETE},
    {"left", VK_LEFT},     {"right", VK_RIGHT},    {"up", VK_UP},         {"down", VK_DOWN},
    {"home", VK_HOME},     {"end", VK_END},        {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
    {"shift", VK_SHIFT},   {"control", VK_CONTROL}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU},
};

// Splits a line into words; a quoted word keeps its blanks and takes \" and
// \\. False with a problem for an unclosed quote.
bool splitWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted,
                std::string* problem)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a word could start: in "a#b" the sign is part of the word.
        if (c == '#')
            break;
        std::string word;
        if (c == '"') {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                // A backslash is an escape only before a quote or another backslash; elsewhere it
                // stands for itself, so "C:\temp" keeps its one.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i];
                }
            }
            if (!closed) {
                *problem = "a quoted text is not closed";
                return false;
            }
            quoted->push_back(true);
        } else {
            // A quote inside a bare word is an ordinary character. After a closing quote a new
            // word may follow without a blank.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
            // Kept in step with words, so that the parser can tell none from "none" and insist on
            // quotes for typed text.
            quoted->push_back(false);
        }
        words->push_back(word);
    }
    return true;
}

bool readInt(const std::string& word, int low, int high, int* out)
{
    // An empty word must go here, as strtol would give 0 with end at the terminator and pass the
    // test below.
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // errno catches a number too large for long, and *end catches trailing characters as in "12x".
    // The range check comes before the narrowing to int.
    if (errno != 0 || *end != 0 || v < low || v > high)
        return false;
    *out = int(v);
    return true;
}

constexpr int kCoordinateLimit = 32767;

// The visible top-level window highest in z-order, or none.
HWND topmostWindow()
{
    for (HWND h : state().topLevel) {
        Window* w = window(h);
        if (w != nullptr && (w->style & WS_VISIBLE))
            return h;
    }
    return nullptr;
}

// With no visible window the point is passed on unchanged, as if it were already in screen
// coordinates.
POINT screenPoint(int x, int y)
{
    POINT p{x, y};
    if (HWND top = topmostWindow())
        ClientToScreen(top, &p);
    return p;
}

// The callbacks capture copies of the values and the text, because the caller's steps may be gone
// by the time they run.
void queueStep(const UiScriptStep& step)
{
    const int* v = step.values;
    switch (step.kind) {
    case UiScriptStep::Click:
        scriptCall([x = v[0], y = v[1]] {
            const POINT p = screenPoint(x, y);
            injectMouseMove(p.x, p.y);
            injectMouseButton(0, true, p.x, p.y);
            injectMouseButton(0, false, p.x, p.y);
        });
        break;
    case UiScriptStep::Drag:
        scriptCall([x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], moves = v[4]] {
            const POINT a = screenPoint(x1, y1), b = screenPoint(x2, y2);
            injectMouseMove(a.x, a.y);
            injectMouseButton(0, true, a.x, a.y);
            // Multiplying before dividing spreads the moves evenly: from 0 to 95 in 10 moves the
            // first lands on 9 and the last exactly on 95. The parser's limits keep the product in
            // range, at most 65534 * 1000.
            for (int i = 1; i <= moves; ++i)
                injectMouseMove(a.x + (b.x - a.x) * i / moves, a.y + (b.y - a.y) * i / moves);
            injectMouseButton(0, false, b.x, b.y);
        });
        break;
    case UiScriptStep::Key:
        scriptPressKey(v[0]);
        break;
    case UiScriptStep::Type:
        scriptTypeText(step.text.c_str());
        break;
    case UiScriptStep::Hold:
    case UiScriptStep::Release:
        scriptCall([vk = v[0], held = step.kind == UiScriptStep::Hold] { holdKey(vk, held); });
        break;
    case UiScriptStep::Pick:
        if (v[0] < 0)
            scriptMenuPickNone();
        else
            scriptMenuPick(UINT_PTR(v[0]));
        break;
    case UiScriptStep::Answer:
        scriptAnswer(v[0], step.text);
        break;
    case UiScriptStep::Snapshot:
        scriptCall([path = step.text] {
            // A failed snapshot is reported on standard error and does not stop the script.
            HWND top = topmostWindow();
            if (top == nullptr || !snapshotWindowPng(top, path.c_str()))
                std::fprintf(stderr, "snapshot: cannot write %s\n", path.c_str());
        });
        break;
    case UiScriptStep::Wait:
        scriptWait(DWORD(v[0]));
        break;
    }
}

}  // namespace

int uiScriptKeyCode(const std::string& name)
{
    for (const NamedKey& k : kNamedKeys)
        if (strcasecmp(name.c_str(), k.name) == 0)
            return k.vk;
    if (name.size() == 1) {
        const char c = name[0];
        // The virtual keys of digits and letters equal their ASCII codes, upper case for letters.
        // Clearing 0x20 turns 'a' (0x61) into 'A' (0x41).
        if (c >= '0' && c <= '9')
            return c;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return c & ~0x20;
    }
    int n;
    // A lone "f" was already taken as the letter. "F5" gives VK_F1 + 4, while "F13" fails the
    // range and ends as 0.
    if (name.size() > 1 && (name[0] == 'f' || name[0] == 'F') && readInt(name.substr(1), 1, 12, &n))
        return VK_F1 + n - 1;
    return 0;
}

// Appends to steps as it goes, so after a failure the steps of the earlier good lines are still in
// there.
bool parseUiScript(const std::string& text, std::vector<UiScriptStep>* steps, int* lineOut, std::string* problem)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *lineOut = number;
        *problem = why;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so a reported number matches the file.
        ++number;
        if (line.size() > kMaxTextLine)
            return fail(overlongLineProblem());
        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string why;
        if (!splitWords(line, &words, &quoted, &why))
            return fail(why);
        if (words.empty())
            continue;
        UiScriptStep step;
        step.line = number;
        const std::string& verb = words[0];
        const size_t n = words.size();
        // Fills values from index 0. Callers test the word count first, which keeps the index into
        // words in range.
        auto coordinates = [&](size_t first, size_t count) {
            for (size_t i = 0; i < count; ++i)
                if (!readInt(words[first + i], -kCoordinateLimit, kCoordinateLimit, &step.values[i]))
                    return false;
            return true;
        };
        if (verb == "click") {
            step.kind = UiScriptStep::Click;
            if (n != 3 || !coordinates(1, 2))
                return fail("click takes X Y, whole numbers");
        } else if (verb == "drag") {
            step.kind = UiScriptStep::Drag;
            // Default count of moves, overwritten when a sixth word is given.
            step.values[4] = 10;
            if ((n != 5 && n != 6) || !coordinates(1, 4) || (n == 6 && !readInt(words[5], 1, 1000, &step.values[4])))
                return fail("drag takes X1 Y1 X2 Y2 and a count of moves from 1 to 1000");
        } else if (verb == "key" || verb == "hold" || verb == "release") {
            step.kind = verb == "key" ? UiScriptStep::Key : verb == "hold" ? UiScriptStep::Hold : UiScriptStep::Release;
            // The key code is stored and tested in one go, 0 meaning no such key. A quoted name is
            // refused.
            if (n != 2 || quoted[1] || (step.values[0] = uiScriptKeyCode(words[1])) == 0)
                return fail(verb + " takes a key name such as Return, Tab, Shift, F1, A or 7");
        } else if (verb == "type") {
            step.kind = UiScriptStep::Type;
            if (n != 2 || !quoted[1])
                return fail("type takes a quoted text");
            step.text = words[1];
        } else if (verb == "pick") {
            step.kind = UiScriptStep::Pick;
            if (n == 2 && !quoted[1] && words[1] == "none")
                step.values[0] = -1;
            else if (n != 2 || !readInt(words[1], 0, 65535, &step.values[0]))
                return fail("pick takes an item id from 0 to 65535 or none");
        } else if (verb == "answer") {
            step.kind = UiScriptStep::Answer;
            static const struct {
                const char* word;
                int button;
            } kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
            // Any quoted text is a prompt's answer, so "cancel" in quotes is entered as text and
            // confirmed with OK.
            if (n == 2 && quoted[1]) {
                step.values[0] = IDOK;
                step.text = words[1];
            } else {
                for (const auto& a : kAnswers)
                    if (n == 2 && words[1] == a.word)
                        step.values[0] = a.button;
                // The button ids are all nonzero, so a 0 left here means no match or a wrong word
                // count.
                if (step.values[0] == 0)
                    return fail("answer takes ok, cancel, yes, no or a quoted text");
            }
        } else if (verb == "snapshot") {
            step.kind = UiScriptStep::Snapshot;
            if (n != 2 || words[1].empty())
                return fail("snapshot takes a file path");
            step.text = words[1];
        } else if (verb == "wait") {
            step.kind = UiScriptStep::Wait;
            if (n != 2 || !readInt(words[1], 0, 3600000, &step.values[0]))
                return fail("wait takes milliseconds from 0 to 3600000");
        } else {
            return fail("unknown step \"" + verb + "\"");
        }
        steps->push_back(step);
    }
    return true;
}

bool readUiScriptFile(const std::string& path, std::vector<UiScriptStep>* steps, std::string* problem)
{
    std::string text, why;
    if (!readBoundedFile(path, kMaxTextFile, &text, &why)) {
        *problem = path + ": cannot read the script: " + why;
        return false;
    }
    int line = 0;
    if (!parseUiScript(text, steps, &line, &why)) {
        *problem = path + ":" + std::to_string(line) + ": " + why;
        return false;
    }
    return true;
}

void queueUiScript(const std::vector<UiScriptStep>& steps)
{
    // Turns false at the first other step and stays so. In hold Shift, click, release Shift, the
    // hold applies now and the release is queued behind the click.
    bool leading = true;
    for (const UiScriptStep& step : steps) {
        const bool holding = step.kind == UiScriptStep::Hold || step.kind == UiScriptStep::Release;
        leading = leading && holding;
        if (leading)
            holdKey(step.values[0], step.kind == UiScriptStep::Hold);
        else
            queueStep(step);
    }
}

void startUiScriptFromEnvironment()
{
    static bool started = false;
    if (started)
        return;
    // Set before the file is read, so a script that fails is not tried again.
    started = true;
    const char* path = std::getenv(kUiScriptVariable);
    if (path == nullptr || *path == 0)
        return;
    std::vector<UiScriptStep> steps;
    std::string problem;
    if (!readUiScriptFile(path, &steps, &problem)) {
        std::fprintf(stderr, "%s ignored: %s\n", kUiScriptVariable, problem.c_str());
        return;
    }
    // Reached only with a script that parsed, and set before queueing.
    state().echoAnswers = true;
    queueUiScript(steps);
}
