/*
 * Keeps a scene's objects in one list per kind, together with the selection and the marks that
 * decide what is swept. Objects join and leave these lists from their own constructors and
 * destructors, so a delete changes the lists under whatever loop is running; copies, removal
 * batches and the sweep's watch set deal with that. A removal may leave a null gap, which
 * childList closes before it hands a list out; the selection keeps and closes gaps of its own. A
 * purge clears the marks, marks what must stay with whatever that names, and then sweeps the rest.
 */
#include "scene/scene_x.h"

#include "render/media/media_library.h"
#include "scene/anim_globals.h"
#include "scene/named_object.h"
#include "scene/transform_node.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Index of the list that holds a kind, or -1. The lists are, in order:
// cameras, 3D objects, lights, profiles, materials, groups, image maps,
// image files, object styles, animation tracks, an unused one, text blocks.
int listIndex(int32_t kind)
{
    // The root and animation globals kinds have no list and fall to -1, so addChild and
    // removeChild do nothing for them.
    switch (kind) {
    case kKindCamera: return 0;
    case kKindObject: return 1;
    case kKindLight: return 2;
    case kKindProfile: return 3;
    case kKindMaterial: return 4;
    case kKindGroup: return 5;
    case kKindImageMap: return 6;
    case kKindImageFile: return 7;
    case kKindObjectStyle: return 8;
    case kKindAnimTrack: return 9;
    case kKindTextBlock: return 11;
    default: return -1;
    }
}

// Must name only kinds that listIndex knows: the mark loops dereference childList for each of
// these without a null test.
const int32_t kAllKinds[] = {kKindCamera, kKindObject, kKindLight, kKindGroup, kKindProfile, kKindMaterial,
                             kKindImageMap, kKindImageFile, kKindObjectStyle, kKindAnimTrack, kKindTextBlock};

bool tagIs(NamedObject* object, const char* tag)
{
    return std::strcmp(object->className(), tag) == 0;
}

// Finds the first entry when the object is listed more than once.
int32_t indexOf(const GrowArray<NamedObject*>& list, const NamedObject* object)
{
    for (int32_t i = 0; i < list.count; ++i)
        if (list[i] == object)
            return i;
    return -1;
}

// The place of an object that a list holds once: looked for around where it
// was last seen and from both ends at once, so that taking objects out in
// list order, in reverse or where they were last seen finds each at once.
int32_t indexOfOnly(const GrowArray<NamedObject*>& list, const NamedObject* object, int32_t hint)
{
    // With 10 entries, hint 7 and the object at 5, the rounds look at 7, 0, 9, then 6, 8, 1, then
    // 5. A hint out of range is clamped, and since list[d] alone covers the whole list, a stale
    // hint costs time but cannot miss the object.
    const int32_t n = list.count;
    const int32_t h = hint < 0 ? 0 : hint >= n ? n - 1 : hint;
    for (int32_t d = 0; d < n; ++d) {
        if (h - d >= 0 && list[h - d] == object)
            return h - d;
        if (h + d < n && list[h + d] == object)
            return h + d;
        if (list[d] == object)
            return d;
        if (list[n - 1 - d] == object)
            return n - 1 - d;
    }
    return -1;
}

// Shifts the later entries down to keep their order, so the cost grows with the distance from the
// end. The index must be valid.
void removeAt(GrowArray<NamedObject*>& list, int32_t i)
{
    for (int32_t k = i; k + 1 < list.count; ++k)
        list[k] = list[k + 1];
    --list.count;
}

// Moves a listed object to index 0, the others keeping their order.
bool moveToFront(GrowArray<NamedObject*>& list, NamedObject* object)
{
    int32_t i = indexOf(list, object);
    if (i < 0)
        return false;
    for (int32_t k = i; k > 0; --k)
        list[k] = list[k - 1];
    list[0] = object;
    return true;
}

bool isProfileTag(const char* tag)
{
    return std::strcmp(tag, "ProfileI") == 0 || std::strcmp(tag, "ProfileM") == 0 ||
           std::strcmp(tag, "ProfileL") == 0 || std::strcmp(tag, "ProfileT") == 0;
}

}  // namespace

// ---- SceneBase -----------------------------------------------------------

int SceneBase::writeKeywords(SceneStream&)
{
    return 0;
}

GrowArray<NamedObject*>* SceneBase::childList(int32_t)
{
    return nullptr;
}

int32_t SceneBase::childCount(int32_t kind)
{
    GrowArray<NamedObject*>* list = childList(kind);
    return list ? list->count : 0;
}

