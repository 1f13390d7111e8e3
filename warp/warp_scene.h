#pragma once
// The warp scene builder: turns a WarpUnit into the objects of a scene that
// show the warped layer, once per frame and per motion-blur sub-frame.
//
// The scene holds a hidden reference grid "WobbetRef" (the undeformed or
// displaced plane) and the warped grid "Wobbet" that is drawn, both PLANE
// primitives; their front and back materials "Wobbet_Material" and
// "Wobbet_BackMaterial"; the image maps of the layer media, named "|ExtMap"
// + part + the instance's serial number; at draft quality the baked textures
// that carry the line pattern and the colour map; and the optional shadow
// catcher "WobbetShad" with "WobbetShad_Material". Cameras and lights are the
// front end's.
//
// Every operation takes the scene to work in and the context of the document
// it builds in (warp_scene_context.h); with no scene given the context's
// current scene is used. Without a context the build works in the given
// scene alone: it switches no GL context and makes its grids itself.

#include <cstdint>

#include "foundation/vec.h"

class ObjectP;
class SceneX;
class SummedAreaTexture;
class TransformValue;
class WarpSceneContext;
class WarpUnit;

// The plane's cell step for a grid-detail choice (the whole part of
// DraftGeometryDivisions or BestGeometryDivisions): 1 to 10 from the table,
// anything else 10.
double gridStepForDetail(double choice);

// Builds or updates the warp scene for one frame; 0. -1 when there is no
// scene or a grid could not be made. A plane whose width or height is not
// above 0 is not drawn: the two grids are removed. Allocation failures throw.
int buildWarpScene(WarpUnit& unit, bool draft, int32_t serial, SceneX* scene = nullptr,
                   WarpSceneContext* context = nullptr);

// A new PLANE grid of the given extents and steps, its mesh made for the
// mode of the draft flag; none when the scene gained no object.
ObjectP* createWarpGrid(const char* name, double left, double right, double top, double bottom, bool draft,
                        double draftStep, double bestStep, SceneX* scene = nullptr,
                        WarpSceneContext* context = nullptr);

// Moves every vertex of the reference grid's mesh of the mode along z by
// amount x the texture's channel value at the vertex's texture coordinate,
// plus offset. 0; -1 when the mesh has not one texture coordinate per vertex.
int displaceGrid(ObjectP* referenceGrid, SummedAreaTexture& texture, double amount, double offset, int32_t channel,
                 bool draft);

// Draws the warped grid's two materials without highlights (shown false)
// or with the unit's shading again (shown true), for a draw that tells the
// highlights apart from the rest of the light.
void showWarpHighlights(const WarpUnit& unit, bool shown, SceneX* scene = nullptr,
                        WarpSceneContext* context = nullptr);

// Gives "Wobbet" the transform and answers the centre of its world box over
// the render mesh; (0, 0, 0), changing nothing, without it.
Vec3 warpObjectCenter(const TransformValue& transform, SceneX* scene = nullptr, WarpSceneContext* context = nullptr);
