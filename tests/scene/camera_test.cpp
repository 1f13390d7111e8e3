// Cameras: the writer and keywords, the four placement modes, snapshots, the
// projection matrices against OpenGL's own, pick rays, fitting a rectangle to
// the aspect, framing, and the view frustum.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/keyword_object.h"
#include "geometry/poly_mesh.h"
#include "scene/camera.h"
#include "scene/child_factory.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/view_frustum.h"
#include "tests/geometry/expect_near.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeNode;

namespace {

// The result carries no end line. A test that reads it back has to append "end CameraX" itself.
std::string writeKeywords(KeywordObject* object)
{
    return fixtures::writeText(object, "camera_out.txt", [&](SceneStream& s) { object->writeKeywords(s); });
}

// The lines after the node's own (name ... parent).
std::string cameraLines(const std::string& text)
{
    // If the mode line were missing, find would give npos and substr would throw
    // std::out_of_range, so the test fails loudly instead of comparing the wrong lines.
    return text.substr(text.find(" mode "));
}

// p x M with the perspective divide.
Vec3 project(const Matrix4& m, const Vec3& p)
{
    // The point is a row vector, so the translation sits in elements 12 to 14 and v[3] is the
    // divisor. An orthographic matrix leaves v[3] at 1. A perspective one makes it -z, so a point
    // with z = 0 in camera space must not be passed in.
    double v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = p.x * m.m[c] + p.y * m.m[4 + c] + p.z * m.m[8 + c] + m.m[12 + c];
    return Vec3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

// Every field a camera keeps, for comparing one read back with the original.
void expectSameCamera(CameraBase& a, CameraBase& b)
{
    // Names are left out on purpose of the comparison, so a copy called "Other" can still match
    // "Cam". A field added to the camera goes unnoticed by the round trip and copy tests until it
    // is compared here.
    EXPECT_EQ(a.mode(), b.mode());
    EXPECT_EQ(a.projection(), b.projection());
    EXPECT_STREQ(a.lensType(), b.lensType());
    EXPECT_DOUBLE_EQ(a.aspect(), b.aspect());
    EXPECT_DOUBLE_EQ(a.lens(), b.lens());
    EXPECT_DOUBLE_EQ(a.aperture(), b.aperture());
    EXPECT_DOUBLE_EQ(a.nearClip(), b.nearClip());
    EXPECT_DOUBLE_EQ(a.farClip(), b.farClip());
    EXPECT_EQ(a.eye(), b.eye());
    EXPECT_EQ(a.target(), b.target());
    EXPECT_DOUBLE_EQ(a.distance(), b.distance());
    EXPECT_DOUBLE_EQ(a.tumbleLeftRight(), b.tumbleLeftRight());
    EXPECT_DOUBLE_EQ(a.tumbleUpDown(), b.tumbleUpDown());
    EXPECT_DOUBLE_EQ(a.roll(), b.roll());
    EXPECT_DOUBLE_EQ(a.orthoWidth(), b.orthoWidth());
    EXPECT_DOUBLE_EQ(a.underScan(), b.underScan());
    EXPECT_EQ(a.scaleVertically(), b.scaleVertically());
    // The placement is compared as a matrix and with a tolerance, because most modes work it out
    // from angles or from eye and target, and the node's own lines carry six decimals.
    expectMatrixNear(a.localTransform().matrix(), b.localTransform().matrix(), 1e-5);
}

// Values that fit six decimals, so that they survive the text exactly.
void changeEveryCameraField(CameraBase& c, int32_t mode)
{
    // Each value differs from a new camera's default. One left at its default would compare equal
    // even if the writer, the reader or a copy dropped it.
    c.setMode(mode);
    c.setProjection(CameraBase::ORTHOGRAPHIC);
    c.setLensType("wide");
    c.setAspect(1.5);
    c.setLens(28.25);
    c.setAperture(24.5);
    c.setClip(0.5, 2500.0);
    c.setEye(Vec3(10.0, -20.0, 30.5));
    c.setTarget(Vec3(1.0, 2.0, -3.0));
    c.setDistance(250.0);
    c.setTumbleLeftRight(30.0);
    c.setTumbleUpDown(-15.0);
    c.setRoll(5.0);
    c.setOrthoWidth(123.0);
    c.setUnderScan(0.125);
    c.setScaleVertically(true);
    // The qualified calls go to TransformNode's version without virtual dispatch, so the node's
    // own values are set in every mode, not a placement that the mode works out.
    c.TransformNode::localTransform().setTranslate(Vec3(4.0, 5.0, 6.0));
    c.TransformNode::localTransform().setRotate(Vec3(10.0, 20.0, 30.0));
}

// A node of kind 0 with a fixed box, standing in for a 3D object.
FakeNode* makeBox(SceneX& scene, const char* name, const Box3& box, const Vec3& at)
{
    // The box is in the node's own space and the translation moves it in the world. A box from -10
    // to 10 in x placed at x = 7 covers -3 to 17.
    FakeNode* n = new FakeNode(&scene, "ObjectP", kKindObject, name);
    n->box = box;
    n->localTransform().setTranslate(at);
    return n;
}

Box3 boxOf(double x0, double x1, double y0, double y1, double z0, double z1)
{
    Box3 b;
    b.x = Range(x0, x1);
    b.y = Range(y0, y1);
    b.z = Range(z0, z1);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer and keywords

TEST(CameraWriter, NewCameraWritesTheDefaultLines)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    EXPECT_EQ(" mode ORBIT\n\n lens-type 3\n\n projection PERSPECTIVE\n\n aspect 1.000000\n\n lens 50.000000\n\n"
              " aperture 35.000000\n\n clip 1.000000 10000.000000\n\n eye 0.000000 0.000000 100.000000\n\n"
              " target 0.000000 0.000000 0.000000\n\n distance 100.000000\n\n tumble-left-right 0.000000\n\n"
              " tumble-up-down 0.000000\n\n roll 0.000000\n\n ortho-width 400.000000\n\n under-scan 0.000000\n\n"
              " scale-vertically 0\n\n",
              cameraLines(writeKeywords(camera)));
    // The node's lines carry the current placement: ORBIT at distance 100.
    EXPECT_NE(std::string::npos, writeKeywords(camera).find("translate 0.000000 0.000000 100.000000"));

    camera->setLensType("");
    EXPECT_NE(std::string::npos, writeKeywords(camera).find("lens-type 3\n"));
}

TEST(CameraWriter, EveryModeReadsBackEqual)
{
    // The loop relies on the mode constants being consecutive from ORBIT to TRANSFORM. A mode
    // numbered outside that range would not be tested.
    for (int32_t mode = CameraBase::ORBIT; mode <= CameraBase::TRANSFORM; ++mode) {
        // The text includes the name line, so the copy lives in a second scene where "Cam" is not
        // yet taken.
        SceneX scene, copyScene;
        CameraX* original = new CameraX(&scene, "Cam");
        changeEveryCameraField(*original, mode);
        CameraX* copy = new CameraX(&copyScene, "Other");
        std::string text = writeKeywords(original) + "end CameraX\n";
        ASSERT_EQ("", fixtures::readTextGoingOn(copy, text, "camera_in.txt")) << text;
        SCOPED_TRACE(mode);
        expectSameCamera(*original, *copy);
    }
}

TEST(CameraKeywords, BadWordsFailTheirCommandAndTheBlockReadsOn)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    // The input mixes two kinds of bad value. An unknown word fails its command and is reported,
    // while an out-of-range number is dropped without a message. The second mode line and the
    // aspect after them show that reading goes on.
    std::string failures = fixtures::readTextGoingOn(
        camera,
        "mode orbit\nprojection FISHEYE\nlens -5\naperture 0\nlens-type "
        "abcdefghijklmnopqrstuvwxyz0123456789\nmode LOOKAT\naspect 2\nend CameraX\n",
        "camera_bad.txt");
    // The byte is where the failed command's text ends. "mode orbit" is 10 characters, and
    // "projection FISHEYE" starts at 11 and is 18 long, which gives 29. The first also shows that
    // mode words are case-sensitive.
    EXPECT_EQ(std::string("Error processing scene command <<mode>> for class <<CameraX>> at byte 10.\n") +
                  "Error processing scene command <<projection>> for class <<CameraX>> at byte 29.\n",
              failures);
    EXPECT_EQ(CameraBase::LOOKAT, camera->mode());
    EXPECT_EQ(CameraBase::PERSPECTIVE, camera->projection());
    // A lens of -5 and an aperture of 0 are ignored, so both keep their defaults although no
    // failure was listed.
    EXPECT_DOUBLE_EQ(50.0, camera->lens());
    EXPECT_DOUBLE_EQ(35.0, camera->aperture());
    // A lens type is cut to 31 characters: the 26 letters and the first five digits of the 36
    // given.
    EXPECT_STREQ("abcdefghijklmnopqrstuvwxyz01234", camera->lensType());
    EXPECT_DOUBLE_EQ(2.0, camera->aspect());
}

TEST(CameraKeywords, SceneBlocksMakeCamerasAndLights)
{
    SceneX scene;
    ASSERT_EQ(0, fixtures::readText(&scene,
                                    "begin CameraX name \"View\" mode HANDHELD end CameraX "
                                    "begin LightX name \"Sun\" type DIRECTIONAL end LightX end SceneX",
                                    "camera_scene.txt"));
    // The casts check the class as well as the name. A missing node or one of another class gives
    // null and stops at the asserts, before the pointers are used.
    auto* camera = dynamic_cast<CameraX*>(scene.findCamera("View"));
    auto* light = dynamic_cast<LightX*>(scene.findLight("Sun"));
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(CameraBase::HANDHELD, camera->mode());
    EXPECT_EQ(LightBase::DIRECTIONAL, light->lightType());
}

// ---------------------------------------------------------------------------
// Placement

TEST(CameraPlacement, ModesPlaceTheCameraAsDescribed)
{
    SceneX scene;
    CameraX* orbit = new CameraX(&scene, "Orbit");
    CameraX* handheld = new CameraX(&scene, "Handheld");
    handheld->setMode(CameraBase::HANDHELD);
    // With the defaults, ORBIT stands 100 from a target at the origin without any turn, and
    // HANDHELD stands at the default eye (0, 0, 100). Two different rules therefore have to give
    // the same matrix.
    expectMatrixNear(Matrix4::translation(0.0, 0.0, 100.0), orbit->localTransform().matrix(), 1e-12);
    expectMatrixNear(orbit->localTransform().matrix(), handheld->localTransform().matrix(), 1e-12);

    CameraX* look = new CameraX(&scene, "Look");
    look->setMode(CameraBase::LOOKAT);
    look->setEye(Vec3(3.0, 4.0, 5.0));
    // With eye and target at one point there is no direction to look in. The camera must then fall
    // back to looking down -z, so its z axis is +z, and must not produce a NaN from normalizing a
    // zero vector.
    look->setTarget(Vec3(3.0, 4.0, 5.0));
    expectNear(look->localTransform().matrix().axis(2), Vec3(0.0, 0.0, 1.0), 1e-12);
    // Looking along the vertical leaves the sideways axis undefined by the target alone, so the
    // test pins it to +x.
    look->setTarget(Vec3(3.0, -10.0, 5.0));  // straight down
    expectNear(look->localTransform().matrix().axis(0), Vec3(1.0, 0.0, 0.0), 1e-12);
    look->setTarget(Vec3(-7.0, 1.0, 20.0));
    // The axis is kept before the roll changes the placement. A roll of 90 degrees must bring the
    // x axis to where the y axis was, which fixes the direction of a positive roll.
    Vec3 oldY = look->localTransform().matrix().axis(1);
    look->setRoll(90.0);
    expectNear(look->localTransform().matrix().axis(0), oldY, 1e-7);  // the engine's inexact degrees

    // TRANSFORM ignores eye, target and angles: only the node's values count.
    CameraX* plain = new CameraX(&scene, "Plain");
    plain->setMode(CameraBase::TRANSFORM);
    plain->setEye(Vec3(9.0, 9.0, 9.0));
    plain->setTumbleLeftRight(45.0);
    plain->localTransform().setTranslate(Vec3(1.0, 2.0, 3.0));
    expectMatrixNear(Matrix4::translation(1.0, 2.0, 3.0), plain->worldMatrix(), 1e-12);
}

TEST(CameraPlacement, OrbitAndLookAtAimAtTheTargetFromTheirDistance)
{
    SceneX scene;
    CameraX* orbit = new CameraX(&scene, "Orbit");
    CameraX* look = new CameraX(&scene, "Look");
    look->setMode(CameraBase::LOOKAT);
    const double angles[][3] = {{0, 0, 0}, {30, -20, 0}, {-75, 60, 15}, {120, 10, -40}};
    for (const auto& a : angles) {
        SCOPED_TRACE(a[0]);
        orbit->setTarget(Vec3(5.0, -2.0, 7.0));
        orbit->setDistance(40.0);
        orbit->setTumbleLeftRight(a[0]);
        orbit->setTumbleUpDown(a[1]);
        // Roll turns the camera about its view axis, so it may change neither the distance nor the
        // z axis. The checks below therefore hold for the rolled cases too.
        orbit->setRoll(a[2]);
        const Matrix4& m = orbit->worldMatrix();
        Vec3 back = m.origin() - orbit->target();
        // The distance is measured from the matrix and not read from the getter, so this tests the
        // placement itself.
        EXPECT_NEAR(40.0, back.length(), 1e-9);
        // The view axis (-z) points at the target.
        expectNear(m.axis(2), back * (1.0 / 40.0), 1e-9);

        // The angles are reused as plain coordinates to vary the eye. None of them puts x at 1, so
        // the eye is never straight above the target, where a level horizon would not fix the x
        // axis.
        look->setEye(Vec3(a[0], a[1] + 50.0, a[2] + 3.0));
        look->setTarget(Vec3(1.0, 2.0, 3.0));
        const Matrix4& l = look->worldMatrix();
        expectNear(l.origin(), look->eye(), 1e-12);
        expectNear(l.axis(2), normalizeVec3(look->eye() - look->target()), 1e-12);
        EXPECT_NEAR(0.0, l.axis(0).y, 1e-12);  // the horizon stays level
        // A level x axis alone would also fit a camera hanging upside down, so the y axis must
        // point upward as well.
        EXPECT_GT(l.axis(1).y, 0.0);
    }
}

TEST(CameraSnapshot, CarriesPlacementAndOpticsOnlyWhenAsked)
{
    SceneX scene;
    CameraX* source = new CameraX(&scene, "Source");
    changeEveryCameraField(*source, CameraBase::LOOKAT);
    CameraSnapshot snapshot;
    source->takeSnapshot(snapshot, true);

    CameraX* target = new CameraX(&scene, "Target");
    // Without the flag, eye, target, distance and roll arrive, but the mode counts with the optics
    // and stays. The target camera now holds a LOOKAT camera's values and still places itself by
    // ORBIT.
    target->applySnapshot(snapshot, false);
    EXPECT_EQ(source->eye(), target->eye());
    EXPECT_EQ(source->target(), target->target());
    EXPECT_DOUBLE_EQ(250.0, target->distance());
    EXPECT_DOUBLE_EQ(5.0, target->roll());
    EXPECT_EQ(CameraBase::ORBIT, target->mode());
    EXPECT_EQ(CameraBase::PERSPECTIVE, target->projection());
    EXPECT_STREQ("3", target->lensType());
    EXPECT_DOUBLE_EQ(35.0, target->aperture());
    EXPECT_DOUBLE_EQ(1.0, target->aspect());
    EXPECT_DOUBLE_EQ(400.0, target->orthoWidth());

    // The same snapshot is applied a second time, so applying it must leave its contents intact.
    target->applySnapshot(snapshot, true);
    EXPECT_EQ(CameraBase::LOOKAT, target->mode());
    EXPECT_EQ(CameraBase::ORTHOGRAPHIC, target->projection());
    EXPECT_STREQ("wide", target->lensType());
    EXPECT_DOUBLE_EQ(24.5, target->aperture());
    EXPECT_DOUBLE_EQ(1.5, target->aspect());
    EXPECT_DOUBLE_EQ(123.0, target->orthoWidth());
    EXPECT_DOUBLE_EQ(50.0, target->lens());  // a snapshot carries no focal length
}

TEST(CameraCopies, CopyTheCameraValues)
{
    SceneX scene;
    CameraX* source = new CameraX(&scene, "Source");
    changeEveryCameraField(*source, CameraBase::HANDHELD);
    CameraX* byName = new CameraX(&scene, "Copy", *source);
    CameraX* byMode = new CameraX(&scene, *source, kNamingUnique);
    CameraX* assigned = new CameraX(&scene, "Assigned");
    assigned->assign(*source);
    // The two copying constructors and assign must carry the same fields, so one comparison serves
    // all three. A new camera field has to be handled in each of them.
    for (CameraX* copy : {byName, byMode, assigned})
        expectSameCamera(*source, *copy);
}

// ---------------------------------------------------------------------------
// Optics and projection

TEST(CameraOptics, FieldOfViewAndOrthographicExtents)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    // The angle is twice the arc tangent of half the aperture over the lens: 17.5 / 50 = 0.35, or
    // about 38.58 degrees. The tolerance is wide because the engine's degrees are inexact.
    EXPECT_NEAR(2.0 * std::atan(0.35) * 180.0 / M_PI, camera->fieldOfView(), 1e-5);
    // Setting the angle just read must lead back to the lens of 50. This is held to 1e-9, as the
    // inexact degree factor cancels when both directions use it.
    ASSERT_EQ(0, camera->setFieldOfView(camera->fieldOfView()));
    EXPECT_NEAR(50.0, camera->lens(), 1e-9);
    // An angle of zero or NaN gives no usable lens, so the call returns -1 and the lens keeps its
    // value.
    EXPECT_EQ(-1, camera->setFieldOfView(0.0));
    EXPECT_EQ(-1, camera->setFieldOfView(std::nan("")));
    EXPECT_NEAR(50.0, camera->lens(), 1e-9);

