/*
 * Holds a camera's view settings, turns them into a placement matrix, and reads and writes them as
 * keyword lines. The mode decides which fields count: three modes derive the node's transform from
 * eye, target, distance and angles, while TRANSFORM leaves the node's own values alone.
 * localTransform() refreshes the stored transform on each call, and the writer calls it first so
 * that the printed node values agree with the placement. Keyword handlers and snapshots go through
 * the setters, so range checks apply there, whereas copying between cameras moves the fields
 * directly.
 */
#include "scene/camera.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by the Mode value, so the order must follow the enum: ORBIT is 0 and TRANSFORM is 3. The
// reader turns a word back into the same index.
const char* const kModeWords[] = {"ORBIT", "HANDHELD", "LOOKAT", "TRANSFORM"};
// Indexed by the Projection value in the same way.
const char* const kProjectionWords[] = {"PERSPECTIVE", "ORTHOGRAPHIC"};

}  // namespace

// ---------------------------------------------------------------------------
// Snapshot record

void CameraSnapshot::takeOptics(CameraBase& camera)
{
    mode = camera.mode();
    projection = camera.projection();
    // Both buffers hold 32 bytes, so the camera's text arrives whole and terminated.
    std::snprintf(lensType, sizeof lensType, "%s", camera.lensType());
    aperture = camera.aperture();
    aspect = camera.aspect();
    orthoWidth = camera.orthoWidth();
}

void CameraSnapshot::applyOptics(CameraBase& camera) const
{
    // Expects a snapshot filled by takeOptics(). In one still holding its initial values, the
    // aperture of 0 is refused by its setter, but the aspect and ortho width of 0 are stored.
    camera.setMode(mode);
    camera.setProjection(projection);
    camera.setLensType(lensType);
    camera.setAperture(aperture);
    camera.setAspect(aspect);
    camera.setOrthoWidth(orthoWidth);
}

void CameraSnapshot::copyPlacement(const CameraSnapshot& other)
{
    eye = other.eye;
    target = other.target;
    distance = other.distance;
    tumbleLeftRight = other.tumbleLeftRight;
    tumbleUpDown = other.tumbleUpDown;
    roll = other.roll;
}

// ---------------------------------------------------------------------------
// Construction, defaults and copies

CameraBase::CameraBase(SceneX* scene, int32_t kind, const char* name) : TransformNode(scene, kind, name)
{
    // Virtual calls do not reach a derived class while the base is being constructed, so a
    // subclass with other defaults has to apply them in its own constructor.
    CameraBase::setDefaults();
}

CameraBase::CameraBase(SceneX* scene, int32_t kind, const char* name, const CameraBase& source)
    : TransformNode(scene, kind, name, source)
{
    // The base constructor has already copied the transform, so only the camera's fields remain.
    copyFields(source);
}

CameraBase::CameraBase(SceneX* scene, int32_t kind, const CameraBase& source, int32_t namingMode)
    : TransformNode(scene, kind, source, namingMode)
{
    copyFields(source);
}

CameraBase::~CameraBase() = default;

void CameraBase::setDefaults()
{
    setAperture(35.0);
    setLens(50.0);
    setAspect(1.0);
    setOrthoWidth(400.0);
    setEye(Vec3(0.0, 0.0, 100.0));
    setTarget(Vec3(0.0, 0.0, 0.0));
    setDistance(100.0);
    setTumbleLeftRight(0.0);
    setTumbleUpDown(0.0);
    setRoll(0.0);
    setClip(1.0, 10000.0);
    setMode(TRANSFORM);
    setProjection(PERSPECTIVE);
    setLensType("3");
    setUnderScan(0.0);
    setScaleVertically(false);
    // The qualified call fetches the node's stored value without going through the placement code
    // in the override.
    TransformValue& value = TransformNode::localTransform();
    value.setOrder("trs");
    value.setAxisOrder("zyx");
}

void CameraBase::copyFields(const CameraBase& camera)
{
    mode_ = camera.mode_;
    projection_ = camera.projection_;
    // Copies the whole array, terminator included; both sides have the same fixed size.
    std::memcpy(lensType_, camera.lensType_, sizeof lensType_);
    lens_ = camera.lens_;
    aperture_ = camera.aperture_;
    aspect_ = camera.aspect_;
    nearClip_ = camera.nearClip_;
    farClip_ = camera.farClip_;
    orthoWidth_ = camera.orthoWidth_;
    eye_ = camera.eye_;
    target_ = camera.target_;
    distance_ = camera.distance_;
    tumbleLeftRight_ = camera.tumbleLeftRight_;
    tumbleUpDown_ = camera.tumbleUpDown_;
    roll_ = camera.roll_;
    underScan_ = camera.underScan_;
    scaleVertically_ = camera.scaleVertically_;
}

