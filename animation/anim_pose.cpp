/*
 * Reads, writes and copies a pose, leaving its placement over time to evaluate and applyAtTime.
 * Keyword lines arrive through handlers that turn the generic object back into a pose, and a begin
 * line hands its nested block to the settings, action or vis member. Both full copies go through
 * copyWhole, which varies only in whether groups and caches are bound by name or share the
 * source's references. assign and copyContents check the segment kind first and set modified
 * afterwards, so that the next evaluate rebuilds the arrangement.
 */
#include "animation/anim_pose.h"

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "scene/transform_node.h"

#include <cstring>

namespace {

AnimPose& pose(KeywordObject* object)
{
    return anim::on<AnimPose>(object);
}

// Minima x, y, z, then maxima x, y, z; stored only when all six were read.
int startBoundsKeyword(SceneStream& stream, KeywordObject* object)
{
    double v[6];
    for (double& x : v)
        if (stream.readDouble(&x) != 0)
            return 0;
    double* b = pose(object).startBounds;
    for (int axis = 0; axis < 3; ++axis) {
        b[2 * axis] = v[axis];
        b[2 * axis + 1] = v[3 + axis];
    }
    return 0;
}

// The pose's own nested records.
KeywordObject* poseRecord(AnimTrackSegment& segment, const char* tag)
{
    AnimPose& p = static_cast<AnimPose&>(segment);
    if (std::strcmp(tag, "AnimPoseSettings") == 0)
        return &p.settings;
    if (std::strcmp(tag, "AnimPathAction") == 0)
        return &p.action;
    if (std::strcmp(tag, "AnimVis") == 0)
        return &p.vis;
    return nullptr;
}

int poseBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    return pose(object).beginNested(stream, poseRecord);
}

}  // namespace

AnimPose::AnimPose(SceneX* scene, AnimTrack* track) : AnimTrackSegment(scene, track)
{
    registerKeywords();
}

AnimPose::~AnimPose() = default;

Registry* AnimPose::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimPose::registerKeywords()
{
    // Members are reset together with the registration. startBounds is not among them and keeps
    // its initialiser's inverted range, minimum 1e20 and maximum -1e20.
    startCenter = Vec3::zero();
    vis.setDefaults();
    settings.setDefaults();
    action.setDefaults();
    registerBaseKeywords();
    registerKeyword("startCenter", anim::vec3Keyword<AnimPose, &AnimPose::startCenter>);
    registerKeyword("startBounds", startBoundsKeyword);
    registerKeyword("begin", poseBeginKeyword);
}

int AnimPose::writeKeywords(SceneStream& stream)
{
    // Later lines are still tried after a failed one; the failures are gathered and become a
    // single -1 at the end.
    int bad = AnimTrackSegment::writeKeywords(stream);
    bad |= writeFormattedLine(stream, "startCenter %f %f %f\n", startCenter.x, startCenter.y, startCenter.z);
    const double* b = startBounds;
    bad |= writeFormattedLine(stream, "startBounds %f %f %f  %f %f %f\n", b[0], b[2], b[4], b[1], b[3], b[5]);
    bad |= settings.writeObject(stream);
    bad |= action.writeObject(stream);
    bad |= vis.writeObject(stream);
    return bad ? -1 : 0;
}

void AnimPose::copyPoseData(const AnimPose& source)
{
    if (this == &source)
        return;
    stateBytes[0] = source.stateBytes[0];
    stateBytes[1] = source.stateBytes[1];
    startCenter = source.startCenter;
    std::memcpy(startBounds, source.startBounds, sizeof startBounds);
    // Not a plain copy: a seed of 0 becomes a clock seed, so the copy can shuffle differently from
    // its source.
    settings.assign(source.settings);
    action.copyFrom(source.action);
    vis.assign(source.vis);
    setDescription(source.description());
}

void AnimPose::copyGroups(const AnimPose& source, bool underSourceName)
{
    // Dropping comes first, so a pose passed as its own source would lose its groups; both callers
    // rule that out beforehand.
    dropGroups();
    for (AnimGroup* g : source.groups()) {
        TransformNode* node = underSourceName ? g->groupNode() : nullptr;
        addGroup(node ? node->name() : nullptr)->assign(*g);
    }
}

void AnimPose::copyCaches(const AnimPose& source, bool sharing)
{
    dropCaches();
    for (AnimElementCache* c : source.elementCaches()) {
        AnimElementCache* copy = addElementCache();
        if (sharing)
            copy->copySharing(*c);
        else
            copy->copyFrom(*c);
    }
}

void AnimPose::copyWhole(const AnimPose& source, bool sharing)
{
    if (this == &source)
        return;
    copyFrames(source);
    copyPoseData(source);
    copyGroups(source, !sharing);
    copyCaches(source, sharing);
}

void AnimPose::copyFrom(const AnimPose& source)
{
    copyWhole(source, false);
}

void AnimPose::copyShared(const AnimPose& source)
{
    copyWhole(source, true);
}

int AnimPose::assign(int32_t mode, AnimTrackSegment& source)
{
    if (source.segmentKind() != kPose)
        return -1;
    if (&source == this)
        return 0;
    AnimPose& from = static_cast<AnimPose&>(source);
    if (mode == 1)
        copyShared(from);
    else
        copyFrom(from);
    modified = 1;
    return 0;
}

int AnimPose::copyContents(AnimTrackSegment& source)
{
    if (source.segmentKind() != kPose)
        return -1;
    if (&source == this)
        return 0;
    AnimPose& from = static_cast<AnimPose&>(source);
    copyPoseData(from);
    // Must follow copyPoseData, which has just brought over the source's state bytes.
    stateBytes[0] = stateBytes[1] = 0;
    copyGroups(from, false);
    copyCaches(from, true);
    modified = 1;
    return 0;
}

