// The model import and export commands of ObjectSelection: the importer of a
// format index, the open dialog over the model types, the import into the
// current scene, and the export of an object set through the export dialog.

#include "document/model_commands.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/object_file.h"
#include "document/object_selection.h"
#include "document/scene_merge.h"
#include "document/setup_controller_calls.h"
#include "document/swatch_renderer.h"
#include "formats/3ds/three_ds_file.h"
#include "formats/c4d/c4d_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/fact/fact_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "geometry/transform_value.h"
#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"
#include "ui/file_helper.h"
#include "ui/ui_text_catalogue.h"

ModelImportSettings& modelImportSettings()
{
    static ModelImportSettings settings;
    return settings;
}

ModelExportOptions& modelExportOptions()
{
    static ModelExportOptions options;
    return options;
}

namespace {

// The root's scale times the export scale while an export runs; set back
// however the export ends.
class RootScale {
public:
    RootScale(SceneX* scene, double factor) : root_(scene ? scene->rootNode() : nullptr)
    {
        if (!root_)
            return;
        saved_ = root_->localTransform().scale();
        root_->localTransform().setScale(Vec3(saved_.x * factor, saved_.y * factor, saved_.z * factor));
    }
    ~RootScale()
    {
        if (!root_)
            return;
        root_->localTransform().setScale(saved_);
    }

private:
    TransformNode* root_;
    Vec3 saved_{1.0, 1.0, 1.0};
};

}  // namespace

int ObjectSelection::importByFormat(int32_t format, char* typeName, const char* path, TransformNode* parent,
                                    GrowArray<NamedObject*>& objects)
{
    std::snprintf(typeName, 64, "%s", modelFormatName(format));
    clearImportNote();
    float crease = float(ObjectBase::defaultHardShadingAngle());
    int result;
    switch (format) {
    case kModelQVO:
        result = readObjectFile(path, parent, objects);
        break;
    case kModelFACT:
        result = read_fact(path, parent, objects);
        break;
    case kModelC4D:
        result = read_c4d(path, parent, objects);
        break;
    case kModelOBJ:
        result = read_obj(path, parent, objects);
        break;
    case kModelDXF:
        result = read_dxf(path, parent, objects);
        break;
    case kModelLWO:
        result = read_lwo(path, parent, objects, &crease);
        break;
    case kModel3DS:
        result = read_3ds(path, parent, objects, &crease);
        break;
    default:
        return -1;
    }
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectP*>(named);
        if (!object || std::strcmp(object->className(), "ObjectP") != 0)
            continue;
        PolyMesh* mesh = object->mesh(1);
        if (mesh && mesh->texCoordCount() == 0)
            object->ensureTextureCoordinates();
    }
    return result;
}

namespace {

const char* const kArtworkIsNoModel =
    "This is a vector artwork file, not a 3D model.\rOpen it with Open Vector Artwork File.";
const char* const kNoModelType =
    "This file is not of a 3D model type that can be imported\r(.qvo, .fac, .c4d, .obj, .dxf, .lwo, .3ds).";

// The extensions of the vector artwork that the artwork import reads.
bool isArtworkPath(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot || std::strchr(dot, '/'))
        return false;
    for (const char* e : {".ai", ".eps", ".ps", ".pdf"})
        if (::strcasecmp(dot, e) == 0)
            return true;
    return false;
}

}  // namespace

int ObjectSelection::chooseImportFile(char* path, int32_t* format)
{
    static const int32_t kModelTypes[] = {18, 12, 13, 14, 15, 16, 17, 25};
    qvFileHelper files;
    if (!files.openFile(int32_t(sizeof kModelTypes / sizeof kModelTypes[0]), kModelTypes, "Import object(s) from:"))
        return 209;
    int32_t chosen = modelFormatOfPath(files.path(), true);
    if (chosen < 0) {
        // Any file can be typed into the dialog: say why nothing comes of it.
        showAttention(isArtworkPath(files.path()) ? kArtworkIsNoModel : kNoModelType);
        return -1;
    }
    std::snprintf(path, qvFileHelper::kPathSize, "%s", files.path());
    *format = chosen;
    return 0;
}