    double l, r, b, t;
    // The order here is left, right, bottom, top, while the projection matrices return top before
    // bottom. The default width of 400 at aspect 1 gives 200 to each side.
    camera->orthoExtents(&l, &r, &b, &t);
    EXPECT_EQ(-200.0, l);
    EXPECT_EQ(200.0, r);
    EXPECT_EQ(-200.0, b);
    EXPECT_EQ(200.0, t);
}

namespace {

// A one-pixel OSMesa context for asking OpenGL for its projection matrices.
class GLMatrices : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so no OpenGL call is made
        // without a current context.
        ASSERT_NE(nullptr, context_);
        ASSERT_TRUE(OSMesaMakeCurrent(context_, pixel_, GL_UNSIGNED_BYTE, 1, 1));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so the context may still be null here.
        if (context_)
            OSMesaDestroyContext(context_);
    }

    static Matrix4 glMatrix(bool orthographic, double l, double r, double b, double t, double n, double f)
    {
        glMatrixMode(GL_PROJECTION);
        // glOrtho and glFrustum multiply the current matrix. Without the reset each call would
        // pile onto the projection of the one before.
        glLoadIdentity();
        if (orthographic)
            glOrtho(l, r, b, t, n, f);
        else
            glFrustum(l, r, b, t, n, f);
        Matrix4 m;
        // OpenGL returns 16 values column by column for column vectors. That is the same memory
        // order as a row-vector matrix with its translation in elements 12 to 14, so no transpose
        // is needed.
        glGetDoublev(GL_PROJECTION_MATRIX, m.m);
        return m;
    }

    // OpenGL holds single precision; its zeros and -1 are exact.
    static void expectGLEqual(const Matrix4& gl, const Matrix4& ours)
    {
        // The tolerance follows the size of each element, so small ones are tested as strictly as
        // large ones. The orthographic depth scale -2 / (5000 - 2) is about -0.0004 and gets a
        // tolerance of about 4e-10.
        for (int i = 0; i < 16; ++i) {
            if (gl.m[i] == 0.0 || gl.m[i] == -1.0)
                EXPECT_EQ(gl.m[i], ours.m[i]) << "element " << i;
            else
                EXPECT_NEAR(gl.m[i], ours.m[i], 1e-6 * std::fabs(gl.m[i])) << "element " << i;
        }
    }

    OSMesaContext context_ = nullptr;
    // One RGBA pixel of four bytes, the whole 1 x 1 picture. The context keeps pointing at this
    // buffer, so it has to live as long as the context does.
    unsigned char pixel_[4] = {};
};

}  // namespace

