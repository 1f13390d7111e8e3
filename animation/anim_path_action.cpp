/*
 * Turns an action code with its amounts into the transform of one element at one moment, and reads
 * and writes these settings as keyword lines. Both evaluators go through run, which groups the
 * code into a Kind, leaves early when there is nothing to do, works out the starting rotation,
 * makes the random draws, and lets actionStep compute a rotation and sometimes a position. That
 * step is then placed on the element or turned about a common centre. The caller's landed, held
 * and landing values link the frames of a transition: the first frame at or past three quarters of
 * the travel fills them and later frames blend from them.
 */
#include "animation/anim_path_action.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "foundation/system_utils.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cmath>
#include <cstring>

// Sections: words and keywords; copies; the evaluators.

namespace {

struct Word {
    const char* word;
    int32_t code;
};

// Lookups fall back to the first row, so None has to stay on top. An unknown word for a pose also
// reads as None, not PoseNone; kindOf treats the two alike.
const Word kActionWords[] = {
    {"None", AnimPathAction::None},
    {"Pitch", AnimPathAction::Pitch},
    {"Spin", AnimPathAction::Spin},
    {"Twirl", AnimPathAction::Twirl},
    {"FreeTumble", AnimPathAction::FreeTumble},
    {"Follow2D", AnimPathAction::Follow2D},
    {"Follow3D", AnimPathAction::Follow3D},
    {"Follow3DTwirl", AnimPathAction::Follow3DTwirl},
    {"FaceCamera", AnimPathAction::FaceCamera},
    {"PathWander", AnimPathAction::PathWander},
    {"PathFreeWander", AnimPathAction::PathFreeWander},
    {"PathFreeWanderTumble", AnimPathAction::PathFreeWanderTumble},
    {"PathFreeWanderTumble2", AnimPathAction::PathFreeWanderTumble2},
    {"PoseNone", AnimPathAction::PoseNone},
    {"PoseTitleRollUp", AnimPathAction::PoseTitleRollUp},
    {"PoseTitleRollDown", AnimPathAction::PoseTitleRollDown},
    {"PoseTitleCrawlRight", AnimPathAction::PoseTitleCrawlRight},
    {"PoseTitleCrawlLeft", AnimPathAction::PoseTitleCrawlLeft},
    {"PosePitch", AnimPathAction::PosePitch},
    {"PoseSpin", AnimPathAction::PoseSpin},
    {"PoseTwirl", AnimPathAction::PoseTwirl},
    {"PoseFreeTumble", AnimPathAction::PoseFreeTumble},
    {"PoseWander", AnimPathAction::PoseWander},
    {"PoseFreeWander", AnimPathAction::PoseFreeWander},
    {"PoseFreeWanderTumble", AnimPathAction::PoseFreeWanderTumble},
    {"PoseFreeWanderTumble2", AnimPathAction::PoseFreeWanderTumble2},
};

// Front stays first for the same reason: it is what an unknown side reads and writes as.
const Word kFaceWords[] = {
    {"Front", AnimPathAction::Front}, {"Back", AnimPathAction::Back}, {"Top", AnimPathAction::Top},
    {"Bottom", AnimPathAction::Bottom}, {"Left", AnimPathAction::Left}, {"Right", AnimPathAction::Right},
};

template <size_t N>
const char* wordOf(const Word (&table)[N], int32_t code)
{
    for (const Word& w : table)
        if (w.code == code)
            return w.word;
    return table[0].word;
}

template <size_t N>
int32_t codeOf(const Word (&table)[N], const char* word)
{
    for (const Word& w : table)
        if (std::strcmp(w.word, word) == 0)
            return w.code;
    return table[0].code;
}

// A failed read returns -1 and leaves the object as it was. An unknown word is no failure: it
// stores None and returns 0.
int actionTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    anim::on<AnimPathAction>(object).actionType = AnimPathAction::actionCode(word);
    return 0;
}

int faceValueKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    anim::on<AnimPathAction>(object).faceValue = AnimPathAction::faceCode(word);
    return 0;
}