void CameraBase::copyParameters(const CameraBase& camera)
{
    copyFields(camera);
}

void CameraBase::assign(const CameraBase& camera)
{
    // copyTransform() covers the node part and copyParameters() the view part. The latter is
    // virtual, so a subclass can add its own values and still be assigned through this method.
    copyTransform(camera);
    copyParameters(camera);
}

void CameraBase::takeSnapshot(CameraSnapshot& snapshot, bool withOptics)
{
    snapshot.eye = eye();
    snapshot.target = target();
    // distance() is virtual, so a class that overrides it puts its own value in the snapshot, and
    // setDistance() in applySnapshot() hands it back to the same class.
    snapshot.distance = distance();
    snapshot.tumbleLeftRight = tumbleLeftRight();
    snapshot.tumbleUpDown = tumbleUpDown();
    snapshot.roll = roll();
    if (withOptics)
        snapshot.takeOptics(*this);
}

void CameraBase::applySnapshot(const CameraSnapshot& snapshot, bool withOptics)
{
    setEye(snapshot.eye);
    setTarget(snapshot.target);
    setDistance(snapshot.distance);
    setTumbleLeftRight(snapshot.tumbleLeftRight);
    setTumbleUpDown(snapshot.tumbleUpDown);
    setRoll(snapshot.roll);
    if (withOptics)
        snapshot.applyOptics(*this);
}

// ---------------------------------------------------------------------------
// Plain setters

void CameraBase::setMode(int32_t mode)
{
    // The writer names the mode by table, so no other value may be stored.
    if (mode >= ORBIT && mode <= TRANSFORM)
        mode_ = mode;
}

void CameraBase::setProjection(int32_t projection)
{
    // The writer uses this value as an index into kProjectionWords, so anything but 0 or 1 is
    // dropped.
    if (projection == PERSPECTIVE || projection == ORTHOGRAPHIC)
        projection_ = projection;
}

void CameraBase::setLensType(const char* text)
{
    // Null is stored as an empty text. snprintf cuts longer text and always terminates it.
    std::snprintf(lensType_, sizeof lensType_, "%s", text ? text : "");
}

int CameraBase::setLens(double lens)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(lens > 0.0))
        return -1;
    lens_ = lens;
    return 0;
}

int CameraBase::setAperture(double aperture)
{
    // The same test as in setLens(), NaN included; the old aperture stays when it fails.
    if (!(aperture > 0.0))
        return -1;
    aperture_ = aperture;
    return 0;
}

int CameraBase::setOrthoWidth(double width)
{
    orthoWidth_ = width;
    return 0;
}

void CameraBase::setClip(double nearClip, double farClip)
{
    nearClip_ = nearClip;
    farClip_ = farClip;
}

// ---------------------------------------------------------------------------
// Placement