TEST_F(GLMatrices, EveryProjectionIsOpenGLsMatrixOfItsExtents)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    camera->setAspect(1.5);
    camera->setClip(2.0, 5000.0);
    camera->setOrthoWidth(300.0);
    const double viewAspects[] = {1.2, 1.4995, 1.5, 2.0};  // below, within 0.001 of, at and above the aspect
    const double pixelFactors[] = {1.0, 0.9};
    const double shifts[][2] = {{0.0, 0.0}, {0.25, -0.1}};
    const double underScans[] = {0.0, 0.1};
    int checked = 0;
    for (int projection : {CameraBase::PERSPECTIVE, CameraBase::ORTHOGRAPHIC}) {
        camera->setProjection(projection);
        bool orthographic = projection == CameraBase::ORTHOGRAPHIC;
        double n = camera->nearClip(), f = camera->farClip();
        for (double u : underScans) {
            camera->setUnderScan(u);
            for (double va : viewAspects) {
                for (double pf : pixelFactors) {
                    for (const auto& s : shifts) {
                        SCOPED_TRACE(testing::Message() << "projection " << projection << " under-scan " << u
                                                        << " view aspect " << va << " pixel factor " << pf
                                                        << " shift " << s[0]);
                        double l, r, t, b;
                        // Mind the argument order: this call takes the shifts before the view
                        // aspect, while projectionMatrixScaled and frustumMatrix take the view
                        // aspect right after the pixel factor. All of these are doubles, so the
                        // compiler won't catch a mix-up.
                        Matrix4 m = camera->projectionMatrix(pf, s[0], s[1], va, &l, &r, &t, &b);
                        // The extents that the camera returned go back into OpenGL, so this checks
                        // that matrix and extents agree. It does not fix the extents themselves,
                        // which the test of the defaults does for simple values.
                        expectGLEqual(glMatrix(orthographic, l, r, b, t, n, f), m);
                        m = camera->projectionMatrixScaled(pf, va, s[0], s[1], &l, &r, &t, &b);
                        expectGLEqual(glMatrix(orthographic, l, r, b, t, n, f), m);

                        // The frustum matrix returns no extents: its own rule gives them.
                        double w = orthographic ? (1 + u) * 150.0 : n * (1 + u) * 35.0 / 100.0;
                        // A view at least as wide as the camera's aspect keeps the width and takes
                        // its height from the view. At view aspect 2 and pixel factor 1 that is
                        // 150 by 75 to each side.
                        if (orthographic && va >= 1.5) {
                            l = -w;
                            b = -w / (pf * va);
                        } else if (orthographic) {
                            // A narrower view keeps the height that the camera's aspect gives and
                            // cuts the width. At view aspect 1.2 and pixel factor 1 the half
                            // height is 150 / 1.5 = 100 and the half width 120. The pixel factor
                            // cancels out of the width.
                            b = -w / (pf * 1.5);
                            l = b * pf * va;
                        } else {
                            // Perspective has no such switch: the height comes from the view
                            // aspect and the width from the height by the camera's aspect. At view
                            // aspect 1.2 and pixel factor 1, 0.7 / 1.2 is about 0.583 high and
                            // 0.875 wide to each side.
                            b = -w / (pf * va);
                            l = b * 1.5;
                        }
                        r = -l;
                        t = -b;
                        // A shift is a fraction of the full extent and moves both sides alike. A
                        // shift of 0.25 on -150 to 150 adds 75 and gives -75 to 225, so the width
                        // stays the same.
                        double dx = s[0] * (r - l), dy = s[1] * (t - b);
                        expectGLEqual(glMatrix(orthographic, l + dx, r + dx, b + dy, t + dy, n, f),
                                      camera->frustumMatrix(pf, va, s[0], s[1]));
                        ++checked;
                    }
                }
                // The depth matrix knows no under-scan, shift or pixel factor.
                double w = orthographic ? 150.0 : n * 35.0 / 100.0;
                expectGLEqual(glMatrix(orthographic, -w, w, -w / va, w / va, n, f), camera->depthMatrix(va));
            }
        }
    }
    // Two projections, two under-scans, four view aspects, two pixel factors and two shifts make
    // 64. The count catches a loop that silently ran short.
    EXPECT_EQ(64, checked);
}