// Tested, not stored.
int actionVersionKeyword(SceneStream& stream, KeywordObject*)
{
    return anim::readAnimVersion(stream);
}

}  // namespace

const char* AnimPathAction::actionWord(int32_t code) { return wordOf(kActionWords, code); }
const char* AnimPathAction::faceWord(int32_t code) { return wordOf(kFaceWords, code); }
int32_t AnimPathAction::actionCode(const char* word) { return codeOf(kActionWords, word); }
int32_t AnimPathAction::faceCode(const char* word) { return codeOf(kFaceWords, word); }

AnimPathAction::AnimPathAction()
{
    registerKeywords();
}

Registry* AnimPathAction::keywordRegistry()
{
    // Built on the first call and then shared by every object of the class, so the handlers in it
    // must work on the object passed to them and hold nothing of their own.
    static Registry registry(4093);
    return &registry;
}

void AnimPathAction::registerKeywords()
{
    using A = AnimPathAction;
    registerKeyword("animVersion", actionVersionKeyword);
    registerKeyword("actionType", actionTypeKeyword);
    registerKeyword("randomSeed", anim::intKeyword<A, &A::randomSeed>);
    registerKeyword("startTime", anim::doubleKeyword<A, &A::startTime>);
    registerKeyword("endTime", anim::doubleKeyword<A, &A::endTime>);
    registerKeyword("amount1", anim::doubleKeyword<A, &A::amount1>);
    registerKeyword("amount2", anim::doubleKeyword<A, &A::amount2>);
    registerKeyword("amount3", anim::doubleKeyword<A, &A::amount3>);
    registerKeyword("amount4", anim::doubleKeyword<A, &A::amount4>);
    registerKeyword("useCommonCenter", anim::flagKeyword<A, &A::useCommonCenter>);
    registerKeyword("faceValue", faceValueKeyword);
    registerKeyword("end", endKeywordHandler);
}

// The names written here must match those in registerKeywords, or a written block can't be read
// back. Neither animVersion nor end is written here.
int AnimPathAction::writeKeywords(SceneStream& stream)
{
    // A failing line does not stop the rest; the results are gathered and any nonzero one makes
    // the whole call return -1.
    int bad = 0;
    bad |= writeFormattedLine(stream, "actionType \"%s\"\n", actionWord(actionType));
    bad |= writeFormattedLine(stream, "randomSeed %ld\n", static_cast<long>(randomSeed));
    // The reals go out with six decimals, so a value such as 0.0000004 is written as 0.000000.
    bad |= writeFormattedLine(stream, "startTime %f\n", startTime);
    bad |= writeFormattedLine(stream, "endTime %f\n", endTime);
    bad |= writeFormattedLine(stream, "amount1 %f\n", amount1);
    bad |= writeFormattedLine(stream, "amount2 %f\n", amount2);
    bad |= writeFormattedLine(stream, "amount3 %f\n", amount3);
    bad |= writeFormattedLine(stream, "amount4 %f\n", amount4);
    bad |= writeFormattedLine(stream, "useCommonCenter %d\n", useCommonCenter ? 1 : 0);
    bad |= writeFormattedLine(stream, "faceValue \"%s\"\n", faceWord(faceValue));
    return bad ? -1 : 0;
}

// ---------------------------------------------------------------- copies

void AnimPathAction::setDefaults()
{
    // The common centre is left alone here, just as copyFrom leaves it.
    actionType = None;
    randomSeed = 0;
    startTime = 0.0;
    endTime = 100.0;
    amount1 = amount2 = amount3 = amount4 = 0.0;
    useCommonCenter = 0;
    faceValue = Front;
}

