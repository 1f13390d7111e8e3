#pragma once
// qvEditField: the toolkit's text entry, a Win32 "EDIT" child window whose
// window procedure is replaced so that Tab, Enter and Esc commit, move on or
// cancel, and that can take digits only or force upper case. It tells its
// parent (command events of type 19 whose source is the field's window id):
// 1 the text was committed, cancelled or changed; 2 Tab was pressed; the
// field's own address when it was Ctrl-clicked.
//
// The field is a real window even inside a windowless tree: its EDIT is then
// a child of the root's host window, placed where the field lies in the root.

#include "ui/control.h"

class qvEditField : public qvControl {
public:
    static const int kTextSize = 256;      // committed and last-seen texts, with the terminator
    static const int kReadBufferSize = 64;  // reading takes at most 63 characters

    // ignoredFlag and the three ignored values are kept for the callers that pass them.
    qvEditField(const qvRect& bounds, qvWindow* parent, int windowId, bool digitsOnly, bool multiline,
                bool ignoredFlag, bool upperCase, int ignoredA, int ignoredB, int ignoredC, bool allowEmpty,
                bool selectAllAfterCommit);
    ~qvEditField() override;

    int className(char* buffer) override;
    // Stores the bounds and always moves the edit window.
    void setBounds(const qvRect& rect) override;
    // The committed and last-seen text, and the window's (WM_SETTEXT).
    int setText(const char* text) override;
    void takeFocus(int arg) override;
    bool onKeyDown(qvEvent& event) override;
    DWORD extendedStyle() override;
    DWORD style() override;
    int windowClassName(char* buffer) override;
    void resetFields() override;
    void disable() override;
    void enable() override;
    // False when the field already has the focus, else it takes it.
    bool focusNext() override;
    bool focusPrevious() override;

    virtual void setInt(int n);
    virtual void setDouble(double x);
    // At most 63 characters and the terminator into a buffer of 64.
    virtual void getText(char* buffer);
    virtual int getInt();
    virtual double getDouble();
    virtual void notifyParent();
    virtual void commit();
    virtual void cancel();
    virtual bool hasFocus();
    virtual void setAlwaysNotifyOnLeave(bool on);
    virtual void setLineLimit(int n);
    virtual int lineLimit();
    virtual void checkChanged();
    virtual void setSpaceToParent(bool on);
    virtual bool spaceToParent();

    WNDPROC previousProc = nullptr;  // the EDIT class's, put back at WM_DESTROY
    bool digitsOnly = false;
    bool multiline = false;
    bool upperCase = false;
    bool hasLineLimit = false;
    int lineLimitValue = 0;
    bool selectAllAfterCommit = false;
    bool alwaysNotifyOnLeave = false;
    bool allowEmpty = false;
    char committedText[kTextSize] = {};
    char lastSeenText[kTextSize] = {};
    bool spaceGoesToParent = false;
    HFONT font = nullptr;  // owned

private:
    static LRESULT CALLBACK fieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void subclass();
    // The parent's sendCommand (window id, value, 19).
    void tell(LPARAM value);
    // The text read back, or the committed text put back when it is empty
    // and empty is not allowed; what the field then holds is the committed text.
    void takeTextAsCommitted();
    LRESULT onChar(HWND hwnd, WPARAM wParam, LPARAM lParam);
};
