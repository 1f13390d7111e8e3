/*
 * Draws a drop-down list button and runs its popup menu, whose items may open nested lists of the
 * same class. Names, keys, styles and submenu pointers are parallel sequences with one entry per
 * item, so addItem and clearItems have to keep them in step. The selection is a pair: with
 * currentSubmenu at -1, currentIndex counts in this list, otherwise inside that row's submenu. A
 * click builds a native menu, tracks it, maps the returned key back to that pair and notifies;
 * arrow keys change the same pair directly, and painting derives the label from it.
 */
#include "ui/menu_list.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/allocate.h"
#include "platform/win/dialog_api.h"
#include "platform/win/menu_api.h"
#include "platform/win/win_api.h"
#include "ui/color.h"
#include "ui/dc.h"
#include "ui/event.h"

namespace {

// buildMenu recognises a separator by this name and not by its key, so an item given this name
// through addItem or setItemName also becomes a separator line.
const char kSeparatorName[] = "---";
// Milliseconds between two changes of the arrow colour while the control has the focus.
const DWORD kBlinkInterval = 500;

}  // namespace

qvMenuList::qvMenuList(const qvRect& rect, qvWindow* parent, int id, bool large, bool, bool isHeadless,
                       const qvColor* face, bool atRootPoint)
    : qvPictureButton(rect, parent, id, false)
{
    // Has to run before the assignments below, because it sets the same fields to their defaults
    // and overwrites pointers without freeing them. The qualified name also makes plain that no
    // override in a derived class can run here.
    qvMenuList::resetFields();
    if (face != nullptr)
        faceColour = new qvColor(face->red16(), face->green16(), face->blue16(), 0);
    largeLabel = large;
    headless = isHeadless;
    popupAtRootPoint = atRootPoint;
}

// Frees the font, the face colour, the styles and the name block. Submenus are not deleted:
// addSubmenu only stores the pointer, so they need to outlive this list.
qvMenuList::~qvMenuList()
{
    if (itemFont != nullptr)
        DeleteObject(itemFont);
    delete faceColour;
    for (qvMenuItemStyle* s : styles)
        delete s;
    if (names != nullptr)
        GlobalFree(names);
}

void qvMenuList::resetFields()
{
    names = nullptr;
    itemFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, 0, "Arial");
    faceColour = nullptr;
    currentIndex = 0;
    currentKeyValue = 0;
    currentSubmenu = -1;
    nameCount = 0;
    nextBlink = 0;
    focused = false;
    takeFocusAfterChoice = false;
    blinkPhase = false;
    largeLabel = false;
    keys.setCount(0);
    markCurrent = true;
    fixedLabel[0] = 0;
    styles.setCount(0);
    submenus.setCount(0);
    headless = false;
    labelForFirstItem = false;
    markCurrentSubmenu = true;
    splitIndex = -1;
    secondIndex = 0;
    secondKey = 0;
    multiSelect = false;
    selectionBytes.setCount(0);
    popupAtRootPoint = false;
}

// ---- items ----

std::string qvMenuList::nameAt(int index)
{
    // An index out of range gives an empty string, which lets callers such as drawLabel and
    // itemName pass on an index that no longer fits.
    if (index < 0 || index >= nameCount || names == nullptr)
        return std::string();
    // The block is movable global memory with one slot of kNameSize bytes per item. The pointer
    // holds only between lock and unlock, so the name is copied out first.
    const char* block = static_cast<const char*>(GlobalLock(names));
    std::string name = block != nullptr ? std::string(block + size_t(index) * kNameSize) : std::string();
    GlobalUnlock(names);
    return name;
}

void qvMenuList::setSplitIndex(int n)
{
    splitIndex = n;
}

void qvMenuList::addSeparator()
{
    addItem(kSeparatorName, kSeparatorKey);
}