NamedObject* SceneBase::child(int32_t kind, int32_t i)
{
    GrowArray<NamedObject*>* list = childList(kind);
    if (!list || i < 0 || i >= list->count)
        return nullptr;
    return (*list)[i];
}

// A name has one holder across all kinds, so the kind is checked after the lookup: a name held by
// an object of another kind gives null. An object whose name was taken over by a copy is not found
// here, though its list still has it.
NamedObject* SceneBase::findChild(int32_t kind, const char* name)
{
    if (!childList(kind) || !name)
        return nullptr;
    RegEntry* e = nameRegistry().find(name);
    NamedObject* object = e ? static_cast<NamedObject*>(e->value) : nullptr;
    return object && object->kindCode() == kind ? object : nullptr;
}

NamedObject* SceneBase::firstSelected()
{
    return selectionCount() > 0 ? selected(0) : nullptr;
}

// Replaces the name with name.N, N being the lowest number from 1 that is free in this registry
// and, when given, in the other's. "Box" and "Box.7" both try "Box.1" first, while "Box7" tries
// "Box7.1", because digits count as a number only after a dot. An empty name becomes "1". The
// buffer must hold 256 bytes, as the result can be longer than the input.
int SceneBase::uniqueName(char* name, SceneBase* other)
{
    std::string work(name ? name : "");
    size_t n = work.size();
    size_t firstDigit = n;
    while (firstDigit > 0 && work[firstDigit - 1] >= '0' && work[firstDigit - 1] <= '9')
        --firstDigit;
    // The non-digit before the trailing digits, when there is one.
    size_t p = n;
    if (firstDigit > 0 && firstDigit - 1 > 0)
        p = firstDigit;
    if (p < 1 || work[p - 1] == '.') {
        work.resize(p);
    } else {
        work += ".";
        p = work.size();
    }
    // Names hold 255 characters: a long stem gives way to the number.
    auto place = [&](int32_t c) {
        std::string number = std::to_string(c);
        std::string stem = work.substr(0, p);
        // A 255-character name without a number makes a stem of 256 with its dot. Adding "1" gives
        // 257, so two characters before the dot are cut and the result is exactly 255 long.
        if (stem.size() + number.size() > 255) {
            // Cut the name before its dot, so that the result still reads name.N.
            size_t excess = stem.size() + number.size() - 255;
            size_t base = stem.size() - (stem.back() == '.' ? 1 : 0);
            size_t cut = excess < base ? excess : base;
            stem.erase(base - cut, cut);
        }
        return stem + number;
    };
    int32_t c = 1;
    std::string candidate = place(c);
    while (nameRegistry().contains(candidate.c_str()) || (other && other->nameRegistry().contains(candidate.c_str())))
        candidate = place(++c);
    // The extra byte copies the terminator.
    std::memcpy(name, candidate.c_str(), candidate.size() + 1);
    return 0;
}

void SceneBase::makeNameUnique(char* name)
{
    uniqueName(name, nullptr);
}

// ---- SceneX --------------------------------------------------------------

SceneX::SceneX() : names_(4093)
{
    construct("scene");
}

SceneX::SceneX(const char* name) : names_(4093)
{
    construct(name ? name : "scene");
}

// Shared by both constructors. The animation globals are made before the root, so they are what
// has to be undone if making the root fails.
void SceneX::construct(const char* name)
{
    selection_.step = 10;
    for (GrowArray<NamedObject*>& list : lists_)
        list.step = 10;
    registerKeywords();
    animGlobals_ = new AnimGlobals(this, "Animation Globals");
    setSceneName(name);
    try {
        root_ = new Root(this);
    } catch (...) {
        // When a constructor throws, the destructor does not run, so the object made above has to
        // be deleted here.
        delete animGlobals_;
        throw;
    }
}