AnimPathAction& AnimPathAction::copyFrom(const AnimPathAction& other)
{
    // Copying onto itself changes nothing, so a seed of 1 also stays 1 in that case.
    if (this == &other)
        return *this;
    actionType = other.actionType;
    startTime = other.startTime;
    endTime = other.endTime;
    amount1 = other.amount1;
    amount2 = other.amount2;
    amount3 = other.amount3;
    amount4 = other.amount4;
    useCommonCenter = other.useCommonCenter;
    faceValue = other.faceValue;
    if (other.randomSeed != 0)
        randomSeed = other.randomSeed;
    // This tests the seed now held, not the other's: an object already at 1 gets a clock seed even
    // when the other's seed is 0 and was not taken over.
    if (randomSeed == 1)
        randomSeed = anim::tickCountSeed();
    return *this;
}

// ---------------------------------------------------------------- the evaluators

double wrapDegrees(double angle)
{
    // fmod keeps the sign of its first argument: 725 gives 5, while -30 gives -30 and needs the
    // added turn to become 330.
    double r = std::fmod(angle, 360.0);
    if (r < 0.0)
        r += 360.0;
    // A tiny negative remainder rounds up to 360 when the turn is added.
    return r >= 360.0 ? 0.0 : r;
}

namespace {

Vec3 wrapEach(const Vec3& v)
{
    return Vec3(wrapDegrees(v.x), wrapDegrees(v.y), wrapDegrees(v.z));
}

// v moved by a turn towards ref where they lie more than half a turn apart.
double towards(double v, double ref)
{
    // One turn is enough because the callers pass a reference already wrapped into [0, 360) and a
    // wrapped v. With v = 350 and ref = 10 the result is -10, so a blend crosses 20 degrees
    // instead of 340. A gap of exactly 180 is left as it is.
    if (std::fabs(v - ref) > 180.0)
        return v > ref ? v - 360.0 : v + 360.0;
    return v;
}

Vec3 towardsEach(const Vec3& v, const Vec3& ref)
{
    return Vec3(towards(v.x, ref.x), towards(v.y, ref.y), towards(v.z, ref.z));
}

// What the evaluators tell the actions apart by; the path and pose forms of
// one motion share a kind.
enum class Kind {
    None,
    Pitch,
    Spin,
    Twirl,
    Tumble,
    Follow,
    FollowTwirl,
    FaceCamera,
    RollUp,
    RollDown,
    CrawlRight,
    CrawlLeft,
    Wander,
    FreeWander,
    WanderTumble,
    WanderTumble2,
    Other,
};

// A code outside the enum becomes Other, not None: the run then goes on and actionStep keeps the
// rotation R already has, whereas actionWord would write such a code as None.
Kind kindOf(int32_t code)
{
    switch (code) {
    case AnimPathAction::None:
    case AnimPathAction::PoseNone:
        return Kind::None;
    case AnimPathAction::Pitch:
    case AnimPathAction::PosePitch:
        return Kind::Pitch;
    case AnimPathAction::Spin:
    case AnimPathAction::PoseSpin:
        return Kind::Spin;
    case AnimPathAction::Twirl:
    case AnimPathAction::PoseTwirl:
        return Kind::Twirl;
    case AnimPathAction::FreeTumble:
    case AnimPathAction::PoseFreeTumble:
        return Kind::Tumble;
    case AnimPathAction::Follow2D:
    case AnimPathAction::Follow3D:
        return Kind::Follow;
    case AnimPathAction::Follow3DTwirl:
        return Kind::FollowTwirl;
    case AnimPathAction::FaceCamera:
        return Kind::FaceCamera;
    case AnimPathAction::PoseTitleRollUp:
        return Kind::RollUp;
    case AnimPathAction::PoseTitleRollDown:
        return Kind::RollDown;
    case AnimPathAction::PoseTitleCrawlRight:
        return Kind::CrawlRight;
    case AnimPathAction::PoseTitleCrawlLeft:
        return Kind::CrawlLeft;
    case AnimPathAction::PathWander:
    case AnimPathAction::PoseWander:
        return Kind::Wander;
    case AnimPathAction::PathFreeWander:
    case AnimPathAction::PoseFreeWander:
        return Kind::FreeWander;
    case AnimPathAction::PathFreeWanderTumble:
    case AnimPathAction::PoseFreeWanderTumble:
        return Kind::WanderTumble;
    case AnimPathAction::PathFreeWanderTumble2:
    case AnimPathAction::PoseFreeWanderTumble2:
        return Kind::WanderTumble2;
    default:
        return Kind::Other;
    }
}

bool isPathWander(int32_t code)
{
    // The range tests here and in isPoseWander rely on the wander codes being consecutive in the
    // enum; a new code placed inside a range would count as a wander.
    return code >= AnimPathAction::PathWander && code <= AnimPathAction::PathFreeWanderTumble2;
}

bool isPoseWander(int32_t code)
{
    return code >= AnimPathAction::PoseWander && code <= AnimPathAction::PoseFreeWanderTumble2;
}

// The draws an action makes from its element's generator.
int drawCount(Kind kind)
{
    // These counts must cover the entries of u that actionStep reads for the kind. The largest, 9,
    // is also the size of the array in run, and entries beyond the count stay uninitialised.
    switch (kind) {
    case Kind::Tumble:
    case Kind::FreeWander:
        return 3;
    case Kind::WanderTumble:
        return 6;
    case Kind::WanderTumble2:
        return 9;
    default:
        return 0;
    }
}

// A bell over the action's span that peaks near 1 in its middle.
double wanderBell(double a)
{
    // The factor is about 0.997. At a = 0 and a = 1 the exponent is -6.25, which leaves a weight
    // of about 0.002, so a path wander starts and ends almost on its path.
    static const double k = 2.5 / std::sqrt(6.2831854);
    double d = a - 0.5;
    return k * std::exp(-25.0 * d * d);
}

// 2u - 1 for three successive draws.
Vec3 signedDraws(const double* u)
{
    return Vec3(2.0 * u[0] - 1.0, 2.0 * u[1] - 1.0, 2.0 * u[2] - 1.0);
}

const TransformValue& identityTransform()
{
    static const TransformValue identity("trs", "xyz");
    return identity;
}

}  // namespace