// Appends one item to all the parallel sequences. For kSubmenuKey the submenu entry is left to
// addSubmenu, which appends the real pointer straight after; adding one here as well would shift
// the submenu of each later item by one row.
void qvMenuList::addItem(const char* name, int key)
{
    HGLOBAL grown;
    if (names == nullptr)
        grown = GlobalAlloc(GHND, kNameSize);
    else
        grown = GlobalReAlloc(names, (GlobalSize(names) / kNameSize + 1) * kNameSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // The member is replaced only after this check. When GlobalReAlloc fails the old block stays
    // valid, and names still owns it.
    if (grown == nullptr)
        throwBadAllocation();
    names = grown;
    char* block = static_cast<char*>(GlobalLock(names));
    copyText(block + size_t(nameCount) * kNameSize, kNameSize, name);
    GlobalUnlock(names);
    ++nameCount;
    keys.append(key);
    if (key != kSubmenuKey)
        submenus.append(nullptr);
    addStyle(key);
    // Selection bytes exist only for items added while multi-select is on. Call setMultiSelect
    // before the first item, or the bytes will not line up with the item indexes.
    if (multiSelect)
        selectionBytes.append(0);
}

void qvMenuList::addSubmenu(const char* name, qvMenuList* submenu)
{
    addItem(name, kSubmenuKey);
    submenus.append(submenu);
}

// Drops the items but keeps the current selection fields. currentKey and drawLabel therefore check
// their indexes against the new counts before using them.
void qvMenuList::clearItems()
{
    if (names != nullptr)
        GlobalFree(names);
    names = nullptr;
    nameCount = 0;
    keys.setCount(0);
    // Items added later get fresh styles and selection bytes by their indexes.
    for (qvMenuItemStyle* s : styles)
        delete s;
    styles.setCount(0);
    submenus.setCount(0);
    selectionBytes.setCount(0);
}

// Also reaches items in submenus, through styleOfKey, and returns null for an unknown key. The
// marked flag holds only until the next popup, since buildMenu works it out again for ordinary
// items.
qvMenuItemStyle* qvMenuList::setItemStyleByKey(int key, bool bold, bool italic, bool marked)
{
    qvMenuItemStyle* s = styleOfKey(key);
    if (s != nullptr) {
        s->bold = bold;
        s->italic = italic;
        s->marked = marked;
    }
    return s;
}

void qvMenuList::setItemStyle(int index, bool bold, bool italic, bool marked)
{
    if (qvMenuItemStyle* s = styleAt(index)) {
        s->bold = bold;
        s->italic = italic;
        s->marked = marked;
    }
}

void qvMenuList::clearBoldItalic()
{
    for (qvMenuItemStyle* s : styles)
        s->bold = s->italic = false;
}

void qvMenuList::setItemEnabledByKey(int key, bool enabled)
{
    if (qvMenuItemStyle* s = styleOfKey(key))
        s->disabled = !enabled;
}

int qvMenuList::indexOfName(const char* name)
{
    for (int i = 0; i < nameCount; ++i)
        if (strcasecmp(nameAt(i).c_str(), name != nullptr ? name : "") == 0)
            return i;
    return -1;
}

// Searches all of this level before any submenu, so a name here wins over the same name deeper
// down. takeName goes row by row instead and looks into a row's submenu before comparing the row's
// own name. Since -1 might also be a key, found tells a miss apart.
int qvMenuList::keyOfName(const char* name, bool* found)
{
    int i = indexOfName(name);
    if (i >= 0) {
        if (found != nullptr)
            *found = true;
        return keys[i];
    }
    for (qvMenuList* sub : submenus) {
        bool inSub = false;
        int key = sub != nullptr ? sub->keyOfName(name, &inSub) : -1;
        if (inSub) {
            if (found != nullptr)
                *found = true;
            return key;
        }
    }
    if (found != nullptr)
        *found = false;
    return -1;
}

void qvMenuList::setItemName(int index, const char* text)
{
    // Keeps the low 24 bits. A negative index turns into a large one, -1 into 16,777,215, which
    // the range check below then rejects without a separate test for negatives.
    index &= 0xFFFFFF;
    if (index >= nameCount || names == nullptr)
        return;
    char* block = static_cast<char*>(GlobalLock(names));
    copyText(block + size_t(index) * kNameSize, kNameSize, text);
    GlobalUnlock(names);
}

bool qvMenuList::nameOfKey(int key, char* text)
{
    for (int i = 0; i < nameCount; ++i) {
        // A row with a submenu is never matched by its own key, only searched through. The buffer
        // is written on success alone, so callers preset it to an empty string.
        if (qvMenuList* sub = submenus[i]) {
            if (sub->nameOfKey(key, text))
                return true;
        } else if (keys[i] == key) {
            copyText(text, kNameSize, nameAt(i).c_str());
            return true;
        }
    }
    return false;
}

// With a split the list holds two independent choices. If splitIndex is 3, index 1 changes the
// first choice and index 4 the second, each leaving the other alone. currentSubmenu is not
// touched.
void qvMenuList::setCurrentIndex(int index)
{
    if (index < 0 || index >= nameCount)
        return;
    if (!hasSplit() || index < splitIndex) {
        currentIndex = index;
        currentKeyValue = keys[index];
    } else {
        secondIndex = index;
        secondKey = keys[index];
    }
    if (!headless)
        redraw();
}

// Resolves the selection pair to a key, or -1 when the index fits no item. The second key is
// written only when the list has a split, so the caller should preset its variable.
int qvMenuList::currentKey(int* secondKeyOut)
{
    if (secondKeyOut != nullptr && hasSplit())
        *secondKeyOut = secondKey;
    if (currentSubmenu != -1) {
        qvMenuList* sub = currentSubmenu < submenus.count ? submenus[currentSubmenu] : nullptr;
        if (sub == nullptr || currentIndex < 0 || currentIndex >= sub->nameCount)
            return -1;
        return sub->keys[currentIndex];
    }
    return currentIndex >= 0 && currentIndex < nameCount ? keys[currentIndex] : -1;
}

void qvMenuList::setTakeFocusAfterChoice(bool on)
{
    takeFocusAfterChoice = on;
}

void qvMenuList::setLabel(const char* text, bool mark, bool forFirstItem)
{
    copyText(fixedLabel, kNameSize, text);
    markCurrent = mark;
    labelForFirstItem = forFirstItem;
    refresh();
}

void qvMenuList::clearMarkCurrent()
{
    markCurrent = false;
}

void qvMenuList::setUnusedFlag(bool on)
{
    unusedFlag = on;
}

bool qvMenuList::marksCurrentSubmenu()
{
    return markCurrentSubmenu;
}

void qvMenuList::setMarkCurrentSubmenu(bool on)
{
    markCurrentSubmenu = on;
}

void qvMenuList::setMultiSelect(bool on)
{
    multiSelect = on;
}

void qvMenuList::setItemSelected(int index, bool on)
{
    if (index >= 0 && index < selectionBytes.count)
        selectionBytes[index] = on ? 1 : 0;
}

bool qvMenuList::isItemSelected(int index)
{
    return index >= 0 && index < selectionBytes.count && selectionBytes[index] != 0;
}

// Own styles are searched first, then the submenus in row order, so the first of several equal
// keys wins. Rows that open a submenu share kSubmenuKey and can only be told apart by index,
// through styleAt.
qvMenuItemStyle* qvMenuList::styleOfKey(int key)
{
    for (qvMenuItemStyle* s : styles)
        if (s->key == key)
            return s;
    for (qvMenuList* sub : submenus)
        if (sub != nullptr)
            if (qvMenuItemStyle* s = sub->styleOfKey(key))
                return s;
    return nullptr;
}

qvMenuItemStyle* qvMenuList::styleAt(int index)
{
    return index >= 0 && index < styles.count ? styles[index] : nullptr;
}

void qvMenuList::addStyle(int key)
{
    qvMenuItemStyle* s = new qvMenuItemStyle();
    s->key = key;
    // The list holds plain pointers, so a style that could not be appended would have no owner; it
    // is deleted before the exception goes on.
    try {
        styles.append(s);
    } catch (...) {
        delete s;
        throw;
    }
}

int qvMenuList::indexOfKey(int key)
{
    for (int i = 0; i < nameCount; ++i)
        if (keys[i] == key)
            return i;
    return -1;
}

void qvMenuList::itemName(int index, char* text)
{
    index &= 0xFFFFFF;
    copyText(text, kNameSize, nameAt(index).c_str());
}

void qvMenuList::setItemEnabled(int index, bool enabled)
{
    if (qvMenuItemStyle* s = styleAt(index))
        s->disabled = !enabled;
}

bool qvMenuList::hasSubmenus() const
{
    for (const qvMenuList* sub : submenus)
        if (sub != nullptr)
            return true;
    return false;
}

// ---- current item ----

bool qvMenuList::takeName(const char* name)
{
    for (int i = 0; i < nameCount; ++i) {
        if (qvMenuList* sub = submenus[i]) {
            // The submenu records its own selection first, and this level then copies index and
            // key from it. Both levels agree afterwards.
            if (sub->takeName(name)) {
                currentSubmenu = i;
                currentIndex = sub->currentIndex;
                currentKeyValue = sub->currentKeyValue;
                return true;
            }
        }
        if (strcasecmp(nameAt(i).c_str(), name) == 0) {
            currentSubmenu = -1;
            currentIndex = i;
            currentKeyValue = keys[i];
            return true;
        }
    }
    return false;
}

bool qvMenuList::selectByName(const char* name)
{
    bool found = takeName(name != nullptr ? name : "");
    redraw();
    return found;
}

// Finds the item for a key. For a hit inside a submenu, index counts within that submenu and
// holder is its row here; for a hit on this level holder is -1. Neither output changes when the
// key is missing.
bool qvMenuList::findKey(int key, int* index, int* holder)
{
    for (int i = 0; i < nameCount; ++i) {
        if (qvMenuList* sub = submenus[i]) {
            int inner = 0, ignored = 0;
            if (sub->findKey(key, &inner, &ignored)) {
                *index = inner;
                *holder = i;
                return true;
            }
        } else if (keys[i] == key) {
            *index = i;
            *holder = -1;
            return true;
        }
    }
    return false;
}

// The result -1 covers both an item on this level and an unknown key.
int qvMenuList::submenuHolding(int key)
{
    int index = 0, holder = -1;
    return findKey(key, &index, &holder) ? holder : -1;
}

void qvMenuList::selectByKey(int key)
{
    int index = 0, holder = -1;
    if (!findKey(key, &index, &holder))
        return;
    currentSubmenu = -1;
    if (!hasSplit() || index < splitIndex) {
        currentIndex = index;
        currentKeyValue = key;
    } else {
        secondIndex = index;
        secondKey = key;
    }
    if (multiSelect && index < selectionBytes.count)
        selectionBytes[index] = selectionBytes[index] != 0 ? 0 : 1;
}

// Makes item index (which opens a submenu) current at its submenu's first
// or last item.
void qvMenuList::enterSubmenu(int index, bool atLast)
{
    qvMenuList* sub = submenus[index];
    int inner = atLast ? sub->nameCount - 1 : 0;
    sub->setCurrentIndex(inner);
    currentSubmenu = index;
    currentIndex = inner;
    // An empty submenu gives inner 0 or -1, neither of which fits an item, so the row's
    // kSubmenuKey is taken instead of reading past its keys.
    currentKeyValue = inner >= 0 && inner < sub->nameCount ? sub->keys[inner] : kSubmenuKey;
}

// Steps through the items as one flat sequence, submenus included. If row 2 opens three items and
// the last is current, the submenu's own selectNext fails, from becomes 2 and row 3 is next. A row
// whose submenu is empty becomes current itself. At the end it returns false and changes nothing.
bool qvMenuList::selectNext()
{
    int from = currentIndex;
    if (currentSubmenu != -1) {
        qvMenuList* sub = submenus[currentSubmenu];
        if (sub != nullptr && sub->selectNext()) {
            currentIndex = sub->currentIndex;
            currentKeyValue = sub->keys[sub->currentIndex];
            return true;
        }
        from = currentSubmenu;
    }
    int next = from + 1;
    if (next >= nameCount)
        return false;
    if (submenus[next] != nullptr && submenus[next]->nameCount > 0) {
        enterSubmenu(next, false);
    } else {
        currentSubmenu = -1;
        currentIndex = next;
        currentKeyValue = keys[next];
    }
    return true;
}

// Mirror of selectNext: a submenu reached from below is entered at its last item, and stepping
// back from its first item leads to the row before it.
bool qvMenuList::selectPrevious()
{
    int from = currentIndex;
    if (currentSubmenu != -1) {
        qvMenuList* sub = submenus[currentSubmenu];
        if (sub != nullptr && sub->selectPrevious()) {
            currentIndex = sub->currentIndex;
            currentKeyValue = sub->keys[sub->currentIndex];
            return true;
        }
        from = currentSubmenu;
    }
    int previous = from - 1;
    if (previous < 0)
        return false;
    if (submenus[previous] != nullptr && submenus[previous]->nameCount > 0) {
        enterSubmenu(previous, true);
    } else {
        currentSubmenu = -1;
        currentIndex = previous;
        currentKeyValue = keys[previous];
    }
    return true;
}

// ---- the popup ----

HMENU qvMenuList::buildMenu(bool plain, const char* title, int key, int submenu, bool mark)
{
    (void)title;
    if (nameCount == 0)
        return nullptr;
    HMENU menu = CreateMenu();
    bool withSubmenus = hasSubmenus();
    for (int i = 0; i < nameCount; ++i) {
        std::string name = nameAt(i);
        if (qvMenuList* sub = submenus[i]) {
            std::string label = (i == currentSubmenu && markCurrentSubmenu ? ">" : "   ") + name;
            // Only the submenu holding the current choice receives its key and mark; the others
            // get -1 and false. The inner submenu argument is -1 because the choice then lies
            // directly on that level.
            HMENU inner = sub->buildMenu(plain, label.c_str(), i == submenu ? key : -1, -1, i == submenu && mark);
            if (inner != nullptr)
                AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), label.c_str());
            continue;
        }
        // This test has to come before the indent is added below, as an indented name would no
        // longer equal the separator's.
        if (name == kSeparatorName) {
            AppendMenuA(menu, MF_SEPARATOR, UINT_PTR(i + 1), nullptr);
            continue;
        }
        if (withSubmenus && !headless)
            name = "  " + name;
        qvMenuItemStyle* s = styles[i];
        // In single choice the tick follows the key and is left off here when the choice lies in a
        // submenu; with a split the second choice is ticked too. In multi-select the selection
        // bytes decide.
        if (!multiSelect)
            s->marked = mark && submenu == -1 && (keys[i] == key || (hasSplit() && keys[i] == secondKey));
        else
            s->marked = isItemSelected(i);
        UINT flags = MF_STRING;
        if (!plain)
            flags |= MF_OWNERDRAW;
        if (s->disabled)
            flags |= MF_GRAYED;
        if (s->marked)
            flags |= MF_CHECKED;
        // An owner-drawn item's text is its data: it must outlive the popup.
        popupTexts.push_back(name);
        AppendMenuA(menu, flags, UINT_PTR(unsigned(keys[i])), popupTexts.back().c_str());
    }
    return menu;
}

