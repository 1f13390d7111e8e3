#include "document/object_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "document/application.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "formats/model/model_file.h"
#include "foundation/binary_file.h"
#include "foundation/replace_file.h"
#include "foundation/scene_stream.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "objects/object_x.h"
#include "objects/profile_t.h"
#include "scene/scene_x.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"

namespace {

LumoSceneManager* sceneManager()
{
    LumoApplication* document = theApplication();
    return document ? document->sceneManager : nullptr;
}

// The text block of a text character.
TextBlock* textBlockOf(NamedObject* object)
{
    auto* character = static_cast<ObjectX*>(object);
    auto* profile = static_cast<ProfileT*>(character->faceProfile());
    return profile ? profile->textBlock() : nullptr;
}

// Text characters leave the list; every character of their blocks (in the
// scene's order) joins it at the end, so a text always travels whole.
void widenToWholeTexts(SceneX* scene, GrowArray<NamedObject*>& objects)
{
    GrowArray<TextBlock*> blocks;
    for (int32_t i = objects.count - 1; i >= 0; --i) {
        if (!isTextObject(objects[i]))
            continue;
        TextBlock* block = textBlockOf(objects[i]);
        for (int32_t k = i; k + 1 < objects.count; ++k)
            objects[k] = objects[k + 1];
        --objects.count;
        if (block && std::find(blocks.begin(), blocks.end(), block) == blocks.end())
            blocks.append(block);
    }
    for (TextBlock* block : blocks)
        for (int32_t i = 0; i < scene->objectCount(); ++i)
            if (isTextObject(scene->object(i)) && textBlockOf(scene->object(i)) == block)
                objects.append(scene->object(i));
}

int renameEveryClash(NamedObject*, NamedObject*)
{
    return kClashRename;
}

// Runs the file's commands on the scene until its block ends, a command
// fails or the data end: 0 or the failing result. Data that end inside an
// object's block (a cut file) keep the blocks read whole: the one cut short
// is dropped where the scene can drop it, and endsEarly is set. Scene
// messages are shown as they come unless the document is quiet.
int readObjectBlocks(FileStream& stream, SceneX* scene, bool quiet, bool* endsEarly)
{
    const int32_t depth = stream.depth();
    stream.pushObject(scene);
    BusyCursor busy(true);
    int result = 0;
    bool cutBetweenBlocks = false;
    for (int32_t steps = 1; stream.depth() > depth && stream.isOpen(); ++steps) {
        if (steps % 10 == 0)
            busy.step(1);
        const bool betweenBlocks = stream.depth() == depth + 1;
        sceneMessage()[0] = 0;
        result = stream.processNextCommand();
        if (sceneMessage()[0] != 0 && !quiet)
            showAttention(sceneMessage());
        // Between blocks the data may end inside the next block's begin line
        // ("begin Obj", "beg"): a command cut short by the end of the data,
        // which failed or skipped the cut word, is the cut of the file.
        if (betweenBlocks && result != 0 && !stream.isOpen() && (result != -3 || sceneMessage()[0] != 0))
            cutBetweenBlocks = true;
        if (result != 0)
            break;
    }
    // Data that run out inside a block end it as a cut, also when the last
    // line (cut inside its last word or quoted string) still read.
    if (result == 0 && !stream.isOpen())
        result = -3;
    // A command that fails on the last, cut-off line of a block is the cut.
    char token[64];
    if (result != 0 && result != -3 && stream.depth() > depth + 1 && stream.readToken(token, sizeof token) == -3)
        result = -3;
    sceneMessage()[0] = 0;
    KeywordObject* partial = nullptr;
    if (cutBetweenBlocks)
        result = -3;
    if (result == -3) {
        *endsEarly = cutBetweenBlocks || stream.depth() > depth + 1;
        if (stream.depth() > depth + 1)
            partial = stream.objectStack[depth + 1];
        result = 0;
    }
    while (stream.depth() > depth)
        stream.popObject();
    if (auto* named = dynamic_cast<NamedObject*>(partial))
        scene->destroyChild(named);
    return result;
}

}  // namespace

int writeObjectFile(const char* path, GrowArray<NamedObject*> objects, int32_t)
{
    if (!path)
        return -1;
    BusyCursor busy(true);
    LumoSceneManager* manager = sceneManager();
    SceneX* source = manager && manager->currentScene ? manager->currentScene
                     : objects.count > 0                ? objects[0]->scene()
                                                        : nullptr;
    int result = writeFileReplacing(path, [&](BinaryFile& file) {
        if (objects.count == 0 || !source)
            return 0;
        widenToWholeTexts(objects[0]->scene(), objects);
        FileStream stream(manager ? static_cast<KeywordObject*>(manager) : source);
        stream.setOutput(&file);
        std::unique_ptr<SceneX> scratch(new SceneX());
        mergeScene(scratch.get(), source, nullptr, nullptr, false);
        deleteObjectsExcept(*scratch, objects);
        int written = scratch->writeObjects(stream);
        return stream.writeFailed() ? -1 : written;
    });
    restoreArrowCursor();
    return result == 0 ? 0 : -1;
}

int readObjectFile(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    clearImportNote();
    LumoSceneManager* manager = sceneManager();
    SceneX* target = manager ? manager->currentScene : nullptr;
    if (!path || !target)
        return -1;
    std::unique_ptr<SceneX> scratch(new SceneX());
    BinaryFile file(path);
    if (file.openRead() != 0)
        return -1;
    FileStream stream(scratch.get());
    if (stream.setInput(&file) != 0)
        return -1;
    bool endsEarly = false;
    int result = readObjectBlocks(stream, scratch.get(), manager->quiet != 0, &endsEarly);
    if (result != 0) {
        restoreArrowCursor();
        return result;
    }
    file.close();
    // A file cut short before its first whole object brings nothing.
    if (endsEarly && scratch->objectCount() == 0) {
        noteFileEndsEarly(0);
        restoreArrowCursor();
        return 0;
    }
    resolveMissingImages(scratch.get(), locateImageFile, nullptr, true);

    const int32_t first = target->objectCount();
    mergeScene(target, scratch.get(), renameEveryClash, nullptr, false);
    for (int32_t i = first; i < target->objectCount(); ++i) {
        NamedObject* added = target->object(i);
        objects.append(added);
        if (parent)
            static_cast<TransformNode*>(added)->setParent(NameHandle(target->nameRegistry(), parent->name()));
        auto* object = static_cast<ObjectBase*>(added);
        // An extruded object builds its mesh from the angle the file gave it
        // (a different angle would give it other outlines and vertices).
        if (std::strcmp(object->className(), "ObjectX") == 0)
            continue;
        PolyMesh* preview = object->mesh(0);
        // Normals stored in the file stay as they are: re-smoothing would
        // replace them.
        if (preview && preview->normalCount() > 0)
            object->setHardShadingAngle(-1.0, 0);
        else
            object->setHardShadingAngle(ObjectBase::defaultHardShadingAngle(), 1);
    }
    if (endsEarly)
        noteFileEndsEarly(target->objectCount() - first);
    scratch.reset();
    if (LumoApplication* document = theApplication())
        if (document->selection)
            document->selection->refreshAllTextBlocks(false);
    restoreArrowCursor();
    return 0;
}
