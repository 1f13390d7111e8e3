#pragma once
// qvMenuList: the toolkit's drop-down list: a button that shows the name of
// its current item and, when pressed, pops up a Win32 menu of its items.
// Items have an integer key, a name, a style (bold, italic, marked, disabled)
// and may open a nested qvMenuList as a submenu (not owned). The control
// keeps a current item (and, optionally, a second current item in a second
// group of items from the split index on, or a set of selected items), steps
// through the items with the arrow keys, draws the popup items itself in
// "Arial" when it owns a window, and tells its parent about every change with
// notify (value = the current key, type 19). With a normal picture it looks
// like a picture button; otherwise it draws a rounded face with a small
// up-and-down arrow pair at the right.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/grow_array.h"
#include "ui/button.h"

class qvColor;
class qvDC;

struct qvMenuItemStyle {
    int key = 0;
    bool bold = false;
    bool italic = false;
    bool marked = false;
    bool disabled = false;
};

class qvMenuList : public qvPictureButton {
public:
    static const int kNameSize = 256;  // one entry of the names block, with its NUL
    static const int kSubmenuKey = -12345;
    static const int kSeparatorKey = 9999;

    // ignoredFlag is kept for the callers that pass it; headless: the control
    // draws nothing and serves only as a popup menu.
    qvMenuList(const qvRect& bounds, qvWindow* parent, int id, bool largeLabel, bool ignoredFlag, bool headless,
               const qvColor* faceColour, bool popupAtRootPoint);
    ~qvMenuList() override;

    bool onPaint(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onFocusLost(qvEvent& event) override;
    bool onKeyDown(qvEvent& event) override;
    // The popup's WM_MEASUREITEM and WM_DRAWITEM.
    bool onOtherMessage(qvEvent& event) override;
    void onIdle() override;
    void resetFields() override;

    virtual void setSplitIndex(int n);
    virtual void addSeparator();
    virtual void addItem(const char* name, int key);
    virtual void addSubmenu(const char* name, qvMenuList* submenu);
    virtual void clearItems();
    virtual qvMenuItemStyle* setItemStyleByKey(int key, bool bold, bool italic, bool marked);
    virtual void setItemStyle(int index, bool bold, bool italic, bool marked);
    virtual void clearBoldItalic();
    virtual void setItemEnabledByKey(int key, bool enabled);
    virtual int indexOfName(const char* name);
    virtual int keyOfName(const char* name, bool* found);
    virtual void setItemName(int index, const char* text);
    virtual bool nameOfKey(int key, char* text);
    virtual void setCurrentIndex(int index);
    virtual int currentKey(int* secondKeyOut);
    virtual void setTakeFocusAfterChoice(bool on);
    virtual void setLabel(const char* text, bool markCurrent, bool labelForFirstItem);
    virtual void clearMarkCurrent();
    virtual void setUnusedFlag(bool on);
    virtual bool marksCurrentSubmenu();
    virtual void setMarkCurrentSubmenu(bool on);
    virtual void setMultiSelect(bool on);
    virtual void setItemSelected(int index, bool on);
    virtual bool isItemSelected(int index);
    virtual qvMenuItemStyle* styleOfKey(int key);
    virtual qvMenuItemStyle* styleAt(int index);
    virtual void addStyle(int key);
    virtual int indexOfKey(int key);
    // Copies entry index (at most 255 characters); empty for an index that
    // names no item.
    virtual void itemName(int index, char* text);
    virtual void setItemEnabled(int index, bool enabled);

    // Depth first, ignoring case; a hit in a submenu makes it current there.
    bool selectByName(const char* name);
    // The item with the key, depth first; nothing when no item has it.
    void selectByKey(int key);
    bool selectNext();
    bool selectPrevious();
    // The popup menu of this level, or null when it has no items.
    HMENU buildMenu(bool plain, const char* title, int key, int submenu, bool mark);
    int itemCount() const { return nameCount; }

    HGLOBAL names = nullptr;
    HFONT itemFont = nullptr;  // owned
    qvColor* faceColour = nullptr;  // owned
    int currentIndex = 0;
    int currentKeyValue = 0;
    int currentSubmenu = -1;
    int nameCount = 0;
    DWORD nextBlink = 0;
    bool focused = false;
    bool takeFocusAfterChoice = false;
    bool blinkPhase = false;
    bool largeLabel = false;
    GrowArray<int> keys;
    bool markCurrent = true;
    char fixedLabel[kNameSize] = {};
    GrowArray<qvMenuItemStyle*> styles;  // owned records
    GrowArray<qvMenuList*> submenus;     // not owned
    bool headless = false;
    bool labelForFirstItem = false;
    bool markCurrentSubmenu = true;
    int splitIndex = -1;
    int secondIndex = 0;
    int secondKey = 0;
    bool multiSelect = false;
    GrowArray<uint8_t> selectionBytes;
    bool popupAtRootPoint = false;
    bool unusedFlag = false;  // set by setUnusedFlag, read by nothing

private:
    std::string nameAt(int index);
    bool hasSplit() const { return splitIndex >= 1; }
    bool hasSubmenus() const;
    // The index of the key on this level or, depth first, in a submenu.
    bool findKey(int key, int* index, int* holder);
    bool takeName(const char* name);
    int submenuHolding(int key);
    void enterSubmenu(int index, bool atLast);
    void drawFace(qvDC& dc);
    void drawLabel(qvDC& target);
    void measureItem(MEASUREITEMSTRUCT* mis);
    void drawItem(const DRAWITEMSTRUCT* dis);
    std::deque<std::string> popupTexts;  // item data of the popup while it is open
};