int ObjectSelection::importModelFile(SceneX* given, const char* path, int32_t* formatOut)
{
    char chosen[qvFileHelper::kPathSize];
    int32_t format = -1;
    if (int answer = chooseImportFile(chosen, &format))
        return answer;
    std::string file = path ? path : chosen;
    BusyCursor busy(true);
    bool hadNoObjects = objectCount() == 0;
    clearCurrent();
    SceneX* target = scene(given);
    if (!target) {
        restoreArrowCursor();
        return -1;
    }
    GrowArray<NamedObject*> added;
    char typeName[64];
    int result = importByFormat(format, typeName, file.c_str(), target->rootNode(), added);
    if (formatOut)
        *formatOut = format;
    if (result != 0) {
        char message[512];
        std::snprintf(message, sizeof message, uiText(253), typeName);
        showAttention(message);
        restoreArrowCursor();
        return result;
    }
    // What the importer had to say about the file comes first; with nothing
    // read it says more than the general text.
    if (added.count == 0) {
        showAttention(importNote().empty() ? uiText(252) : importNote().c_str());
        restoreArrowCursor();
        return -1;
    }
    if (!importNote().empty())
        showAttention(importNote().c_str());

    GrowArray<NamedObject*> undo;
    if (!given) {
        for (int32_t i = added.count - 1; i >= 0; --i)
            undo.append(added[i]);
        target->clearSelection();
        for (NamedObject* object : added) {
            if (format != 0)
                if (auto* p = dynamic_cast<ObjectP*>(object))
                    p->setFileType(format);
            target->addToSelection(object);
        }
        objectsAdded(hadNoObjects);
        if (modelImportSettings().centreAfterImport) {
            centreSelection(false);
            CameraViewList* views = currentDocumentCameraViews();
            if (hadNoObjects && views)
                views->selectView(4, false);
        }
    }
    double factor = modelImportSettings().importScale;
    if (factor != 1.0) {
        for (NamedObject* object : added) {
            auto* node = dynamic_cast<TransformNode*>(object);
            if (!node)
                continue;
            Vec3 scale = node->localTransform().scale();
            Vec3 at = worldPosition(object);
            TransformValue placed;
            placed.setScale(Vec3(scale.x * factor, scale.y * factor, scale.z * factor));
            placed.setTranslate(Vec3(at.x * factor, at.y * factor, at.z * factor));
            placed.setRotate(Vec3(0.0, 0.0, 0.0));
            applyTransform(placed, object);
        }
    }
    if (!given) {
        recordObjectsAdded(undo);
        LumoApplication* document = theApplication();
        if (document && document->setupController)
            document->setupController->redrawViewer();
    }
    restoreArrowCursor();
    return 0;
}

int ObjectSelection::exportObjects()
{
    ModelExportOptions& options = modelExportOptions();
    int32_t objectSet = options.objectSet, quality = options.quality;
    bool bake = options.bakeTransforms;
    double scale = options.scale;
    qvFileHelper files;
    if (!files.exportDialog("Export object(s) to:", options.fileType, &objectSet, &quality, &bake, &scale, false))
        return 0;
    options.objectSet = objectSet;
    options.quality = quality;
    options.bakeTransforms = bake;
    options.scale = scale;
    return exportObjectsTo(files.path());
}

int ObjectSelection::exportObjectsTo(const char* path)
{
    ModelExportOptions& options = modelExportOptions();
    int32_t format = modelFormatOfPath(path, false);
    if (format < 0)
        return -1;
    options.fileType = format;
    SceneX* s = scene();
    if (!s)
        return 203;
    BusyCursor busy(true);
    GrowArray<NamedObject*> objects;
    if (options.objectSet == 1) {
        for (int32_t i = 0; i < s->selectionCount(); ++i)
            objects.append(s->selected(i));
    } else {
        for (int32_t i = 0; i < s->objectCount(); ++i) {
            auto* node = dynamic_cast<TransformNode*>(s->object(i));
            if (node && (options.objectSet != 2 || node->isEnabled()))
                objects.append(node);
        }
    }
    RootScale rootScale(s, options.scale);
    if (objects.count == 0) {
        restoreArrowCursor();
        return 203;
    }
    int meshMode = options.quality == 0 ? 1 : 0;
    uint8_t bake = options.bakeTransforms ? 1 : 0;
    SwatchRenderer* prefs = currentDocumentPreferences();
    float angle = float(prefs ? prefs->hardShadingAngle : 40.0);
    const char* lineEnd = "\r\n";
    int result = -1;
    switch (format) {
    case kModelQVO:
        result = writeObjectFile(path, objects, meshMode);
        break;
    case kModelFACT:
        result = write_fact(path, objects, meshMode);
        break;
    case kModelC4D:
        result = write_c4d(path, objects, angle, meshMode);
        break;
    case kModelOBJ:
        result = write_obj(path, objects, meshMode, bake, lineEnd);
        break;
    case kModelDXF:
        result = write_dxf(path, objects, bake, meshMode, lineEnd);
        break;
    case kModelLWO:
        result = write_lwo(path, objects, angle, bake, meshMode);
        break;
    case kModel3DS:
        result = write_3ds(path, objects, angle, bake, meshMode);
        break;
    default:
        break;
    }
    restoreArrowCursor();
    return result;
}
