/*
 * Runs two modal dialogs and wraps the locking of global memory and resources. Each dialog gets a
 * pointer to its caller's data through the LPARAM of DialogBoxParamA, and the data outlives the
 * dialog because that call returns only after the dialog has closed. The message dialog turns the
 * pressed button into an answer from 1 to 3. The text prompt copies its edit field into resultText
 * before it closes, and runForInt and runForText read that buffer only after run has returned 0.
 */
#include "ui/message_dialog.h"

#include <climits>
#include <cstring>
#include <memory>

#include "platform/win/dialog_api.h"
#include "platform/win/module_handle.h"
#include "platform/win/win_api.h"
#include "resources/dialog_resources.h"
#include "ui/window.h"

namespace {

// Borrowed pointers, read during WM_INITDIALOG inside the modal call, so the caller's strings need
// to live only that long.
struct MessageDialogParams {
    const char* okText;
    const char* cancelText;
    const char* thirdText;
    const char* message;
    const char* caption;
};

// Only null hides the button; an empty string leaves it visible without text.
void setButton(HWND dialog, int id, const char* text)
{
    if (text != nullptr)
        SetDlgItemTextA(dialog, id, text);
    else
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

INT_PTR CALLBACK messageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        const MessageDialogParams* p = reinterpret_cast<const MessageDialogParams*>(lParam);
        setButton(dialog, IDOK, p->okText);
        setButton(dialog, IDCANCEL, p->cancelText);
        setButton(dialog, kMessageThirdButton, p->thirdText);
        // A null message clears the field, so no text from the template can remain in it.
        SetDlgItemTextA(dialog, kMessageText, p->message != nullptr ? p->message : "");
        if (p->caption != nullptr && p->caption[0] != 0)
            SetWindowTextA(dialog, p->caption);
        RECT r;
        GetWindowRect(dialog, &r);
        // Centres the whole window, frame included, on the primary screen: a 400 wide dialog on a
        // 1920 wide screen gets x = 760.
        int x = int(short((GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2));
        int y = int(short((GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2));
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // TRUE lets the dialog manager give the focus to its default control.
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        case kMessageThirdButton:
            EndDialog(dialog, 3);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// A null text leaves the field untouched, so the field must already hold a terminated string.
void copyCut(char* field, const char* text)
{
    if (text == nullptr)
        return;
    std::strncpy(field, text, qvDialogBox::kTextSize - 1);
    // strncpy writes no terminator when the text fills the space it is given.
    field[qvDialogBox::kTextSize - 1] = 0;
}

// A leading decimal number as "%d" reads it (blanks, a sign, digits); false
// when there is none or it does not fit an int.
bool readDecimal(const char* text, int* out)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 get through. Testing
        // after each digit also keeps a long run of digits from overflowing value.
        if (value > (long long)INT_MAX + 1)
            return false;
    }
    value = negative ? -value : value;
    // Catches 2147483648 without a minus sign, which the loop lets through.
    if (value > INT_MAX || value < INT_MIN)
        return false;
    *out = int(value);
    // Whatever follows the digits is ignored, so "12 kg" gives 12.
    return true;
}

// WM_INITDIALOG stores the box in the window's user data, and later commands take it back from
// there.
INT_PTR CALLBACK promptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        qvDialogBox* box = reinterpret_cast<qvDialogBox*>(lParam);
        HWND ownerWindow = box->owner != nullptr ? box->owner->handle() : nullptr;
        if (ownerWindow != nullptr) {
            // The dialog's client centre on the owner's client centre; moved
            // without a repaint, its size kept.
            RECT ownerClient, ownerWindowRect, client;
            GetClientRect(ownerWindow, &ownerClient);
            GetWindowRect(ownerWindow, &ownerWindowRect);
            GetClientRect(dialog, &client);
            int x = ownerClient.right / 2 + ownerWindowRect.left - client.right / 2;
            int y = ownerClient.bottom / 2 + ownerWindowRect.top - client.bottom / 2;
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        }
        SetWindowTextA(dialog, box->title);
        SetDlgItemTextA(dialog, box->labelId, box->labelText);
        SetDlgItemTextA(dialog, box->editId, box->initialText);
        SendDlgItemMessageA(dialog, box->editId, EM_SETSEL, 0, LPARAM(0xFFFF0000u));
        SetFocus(GetDlgItem(dialog, box->editId));
        return FALSE;  // the focus is set already
    }
    case WM_COMMAND: {
        // Null until WM_INITDIALOG has stored the box; the test below covers commands that arrive
        // earlier.
        qvDialogBox* box = reinterpret_cast<qvDialogBox*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
        if (LOWORD(wParam) == IDOK && box != nullptr) {
            // The edit field must be read before the dialog goes away; input beyond 255 characters
            // is cut.
            GetDlgItemTextA(dialog, box->editId, box->resultText, qvDialogBox::kTextSize);
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

int showMessageDialog(qvWindow* owner, const char* message, const char* okText, const char* cancelText,
                      const char* thirdText, const char* caption)
{
    std::unique_ptr<MessageDialogParams> params(
        new MessageDialogParams{okText, cancelText, thirdText, message, caption});
    MessageBeep(MB_ICONWARNING);
    INT_PTR result = DialogBoxParamA(ownModuleHandle(), MAKEINTRESOURCEA(kMessageDialogResource),
                                     owner != nullptr ? owner->handle() : nullptr, messageDialogProc,
                                     reinterpret_cast<LPARAM>(params.get()));
    return int(result);
}

// With a count of 2 the third text becomes null and its button is hidden. A null text within the
// count still hides its button.
int showMessageDialog(qvWindow* owner, const char* message, const char* okText, const char* cancelText,
                      const char* thirdText, int buttonCount, const char* caption)
{
    return showMessageDialog(owner, message, buttonCount >= 1 ? okText : nullptr,
                             buttonCount >= 2 ? cancelText : nullptr, buttonCount >= 3 ? thirdText : nullptr,
                             caption);
}

// ---------------------------------------------------------------- qvDialogBox

qvDialogBox::qvDialogBox(int dialogId_, qvWindow* owner_, const char* labelText_, int labelId_, int editId_,
                         const char* initialText_, const char* title_)
{
    // Must come first: the members have no initial values, and copyCut skips null texts.
    reset();
    dialogId = dialogId_;
    owner = owner_;
    labelId = labelId_;
    editId = editId_;
    copyCut(labelText, labelText_);
    copyCut(initialText, initialText_);
    copyCut(title, title_);
}

qvDialogBox::~qvDialogBox() = default;

// Clears the dialog id too, so after a reset run answers -1 until a new id is set.
void qvDialogBox::reset()
{
    resultText[0] = 0;
    labelId = 0;
    labelText[0] = 0;
    title[0] = 0;
    editId = 0;
    initialText[0] = 0;
    dialogId = 0;
    owner = nullptr;
}

int qvDialogBox::run()
{
    if (dialogId == 0)
        return -1;
    return int(DialogBoxParamA(ownModuleHandle(), MAKEINTRESOURCEA(dialogId),
                               owner != nullptr ? owner->handle() : nullptr, promptDialogProc,
                               reinterpret_cast<LPARAM>(this)));
}

// A result of 0 means that OK was pressed, not that a number was read.
int qvDialogBox::runForInt(int* out)
{
    int result = run();
    int value = 0;
    if (result == 0 && out != nullptr && readDecimal(resultText, &value))
        *out = value;
    return result;
}

int qvDialogBox::runForText(char* out, size_t size)
{
    int result = run();
    if (result != 0)
        return result;
    if (out != nullptr && size > 0) {
        // strncpy fills the rest of out with zeros, so size must not exceed the real buffer even
        // when the text is short.
        std::strncpy(out, resultText, size - 1);
        out[size - 1] = 0;
    }
    return 0;
}

// ---------------------------------------------------------------- qvMemoryLock

qvMemoryLock::qvMemoryLock(HGLOBAL handle_, int isResource_)
{
    // Leaves pointer null when there is no handle to lock. Virtual calls in a constructor reach
    // this class's own versions, not a derived class's.
    reset();
    handle = handle_;
    isResource = isResource_;
    lock();
}

// Gives up the lock only; the block itself is not freed.
qvMemoryLock::~qvMemoryLock()
{
    unlock();
}

// Forgets the handle without unlocking it, so call unlock first if the lock is held.
void qvMemoryLock::reset()
{
    handle = nullptr;
    pointer = nullptr;
    isResource = 0;
}

// GlobalLock counts its calls and unlock undoes just one, so do not lock twice without an unlock
// between. If locking fails, pointer is null.
void qvMemoryLock::lock()
{
    if (handle == nullptr)
        return;
    pointer = isResource ? LockResource(handle) : GlobalLock(handle);
}

void qvMemoryLock::unlock()
{
    if (handle != nullptr && pointer != nullptr) {
        if (!isResource)
            GlobalUnlock(handle);
        // A null pointer marks the block as unlocked, which makes a second unlock do nothing.
        pointer = nullptr;
    }
}