Matrix4 CameraBase::placementMatrix() const
{
    // Roll turns about z alone, so no axis order is needed.
    Matrix4 roll = Matrix4::rotationFromEuler(0.0, 0.0, roll_, nullptr);
    // Up-down turns about x and left-right about y. With two angles the axis order affects the
    // result, so it is given explicitly.
    Matrix4 tumble = Matrix4::rotationFromEuler(tumbleUpDown_, tumbleLeftRight_, 0.0, "zyx");
    switch (mode_) {
    case ORBIT: {
        // The factors take effect from left to right: roll in place, move back along z by the
        // distance, swing around the origin, then shift to the target. With zero angles, distance
        // 100 and the target at the origin, the camera ends at (0, 0, 100). Moving the tumble
        // before the distance would turn the camera without making it orbit.
        Matrix4 m = Matrix4::multiply(roll, Matrix4::translation(0.0, 0.0, distance_));
        m = Matrix4::multiply(m, tumble);
        return Matrix4::multiply(m, Matrix4::translation(target_));
    }
    case HANDHELD:
        // The tumble comes before the only translation, so the camera turns on the spot at the
        // eye; target and distance play no part.
        return Matrix4::multiply(Matrix4::multiply(roll, tumble), Matrix4::translation(eye_));
    default: {
        // LOOKAT: the z axis points from the target to the eye, x stays level
        // (world up is +y) unless the view is straight up or down.
        Vec3 z = normalizeVec3(eye_ - target_);
        // A normalized direction has length 1, so a tiny square means that the eye sits on the
        // target and gives no direction. World z then stands in.
        if (z.dot(z) < 0.00001)
            z = Vec3(0.0, 0.0, 1.0);
        // This is world up (0, 1, 0) crossed with z, written out, which is why x has no vertical
        // part. For an eye at (100, 0, 0) and the target at the origin, z is (1, 0, 0), x is (0,
        // 0, -1) and y becomes (0, 1, 0).
        Vec3 x = normalizeVec3(Vec3(z.z, 0.0, -z.x));
        // Looking straight up or down leaves z.x and z.z near zero, so x has no direction either
        // and world x is used.
        if (x.dot(x) < 0.00001)
            x = Vec3(1.0, 0.0, 0.0);
        // z cross x, in this order, keeps the frame right-handed; swapping them would turn the
        // view upside down.
        Vec3 y = normalizeVec3(z.cross(x));
        Matrix4 m = Matrix4::fromFrame(eye_, x, y, z);
        // Roll is the left factor so that it turns the camera about its own viewing axis before
        // the frame places it.
        if (roll_ != 0.0)
            m = Matrix4::multiply(roll, m);
        return m;
    }
    }
}

TransformValue& CameraBase::localTransform()
{
    TransformValue& value = TransformNode::localTransform();
    // The matrix is written into the node's stored value, not a temporary. In these modes a direct
    // edit of the transform is therefore overwritten by the next call, and a later switch to
    // TRANSFORM starts from the last placement computed here.
    if (mode_ == ORBIT || mode_ == HANDHELD || mode_ == LOOKAT)
        value.setMatrix(placementMatrix());
    return value;
}

// ---------------------------------------------------------------------------
// Writer

int CameraBase::writeKeywords(SceneStream& stream)
{
    // The written translate, rotate and scale are those of the current placement.
    localTransform();
    // The node's result is kept apart so that a failure there is still returned when all camera
    // lines succeed; a failed camera line gives -1.
    int result = TransformNode::writeKeywords(stream);
    // An empty lens type would leave the line without a word, so the default "3" is written
    // instead.
    const char* lensText = lensType_[0] ? lensType_ : "3";
    int failed = 0;
    failed |= writeFormattedLine(stream, "mode %s\n", kModeWords[mode_]);
    failed |= writeFormattedLine(stream, "lens-type %s\n", lensText);
    failed |= writeFormattedLine(stream, "projection %s\n", kProjectionWords[projection_]);
    failed |= writeFormattedLine(stream, "aspect %lf\n", aspect_);
    failed |= writeFormattedLine(stream, "lens %lf\n", lens_);
    failed |= writeFormattedLine(stream, "aperture %lf\n", aperture_);
    failed |= writeFormattedLine(stream, "clip %lf %lf\n", nearClip_, farClip_);
    failed |= writeFormattedLine(stream, "eye %lf %lf %lf\n", eye_.x, eye_.y, eye_.z);
    failed |= writeFormattedLine(stream, "target %lf %lf %lf\n", target_.x, target_.y, target_.z);
    // The orbit distance, on a light too.
    failed |= writeFormattedLine(stream, "distance %lf\n", distance_);
    failed |= writeFormattedLine(stream, "tumble-left-right %lf\n", tumbleLeftRight_);
    failed |= writeFormattedLine(stream, "tumble-up-down %lf\n", tumbleUpDown_);
    failed |= writeFormattedLine(stream, "roll %lf\n", roll_);
    failed |= writeFormattedLine(stream, "ortho-width %lf\n", orthoWidth_);
    failed |= writeFormattedLine(stream, "under-scan %lf\n", underScan_);
    failed |= writeFormattedLine(stream, "scale-vertically %i\n", scaleVertically_ ? 1 : 0);
    return failed ? -1 : result;
}

// ---------------------------------------------------------------------------
// Keywords

