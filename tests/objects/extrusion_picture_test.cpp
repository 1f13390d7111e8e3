// Extruded objects drawn through an OSMesa context, lit by their normals:
// build/test-output/extrusion_shapes.png (a square, a ring and a star with a
// medium bevel, the star meshed into tiles) and extrusion_text.png (a
// bevelled DejaVu line).

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "platform/win/win_script.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// Builds extruded objects in a scene, draws their meshes in software and checks each picture by
// counting its colours. The tests register profiles and a bevelled style by name, point ObjectX
// instances at them and take the built mesh through meshOf. A Canvas must exist before anything is
// drawn, because it makes the GL context current; view then sets the cell and camera, and drawMesh
// sends the faces with a normal per corner. save comes last and returns the tone count.
void drawMesh(const PolyMesh& m)
{
    PolygonRefs p;
    for (int32_t i = 0; i < m.polygonCount(); ++i) {
        m.polygonRefs(i, p);
        glBegin(GL_POLYGON);
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const Vec3 n = m.normal(p.normalIndices[k]);
            const Vec3 v = m.vertex(p.vertexIndices[k]);
            glNormal3d(n.x, n.y, n.z);
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
    }
}

// An OSMesa picture of width x height, lit from the upper left.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4)
    {
        setenv("LP_NUM_THREADS", "1", 0);
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        // GL draws into pixels_ itself, so the vector must not be resized while the context lives.
        OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, width, height);
        glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // view scales by 2 / half, and GL scales normals by the inverse: half 60 shrinks the model
        // to 1/30 and makes normals 30 times longer. Without renormalising, the lighting would
        // saturate.
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        const GLfloat ambient[4] = {0.18f, 0.18f, 0.18f, 1.0f};
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    }
    ~Canvas() { OSMesaDestroyContext(context_); }

    // A view of the cell (x, y, side) looking at a box of half width half
    // about centre, turned a little to show the sides.
    void view(int x, int y, int w, int h, double half, const Vec3& centre, double turn = 25.0)
    {
        // y counts from the top while GL counts from the bottom: on a canvas 240 high, y 0 with h
        // 100 starts at 140.
        glViewport(x, height_ - y - h, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = double(w) / h;
        // Half the visible height is 0.5 at distance 2, so 2.25 at the centre's distance of 9; the
        // box, scaled to half width 2, fits with a small margin.
        glFrustum(-0.5 * aspect, 0.5 * aspect, -0.5, 0.5, 2.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The last component, 0, makes the light directional. It is set under the identity matrix,
        // so it stays fixed to the eye and does not turn with the model.
        const GLfloat light[4] = {-0.4f, 0.6f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        // GL applies these calls to a vertex last to first: centre to the origin, scale, turn
        // about y, tilt about x, then push 9 away from the eye.
        glTranslated(0.0, 0.0, -9.0);
        glRotated(-20.0, 1.0, 0.0, 0.0);
        glRotated(turn, 0.0, 1.0, 0.0);
        const double s = 2.0 / half;
        glScaled(s, s, s);
        glTranslated(-centre.x, -centre.y, -centre.z);
    }

    // Distinct colours drawn, and the picture written.
    size_t save(const char* name)
    {
        glFinish();
        std::vector<unsigned char> rgb(size_t(width_) * height_ * 3);
        std::set<int> tones;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const unsigned char* from = &pixels_[(size_t(height_ - 1 - y) * width_ + x) * 4];
                unsigned char* to = &rgb[(size_t(y) * width_ + x) * 3];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                tones.insert(from[0] * 65536 + from[1] * 256 + from[2]);
            }
        const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name;
        EXPECT_TRUE(writeRgbPng(width_, height_, rgb.data(), path.c_str()));
        return tones.size();
    }

private:
    int width_, height_;
    std::vector<unsigned char> pixels_;
    OSMesaContext context_;
};

// A style "style" with a chamfer 10 bevel at both ends and depth 20.
ObjectXStyle* bevelledStyle(SceneX& scene)
{
    auto* bevel = new ProfileL(&scene, "bevel");
    bevel->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(10, 10), Vec2(10, 90), Vec2(0, 100)})}));
    auto* style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
    style->setPerimProfile("bevel");
    style->setHoleProfile("bevel");
    return style;
}

PolyMesh* meshOf(ObjectX* o)
{
    // Swallows whatever the mesh build prints. The capture must be ended before another starts,
    // since gtest allows one at a time.
    testing::internal::CaptureStdout();
    PolyMesh* m = o->mesh(1);
    testing::internal::GetCapturedStdout();
    return m;
}

}  // namespace

