#pragma once
// CompositeCurve2: one outline, an ordered list of Curve2 segments that may
// join end to end and may close. InputProfile2: the 2D input geometry of a
// bevel profile or of a text glyph, a list of outlines. The profile classes
// turn an InputProfile2 into the OutlineMesh2 that the extrusion sweeps.
//
// A global parameter u in [0, 1] of an outline means the point at u times
// the sum of its segments' lengths.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "objects/curve2.h"

class OutlineMesh2;

class CompositeCurve2 : public KeywordObject {
public:
    enum : int32_t { kClosed = 1 };

    int32_t flags = 0;
    GrowArray<Curve2> segments{0, 2};

    CompositeCurve2();
    CompositeCurve2(const CompositeCurve2& other);
    CompositeCurve2& operator=(const CompositeCurve2& other) { return assign(other); }
    ~CompositeCurve2() override = default;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "CompositeCurve2"; }

    bool closed() const { return (flags & kClosed) != 0; }
    // Flags and every segment; the segment storage is reallocated only when
    // it is too small.
    CompositeCurve2& assign(const CompositeCurve2& other);
    // Every segment made Empty, then the segment list freed.
    void clear();
    // Recomputes the joint and closed flags from the segments' end points
    // (ends whose x and y each differ by at most 0.0001 match).
    void updateAttachments();
    // Drops near-duplicate points and segments left empty, snaps each
    // segment's end onto the next segment's start when within 0.1.
    void cleanUp();
    double totalLength() const;
    Vec2 evaluate(double u, Vec2* normal = nullptr) const;
    void collectPointParameters(GrowArray<double>& out) const;
    // 1 and the global parameter of the first segment point within the
    // tolerance of *point (which becomes that point); 0 when none is.
    int findPointParameter(Vec2* point, double tolerance, double* u) const;
    // Adds the outline's polygons (closed kind 0, open kind 2) to the mesh:
    // 0, or -1 when a segment cannot be flattened (the polygons emitted
    // before it stay).
    int buildOutline(double tolerance, double creaseAngle, OutlineMesh2& mesh) const;

private:
    void registerKeywords();
};

class InputProfile2 : public KeywordObject {
public:
    GrowArray<CompositeCurve2> outlines{0, 2};

    InputProfile2();
    InputProfile2(const InputProfile2& other);
    InputProfile2& operator=(const InputProfile2& other) { return assign(other); }
    ~InputProfile2() override = default;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "InputProfile2"; }

    int32_t outlineCount() const { return outlines.count; }
    // Every outline cleared, then the list freed.
    void clear();
    // Clears this, then appends a copy of every outline of other.
    InputProfile2& assign(const InputProfile2& other);
    // Every outline's polygons in order, stopping at the first error.
    int buildOutlineMesh(double tolerance, double creaseAngle, OutlineMesh2& mesh) const;
    // Points with -0.5 <= x <= 0.5 snap to (0, 0) when -0.5 <= y <= 0.5 and to
    // (0, 100) when 99.95 <= y <= 100.5; every length is then recomputed.
    void snapAxisPoints();
    // One closed outline of one closed Linear segment per polygon of the
    // OBJ file's mesh (x and y of its corners): 0, or -1 when the file cannot
    // be read (nothing is added then).
    int readObjOutlines(const char* path);

private:
    void registerKeywords();
};
