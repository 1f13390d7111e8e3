/*
 * Moves the vertices of a warped grid as one warp record asks. applyWarpInstance checks the input,
 * shifts the warp's centre, builds the optional frame and picks a deformer by Style. Each entry
 * then goes through onTarget, which prepares the matrix cache, to a function that works out the
 * constants and hands VertexPass::run a rule for one vertex. Matrices act on row vectors: the left
 * factor of a product is applied first, and elements 12 to 14 hold the translation. The cache and
 * the warped grid carry results from one warp to the next, so the order of warps matters.
 */
#include "warp/warp_deformers.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/poly_mesh.h"
#include "objects/curve2.h"
#include "objects/object_base.h"
#include "warp/warp_unit.h"

// Settings that would divide by zero (a Limits of 0, a half size of 0) leave
// the vertices they concern where they are, so that no finite setting can
// put a NaN or an infinite coordinate into the grid.

namespace {

const Matrix4 kIdentity = Matrix4::identity();

// The stored constants of the formulas.
const double kPi = 3.1415927;
// Kept to the same few digits as kPi. Putting more exact values here would shift every bend and
// wave slightly.
const double kTwoPi = 6.2831854;
const double kInverseTwoPi = 0.1591549;

// A value that is neither kAxisY nor kAxisZ counts as X, so the result is always 0, 1 or 2 and the
// helpers below need no range check.
int axisOf(int32_t axis) { return axis == kAxisY ? 1 : (axis == kAxisZ ? 2 : 0); }

double component(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vec3 unitVector(int axis) { return Vec3(axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0); }

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// Rot(degrees x axis): the rotation of rotationFromEuler with one angle set.
Matrix4 axisRotation(int axis, double degrees)
{
    double r = degrees * kDegreesToRadians;
    return axis == 0 ? Matrix4::rotationX(r) : (axis == 1 ? Matrix4::rotationY(r) : Matrix4::rotationZ(r));
}

// a x b for matrices whose last column is (0, 0, 0, 1), as every matrix here is.
Matrix4 affineProduct(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        const double* row = a.m + 4 * i;
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = row[0] * b.m[j] + row[1] * b.m[4 + j] + row[2] * b.m[8 + j];
        r.m[4 * i + 3] = 0.0;
    }
    // Row 3 of a is a point, not a direction, so it also takes b's translation. The rows above it
    // must not.
    for (int j = 0; j < 3; ++j)
        r.m[12 + j] += b.m[12 + j];
    r.m[15] = 1.0;
    return r;
}

// T(-c) R T(c): the rotation R about the point c.
Matrix4 rotationAbout(const Matrix4& rotation, const Vec3& c)
{
    Matrix4 r = rotation;
    Vec3 turned = rotation.transformPoint(c);
    // The translation c - cR makes c the fixed point: c goes to cR + (c - cR) = c.
    r.m[12] = c.x - turned.x;
    r.m[13] = c.y - turned.y;
    r.m[14] = c.z - turned.z;
    return r;
}

// The response curve E: a cubic Bezier through four control points.
Curve2 responseCurve(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3)
{
    Curve2 curve;
    curve.type = Curve2::Bezier;
    for (const Vec2& p : {p0, p1, p2, p3})
        curve.addPoint(p);
    return curve;
}

// The curve is looked up by x, not by the Bezier parameter, so x is the progress through a
// transition and y its eased weight.
double responseAt(const Curve2& curve, double x) { return curve.pointAtX(x).y; }

// A transform F is applied either as a matrix or, for the deformers that
// only move vertices, as a translation vector.
Matrix4 precede(const Matrix4& f, const Matrix4& c) { return affineProduct(f, c); }
// The product T(t) c without a full multiplication: a translation in front leaves the upper three
// rows of c alone and only adds t, turned by c, to its translation row.
Matrix4 precede(const Vec3& t, const Matrix4& c)
{
    Matrix4 r = c;
    r.m[12] += t.x * c.m[0] + t.y * c.m[4] + t.z * c.m[8];
    r.m[13] += t.x * c.m[1] + t.y * c.m[5] + t.z * c.m[9];
    r.m[14] += t.x * c.m[2] + t.y * c.m[6] + t.z * c.m[10];
    return r;
}
// F times an identity cache.
Matrix4 start(const Matrix4& f) { return f; }
Matrix4 start(const Vec3& t)
{
    Matrix4 r = kIdentity;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}
// The two overloads of moved, like those of precede and start, let VertexPass::run be written once
// for both kinds of step.
Vec3 moved(const Matrix4& f, const Vec3& p) { return f.transformPoint(p); }
Vec3 moved(const Vec3& t, const Vec3& p) { return p + t; }

// The grids and the matrix cache one warp works on, and its frame.
struct Target {
    const Matrix4* rot;  // none without a frame
    // Held by reference and read only where rot is set; the caller's matrix must outlive the
    // Target.
    const Matrix4& inv;
    GrowArray<Matrix4>& cache;
    PolyMesh& warped;
    const PolyMesh& reference;
    // Local mode: the cache was empty and stands for identities not written
    // yet; the first run writes each matrix whole instead of composing.
    bool freshCache;
};

// A fresh cache is written once and read by the next warp only, a million
// matrices later: written past the processor's caches, its lines are not
// read in first.
inline void storeStreaming(Matrix4& to, const Matrix4& m)
{
#if defined(__SSE2__)
    // Eight stores of two doubles cover the 16 elements. The streaming store needs a destination
    // aligned to 16 bytes; the source may lie anywhere.
    for (int k = 0; k < 16; k += 2)
        _mm_stream_pd(to.m + k, _mm_loadu_pd(m.m + k));
#else
    to = m;
#endif
}

inline void finishStreaming()
{
#if defined(__SSE2__)
    // Streaming stores are weakly ordered. The fence makes them visible before any later store,
    // such as one that tells another thread the cache is ready.
    _mm_sfence();
#endif
}

// One run of a deformer over the vertices.
struct VertexPass {
    bool global;
    Target& target;
    Vec3 c0;  // the warp's centre