bool qvMenuList::onMouseDown(qvEvent& event)
{
    select();
    if (!disabledFlag) {
        qvControl::onMouseDown(event);
        POINT at{0, 0};
        HWND host = handle();
        if (!isWindowless()) {
            update();
            qvRect client;
            getClientRect(&client);
            at = POINT{client.left() + 1, client.bottom()};
            ClientToScreen(host, &at);
        } else if (popupAtRootPoint) {
            qvRect place;
            rectInRoot(&place);
            at = POINT{place.left() + 1, place.bottom()};
            UpdateWindow(host);
        } else {
            qvRect place;
            rectInRoot(&place);
            POINT origin{0, 0};
            GetWindowOrgEx(rootWindow()->hostDC, &origin);
            // The host's window origin is subtracted so that the popup follows vertical scrolling:
            // a bottom edge of 340 with an origin of 100 gives client y 240, which ClientToScreen
            // then converts.
            at = POINT{place.left() + 1, place.bottom() - origin.y};
            ClientToScreen(host, &at);
            UpdateWindow(host);
        }
        popupTexts.clear();
        // A windowless control gets a plain text menu. One with its own window gets owner-drawn
        // items, whose measure and draw messages onOtherMessage answers.
        HMENU popup = buildMenu(isWindowless(), "", currentKeyValue, currentSubmenu, markCurrent);
        if (popup != nullptr) {
            HMENU holder = CreateMenu();
            AppendMenuA(holder, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "");
            // TPM_RETURNCMD makes the call return the chosen item's identifier, here its key,
            // instead of posting a command. Zero means that the popup was dismissed, so an item
            // with key 0 would read as no choice.
            int chosen = int(TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, host, nullptr));
            // DestroyMenu also destroys attached submenus. Detaching the popup first keeps the
            // holder from taking it along, so that the popup is destroyed exactly once, together
            // with its own submenus.
            RemoveMenu(holder, 0, MF_BYPOSITION);
            DestroyMenu(holder);
            DestroyMenu(popup);
            popupTexts.clear();
            // The cast sign-extends the low 16 bits, so a negative key survives the trip: 0xFFFD
            // becomes -3. Keys have to fit -32,768 to 32,767.
            if (chosen != 0)
                selectByKey(int(int16_t(chosen)));
            releaseWithoutClick(event);
            releaseMouse();
            if (chosen != 0) {
                // selectByKey has left currentIndex as the position inside the submenu but
                // currentSubmenu at -1. Looking up the holder completes the pair, which has to
                // happen before currentKey is read for the notification.
                currentSubmenu = submenuHolding(int(int16_t(chosen)));
                if (currentSubmenu != -1)
                    submenus[currentSubmenu]->setCurrentIndex(currentIndex);
                refresh();
                notify(currentKey(nullptr), kEventOther);
            } else {
                refresh();
            }
            if (takeFocusAfterChoice) {
                focused = true;
                SetFocus(handle());
                refresh();
            }
        }
    }
    deselect();
    return false;
}

