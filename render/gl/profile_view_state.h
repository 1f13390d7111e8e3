#pragma once
// ProfileViewState: the state of the profile edit tool that the profile view
// draws. The set-up editor's ProfileEditTool implements it.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"

class ObjectXStyle;
struct PieceIntervals;

class ProfileViewState {
public:
    // The display and press flags.
    enum : uint32_t {
        kSnapToPoints = 1,  // snap to the curve points, which are shown
        kShowIntervals = 2,
        kBoundaryLeft = 4,  // the dragged boundary has left its interval
        kMaterialsPress = 8,
    };
    enum Side : int32_t { kPerimeter = 0, kHole = 1, kNoSide = 2 };
    enum Marker : int32_t { kNoMarker = 0, kFrontMarker = 1, kBackMarker = 2, kIntervalMarker = 3 };
    static constexpr double kOutlineTolerance = 0.5;
    // Where the mirrored perimeter profile and the face markers sit.
    static constexpr double kMirrorOffset = 33.0;
    static constexpr double kMarkerX = -16.5;

    uint32_t flags = kSnapToPoints | kShowIntervals;

    virtual ObjectXStyle* objectStyle() const = 0;
    // The intervals of a perimeter or hole piece; null without a style or entry.
    virtual PieceIntervals* pieceIntervals(bool perimeter, int32_t piece) const = 0;
    // The curve-point parameters of a piece (boundaries there are fixed); null for none.
    virtual const GrowArray<double>* pointParameters(bool perimeter, int32_t piece) const = 0;
    virtual int32_t pickedSide() const = 0;
    virtual int32_t pickedPiece() const = 0;
    virtual int32_t pickedInterval() const = 0;
    virtual int32_t pickedMarker() const = 0;
    virtual int32_t currentMaterial() const = 0;
    virtual double currentParameter() const = 0;
    // Where the boundary a press moves stands now.
    virtual double boundaryParameter() const = 0;
    // In view coordinates (the perimeter side already mirrored).
    virtual Vec2 highlightPoint() const = 0;
    virtual Vec2 highlightDirection() const = 0;

protected:
    ~ProfileViewState() = default;
};
