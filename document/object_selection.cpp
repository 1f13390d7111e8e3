#include "document/object_selection.h"

#include "document/scene_merge.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/editor_window_calls.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/profile_edit_calls.h"
#include "document/scene_manager.h"
#include "document/setup_controller_calls.h"
#include "geometry/transform_value.h"
#include "objects/object_p.h"
#include "objects/profile_property.h"
#include "scene/group_marker.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "ui/busy_cursor.h"
#include "ui/message_dialog.h"
#include "ui/ui_text_catalogue.h"

namespace {

ObjectBase* asObject(NamedObject* object)
{
    return object && object->kindCode() == kKindObject ? dynamic_cast<ObjectBase*>(object) : nullptr;
}

// Component i of a vector.
double& axis(Vec3& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// Which axes of a differ from b by more than 0.001.
int differingAxes(Vec3 a, Vec3 b)
{
    int bits = 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(axis(a, i) - axis(b, i)) > 0.001)
            bits |= 1 << i;
    return bits;
}

// b's components on the axes of bits, a's on the others.
Vec3 takeAxes(Vec3 a, Vec3 b, int bits)
{
    for (int i = 0; i < 3; ++i)
        if (bits & (1 << i))
            axis(a, i) = axis(b, i);
    return a;
}

// Groups replaced by their children (kept before them with keepGroups), 3D
// objects kept, other kinds dropped.
void expandSelection(GrowArray<NamedObject*>& out, const GrowArray<NamedObject*>& in, bool keepGroups)
{
    out.count = 0;
    for (NamedObject* entry : in) {
        if (!entry)
            continue;
        if (entry->kindCode() == kKindObject) {
            out.append(entry);
        } else if (entry->kindCode() == kKindGroup) {
            if (keepGroups)
                out.append(entry);
            TransformNode* group = asTransformNode(entry);
            for (int32_t k = 0; group && k < group->childCount(); ++k)
                if (TransformNode* child = group->child(k))
                    out.append(child);
        }
    }
}

// The scene's selection list as it is.
void selectionList(SceneX* scene, GrowArray<NamedObject*>& out)
{
    out.count = 0;
    for (int32_t i = 0; scene && i < scene->selectionCount(); ++i)
        out.append(scene->selected(i));
}

// The object as an ObjectX, or null.
ObjectX* extruded(NamedObject* object)
{
    auto* x = dynamic_cast<ObjectX*>(object);
    return x && std::strcmp(x->className(), "ObjectX") == 0 ? x : nullptr;
}

// The set-up controller's profile edit tool, or null.
ProfileEditCalls* profileEditor()
{
    SetupControllerCalls* controller = currentDocumentSetupController();
    return controller ? controller->profileEditor() : nullptr;
}

// The style's swatch is drawn again when the object-style bin next shows.
void markStyleForUpdate(NamedObject* style)
{
    LumoApplication* document = theApplication();
    if (style && document && document->objectStyleManager)
        document->objectStyleManager->markForUpdate(style->name());
}

// An undo step for every object of the scene's selection list.
void recordSelectionChange(SceneX* scene)
{
    GrowArray<NamedObject*> selection;
    selectionList(scene, selection);
    recordObjectsChange(selection, 0);
}

}  // namespace

void expandGroups(GrowArray<NamedObject*>& out, const GrowArray<NamedObject*>& in)
{
    expandSelection(out, in, false);
}

ObjectSelection::ObjectSelection()
{
    storedSelection.step = 10;
    walk_.step = 10;
}

ObjectSelection::~ObjectSelection() = default;

SceneX* ObjectSelection::scene(SceneX* given) const
{
    return given ? given : currentDocumentScene();
}

// ---- walking ----

int32_t ObjectSelection::objectCount()
{
    SceneX* s = scene();
    return s ? s->objectCount() : 0;
}

NamedObject* ObjectSelection::nextObject(int32_t& iterator)
{
    SceneX* s = scene();
    if (!s || iterator < 0 || iterator >= s->objectCount())
        return nullptr;
    return s->object(iterator++);
}