TEST(CameraProjection, ExtentsOfTheDefaultsComeAsLeftRightTopBottom)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    struct Case {
        double underScan;
        double expected;
    } cases[] = {{0.0, 0.35}, {0.1, 0.385}};
    // The default near plane at 1 with aperture 35 and lens 50 gives 35 / 100 = 0.35 to each side,
    // and under-scan 0.1 widens it to 0.385. Both aspects are 1, so height and width agree.
    for (const Case& c : cases) {
        camera->setUnderScan(c.underScan);
        double out[2][4];
        camera->projectionMatrix(1.0, 0.0, 0.0, 1.0, &out[0][0], &out[0][1], &out[0][2], &out[0][3]);
        camera->projectionMatrixScaled(1.0, 1.0, 0.0, 0.0, &out[1][0], &out[1][1], &out[1][2], &out[1][3]);
        // The two functions must agree on order and sign: slot 2 is the top and positive, slot 3
        // the bottom and negative.
        for (auto& e : out) {
            EXPECT_NEAR(-c.expected, e[0], 1e-15);
            EXPECT_NEAR(c.expected, e[1], 1e-15);
            EXPECT_NEAR(c.expected, e[2], 1e-15);
            EXPECT_NEAR(-c.expected, e[3], 1e-15);
        }
        // Under-scan leaves the depth matrix alone.
        EXPECT_NEAR(1.0 / 0.35, camera->depthMatrix(1.0).m[0], 1e-12);
    }
    // Null out pointers are allowed.
    camera->projectionMatrix(1.0, 0.0, 0.0, 1.0, nullptr, nullptr, nullptr, nullptr);
}