SceneX::~SceneX()
{
    // Media entries made for this scene's maps hold names of its registry.
    MediaLibrary::forgetNames(names_);
    {
        // Objects leave their groups first. A damaged file can move the name
        // "root" to another object; the objects then stay where they are
        // (each group hands its children on as it goes) rather than fail here.
        NameHandle rootName(names_, "root");
        GrowArray<NamedObject*>& objects = lists_[listIndex(kKindObject)];
        for (int32_t i = 0; rootName.value() == static_cast<NamedObject*>(root_) && i < objects.count; ++i)
            if (TransformNode* node = asTransformNode(objects[i]))
                if (node->parent() != root_)
                    node->setParent(rootName);
    }
    // Cleared along with the delete, so that the object destructors running below see no history.
    delete undoHistory;
    undoHistory = nullptr;
    delete animGlobals_;
    animGlobals_ = nullptr;
    const int32_t order[] = {kKindObjectStyle, kKindCamera, kKindLight, kKindAnimTrack, kKindTextBlock, kKindObject,
                             kKindProfile, kKindGroup, kKindMaterial, kKindImageMap, kKindImageFile};
    for (int32_t kind : order) {
        GrowArray<NamedObject*>& list = lists_[listIndex(kind)];
        // Every destructor takes its object out of the list.
        while (list.count > 0) {
            // Working from the end means that each removal shifts nothing. The count is read again
            // every time because a destructor may take other objects with it.
            NamedObject* last = list[list.count - 1];
            delete last;
            if (list.count > 0 && list[list.count - 1] == last)
                --list.count;  // a class that failed to unlink itself
        }
    }
    // The root goes after the lists, since objects and groups may still have it as their parent
    // while they are destroyed.
    delete root_;
    root_ = nullptr;
}

// Text longer than the buffer is cut, and null gives an empty name.
void SceneX::setSceneName(const char* text)
{
    std::snprintf(name_, sizeof name_, "%s", text ? text : "");
}

TransformNode* SceneX::rootNode()
{
    return root_;
}

// Closing the gaps first lets callers index the list without meeting removed entries. The pointer
// is to the live list, though: a removal during a batch can put a null into it while the caller
// still holds it.
GrowArray<NamedObject*>* SceneX::childList(int32_t kind)
{
    int i = listIndex(kind);
    if (i < 0)
        return nullptr;
    closeListGaps(i);
    return &lists_[i];
}

void SceneX::closeListGaps(int i)
{
    if (listGaps_[i] == 0)
        return;
    GrowArray<NamedObject*>& list = lists_[i];
    // Nothing before the first gap has to move. For A, gap, B, gap, C the pass starts at 1, puts B
    // at 1 and C at 2, and leaves a count of 3.
    int32_t kept = firstListGap_[i];
    for (int32_t k = kept; k < list.count; ++k) {
        NamedObject* o = list[k];
        if (!o)
            continue;
        list[kept] = o;
        // Every object that moves learns its new place.
        if (listIndex(o->kind_) == i)
            o->listHint_ = kept;
        ++kept;
    }
    list.count = kept;
    listGaps_[i] = 0;
}

// Batches nest, and only the end of the outermost one closes the gaps in every list.
void SceneX::endRemovalBatch()
{
    if (--removalBatches_ > 0)
        return;
    for (int i = 0; i < 12; ++i)
        closeListGaps(i);
}

// An object's own kind's list counts its entries in the object; in a list
// of another kind (which nothing makes) it is only looked for.
void SceneX::addChild(NamedObject* object, int32_t kind)
{
    const int li = listIndex(kind);
    if (li < 0)
        return;
    GrowArray<NamedObject*>* list = &lists_[li];
    // Gaps mark removed entries only while no null was added.
    if (!object)
        closeListGaps(li);
    // Gaps may still lie before the new entry, so this is its raw slot; closeListGaps corrects the
    // hint when the entry moves.
    const int32_t at = list->append(object);
    // The name index stores places in the list, so any change to the list makes it stale;
    // placeByName rebuilds it on demand.
    nameIndices_[li].made = false;
    if (object && object->kind_ == kind) {
        ++object->listed_;
        object->listHint_ = at;
    }
}

void SceneX::insertChildAfter(NamedObject* object, int32_t kind, int32_t index)
{
    GrowArray<NamedObject*>* list = childList(kind);
    if (!list)
        return;
    // -1 means in front of everything, and an index past the end means after the last entry. In a
    // list of 3, index 9 becomes 2 and the object lands at 3; in an empty list any index becomes
    // -1.
    if (index < -1)
        index = -1;
    if (index >= list->count)
        index = list->count - 1;
    list->insertAfter(object, index);
    nameIndices_[listIndex(kind)].made = false;
    if (object && object->kind_ == kind) {
        ++object->listed_;
        object->listHint_ = index + 1;
    }
}