NamedObject* ObjectSelection::nextSelected(int32_t& iterator)
{
    if (iterator == 0) {
        GrowArray<NamedObject*> selection;
        selectionList(scene(), selection);
        expandGroups(walk_, selection);
    }
    while (iterator >= 0 && iterator < walk_.count) {
        NamedObject* entry = walk_[iterator++];
        if (!entry)
            return nullptr;
        if (entry->kindCode() == kKindObject)
            return entry;
    }
    return nullptr;
}

NamedObject* ObjectSelection::firstSelected()
{
    int32_t iterator = 0;
    return nextSelected(iterator);
}

void ObjectSelection::expandWithGroups(GrowArray<NamedObject*>& out, const GrowArray<NamedObject*>& in)
{
    expandSelection(out, in, true);
}

void ObjectSelection::collectSelected(GrowArray<NamedObject*>& out)
{
    out.count = 0;
    int32_t iterator = 0;
    while (NamedObject* object = nextSelected(iterator))
        out.append(object);
}

// ---- the current object ----

void ObjectSelection::selectionChanged()
{
    currentStyle = nullptr;
    currentObject = firstSelected();
    if (ObjectX* x = extruded(currentObject))
        currentStyle = x->extrusionStyle();
    if (EditorWindowCalls* window = attachedEditorWindow()) {
        window->refreshObjectPanel();
        if (LumoMaterialManager* materials = currentMaterialManager())
            materials->refreshBin();
    }
}

namespace {

// An attached editor window's object panel shows the current object.
void refreshObjectPanel()
{
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshObjectPanel();
}

}  // namespace

NamedObject* ObjectSelection::nextSelectedStyle(int32_t& iterator)
{
    if (iterator == 0) {
        GrowArray<NamedObject*> selection;
        selectionList(scene(), selection);
        expandGroups(styleWalk_, selection);
    }
    while (iterator >= 0 && iterator < styleWalk_.count) {
        NamedObject* o = styleWalk_[iterator++];
        if (!o)
            return nullptr;
        if (ObjectX* x = extruded(o))
            return x->extrusionStyle();
    }
    return nullptr;
}

bool ObjectSelection::selectedStylesAgree()
{
    int32_t it = 0;
    auto* first = static_cast<ObjectXStyle*>(nextSelectedStyle(it));
    if (!first)
        return true;
    while (auto* other = static_cast<ObjectXStyle*>(nextSelectedStyle(it)))
        for (int32_t aspect = 0; aspect <= 3; ++aspect)
            if (!first->sameAs(aspect, *other))
                return false;
    return true;
}

double ObjectSelection::currentStyleValue(int32_t code)
{
    auto* style = static_cast<ObjectXStyle*>(currentStyle);
    ObjectX* object = extruded(currentObject);
    if (!style)
        return 0.0;
    switch (code) {
    case 3: return style->frontFaceOffset();
    case 4: return style->perimXScale();
    case 5: return style->holeXScale();
    case 6: return style->depth();
    case 7: return style->spikeAngle();
    case 8: return object ? object->flatPreview() : 0.0;
    case 9: return object ? object->flatRender() : 0.0;
    default: return 0.0;
    }
}

bool ObjectSelection::currentStyleHasParts(uint16_t bits)
{
    auto* style = static_cast<ObjectXStyle*>(currentStyle);
    return style && (style->partBits() & bits) != 0;
}

void ObjectSelection::textObjectsOfBlock(GrowArray<NamedObject*>& out, NamedObject* textBlock)
{
    out.count = 0;
    SceneX* s = scene();
    for (int32_t i = 0; s && textBlock && i < s->objectCount(); ++i) {
        NamedObject* o = s->object(i);
        if (!isTextObject(o))
            continue;
        TextBlock* block = static_cast<ProfileT*>(static_cast<ObjectX*>(o)->faceProfile())->textBlock();
        if (block && std::strcmp(block->name(), textBlock->name()) == 0)
            out.append(o);
    }
}

