/*
 * Shapes the path between two points as a four-point Bezier curve from (0,0) to (1,0), then turns
 * it in space about the x axis. The settings move only the two inner handles, in a fixed order:
 * bow, bow centre, overshoot, pinch. When n elements share a path, each can take its own bow and
 * direction between two limits, by a pattern or by a seeded permutation. prepare() must therefore
 * run for element i of n before evaluate() is asked about that element. Reading the closing
 * keyword builds a curve from the first bow amount alone.
 */
#include "animation/anim_path.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "foundation/system_utils.h"
#include "geometry/matrix4.h"

#include <cstdio>
#include <cstring>

namespace {

// The order is fixed by the style numbers: a word's index plus 1 is its style, and both
// conversions below rely on that.
const char* const kSpreadWords[] = {"same", "even", "reverse", "two_point", "three_point", "random"};

// The angle whose sine is 0.25, in degrees: the handles' lift at a bow of 0.
const double kBowBaseAngle = 14.47751218403955;

Matrix4 turnAbout(const Vec3& axis, double degrees)
{
    return Matrix4::rotationAboutAxis(axis, degrees * kPathDegreesToRadians);
}

// p turned about z (about the origin) by degrees.
Vec2 turnInPlane(const Vec2& p, double degrees)
{
    Vec3 q = turnAbout(Vec3(0.0, 0.0, 1.0), degrees).transformPoint(Vec3(p.x, p.y, 0.0));
    return Vec2(q.x, q.y);
}

int spreadStyleKeyword(SceneStream& stream, KeywordObject* object, int32_t AnimPath::*field)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    anim::on<AnimPath>(object).*field = parseSpreadStyle(word);
    return 0;
}

// A keyword handler receives only the stream and the object, so each style field needs its own
// small function to pass the member on.
int amountStyleKeyword(SceneStream& stream, KeywordObject* object)
{
    return spreadStyleKeyword(stream, object, &AnimPath::bowAmountStyle);
}

int directionStyleKeyword(SceneStream& stream, KeywordObject* object)
{
    return spreadStyleKeyword(stream, object, &AnimPath::bowDirectionStyle);
}

// The permutation 0..n-1 shuffled from the seed, unless n is -1, which
// forgets the seed instead; a permutation already built takes a new seed
// from the clock when the seed was never chosen.
void buildPermutation(GrowArray<int32_t>& permutation, int32_t& seed, bool unseeded, int32_t n)
{
    // The permutation itself is left as it was; a seed of 0 makes the next prepare() ask for a new
    // order.
    if (n == -1) {
        seed = 0;
        return;
    }
    // A clock seed is at least 2, so once stored it no longer counts as unset, and later calls
    // keep the same order for the other elements.
    if (unseeded && permutation.count > 0)
        seed = anim::tickCountSeed();
    permutation.count = 0;
    permutation.setCount(n > 0 ? n : 0);
    // Every element of a transition shuffles the same count from the same
    // seed, one generator start per entry: the last shuffle is kept, and the
    // generator left as shuffling would leave it.
    struct KeptShuffle {
        int32_t seed = 0;
        int32_t lastStart = 0;
        GrowArray<int32_t> entries;
    };
    // One shuffle is kept per thread and shared by all paths, so threads never touch each other's
    // copy.
    thread_local KeptShuffle kept;
    // Seed and count must both match, since one seed orders lists of different lengths
    // differently. A lastStart of 0 means that nothing is kept, or that the generator's place
    // could not be worked out.
    if (kept.lastStart != 0 && kept.seed == seed && kept.entries.count == permutation.count) {
        for (int32_t i = 0; i < permutation.count; ++i)
            permutation[i] = kept.entries[i];
        // Starting again from the last start puts the generator where a real shuffle would have
        // left it, so later draws do not depend on whether the copy was used.
        seededRandom(kept.lastStart);
        return;
    }
    for (int32_t i = 0; i < permutation.count; ++i)
        permutation[i] = i;
    kept.lastStart = shuffleFromSeed(permutation, seed);
    kept.seed = seed;
    kept.entries.setCount(permutation.count);
    for (int32_t i = 0; i < permutation.count; ++i)
        kept.entries[i] = permutation[i];
}

}  // namespace

