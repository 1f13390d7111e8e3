// The scene's keyword table (its reading commands and the small command
// interpreter that selects, deletes and writes back) and its two writers.

#include "scene/scene_x.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/anim_globals.h"
#include "scene/child_factory.h"
#include "scene/named_object.h"
#include "scene/scene_format.h"
#include "scene/transform_node.h"

#include <algorithm>
#include <cstring>

namespace {

// The cast is unchecked. It relies on these handlers being registered only through
// SceneX::registerKeywords, so that the object handed to them is a scene.
SceneX& sceneOf(KeywordObject* object)
{
    return *static_cast<SceneX*>(object);
}

int nameKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    sceneOf(object).setSceneName(token);
    return 0;
}

// A name that no object holds fails and leaves the selection alone.
template <void (SceneX::*apply)(NamedObject*)>
int selectionKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    // The lookup goes through the registry, so it finds an object of whatever kind holds the name.
    // The template argument then decides what happens to it: select replaces the selection,
    // toggleSelected takes the object out or appends it.
    NamedObject* found = sceneOf(object).findByName(token);
    if (!found)
        return -1;
    (sceneOf(object).*apply)(found);
    return 0;
}

int beginKeyword(SceneStream& stream, KeywordObject* object)
{
    SceneX& scene = sceneOf(object);
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0)
        return -1;
    // The scene makes its one animation globals object itself and deletes it itself, so this tag
    // pushes the existing object instead of asking the factory for another.
    if (std::strcmp(tag, "AnimGlobals") == 0) {
        stream.pushObject(scene.animGlobals());
        return 0;
    }
    NamedObject* child = createSceneChild(&scene, tag);
    if (!child)
        return -1;
    stream.pushObject(child);
    return 0;
}

// Succeeds even with nothing selected, since deleteSelected reports no result.
int deleteKeyword(SceneStream&, KeywordObject* object)
{
    sceneOf(object).deleteSelected();
    return 0;
}

int queryKeyword(SceneStream& stream, KeywordObject* object)
{
    return sceneOf(object).writeObject(stream);
}

int dumpKeyword(SceneStream& stream, KeywordObject* object)
{
    return sceneOf(object).writeKeywords(stream);
}

}  // namespace

// One table serves every SceneX. It holds handlers and no scene state, which works because each
// handler is given the object it acts on.
Registry* SceneX::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void SceneX::registerKeywords()
{
    registerKeyword("name", nameKeyword);
    registerKeyword("select", selectionKeyword<&SceneX::select>);
    registerKeyword("selectToggle", selectionKeyword<&SceneX::toggleSelected>);
    registerKeyword("begin", beginKeyword);
    registerKeyword("end", endKeywordHandler);
    registerKeyword("delete", deleteKeyword);
    registerKeyword("query", queryKeyword);
    registerKeyword("dump", dumpKeyword);
    registerKeyword("?", queryKeyword);
}

// A part that fails does not stop the parts after it: the rest is still written and the -1 is kept
// for the end.
int SceneX::writeKeywords(SceneStream& stream)
{
    int result = writeQuotedNameLine(stream, "name", name_) == 0 ? 0 : -1;
    if (animGlobals_->isModified() && animGlobals_->writeObject(stream) != 0)
        result = -1;
    const int32_t order[] = {kKindCamera, kKindImageFile, kKindImageMap, kKindMaterial, kKindTextBlock, kKindObjectStyle,
                             kKindGroup, kKindObject, kKindLight, kKindProfile, kKindAnimTrack};
    // Unless writeAll is set, only children whose mark is nonzero are written, so the marks must
    // be up to date before this call; markUsed sets them.
    if (writeChildren(stream, order, sizeof order / sizeof order[0], &NamedObject::mark) != 0)
        result = -1;
    return result;
}

// The object-only form goes by the persistent byte instead of the mark, and leaves out the scene
// name, animation globals, cameras, groups, lights and tracks.
int SceneX::writeObjects(SceneStream& stream)
{
    const int32_t order[] = {kKindImageFile, kKindImageMap, kKindMaterial, kKindTextBlock,
                             kKindObjectStyle, kKindObject, kKindProfile};
    return writeChildren(stream, order, sizeof order / sizeof order[0], &NamedObject::persistent);
}

// The member pointer picks which flag byte decides. Each kind passed in must have a list, because
// the result of childList is used without a null test.
int SceneX::writeChildren(SceneStream& stream, const int32_t* kinds, size_t kindCount, uint8_t NamedObject::*byte)
{
    int result = 0;
    for (size_t k = 0; k < kindCount; ++k) {
        GrowArray<NamedObject*>& list = *childList(kinds[k]);
        if (kinds[k] == kKindGroup) {
            if (writeGroupsParentsFirst(stream, list, byte) != 0)
                result = -1;
            continue;
        }
        for (int32_t i = 0; i < list.count; ++i)
            if ((writeAll || list[i]->*byte) && list[i]->writeObject(stream) != 0)
                result = -1;
    }
    return result;
}

// A group's parent line names its parent, which the reader must already know:
// a group that is written sits behind every written group above it. Otherwise
// the list order is kept.
int SceneX::writeGroupsParentsFirst(SceneStream& stream, GrowArray<NamedObject*>& groups,
                                    uint8_t NamedObject::*byte)
{
    auto writes = [&](int32_t i) { return writeAll || groups[i]->*byte; };
    // Answers -1 for a parent that is not in the group list, such as the root, which ends the walk
    // upwards.
    auto indexOf = [&](const TransformNode* node) {
        for (int32_t i = 0; i < groups.count; ++i)
            if (groups[i] == node)
                return i;
        return -1;
    };
    GrowArray<uint8_t> written;
    written.setCount(groups.count);
    std::fill(written.begin(), written.end(), 0);
    GrowArray<int32_t> chain;
    int result = 0;
    for (int32_t i = 0; i < groups.count; ++i) {
        if (written[i] || !writes(i))
            continue;
        // The unwritten groups above this one, nearest first; a loop ends the walk.
        chain.setCount(0);
        // With the list C, B, A, where A is the parent of B and B of C, the first pass collects 0,
        // 1, 2 and writes them backwards as A, B, C. The later passes find B and A already
        // written.
        for (int32_t g = i; g >= 0 && !written[g] && writes(g); g = indexOf(asTransformNode(groups[g])->parent())) {
            if (std::find(chain.begin(), chain.end(), g) != chain.end())
                break;
            chain.append(g);
        }
        for (int32_t c = chain.count - 1; c >= 0; --c) {
            // Flagged before the write, so a group whose write fails is not tried again.
            written[chain[c]] = 1;
            if (groups[chain[c]]->writeObject(stream) != 0)
                result = -1;
        }
    }
    return result;
}
