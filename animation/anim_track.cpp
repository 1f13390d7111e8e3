#include "animation/anim_track.h"

#include "foundation/keyword_object.h"

AnimTrack::AnimTrack(SceneX* scene, const char* name, int32_t trackType)
    : NamedObject(scene, kKindAnimTrack, name)
{
    associatedObjects_.step = 10;
    registerKeywords();
    trackType_ = trackType;
}

AnimTrack::~AnimTrack() = default;

Registry* AnimTrack::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimTrack::registerKeywords()
{
    trackType_ = 0;
    vis_ = 0;
    solo_ = 1;
    lock_ = 1;
    NamedObject::registerKeywords();
    registerKeyword("end", endKeywordHandler);
}
