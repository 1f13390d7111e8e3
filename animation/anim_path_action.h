#pragma once
// AnimPathAction: the procedural motion an element performs on top of its
// plain move (pitching, spinning, twirling, tumbling, following its path,
// facing the camera, title rolls and crawls, wandering off its path and
// back). Every pose and every transition holds one. Two evaluators turn it,
// for one element at one moment, into a transform: evaluate for segments of
// animation version 4 and evaluateLegacy for older ones.
//
// Random choices draw from seededRandom seeded by randomSeed + element + 1,
// so a file gives the same motion on every run.

#include <cstdint>

#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "geometry/transform_value.h"

class SceneX;

// An angle brought into [0, 360) by a remainder (NaN and infinities give NaN).
double wrapDegrees(double angle);

// What an evaluator is given besides the transform it acts on. The four
// state values are what a transition keeps per element across frames; a
// pose passes none. State counts as given when held is given (a missing
// follow, landing or landed value then reads as zero and is not kept).
struct AnimActionArgs {
    SceneX* scene = nullptr;  // its first camera is faced by FaceCamera
    double travel = 0.0;      // p: 0 at the start placement, 1 at the end
    double time = 0.0;        // a: 0..1 within the action's span
    int32_t element = 0;      // i: picks the element's random draws
    bool centre = false;          // turn about the common centre
    bool relativeCentre = false;  // measure the centre from the placement
    const TransformValue* placement = nullptr;  // for the relative centre
    const TransformValue* start = nullptr;      // S
    const TransformValue* end = nullptr;        // E
    const TransformValue* frame = nullptr;      // G, the path frame; identity when none
    Vec3 d1{0.0, 0.0, 0.0};  // path direction
    Vec3 d2{0.0, 0.0, 0.0};  // path normal
    Vec3* held = nullptr;         // the rotation held at the landing
    Vec3* follow = nullptr;       // the follow orientation
    Vec3* landing = nullptr;      // the landing rotation
    uint8_t* landed = nullptr;    // set once the landing was captured
    int32_t* mode = nullptr;      // 1: combine by matrix product (a turn about the common centre), else 0
};

class AnimPathAction : public KeywordObject {
public:
    enum ActionType : int32_t {
        None = 10145,
        Pitch = 10146,
        Spin = 10147,
        Twirl = 10148,
        FreeTumble = 10149,
        Follow2D = 10150,
        Follow3D = 10151,
        Follow3DTwirl = 10152,
        FaceCamera = 10153,
        PathWander = 10167,
        PathFreeWander = 10168,
        PathFreeWanderTumble = 10169,
        PathFreeWanderTumble2 = 10170,
        PoseNone = 10231,
        PoseTitleRollUp = 10232,
        PoseTitleRollDown = 10233,
        PoseTitleCrawlRight = 10234,
        PoseTitleCrawlLeft = 10235,
        PosePitch = 10236,
        PoseSpin = 10237,
        PoseTwirl = 10238,
        PoseFreeTumble = 10239,
        PoseWander = 10240,
        PoseFreeWander = 10241,
        PoseFreeWanderTumble = 10242,
        PoseFreeWanderTumble2 = 10243,
    };
    enum FaceValue : int32_t { Front = 10161, Back = 10162, Top = 10163, Bottom = 10164, Left = 10165, Right = 10166 };

    AnimPathAction();

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimPathAction"; }

    void setDefaults();
    // Copies everything but the common centre; the seed only when the
    // other's is not 0, and a resulting seed of 1 becomes the clock's seed.
    AnimPathAction& copyFrom(const AnimPathAction& other);

    TransformValue evaluate(const TransformValue& T, const AnimActionArgs& args) const;
    // One time t stands for both the travel and the action time.
    TransformValue evaluateLegacy(const TransformValue& T, const AnimActionArgs& args) const;
    // The Euler angles ("xyz") of the element turned so that its faceValue
    // side leads along d1 with d2 up, both carried through G; z gains
    // t * twirl.
    Vec3 faceRotation(const TransformValue& R, const TransformValue& G, const Vec3& d1, const Vec3& d2, double t,
                      double twirl) const;

    // The words of the file ("None" and "Front" for codes outside the tables).
    static const char* actionWord(int32_t code);
    static const char* faceWord(int32_t code);
    // The codes of the words; None and Front for unknown words.
    static int32_t actionCode(const char* word);
    static int32_t faceCode(const char* word);

    int32_t actionType = None;
    int32_t randomSeed = 0;
    double startTime = 0.0;  // percent of the element's travel
    double endTime = 100.0;
    double amount1 = 0.0;  // degrees; distance of the title moves
    double amount2 = 0.0;  // wander distance (z)
    double amount3 = 0.0;  // wander y offset
    double amount4 = 0.0;  // wander x offset
    // Set by the owner, neither written nor copied.
    Vec3 commonCenter{0.0, 0.0, 0.0};
    uint8_t useCommonCenter = 0;
    int32_t faceValue = Front;

private:
    void registerKeywords();
    TransformValue run(bool legacy, double p, double a, const TransformValue& T, const AnimActionArgs& args) const;
};