    // c0 is a copy of the centre, so a deformer may shift it for its own run without touching the
    // record. It has to do so before calling run.
    VertexPass(const WarpUnit& unit, const WarpInstance& warp, Target& target_)
        : global(unit.GlobLoc == kGlobal), target(target_), c0(warp.Center)
    {
    }

    // For every vertex: d = the measured point (in the warp's frame) minus
    // the centre; derive(d, F) gives the transform, or false to skip the
    // vertex, which then keeps its position and its cached matrix.
    template <class Step, class Derive>
    void run(Derive derive)
    {
        const int32_t n = target.warped.vertexCount();
        // Leaving here keeps freshCache set, so onTarget still fills the new cache with
        // identities.
        if (target.reference.vertexCount() != n || (!global && target.cache.count != n))
            return;
        const Matrix4* rot = target.rot;
        const Matrix4& inv = target.inv;
        PolyMesh& warped = target.warped;
        // Global mode reads and rewrites the same array. That works because each vertex is read
        // before it is written and no rule looks at a neighbour.
        const Vec3* source = (global ? warped : target.reference).vertices().data;
        const Vec3* original = target.reference.vertices().data;
        Matrix4* cache = target.cache.data;
        const bool fresh = !global && target.freshCache;
        // One step object serves all vertices, so derive must set the whole of it whenever it
        // answers true, or the previous vertex's transform would be used again.
        Step f;
        for (int32_t i = 0; i < n; ++i) {
            Vec3 p = rot ? rot->transformPoint(source[i]) : source[i];
            // The centre is subtracted after the turn into the frame, so c0 is taken as a point of
            // the frame, not of the unturned grid.
            if (!derive(p - c0, f)) {
                if (fresh)
                    cache[i] = kIdentity;
                continue;
            }
            if (global) {
                Vec3 q = moved(f, p);
                warped.setVertex(i, rot ? inv.transformPoint(q) : q);
                continue;
            }
            // F stands in front of the cached matrix, so in local mode the newest step acts on the
            // reference vertex first and the earlier steps follow.
            Matrix4 c = fresh ? start(f) : precede(f, cache[i]);
            if (rot)
                c = affineProduct(affineProduct(*rot, c), inv);
            // The product starts from the reference vertex, not the warped one. The cached matrix
            // already holds the earlier steps, and using the warped vertex would apply them twice.
            warped.setVertex(i, c.transformPoint(original[i]));
            if (fresh)
                storeStreaming(cache[i], c);
            else
                cache[i] = c;
        }
        if (fresh)
            finishStreaming();
        // A second run on the same Target, as spherify makes, must now compose with the matrices
        // just written instead of overwriting them.
        if (!global)
            target.freshCache = false;
    }
};

// The fade-in of the waves: (1 - t^2) 0 + t^2 1.
double easeIn(double t) { return blendQuadratic(0.0, 1.0, t); }

// The height of a wave of ripples at the distance j from where the waves
// start, with the front at Propagation wave lengths; 0 outside the waves.
// `fade` takes the easing of the front.
double rippleHeight(const WarpUnit& unit, const WarpInstance& warp, double j, double* fade)
{
    double wl = warp.WaveLength;
    double front = warp.Propagation * wl;
    // Nothing has reached the points at or beyond the front. The sine below is 0 at j = front, so
    // the surface joins the flat part without a step.
    if (j >= front)
        return 0.0;
    double waves = unit.NumWaves;
    // The number of the wave counted back from the front, starting at 1. With a wave length of 10
    // and Propagation 5 the front is at 50: j = 45 gives trunc(1.5) = 1, j = 25 gives 3 and j = 15
    // gives 4, which is dropped when NumWaves is 3.
    double q = std::trunc((front - j) / wl + 1.0);
    if (q > waves)
        return 0.0;
    double w = 1.0;
    // The last FadeWaves waves shrink toward the tail, with a weight from 0 at the tail up to 0.8.
    // In the example above with one fading wave, j = 25 gives (25 - 20) x 0.8 / 10 = 0.4. With
    // FadeWaves 0 this test cannot hold after the one before it, so the division is not reached.
    if (q > waves - unit.FadeWaves)
        w = (j - (front - waves * wl)) * 0.8 / (unit.FadeWaves * wl);
    // The first fifth of a wave behind the front is eased in. It multiplies the caller's fade, so
    // the easing at the limits stays in force: at j = 49 in the example the factor is 0.5 squared,
    // 0.25.
    if (front - j < 0.2 * wl)
        *fade = easeIn((front - j) / (0.2 * wl)) * *fade;
    return -std::sin(kTwoPi * j / wl - kTwoPi * warp.Propagation) * warp.Amount * w;
}

// Rolls the grid onto a circle around an axis through c0 + P k. Each vertex is first slid along Q
// onto the radius line through the centre, then turned by the angle that belongs to its distance.
// An ordinary bend passes null pointers. Spherify passes amountOverride, which also switches to
// axisOverride and c40 and turns off the clamp at the limits.
void deformBend(const WarpUnit& unit, const WarpInstance& warp, Target& target, const double* amountOverride,
                const double* blend, int32_t axisOverride, double c30, double c38, double c40, const Vec3* offset)
{
    if (warp.Amount == 0.0)
        return;
    const double a = amountOverride ? *amountOverride : warp.Amount * 0.01;
    const int axis = axisOf(amountOverride ? axisOverride : warp.Axis);
    // Radius direction P, bending direction Q, sign g and half extent R0; the
    // grid turns about the axis itself.
    const Vec3 P = axis == 2 ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    const Vec3 Q = axis == 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    // About Y, a positive angle carries the radius direction the opposite way along Q than it does
    // about X or Z; g evens this out so that positive distances stay on the positive side.
    const double g = axis == 1 ? -1.0 : 1.0;
    double r0 = axis == 0 ? (unit.SizeBottom + unit.SizeTop) / 2.0 : (unit.SizeRight + unit.SizeLeft) / 2.0;
    if (amountOverride)
        r0 = c40;
    // At a = 1 the full width 2 R0 wraps once round the circle of radius k.
    double k = a != 0.0 ? 2.0 * r0 / a * kInverseTwoPi : kInverseTwoPi;
    // The blend runs from the plain bend at 0 to the sphere at 1. At 1 the radius is |2 Limits c38
    // / a|; for Limits 100, a = 0.5 and c38 = 0.5 that is 200. Only the size is blended, and the
    // sign of the blend then picks the side to which the grid curls.
    if (amountOverride && blend) {
        double t = std::fabs(*blend);
        k = std::fabs(2.0 * warp.Limits * c38 / a) * t + std::fabs(k) * (1.0 - t);
        if (*blend < 0.0)
            k = -k;
        r0 = r0 * c30 * t + r0 * (1.0 - t);
    }
    // The angle below divides by r0, and the pivot is built from k. A grid without extent along Q
    // is therefore left unbent.
    if (r0 == 0.0 || !std::isfinite(r0) || !std::isfinite(k))
        return;

    const int32_t style = warp.Style;
    const bool spherify = style >= kSpherify && style <= kSpherifyCustom;
    const double limits = warp.Limits;
    const Vec3 pivot = P * k;
    VertexPass pass(unit, warp, target);
    const Vec3 c0 = pass.c0;
    Vec3 backShift = -c0 - pivot;  // TB without its per-vertex part
    // Plain spherify also subtracts the offset from d in the rule below. Back shift and measured
    // distance must use the same origin, or vertices would not land on the radius line before the
    // turn.
    if (offset)
        backShift = (style == kSpherify800x600 || style == kSpherifyCustom) ? backShift + *offset * (1.0 - c30)
                                                                           : backShift - *offset;
    const Vec3 forward = c0 + pivot;  // TA
    // Spherify about Z finishes its first bend by turning the grid back.
    const bool turnBack = spherify && amountOverride && blend && axisOf(warp.Axis) == 2 && axis == 0;
    Matrix4 turn;
    if (turnBack)
        turn = affineProduct(Matrix4::rotationY(-90.0 * std::fabs(*blend) * kDegreesToRadians),
                             Matrix4::translation(2.0 * limits * *blend, 0.0, 0.0));
    const bool oneSide = style == kBendOneSide;

    pass.run<Matrix4>([&](Vec3 d, Matrix4& f) {
        if (style == kSpherify && offset)
            d = d - *offset;
        // Spherify stretches the measured coordinate into the arc length m
        // on its circle; the pivot still starts from the vertex itself.
        const double measured = axis == 0 ? d.y : d.x;
        double m = measured;
        if (amountOverride)
            m *= c30;
        // The unbent half answers true with an identity, so run still composes its matrix and
        // rewrites the vertex from it. About X the half with m >= 0 stays; about Y and Z the half
        // with m <= 0.
        if (oneSide && (axis == 0 ? m >= 0.0 : m <= 0.0)) {
            f = kIdentity;
            return true;
        }
        double theta, excess = 0.0;
        if (!amountOverride && std::fabs(m) > limits) {
            // Past the limit the angle stops growing. With limits 50, a = 0.5, r0 = 100 and m = 80
            // about X, theta is 50 x 0.5 x 180 / 100 = 45 degrees and the excess is 30.
            theta = sign(m) * limits * a * g * 180.0 / r0;
            excess = std::fabs(m) - limits;
        } else {
            theta = m * a * g * 180.0 / r0;
        }
        // F = T(back) Rot(theta about the axis) T(forward), back = backShift - measured Q.
        Matrix4 r = axisRotation(axis, theta);
        f = r;
        // The whole measured distance is taken out here, also the part beyond the limit, which is
        // why the excess has to be added again below.
        Vec3 back = r.transformPoint(backShift - Q * measured) + forward;
        f.m[12] = back.x;
        f.m[13] = back.y;
        f.m[14] = back.z;
        if (excess > 0.0) {
            // Beyond the limit the grid runs on straight along the tangent.
            Vec3 tangent = r.transformPoint(Q * sign(m));
            f.m[12] += excess * tangent.x;
            f.m[13] += excess * tangent.y;
            f.m[14] += excess * tangent.z;
        }
        if (turnBack)
            f = affineProduct(f, turn);
        return true;
    });
}

void deformFold(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    if (warp.Amount == 0.0)
        return;
    const int axis = axisOf(warp.Axis);
    // An Amount of 100 turns each half by 90 degrees, so the halves meet; 50 turns each by 45.
    const double h0 = warp.Amount * 0.01 * (axis == 1 ? -1.0 : 1.0) * 90.0;
    const bool oneSide = warp.Style == kFoldOneSide;
    VertexPass pass(unit, warp, target);
    // Each half turns about the fold line through the centre, the halves in
    // opposite senses.
    const Matrix4 positive = rotationAbout(axisRotation(axis, h0), pass.c0);
    const Matrix4 negative = rotationAbout(axisRotation(axis, -h0), pass.c0);
    pass.run<Matrix4>([&](const Vec3& d, Matrix4& f) {
        double m = axis == 0 ? d.y : d.x;
        // Vertices exactly on the fold line count as the resting side when only one side folds,
        // and as the positive half otherwise.
        if (oneSide && m <= 0.0)
            return false;
        if (h0 == 0.0)
            return false;
        f = m < 0.0 ? negative : positive;
        return true;
    });
}

void deformTwist(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    const double smoothing = warp.Smoothing;
    // The curve stays empty without smoothing. Then t is 0 and both branches that read it cannot
    // be reached.
    Curve2 ease;
    if (smoothing > 0.0)
        ease = responseCurve(Vec2(0, 0), Vec2(0, 0), Vec2(0.5, 1), Vec2(1, 1));
    if (warp.Amount == 0.0)
        return;
    const double a5 = warp.Amount * 0.005;
    const double hL = warp.Limits * 0.5;
    if (hL == 0.0)
        return;
    const double a2 = std::fabs(warp.Amount) * 0.02;
    // Half the width of the zone in which the angle is eased. It is widest at an Amount of 50 and
    // narrows on both sides: with Limits 100 and Smoothing 0.5 it is 25 at 50, but 12.5 at both 25
    // and 100.
    const double t = a2 >= 1.0 ? hL / a2 * smoothing : smoothing * a2 * hL;
    const int axis = axisOf(warp.Axis);
    const double L = warp.Limits;
    const bool oneSide = warp.Style == kTwistOneSide;
    VertexPass pass(unit, warp, target);
    // One side starts at the lower limit, for this run only.
    if (oneSide)
        (axis == 0 ? pass.c0.x : (axis == 1 ? pass.c0.y : pass.c0.z)) -= L * 0.5;
    const Vec3 c0 = pass.c0;
    // Comes to Amount x 1.8 / Limits, so an Amount of 100 reaches 180 degrees at the distance L.
    // With L = 50 that is 3.6 degrees per unit.
    const double degreesPerUnit = a5 / hL * 180.0;
    const double full = degreesPerUnit * L;
    const double inner = degreesPerUnit * (L - t);

    pass.run<Matrix4>([&](const Vec3& d, Matrix4& f) {
        const double m = component(d, axis);
        if (oneSide && m <= -t)
            return false;
        const double am = std::fabs(m);
        double angle;
        // The ranges are tested from the outside in: constant beyond L + t, eased between L - t
        // and L + t, linear inside. The order matters, as each test relies on the ones before it.
        if (am > t + L) {
            angle = m < 0.0 ? -full : full;
        } else if (am > L - t) {
            // n runs from 0 at L - t to 1 at L + t, so the angle leaves the linear part at its
            // value there and arrives at the full angle without a jump.
            double n = responseAt(ease, (am - (L - t)) / (2.0 * t));
            double q = m < 0.0 ? -inner : inner;
            double r = m < 0.0 ? -full : full;
            angle = q * (1.0 - n) + r * n;
        } else if (!oneSide || am >= t) {
            angle = m * degreesPerUnit;
        } else {
            // The start of a one-sided twist, for m between -t and t. At m = t the weight is 0 and
            // the angle equals the linear one; at m = -t it is 1 and the angle is 0, which meets
            // the untouched part.
            double n = responseAt(ease, (t - m) / (2.0 * t));
            angle = t * degreesPerUnit * (1.0 - n);
        }
        if (angle == 0.0)
            return false;
        f = rotationAbout(axisRotation(axis, angle), c0);
        return true;
    });
}

void deformBulge(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    const Curve2 ease = responseCurve(Vec2(0, 0), Vec2(warp.Smoothing, 0), Vec2(warp.Smoothing, 1), Vec2(1, 1));
    if (warp.Amount == 0.0)
        return;
    const int axis = axisOf(warp.Axis);
    const bool hump = warp.Style == kHump;
    const double L = warp.Limits;
    const double amount = warp.Amount;
    const Vec3 direction = unitVector(axis);
    // Removes the component along the axis, so a bulge pushes straight away from the axis line and
    // not from the centre.
    const Vec3 mask(axis == 0 ? 0.0 : 1.0, axis == 1 ? 0.0 : 1.0, axis == 2 ? 0.0 : 1.0);
    const double r0 = axis == 0 ? (unit.SizeBottom + unit.SizeTop) / 2.0 : (unit.SizeRight + unit.SizeLeft) / 2.0;
    if (!hump && r0 == 0.0)
        return;
    VertexPass pass(unit, warp, target);
    pass.run<Vec3>([&](const Vec3& d, Vec3& shift) {
        // A hump about X or Y is a ridge measured along the other in-plane direction; about Z it
        // is a round hill measured by the full distance from the centre.
        double r1 = hump ? (axis == 0 ? d.y : (axis == 1 ? d.x : d.length())) : component(d, axis);
        // Written as a negated comparison so that a limit of 0 and a NaN distance are refused as
        // well, before the division by L.
        if (!(std::fabs(r1) < L))
            return false;
        double u = std::fabs(r1) / L;
        double n = responseAt(ease, 1.0 - u);
        double e;
        if (hump) {
            e = amount * n;
            shift = direction * e;
        } else {
            Vec3 dm(d.x * mask.x, d.y * mask.y, d.z * mask.z);
            double r2 = dm.length();
            double k = std::fmin(r2 / r0, 1.0);
            // The root gives the profile of a circle along the axis and k lets the push grow with
            // the distance from it, up to r0. With Amount 20, u = 0.6 and r2 at half of r0, e is
            // 20 x n x 0.8 x 0.5 = 8 n.
            e = amount * n * std::fabs(std::sqrt(1.0 - u * u) * k);
            // A vertex on the axis has no outward direction. Its k is 0, so e is 0 too and the
            // vertex is skipped below; the test only avoids 0 / 0.
            shift = r2 != 0.0 ? dm * (e / r2) : dm * e;
        }
        return e != 0.0;
    });
}

void deformFlatten(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    const double smoothing = warp.Smoothing;
    Curve2 ease;
    if (smoothing > 0.0)
        ease = responseCurve(Vec2(0, 1), Vec2(smoothing, 1), Vec2(1 - smoothing, 0), Vec2(1, 0));
    // A scale of 1 everywhere: nothing moves.
    if (warp.Amount == 0.0)
        return;
    const int axis = axisOf(warp.Axis);
    const double extentPositive = axis == 1 ? unit.SizeRight : unit.SizeTop;
    const double extentNegative = axis == 1 ? unit.SizeLeft : unit.SizeBottom;
    double h = warp.Amount * 0.01 + 1.0;
    // Amounts below -100 would mirror the grid through the axis; they are held at a scale of 0,
    // which squeezes it flat.
    if (h < 0.0)
        h = 0.0;
    const bool taper = warp.Style == kTaper;
    const double L = warp.Limits;
    VertexPass pass(unit, warp, target);
    pass.run<Vec3>([&](const Vec3& d, Vec3& shift) {
        const double along = component(d, axis);
        const double lateral = axis == 1 ? d.x : d.y;
        const double third = axis == 2 ? d.x : d.z;
        // On a side whose extent is 0 the lateral scaling is switched off.
        const double k = (lateral >= 0.0 ? extentPositive : extentNegative) == 0.0 ? 0.0 : lateral;
        double o;
        if (along < -L) {
            o = 1.0;
        } else if (along > L) {
            o = h;
        } else {
            if (L == 0.0)
                return false;
            // The scale goes from 1 at -L to h at L. With Amount 50, h is 1.5, and at the centre p
            // = 0.5 gives 1.25, so a vertex 40 off the axis moves out by 10. The eased variant has
            // the same ends because its curve falls from 1 to 0.
            double p = (along + L) / (2.0 * L);
            if (smoothing > 0.0 && std::fabs(along) < L)
                o = blendLinear(1.0, h, responseAt(ease, p));
            else
                o = (1.0 - p) * (1.0 - h) + h;
        }
        if (o == 1.0)
            return false;
        // The step is a translation, so only the difference to the scaled position is needed: o k
        // - k.
        double s = (o - 1.0) * k;
        double s3 = taper ? (o - 1.0) * third : 0.0;
        if (axis == 1)
            shift = Vec3(s, 0.0, s3);
        else if (axis == 0)
            shift = Vec3(0.0, s, s3);
        else
            shift = Vec3(s3, s, 0.0);
        return true;
    });
}

void deformLinearWave(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    if (warp.Amount == 0.0 || warp.WaveLength == 0.0)
        return;
    const double L = warp.Limits;
    const double sl = warp.Smoothing * L;
    const double wl = warp.WaveLength;
    const int axis = axisOf(warp.Axis);
    const Vec3 up = unitVector(axis);
    const bool ripples = unit.UseRippleControls != 0;
    VertexPass pass(unit, warp, target);
    pass.run<Vec3>([&](const Vec3& d, Vec3& shift) {
        // The wave runs along Y when it displaces along X, and along X for the other two axes.
        const double m = axis == 0 ? d.y : d.x;
        double fade = 1.0, height = 0.0;
        if (ripples) {
            // Measured from the lower limit.
            double j = m + L;
            if (j <= 2.0 * L && j >= 0.0) {
                double k = 2.0 * L - 2.0 * sl;
                // Ripples are eased only at the far end, over a stretch of 2 sl; their own front
                // does the rest. With Smoothing 0 this test cannot hold inside the limits, so
                // there is no division by zero.
                if (j > k)
                    fade = easeIn(1.0 - (j - k) / (2.0 * sl));
                height = rippleHeight(unit, warp, j, &fade);
            }
        } else if (std::fabs(m) <= L) {
            double inner = L - sl;
            if (std::fabs(m) > inner)
                fade = easeIn(1.0 - (std::fabs(m) - inner) / sl);
            // A whole step of Propagation moves the wave by one wave length and gives the same
            // shape again. The plain wave is eased at both limits: with L = 100 and sl = 20, |m| =
            // 90 gives 0.5 squared, 0.25.
            height = -std::sin(kTwoPi * m / wl - kTwoPi * warp.Propagation) * warp.Amount;
        }
        shift = up * (height * fade);
        return true;
    });
}

void deformRadialWave(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    if (warp.Amount == 0.0 || warp.WaveLength == 0.0)
        return;
    const double L = warp.Limits;
    const double sl = warp.Smoothing * L;
    const double wl = warp.WaveLength;
    const Vec3 up = unitVector(axisOf(warp.Axis));
    const bool ripples = unit.UseRippleControls != 0;
    VertexPass pass(unit, warp, target);
    pass.run<Vec3>([&](const Vec3& d, Vec3& shift) {
        // The full length, so a vertex already raised off the plane counts as farther out than one
        // flat beneath it.
        const double r = d.length();
        double fade = 1.0, height = 0.0;
        if (r <= L) {
            double inner = L - sl;
            if (r > inner)
                fade = easeIn(1.0 - (r - inner) / sl);
            if (ripples)
                height = rippleHeight(unit, warp, r, &fade);
            else
                height = -std::sin(kTwoPi * r / wl - kTwoPi * warp.Propagation) * warp.Amount;
        }
        shift = up * (height * fade);
        return true;
    });
}

void deformSpherify(const WarpUnit& unit, const WarpInstance& warp, Target& target)
{
    double f = warp.Amount * 0.01;
    // Unlike the other deformers, spherify ignores any Amount beyond 100 in either direction.
    f = f > 1.0 ? 1.0 : (f < -1.0 ? -1.0 : f);
    if (f == 0.0)
        return;
    const double af = std::fabs(f);
    const double L = warp.Limits;
    double rv, rh;
    if (warp.Style == kSpherify) {
        rv = (unit.SizeBottom + unit.SizeTop) / 2.0;
        rh = (unit.SizeLeft + unit.SizeRight) / 2.0;
    } else if (warp.Style == kSpherify800x600) {
        rv = 300.0;
        rh = 400.0;
    } else {
        rv = unit.SpherifyCustomHeight / 2.0;
        rh = unit.SpherifyCustomWidth / 2.0;
    }
    const bool plain = warp.Style == kSpherify;
    // The vertical bend (about X) and the horizontal one (about Y).
    struct Bend {
        int32_t axis;
        double amount, c30, c38, c40;
        Vec3 offset;
        bool usable;
    };
    // c30 stretches the half size toward the arc it is to cover, in proportion to af. With L = 100
    // and rv = 300 it is 314.16 / 300 = 1.047 at full amount and 1.024 at half.
    auto vertical = [&](double amount, double c38, bool sizeOffsetElsewhere) {
        Vec3 offset = plain ? Vec3(0, af * (unit.SizeTop - unit.SizeBottom) / 2.0, 0)
                            : (sizeOffsetElsewhere ? Vec3(0, (unit.SizeBottom - unit.SizeTop) / 2.0, 0) : Vec3(0, 0, 0));
        return Bend{kAxisX, amount, rv != 0.0 ? (kPi * L * af + (1.0 - af) * rv) / rv : 0.0, c38, rv, offset, rv != 0.0};
    };
    auto horizontal = [&](double amount, double c38, bool sizeOffsetElsewhere) {
        Vec3 offset = plain ? Vec3(af * (unit.SizeRight - unit.SizeLeft) / 2.0, 0, 0)
                            : (sizeOffsetElsewhere ? Vec3((unit.SizeLeft - unit.SizeRight) / 2.0, 0, 0) : Vec3(0, 0, 0));
        return Bend{kAxisY, amount, rh != 0.0 ? (kTwoPi * L * af + (1.0 - af) * rh) / rh : 0.0, c38, rh, offset,
                    rh != 0.0};
    };
    Bend bends[2];
    // The first bend gets half the amount and half the c38, so both bends have the same ratio and
    // thus the same sphere radius before blending: 2 Limits / af. The axis decides which direction
    // closes fully and which only halfway.
    if (axisOf(warp.Axis) == 1) {
        bends[0] = vertical(f / 2.0, 0.5, true);
        bends[1] = horizontal(f, 1.0, true);
    } else {
        bends[0] = horizontal(f / 2.0, 0.5, false);
        bends[1] = vertical(f, 1.0, false);
    }
    // A direction with a half size of 0 is passed over while the other still bends. f goes along
    // as the blend, with its sign.
    for (const Bend& b : bends)
        if (b.usable)
            deformBend(unit, warp, target, &b.amount, &f, b.axis, b.c30, b.c38, b.c40, &b.offset);
}

// Runs one deformer on the grids. Local mode keeps one matrix per vertex; an
// empty cache stands for identities, which the first run writes as it goes
// (the block of a cache kept between builds is reused), and a run that wrote
// nothing leaves the identities to be written. Global mode does not use the
// cache.
template <class Deform>
void onTarget(const WarpUnit& unit, const Matrix4* rot, const Matrix4& inv, GrowArray<Matrix4>& cache,
              PolyMesh& warped, const PolyMesh& reference, Deform deform)
{
    const bool local = unit.GlobLoc != kGlobal;
    // Must be read before setCount, which makes the count non-zero.
    const bool fresh = local && cache.count == 0;
    if (fresh)
        cache.setCount(warped.vertexCount());
    Target target{rot, inv, cache, warped, reference, fresh};
    deform(target);
    // Still set only if no run got through, for example because Amount is 0. The new entries must
    // become identities before a later warp composes with them.
    if (target.freshCache)
        for (Matrix4& m : cache)
            m = kIdentity;
}

}  // namespace