void SceneX::removeChild(NamedObject* object, int32_t kind)
{
    const int li = listIndex(kind);
    if (li < 0)
        return;
    GrowArray<NamedObject*>* list = &lists_[li];
    // A gap would read as the null entry looked for.
    if (!object)
        closeListGaps(li);
    // Reads kind_ and not kindCode(), because ~NamedObject calls this when the derived part is
    // already gone and the virtual is pure in the base.
    const bool own = object && object->kind_ == kind;
    // The hinted search may return any entry of the object, so it is used only when there is
    // exactly one. Otherwise the first entry is removed.
    const int32_t i = own && object->listed_ == 1 ? indexOfOnly(*list, object, object->listHint_) : indexOf(*list, object);
    if (i < 0)
        return;
    nameIndices_[li].made = false;
    // In a batch an inner entry becomes a null gap, so that removing many objects does not shift
    // the list each time. The lowest gap is remembered as the starting point for closing them.
    if (removalBatches_ > 0 && i < list->count - 1) {
        (*list)[i] = nullptr;
        if (listGaps_[li]++ == 0 || i < firstListGap_[li])
            firstListGap_[li] = i;
    } else {
        removeAt(*list, i);
        // Gaps that now stand at the end are dropped, so the last entry is a real one. Taking C
        // out of A, gap, C leaves just A and no gaps.
        while (listGaps_[li] > 0 && list->count > 0 && !(*list)[list->count - 1]) {
            --list->count;
            --listGaps_[li];
        }
    }
    if (own)
        --object->listed_;
    // Tells a running sweep that this object has left, so that it does not touch the pointer
    // again.
    if (sweepWatch_)
        sweepWatch_->erase(object);
}

namespace {

// A list's entries linked in their order, with a cursor that only moves on:
// the entries before it are flagged, so that taking one out tells whether
// the cursor's place moves down, and putting an entry back at a place not
// below the last one walks on from where the last one went.
class ForwardPlacer {
public:
    // Links the entries 0 to n-1 in list order and puts the cursor on the first, at rank 0. With
    // no entries, head, tail and cursor are all -1.
    explicit ForwardPlacer(int32_t n) : next_(size_t(n)), prev_(size_t(n)), before_(size_t(n), 0), tail_(n - 1)
    {
        for (int32_t i = 0; i < n; ++i) {
            next_[size_t(i)] = i + 1 < n ? i + 1 : -1;
            prev_[size_t(i)] = i - 1;
        }
        head_ = n > 0 ? 0 : -1;
        cursor_ = head_;
    }

    // Entry e taken out and put back at place (of the list without it).
    void move(int32_t e, int32_t place)
    {
        // rank_ counts the entries before the cursor, so taking out one of those lowers it. Taking
        // out the cursor's own entry moves the cursor on at the same rank.
        if (before_[size_t(e)])
            --rank_;
        else if (e == cursor_)
            cursor_ = next_[size_t(e)];
        unlink(e);
        // From 0, 1, 2, 3, move(3, 1) steps past 0 and gives 0, 3, 1, 2; move(0, 2) then gives 3,
        // 1, 0, 2. The place must not exceed the number of other entries, or the walk would run
        // past the end and index with -1.
        while (rank_ < place) {
            before_[size_t(cursor_)] = 1;
            cursor_ = next_[size_t(cursor_)];
            ++rank_;
        }
        linkBefore(e, cursor_);
        // The cursor now stands on e, so e is not before it. An earlier walk may have set its
        // flag.
        before_[size_t(e)] = 0;
        cursor_ = e;
    }

    // The entries in their new order.
    template <class Visit>
    void walk(Visit visit) const
    {
        for (int32_t e = head_; e >= 0; e = next_[size_t(e)])
            visit(e);
    }

private:
    // Where there is no neighbour on a side, the list's own head or tail is changed instead. The
    // links held by e stay stale until linkBefore sets them.
    void unlink(int32_t e)
    {
        const int32_t p = prev_[size_t(e)], n = next_[size_t(e)];
        (p >= 0 ? next_[size_t(p)] : head_) = n;
        (n >= 0 ? prev_[size_t(n)] : tail_) = p;
    }
    // Before at, or last when at is -1.
    void linkBefore(int32_t e, int32_t at)
    {
        const int32_t p = at >= 0 ? prev_[size_t(at)] : tail_;
        prev_[size_t(e)] = p;
        next_[size_t(e)] = at;
        (p >= 0 ? next_[size_t(p)] : head_) = e;
        (at >= 0 ? prev_[size_t(at)] : tail_) = e;
    }

    std::vector<int32_t> next_, prev_;
    std::vector<char> before_;
    int32_t head_ = -1, tail_ = -1;
    int32_t cursor_ = -1;  // the entry at rank_, -1 past the last
    int32_t rank_ = 0;
};

}  // namespace