void qvMenuList::measureItem(MEASUREITEMSTRUCT* mis)
{
    char name[kNameSize] = "";
    nameOfKey(int(mis->itemID), name);
    char text[kNameSize + 8];
    // The same five-space prefix as in drawItem, and the 10 added to the width matches the shift
    // to the right there. Change them together, or the text will no longer fit its item.
    std::snprintf(text, sizeof text, "     %s", name);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, itemFont);
    SIZE size{0, 0};
    GetTextExtentPoint32A(screen, text, int(std::strlen(text)), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    mis->itemHeight = UINT(size.cy);
    mis->itemWidth = UINT(size.cx + 10);
}

void qvMenuList::drawItem(const DRAWITEMSTRUCT* dis)
{
    qvDC dc(dis->hDC);
    qvRect r(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
    char name[kNameSize] = "";
    nameOfKey(int(dis->itemID), name);
    // Any name that starts with '-' is drawn as a line across the middle and never inverted.
    bool separator = name[0] == '-';
    if (dis->itemAction & ODA_DRAWENTIRE) {
        qvMenuItemStyle* s = styleOfKey(int(dis->itemID));
        qvFont font("Arial", 14, s != nullptr && s->bold, s != nullptr && s->italic);
        font.select(dc);
        if (separator) {
            int middle = r.top() + (r.bottom() - r.top()) / 2;
            dc.moveTo(0, middle);
            dc.lineTo(r.right(), middle);
        } else {
            bool marked = s != nullptr && s->marked;
            if (markCurrent && (marked || (!multiSelect && int(dis->itemID) == currentKey(nullptr))))
                dc.drawText(" \x95", r, 0);
            char text[kNameSize + 8];
            std::snprintf(text, sizeof text, "     %s", name);
            qvRect shifted(r.left() + 10, r.top(), r.right(), r.bottom());
            dc.drawText(text, shifted, 0);
            // Inverting is a toggle. An item drawn while already selected is inverted at once, so
            // that the next selection change, which inverts again, returns it to normal.
            if (dis->itemState & ODS_SELECTED)
                dc.invertRect(r);
        }
        font.restore();
    } else if ((dis->itemAction & ODA_SELECT) && !separator) {
        dc.invertRect(r);
    }
}

bool qvMenuList::onOtherMessage(qvEvent& event)
{
    if (event.message == WM_MEASUREITEM && event.lParam != 0) {
        measureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(event.lParam));
        event.setResult(1);
    } else if (event.message == WM_DRAWITEM && event.lParam != 0) {
        drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(event.lParam));
    }
    return true;
}

