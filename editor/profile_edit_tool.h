#pragma once
// ProfileEditTool edits which material covers which part of an extruded
// object's bevel: the front and back face materials of an object style and
// the material intervals along every piece of its perimeter and hole bevel
// profiles. It works in the profile view, seen through the camera
// "profile_cam", where the hole profile is shown as it is and the perimeter
// profile mirrored to the left of it (a profile point (x, y) is shown at
// (-x - 33, y)); the front and back face markers sit at x = -16.5 below and
// above the profiles.
//
// Mode 0 edits boundaries: a press near a boundary moves it, a press
// elsewhere on a piece adds one there, a boundary dragged off its piece is
// removed. Mode 1 gives the current material to the interval or face marker
// under the press. Every change opens one undo step for the styles of the
// selected objects; an edit that the interval rules refuse takes it back.
//
// The tool is also the editor's record of the current object style: the
// selection commands bind it and the profile view draws from its state.

#include <cstdint>

#include "editor/view_bounds.h"
#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "document/profile_edit_calls.h"

class CameraBase;
class CompositeCurve2;
class ObjectXStyle;
class OutlineMesh2;
class ProfileBase;
struct PieceIntervals;

// The parameters of the points of one profile piece's curve.
struct IndexPairList {
    GrowArray<double> parameters{0, 10};
    int32_t piece = -1;
};

// The flags, sides, markers and the state the profile view draws come from
// ProfileViewState, through the document's ProfileEditCalls.
class ProfileEditTool final : public ProfileEditCalls {
public:
    enum Mode : int32_t { kBoundaries = 0, kMaterials = 1, kNothing = 2 };
    enum PressState : int32_t { kIdle = 0, kNewBoundary = 1, kMovingBoundary = 2 };
    static constexpr int32_t kNoMaterial = -2;

    ProfileEditTool(CameraBase* camera, const ViewBounds& bounds);
    ~ProfileEditTool();
    ProfileEditTool(const ProfileEditTool&) = delete;
    ProfileEditTool& operator=(const ProfileEditTool&) = delete;

    // Binds the style (nothing for none), brings its profiles' outlines up
    // to date and rebuilds the point lists of their pieces.
    void setObjectStyle(ObjectXStyle* style) override;
    ObjectXStyle* objectStyle() const override { return style_; }
    // Slot index of the bound style's front material list: 0, or -1 without a style.
    int setMaterial(int32_t index, const char* name) override;
    // The intervals of a perimeter or hole piece; null without a style or entry.
    PieceIntervals* pieceIntervals(bool perimeter, int32_t piece) const override;
    // Modes 0 to 2; the pick state is cleared.
    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }
    // Stored when it is a slot of the style's material list.
    void setCurrentMaterial(int32_t index);
    int32_t currentMaterial() const override { return currentMaterial_; }
    // Fits the camera to the two profiles.
    void fitView();

    void mouseDown(double x, double y, bool shift);
    void drag(double x, double y);
    void mouseUp();
    // What the last press changed: piece -1 and part 0 for nothing; else the
    // piece and 1 front, 2 back, 4 perimeter or 8 hole.
    void editedPart(int32_t* piece, int32_t* part) const;

    // View position of a pixel.
    Vec2 screenToProfile(double x, double y) const;

    // ---- state the profile view draws from ----
    CameraBase* camera() const { return camera_; }
    const GrowArray<double>* pointParameters(bool perimeter, int32_t piece) const override;
    int32_t pickedSide() const override { return pickedSide_; }
    int32_t pickedPiece() const override { return pickedPiece_; }
    int32_t pickedInterval() const override { return pickedInterval_; }
    int32_t pickedMarker() const override { return pickedMarker_; }
    int32_t pressState() const { return pressState_; }
    double currentParameter() const override { return currentParameter_; }
    double boundaryParameter() const override { return startParameter_; }
    Vec2 highlightPoint() const override { return highlight_; }
    Vec2 highlightDirection() const override { return highlightDirection_; }

private:
    // The profile of a side and its outline at the tool's tolerance; null when none.
    ProfileBase* profileOf(int32_t side) const;
    const CompositeCurve2* curveOf(int32_t side, int32_t piece) const;
    OutlineMesh2* outlineOf(int32_t side) const;
    // The hole side takes no part while its intervals follow the perimeter's.
    bool sideEditable(int32_t side) const;
    // A profile point in view coordinates and back (the perimeter mirrored).
    static Vec2 toView(int32_t side, const Vec2& p);
    // The curve point (and unit direction) at a parameter, in view coordinates.
    Vec2 curvePoint(int32_t side, int32_t piece, double u, Vec2* direction) const;
    void clearPick();
    void pickBoundary(double x, double y);
    void pickMarker(double x, double y);
    void dragBoundary();
    // One undo step for the styles of the selected objects (the bound one
    // always among them), once per press.
    void recordUndo();
    // Takes back the step this press recorded.
    void undoRecorded();
    void rebuildPointLists();

    CameraBase* camera_;
    ViewBounds bounds_;
    double viewWidth_;
    double viewHeight_;
    ObjectXStyle* style_ = nullptr;
    int32_t mode_ = kBoundaries;
    GrowArray<IndexPairList> perimPoints_{0, 10};
    GrowArray<IndexPairList> holePoints_{0, 10};

    // ---- the press in progress ----
    double unitsPerPixel_ = 1.0;
    double pressX_ = 0.0, pressY_ = 0.0;
    Vec2 pressPoint_{0.0, 0.0};
    int32_t pickedSide_ = kNoSide;
    int32_t pickedPiece_ = -1;
    int32_t pickedInterval_ = -1;
    int32_t pickedMarker_ = kNoMarker;
    double startParameter_ = -1.0;    // where the moved boundary stands now
    double pressParameter_ = -1.0;    // where it stood at the press
    double currentParameter_ = -1.0;
    double lastParameterOnPiece_ = -1.0;
    Vec2 highlight_{0.0, 0.0};
    Vec2 highlightDirection_{0.0, 1.0};
    int32_t pressState_ = kIdle;
    int32_t currentMaterial_ = 0;
    uint8_t recorded_ = 0;
    uint8_t moved_ = 0;
    uint8_t pressed_ = 0;
    int32_t editedPiece_ = -1;
    int32_t editedPart_ = 0;
};