// Walks upward, swapping each entry with one at or before its own place. The result is the start
// that reproduces the last draw, or 0 when that is unknown; buildPermutation() keeps it for
// replaying.
int32_t shuffleFromSeed(GrowArray<int32_t>& entries, int32_t seed)
{
    // A start from 0 continues from whatever came before: not known here.
    int32_t start = anim::seedPlus(seed, 1);
    double drawn = seededRandom(start);
    for (int32_t i = 1; i < entries.count; ++i) {
        // The start behind the coming draw is worked out from the previous draw, so this must
        // precede the next seededRandom(0). Once 0, it stays 0.
        start = start != 0 ? seededRandomFollowOn(drawn) : 0;
        drawn = seededRandom(0);
        // For a draw below 1, k lies in 0..i and i - k stays inside the list. At i = 3 a draw of
        // 0.6 gives 2.4, so k is 2 and entries 3 and 1 change places.
        int32_t k = static_cast<int32_t>(drawn * (i + 1));
        if (k != 0) {
            int32_t kept = entries[i];
            entries[i] = entries[i - k];
            entries[i - k] = kept;
        }
    }
    return start;
}

double spreadByStyle(int32_t style, int32_t i, int32_t n, double a, double b, const GrowArray<int32_t>* permutation)
{
    // Fewer than two elements have nothing to spread over, and last would be 0 as a divisor.
    // rebuildUnprepared() relies on this by passing n = 0.
    if (n < 2)
        return a;
    const double last = static_cast<double>(n) - 1.0;
    switch (style) {
    case kSpreadEven:
        // With a = 0, b = 100 and n = 5, element 1 gets 25 here and 75 in the reverse style.
        return a + (b - a) * i / last;
    case kSpreadReverse:
        return a + (b - a) * (last - i) / last;
    case kSpreadTwoPoint:
        return i % 2 == 0 ? a : b;
    case kSpreadThreePoint: {
        int32_t r = i % 3;
        // The three values repeat in turn: for 0 and 100 the elements get 0, 50, 100, 0 and so on.
        return r == 0 ? a : r == 1 ? a + (b - a) * 0.5 : b;
    }
    case kSpreadRandom:
        // Without a permutation that reaches i, the element falls back to the first value.
        if (!permutation || i < 0 || i >= permutation->count)
            return a;
        // These are the evenly spaced values dealt out in shuffled order, so no two elements share
        // one when a and b differ.
        return a + (b - a) * (*permutation)[i] / last;
    default:
        return a;
    }
}

void spreadStyleName(int32_t style, char (&word)[256])
{
    // A number outside the known styles is written as the first word, so the output can always be
    // parsed again.
    int32_t index = style >= kSpreadSame && style <= kSpreadRandom ? style - 1 : 0;
    std::snprintf(word, sizeof word, "%s", kSpreadWords[index]);
}

int32_t parseSpreadStyle(const char* word)
{
    // "reverse" is found at index 2 and becomes style 3; an unknown word falls back to index 0 and
    // so to style 1.
    return anim::wordIndex(word, kSpreadWords, 6, 0) + 1;
}

int pathEndKeyword(SceneStream& stream, KeywordObject* object)
{
    if (endKeywordHandler(stream, object) != 0)
        return -1;
    // The curve is built only here because the other handlers merely store fields, which lets them
    // come in any order in the file.
    anim::on<AnimPath>(object).rebuildUnprepared();
    return 0;
}

