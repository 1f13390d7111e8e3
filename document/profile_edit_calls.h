#pragma once
// What the document's selection commands ask of the set-up editor's profile
// edit tool: they bind it to an object style and give a material to a slot
// of the bound style, so that the tool's own records of the style follow.
// The profile view draws the same tool through ProfileViewState.

#include <cstdint>

#include "render/gl/profile_view_state.h"

class ObjectXStyle;

class ProfileEditCalls : public ProfileViewState {
public:
    // Binds the style (nothing for none).
    virtual void setObjectStyle(ObjectXStyle* style) = 0;
    // Gives the named material to a slot of the bound style: 0, or -1
    // without a style.
    virtual int setMaterial(int32_t index, const char* name) = 0;

protected:
    ~ProfileEditCalls() = default;
};
