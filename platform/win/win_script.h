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
// prompts and file dialogs, the text entered; or a function that a dialog
// runs on its window (a message box on none) before it takes the next answer.
struct ScriptAnswer {
    int button = 0;
    std::string text;
    std::function<void(HWND)> call;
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
// extended: the extended-key bit (bit 24 of the key messages' lParam).
void injectKey(int virtualKey, bool down, bool extended = false);
// A committed IME string for the focus window (WM_IME_COMPOSITION, GCS_RESULTSTR).
void injectImeCommit(const std::u16string& text);

// ---- the script ----
void scriptMouseMove(int x, int y);
void scriptMouseButton(int button, bool down, int x, int y);
void scriptClick(int x, int y);
void scriptKey(int virtualKey, bool down, bool extended = false);
void scriptPressKey(int virtualKey, bool extended = false);
// A key of the numeric keypad: a digit, '.', '+', '-', '*', '/' or '\n' for
// its Enter (VK_RETURN with the extended-key bit).
void scriptPressKeypadKey(char key);
// Moves to (x1, y1), presses the left button, moves in steps to (x2, y2) and
// releases there.
void scriptDrag(int x1, int y1, int x2, int y2, int steps);
// A choice in the next popup menu (TrackPopupMenu): the item with that id, the
// first item with that text, or none (the menu answers 0). A popup menu with
// no pick waiting at the head of the script answers 0.
void scriptMenuPick(UINT_PTR id);
void scriptMenuPickText(const char* text);
void scriptMenuPickNone();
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
