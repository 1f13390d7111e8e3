// The vector artwork import of ObjectSelection: the open dialog with its
// import options, and the paths of the chosen file turned into extruded
// objects of the current scene, one per object the reader finds (or one
// that cycles through the layers' outlines), each with its own copy of the
// scene's default style and, when asked, materials from the file's colours.

#include "document/object_selection.h"

#include <cstdio>
#include <cstring>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/scene_merge.h"
#include "formats/illustrator/ai_parser.h"
#include "foundation/allocate.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"
#include "ui/file_helper.h"

namespace {

const char* const kNoUsablePaths =
    "There were no usable vector paths in this file. Make sure that you save Illustrator files with Compression "
    "OFF.";
const char* const kChooseTitle = "Select a vector artwork file to open.";

// Copies the name and, when the scene's registry holds it, makes it unique.
void takeFreeName(SceneX* scene, const char* wanted, char* name)
{
    // The buffer must hold 256 bytes; a longer name is cut to 255 characters before the registry
    // is asked.
    std::snprintf(name, 256, "%s", wanted);
    if (scene->nameRegistry().contains(name))
        scene->makeNameUnique(name);
}

}  // namespace

int ObjectSelection::chooseIllustratorFile(char* path, bool* openAsLayers, bool* layerCycle, bool* useColors,
                                           bool* dismantle, bool* moveToCenter, int32_t, const char* title, int32_t,
                                           HWND parent)
{
    qvFileHelper files;
    // A false answer from the dialog becomes 209 with path unwritten, and importIllustratorFile
    // passes that number on to its caller.
    if (!files.openIllustratorFile(false, true, openAsLayers, layerCycle, useColors, dismantle, moveToCenter, parent,
                                   title))
        return 209;
    std::snprintf(path, qvFileHelper::kPathSize, "%s", files.path());
    return 0;
}

int ObjectSelection::importIllustratorFile(bool undo, bool layersDefault, HWND parent)
{
    // Read before the import adds anything, because the count is different afterwards.
    bool hadNoObjects = objectCount() == 0;
    char path[qvFileHelper::kPathSize];
    bool layers = layersDefault, cycle = layersDefault, colours = false, dismantle = false, centre = true;
    if (int answer =
            chooseIllustratorFile(path, &layers, &cycle, &colours, &dismantle, &centre, 0, kChooseTitle, 0, parent))
        return answer;
    // Cleared only after the dialog was accepted, so that cancelling keeps the selection.
    clearCurrent();
    GrowArray<NamedObject*> added;
    // Undo is passed as false because the step is recorded below, once the objects have been
    // centred; passing true would record them twice.
    if (importIllustratorPaths(path, layers, cycle, colours, dismantle, centre, false, added) != 0)
        return -1;
    objectsAdded(hadNoObjects);
    if (centre) {
        centreSelection(true);
        CameraViewList* views = currentDocumentCameraViews();
        // Only an import into a scene without objects moves the camera, to High Right and with no
        // undo step of its own; otherwise the user's view stays.
        if (hadNoObjects && views)
            views->selectView(4, false);
    }
    if (undo)
        recordObjectsAdded(added);
    return 0;
}