TEST(CameraProjection, PickRaysLandOnTheDepthMatrixCorners)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    camera->setAspect(4.0 / 3.0);
    camera->setClip(3.0, 900.0);
    camera->setUnderScan(0.2);  // plays no part in either
    const double positions[][2] = {{0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}, {0.25, 0.8}, {0.9, 0.1}};
    for (int projection : {CameraBase::PERSPECTIVE, CameraBase::ORTHOGRAPHIC}) {
        camera->setProjection(projection);
        // pickRay takes no view aspect, so the matrix has to be built for the camera's own aspect
        // to match it.
        Matrix4 depth = camera->depthMatrix(camera->aspect());
        for (const auto& p : positions) {
            SCOPED_TRACE(testing::Message() << projection << " " << p[0] << " " << p[1]);
            PickRay ray = camera->pickRay(p[0], p[1]);
            // Pick positions run from 0 to 1 with y upward, and 2p - 1 maps them to the clip
            // range. For instance (0.25, 0.8) must land on (-0.5, 0.6), at depth -1 for the near
            // point and 1 for the far one.
            expectNear(project(depth, ray.nearPoint), Vec3(2 * p[0] - 1, 2 * p[1] - 1, -1.0), 1e-9);
            expectNear(project(depth, ray.farPoint), Vec3(2 * p[0] - 1, 2 * p[1] - 1, 1.0), 1e-9);
        }
    }
    camera->setProjection(CameraBase::PERSPECTIVE);
    PickRay centre = camera->pickRay(0.5, 0.5);
    EXPECT_EQ(Vec3(0.0, 0.0, -3.0), centre.nearPoint);
    EXPECT_EQ(Vec3(0.0, 0.0, -900.0), centre.farPoint);
    PickRay world = camera->pickRayWorld(0.5, 0.5);  // ORBIT at (0, 0, 100)
    expectNear(world.nearPoint, Vec3(0.0, 0.0, 97.0), 1e-12);
}