Vec3 AnimPathAction::faceRotation(const TransformValue& R, const TransformValue& G, const Vec3& d1, const Vec3& d2,
                                  double t, double twirl) const
{
    const Matrix4& g = G.matrix();
    // With perpendicular unit directions, d1 x d2, d1 and d2 form a right-handed set of axes in
    // the order x, y, z.
    Vec3 X = g.transformPoint(d1.cross(d2));
    Vec3 Y = g.transformPoint(d1);
    Vec3 Z = g.transformPoint(d2);
    Vec3 x = X, y = Y, z = Z;
    // Each case permutes or negates the axes so that the set stays right-handed; a mirrored set
    // could not be expressed as Euler angles. Top, for example, swaps y and z, which alone would
    // mirror, and negates x to make up for it.
    switch (faceValue) {
    case Back:
        x = -X;
        z = -Z;
        break;
    case Top:
        x = -X;
        y = Z;
        z = Y;
        break;
    case Bottom:
        y = -Z;
        z = Y;
        break;
    case Left:
        x = -Z;
        z = X;
        break;
    case Right:
        x = Z;
        z = -X;
        break;
    default:
        break;
    }
    Matrix4 m = R.matrix();
    const Vec3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        const double v[3] = {rows[r].x, rows[r].y, rows[r].z};
        // Entries near zero are flushed so that rounding noise does not reach the angle
        // extraction. This also turns the -0.0 that comes from negating a zero into plain 0.0.
        for (int c = 0; c < 3; ++c)
            m.m[r * 4 + c] = std::fabs(v[c]) < 0.00001 ? 0.0 : v[c];
    }
    Vec3 angles = m.toEulerAngles("xyz");
    // The twirl is added to the finished angle and not multiplied into the matrix: a twirl of 360
    // at t = 0.5 adds 180 to z, and the sum is not wrapped.
    angles.z += t * twirl;
    return angles;
}

TransformValue AnimPathAction::evaluate(const TransformValue& T, const AnimActionArgs& args) const
{
    return run(false, args.travel, args.time, T, args);
}