bool ObjectSelection::applyStyleToSelection(NamedObject* style, bool share)
{
    SceneX* s = scene();
    if (!currentObject || !style || !s)
        return false;
    auto* own = dynamic_cast<ObjectXStyle*>(copyObjectToScene(s, style, kNamingKeep));
    if (!own)
        return false;
    recordSelectionChange(s);
    bool met = false;
    int32_t it = 0;
    while (NamedObject* o = nextSelected(it)) {
        ObjectX* x = extruded(o);
        if (!x)
            continue;
        met = true;
        x->setStyle(share ? own->name() : (new ObjectXStyle(s, *own, kNamingUniqueReuse))->name());
    }
    if (met)
        selectionChanged();
    return met;
}

void ObjectSelection::clearCurrent()
{
    if (SceneX* s = scene())
        s->select(nullptr);
    currentObject = nullptr;
    currentStyle = nullptr;
}

void ObjectSelection::reset()
{
    storedSelection.count = 0;
    currentObject = nullptr;
    currentStyle = nullptr;
    refreshObjectPanel();
    selectionChanged();
}

void ObjectSelection::storeSelection()
{
    collectSelected(storedSelection);
}

void ObjectSelection::restoreSelection()
{
    SceneX* s = scene();
    if (s && storedSelection.count > 0) {
        s->select(storedSelection[0]);
        for (int32_t i = 1; i < storedSelection.count; ++i)
            s->addToSelection(storedSelection[i]);
    }
    selectionChanged();
}

void ObjectSelection::objectsAdded(bool hadNoObjects)
{
    refreshObjectPanel();
    selectionChanged();
    if (!hadNoObjects)
        return;
    // An offline viewer keeps the camera the user left it with.
    if (currentDocumentViewerOffline())
        return;
    if (CameraViewList* views = currentDocumentCameraViews()) {
        views->setLensPreset(3, false);
        views->selectView(4, false);
    }
}

NameHandle* ObjectSelection::currentSlotMaterial(int32_t slot)
{
    ObjectBase* object = asObject(currentObject);
    return object ? object->materialSlot(slot, 1) : nullptr;
}

// ---- commands ----

int ObjectSelection::newPrimitive(SceneX* given, bool place)
{
    SceneX* s = scene(given);
    if (!s)
        return 0;
    BusyCursor busy(true);
    const bool hadNoObjects = objectCount() == 0;
    clearCurrent();
    ObjectP* object = createDefaultPrimitive(*s);
    if (place) {
        object->setHardShadingAngle(-1.0, 1);
        object->markDirty(ObjectP::kRebuildPrimitive);
        object->updateMesh(0);
        objectsAdded(hadNoObjects);
        recordObjectAdded(object);
        s->select(nullptr);
        s->addToSelection(object);
        selectionChanged();
        if (SetupControllerCalls* controller = currentDocumentSetupController())
            controller->redrawViewer();
    }
    restoreArrowCursor();
    return 0;
}

void ObjectSelection::selectByEnabled(bool enabled)
{
    clearCurrent();
    SceneX* s = scene();
    for (int32_t i = 0; s && i < s->objectCount(); ++i) {
        TransformNode* object = asTransformNode(s->object(i));
        if (!object || object->isEnabled() != enabled)
            continue;
        TransformNode* parent = object->parent();
        TransformNode* chosen = parent && !parent->isRoot() ? parent : object;
        // A group with several such members is selected once.
        if (!chosen->isSelected())
            s->addToSelection(chosen);
    }
}

bool ObjectSelection::deleteSelected(SceneX* scene, int)
{
    if (!scene)
        return true;
    // Text characters leave their blocks first.
    GrowArray<NamedObject*> selection, objects;
    selectionList(scene, selection);
    expandGroups(objects, selection);
    // A removed character's profile keeps the index it had, so that an undo
    // can put the character back where it was.
    std::vector<std::pair<ProfileT*, int32_t>> removed;
    for (NamedObject* o : objects)
        if (isTextObject(o)) {
            auto* face = static_cast<ProfileT*>(static_cast<ObjectX*>(o)->faceProfile());
            removed.emplace_back(face, face->charIndex());
        }
    removeTextCharacters(objects);
    for (const auto& entry : removed)
        entry.first->setCharIndex(entry.second);
    scene->deleteSelected();
    return true;
}

