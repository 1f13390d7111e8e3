// A transition's timing: the ease curve, the launched elements' windows with
// their gaps and clumps, and the progress values of an element at a time.

#include <cmath>

#include "animation/anim_transition.h"
#include "foundation/system_utils.h"

namespace {

double percent(double v)
{
    // The negated test sends NaN to 0 as well.
    if (!(v > 0.0))
        return 0.0;
    return v < 100.0 ? v : 100.0;
}

// 0 up to from, 1 from to on, linear between (0 for a window narrower than 0.00001).
double spanProgress(double u, double from, double to)
{
    if (u <= from)
        return 0.0;
    // Testing from first makes a reversed window a step: with 80 to 20, u turns from 0 to 1 just
    // past 80.
    if (u >= to)
        return 1.0;
    return to - from < 0.00001 ? 0.0 : (u - from) / (to - from);
}

}  // namespace

void AnimTransition::buildEaseCurve()
{
    // The points are dropped but their block is kept for the next rebuild.
    easeCurve.points.count = 0;
    easeCurve.type = Curve2::Bezier;
    double startEase = percent(sequence.startEase), endEase = percent(sequence.endEase);
    // With no points, elementProgress takes progress as linear.
    if (!(startEase > 0.0) && !(endEase > 0.0))
        return;
    // Two eases that overlap are shortened in proportion to meet.
    if (startEase + endEase > 100.0) {
        // Eases of 80 and 40 become 66.7 and 33.3.
        double k = 100.0 / (startEase + endEase);
        startEase *= k;
        endEase *= k;
    }
    // The factor 0.0099 instead of 0.01 keeps s + e at 0.99 or less, so the middle span stays
    // positive and k's divisor never reaches 0.
    const double s = startEase * 0.0099, e = endEase * 0.0099, a = percent(sequence.easeAmount) * 0.0099;
    const double d = a <= 0.5 ? 0.33333 : a >= 0.66666 ? 0.25 : 0.33333 - (a - 0.5) * 0.5;
    const double k = 1.0 / (1.0 - a * e - a * s);
    // The middle line has slope k and meets y = 0 at x = a * s and y = 1 at x = 1 - a * e. Handles
    // placed on it make the eases join without a kink. Eases of 30 and 30 with amount 50 give s =
    // 0.297, k = 1.416 and y1 = 0.212.
    const double y1 = k * s - k * a * s;
    const double g = 1.0 - e;
    const double y2 = k * g - k * a * s;
    const double span = g - s;
    const double slope = std::fabs(span) >= 0.00001 ? (y2 - y1) / span : 1.0;
    const double b = y1 - slope * s;
    auto line = [&](double x) { return Vec2(x, b + slope * x); };
    if (s > 0.0) {
        easeCurve.addPoint(Vec2(0.0, 0.0));
        easeCurve.addPoint(Vec2(a * s, 0.0));
        easeCurve.addPoint(line(s - (s - a * s) * d));
        easeCurve.addPoint(Vec2(s, y1));
    }
    if (span > 0.0) {
        // Neighbouring Bezier pieces share an end point, so this piece adds its own ends only
        // where no ease supplies them: 10 points with two eases, 7 with one.
        if (s == 0.0)
            easeCurve.addPoint(Vec2(0.0, y1));
        easeCurve.addPoint(line(s + span * 0.33333333));
        easeCurve.addPoint(line(g - span * 0.33333333));
        if (e == 0.0)
            easeCurve.addPoint(Vec2(g, y2));
    }
    if (e > 0.0) {
        easeCurve.addPoint(Vec2(g, y2));
        easeCurve.addPoint(line(g + ((1.0 - a * e) - g) * d));
        easeCurve.addPoint(Vec2(1.0 - a * e, 1.0));
        easeCurve.addPoint(Vec2(1.0, 1.0));
    }
}

// Call in launch order, passing the same clumpCountdown and clumpLead each time, since they carry
// the current clump from one element to the next.
void AnimTransition::computeWindow(int32_t e, int32_t position, int32_t& clumpCountdown, double& clumpLead)
{
    int32_t slot = launchSlots[e];
    // An element that is not launched spans the whole transition and leaves the clump state alone.
    if (slot < 0) {
        elementStart[e] = 0.0;
        elementEnd[e] = 1.0;
        return;
    }
    const double v = (100.0 - percent(sequence.overlap)) * 0.01;
    // Windows are w wide and start (1 - v) * w apart, so the last ends at 1. Overlap 50 with three
    // launched gives w = 0.5 and windows 0 to 0.5, 0.25 to 0.75 and 0.5 to 1.
    const double w = 1.0 / (v + (1.0 - v) * (launchedCount > 0 ? launchedCount : 1));
    double start = slot * (1.0 - v) * w;
    double end = (1.0 + slot * (1.0 - v)) * w;
    auto clamp01 = [](double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; };
    if (sequence.startGaps > 0.0) {
        // Seeding by position makes each rebuild repeat the same gaps.
        seededRandom(1000 + position);
        start = clamp01(start + (0.5 - seededRandom(0) * sequence.startGaps * 0.01) * v * w);
    }
    if (sequence.endGaps > 0.0) {
        seededRandom(2000 + position);
        end = clamp01(end + (0.5 - seededRandom(0) * sequence.endGaps * 0.01) * v * w);
    }
    if (sequence.clumps > 1.0) {
        if (clumpCountdown > 0) {
            // Followers keep their end but start closer to the leader: lead 0.2 and start 0.6 give
            // 0.3.
            start = clumpLead + (start - clumpLead) * 0.25;
        } else {
            seededRandom(100000 + position);
            double count = (seededRandom(0) * 0.5 + 0.75) * sequence.clumps;
            clumpLead = start;
            // The count includes the leader; the cap keeps the cast within int32_t.
            clumpCountdown = count < 1e9 ? static_cast<int32_t>(count) : 1000000000;
        }
        --clumpCountdown;
    }
    elementStart[e] = start;
    elementEnd[e] = end;
}

AnimTransition::Progress AnimTransition::elementProgress(double t, int32_t i, bool preset, double eased) const
{
    const bool easing = easeCurve.pointCount() > 0;
    const double start = elementStart[i], end = elementEnd[i];
    double c;
    if (preset) {
        // Inverting the curve finds the linear progress that yields the given eased value; t is
        // then unused.
        double linear = easing ? easeCurve.xAtY(eased) : eased;
        c = start + (end - start) * linear;
    } else {
        // Over 90 frames this runs from 1/91 to 90/91, reaching 0 and 1 only on the frames just
        // outside.
        c = (t - frameStart() + 1.0) / (frameCount() + 1.0);
    }
    Progress p;
    p.overall = p.eased = p.action = p.fade = c;
    if (c <= start || c >= end) {
        p.eased = p.action = p.fade = c <= start ? 0.0 : 1.0;
        return p;
    }
    double u = end - start >= 0.00001 ? (c - start) / (end - start) : 0.0;
    if (easing)
        u = easeCurve.pointAtX(u).y;
    p.eased = u;
    // Both windows are measured on eased progress, not on time.
    p.action = spanProgress(u, action.startTime * 0.01, action.endTime * 0.01);
    p.fade = spanProgress(u, visFade.startTime * 0.01, visFade.endTime * 0.01);
    return p;
}