// ---- keys and focus ----

bool qvMenuList::onKeyDown(qvEvent& event)
{
    bool back = event.key == 1037 || event.key == 1038;
    bool ahead = event.key == 1039 || event.key == 1040;
    // Keys that do not move the selection go to the parent, which first receives the focus.
    if (!back && !ahead) {
        if (qvWindow* p = parent()) {
            setFocus(p);
            p->onKeyDown(event);
        }
        return true;
    }
    // Repeats the step past disabled items and stops at the first enabled one, which is redrawn
    // and reported. The owner is thus never notified of a disabled item.
    while (back ? selectPrevious() : selectNext()) {
        qvMenuItemStyle* s = styleOfKey(currentKey(nullptr));
        if (s == nullptr || !s->disabled) {
            redraw();
            notify(currentKey(nullptr), kEventOther);
            break;
        }
    }
    return true;
}

bool qvMenuList::onFocusLost(qvEvent&)
{
    focused = false;
    refresh();
    return true;
}

void qvMenuList::onIdle()
{
    if (!focused)
        return;
    DWORD now = GetTickCount();
    // The signed difference keeps working when the 32-bit tick count wraps: with nextBlink at 100
    // just after the wrap and now 16 ticks before it, the difference is -116 and the blink waits.
    if (int32_t(now - nextBlink) < 0)
        return;
    blinkPhase = !blinkPhase;
    nextBlink = now + kBlinkInterval;
    refresh();
}