// Each place is a position in the list without that object, and the pairs take effect in order.
// Both ways through give the same list; the single pass avoids shifting it for each object.
void SceneX::placeChildren(int32_t kind, const std::vector<std::pair<NamedObject*, int32_t>>& places)
{
    GrowArray<NamedObject*>* list = childList(kind);
    if (!list || places.empty())
        return;
    // One pass serves objects held once by their own kind's list, at places
    // that do not decrease, in a list without null entries (which a removal
    // in a batch would close along with its gap), outside a sweep; anything
    // else moves in turn.
    bool oneByOne = sweepWatch_ != nullptr || std::find(list->begin(), list->end(), nullptr) != list->end();
    for (size_t k = 0; k < places.size() && !oneByOne; ++k) {
        NamedObject* o = places[k].first;
        oneByOne = !o || o->kind_ != kind || o->listed_ != 1 || (k > 0 && places[k].second < places[k - 1].second);
    }
    if (oneByOne) {
        for (const auto& place : places) {
            removeChild(place.first, kind);
            insertChildAfter(place.first, kind, place.second - 1);
        }
        return;
    }
    const int32_t n = list->count;
    ForwardPlacer placer(n);
    for (const auto& place : places) {
        NamedObject* o = place.first;
        // The list itself is not changed until the walk below, so this index is still the entry's
        // number in the placer, even for an object placed twice.
        const int32_t at = indexOfOnly(*list, o, o->listHint_);
        o->listHint_ = at;
        // Clamped as insertChildAfter would clamp it, which also keeps the placer's walk within
        // its entries.
        placer.move(at, std::max(0, std::min(place.second, n - 1)));
    }
    // The walk writes into the same list it takes the order from, so the old entries are copied
    // first.
    std::vector<NamedObject*> old(list->begin(), list->end());
    int32_t i = 0;
    placer.walk([&](int32_t e) {
        NamedObject* o = old[size_t(e)];
        (*list)[i] = o;
        if (o && listIndex(o->kind_) == listIndex(kind))
            o->listHint_ = i;
        ++i;
    });
    nameIndices_[listIndex(kind)].made = false;
}

NamedObject* SceneX::findByName(const char* name)
{
    RegEntry* e = name ? names_.find(name) : nullptr;
    return e ? static_cast<NamedObject*>(e->value) : nullptr;
}

int32_t SceneX::placeByName(int32_t kind, const char* name)
{
    const GrowArray<NamedObject*>& list = *childList(kind);
    if (!name)
        return -1;
    NameIndex& index = nameIndices_[listIndex(kind)];
    // Rebuilt when the list has changed or when any name in the registry was renamed, since either
    // can make a stored place or name wrong.
    if (!index.made || index.renames != names_.renameCount()) {
        index.places.clear();
        index.places.reserve(size_t(list.count));
        for (int32_t i = 0; i < list.count; ++i)
            if (list[i])
                index.places.emplace(list[i]->name(), i);
        index.made = true;
        index.renames = names_.renameCount();
    }
    auto found = index.places.find(name);
    return found == index.places.end() ? -1 : found->second;
}

// setName comes here after binding an object to another entry instead of renaming its own. The
// object is not passed, so the index of every kind is dropped.
void SceneX::nameRebound()
{
    for (NameIndex& index : nameIndices_)
        index.made = false;
}

// ---- Selection -----------------------------------------------------------

void SceneX::appendSelected(NamedObject* object)
{
    selection_.append(object);
    // The count per object must match its entries in selection_, as takeOutSelected trusts it to
    // tell whether the object is selected and whether it is there only once.
    ++selectedTimes_[object];
}

bool SceneX::takeOutSelected(NamedObject* object)
{
    auto times = selectedTimes_.find(object);
    if (times == selectedTimes_.end())
        return false;
    // The first entry: from the front, or, for an object selected once,
    // from both ends at once.
    int32_t at = -1;
    const int32_t n = selection_.count;
    for (int32_t front = firstSelectedSlot_, back = n - 1; front < n; ++front, --back) {
        if (selection_[front] == object) {
            at = front;
            break;
        }
        // Looking from the back is allowed only for a single entry; with duplicates it would find
        // a later one before the first.
        if (times->second == 1 && back > front && selection_[back] == object) {
            at = back;
            break;
        }
    }
    if (at < 0)
        return false;
    if (--times->second == 0)
        selectedTimes_.erase(times);
    // From A, B, C, taking out A leaves a gap and moves the first slot to 1. Taking out C shortens
    // the list to two, and taking out B then trims both remaining slots, so the count, gaps and
    // first slot all return to 0.
    selection_[at] = nullptr;
    ++selectionGaps_;
    while (selection_.count > 0 && !selection_[selection_.count - 1]) {
        --selection_.count;
        --selectionGaps_;
    }
    while (firstSelectedSlot_ < selection_.count && !selection_[firstSelectedSlot_])
        ++firstSelectedSlot_;
    if (selection_.count == 0)
        firstSelectedSlot_ = 0;
    return true;
}