AnimPath::AnimPath() : amountPermutation_(0, 10), directionPermutation_(0, 10)
{
    // Only the settings are filled in; none of the curve steps run here, so evaluate() needs
    // prepare() or a rebuild first.
    setValues(0.0f, 100.0f, kSpreadSame, 0.0f, 0.0f, 360.0f, kSpreadSame, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    registerKeywords();
}

// Delegating registers the keywords for the new object and starts it with empty permutations. Only
// the seeds are copied, and prepare() builds the orders from them.
AnimPath::AnimPath(const AnimPath& other) : AnimPath()
{
    copyFrom(other);
}

Registry* AnimPath::keywordRegistry()
{
    // One registry serves every AnimPath and is made on the first call.
    static Registry registry(4093);
    return &registry;
}

// The texts must match those in writeKeywords(), or a written setting would not be read back.
// "end" is the exception: it is not written there, and it triggers the rebuild.
void AnimPath::registerKeywords()
{
    using P = AnimPath;
    registerKeyword("bowAmount", anim::doubleKeyword<P, &P::bowAmount>);
    registerKeyword("bowAmount2", anim::doubleKeyword<P, &P::bowAmount2>);
    registerKeyword("bowAmountStyle", amountStyleKeyword);
    registerKeyword("bowAmountStyleSeed", anim::intKeyword<P, &P::bowAmountStyleSeed>);
    registerKeyword("bowCenter", anim::doubleKeyword<P, &P::bowCenter>);
    registerKeyword("bowDirection", anim::doubleKeyword<P, &P::bowDirection>);
    registerKeyword("bowDirection2", anim::doubleKeyword<P, &P::bowDirection2>);
    registerKeyword("bowDirectionStyle", directionStyleKeyword);
    registerKeyword("bowDirectionStyleSeed", anim::intKeyword<P, &P::bowDirectionStyleSeed>);
    registerKeyword("startOvershoot", anim::doubleKeyword<P, &P::startOvershoot>);
    registerKeyword("endOvershoot", anim::doubleKeyword<P, &P::endOvershoot>);
    registerKeyword("startPinch", anim::doubleKeyword<P, &P::startPinch>);
    registerKeyword("endPinch", anim::doubleKeyword<P, &P::endPinch>);
    registerKeyword("twist", anim::doubleKeyword<P, &P::twist>);
    registerKeyword("end", pathEndKeyword);
}

void AnimPath::setValues(float amount, float amount2, int32_t amountStyle, float center, float direction,
                         float direction2, int32_t directionStyle, float overshootStart, float overshootEnd,
                         float pinchStart, float pinchEnd, float twistAngle)
{
    bowAmount = amount;
    bowAmount2 = amount2;
    bowAmountStyle = amountStyle;
    bowCenter = center;
    bowDirection = direction;
    bowDirection2 = direction2;
    bowDirectionStyle = directionStyle;
    startOvershoot = overshootStart;
    endOvershoot = overshootEnd;
    startPinch = pinchStart;
    endPinch = pinchEnd;
    twist = twistAngle;
}

AnimPath& AnimPath::copyFrom(const AnimPath& other)
{
    if (this == &other)
        return *this;
    bowAmountStyleSeed = other.bowAmountStyleSeed;
    bowDirectionStyleSeed = other.bowDirectionStyleSeed;
    curve_.assign(other.curve_);
    // The values pass through float on their way into double fields, so a copy holds them in
    // single precision: 0.1 arrives as about 0.1000000015.
    setValues(static_cast<float>(other.bowAmount), static_cast<float>(other.bowAmount2), other.bowAmountStyle,
              static_cast<float>(other.bowCenter), static_cast<float>(other.bowDirection),
              static_cast<float>(other.bowDirection2), other.bowDirectionStyle,
              static_cast<float>(other.startOvershoot), static_cast<float>(other.endOvershoot),
              static_cast<float>(other.startPinch), static_cast<float>(other.endPinch),
              static_cast<float>(other.twist));
    return *this;
}

int AnimPath::writeKeywords(SceneStream& stream)
{
    char amountWord[256], directionWord[256];
    spreadStyleName(bowAmountStyle, amountWord);
    spreadStyleName(bowDirectionStyle, directionWord);
    // A failed line does not stop the rest; the results are gathered and reported as one -1 at the
    // end.
    int bad = 0;
    bad |= writeFormattedLine(stream, "bowAmount %f\n", bowAmount);
    bad |= writeFormattedLine(stream, "bowAmount2 %f\n", bowAmount2);
    bad |= writeFormattedLine(stream, "bowAmountStyle \"%s\"\n", amountWord);
    bad |= writeFormattedLine(stream, "bowAmountStyleSeed %ld\n", static_cast<long>(bowAmountStyleSeed));
    bad |= writeFormattedLine(stream, "bowCenter %f\n", bowCenter);
    bad |= writeFormattedLine(stream, "bowDirection %f\n", bowDirection);
    bad |= writeFormattedLine(stream, "bowDirection2 %f\n", bowDirection2);
    bad |= writeFormattedLine(stream, "bowDirectionStyle \"%s\"\n", directionWord);
    bad |= writeFormattedLine(stream, "bowDirectionStyleSeed %ld\n", static_cast<long>(bowDirectionStyleSeed));
    bad |= writeFormattedLine(stream, "startOvershoot %f\n", startOvershoot);
    bad |= writeFormattedLine(stream, "endOvershoot %f\n", endOvershoot);
    bad |= writeFormattedLine(stream, "startPinch %f\n", startPinch);
    bad |= writeFormattedLine(stream, "endPinch %f\n", endPinch);
    bad |= writeFormattedLine(stream, "twist %f\n", twist);
    return bad ? -1 : 0;
}

void AnimPath::resetCurve()
{
    // Old points go first, as addPoint adds to what is there. The outer two points stay put from
    // here on, and the later steps address the handles as points 1 and 2.
    curve_.clearPoints();
    curve_.type = Curve2::Bezier;
    curve_.addPoint(Vec2(0.0, 0.0));
    curve_.addPoint(Vec2(0.25, 0.0));
    curve_.addPoint(Vec2(0.75, 0.0));
    curve_.addPoint(Vec2(1.0, 0.0));
}

void AnimPath::buildPermutations(bool regenerateAmount, bool regenerateDirection, int32_t n)
{
    // A permutation kept from a preparation for another count is rebuilt
    // from its seed, so that no element reads past it.
    auto needed = [n](bool regenerate, const GrowArray<int32_t>& permutation) {
        // With n = -1 a differing count is no reason to rebuild, as -1 is a request to forget the
        // seed and not a length.
        return regenerate || permutation.count == 0 || (n != -1 && permutation.count != n);
    };
    // The amount order is built only for the random style, whereas the direction order is built
    // whatever its style.
    if (needed(regenerateAmount, amountPermutation_) && bowAmountStyle == kSpreadRandom)
        buildPermutation(amountPermutation_, bowAmountStyleSeed, regenerateAmount, n);
    if (needed(regenerateDirection, directionPermutation_))
        buildPermutation(directionPermutation_, bowDirectionStyleSeed, regenerateDirection, n);
}

void AnimPath::applyBow(double amount, double amount2, int32_t i, int32_t n)
{
    double a = spreadByStyle(bowAmountStyle, i, n, amount, amount2, &amountPermutation_);
    // With a counter-clockwise turn, a bow of 0 gives c = 0.968 and s = -0.25, so the handles lie
    // on the axis at x = 0.218 and 0.782.
    Vec2 turned = turnInPlane(Vec2(1.0, 0.0), 0.9 * a - kBowBaseAngle);
    double c = turned.x, s = turned.y;
    // Past this point the handles would leave the 0..1 span, so the missing width is added to the
    // height. A bow of 100 turns by 75.5 degrees: c = 0.25 and s = 0.968 become 0.75 and 1.468,
    // putting the handles at (0, 1.718) and (1, 1.718).
    if (c < 0.75) {
        s += 0.75 - c;
        c = 0.75;
    }
    curve_.setPoint(Vec2(c - 0.75, s + 0.25), 1);
    curve_.setPoint(Vec2(1.0 - (c - 0.75), s + 0.25), 2);
}

void AnimPath::applyBowCenter(double k)
{
    Vec2& h1 = *curve_.point(1);
    Vec2& h2 = *curve_.point(2);
    // The room is the distance from the far handle to the end being approached, so k = 100 brings
    // both handles to x = 1 and k = -100 brings both to 0. For handles at 0.218 and 0.782, k = 50
    // shifts by 0.391: the first lands at 0.609 and the second is held at 1.
    double room = k < 0.0 ? h2.x : 1.0 - h1.x;
    double shift = static_cast<float>(static_cast<float>(room) * static_cast<float>(k) * 0.01f);
    auto clamp = [](double x) { return x < 0.0 ? 0.0 : x >= 1.0 ? 1.0 : x; };
    h1.x = clamp(h1.x + shift);
    h2.x = clamp(h2.x + shift);
}

void AnimPath::applyOvershoot(double startAngle, double endAngle)
{
    Vec2& h1 = *curve_.point(1);
    Vec2& h2 = *curve_.point(2);
    h1 = turnInPlane(h1, startAngle);
    // The second handle turns about its own end point, hence the move to the origin and back. The
    // opposite sign makes equal angles mirror images: at 90 degrees both handles stand straight
    // above their ends.
    h2 = turnInPlane(h2 - Vec2(1.0, 0.0), -endAngle) + Vec2(1.0, 0.0);
}

void AnimPath::applyPinch(double startPercent, double endPercent)
{
    // Only the height shrinks: 50 halves it, 100 flattens the handle onto the axis, and a negative
    // value raises it. Coming after the overshoot, it also scales the height that the turn
    // produced.
    curve_.point(1)->y *= 1.0 - startPercent * 0.01;
    curve_.point(2)->y *= 1.0 - endPercent * 0.01;
}

void AnimPath::rebuildUnprepared()
{
    resetCurve();
    // A count of 0 makes the spread return bowAmount, so no permutation or seed is touched.
    applyBow(bowAmount, bowAmount2, 0, 0);
    applyBowCenter(bowCenter);
    applyOvershoot(startOvershoot, endOvershoot);
    applyPinch(startPinch, endPinch);
}

void AnimPath::prepare(int32_t i, int32_t n)
{
    resetCurve();
    // The permutations must be ready before applyBow(), which reads the amount order. A seed of 0
    // counts as never chosen.
    buildPermutations(bowAmountStyleSeed == 0, bowDirectionStyleSeed == 0, n);
    applyBow(bowAmount, bowAmount2, i, n);
    applyBowCenter(bowCenter);
    applyOvershoot(startOvershoot, endOvershoot);
    applyPinch(startPinch, endPinch);
}

Vec3 AnimPath::twistVector(double twistAngle, double t, const Vec3& v)
{
    // The transpose of a rotation is its inverse. evaluate() uses the same transposed call, so a
    // vector turned here by the path's twist follows the points it returns.
    return turnAbout(Vec3(1.0, 0.0, 0.0), twistAngle * t).transformPointTransposed(v);
}

Vec3 AnimPath::directionVector(double d1, double d2, int32_t i, int32_t n, const Vec3& v) const
{
    return directionTurn(d1, d2, i, n).transformPointTransposed(v);
}

Matrix4 AnimPath::directionTurn(double d1, double d2, int32_t i, int32_t n) const
{
    // The direction is worked out anew on each call and not stored in the curve, so i and n must
    // be those given to prepare().
    double angle = spreadByStyle(bowDirectionStyle, i, n, d1, d2, &directionPermutation_);
    return turnAbout(Vec3(1.0, 0.0, 0.0), angle);
}

Vec3 AnimPath::evaluate(float t, int32_t i, int32_t n, Vec3* tangent, Vec3* normal, bool planeAxes,
                        double tangentXScale, bool mirror, double heightScale) const
{
    // The curve gives the left normal; the tangent is that normal turned back.
    Vec2 left(0.0, 0.0);
    Vec2 p = curve_.evaluate(t, &left);
    // On a straight curve the left normal (0,1) gives the tangent (1,0).
    Vec2 T(left.y, -left.x);
    if (tangentXScale != 1.0) {
        T.x *= tangentXScale;
        // Stretching x changes the length, so the tangent is brought back to unit length. The
        // normal is taken from T afterwards and stays perpendicular to it.
        T = vec2Normalized(T);
    }
    // Mirroring reverses the direction angles only; the twist keeps its sign.
    const double d1 = mirror ? -bowDirection : bowDirection;
    const double d2 = mirror ? -bowDirection2 : bowDirection2;
    // The twist, then the direction; the frame turns with the point,
    // mirrored or not.
    const Matrix4 twistTurn = turnAbout(Vec3(1.0, 0.0, 0.0), twist * t);
    const Matrix4 spreadTurn = directionTurn(d1, d2, i, n);
    auto turned = [&](const Vec3& v) {
        return spreadTurn.transformPointTransposed(twistTurn.transformPointTransposed(v));
    };
    if (tangent)
        *tangent = planeAxes ? Vec3(T.x, T.y, 0.0) : turned(Vec3(T.x, T.y, 0.0));
    if (normal)
        *normal = planeAxes ? Vec3(T.y, -T.x, 0.0) : turned(Vec3(T.y, -T.x, 0.0));
    // heightScale stretches the point alone; the tangent and normal do not take it into account.
    return turned(Vec3(p.x, p.y * heightScale, 0.0));
}