void ObjectSelection::deleteSelectionWithUndo()
{
    SceneX* s = scene();
    if (!s || s->selectionCount() == 0)
        return;
    GrowArray<NamedObject*> selection, deleted;
    selectionList(s, selection);
    expandGroups(deleted, selection);
    for (int32_t i = 0; i < s->textBlockCount(); ++i)
        deleted.append(s->textBlock(i));
    recordObjectsDeleted(deleted);
    deleteSelected(s);
}

void ObjectSelection::centreSelection(bool keepZ)
{
    SceneX* s = scene();
    if (!s || !currentObject)
        return;
    recordSelectionChange(s);
    GrowArray<NamedObject*> objects;
    collectSelected(objects);
    if (objects.count == 0)
        return;
    centreObjects(objects, keepZ);
    if (!keepZ)
        return;
    // The pivot of the marker group the objects belong to follows them.
    TransformNode* parent = asTransformNode(currentObject) ? asTransformNode(currentObject)->parent() : nullptr;
    int32_t marker = -1;
    if (parent && parent->kindCode() == kKindGroup && parent->childCount() == objects.count)
        marker = groupMarkerNumber(parent->name());
    if (marker < 0) {
        SwatchRenderer* prefs = currentDocumentPreferences();
        marker = prefs ? prefs->defaultGroup : 0;
    }
    recenterMarkerGroupPivot(s, marker, true);
}

void ObjectSelection::resetMaterialIntervals()
{
    SceneX* s = scene();
    if (!s || !currentStyle)
        return;
    recordSelectionChange(s);
    LumoObjectStyleManager* swatches = currentObjectStyleManager();
    int32_t walk = 0;
    while (NamedObject* found = nextSelectedStyle(walk)) {
        auto* style = static_cast<ObjectXStyle*>(found);
        for (PieceIntervals& piece : style->perimProperties().pieces)
            piece.resetIntervals();
        if (!style->trackProfile())
            for (PieceIntervals& piece : style->holeProperties().pieces)
                piece.resetIntervals();
        style->bumpBevel();
        if (swatches)
            swatches->markForUpdate(style->name());
    }
}

void ObjectSelection::refreshSelectedMaterials()
{
    SceneX* s = scene();
    if (!s || !currentObject)
        return;
    recordSelectionChange(s);
    GrowArray<NamedObject*> objects;
    collectSelected(objects);
    for (NamedObject* object : objects)
        if (ObjectBase* o = asObject(object)) {
            o->resolveMaterials();
            if (ObjectX* x = extruded(o))
                markStyleForUpdate(x->extrusionStyle());
        }
}

bool ObjectSelection::applyMaterialToSelection(int32_t slot, const char* name)
{
    if (slot < 0 || slot > 5)
        return false;
    SceneX* s = scene();
    GrowArray<NamedObject*> objects;
    collectSelected(objects);
    if (!s || objects.count == 0)
        return false;
    ObjectBase* first = asObject(objects[0]);
    bool same = true;
    for (int32_t i = 1; i < objects.count && first; ++i)
        if (ObjectBase* o = asObject(objects[i]))
            same = same && o->sameGeometry(1, first);
    if (!same) {
        const char* format = uiText(242);
        char text[512];
        std::snprintf(text, sizeof text, format ? format : "%d", int(slot + 1));
        if (showMessageDialog(nullptr, text, "Yes", "No", nullptr, "") != 1)
            return false;
    }
    recordSelectionChange(s);
    // Extruded objects take the material in their style's slot through the
    // profile edit tool, which is bound back to its own style afterwards.
    ProfileEditCalls* editor = profileEditor();
    ObjectXStyle* bound = editor ? editor->objectStyle() : nullptr;
    for (NamedObject* object : objects) {
        ObjectBase* o = asObject(object);
        if (!o)
            continue;
        ObjectX* x = extruded(object);
        ObjectXStyle* style = x ? x->extrusionStyle() : nullptr;
        if (style && editor) {
            editor->setObjectStyle(style);
            editor->setMaterial(slot, name);
        } else {
            o->setSlotMaterial(slot, name, 1);
        }
        if (style)
            markStyleForUpdate(style);
        o->markDirty(1);
    }
    if (editor && bound)
        editor->setObjectStyle(bound);
    return true;
}