TEST(CameraFitRect, FitsTheAspectAndUnderScan)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rectangles are left, right, top, bottom. Aspect 1 in 640 x 480 gives a width of 480, centred
    // from 80, and the fitted side ends one short at 80 + 480 - 1 = 559, while the other keeps its
    // 480. Under-scan 0.1 then takes half of a tenth of the input's side off each end: 32 across
    // and 24 down, giving 112 to 527 and 24 to 456. A huge under-scan stops at 536870912 a side,
    // and a NaN one takes nothing off.
    struct Case {
        CameraRect in;
        double aspect, underScan;
        CameraRect out;
    } cases[] = {
        {{0, 640, 0, 480}, 1.0, 0.0, {80, 559, 0, 480}},
        {{0, 640, 0, 480}, 640.0 / 480.0, 0.0, {0, 639, 0, 480}},
        {{0, 640, 0, 480}, 2.0, 0.0, {0, 640, 80, 399}},
        {{0, 640, 0, 480}, 1.0, 0.1, {112, 527, 24, 456}},
        {{0, 640, 0, 480}, 640.0 / 480.0, 0.1, {32, 607, 24, 456}},
        // Where no fit can be computed the side stays whole.
        {{0, 640, 0, 480}, nan, 0.0, {0, 640, 0, 479}},
        {{0, 640, 0, 0}, inf, 0.0, {0, 639, 0, 0}},
        {{0, 640, 0, 480}, 1.0, 1e300, {80 + 536870912, 559 - 536870912, 0 + 536870912, 480 - 536870912}},
        {{0, 640, 0, 480}, 1.0, nan, {80, 559, 0, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " " << c.underScan);
        // The under-scan comes from the camera, while the aspect is passed in and need not be the
        // camera's own.
        camera->setUnderScan(c.underScan);
        CameraRect out{};
        camera->fitRectToAspect(c.in, c.aspect, &out);
        EXPECT_EQ(c.out.left, out.left);
        EXPECT_EQ(c.out.right, out.right);
        EXPECT_EQ(c.out.top, out.top);
        EXPECT_EQ(c.out.bottom, out.bottom);
    }
}

// ---------------------------------------------------------------------------
// Framing