// ---- painting ----

void qvMenuList::drawFace(qvDC& dc)
{
    qvRect r;
    getClientRect(&r);
    int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom(), H = r.height();
    int W = H < 18 ? 19 : 22;
    int x = right - W;
    bool pressed = isPressed();
    if (disabledFlag) {
        roundRectIn(dc, r, 8, shadeColor(7), shadeColor(2));
        roundRectIn(dc, qvRect(left + 1, top + 1, right - 1, bottom - 1), 4, shadeColor(2), shadeColor(2));
        int gx = (right - 1) - W;
        lineIn(dc, gx, top + 3, gx, bottom - 3, shadeColor(5));
    } else {
        raisedFace(dc, r, shadeColor(pressed ? 9 : 2), pressed ? shadeColor(8) : RGB(255, 255, 255),
                   pressed ? shadeColor(7) : shadeColor(8));
        lineIn(dc, x, top + 2, x, bottom - 2, shadeColor(pressed ? 7 : 1));
        lineIn(dc, x - 1, top + 2, x - 1, bottom - 2, shadeColor(pressed ? 8 : 5));
    }
    // The arrow pair.
    bool small = H < 18;
    // Arrow geometry, with a and c measured from the right edge and d the space above. For a
    // height of 20: W 22, n 3, a 15, c 9, d 5. The upper arrow takes rows 5 to 8 and the lower one
    // 11 to 14, leaving five rows free above and below.
    int n = small ? 2 : 3, a = W - 7, c = small ? W - 11 : W - 13, d = (H - 2 * n - 4) / 2;
    COLORREF ink = disabledFlag ? shadeColor(7)
                   : pressed   ? RGB(255, 255, 255)
                   : focused && blinkPhase ? RGB(102, 102, 204)
                                           : RGB(0, 0, 0);
    // Each pass draws one row of both arrows. The upper one widens from a point while the lower
    // one narrows to a point, so k serves both.
    for (int k = 0; k <= n; ++k) {
        lineIn(dc, right - a + n - k, top + d + k, right - c - n + k, top + d + k, ink);
        int y = top + d + 6 - (small ? 1 : 0) + k;
        lineIn(dc, right - a + k, y, right - c - k, y, ink);
    }
}

