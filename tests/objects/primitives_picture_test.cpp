// Draws every primitive through an OSMesa context, lit by its smoothed
// normals, into build/test-output/primitives.png (three rows of three:
// sphere, plane, cube / cylinder, cone, torus / three- and four-sided
// pyramids, a cube with two faces off).

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "platform/win/win_script.h"

namespace {

const int kCell = 240;
// The picture is three cells of 240 pixels each way, so 720 by 720.
const int kSide = 3 * kCell;

struct Shown {
    int32_t type;
    double x, y, z;
    float colour[3];
    int facesOff;  // a bit per switch
};

// Draws in immediate mode, so the context, matrices and colour must be set up beforehand.
// GL_POLYGON expects convex polygons.
void drawMesh(const PolyMesh& m)
{
    PolygonRefs p;
    for (int32_t i = 0; i < m.polygonCount(); ++i) {
        m.polygonRefs(i, p);
        glBegin(GL_POLYGON);
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            Vec3 n = m.normal(p.normalIndices[k]);
            Vec3 v = m.vertex(p.vertexIndices[k]);
            // The normal has to come before its vertex, because glVertex3d takes whatever normal
            // is current at that moment.
            glNormal3d(n.x, n.y, n.z);
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
    }
}

}  // namespace

TEST(PrimitivesPicture, EveryPrimitiveDrawnLitByItsNormals)
{
    const Shown shown[9] = {
        {ObjectP::kSphere, 1.6, 0, 0, {0.85f, 0.35f, 0.3f}, 0},
        {ObjectP::kPlane, 3.0, 2.2, 0, {0.3f, 0.6f, 0.85f}, 0},
        {ObjectP::kCube, 2.2, 2.2, 2.2, {0.9f, 0.75f, 0.3f}, 0},
        {ObjectP::kCylinder, 1.1, 2.6, 0, {0.4f, 0.8f, 0.45f}, 0},
        {ObjectP::kCone, 1.3, 2.6, 0, {0.75f, 0.45f, 0.85f}, 0},
        {ObjectP::kTorus, 1.5, 1.5, 0.55, {0.3f, 0.75f, 0.75f}, 0},
        {ObjectP::kPyramid3, 2.8, 2.4, 0, {0.9f, 0.55f, 0.25f}, 0},
        {ObjectP::kPyramid4, 2.4, 2.4, 0, {0.6f, 0.6f, 0.9f}, 0},
        {ObjectP::kCube, 2.2, 2.2, 2.2, {0.8f, 0.8f, 0.8f}, (1 << 0) | (1 << 1)},
    };
    // This asks Mesa's llvmpipe for a single rasteriser thread and has to precede the creation of
    // the context. The final 0 keeps a value already present in the environment.
    setenv("LP_NUM_THREADS", "1", 0);
    // OSMesa renders straight into this buffer, so it must keep its size and address while the
    // context is in use.
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kSide, kSide));
    glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Normals are rescaled to unit length after the transform, so the shading does not depend on
    // their stored length.
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // The last cube has two faces off and can show its inside; two-sided lighting flips the normal
    // for back faces so that they are lit too.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat light[4] = {0.5f, 0.8f, 1.0f, 0.0f};
    const GLfloat ambient[4] = {0.18f, 0.18f, 0.18f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);

    SceneX scene;
    std::set<int> shades[9];
    for (int c = 0; c < 9; ++c) {
        const Shown& s = shown[c];
        ObjectP* o = new ObjectP(&scene, "shown");
        o->setPrimitiveType(s.type);
        o->setPrimVal1(s.x);
        o->setPrimVal2(s.y);
        o->setPrimVal3(s.z);
        // A set bit turns its face off: the value 3 of the last entry clears switches 0 and 1.
        for (int f = 0; f < 6; ++f)
            o->setFaceOn(f, (s.facesOff >> f) & 1 ? 0 : 1);
        o->setHardShadingAngle(40.0, 0);
        o->setFlatRender(0.5);
        o->markDirty(ObjectP::kRebuildPrimitive);
        const PolyMesh* mesh = o->mesh(1);
        ASSERT_NE(nullptr, mesh);
        ASSERT_GT(mesh->polygonCount(), 0);

        // OpenGL counts viewport rows from the bottom, so entry 0 goes to row 2 and entry 8 to row
        // 0.
        const int column = c % 3, row = 2 - c / 3;  // the first row at the top
        glViewport(column * kCell, row * kCell, kCell, kCell);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The half-width is 0.5 at distance 2, so at the object's distance of 9 about 2.25 units
        // are visible on each side of the centre.
        glFrustum(-0.5, 0.5, -0.5, 0.5, 2.0, 30.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The position is transformed by the current modelview matrix. Set right after the
        // identity, the light stays fixed to the viewer; set after the rotations, it would turn
        // with each object. Its w of 0 makes it directional.
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glTranslated(0.0, 0.0, -9.0);
        glRotated(25.0, 1.0, 0.0, 0.0);
        glRotated(s.type == ObjectP::kPlane ? 20.0 : s.type == ObjectP::kPyramid3 ? 15.0 : -35.0, 0.0, 1.0, 0.0);
        if (s.type == ObjectP::kTorus)
            glRotated(60.0, 1.0, 0.0, 0.0);
        glColor3fv(s.colour);
        drawMesh(*mesh);
    }
    // Drawing must be complete before the buffer is read directly below.
    glFinish();

    // Rows come bottom-up from OpenGL; the picture is written top-down.
    std::vector<unsigned char> rgb(size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char* from = &pixels[(size_t(kSide - 1 - y) * kSide + x) * 4];
            unsigned char* to = &rgb[(size_t(y) * kSide + x) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // The cell number is taken from the flipped image, so it matches the index in shown: x
            // = 250, y = 10 falls into cell 1, the plane.
            shades[(y / kCell) * 3 + x / kCell].insert(from[0] * 65536 + from[1] * 256 + from[2]);
        }
    OSMesaDestroyContext(context);

    // Smooth normals shade each curved primitive in many tones; flat faces
    // take one tone each beside the background.
    for (int c : {0, 3, 4, 5})
        EXPECT_GT(shades[c].size(), 100u) << c;
    // The background counts as one tone. The plane therefore needs 2, and the solids with several
    // visible faces need 3.
    for (int c : {1, 2, 6, 7, 8})
        EXPECT_GE(shades[c].size(), c == 1 ? 2u : 3u) << c;

    std::string path = std::string(TEST_OUTPUT_DIR) + "/primitives.png";
    ASSERT_TRUE(writeRgbPng(kSide, kSide, rgb.data(), path.c_str()));
}