int ObjectSelection::importIllustratorPaths(const char* path, bool layers, bool layerCycle, bool useColors,
                                            bool dismantle, bool /*centre*/, bool undo,
                                            GrowArray<NamedObject*>& objects)
{
    SceneX* s = scene();
    if (!s)
        return -1;
    BusyCursor busy(true);
    AIParser parser(s);
    parser.setFilePath(path);
    parser.parseFile(layers, nullptr, 0, dismantle);
    auto* defaultStyle = dynamic_cast<ObjectXStyle*>(s->findObjectStyle("defaultObjXStyle"));
    if (!defaultStyle)
        throwBadAllocation();
    AIResultList* list = parser.resultList();
    // The arrow cursor returns before the message is shown, as the busy cursor object lives until
    // the method ends.
    if (list->count == 0) {
        restoreArrowCursor();
        showAttention(kNoUsablePaths);
        return -1;
    }

    // A colour's material, made on first use and kept in its record.
    auto materialOf = [&](const float* rgba) {
        AIColor* record = parser.colorFor(rgba);
        if (!record->material) {
            char name[256];
            takeFreeName(s, record->name, name);
            auto* material = new MaterialX(s, name);
            material->setDiffuse(ColorRGBA(record->red, record->green, record->blue, record->alpha));
            record->material = material;
        }
        return record->material;
    };
    // An item without a colour of its own takes the last one used: after a red fill, an item with
    // no fill is red too. Until a first colour turns up these are null and the copied style's
    // materials stay.
    MaterialX* lastFill = nullptr;
    MaterialX* lastStroke = nullptr;
    GrowArray<MtlInterval> intervals;
    ObjectX* first = nullptr;
    for (AIItem* item = list->sentinel.next; item != &list->sentinel; item = item->next) {
        // The item's own name is changed, so the style name built from it below follows.
        if (s->findByName(item->name))
            s->makeNameUnique(item->name);
        auto* object = new ObjectX(s, item->name);
        ProfileI* profile = item->profile;
        // The object comes first because its shading angle goes into the outline. In a layer cycle
        // the test is skipped and no outline is built here.
        if (!layerCycle && !profile->buildOutline(1.5, object->hardShadingAngle())) {
            s->destroyChild(object);
            continue;
        }
        char styleWanted[300];
        std::snprintf(styleWanted, sizeof styleWanted, "%s-style", item->name);
        // Cuts the wanted name to the 255 characters that takeFreeName can copy.
        styleWanted[255] = 0;
        char styleName[256];
        takeFreeName(s, styleWanted, styleName);
        auto* style = new ObjectXStyle(s, styleName, *defaultStyle);
        // Kind 0 is painted by stroke alone, so the front and back are switched off and the
        // perimeter and hole sides on.
        if (profile->paintKind == 0) {
            style->setPartBit(false, ObjectXStyle::kFrontPart | ObjectXStyle::kBackPart);
            style->setPartBit(true, ObjectXStyle::kPerimPart | ObjectXStyle::kHolePart);
        }
        object->setStyle(style->name());
        object->setFace(profile->name());

        if (useColors) {
            auto useFill = [&]() {
                MaterialX* fill = item->fillAbsent ? lastFill : materialOf(item->fill);
                if (!fill)
                    return;
                lastFill = fill;
                style->setMaterial(0, fill->name(), true);
                style->setFrontMaterialIndex(0);
                style->setBackMaterialIndex(0);
            };
            // The slot is 0 when the stroke is the only paint and 1 when the fill already occupies
            // slot 0.
            auto useStroke = [&](int32_t slot) {
                MaterialX* stroke = item->strokeAbsent ? lastStroke : materialOf(item->stroke);
                if (!stroke)
                    return;
                lastStroke = stroke;
                style->setMaterial(slot, stroke->name(), true);
                // The array is shared by all items, so it is emptied first; the single interval
                // then gives the whole range from 0 to 1 to the stroke's slot.
                intervals.count = 0;
                intervals.append(MtlInterval(0.0, 1.0, slot));
                style->setPerimIntervals(-1, intervals);
            };
            // Other kinds keep the materials copied from the default style.
            switch (profile->paintKind) {
            case 1: useFill(); break;
            case 0: useStroke(0); break;
            case 2:
                useFill();
                useStroke(1);
                break;
            default: break;
            }
        }

        // A layer cycle keeps its object without looking at the mesh, since its face is replaced
        // after the loop.
        bool keep = layerCycle;
        if (!keep) {
            PolyMesh* mesh = object->mesh(0);
            keep = mesh && mesh->polygonCount() > 0 && mesh->vertexCount() > 0;
        }
        if (!keep) {
            // The object and its style go together, but materials made for it stay: their colour
            // records still point to them and later items may use them.
            s->destroyChild(object);
            s->destroyChild(style);
            continue;
        }
        objects.append(object);
        if (!first) {
            first = object;
            s->select(object);
        } else {
            // The first object starts the selection and later ones are toggled into it, so the
            // import ends with all its objects selected.
            s->toggleSelection(object);
        }
        // One object is enough for a cycle; the remaining items contribute only their profiles
        // below.
        if (layerCycle)
            break;
    }
    restoreArrowCursor();
    // The file had paths, but none of them gave an object worth keeping.
    if (!first) {
        showAttention(kNoUsablePaths);
        return -1;
    }
    if (layerCycle) {
        char name[256];
        uniqueNameInScene(s, "Layer Cycle ", name);
        // The cycle lists the profile of each item in file list order, the first one included, and
        // takes the place of the first object's single face.
        auto* cycle = new ProfileM(s, name);
        for (AIItem* item = list->sentinel.next; item != &list->sentinel; item = item->next)
            cycle->appendProfileName(item->profile->name());
        first->setFace(cycle->name());
    }
    if (undo)
        recordObjectsAdded(objects);
    return 0;
}