// Can be const because it changes only where entries are stored, not which are selected or their
// order.
void SceneX::closeSelectionGaps() const
{
    if (selectionGaps_ == 0)
        return;
    int32_t kept = 0;
    for (int32_t i = 0; i < selection_.count; ++i)
        if (selection_[i])
            selection_[kept++] = selection_[i];
    selection_.count = kept;
    selectionGaps_ = 0;
    firstSelectedSlot_ = 0;
}

void SceneX::emptySelection()
{
    selection_.count = 0;
    selectionGaps_ = 0;
    firstSelectedSlot_ = 0;
    selectedTimes_.clear();
}

// The index is not checked; callers must keep it from 0 to below the number of selected objects.
NamedObject* SceneX::selected(int32_t i) const
{
    closeSelectionGaps();
    return selection_[i];
}

void SceneX::clearSelection()
{
    emptySelection();
}

void SceneX::select(NamedObject* object)
{
    // A null object therefore just leaves the selection empty.
    emptySelection();
    if (object)
        appendSelected(object);
}

void SceneX::toggleSelected(NamedObject* object)
{
    // Only one entry is taken out, so an object that was added twice is still selected afterwards.
    if (!takeOutSelected(object) && object)
        appendSelected(object);
}

void SceneX::addToSelection(NamedObject* object)
{
    if (object)
        appendSelected(object);
}

void SceneX::makeFirstSelected(NamedObject* object)
{
    // An object that is not selected yet replaces the whole selection here, whereas
    // bringToFrontOfSelection puts it ahead of the others. Gaps are closed first because the move
    // writes to slot 0.
    closeSelectionGaps();
    if (!moveToFront(selection_, object))
        select(object);
}

void SceneX::bringToFrontOfSelection(NamedObject* object)
{
    closeSelectionGaps();
    if (!moveToFront(selection_, object) && object) {
        selection_.insertAfter(object, -1);
        // The insertion bypasses appendSelected, so the count has to be raised here.
        ++selectedTimes_[object];
    }
}

void SceneX::forgetSelected(NamedObject* object)
{
    // addToSelection allows duplicates: every entry goes.
    while (takeOutSelected(object)) {
    }
}

void SceneX::trackChildIndex(TransformNode* node, bool on)
{
    if (on) {
        // emplace fails for a node already tracked, so switching it on twice still adds it once.
        if (indexedSlots_.emplace(node, indexedNodes_.size()).second)
            indexedNodes_.push_back(node);
        return;
    }
    auto at = indexedSlots_.find(node);
    if (at == indexedSlots_.end())
        return;
    const size_t slot = at->second;
    indexedSlots_.erase(at);
    // The last node fills the freed slot, which saves shifting but changes the order. Switching
    // off A in A, B, C leaves C, B, with C's slot set to 0.
    if (slot + 1 < indexedNodes_.size()) {
        indexedNodes_[slot] = indexedNodes_.back();
        indexedSlots_[indexedNodes_[slot]] = slot;
    }
    indexedNodes_.pop_back();
}

void SceneX::nameRenamed(RegEntry* from, RegEntry* to)
{
    // An unchanged entry leaves nothing for the child indexes to correct.
    if (!from || !to || from == to)
        return;
    const uint64_t renames = names_.renameCount();
    for (TransformNode* node : indexedNodes_)
        node->childEntryRenamed(from, to, renames);
}

// ---- Deletion ------------------------------------------------------------

bool SceneX::destroyChild(NamedObject* object)
{
    if (!object)
        return false;
    // True means that the object has been deleted and the pointer is dead; false means that it was
    // left alone. Styles, materials, image maps and image files are refused here, and go by way of
    // sweep instead.
    switch (object->kindCode()) {
    case kKindObject:
        if (!tagIs(object, "ObjectX") && !tagIs(object, "ObjectP"))
            return false;
        break;
    case kKindLight:
    case kKindCamera:
    case kKindGroup:
    case kKindAnimTrack:
    case kKindTextBlock:
        break;
    case kKindProfile:
        if (!isProfileTag(object->className()))
            return false;
        break;
    default:
        return false;
    }
    delete object;
    return true;
}

