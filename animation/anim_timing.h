#pragma once
// Arithmetic the poses and transitions share when they play: the progress
// inside a window given in percent, the fade written into an element's
// objects, the frame rate the title actions count seconds by, and the empty
// group list that detaches every element from its group node.

#include "foundation/grow_array.h"
#include "geometry/transform_value.h"

class AnimElementCache;
class AnimGroup;
class SceneX;

namespace anim {

// 0 up to a percent, 1 from b percent, linear between.
double windowProgress(double t, double a, double b);

// The fade value v for the element's 3D objects: a group's 3D children, or
// the cache's object. Cameras and other nodes get none.
void setElementFade(const AnimElementCache& cache, double v);

// The scene's frames per second, 30 when it has none or it is not a
// positive, finite number.
double framesPerSecond(SceneX* scene);

// Mode 0 adds m's translate and rotate to l's; mode 1 turns l by m's matrix
// keeping l's origin and the sum of the translates; any other mode leaves l.
void combineAction(TransformValue& l, const TransformValue& m, int32_t mode);

// An empty group list: attaching the elements with it detaches them all.
const GrowArray<AnimGroup*>& noGroups();

}  // namespace anim