TEST(ExtrusionPicture, SquareRingAndMeshedStar)
{
    SceneX scene;
    bevelledStyle(scene);
    auto* square = new ProfileI(&scene, "square");
    // Qualified because the local variable square hides the fixture function.
    square->curveSet()->outlines.append(profile_fixtures::square(-40, -40, 80));
    auto* ring = new ProfileI(&scene, "ring");
    Curve2 outer, inner;
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * M_PI * k / 48;
        outer.addPoint(Vec2(45 * std::cos(a), 45 * std::sin(a)));
        // The negated angle runs the inner circle the opposite way to the outer one: at k = 12 the
        // outer point is (0, 45) and the inner (0, -22).
        inner.addPoint(Vec2(22 * std::cos(-a), 22 * std::sin(-a)));
    }
    for (Curve2* c : {&outer, &inner}) {
        c->flags = Curve2::kClosed;
        c->computeLength();
        ring->curveSet()->outlines.append(outlineOf({*c}, true));
    }
    auto* star = new ProfileI(&scene, "star");
    Curve2 tips;
    for (int k = 0; k < 10; ++k) {
        // Radii alternate between 48 and 20, giving five tips: k = 0 is the top tip (0, 48), k = 1
        // the notch near (-11.8, 16.2).
        const double a = M_PI / 2 + M_PI * k / 5, r = k % 2 ? 20.0 : 48.0;
        tips.addPoint(Vec2(r * std::cos(a), r * std::sin(a)));
    }
    tips.flags = Curve2::kClosed;
    tips.computeLength();
    star->curveSet()->outlines.append(outlineOf({tips}, true));

    Canvas canvas(720, 240);
    const float colours[3][3] = {{0.9f, 0.75f, 0.3f}, {0.3f, 0.6f, 0.85f}, {0.85f, 0.35f, 0.3f}};
    const char* faces[3] = {"square", "ring", "star"};
    for (int c = 0; c < 3; ++c) {
        auto* o = new ObjectX(&scene, (std::string("shape_") + faces[c]).c_str());
        o->setFace(faces[c]);
        o->setStyle("style");
        o->setMeshingOn(c == 2);
        PolyMesh* mesh = meshOf(o);
        ASSERT_NE(nullptr, mesh);
        ASSERT_GT(mesh->polygonCount(), 0) << faces[c];
        // Meshing on cuts the star's caps into tiles: many more cap pieces.
        if (c == 2)
            EXPECT_GT(o->capsMesh().polygonCount(), 40);
        const Box3 b = o->bounds();
        canvas.view(c * 240, 0, 240, 240, 60.0,
                    Vec3((b.x.min + b.x.max) / 2, (b.y.min + b.y.max) / 2, (b.z.min + b.z.max) / 2));
        glColor3fv(colours[c]);
        drawMesh(*mesh);
    }
    // A blank canvas has one tone and three unlit colours on it would make four, so passing 30
    // needs shading by the normals.
    EXPECT_GT(canvas.save("extrusion_shapes.png"), 30u);
}

TEST(ExtrusionPicture, BevelledTextLine)
{
    glyphs::GlyphSource font;
    SceneX scene;
    bevelledStyle(scene)->setDepth(25.0);
    std::vector<ProfileT*> profiles;
    layOutText(scene, font, "line", "Bevel 29", 100.0, &profiles);
    Canvas canvas(800, 200);
    double right = 0.0;
    // Drawing waits until all meshes exist, because the view depends on the rightmost edge of the
    // line.
    std::vector<PolyMesh*> meshes;
    for (size_t i = 0; i < profiles.size(); ++i) {
        auto* o = new ObjectX(&scene, ("c" + std::to_string(i)).c_str());
        o->setFace(profiles[i]->name());
        o->setStyle("style");
        PolyMesh* mesh = meshOf(o);
        ASSERT_NE(nullptr, mesh);
        meshes.push_back(mesh);
        // A character such as the space may have no vertices, and then its bounds tell nothing
        // about the line's width.
        if (mesh->vertexCount() > 0)
            right = std::max(right, o->bounds().x.max);
    }
    // Characters keep their origins: all are drawn in one frame.
    canvas.view(0, 0, 800, 200, right / 5.0, Vec3(right / 2, 35.0, 0.0), 12.0);
    glColor3f(0.85f, 0.7f, 0.35f);
    for (PolyMesh* m : meshes)
        drawMesh(*m);
    EXPECT_GT(canvas.save("extrusion_text.png"), 30u);
}