void SceneX::deleteSelected()
{
    // Destroyed objects leave the live selection by themselves, so walk a
    // copy and skip what is no longer selected (a member of a selected group
    // that went with it).
    closeSelectionGaps();
    std::vector<NamedObject*> pass(selection_.begin(), selection_.end());
    RemovalBatch batch(*this);
    for (NamedObject* o : pass) {
        // Looks the pointer up by address only, which works even when the object has already been
        // destroyed; it must come before the first call on o.
        if (!selectedTimes_.count(o))
            continue;
        if (o->kindCode() == kKindGroup) {
            TransformNode* group = asTransformNode(o);
            // For a group, its children are passed to destroyChild, not the group. The loop runs
            // backwards because children leave as they are destroyed, and the count is checked
            // again because one may take others along.
            for (int32_t i = group->childCount() - 1; i >= 0; --i) {
                if (i >= group->childCount())
                    continue;
                if (TransformNode* c = group->child(i))
                    destroyChild(c);
            }
        } else if (o->kindCode() == kKindObject) {
            destroyChild(o);
        }
    }
    emptySelection();
    selection_.setCapacity(0);
}

// ---- Mark and sweep ------------------------------------------------------

void SceneX::clearMarks()
{
    for (int32_t kind : kAllKinds) {
        GrowArray<NamedObject*>& list = *childList(kind);
        for (int32_t i = 0; i < list.count; ++i)
            list[i]->mark = 0;
    }
}

void SceneX::markList(int32_t kind)
{
    GrowArray<NamedObject*>& list = *childList(kind);
    // markInUse also marks the objects that this one names, so marking one list can set marks in
    // others.
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->markInUse();
}

void SceneX::markKept()
{
    for (int32_t kind : kAllKinds) {
        GrowArray<NamedObject*>& list = *childList(kind);
        for (int32_t i = 0; i < list.count; ++i)
            if (list[i]->keepFlag)
                list[i]->markInUse();
    }
}

// Prepares the marks that writeKeywords goes by. Without content, only groups, cameras, lights,
// the three defaults and whatever these name are marked.
void SceneX::markUsed(bool withContent)
{
    clearMarks();
    if (withContent) {
        markList(kKindObject);
        markList(kKindProfile);
        markList(kKindAnimTrack);
        markList(kKindTextBlock);
    }
    markList(kKindGroup);
    markList(kKindCamera);
    markList(kKindLight);
    // The defaults are marked by name, so they stay marked even when nothing refers to them.
    if (NamedObject* m = findMaterial("defaultMtl"))
        m->markInUse();
    if (NamedObject* s = findObjectStyle("defaultObjXStyle"))
        s->markInUse();
    if (NamedObject* b = findImageMap("defaultBGImageMap"))
        b->markInUse();
}

void SceneX::sweep(int32_t kind)
{
    GrowArray<NamedObject*>& live = *childList(kind);
    std::vector<NamedObject*> copy(live.begin(), live.end());
    // A destructor may take other objects of the list with it: they leave
    // this set as they leave the list.
    std::unordered_set<const NamedObject*> listed(copy.begin(), copy.end());
    std::unordered_set<const NamedObject*>* outer = sweepWatch_;
    // The set is local to this call, so the guard puts the outer pointer back on every way out,
    // exceptions included. Otherwise removeChild would go on using a dead set.
    sweepWatch_ = &listed;
    struct Restore {
        SceneX* scene;
        std::unordered_set<const NamedObject*>* outer;
        ~Restore() { scene->sweepWatch_ = outer; }
    } restore{this, outer};
    for (size_t i = copy.size(); i-- > 0;) {
        NamedObject* o = copy[i];
        // Membership is tested first: an object missing from the set may be destroyed already, and
        // reading its mark would touch freed memory.
        if (!listed.count(o) || o->mark)
            continue;
        const char* tag = o->className();
        // An unmarked object whose class name matches none of these is left alone. The test for
        // the end of the string is needed because strchr also finds the terminator, so plain
        // "Profile" would otherwise match.
        if (std::strcmp(tag, "AnimGlobals") == 0 || std::strcmp(tag, "AnimTrack") == 0 ||
            std::strcmp(tag, "ImageMap") == 0 || std::strcmp(tag, "ImageFile") == 0 ||
            std::strcmp(tag, "ObjectXStyle") == 0 || std::strcmp(tag, "ObjectX") == 0 ||
            std::strcmp(tag, "ObjectP") == 0 || std::strcmp(tag, "TextBlock") == 0 || tag[0] == 'C' ||
            tag[0] == 'L' || tag[0] == 'G' || tag[0] == 'M' ||
            (std::strncmp(tag, "Profile", 7) == 0 && tag[7] != '\0' && std::strchr("IMLT", tag[7])))
            delete o;
    }
}