TransformValue AnimPathAction::evaluateLegacy(const TransformValue& T, const AnimActionArgs& args) const
{
    // args.travel is ignored here, so the landing of a legacy run begins at a time of 0.75.
    return run(true, args.time, args.time, T, args);
}

namespace {

// The state a transition keeps per element across frames. A pose passes
// none: the steps then work on spares that are dropped, and a missing
// follow reads as zero.
class HeldState {
    // Stand-ins for what a pose does not pass.
    Vec3 spareFollow_{0.0, 0.0, 0.0}, spareLanding_{0.0, 0.0, 0.0}, spareHeld_{0.0, 0.0, 0.0};
    uint8_t spareLanded_ = 0;

public:
    // The references bind either to the caller's values, so writes last beyond the run, or to the
    // spares inside this object, which vanish with it.
    explicit HeldState(const AnimActionArgs& args)
        : given(args.held != nullptr),
          held(args.held ? *args.held : spareHeld_),
          follow(args.follow ? *args.follow : spareFollow_),
          landing(args.landing ? *args.landing : spareLanding_),
          landed(args.landed ? *args.landed : spareLanded_)
    {
    }
    // A copy would keep references into the spares of the object it was copied from.
    HeldState(const HeldState&) = delete;
    HeldState& operator=(const HeldState&) = delete;