bool ObjectSelection::applyMaterialToObject(NamedObject* object, int32_t slot, const char* name)
{
    ObjectBase* o = asObject(object);
    if (slot < 0 || slot > 5 || !o)
        return false;
    ObjectX* x = extruded(object);
    if (!x) {
        recordObjectChange(o, 0);
        o->setSlotMaterial(slot, name, 1);
        o->markDirty(1);
        return true;
    }
    ObjectXStyle* style = x->extrusionStyle();
    if (!style)
        return false;
    recordObjectChange(style, 1);
    ProfileEditCalls* editor = profileEditor();
    ObjectXStyle* bound = editor ? editor->objectStyle() : nullptr;
    if (editor) {
        editor->setObjectStyle(style);
        editor->setMaterial(slot, name);
        if (bound)
            editor->setObjectStyle(bound);
    } else {
        style->setMaterial(slot, name, true);
    }
    markStyleForUpdate(style);
    o->markDirty(1);
    return true;
}

void ObjectSelection::copyStyleMaterials(int32_t piece, int32_t what, bool undo)
{
    ProfileEditCalls* editor = profileEditor();
    auto* source = dynamic_cast<ObjectXStyle*>(currentStyle);
    SceneX* s = scene();
    if (!editor || !currentObject || !source || !s)
        return;
    if ((what == ObjectXStyle::kPerimPart || what == ObjectXStyle::kHolePart) && piece < 0)
        return;
    // The intervals as the editor holds them, copied first: a style that
    // gains a piece entry may move its others.
    GrowArray<MtlInterval> intervals;
    if (what == ObjectXStyle::kPerimPart || what == ObjectXStyle::kHolePart) {
        const PieceIntervals* entry = editor->pieceIntervals(what == ObjectXStyle::kPerimPart, piece);
        if (!entry)
            return;
        intervals.assign(entry->intervals);
    }
    if (undo)
        recordSelectionChange(s);
    int32_t iterator = 0;
    while (auto* style = static_cast<ObjectXStyle*>(nextSelectedStyle(iterator))) {
        switch (what) {
        case ObjectXStyle::kFrontPart:
            style->setFrontMaterialIndex(source->frontMaterialIndex());
            break;
        case ObjectXStyle::kBackPart:
            style->setBackMaterialIndex(source->backMaterialIndex());
            break;
        case ObjectXStyle::kPerimPart:
            style->setPerimIntervals(piece, intervals);
            break;
        case ObjectXStyle::kHolePart:
            style->setHoleIntervals(piece, intervals);
            break;
        default:
            continue;
        }
        markStyleForUpdate(style);
    }
}

void ObjectSelection::applyTransform(const TransformValue& transform, NamedObject* object)
{
    NamedObject* reference = object ? object : currentObject;
    TransformNode* node = asTransformNode(reference);
    if (!node)
        return;
    const int moveBits = differingAxes(worldPosition(node), transform.translate());
    const int turnBits = differingAxes(node->localTransform().rotate(), transform.rotate());
    const int scaleBits = differingAxes(node->localTransform().scale(), transform.scale());
    if (!moveBits && !turnBits && !scaleBits)
        return;
    GrowArray<NamedObject*> targets;
    if (object) {
        recordObjectChange(object, 0);
        targets.append(object);
    } else {
        recordSelectionChange(scene());
        collectSelected(targets);
    }
    for (NamedObject* target : targets) {
        TransformNode* t = asTransformNode(target);
        if (!t)
            continue;
        if (moveBits) {
            const Vec3 at = takeAxes(worldPosition(t), transform.translate(), moveBits);
            moveObjectTo(t, at.x, at.y, at.z);
        }
        TransformValue& local = t->localTransform();
        if (turnBits)
            local.setRotate(takeAxes(local.rotate(), transform.rotate(), turnBits));
        if (scaleBits)
            local.setScale(takeAxes(local.scale(), transform.scale(), scaleBits));
    }
}

int ObjectSelection::refreshTextBlock(NamedObject*, bool)
{
    return 0;
}

int ObjectSelection::refreshAllTextBlocks(bool flag)
{
    SceneX* s = scene();
    for (int32_t i = 0; s && i < s->textBlockCount(); ++i)
        refreshTextBlock(s->textBlock(i), flag);
    return 0;
}
