/*
 * Turns mouse presses in the profile view into edits of a style's material intervals and face
 * materials. mouseDown fixes the pixel scale and makes the first pick, drag picks again and slides
 * a held boundary live, and mouseUp commits what the pick state then describes. Picks and edits
 * share the side, piece, interval and parameter members, with -1 standing for no parameter. Edits
 * call recordUndo before they touch the style, and one that is refused goes back through
 * undoRecorded, which also rebinds the style.
 */
#include "editor/profile_edit_tool.h"

#include "objects/composite_curve2.h"
#include "objects/object_base.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"

#include <cmath>
#include <limits>

namespace {

// Pick distances in pixels.
constexpr double kPieceReach = 30.0;
// Used for grabbing boundaries, for markers and for snapping to curve points. The snapping call
// gets it multiplied by the units per pixel, the other tests divide their distance instead.
constexpr double kPointReach = 5.0;
// Interval markers stand this far off their piece; the highlight of a face
// marker this far left of and below the pointer.
constexpr double kMarkerOffset = 9.5;
constexpr double kHighlightOffset = 6.5;

double distance(const Vec2& a, const Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// The view size is taken once, here, so a tool keeps the pixel mapping of the bounds it was built
// with.
ProfileEditTool::ProfileEditTool(CameraBase* camera, const ViewBounds& bounds)
    : camera_(camera),
      bounds_(bounds),
      viewWidth_(double(bounds.right) - double(bounds.left)),
      viewHeight_(double(bounds.top) - double(bounds.bottom))
{
}

ProfileEditTool::~ProfileEditTool() = default;

// ---------------------------------------------------------------------------
// The bound style

void ProfileEditTool::setObjectStyle(ObjectXStyle* style)
{
    // A null style leaves the earlier binding and its point lists in place.
    if (!style)
        return;
    style_ = style;
    // The same tolerance and angle as in outlineOf, so picking measures against outlines built to
    // the same settings.
    if (camera_)
        style->refreshOutlines(kOutlineTolerance, ObjectBase::defaultHardShadingAngle());
    rebuildPointLists();
}

void ProfileEditTool::rebuildPointLists()
{
    for (int32_t side = kPerimeter; side <= kHole; ++side) {
        GrowArray<IndexPairList>& lists = side == kPerimeter ? perimPoints_ : holePoints_;
        // Emptied before the profile is looked up, so a side without curves does not keep the
        // points of the style bound before.
        lists.setCount(0);
        ProfileBase* profile = profileOf(side);
        InputProfile2* curves = profile ? profile->curveSet() : nullptr;
        if (!curves)
            continue;
        // One entry per outline, empty or not: pointParameters uses the piece number directly as
        // the index.
        lists.setCount(curves->outlineCount());
        for (int32_t piece = 0; piece < curves->outlineCount(); ++piece) {
            lists[piece].piece = piece;
            lists[piece].parameters.setCount(0);
            curves->outlines[piece].collectPointParameters(lists[piece].parameters);
        }
    }
}

int ProfileEditTool::setMaterial(int32_t index, const char* name)
{
    if (!style_)
        return -1;
    style_->setMaterial(index, name, true);
    return 0;
}

// Edits fetch this pointer again after recordUndo instead of keeping the one they had. Do the same
// in new code.
PieceIntervals* ProfileEditTool::pieceIntervals(bool perimeter, int32_t piece) const
{
    if (!style_)
        return nullptr;
    return perimeter ? style_->perimProperty(piece) : style_->holeProperty(piece);
}

const GrowArray<double>* ProfileEditTool::pointParameters(bool perimeter, int32_t piece) const
{
    const GrowArray<IndexPairList>& lists = perimeter ? perimPoints_ : holePoints_;
    return piece >= 0 && piece < lists.count ? &lists[piece].parameters : nullptr;
}

void ProfileEditTool::setMode(int32_t mode)
{
    // A mode out of range leaves the mode as it was, but the pick is cleared either way.
    if (mode >= kBoundaries && mode <= kNothing)
        mode_ = mode;
    clearPick();
}

void ProfileEditTool::setCurrentMaterial(int32_t index)
{
    // Only this setter checks the range. dragBoundary also writes currentMaterial_, straight from
    // an interval, so negative values can appear and mouseUp tests for them.
    if (style_ && index >= 0 && index < style_->materialCount(true))
        currentMaterial_ = index;
}

void ProfileEditTool::fitView()
{
    if (!camera_ || !style_)
        return;
    Box3 box;
    for (int32_t side = kPerimeter; side <= kHole; ++side) {
        ProfileBase* profile = profileOf(side);
        if (!profile)
            continue;
        OutlineBounds b;
        profile->outlineBounds(&b);
        // A minimum above the maximum marks an empty range. Including it would stretch the box to
        // meaningless limits.
        if (b.x.min > b.x.max || b.y.min > b.y.max)
            continue;
        // Mirroring swaps the ends: with the offset of 33, a perimeter from x = 0 to 10 covers -33
        // down to -43. Including both ends makes their order irrelevant.
        for (double x : {b.x.min, b.x.max})
            box.x.include(side == kPerimeter ? -x - kMirrorOffset : x);
        box.y.include(b.y.min);
        box.y.include(b.y.max);
    }
    // Neither side had an outline, so the camera stays where it is.
    if (box.x.min > box.x.max)
        return;
    box.z.include(0.0);
    GrowArray<Vec3> corners;
    for (double x : {box.x.min, box.x.max})
        for (double y : {box.y.min, box.y.max})
            corners.append(Vec3(x, y, 0.0));
    camera_->fitToObjects(box, corners, 0.2);
}

// ---------------------------------------------------------------------------
// Geometry of the two sides

ProfileBase* ProfileEditTool::profileOf(int32_t side) const
{
    if (!style_)
        return nullptr;
    // Any side but kPerimeter is read as the hole. Callers must rule out kNoSide first.
    return side == kPerimeter ? style_->perimProfile() : style_->holeProfile();
}

const CompositeCurve2* ProfileEditTool::curveOf(int32_t side, int32_t piece) const
{
    ProfileBase* profile = profileOf(side);
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    return curves && piece >= 0 && piece < curves->outlineCount() ? &curves->outlines[piece] : nullptr;
}

// The callers here only borrow the mesh and do not delete it.
OutlineMesh2* ProfileEditTool::outlineOf(int32_t side) const
{
    ProfileBase* profile = profileOf(side);
    return profile ? profile->buildOutline(kOutlineTolerance, ObjectBase::defaultHardShadingAngle()) : nullptr;
}

bool ProfileEditTool::sideEditable(int32_t side) const
{
    return side == kPerimeter || (style_ && !style_->trackProperties());
}

Vec2 ProfileEditTool::toView(int32_t side, const Vec2& p)
{
    // The mirroring is its own inverse, so the same call takes a view point back to the profile: x
    // = 12 goes to -45, and -45 goes back to 12.
    return side == kPerimeter ? Vec2{-p.x - kMirrorOffset, p.y} : p;
}

Vec2 ProfileEditTool::curvePoint(int32_t side, int32_t piece, double u, Vec2* direction) const
{
    const CompositeCurve2* curve = curveOf(side, piece);
    Vec2 d{0.0, 0.0};
    Vec2 p = curve ? curve->evaluate(u, &d) : Vec2{0.0, 0.0};
    // A direction has no position, so only its x sign flips and the mirror offset is left out.
    // Without a curve the direction is the zero vector.
    if (direction)
        *direction = side == kPerimeter ? Vec2{-d.x, d.y} : d;
    return toView(side, p);
}

Vec2 ProfileEditTool::screenToProfile(double x, double y) const
{
    // Without a camera or with an empty view the result is the origin, which callers can't tell
    // from a real point. mouseDown therefore tests the same conditions itself.
    if (!camera_ || viewWidth_ == 0.0 || viewHeight_ == 0.0)
        return Vec2{0.0, 0.0};
    double left, right, bottom, top;
    camera_->orthoExtents(&left, &right, &bottom, &top);
    const double o = camera_->orthoWidth();
    const Vec3& t = camera_->target();
    // Pixels become a fraction of the view, then units. With 400 pixels across, an ortho width of
    // 200, left at -100 and the target at x = 0, pixel 100 gives 50 - 100 = -50. The visible
    // height is the ortho width divided by the aspect.
    return Vec2{x / viewWidth_ * o + t.x + left, top + t.y - y / viewHeight_ * o / camera_->aspect()};
}

// ---------------------------------------------------------------------------
// Picking

void ProfileEditTool::clearPick()
{
    // Parameters are tested with >= 0, so -1 reads as "not on a piece". The current material and
    // the highlight are kept.
    startParameter_ = pressParameter_ = currentParameter_ = lastParameterOnPiece_ = -1.0;
    pickedPiece_ = pickedInterval_ = -1;
    pickedSide_ = kNoSide;
    pickedMarker_ = kNoMarker;
    pressState_ = kIdle;
}

// Finds the nearest piece, decides on the first pick of a press whether it grabs a boundary or
// starts a new one, then works out the parameter under the pointer. Drags call it again with that
// decision already made in pressState_.
void ProfileEditTool::pickBoundary(double x, double y)
{
    const Vec2 q = screenToProfile(x, y);
    const bool moving = pressState_ == kMovingBoundary;
    double best = std::numeric_limits<double>::infinity();
    int32_t bestSide = -1, bestPiece = -1;
    for (int32_t side = kPerimeter; side <= kHole; ++side) {
        // A boundary being moved stays on its own piece.
        if (!sideEditable(side) || (moving && side != pickedSide_))
            continue;
        OutlineMesh2* outline = outlineOf(side);
        if (!outline)
            continue;
        // Each side is measured in its own profile coordinates. Mirroring keeps lengths, so the
        // distances of the two sides can be compared directly.
        const Vec2 local = toView(side, q);
        for (int32_t piece = 0; piece < outline->polygonCount(); ++piece) {
            if (moving && piece != pickedPiece_)
                continue;
            Vec2 point, normal;
            if (outline->closestPoint(piece, local, &point, &normal) != 0)
                continue;
            const double d = distance(point, local);
            // On equal distances the first piece found stays, so the perimeter goes before the
            // hole and lower piece numbers before higher ones.
            if (d < best) {
                best = d;
                bestSide = side;
                bestPiece = piece;
            }
        }
    }
    // Scaled to pixels, so the reach is the same at any zoom: at 0.5 units per pixel, 12 units are
    // 24 pixels and still within 30.
    if (bestSide < 0 || best / unitsPerPixel_ > kPieceReach) {
        // The picked side and piece stay as they were. A boundary dragged out of reach needs them
        // so that mouseUp can find and remove it.
        currentParameter_ = -1.0;
        // A press in empty space also starts a new boundary. If the drag then reaches a piece,
        // releasing there adds it.
        if (pressState_ == kIdle)
            pressState_ = kNewBoundary;
        highlight_ = q;
        highlightDirection_ = Vec2{1.0, 0.0};
        return;
    }
    pickedSide_ = bestSide;
    pickedPiece_ = bestPiece;
    // True only for the first pick of a press. Later picks skip the search, so a new boundary
    // dragged across an old one does not grab it.
    if (pressState_ == kIdle) {
        pressState_ = kNewBoundary;
        if (const PieceIntervals* entry = pieceIntervals(bestSide == kPerimeter, bestPiece)) {
            // Only ends shared by two intervals are boundaries, so the last interval's end is left
            // out: three intervals give k = 0 and 1. The first one in reach is taken, even if a
            // later one is nearer.
            for (int32_t k = 0; k + 1 < entry->intervals.count; ++k) {
                const double b = entry->intervals[k].end;
                if (distance(curvePoint(bestSide, bestPiece, b, nullptr), q) / unitsPerPixel_ <= kPointReach) {
                    pressState_ = kMovingBoundary;
                    startParameter_ = pressParameter_ = b;
                    // The interval after the boundary is the one reported as picked.
                    pickedInterval_ = k + 1;
                    break;
                }
            }
        }
    }
    const Vec2 local = toView(bestSide, q);
    double u = -1.0;
    Vec2 snapped = local;
    const CompositeCurve2* curve = curveOf(bestSide, bestPiece);
    // Snapping to a curve point is tried first. When it is off or finds nothing, the parameter
    // nearest to the pointer on the outline is used.
    if (!((flags & kSnapToPoints) && curve &&
          curve->findPointParameter(&snapped, kPointReach * unitsPerPixel_, &u))) {
        if (outlineOf(bestSide)->closestParameter(bestPiece, local, &u) != 0)
            u = -1.0;
    }
    currentParameter_ = u;
    // If no parameter was found, the highlight and the last good parameter stay as they were.
    if (u >= 0.0) {
        lastParameterOnPiece_ = u;
        highlight_ = curvePoint(bestSide, bestPiece, u, &highlightDirection_);
    }
}

// Starts from nothing on each call, so the marker under the pointer at the last move counts, not
// the one that was pressed.
void ProfileEditTool::pickMarker(double x, double y)
{
    const Vec2 q = screenToProfile(x, y);
    const double u = unitsPerPixel_;
    pickedMarker_ = kNoMarker;
    pickedSide_ = kNoSide;
    pickedPiece_ = pickedInterval_ = -1;
    for (int32_t side = kPerimeter; side <= kHole; ++side) {
        if (!sideEditable(side))
            continue;
        ProfileBase* profile = profileOf(side);
        InputProfile2* curves = profile ? profile->curveSet() : nullptr;
        for (int32_t piece = 0; curves && piece < curves->outlineCount(); ++piece) {
            const PieceIntervals* entry = pieceIntervals(side == kPerimeter, piece);
            for (int32_t k = 0; entry && k < entry->intervals.count; ++k) {
                const MtlInterval& interval = entry->intervals[k];
                Vec2 d;
                // The marker belongs to the middle of the interval's parameter range: 0.2 to 0.6
                // gives 0.4.
                const Vec2 p = curvePoint(side, piece, (interval.start + interval.end) * 0.5, &d);
                // The offset is in pixels, so markers keep their distance on screen at any zoom:
                // at 0.5 units per pixel, 9.5 pixels are 4.75 units.
                const Vec2 marker{p.x - d.x * kMarkerOffset * u, p.y - d.y * kMarkerOffset * u};
                // The last marker in reach wins.
                if (distance(marker, q) / u <= kPointReach) {
                    pickedMarker_ = kIntervalMarker;
                    pickedSide_ = side;
                    pickedPiece_ = piece;
                    pickedInterval_ = k;
                    highlight_ = marker;
                }
            }
        }
    }
    // Interval markers go before face markers, which are tested only when no interval was hit.
    if (pickedMarker_ == kIntervalMarker)
        return;
    // At 0.5 units per pixel the front marker is centred at y = -4.75 and the back one at 104.75.
    if (distance(Vec2{kMarkerX, -kMarkerOffset * u}, q) / u <= kPointReach)
        pickedMarker_ = kFrontMarker;
    else if (distance(Vec2{kMarkerX, 100.0 + kMarkerOffset * u}, q) / u <= kPointReach)
        pickedMarker_ = kBackMarker;
    // Set even when no marker was hit, so the highlight point follows the pointer.
    highlight_ = Vec2{q.x - kHighlightOffset * u, q.y - kHighlightOffset * u};
}

// ---------------------------------------------------------------------------
// Press, drag and release

void ProfileEditTool::mouseDown(double x, double y, bool)
{
    if (!style_ || !camera_ || viewWidth_ == 0.0 || viewHeight_ == 0.0)
        return;
    pressX_ = x;
    pressY_ = y;
    pressPoint_ = screenToProfile(x, y);
    // Must be set before any pick, since the picks divide by it. It holds for the whole press.
    unitsPerPixel_ = camera_->orthoWidth() / viewWidth_;
    // Written as a negation so that NaN is turned away along with zero and negative scales. The
    // return comes before pressed_ is set, so no press starts.
    if (!(unitsPerPixel_ > 0.0) || !std::isfinite(unitsPerPixel_))
        return;
    // Also puts pressState_ back to kIdle, without which pickBoundary would not look for a
    // boundary to grab.
    clearPick();
    recorded_ = moved_ = 0;
    editedPiece_ = -1;
    editedPart_ = 0;
    pressed_ = 1;
    if (mode_ == kBoundaries) {
        pickBoundary(x, y);
    } else if (mode_ == kMaterials) {
        flags |= kMaterialsPress;
        pickMarker(x, y);
    }
}

void ProfileEditTool::drag(double x, double y)
{
    if (!style_ || !pressed_)
        return;
    if (x != pressX_ || y != pressY_)
        moved_ = 1;
    if (mode_ == kMaterials) {
        pickMarker(x, y);
    } else if (mode_ == kBoundaries) {
        pickBoundary(x, y);
        // Only a grabbed boundary changes the style during the drag. A new one is inserted at the
        // release.
        if (pressState_ == kMovingBoundary)
            dragBoundary();
    }
}

void ProfileEditTool::dragBoundary()
{
    PieceIntervals* entry = pieceIntervals(pickedSide_ == kPerimeter, pickedPiece_);
    // The boundary is found by its parameter, not by a stored index, so startParameter_ has to
    // follow each move.
    const int32_t i = entry ? entry->findBoundary(startParameter_) : -1;
    if (i < 0)
        return;
    const double p = currentParameter_;
    // The boundary may go anywhere strictly between its outer neighbours. With intervals 0 to 0.4
    // and 0.4 to 1, it can take values between 0 and 1 but neither end.
    if (p > entry->intervals[i].start && p < entry->intervals[i + 1].end) {
        // The step is opened at the first real move, so the state before the whole drag is what
        // undo brings back.
        if (!recorded_) {
            recordUndo();
            entry = pieceIntervals(pickedSide_ == kPerimeter, pickedPiece_);
        }
        double value = p;
        if (entry->isValidBoundary(i, &value))
            entry->moveBoundary(i, value, -1);
        // Read back from the interval, so it is right whether the move was accepted or refused.
        startParameter_ = entry->intervals[i].end;
        flags &= ~kBoundaryLeft;
        style_->bumpBevel();
        return;
    }
    // Off its two intervals: the boundary takes the material of the side it left to.
    flags |= kBoundaryLeft;
    // Off the piece there is no current parameter, so the last one on it tells which way the
    // boundary left. Pressed at 0.4 and last seen at 0.9, it takes the material of interval i + 1.
    // mouseUp passes that material to removeBoundary.
    const double where = p >= 0.0 ? p : lastParameterOnPiece_;
    currentMaterial_ = where > pressParameter_ ? entry->intervals[i + 1].material : entry->intervals[i].material;
}

// Commits according to mode and press state. The edited piece and part are set only on paths that
// end without an undo.
void ProfileEditTool::mouseUp()
{
    const bool pressed = pressed_ != 0;
    pressed_ = 0;
    if (!style_ || !pressed) {
        flags &= ~(kBoundaryLeft | kMaterialsPress);
        return;
    }
    const bool perimeter = pickedSide_ == kPerimeter;
    const int32_t sidePart = perimeter ? ObjectXStyle::kPerimPart : ObjectXStyle::kHolePart;
    if (mode_ == kBoundaries && pickedSide_ != kNoSide) {
        if (pressState_ == kNewBoundary && currentParameter_ >= 0.0) {
            recordUndo();
            // The piece may have no interval entry yet, and pieceIntervals would then give null.
            // This comes after recordUndo, so taking the step back covers the added entry too.
            if (perimeter)
                style_->perimProperties().addPiece(pickedPiece_);
            else
                style_->holeProperties().addPiece(pickedPiece_);
            PieceIntervals* entry = pieceIntervals(perimeter, pickedPiece_);
            double value = currentParameter_;
            // Index -1 stands for a boundary that does not exist yet.
            if (entry && entry->isValidBoundary(-1, &value) && entry->insertBoundary(value) == 0) {
                style_->bumpBevel();
                editedPiece_ = pickedPiece_;
                editedPart_ = sidePart;
            } else {
                undoRecorded();
            }
        } else if (pressState_ == kMovingBoundary) {
            PieceIntervals* entry = pieceIntervals(perimeter, pickedPiece_);
            const int32_t i = entry ? entry->findBoundary(startParameter_) : -1;
            if (i >= 0 && currentParameter_ >= 0.0 && currentMaterial_ != kNoMaterial) {
                // Does nothing if the drag has already opened the step, so drag and release are
                // undone together.
                recordUndo();
                entry = pieceIntervals(perimeter, pickedPiece_);
                double value = currentParameter_;
                if (entry->isValidBoundary(i, &value)) {
                    entry->moveBoundary(i, currentParameter_, currentMaterial_);
                    style_->bumpBevel();
                    editedPiece_ = pickedPiece_;
                    editedPart_ = sidePart;
                } else {
                    // Takes back the moves made during the drag as well, because they belong to
                    // the same step.
                    undoRecorded();
                }
            } else if (i >= 0 && currentParameter_ >= 0.0) {
                // Reached only when the current material is kNoMaterial. Nothing is written here,
                // and the position left by the drag stands.
                editedPiece_ = pickedPiece_;
                editedPart_ = sidePart;
            } else if (i >= 0) {
                // Dragged off the piece: the boundary goes, its two intervals merging.
                recordUndo();
                entry = pieceIntervals(perimeter, pickedPiece_);
                // Any negative material is passed on as -1.
                if (entry->removeBoundary(i, currentMaterial_ >= 0 ? currentMaterial_ : -1) == 0) {
                    style_->bumpBevel();
                    editedPiece_ = pickedPiece_;
                    editedPart_ = sidePart;
                } else {
                    undoRecorded();
                }
            }
        }
    } else if (mode_ == kMaterials && pickedMarker_ != kNoMarker && currentMaterial_ >= 0) {
        recordUndo();
        if (pickedMarker_ == kIntervalMarker) {
            PieceIntervals* entry = pieceIntervals(perimeter, pickedPiece_);
            if (entry && pickedInterval_ >= 0 && pickedInterval_ < entry->intervals.count) {
                entry->intervals[pickedInterval_].material = currentMaterial_;
                // Interval edits bump the bevel, face material edits below bump the style.
                style_->bumpBevel();
                editedPiece_ = pickedPiece_;
                editedPart_ = sidePart;
            }
        } else {
            if (pickedMarker_ == kFrontMarker)
                style_->setFrontMaterialIndex(currentMaterial_);
            else
                style_->setBackMaterialIndex(currentMaterial_);
            style_->bumpStyle();
            // A face has no piece number. 0 is used because -1 reports that nothing was edited.
            editedPiece_ = 0;
            editedPart_ = pickedMarker_ == kFrontMarker ? ObjectXStyle::kFrontPart : ObjectXStyle::kBackPart;
        }
    }
    flags &= ~(kBoundaryLeft | kMaterialsPress);
}

void ProfileEditTool::editedPart(int32_t* piece, int32_t* part) const
{
    *piece = editedPart_ ? editedPiece_ : -1;
    *part = editedPart_;
}

// ---------------------------------------------------------------------------
// Undo

void ProfileEditTool::recordUndo()
{
    // recorded_ is cleared by mouseDown and undoRecorded, so further calls within a press do
    // nothing.
    if (recorded_ || !style_)
        return;
    recorded_ = 1;
    SceneX* scene = style_->scene();
    GrowArray<NamedObject*> selected;
    // Without a scene the selection counts as empty, and the step then holds just the bound style.
    for (int32_t i = 0; scene && i < scene->selectionCount(); ++i)
        selected.append(scene->selected(i));
    GrowArray<ObjectXStyle*> styles;
    collectObjectXStyles(selected, styles);
    GrowArray<NamedObject*> list;
    bool hasBound = false;
    for (ObjectXStyle* style : styles) {
        list.append(style);
        hasBound = hasBound || style == style_;
    }
    // The edited style is part of the step even when no selected object uses it.
    if (!hasBound)
        list.append(style_);
    recordObjectsChange(list, 1);
}

void ProfileEditTool::undoRecorded()
{
    if (!recorded_ || !style_)
        return;
    recorded_ = 0;
    // This undoes whatever step is last, so nothing else may record one between recordUndo and
    // this call.
    undoLastStep(style_->scene());
    // The restored style may hold other profiles and intervals.
    setObjectStyle(style_);
}