void qvMenuList::drawLabel(qvDC& target)
{
    if (nameCount == 0)
        return;
    std::string text = fixedLabel;
    // The fixed label wins unless it is empty or meant for the first item only and another index
    // is current. An item name shown instead loses everything up to its first colon: "Size:Large"
    // appears as "Large". The fixed label keeps its colon.
    if (text.empty() || (labelForFirstItem && currentIndex != 0)) {
        if (currentSubmenu != -1) {
            qvMenuList* sub = currentSubmenu < submenus.count ? submenus[currentSubmenu] : nullptr;
            text = sub != nullptr ? sub->nameAt(currentIndex) : std::string();
        } else {
            text = nameAt(currentIndex);
        }
        size_t colon = text.find(':');
        if (colon != std::string::npos)
            text.erase(0, colon + 1);
    }
    qvRect client;
    getClientRect(&client);
    qvFont font("MS Sans Serif", largeLabel ? 11 : 8, false, false);
    auto draw = [&](qvDC& dc, const qvRect& r) {
        font.select(dc);
        SetTextColor(dc.hdc(), disabledFlag ? shadeColor(6) : RGB(0, 0, 0));
        dc.drawTextInRect(text.c_str(), r, 1, true);
        font.restore();
    };
    // The height of "X" in the label's font.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font.gdiHandle);
    SIZE x{0, 0};
    GetTextExtentPoint32A(screen, "X", 1, &x);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Centres one text line by the height of "X": in a client area 20 high, a 13-pixel line starts
    // 3 pixels down.
    int labelTop = client.top() + (client.height() - int(x.cy)) / 2;
    qvRect r(client.left() + 8, labelTop, client.right() - 19, labelTop + int(x.cy));
    if (!isWindowless()) {
        draw(target, r);
        return;
    }
    // A windowless control composes its label off screen on grey and copies just that rectangle,
    // so the text arrives with its background in a single step.
    qvDibDC off(this);
    qvBrush fill(qvColor(0xDDDD, 0xDDDD, 0xDDDD, 0));
    off.fillRect(r, fill);
    draw(off, r);
    // The source y is counted from the bitmap's bottom edge: with a height of 20 and a rectangle
    // ending at 16, it is 4.
    off.copyRectTo(target, qvPoint(r.left(), off.height - r.bottom()), r);
}

bool qvMenuList::onPaint(qvEvent& event)
{
    if (headless)
        return true;
    // With a picture set, the base class paints the whole control, and face, arrows and label are
    // left out.
    if (normalPicture() != nullptr)
        return qvPictureButton::onPaint(event);
    qvPaintDC dc(this);
    qvRect r;
    getClientRect(&r);
    if (faceColour != nullptr) {
        qvBrush fill(*faceColour);
        dc.fillRect(r, fill);
    } else {
        paintBackground(dc);
    }
    // The face covers the background and the label goes on top of the face, so this order has to
    // stay.
    drawFace(dc);
    drawLabel(dc);
    return true;
}