// Each flag bit spares a whole list and whatever it names: 4 materials, 2 object styles, 1
// objects, so 5 spares materials and objects. The marks are settled before the first sweep, so a
// material named only by an unmarked style goes in the same call as the style. Cameras, lights,
// groups, tracks and text blocks are not swept.
void SceneX::purgeUnused(int32_t flags)
{
    clearMarks();
    markKept();
    if (flags & 4)
        markList(kKindMaterial);
    if (flags & 2)
        markList(kKindObjectStyle);
    if (flags & 1)
        markList(kKindObject);
    RemovalBatch batch(*this);
    sweep(kKindObject);
    sweep(kKindObjectStyle);
    sweep(kKindMaterial);
    sweep(kKindImageFile);
    sweep(kKindImageMap);
    sweep(kKindProfile);
}

// Answers by marking again from scratch, so marks set earlier are lost. Classes that count as
// always in use return before any list is marked.
bool SceneX::isInUse(NamedObject* object)
{
    if (!object)
        return false;
    clearMarks();
    markKept();
    const char* tag = object->className();
    if (std::strcmp(tag, "AnimTrack") == 0)
        return true;
    char c = tag[0];
    if (c == 'C' || c == 'G' || c == 'L' || c == 'T')
        return true;
    // Has to come before the test for the letter O, which would report every style as in use.
    if (std::strcmp(tag, "ObjectXStyle") == 0) {
        markList(kKindObject);
        return object->mark != 0;
    }
    if (c == 'O')
        return true;
    if (c == 'M' || c == 'P') {
        markList(kKindObject);
        markList(kKindObjectStyle);
        return object->mark != 0;
    }
    if (c == 'I') {
        // Every material is marked, used or not, so an image counts as in use as soon as one
        // material names it.
        markList(kKindMaterial);
        return object->mark != 0;
    }
    return false;
}

namespace {

void setListPersistent(GrowArray<NamedObject*>& list, uint8_t value)
{
    for (int32_t i = 0; i < list.count; ++i) {
        list[i]->setPersistent(value);
        // The mark gets the same value, so both writers treat these objects alike until the marks
        // are next cleared.
        list[i]->mark = value;
    }
}

}  // namespace

void SceneX::setObjectsPersistent(uint8_t value)
{
    setListPersistent(*childList(kKindObject), value);
}

void SceneX::setTracksPersistent(uint8_t value)
{
    setListPersistent(*childList(kKindAnimTrack), value);
}

void SceneX::setTextBlocksPersistent(uint8_t value)
{
    setListPersistent(*childList(kKindTextBlock), value);
}

// With the prefix "Box.", the names "Box.3", "Box.12" and "Box.x" give 12: only names that are the
// prefix followed by nothing but digits count. The result is 0 when there are none.
int32_t SceneX::highestNameNumber(const char* prefix)
{
    size_t n = std::strlen(prefix);
    int32_t highest = 0;
    for (const char* name = names_.firstName(); name; name = names_.nextName()) {
        if (std::strncmp(name, prefix, n) != 0 || name[n] == '\0')
            continue;
        int64_t value = 0;
        const char* p = name + n;
        // The value stops growing at INT32_MAX, so a long run of digits cannot overflow the 64-bit
        // sum; a last step that goes beyond is clamped below.
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value >= INT32_MAX ? INT32_MAX : value * 10 + (*p - '0');
        if (*p != '\0')
            continue;
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value > highest)
            highest = static_cast<int32_t>(value);
    }
    return highest;
}

// Only objects and lights add to the box. With neither in the scene, the result is a default Box3.
Box3 SceneX::sceneBounds()
{
    Box3 box;
    for (int32_t kind : {kKindObject, kKindLight}) {
        GrowArray<NamedObject*>& list = *childList(kind);
        for (int32_t i = 0; i < list.count; ++i) {
            TransformNode* node = asTransformNode(list[i]);
            if (!node)
                continue;
            unionBox(box, node->worldBounds());
        }
    }
    return box;
}
