// Extruded objects drawn by the OpenGL draft renderer of a document:
// build/test-output/extrusion_shapes.png (a square, a ring and a star with a
// chamfered bevel, the star meshed into tiles), extrusion_text.png (a
// bevelled DejaVu line) and style_preview.png (the object-style preview
// scene of the swatches).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/default_scenes.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "tests/document/gl_document_fixture.h"
#include "tests/objects/profile_fixtures.h"
#include "tests/support/diagnostics_capture.h"
#include "ui/rect.h"

using namespace profile_fixtures;

namespace {

// The document's current scene drawn at width x height, written opaque into
// the test output; answers the number of distinct colours.
size_t drawInto(gl_fixtures::Document& doc, int width, int height, const char* name)
{
    GLRenderOptions& o = *doc.view().options;
    o.displayFlags = 0;
    o.backgroundColor = ColorRGBA(0.12f, 0.12f, 0.14f, 1.0f);
    doc.view().setRenderSize(width, height);
    qvBitmap* bitmap = doc.view().renderOffscreen(qvRect(0, 0, width, height), 32, o.displayFlags, false, false);
    gl_fixtures::Picture p = gl_fixtures::pictureOf(*bitmap);
    std::set<uint32_t> tones;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i + 3] = 255;
        tones.insert(uint32_t(p.rgba[i]) << 16 | uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2]);
    }
    EXPECT_TRUE(gl_fixtures::writePng(p, gl_fixtures::outputPng(name)));
    return tones.size();
}

// A style with a chamfer 10 bevel at both ends, depth 20, its caps and sides
// in a material of the given colour.
ObjectXStyle* bevelledStyle(SceneX& scene, const char* name, const ColorRGBA& colour)
{
    if (!scene.findProfile("bevel")) {
        auto* bevel = new ProfileL(&scene, "bevel");
        bevel->curveSet()->outlines.append(
            outlineOf({linear({Vec2(0, 0), Vec2(10, 10), Vec2(10, 90), Vec2(0, 100)})}));
    }
    const std::string material = std::string(name) + "Mtl";
    gl_fixtures::addMaterial(scene, material.c_str(), colour);
    auto* style = new ObjectXStyle(&scene, name, ObjectXStyle::kAllParts);
    style->setPerimProfile("bevel");
    style->setHoleProfile("bevel");
    style->setMaterial(0, material.c_str(), true);
    return style;
}

ObjectX* extruded(SceneX& scene, const char* name, const char* face, const char* style)
{
    auto* o = new ObjectX(&scene, name);
    o->setFace(face);
    o->setStyle(style);
    o->setFlatPreview(0.5);
    captureDiagnostics();
    EXPECT_NE(nullptr, o->mesh(0)) << name;
    capturedDiagnostics();
    return o;
}

// The scene's lights and a camera looking from the upper right at every
// object, framed for a picture of the aspect.
void lightAndFrame(SceneX& scene, double aspect)
{
    createDefaultLights(&scene, true);
    auto* camera = new CameraX(&scene, "dflt_cam");
    camera->setClip(1.0, 10000.0);
    camera->setAspect(aspect);
    setStandardCameraView(camera, 4);
}

}  // namespace

TEST(ExtrusionPicture, SquareRingAndMeshedStar)
{
    gl_fixtures::Document doc;
    SceneX& scene = doc.scene();
    auto* square = new ProfileI(&scene, "square");
    square->curveSet()->outlines.append(profile_fixtures::square(-40, -40, 80));
    auto* ring = new ProfileI(&scene, "ring");
    Curve2 outer, inner;
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * M_PI * k / 48;
        outer.addPoint(Vec2(45 * std::cos(a), 45 * std::sin(a)));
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
        const double a = M_PI / 2 + M_PI * k / 5, r = k % 2 ? 20.0 : 48.0;
        tips.addPoint(Vec2(r * std::cos(a), r * std::sin(a)));
    }
    tips.flags = Curve2::kClosed;
    tips.computeLength();
    star->curveSet()->outlines.append(outlineOf({tips}, true));

    const ColorRGBA colours[3] = {ColorRGBA(0.9f, 0.75f, 0.3f, 1.0f), ColorRGBA(0.3f, 0.6f, 0.85f, 1.0f),
                                  ColorRGBA(0.85f, 0.35f, 0.3f, 1.0f)};
    const char* faces[3] = {"square", "ring", "star"};
    for (int c = 0; c < 3; ++c) {
        const std::string name = std::string("shape_") + faces[c];
        bevelledStyle(scene, (name + "Style").c_str(), colours[c]);
        ObjectX* o = extruded(scene, name.c_str(), faces[c], (name + "Style").c_str());
        o->localTransform().setTranslate(Vec3(120.0 * (c - 1), 0.0, 0.0));
        // Meshing on cuts the star's caps into tiles: many more cap pieces.
        if (c == 2) {
            o->setMeshingOn(true);
            o->mesh(0);
            EXPECT_GT(o->capsMesh().polygonCount(), 40);
        }
    }
    lightAndFrame(scene, 3.0);
    EXPECT_GT(drawInto(doc, 720, 240, "extrusion_shapes.png"), 30u);
}

TEST(ExtrusionPicture, BevelledTextLine)
{
    glyphs::GlyphSource font;
    gl_fixtures::Document doc;
    SceneX& scene = doc.scene();
    bevelledStyle(scene, "style", ColorRGBA(0.85f, 0.7f, 0.35f, 1.0f))->setDepth(25.0);
    std::vector<ProfileT*> profiles;
    layOutText(scene, font, "line", "Bevel 29", 100.0, &profiles);
    for (size_t i = 0; i < profiles.size(); ++i)
        extruded(scene, ("c" + std::to_string(i)).c_str(), profiles[i]->name(), "style");
    lightAndFrame(scene, 4.0);
    EXPECT_GT(drawInto(doc, 800, 200, "extrusion_text.png"), 30u);
}

TEST(ExtrusionPicture, StylePreviewScene)
{
    gl_fixtures::Document doc;
    delete doc.document.sceneManager->currentScene;
    doc.document.sceneManager->currentScene = createStylePreviewScene("oStyleScene", nullptr);
    // The preview camera's aspect: 1.919.
    EXPECT_GT(drawInto(doc, 384, 200, "style_preview.png"), 10u);
}