    const bool given;
    Vec3& held;
    const Vec3& follow;
    Vec3& landing;
    uint8_t& landed;
};

// One evaluation: what every step reads.
struct Evaluation {
    const AnimPathAction& action;
    const AnimActionArgs& args;
    Kind kind;
    bool legacy;
    double p;  // travel
    double a;  // action time
};

// The run ends before any step when there is no action or its window ends
// where it starts (the element stays as given), or when the travel has not
// begun (the element keeps its start rotation). R comes in as the given
// transform and leaves as the result, or as the transform the step starts
// from when this returns false.
bool endsBeforeStep(const Evaluation& ev, bool state, TransformValue& R)
{
    const AnimPathAction& action = ev.action;
    // The negated comparison also ends the run when a time is NaN.
    if (ev.kind == Kind::None || !(action.endTime * 0.01 > action.startTime * 0.01)) {
        // Marked as landed even though no rotation was captured. This looks at the landed pointer
        // itself, so it happens whether or not held was given.
        if (ev.kind == Kind::None && ev.args.landed)
            *ev.args.landed = 1;
        if (!state)
            R = identityTransform();
        return true;
    }
    // Done before the travel test, so that an element which has not moved yet and one whose step
    // is about to run both begin from the start rotation.
    if (ev.args.start)
        R.setRotate(ev.args.start->rotate());
    // Without state this gives the identity, so a pose has to pass a travel above 0 as well; the
    // default of 0 would suppress its motion.
    if (ev.p > 0.0)
        return false;
    if (!state)
        R = identityTransform();
    return true;
}

// Where the step starts from.
struct ActionBase {
    Vec3 rotS, rotE;  // the rotations at both ends of the travel
    Vec3 base;        // the rotation travelled so far, where the step adds to it
    double w;         // the wander's weight
    Vec3 P;           // the position a path wander leaves from
};

ActionBase actionBase(const Evaluation& ev, bool state, const TransformValue& R)
{
    const AnimPathAction& action = ev.action;
    const Kind kind = ev.kind;
    const Vec3 zero(0.0, 0.0, 0.0);
    ActionBase b;
    b.rotS = ev.args.start ? ev.args.start->rotate() : zero;
    b.rotE = ev.args.end ? ev.args.end->rotate() : zero;
    // A plain blend without wrapping, so whole turns survive: from 0 to 720 degrees at p = 0.25
    // gives 180.
    const Vec3 B = b.rotS + (b.rotE - b.rotS) * ev.p;

    b.w = 0.0;
    b.P = zero;
    if (isPathWander(action.actionType)) {
        b.w = wanderBell(ev.a);
        b.P = R.translate();
    } else if (isPoseWander(action.actionType)) {
        // A pose's wander grows steadily with time and does not return, and its P stays zero
        // because a pose's step is placed on the identity.
        b.w = ev.a;
    }

    const bool titleOrWander = kind == Kind::RollUp || kind == Kind::RollDown || kind == Kind::CrawlRight ||
                               kind == Kind::CrawlLeft || kind == Kind::Wander || kind == Kind::FreeWander ||
                               kind == Kind::WanderTumble || kind == Kind::WanderTumble2;
    // About a common centre the step's turn is multiplied onto R, which has a rotation of its own,
    // so the base is normally left out. Legacy title moves and wanders add it even then.
    const bool addB = state && (!action.useCommonCenter || (ev.legacy && titleOrWander));
    b.base = addB ? B : zero;
    return b;
}

// The element's draws from its seeded generator, in the order the step
// reads them; none for the actions that draw nothing.
void drawUnits(const Evaluation& ev, double (&u)[9])
{
    const int draws = drawCount(ev.kind);
    if (draws > 0) {
        // The seeding call must come directly before the draws, which continue the sequence by
        // passing 0. Element 2 with seed 7 starts from 10, as does element 1 with seed 8, so these
        // two draw the same numbers.
        seededRandom(anim::seedPlus(ev.action.randomSeed, static_cast<int64_t>(ev.args.element) + 1));
        for (int k = 0; k < draws; ++k)
            u[k] = seededRandom(0);
    }
}

// What the action's own step gives: a rotation Q and, for the moves, a
// position L.
struct ActionStep {
    Vec3 Q{0.0, 0.0, 0.0};
    Vec3 L{0.0, 0.0, 0.0};
    bool hasL = false;
    // Set where Q carries motion beyond the plain blend and has to be steered to the end rotation.
    // Title moves and the plain wanders leave it false: their Q is the base, which by itself
    // reaches the end rotation at p = 1 when it is not zero.
    bool onTarget = false;
    bool followBlend = false;  // the first quarter of a follow: steps on the state are skipped
};

ActionStep actionStep(const Evaluation& ev, const ActionBase& b, const double* u, const HeldState& state,
                      TransformValue& R)
{
    const AnimPathAction& action = ev.action;
    const AnimActionArgs& args = ev.args;
    const double a = ev.a;
    const double amount1 = action.amount1, amount2 = action.amount2, amount3 = action.amount3,
                 amount4 = action.amount4;
    const Vec3& base = b.base;
    const Vec3& P = b.P;
    const double w = b.w;
    ActionStep s;
    switch (ev.kind) {
    case Kind::Pitch:
        s.Q = base + Vec3(amount1 * a, 0.0, 0.0);
        s.onTarget = true;
        break;
    case Kind::Spin:
        s.Q = base + Vec3(0.0, amount1 * a, 0.0);
        s.onTarget = true;
        break;
    case Kind::Twirl:
        s.Q = base + Vec3(0.0, 0.0, amount1 * a);
        s.onTarget = true;
        break;
    case Kind::Tumble:
        s.Q = base + signedDraws(u) * (amount1 * a);
        s.onTarget = true;
        break;
    case Kind::Follow:
    case Kind::FollowTwirl:
    case Kind::FaceCamera:
        s.onTarget = true;
        // At a = 0.1 this takes 0.6 of the start rotation and 0.4 of the follow orientation. R is
        // set right here because run skips applyStepWithLanding for these frames.
        if (a < 0.25) {
            s.Q = wrapEach(b.rotS) * (1.0 - 4.0 * a) + state.follow * (4.0 * a);
            R.setRotate(s.Q);
            s.followBlend = true;
        } else if (ev.kind == Kind::FaceCamera) {
            TransformNode* camera = args.scene ? asTransformNode(args.scene->camera(0)) : nullptr;
            // Without a scene or a camera the element keeps the rotation it has.
            s.Q = camera ? camera->localTransform().aimAt(R, true, true).rotate() : R.rotate();
        } else {
            s.Q = action.faceRotation(R, args.frame ? *args.frame : identityTransform(), args.d1, args.d2, a,
                                      ev.kind == Kind::FollowTwirl ? amount1 : 0.0);
        }
        break;
    case Kind::RollUp:
        s.Q = base;
        // Title moves give a position from zero, not an offset: with amount1 = 200 and a = 0.5 the
        // element is placed at y = 100, whatever its own translation was.
        s.L = Vec3(0.0, amount1 * a, 0.0);
        s.hasL = true;
        break;
    case Kind::RollDown:
        s.Q = base;
        s.L = Vec3(0.0, -amount1 * a, 0.0);
        s.hasL = true;
        break;
    case Kind::CrawlRight:
        s.Q = base;
        s.L = Vec3(amount1 * a, 0.0, 0.0);
        s.hasL = true;
        break;
    case Kind::CrawlLeft:
        s.Q = base;
        s.L = Vec3(-amount1 * a, 0.0, 0.0);
        s.hasL = true;
        break;
    case Kind::Wander:
        s.Q = base;
        // The amounts run backwards over the axes: amount4 is x, amount3 is y and amount2 is z. P
        // is added because placeStep replaces the translation.
        s.L = P + Vec3(amount4, amount3, amount2) * w;
        s.hasL = true;
        break;
    case Kind::FreeWander:
        s.Q = base;
        s.L = P + signedDraws(u) * (w * amount2);
        s.hasL = true;
        break;
    case Kind::WanderTumble:
        s.Q = base + signedDraws(u) * (amount1 * a);
        s.L = P + signedDraws(u + 3) * (w * amount2);
        s.hasL = true;
        s.onTarget = true;
        break;
    case Kind::WanderTumble2: {
        Vec3 r = signedDraws(u) * amount1;
        s.Q = base + r * a;
        Vec3 o(0.0, 0.0, 0.0);
        // An extra swing for the second half, zero at a = 0.5 and a = 1 so that it joins without a
        // jump. It uses the raw draws: with amount1 = 90 and a draw of 0.4, a = 0.75 gives 0.4 *
        // 90 * 0.5 = 18 degrees.
        if (state.given && a > 0.5)
            o = Vec3(u[3], u[4], u[5]) * (std::sin((a - 0.5) * 6.2831854) * amount1 * 0.5);
        Vec3 offset = signedDraws(u + 6) * (w * amount2);
        // The offset itself is turned while it grows and shrinks, so the element leaves and
        // rejoins its path along a curve instead of a straight line.
        s.L = P + Matrix4::rotationFromEuler(r * w + o, "xyz").transformPoint(offset);
        s.hasL = true;
        s.onTarget = true;
        break;
    }
    default:
        s.Q = R.rotate();
        break;
    }
    return s;
}

void placeStep(const ActionStep& s, TransformValue& R)
{
    R.setRotate(s.Q);
    if (s.hasL)
        R.setTranslate(s.L);
}

// The step into R. Without state the step stands alone on the identity;
// with state it stands on the element until the last quarter of the travel,
// which lands from the rotation held on its first frame to the end
// rotation, the short way round. A turn about the common centre places
// nothing here.
void applyStepWithLanding(const Evaluation& ev, ActionStep& s, const Vec3& rotE, HeldState& state,
                          TransformValue& R)
{
    const bool centred = ev.action.useCommonCenter;
    const double p = ev.p;
    if (!state.given) {
        R = identityTransform();
        if (!centred)
            placeStep(s, R);
    } else if (p < 0.75) {
        if (!centred)
            placeStep(s, R);
    } else if (!centred) {
        // The capture happens once, on whichever frame first reaches this quarter. This class sets
        // landed but does not clear it, so a new run needs it back at 0 or the old values are used
        // again.
        if (!state.landed) {
            state.landed = 1;
            state.held = wrapEach(s.Q);
            state.landing = towardsEach(wrapEach(rotE), state.held);
        }
        if (ev.legacy) {
            // v falls from 1 at p = 0.75, where the step counts alone, to 0 at p = 1, where only
            // the landing rotation is left. Unlike the newer form, the step's current rotation
            // still takes part.
            double v = 4.0 * (1.0 - p);
            s.Q = towardsEach(wrapEach(s.Q), state.held) * v + state.landing * (p * (1.0 - v));
        } else if (s.onTarget) {
            // t runs from 0 to 1 over the last quarter and is then eased at both ends: p = 0.8
            // gives t = 0.2, eased to 0.104. The blend starts from the held rotation, so the
            // motion the step would still make is dropped.
            double t = 1.0 - 4.0 * (1.0 - p);
            t = 3.0 * t * t - 2.0 * t * t * t;
            s.Q = state.held + (state.landing - state.held) * t;
        }
        placeStep(s, R);
    }
}

// R turned by the step's rotation about the common centre (measured from
// the placement when asked); with state, the last quarter of the travel
// blends into the end placement.
void turnAboutCommonCenter(const Evaluation& ev, const ActionStep& s, const Vec3& rotE, HeldState& state,
                           TransformValue& R)
{
    const AnimActionArgs& args = ev.args;
    const double p = ev.p;
    const Vec3 zero(0.0, 0.0, 0.0);
    Vec3 K = ev.action.commonCenter;
    // Moves the centre into coordinates measured from the placement's origin and translation
    // together.
    if (args.relativeCentre && args.placement)
        K = K - (args.placement->origin() + args.placement->translate());
    // Shifting by -K, turning and shifting back leaves the centre fixed. With K = (10, 0, 0) and
    // 180 degrees about z, a point at zero ends up at (20, 0, 0).
    Matrix4 m = Matrix4::multiply(R.matrix(), Matrix4::translation(-K));
    m = Matrix4::multiply(m, Matrix4::rotationFromEuler(s.Q, "xyz"));
    m = Matrix4::multiply(m, Matrix4::translation(K));
    R.setMatrix(m);
    if (state.given && p >= 0.75) {
        // Here landing holds the rotation the blend leaves from, while in applyStepWithLanding it
        // is the target. The two uses don't meet within a run, since that capture is skipped when
        // useCommonCenter is set.
        if (!state.landed) {
            state.landed = 1;
            state.landing = R.rotate();
        }
        double v = 4.0 * (p - 0.75);
        state.landing = wrapEach(state.landing);
        Vec3 e = towardsEach(wrapEach(rotE), state.landing);
        if (s.onTarget || ev.legacy)
            R.setRotate(state.landing * (1.0 - v) + e * v);
        Vec3 endTranslate = args.end ? args.end->translate() : zero;
        Vec3 endOrigin = args.end ? args.end->origin() : zero;
        // Position and origin blend from this frame's turned values rather than from captured
        // ones. v is 0 at p = 0.75 and 1 at p = 1, so there is no jump at first and the end
        // placement is met exactly; without an end, that is zero.
        R.setTranslate(R.translate() * (1.0 - v) + endTranslate * v);
        R.setOrigin(R.origin() * (1.0 - v) + endOrigin * v);
    }
}

}  // namespace

TransformValue AnimPathAction::run(bool legacy, double p, double a, const TransformValue& T,
                                   const AnimActionArgs& args) const
{
    const Kind kind = kindOf(actionType);
    // Written before any early return, so the caller gets a mode even when the action does
    // nothing.
    if (args.mode)
        *args.mode = useCommonCenter && (kind == Kind::Pitch || kind == Kind::Spin || kind == Kind::Twirl) ? 1 : 0;
    const Evaluation ev{*this, args, kind, legacy, p, a};
    HeldState state(args);

    TransformValue R(T);
    if (endsBeforeStep(ev, state.given, R))
        return R;
    const ActionBase base = actionBase(ev, state.given, R);
    double u[9];
    drawUnits(ev, u);
    ActionStep step = actionStep(ev, base, u, state, R);
    if (!step.followBlend)
        applyStepWithLanding(ev, step, base.rotE, state, R);
    // The action's flag and the caller's centre must both be set. With the flag alone, a step past
    // the follow blend is not placed at all, because applyStepWithLanding leaves centred steps to
    // this call.
    if (useCommonCenter && args.centre)
        turnAboutCommonCenter(ev, step, base.rotE, state, R);
    return R;
}