// t weighs the first argument here, but the second one in blendQuadratic: blendLinear(10, 20,
// 0.25) is 17.5. Swapping one function for the other reverses the transition.
double blendLinear(double a, double b, double t) { return t * a + (1.0 - t) * b; }

double blendQuadratic(double a, double b, double t) { return (1.0 - t * t) * a + t * t * b; }

int applyWarpInstance(const WarpUnit& unit, WarpInstance& warp, PolyMesh& warped, const PolyMesh& reference,
                      GrowArray<Matrix4>& cache, bool copyVertices)
{
    // Refused before anything is written, so the centre in the record is not shifted. The answer
    // is 0 here too and tells the caller nothing about whether the warp ran.
    if (warp.Style < kBendFromCenter || warp.Style > kSpherifyCustom)
        return 0;
    const int32_t n = warped.vertexCount();
    if (warped.texCoordCount() != n || reference.vertexCount() != n)
        return 0;
    // Needed for the first warp of a build: global mode starts from the warped positions, and in
    // both modes a skipped vertex keeps the one it has. Copying before a later warp would discard
    // the earlier results in global mode.
    if (copyVertices)
        for (int32_t i = 0; i < n; ++i)
            warped.setVertex(i, reference.vertices()[i]);
    // The shift stays in the record: the next build from the same record
    // shifts the centre again unless the front end sets it anew.
    if (unit.SizeLeft != unit.SizeRight)
        warp.Center.x += (unit.SizeLeft - unit.SizeRight) * 0.5;
    // The order is bottom minus top, against left minus right for x. With SizeTop 100 and
    // SizeBottom 60 the centre moves by -20.
    if (unit.SizeTop != unit.SizeBottom)
        warp.Center.y += (unit.SizeBottom - unit.SizeTop) * 0.5;

    Matrix4 frame, inv = Matrix4::identity();
    const Matrix4* rot = nullptr;
    // Without either angle rot stays null, and run saves two transforms or matrix products per
    // vertex.
    if (warp.Direction != 0.0 || warp.Rotation != 0.0) {
        switch (axisOf(warp.Axis)) {
        case 0:
            frame = Matrix4::rotationFromEuler(warp.Direction, 0.0, warp.Rotation, nullptr);
            break;
        case 1:
            frame = Matrix4::rotationFromEuler(0.0, warp.Direction, warp.Rotation, nullptr);
            break;
        default:
            frame = Matrix4::rotationFromEuler(warp.Rotation, 0.0, warp.Direction, nullptr);
            break;
        }
        rot = &frame;
        inv = frame.inverse();
    }

    // The range test above leaves only the spherify styles for the default case. A new style
    // inside that range needs its own case, or it will be treated as a sphere.
    switch (warp.Style) {
    case kBendFromCenter:
    case kBendOneSide:
        warpBend(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kFoldFromCenter:
    case kFoldOneSide:
        warpFold(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kTwistFromCenter:
    case kTwistOneSide:
        warpTwist(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kBulge:
    case kHump:
        warpBulge(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kFlatten:
    case kTaper:
        warpFlatten(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kLinearWave:
        warpLinearWave(unit, warp, rot, inv, cache, warped, reference);
        break;
    case kRadialWave:
        warpRadialWave(unit, warp, rot, inv, cache, warped, reference);
        break;
    default:
        warpSpherify(unit, warp, rot, inv, cache, warped, reference);
        break;
    }
    return 0;
}

int applyWarpInstance(const WarpUnit& unit, WarpInstance& warp, ObjectBase* warpedGrid, ObjectBase* referenceGrid,
                      bool draft, GrowArray<Matrix4>& cache, bool copyVertices)
{
    // Both grids must be read in the same mode, since their vertices are matched by index.
    const int mode = draft ? 0 : 1;
    PolyMesh* warped = warpedGrid ? warpedGrid->mesh(mode) : nullptr;
    PolyMesh* reference = referenceGrid ? referenceGrid->mesh(mode) : nullptr;
    if (!warped || !reference)
        return 0;
    return applyWarpInstance(unit, warp, *warped, *reference, cache, copyVertices);
}

void warpBend(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
              GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference, const double* amountOverride,
              const double* blend, int32_t axisOverride, double c30, double c38, double c40, const Vec3* offset)
{
    // The deformer runs before onTarget returns, so capturing the parameters and pointers by
    // reference is enough.
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) {
        deformBend(unit, warp, target, amountOverride, blend, axisOverride, c30, c38, c40, offset);
    });
}

void warpFold(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
              GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformFold(unit, warp, target); });
}

void warpTwist(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
               GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformTwist(unit, warp, target); });
}

void warpBulge(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
               GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformBulge(unit, warp, target); });
}

void warpFlatten(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                 GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformFlatten(unit, warp, target); });
}

void warpLinearWave(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                    GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformLinearWave(unit, warp, target); });
}

void warpRadialWave(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                    GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformRadialWave(unit, warp, target); });
}

void warpSpherify(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                  GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference)
{
    onTarget(unit, rot, inv, cache, warped, reference, [&](Target& target) { deformSpherify(unit, warp, target); });
}