namespace {

CameraBase& camera(KeywordObject* object)
{
    // The cast is unchecked, so these handlers may be registered only for classes derived from
    // CameraBase.
    return *static_cast<CameraBase*>(object);
}

// A word of the list, or -1 and no change.
int modeKeyword(SceneStream& stream, KeywordObject* object)
{
    int mode = readListedWord(stream, kModeWords);
    if (mode < 0)
        return -1;
    camera(object).setMode(mode);
    return 0;
}

int projectionKeyword(SceneStream& stream, KeywordObject* object)
{
    int projection = readListedWord(stream, kProjectionWords);
    if (projection < 0)
        return -1;
    camera(object).setProjection(projection);
    return 0;
}

int lensTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    // The buffer is larger than the lens type field; setLensType() does the cutting to 31
    // characters.
    if (stream.readToken(token, sizeof token) == 0)
        camera(object).setLensType(token);
    return 0;
}

// Numbers on the camera: see doubleKeyword.
template <class Result, Result (CameraBase::*setter)(double)>
constexpr KeywordHandler numberKeyword = doubleKeyword<CameraBase, Result, setter>;

template <void (CameraBase::*setter)(const Vec3&)>
int vectorKeyword(SceneStream& stream, KeywordObject* object)
{
    Vec3 value;
    // The setter runs only when the whole vector was read, so a partial one does not disturb the
    // field.
    if (stream.readVec3(&value) == 0)
        (camera(object).*setter)(value);
    return 0;
}

int clipKeyword(SceneStream& stream, KeywordObject* object)
{
    double nearClip = 0.0, farClip = 0.0;
    // Both planes must be read before either is stored. A line with only the near value keeps the
    // old pair.
    if (stream.readDouble(&nearClip) == 0 && stream.readDouble(&farClip) == 0)
        camera(object).setClip(nearClip, farClip);
    return 0;
}

int scaleVerticallyKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        camera(object).setScaleVertically(value != 0);
    return 0;
}

}  // namespace

void CameraBase::registerKeywords()
{
    // The node's keywords are added first, since the writer prints the node's lines in the same
    // block.
    TransformNode::registerKeywords();
    registerKeyword("mode", modeKeyword);
    registerKeyword("lens-type", lensTypeKeyword);
    registerKeyword("projection", projectionKeyword);
    registerKeyword("aspect", numberKeyword<void, &CameraBase::setAspect>);
    // Goes through the checking setter, so a lens of 0 in a file leaves the current lens as it
    // was.
    registerKeyword("lens", numberKeyword<int, &CameraBase::setLens>);
    registerKeyword("aperture", numberKeyword<int, &CameraBase::setAperture>);
    registerKeyword("clip", clipKeyword);
    registerKeyword("eye", vectorKeyword<&CameraBase::setEye>);
    registerKeyword("target", vectorKeyword<&CameraBase::setTarget>);
    // A member pointer to a virtual function still dispatches by the object's class, so an
    // overriding setDistance() receives the value.
    registerKeyword("distance", numberKeyword<void, &CameraBase::setDistance>);
    registerKeyword("tumble-left-right", numberKeyword<void, &CameraBase::setTumbleLeftRight>);
    registerKeyword("tumble-up-down", numberKeyword<void, &CameraBase::setTumbleUpDown>);
    registerKeyword("roll", numberKeyword<void, &CameraBase::setRoll>);
    registerKeyword("ortho-width", numberKeyword<int, &CameraBase::setOrthoWidth>);
    registerKeyword("under-scan", numberKeyword<void, &CameraBase::setUnderScan>);
    registerKeyword("scale-vertically", scaleVerticallyKeyword);
    registerKeyword("end", endKeywordHandler);
}

// ---------------------------------------------------------------------------
// CameraX

CameraX::CameraX(SceneX* scene, const char* name) : CameraBase(scene, kKindCamera, name)
{
    // The base constructor has applied the general defaults and left the mode at TRANSFORM; this
    // second pass is what puts a new camera into ORBIT.
    CameraX::setDefaults();
    registerKeywords();
}

CameraX::CameraX(SceneX* scene, const char* name, const CameraX& source)
    : CameraBase(scene, kKindCamera, name, source)
{
}

CameraX::CameraX(SceneX* scene, const CameraX& source, int32_t namingMode)
    : CameraBase(scene, kKindCamera, source, namingMode)
{
}

CameraX::~CameraX() = default;

Registry* CameraX::keywordRegistry()
{
    // Shared by all CameraX objects and separate from the registries of other classes.
    static Registry registry(4093);
    return &registry;
}

void CameraX::setDefaults()
{
    CameraBase::setDefaults();
    // Has to follow the base defaults, which set TRANSFORM. The default distance of 100 about the
    // origin then puts the camera at (0, 0, 100), the same point as the default eye.
    setMode(ORBIT);
}
