#pragma once
// The document's side of the warp scene builder: the current document's
// current scene, its view's offscreen context and its object commands.

#include "warp/warp_scene_context.h"

// Answers for whichever document is current when it is asked.
WarpSceneContext& documentWarpContext();
