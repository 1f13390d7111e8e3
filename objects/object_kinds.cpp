#include "objects/object_kinds.h"

#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/child_factory.h"

namespace {

// A character profile of no block yet, character 0.
NamedObject* createProfileT(SceneX* scene, const char* name)
{
    return new ProfileT(scene, name, nullptr, 0);
}

// A style with all four parts on.
NamedObject* createObjectXStyle(SceneX* scene, const char* name)
{
    return new ObjectXStyle(scene, name, ObjectXStyle::kAllParts);
}

// The classes made from their scene and default name alone.
template <class T>
NamedObject* createChild(SceneX* scene, const char* name)
{
    return new T(scene, name);
}

}  // namespace

void registerObjectKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setSceneChildCreator("TextBlock", createChild<TextBlock>);
    setSceneChildCreator("ObjectX", createObjectX);
    setSceneChildCreator("ObjectP", createObjectP);
    setSceneChildCreator("ProfileI", createChild<ProfileI>);
    setSceneChildCreator("ProfileM", createChild<ProfileM>);
    setSceneChildCreator("ProfileL", createChild<ProfileL>);
    setSceneChildCreator("ProfileT", createProfileT);
    setSceneChildCreator("ObjectXStyle", createObjectXStyle);
}
