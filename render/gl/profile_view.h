#pragma once
// The profile editor view: the bevel profiles of the set-up editor's current
// object style drawn flat in the camera's x-y plane, lighting off, with the
// profile edit tool's state: the curve points, the material boundaries and
// the material icons of every interval, the front and back face materials,
// and what a press in progress has picked.
//
// View units: the profile box spans x from -33 to 0 and y from 0 (front) to
// 100 (back). The outside (perimeter) profile is drawn mirrored, a profile
// point (x, y) at (-x - 33, y); the holes profile as it is. Markers and icons
// are sized in pixels: s, one pixel in view units, scales them.

#include <cstdint>

#include "foundation/vec.h"

class CameraBase;
class ProfileBase;
class ProfileViewState;
class SceneX;
struct GLRenderOptions;

// Style flags of one profile's drawing.
enum ProfileDrawFlags : uint32_t {
    kProfileOutsideList = 1,  // the markers belong to the outside side
    kProfileNotMirrored = 2,  // the holes side
    kProfileFullColor = 4,
    kProfileDashed = 8,
};

// Draws the view: the clear, then with a style bound to the tool the labels,
// box lines, both profiles and the tool's selection. 0.
int drawProfileViewGL(SceneX* scene, CameraBase* camera, ProfileViewState* tool, GLRenderOptions& options);
void drawProfileOutlineGL(ProfileBase* profile, ProfileViewState* tool, uint32_t styleFlags,
                          const GLRenderOptions& options);
void drawProfileMarkersGL(ProfileBase* profile, ProfileViewState* tool, double s, uint32_t styleFlags);
// type 0 fixed, 1 movable, 2 off its piece (pink).
void drawBoundaryMarkerGL(const Vec2& point, const Vec2& direction, double s, int32_t type, uint32_t styleFlags);
void drawPieceStartMarkerGL(const Vec2& point, const Vec2& direction, double s, uint32_t styleFlags);
// The icon of a material index with its lower left corner at the position;
// a highlight mode of 1 or more also marks what the tool's press picked.
void drawMaterialIconGL(ProfileBase* profile, ProfileViewState* tool, const Vec2& position, int32_t material,
                        int32_t highlight, double s, uint32_t styleFlags);
void drawSelectedIconGL(ProfileBase* profile, ProfileViewState* tool, double s);
