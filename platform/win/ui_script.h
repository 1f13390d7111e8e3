#pragma once
// Scripts of user input for the headless window layer, kept as text files,
// one step a line:
//
//   click X Y                 a left click; X, Y in client coordinates of the
//                             topmost window when the step runs
//   drag X1 Y1 X2 Y2 [N]      press at the first point, N moves (10) to the
//                             second, release there
//   key NAME                  press and release a key: Return, Tab, Escape,
//                             Space, Backspace, Delete, Left, Right, Up, Down,
//                             Home, End, PageUp, PageDown, Shift, Control,
//                             Alt, F1 to F12, a letter or a digit
//   type "TEXT"               type the text
//   hold KEY, release KEY     hold or let go of a key; the ones before the
//                             first other line apply as the script is loaded
//   pick ID|none              the choice in the next popup menu
//   answer ok|cancel|yes|no|"TEXT"   the next message box's or prompt's
//                             answer ("TEXT" confirms a prompt with it)
//   snapshot PATH             the topmost window as a PNG
//   wait MS                   virtual milliseconds pass
//   # ...                     a comment; blank lines count for nothing
//
// Quoted texts take \" and \\ for a quote and a backslash.
//
// The command-line host names a script file in the environment variable
// FXHOST_UI_SCRIPT; the window layer reads it once, when it starts, and
// from then on shows every message box and dialog answer on standard error.
// A script that does not parse is ignored with one line on standard error;
// the host checks it first with the same parser.

#include <string>
#include <vector>

constexpr const char* kUiScriptVariable = "FXHOST_UI_SCRIPT";

struct UiScriptStep {
    enum Kind { Click, Drag, Key, Type, Hold, Release, Pick, Answer, Snapshot, Wait };
    Kind kind = Click;
    int line = 0;
    // Click: x, y. Drag: x1, y1, x2, y2, moves. Key, Hold, Release: the
    // virtual key. Pick: the item id, -1 for none. Answer: the button.
    // Wait: milliseconds.
    int values[5] = {0, 0, 0, 0, 0};
    std::string text;  // Type, Snapshot, and an Answer's text
};

// The virtual key of a key name (any letter case), 0 when there is none.
int uiScriptKeyCode(const std::string& name);

// Parses a script's text; false with the line and the problem at the first
// bad line.
bool parseUiScript(const std::string& text, std::vector<UiScriptStep>* steps, int* line, std::string* problem);
// Reads and parses a file; false with "PATH:LINE: problem" (or why the file
// cannot be read).
bool readUiScriptFile(const std::string& path, std::vector<UiScriptStep>* steps, std::string* problem);

// Hands the steps to the layer: the leading holds and releases at once, the
// answers into the answer queue, the rest into the script in order.
void queueUiScript(const std::vector<UiScriptStep>& steps);

// Reads the file FXHOST_UI_SCRIPT names, once per process (the layer calls
// it when it starts), queues it and turns answer echoes on.
void startUiScriptFromEnvironment();
