// An asymmetric model written as OBJ text, imported, written as 3DS and as
// LightWave and read back, the three drawn side by side through an OSMesa
// context into build/test-output/model_import.png: a mirrored axis would
// show as a different silhouette.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/3ds/three_ds_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/obj/obj_file.h"
#include "geometry/mesh_convert.h"
#include "platform/win/win_script.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace model_fixtures;

namespace {

const int kCell = 240;

// An L-shaped block, 3 wide, 2 high and 1 deep, with a wedge on its long
// arm: no mirror or turn maps it onto itself.
std::string asymmetricObj()
{
    std::string s;
    const double outline[6][2] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (double z : {0.0, 1.0})
        for (auto& p : outline)
            s += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(z) + "\n";
    s += "v 3 1 0\nv 3 1 1\nv 2 1.8 0.5\n";
    s += "g Ell\n";
    s += "f 6 5 4 3 2 1\nf 7 8 9 10 11 12\n";  // back (z = 0) and front (z = 1)
    for (int i = 0; i < 6; ++i) {
        int a = i + 1, b = (i + 1) % 6 + 1;
        s += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 6) + " " +
             std::to_string(a + 6) + "\n";
    }
    s += "f 13 14 15\n";  // the wedge on the long arm
    return s;
}

void drawObjects(const GrowArray<NamedObject*>& objects)
{
    PolygonRefs p;
    for (NamedObject* named : objects) {
        auto* o = static_cast<ObjectP*>(named);
        // Drawn as convex pieces, as the display does.
        PolyMesh m;
        splitConcavePolygons(*o->mesh(1), m);
        const Matrix4& w = o->worldMatrix();
        for (int32_t i = 0; i < m.polygonCount(); ++i) {
            m.polygonRefs(i, p);
            Vec3 n = m.polygonNormal(i);
            Vec3 turned(n.x * w.m[0] + n.y * w.m[4] + n.z * w.m[8], n.x * w.m[1] + n.y * w.m[5] + n.z * w.m[9],
                        n.x * w.m[2] + n.y * w.m[6] + n.z * w.m[10]);
            glBegin(GL_POLYGON);
            glNormal3d(turned.x, turned.y, turned.z);
            for (int32_t k = 0; k < p.cornerCount; ++k) {
                Vec3 v = w.transformPoint(m.vertex(p.vertexIndices[k]));
                glVertex3d(v.x, v.y, v.z);
            }
            glEnd();
        }
    }
}

}  // namespace

TEST(ModelPicture, AnImportedModelAndItsRoundTripsLookAlike)
{
    SceneX scene;
    // The slots' default material, so that the LightWave file tags the polygons.
    new MaterialX(&scene, "defaultMtl");
    std::string objPath = writeFile("asymmetric.obj", asymmetricObj());
    GrowArray<NamedObject*> imported, fromThreeDS, fromLwo;
    captureDiagnostics();
    ASSERT_EQ(read_obj(objPath.c_str(), scene.rootNode(), imported), 0);
    ASSERT_EQ(imported.count, 1);
    std::string threeDS = outputPath("asymmetric.3ds"), lwo = outputPath("asymmetric.lwo");
    ASSERT_EQ(write_3ds(threeDS.c_str(), imported, 40.0f, 1, 1), 0);
    ASSERT_EQ(write_lwo(lwo.c_str(), imported, 40.0f, 1, 1), 0);
    capturedDiagnostics();
    float crease = 40.0f;
    SceneX second, third;
    ASSERT_EQ(read_3ds(threeDS.c_str(), second.rootNode(), fromThreeDS, &crease), 0);
    ASSERT_EQ(read_lwo(lwo.c_str(), third.rootNode(), fromLwo, &crease), 0);
    ASSERT_EQ(fromThreeDS.count, 1);
    ASSERT_EQ(fromLwo.count, 1);

    setenv("LP_NUM_THREADS", "1", 0);
    const int width = 3 * kCell, height = kCell;
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, width, height));
    glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // The LightWave reader keeps the file's corner order, so its faces come
    // back turned: both sides are lit alike.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat light[4] = {0.4f, 0.7f, 1.0f, 0.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    const GrowArray<NamedObject*>* shown[3] = {&imported, &fromThreeDS, &fromLwo};
    const float colours[3][3] = {{0.85f, 0.55f, 0.3f}, {0.35f, 0.65f, 0.85f}, {0.5f, 0.8f, 0.45f}};
    for (int c = 0; c < 3; ++c) {
        glViewport(c * kCell, 0, kCell, kCell);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 2.0, 30.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glTranslated(0.0, 0.0, -9.0);
        glRotated(20.0, 1.0, 0.0, 0.0);
        glRotated(-30.0, 0.0, 1.0, 0.0);
        glTranslated(-1.5, -1.0, -0.5);
        glColor3fv(colours[c]);
        drawObjects(*shown[c]);
    }
    glFinish();

    // Rows come bottom-up; the picture is written top-down. Each cell's
    // shape, as a mask of the pixels the model covers, must be the same.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    std::vector<int> masks[3];
    for (auto& m : masks)
        m.assign(size_t(kCell) * kCell, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* from = &pixels[(size_t(height - 1 - y) * width + x) * 4];
            unsigned char* to = &rgb[(size_t(y) * width + x) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            bool covered = from[0] != 31 || from[1] != 31 || from[2] != 36;
            masks[x / kCell][size_t(y) * kCell + x % kCell] = covered;
        }
    OSMesaDestroyContext(context);
    int covered = 0, differ[3] = {0, 0, 0};
    for (size_t i = 0; i < masks[0].size(); ++i) {
        covered += masks[0][i];
        differ[1] += masks[0][i] != masks[1][i];
        differ[2] += masks[0][i] != masks[2][i];
    }
    EXPECT_GT(covered, 3000);
    EXPECT_LT(differ[1], 60);  // an edge pixel here and there
    EXPECT_LT(differ[2], 60);
    std::string path = outputPath("model_import.png");
    ASSERT_TRUE(writeRgbPng(width, height, rgb.data(), path.c_str()));
}
