#pragma once
// The toolkit's question box with up to three buttons, the one-line text
// prompt, and a lock on a loaded resource or global memory block.

#include <cstddef>

#include "platform/win/win_types.h"

class qvWindow;

// Message dialog (dialog resource 1000): a null button text hides that
// button; an empty or null caption keeps "Kestrine". Answers 1 for OK, 2 for
// Cancel (Esc too, even with the Cancel button hidden), 3 for the third
// button, -1 when the dialog cannot be opened.
int showMessageDialog(qvWindow* owner, const char* message, const char* okText, const char* cancelText,
                      const char* thirdText, const char* caption);
// The same with a button count: the texts of buttons beyond it count as missing.
int showMessageDialog(qvWindow* owner, const char* message, const char* okText, const char* cancelText,
                      const char* thirdText, int buttonCount, const char* caption);

// One line of text asked for in a dialog with a label and an edit field.
class qvDialogBox {
public:
    static const int kTextSize = 256;  // with the terminator

    // Texts are copied (null ones stay empty), each cut to 255 characters.
    qvDialogBox(int dialogId, qvWindow* owner, const char* labelText, int labelId, int editId, const char* initialText,
                const char* title);
    virtual ~qvDialogBox();
    qvDialogBox(const qvDialogBox&) = delete;
    qvDialogBox& operator=(const qvDialogBox&) = delete;

    // 0 after OK with the text read as a decimal number into out (out stays
    // as it was when the text does not begin with one); -1 for Cancel or
    // without a dialog id, and out untouched.
    virtual int runForInt(int* out);
    // 0 after OK with the text and its terminator in out (at most size
    // bytes); otherwise the dialog's answer with out untouched.
    virtual int runForText(char* out, size_t size = kTextSize);
    virtual void reset();

    char resultText[kTextSize];
    int labelId;
    char labelText[kTextSize];
    char title[kTextSize];
    int editId;
    char initialText[kTextSize];
    int dialogId;
    qvWindow* owner;

private:
    int run();
};

// Keeps a loaded resource or a global memory block locked while it lives.
class qvMemoryLock {
public:
    qvMemoryLock(HGLOBAL handle, int isResource);
    virtual ~qvMemoryLock();
    qvMemoryLock(const qvMemoryLock&) = delete;
    qvMemoryLock& operator=(const qvMemoryLock&) = delete;

    virtual void reset();
    virtual void lock();
    virtual void unlock();

    HGLOBAL handle;
    void* pointer;
    int isResource;
};
