#pragma once
// Driving the headless window layer from tests and host commands: injected
// input, scripted answers for message boxes and dialogs, key holds, the
// virtual clock and PNG snapshots of windows.
//
// Input given to inject* goes straight into the input queue. Script steps
// (script*) wait in the script and are fed one at a time whenever the thread's
// queue has nothing else to deliver (no posted message, no input, no quit, no
// paint), so that input meant for a window that a modal call creates later
// reaches it. Times are virtual: Sleep advances the clock and never waits.

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

// One answer for a message box or dialog: the button pressed and, for
// prompts and file dialogs, the text entered.
struct ScriptAnswer {
    int button = 0;
    std::string text;
};

// What a message box showed and how it was answered.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
    bool scripted = false;
};

// Forgets every window, GDI object, queue, script step, answer, held key and
// message-box record; the screen goes back to 1024 x 768.
void resetWindowLayer();
void setScreenSize(int width, int height);

// ---- immediate input (screen coordinates; button 0 left, 1 right, 2 middle) ----
void injectMouseMove(int x, int y);
void injectMouseButton(int button, bool down, int x, int y);
void injectKey(int virtualKey, bool down);
// A committed IME string for the focus window (WM_IME_COMPOSITION, GCS_RESULTSTR).
void injectImeCommit(const std::u16string& text);

// ---- the script ----
void scriptMouseMove(int x, int y);
void scriptMouseButton(int button, bool down, int x, int y);
void scriptClick(int x, int y);
void scriptKey(int virtualKey, bool down);
void scriptPressKey(int virtualKey);
// Types ASCII text: letters, digits and US-keyboard punctuation, with Shift
// held where a character needs it.
void scriptTypeText(const char* text);
void scriptImeCommit(const std::u16string& text);
void scriptWait(DWORD milliseconds);
void scriptCall(std::function<void()> step);
bool scriptHasSteps();
// While one exists, the queues are not refilled from the script (a pump that
// should see only what already waits).
class ScriptFeedPause {
public:
    ScriptFeedPause();
    ~ScriptFeedPause();
    ScriptFeedPause(const ScriptFeedPause&) = delete;
    ScriptFeedPause& operator=(const ScriptFeedPause&) = delete;
};
// Holds or releases a key or mouse button at once, without any message.
void holdKey(int virtualKey, bool held);

// ---- answers ----
void scriptAnswer(int button, const std::string& text = std::string());
// The next answer, for a message box or dialog that is about to run.
bool scriptTakeAnswer(ScriptAnswer* out);
bool scriptHasAnswers();
const std::vector<MessageBoxRecord>& messageBoxRecords();

// ---- looking at the result ----
// Paints what is pending in the window's tree, then writes the window with its
// frame (for a top-level window) and its visible children as an RGB PNG.
bool snapshotWindowPng(HWND hwnd, const char* path);
// Writes width x height pixels of red, green and blue bytes, rows from the
// top, as an RGB PNG; false when the file cannot be written.
bool writeRgbPng(int width, int height, const uint8_t* rgb, const char* path);
// The client-area colour of one pixel of a window's own surface, or CLR_INVALID.
COLORREF windowPixel(HWND hwnd, int x, int y);
// The resource id a cursor was loaded from (32512 for the arrow), or 0.
int cursorResourceId(HCURSOR cursor);
