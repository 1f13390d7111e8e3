#pragma once
// Win32 messages as toolkit events, the toolkit's window procedures, the modal
// loop, the interruptible message pump, key-state queries and the one-line
// message box.

#include "platform/win/win_types.h"
#include "ui/rect.h"

class qvWindow;

// Event types.
enum : int {
    kEventNotify = 0,
    kEventMouseUp = 1,
    kEventMouseDown = 2,
    kEventMouseMove = 3,
    kEventDoubleClick = 4,
    kEventCommand = 5,
    kEventPaint = 6,
    kEventErase = 7,
    kEventDestroy = 8,
    kEventSize = 9,
    kEventKeyDown = 10,
    kEventKeyUp = 11,
    kEventCreate = 12,
    kEventLineDown = 13,
    kEventLineUp = 14,
    kEventPageDown = 15,
    kEventPageUp = 16,
    kEventThumb = 17,
    kEventFocusLost = 18,
    kEventOther = 19,
};

class qvEvent {
public:
    qvEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~qvEvent() = default;
    virtual void setResult(int value) { resultValue = value; }
    virtual int result() { return resultValue; }
    virtual int type() { return eventType; }

    qvWindow* window = nullptr;
    int eventType = kEventOther;
    qvPoint position;
    bool controlDown = false;
    bool shiftDown = false;
    bool altDown = false;
    int key = 0;
    int sourceId = 0;
    // A command's value: pointer-sized, since an edit field sends its own
    // address when it is Ctrl-clicked.
    LPARAM parameter = 0;
    int resultValue = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The toolkit's own command message, sent by qvWindow::sendCommand.
constexpr UINT kQvCommandMessage = WM_APP + 100;

LRESULT CALLBACK qvWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The MDI class's procedure, for top-level windows that are not popups:
// WM_DESTROY reaches the object (the binding goes at WM_NCDESTROY), keys
// reach it as in qvWindowProc while there is no MDI frame, and WM_CLOSE of a
// window made hidden is refused.
LRESULT CALLBACK qvMdiWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Builds the event, calls its handler and writes the event's result back;
// answers the handler's yes or no.
bool dispatchEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Runs until endModalLoop (or WM_QUIT); answers the last message's wParam.
// A loop whose script has run dry and that stays idle is sent IDCANCEL as a
// command, and ended with IDCANCEL if that does not end it.
WPARAM runModalLoop(HWND hwnd);
void endModalLoop();
void enableOtherWindows(HWND hwnd, bool enable);
void idleFocusedWindow();
// Dispatches waiting messages until none is left, or until a command, close,
// destroy or quit message, or a mouse message for another window than the
// given one, arrives (that message is taken and not dispatched).
void pumpMessages(qvWindow* window);

bool isMouseButtonDown();
bool isShiftDown();
bool isAltDown();
bool isControlDown();
bool isSpaceDown();
bool isEscapeDown();

// A message box captioned "Attention !" with one OK button.
int showAttention(const char* text);

// Idle turns a modal loop waits, once its script is empty, before it is sent
// IDCANCEL; after twice as many it ends with IDCANCEL.
constexpr int kModalDryIdleTurns = 50;
