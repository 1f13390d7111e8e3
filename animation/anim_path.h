#pragma once
// AnimPath: the shape of the way along which a transition carries each
// element from its start to its end. The way lives in a path frame running
// from (0, 0, 0) to (1, 0, 0): a planar cubic Bezier whose two inner handles
// are set by the bow (amount, centre, overshoot, pinch), turned out of its
// plane about the chord by a twist that grows along the way and by a
// direction angle. The bow amount and the direction can be spread over the
// elements of a transition (the same for all, ramps, alternations, steps or
// a shuffled ramp).
//
// A transition keeps one path as a template, copies it once per element,
// prepares each copy for the element's index and the element count, and
// then asks it for points (and the way's tangent and normal).

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "objects/curve2.h"

// The degrees-to-radians factor of the path's angles.
constexpr double kPathDegreesToRadians = 0.01745329278;

enum SpreadStyle : int32_t {
    kSpreadSame = 1,
    kSpreadEven = 2,
    kSpreadReverse = 3,
    kSpreadTwoPoint = 4,
    kSpreadThreePoint = 5,
    kSpreadRandom = 6,
};

// Shuffles the entries in place from the seed: the generator is started
// with seed + 1, then each position i from 1 on swaps with the one k before
// it, k drawn from 0..i (no swap for 0). Returns the seed the generator was
// last started from (0 when that is not known), which restores it.
int32_t shuffleFromSeed(GrowArray<int32_t>& entries, int32_t seed);

// The value of element i of n between the bounds a and b by the style; any
// code outside the table acts as "same", and with fewer than two elements
// every style gives a. The random style reads the permutation at i; an
// index outside the permutation (or no permutation) gives a.
double spreadByStyle(int32_t style, int32_t i, int32_t n, double a, double b, const GrowArray<int32_t>* permutation);
// The style's word ("same" for a code outside the table) into word.
void spreadStyleName(int32_t style, char (&word)[256]);
// The code of a word, compared exactly; any other word gives "same".
int32_t parseSpreadStyle(const char* word);

class AnimPath : public KeywordObject {
public:
    AnimPath();
    // A path with the defaults that then takes other's values (copyFrom).
    AnimPath(const AnimPath& other);
    AnimPath& operator=(const AnimPath& other) { return copyFrom(other); }
    ~AnimPath() override = default;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimPath"; }

    // Every real value is stored in single precision; the seeds stay.
    void setValues(float bowAmount, float bowAmount2, int32_t bowAmountStyle, float bowCenter, float bowDirection,
                   float bowDirection2, int32_t bowDirectionStyle, float startOvershoot, float endOvershoot,
                   float startPinch, float endPinch, float twist);
    // The fourteen fields (seeds included) and the curve, the real values
    // through setValues; this path keeps its own permutations.
    AnimPath& copyFrom(const AnimPath& other);

    // Rebuilds the curve for element i of n, building the permutations the
    // random spreads need first.
    void prepare(int32_t i, int32_t n);
    // The point at the curve parameter t in the path frame, with the way's
    // unit tangent and normal when asked for: in the path plane with
    // planeAxes, else turned with the point. tangentXScale stretches the
    // tangent along the chord; mirror turns the direction the other way.
    Vec3 evaluate(float t, int32_t i, int32_t n, Vec3* tangent, Vec3* normal, bool planeAxes, double tangentXScale,
                  bool mirror, double heightScale) const;

    // The steps of prepare.
    void resetCurve();
    void buildPermutations(bool regenerateAmount, bool regenerateDirection, int32_t n);
    void applyBow(double amount, double amount2, int32_t i, int32_t n);
    void applyBowCenter(double k);
    void applyOvershoot(double startAngle, double endAngle);
    void applyPinch(double startPercent, double endPercent);
    // v turned about the chord (x) by twist * t degrees: y' = y cos + z sin.
    static Vec3 twistVector(double twist, double t, const Vec3& v);
    // v turned about the chord by the direction of element i of n between d1 and d2.
    Vec3 directionVector(double d1, double d2, int32_t i, int32_t n, const Vec3& v) const;
    // The turn of directionVector.
    Matrix4 directionTurn(double d1, double d2, int32_t i, int32_t n) const;

    const Curve2& curve() const { return curve_; }
    const GrowArray<int32_t>& amountPermutation() const { return amountPermutation_; }
    const GrowArray<int32_t>& directionPermutation() const { return directionPermutation_; }

    double bowAmount = 0.0;
    double bowAmount2 = 100.0;
    int32_t bowAmountStyle = kSpreadSame;
    int32_t bowAmountStyleSeed = 0;  // 0: no seed chosen yet
    double bowCenter = 0.0;          // percent along the chord
    double bowDirection = 0.0;       // degrees about the chord
    double bowDirection2 = 360.0;
    int32_t bowDirectionStyle = kSpreadSame;
    int32_t bowDirectionStyleSeed = 0;
    double startOvershoot = 0.0;  // degrees
    double endOvershoot = 0.0;
    double startPinch = 0.0;  // percent
    double endPinch = 0.0;
    double twist = 0.0;  // degrees reached at the end of the way

private:
    void registerKeywords();
    // The curve for element 0 of 0, as the end of a block leaves it.
    void rebuildUnprepared();
    friend int pathEndKeyword(SceneStream& stream, KeywordObject* object);

    GrowArray<int32_t> amountPermutation_;
    GrowArray<int32_t> directionPermutation_;
    Curve2 curve_;
};