TEST(CameraFraming, EveryCornerEndsWithinTheMargin)
{
    const double margin = 0.25;
    struct Case {
        int32_t mode;
        bool scaleVertically;
    } cases[] = {{CameraBase::ORBIT, false},
                 {CameraBase::HANDHELD, false},
                 {CameraBase::LOOKAT, false},
                 {CameraBase::ORBIT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scale vertically " << c.scaleVertically);
        SceneX scene;
        FakeNode* a = makeBox(scene, "A", boxOf(-5, 5, -2, 8, -1, 1), Vec3(30.0, 0.0, -20.0));
        // Turning the box keeps its faces off the world axes, so framing has to work from
        // transformed corners and can't get by with a plain world box.
        a->localTransform().setRotate(Vec3(0.0, 35.0, 10.0));
        makeBox(scene, "B", boxOf(0, 4, 0, 4, 0, 4), Vec3(-12.0, 6.0, 3.0));
        CameraX* camera = new CameraX(&scene, "Cam");
        camera->setMode(c.mode);
        camera->setAspect(1.6);
        camera->setScaleVertically(c.scaleVertically);
        camera->setTumbleLeftRight(25.0);
        camera->setTumbleUpDown(-10.0);
        camera->setEye(Vec3(40.0, 30.0, 200.0));
        camera->setTarget(Vec3(0.0, 10.0, 0.0));
        camera->frameAllObjects(margin);

        // The matrix is taken after framing, because framing moves the camera.
        Matrix4 toCamera = camera->worldMatrix().inverse();
        Matrix4 depth = camera->depthMatrix(camera->aspect());
        // With the picture height taken as the film width, both axes shrink by the aspect.
        double scale = c.scaleVertically ? 1.0 / camera->aspect() : 1.0;
        double largest = 0.0;
        // The cast is valid because makeBox created "B" as a FakeNode, whose box field is needed
        // here.
        for (FakeNode* node : {a, static_cast<FakeNode*>(scene.findObject("B"))}) {
            const Matrix4& w = node->worldMatrix();
            for (int corner = 0; corner < 8; ++corner) {
                // The three bits of the corner number choose minimum or maximum for x, y and z.
                // Corner 5, binary 101, takes the maximum of x and z and the minimum of y.
                Vec3 p((corner & 1) ? node->box.x.max : node->box.x.min, (corner & 2) ? node->box.y.max : node->box.y.min,
                       (corner & 4) ? node->box.z.max : node->box.z.min);
                Vec3 q = project(depth, toCamera.transformPoint(w.transformPoint(p)));
                largest = std::fmax(largest, std::fmax(std::fabs(q.x), std::fabs(q.y)) * scale);
            }
        }
        // The outermost corner must lie exactly at 1 / 1.25 = 0.8 of the half picture. Testing for
        // equality also catches a camera that went back farther than the margin asks for.
        EXPECT_NEAR(1.0 / (1.0 + margin), largest, 1e-9);
    }
}

TEST(CameraFraming, CentredOrbitMovesOnlyDistanceAndTransformOnlyWidth)
{
    SceneX scene;
    makeBox(scene, "A", boxOf(-10, 10, -5, 5, -3, 3), Vec3(7.0, 8.0, 9.0));
    CameraX* orbit = new CameraX(&scene, "Orbit");
    // The target already sits at the box's centre, so framing has no reason to move it and the
    // exact comparisons below can hold.
    orbit->setTarget(Vec3(7.0, 8.0, 9.0));
    orbit->setTumbleLeftRight(20.0);
    CameraX* before = new CameraX(&scene, "Before", *orbit);
    orbit->frameAllObjects(0.1);
    EXPECT_EQ(before->target(), orbit->target());
    EXPECT_EQ(before->eye(), orbit->eye());
    EXPECT_EQ(before->tumbleLeftRight(), orbit->tumbleLeftRight());
    EXPECT_NE(before->distance(), orbit->distance());
    EXPECT_NE(before->orthoWidth(), orbit->orthoWidth());
    // Putting back the two values that may change lets the full comparison show that framing
    // touched no other field.
    orbit->setDistance(before->distance());
    orbit->setOrthoWidth(before->orthoWidth());
    expectSameCamera(*before, *orbit);

    CameraX* fixed = new CameraX(&scene, "Fixed");
    fixed->setMode(CameraBase::TRANSFORM);
    fixed->localTransform().setTranslate(Vec3(0.0, 0.0, 300.0));
    CameraX* fixedBefore = new CameraX(&scene, "FixedBefore", *fixed);
    // In TRANSFORM mode the placement belongs to the node, so the orthographic width is all that
    // framing may adjust.
    fixed->frameAllObjects(0.1);
    EXPECT_NE(fixedBefore->orthoWidth(), fixed->orthoWidth());
    // The box seen from straight ahead: its widest extent, with the margin.
    EXPECT_NEAR(2.0 * 1.1 * 17.0, fixed->orthoWidth(), 1e-9);
    fixed->setOrthoWidth(fixedBefore->orthoWidth());
    expectSameCamera(*fixedBefore, *fixed);
}

TEST(CameraFraming, NodesWithoutContentAreSkipped)
{
    SceneX scene;
    FakeNode* box = makeBox(scene, "A", boxOf(-1, 1, -1, 1, -1, 1), Vec3(0.0, 0.0, 0.0));
    // This node gets no box. It stands far out at x = 500, so counting its position by mistake
    // would visibly pull the target away.
    FakeNode* empty = new FakeNode(&scene, "ObjectP", kKindObject, "Empty");
    empty->localTransform().setTranslate(Vec3(500.0, 0.0, 0.0));
    CameraX* camera = new CameraX(&scene, "Cam");
    LightX* light = new LightX(&scene, "Lamp");

    GrowArray<TransformNode*> onlyEmpty;
    onlyEmpty.append(empty);
    onlyEmpty.append(light);
    onlyEmpty.append(camera);
    CameraX* before = new CameraX(&scene, "Before", *camera);
    // A list with nothing to frame must leave the camera exactly as it was. The list is moved into
    // the call, so each fit below builds its own.
    camera->fitToBox(std::move(onlyEmpty), 0.5);
    expectSameCamera(*before, *camera);

    GrowArray<TransformNode*> withBox;
    withBox.append(empty);
    withBox.append(box);
    withBox.append(light);
    camera->fitToBox(std::move(withBox), 0.5);
    // This camera starts from the state kept before the first fit, so both cameras begin equal and
    // any difference comes from the extra nodes in the other list.
    CameraX* alone = new CameraX(&scene, "Alone", *before);
    GrowArray<TransformNode*> justBox;
    justBox.append(box);
    alone->fitToBox(std::move(justBox), 0.5);
    EXPECT_EQ(Vec3(0.0, 0.0, 0.0), camera->target());
    EXPECT_DOUBLE_EQ(alone->distance(), camera->distance());
    EXPECT_DOUBLE_EQ(alone->orthoWidth(), camera->orthoWidth());
    EXPECT_LT(camera->distance(), 100.0);  // a small box pulls the camera closer
}

TEST(CameraFraming, SelectionFramesChildrenOfGroupsAndFirstSelectedItself)
{
    SceneX scene;
    Group* group = new Group(&scene, "G");
    FakeNode* a = makeBox(scene, "A", boxOf(-1, 1, -1, 1, -1, 1), Vec3(-20.0, 0.0, 0.0));
    FakeNode* b = makeBox(scene, "B", boxOf(-1, 1, -1, 1, -1, 1), Vec3(20.0, 0.0, 0.0));
    // The group itself is not moved, so its children keep their world places at x = -20 and 20.
    ASSERT_EQ(0, a->setParentByName("G"));
    ASSERT_EQ(0, b->setParentByName("G"));
    makeBox(scene, "Far", boxOf(-1, 1, -1, 1, -1, 1), Vec3(0.0, 900.0, 0.0));
    scene.select(group);

    CameraX* selection = new CameraX(&scene, "Selection");
    // The selected group stands for its children, whose common centre is the origin. "Far" lies
    // outside the group, so counting it would raise the target in y.
    selection->frameSelection(0.0);
    EXPECT_EQ(Vec3(0.0, 0.0, 0.0), selection->target());

    CameraX* all = new CameraX(&scene, "All");
    all->frameAllObjects(0.0);
    EXPECT_NE(Vec3(0.0, 0.0, 0.0), all->target());

    scene.select(a);
    // The group is added after A. If it were framed as well, the target would be the origin as
    // above, so a target at A's own centre shows that the first entry alone was used.
    scene.addToSelection(group);
    CameraX* first = new CameraX(&scene, "First");
    first->frameFirstSelected(0.0);
    EXPECT_EQ(Vec3(-20.0, 0.0, 0.0), first->target());
}

// ---------------------------------------------------------------------------
// View frustum

namespace {

ViewFrustum frustumOf(CameraBase& camera)
{
    ViewFrustum f;
    // The corners go in as top left, top right, bottom left, bottom right, since y = 1 is the top
    // of the picture. World rays put the planes in world space, so the points tested must be in
    // world space too.
    f.setFromCornerRays(camera.pickRayWorld(0.0, 1.0), camera.pickRayWorld(1.0, 1.0), camera.pickRayWorld(0.0, 0.0),
                        camera.pickRayWorld(1.0, 0.0));
    return f;
}

void addTriangle(PolyMesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c)
{
    // The corner list relies on addVertex numbering vertices one after another. Each triangle gets
    // three vertices of its own, with none shared.
    int32_t first = mesh.addVertex(a);
    mesh.addVertex(b);
    mesh.addVertex(c);
    const int32_t corners[3] = {first, first + 1, first + 2};
    mesh.addPolygon(kMeshPolygon, 0, 3, corners, 0, nullptr, 0, nullptr);
}

}  // namespace

TEST(ViewFrustum, FindsMeshesByVertexOrClippingAndRejectsOutsideOnes)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Cam");  // at (0, 0, 100) looking down -z
    camera->setTumbleLeftRight(30.0);
    ViewFrustum frustum = frustumOf(*camera);
    Matrix4 world = camera->worldMatrix();
    // Turns camera coordinates into world ones, so the cases can be written relative to the view
    // even though the camera is tumbled. A z of -50 is 50 in front of it.
    auto at = [&](double x, double y, double z) { return world.transformPoint(Vec3(x, y, z)); };
    EXPECT_EQ(ViewFrustum::kInsideAll, frustum.outcode(at(0.0, 0.0, -50.0)));

    // At 50 in front of the camera the view reaches 50 x 0.35 = 17.5 to each side, and the default
    // far plane lies at 10000. These numbers decide which corners count as outside.
    struct Case {
        const char* what;
        Vec3 a, b, c;
        bool found;
    } cases[] = {
        {"inside", at(0, 0, -50), at(1, 0, -50), at(0, 1, -50), true},
        {"behind the camera", at(0, 0, 10), at(1, 0, 10), at(0, 1, 10), false},
        {"beyond the far plane", at(0, 0, -20000), at(1, 0, -20000), at(0, 1, -20000), false},
        // All three corners outside, on different sides: found only by clipping.
        {"covering the view", at(-500, -500, -50), at(500, -500, -50), at(0, 800, -50), true},
        // Every side plane has a corner inside it, but the triangle passes
        // beside a corner of the view (x + y >= 40 where the view reaches 35).
        {"beside the view", at(-300, 340, -50), at(340, -300, -50), at(400, 400, -50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolyMesh mesh;
        addTriangle(mesh, c.a, c.b, c.c);
        EXPECT_EQ(c.found, frustum.intersectsMesh(mesh));
    }

    // A vertex inside is enough: no polygon is looked at.
    PolyMesh points;
    points.addVertex(at(500, 0, -50));
    points.addVertex(at(0, 0, -50));
    EXPECT_TRUE(frustum.intersectsMesh(points));
    // A point exactly on a plane is inside for its outcode but dropped by the
    // clipping: a polygon lying in the near plane (z = 99 for an unturned
    // camera at z = 100) is not found.
    CameraX* straight = new CameraX(&scene, "Straight");
    ViewFrustum ahead = frustumOf(*straight);
    EXPECT_EQ(ViewFrustum::kInsideAll, ahead.outcode(Vec3(0.0, 0.0, 99.0)));
    const Vec3 onNear[3] = {Vec3(-0.1, -0.1, 99.0), Vec3(0.1, -0.1, 99.0), Vec3(0.0, 0.1, 99.0)};
    EXPECT_FALSE(ahead.intersectsPolygon(onNear, 3));
    // The same triangle half a unit deeper is found, so the miss above comes from lying in the
    // plane and not from the triangle's small size.
    const Vec3 justInside[3] = {Vec3(-0.1, -0.1, 98.5), Vec3(0.1, -0.1, 98.5), Vec3(0.0, 0.1, 98.5)};
    EXPECT_TRUE(ahead.intersectsPolygon(justInside, 3));
}
