#pragma once
// Material intervals along the pieces of a bevel profile. A piece is one
// outline group of the profile's curves; positions along it are fractions
// of its length, 0 at its start and 1 at its end. The intervals of a piece
// partition 0..1 in order; each names a material slot of the style.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"

struct MtlInterval {
    double start = 0.0;
    double end = 1.0;
    int32_t material = 0;

    MtlInterval() = default;
    MtlInterval(double s, double e, int32_t m) : start(s), end(e), material(m) {}
    // Start and end each within 0.001 (inclusive).
    bool nearlyEquals(const MtlInterval& other) const;
};

struct PieceIntervals {
    int32_t piece = -1;
    GrowArray<MtlInterval> intervals{0, 8};

    // The reader's rule for one interval read in the writer's order.
    void insertInterval(const MtlInterval& interval);
    // The single default interval; the piece number stays.
    void resetIntervals();
    // The index i (below the last) of the interval whose end is exactly value; else -1.
    int32_t findBoundary(double value) const;
    // Splits the interval holding value strictly inside: 0, or -1 when none does.
    int insertBoundary(double value);
    // Merges intervals i and i + 1 (refused, -1, when their materials differ
    // and material is negative); a material of 0 or more is the merged one's.
    int removeBoundary(int32_t i, int32_t material);
    // Whether boundary i may move to *value (every interval keeps at least
    // 0.003); a refused move inside the boundary's two intervals puts *value
    // back at the boundary's place. i of -1 tests a new boundary.
    bool isValidBoundary(int32_t i, double* value) const;
    // Moves boundary i to value, merging and splitting again when the value
    // leaves its two intervals.
    int moveBoundary(int32_t i, double value, int32_t material);
};

class ProfileProperty : public KeywordObject {
public:
    ProfileProperty();
    ProfileProperty(const ProfileProperty& other);
    ProfileProperty& operator=(const ProfileProperty& other);
    ~ProfileProperty() override = default;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ProfileProperty"; }

    // One entry for piece 0 holding the default interval.
    void reset();
    PieceIntervals* findPiece(int32_t piece);
    const PieceIntervals* findPiece(int32_t piece) const;
    // -1 when the piece has an entry; else appends one with the default interval, 0.
    int addPiece(int32_t piece);
    // The same entries, interval counts and boundaries within 0.001; the
    // materials and piece numbers take no part.
    bool equals(const ProfileProperty& other) const;

    int32_t pieceCount() const { return pieces.count; }

    GrowArray<PieceIntervals> pieces{0, 4};

private:
    void registerKeywords();
};
