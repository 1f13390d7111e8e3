// The vector artwork import on a document's current scene: the objects,
// styles and colour materials it makes, layer names and layer cycles, the
// message when nothing is usable, the scripted open dialog, and the picture
// ai_extruded.png of an imported letter drawn by the OpenGL draft.

#include <string>

#include <gtest/gtest.h>

#include "document/object_selection.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "render/gl/gl_view_context.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/formats/ai_fixtures.h"
#include "tests/render/gl_fixtures.h"
#include "ui/bitmap.h"
#include "ui/rect.h"

namespace {

using document_fixtures::OpenDocumentTest;
using ai_fixtures::postScript;

const char* const kNoPaths =
    "There were no usable vector paths in this file. Make sure that you save Illustrator files with Compression "
    "OFF.";

std::string square(int x)
{
    std::string s = std::to_string(x);
    std::string r = std::to_string(x + 100);
    return s + " 0 m\n" + r + " 0 l\n" + r + " 100 l\n" + s + " 100 l\n" + s + " 0 l\n";
}

std::string layer(const std::string& name, const std::string& paths)
{
    return "%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(" + name + ") Ln\n" + paths +
           "LB\n%AI5_EndLayer--\n";
}

// A "P" with its counter as a hole, red inside and outlined in blue.
const std::string kLetter =
    "0 1 1 0 k\n1 1 0 0 K\n*u\n"
    "0 0 m\n25 0 l\n25 40 l\n55 40 l\n80 40 90 55 90 70 c\n90 85 80 100 55 100 c\n0 100 l\n0 0 l\nb\n"
    "25 58 m\n52 58 l\n62 58 66 64 66 70 c\n66 76 62 82 52 82 c\n25 82 l\n25 58 l\nb\n*U\n";

class IllustratorImport : public OpenDocumentTest {
protected:
    ObjectSelection& selection() { return *document->selection; }
    std::string file(const std::string& name, const std::string& body)
    {
        std::string p = (root / name).string();
        document_fixtures::writeFile(p, body);
        return p;
    }
    int importPaths(const std::string& path, bool layers, bool cycle, bool colours, GrowArray<NamedObject*>& out)
    {
        return selection().importIllustratorPaths(path.c_str(), layers, cycle, colours, false, true, false, out);
    }
    ObjectXStyle* styleOf(NamedObject* object)
    {
        return static_cast<ObjectX*>(object)->extrusionStyle();
    }
};

}  // namespace

TEST_F(IllustratorImport, ObjectsStylesAndColourMaterials)
{
    // A stroked open path with colours: only the bevels, the stroke's
    // material along the perimeter.
    GrowArray<NamedObject*> out;
    std::string stroked = file("stroked.ai", postScript("0 0 1 0 K\n0 0 m\n100 0 l\n100 100 l\n0 100 l\nS\n"));
    ASSERT_EQ(importPaths(stroked, false, false, true, out), 0);
    ASSERT_EQ(out.count, 1);
    ObjectXStyle* style = styleOf(out[0]);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->partBits(), ObjectXStyle::kPerimPart | ObjectXStyle::kHolePart);
    MaterialX* stroke = style->materialObject(0, true);
    ASSERT_NE(stroke, nullptr);
    // The stroke operator entered the default fill first.
    EXPECT_STREQ(stroke->name(), "AIColor 2");
    EXPECT_EQ(stroke->diffuse().b, 0.0f);
    EXPECT_EQ(stroke->diffuse().r, 1.0f);
    PieceIntervals* piece = style->perimProperty(0);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->intervals.count, 1);
    EXPECT_EQ(piece->intervals[0].material, 0);

    // Two filled paths of one colour share "AIColor 1"; with "Object 1" in
    // the scene the first path is "Object 2", styled "Object 2-style".
    SceneX& s = scene();
    out.count = 0;
    int materials = s.materialCount();
    std::string twoFilled =
        file("two.ai", postScript("0.5 0.25 0 0 k\n" + square(0) + "f\n0.5 0.25 0 0 k\n" + square(300) + "f\n"));
    ASSERT_EQ(importPaths(twoFilled, false, false, true, out), 0);
    ASSERT_EQ(out.count, 2);
    EXPECT_STREQ(out[0]->name(), "Object 2");
    EXPECT_STREQ(out[1]->name(), "Object 3");
    EXPECT_STREQ(styleOf(out[0])->name(), "Object 2-style");
    EXPECT_EQ(s.materialCount(), materials + 1);
    MaterialX* fill = styleOf(out[0])->materialObject(0, true);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill, styleOf(out[1])->materialObject(0, true));
    EXPECT_STREQ(fill->name(), "AIColor 1");
    EXPECT_EQ(styleOf(out[0])->frontMaterialIndex(), 0);
    EXPECT_EQ(styleOf(out[0])->partBits(), ObjectXStyle::kAllParts);
    EXPECT_EQ(s.selectionCount(), 2);
    EXPECT_EQ(s.selected(0), out[0]);

    // Without colours no material is made.
    out.count = 0;
    materials = s.materialCount();
    ASSERT_EQ(importPaths(twoFilled, false, false, false, out), 0);
    EXPECT_EQ(s.materialCount(), materials);
}

TEST_F(IllustratorImport, LayersAndLayerCycles)
{
    SceneX& s = scene();
    new ObjectX(&s, "Front");
    std::string three =
        file("layers.ai", postScript(layer("Back", square(0) + "f\n") + layer("Front", square(200) + "f\n") +
                                     layer("Side", square(400) + "S\n")));
    GrowArray<NamedObject*> out;
    ASSERT_EQ(importPaths(three, true, false, false, out), 0);
    ASSERT_EQ(out.count, 3);
    EXPECT_STREQ(out[0]->name(), "Back");
    EXPECT_STREQ(out[1]->name(), "Front.1") << "a taken layer name is made unique";
    EXPECT_STREQ(out[2]->name(), "Side");

    out.count = 0;
    ASSERT_EQ(importPaths(three, true, true, false, out), 0);
    ASSERT_EQ(out.count, 1);
    auto* cycle = dynamic_cast<ProfileM*>(static_cast<ObjectX*>(out[0])->faceProfile());
    ASSERT_NE(cycle, nullptr);
    EXPECT_STREQ(cycle->name(), "Layer Cycle .1");
    ASSERT_EQ(cycle->profileNameCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        auto* p = dynamic_cast<ProfileI*>(s.findProfile(cycle->profileName(i)));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->layer(), i == 0 ? "Back" : i == 1 ? "Front" : "Side");
    }
}

TEST_F(IllustratorImport, NothingUsableIsReported)
{
    const std::string cases[] = {
        postScript("0.5 g\n"),                              // no path
        postScript("0 0 m\n100 0 l\n100 0.01 l\nf\n"),     // no area
        "%PDF-1.4\nnothing private\n",                      // not followed
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        GrowArray<NamedObject*> out;
        EXPECT_EQ(importPaths(file("none.ai", bytes), false, false, false, out), -1) << n;
        EXPECT_EQ(out.count, 0);
        ASSERT_EQ(messages().size(), size_t(++n));
        EXPECT_EQ(messages().back(), kNoPaths);
    }
    EXPECT_EQ(scene().objectCount(), 0);
}

TEST_F(IllustratorImport, ThroughTheDialog)
{
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(selection().importIllustratorFile(true, false, nullptr), 209);
    EXPECT_EQ(fileDialogRecords().back().title, "Select a vector artwork file to open.");
    EXPECT_EQ(fileDialogRecords().back().templateId, kArtworkOpenTemplate);

    // Into the empty scene: centred, seen from the standard High Right view,
    // coloured as asked in the dialog.
    CameraX* camera = activeCamera();
    camera->setEye(Vec3(1, 2, 3));
    scriptAnswer(kUseArtworkColorsBox);
    scriptAnswer(IDOK, file("letter.ai", postScript(kLetter)));
    ASSERT_EQ(selection().importIllustratorFile(true, false, nullptr), 0);
    ASSERT_EQ(scene().objectCount(), 1);
    auto* letter = static_cast<ObjectX*>(scene().object(0));
    EXPECT_STREQ(letter->name(), "Object 1");
    EXPECT_EQ(camera->eye(), Vec3(300, 500, 500));
    Box3 b = letter->worldBoundsOfMode(0);
    EXPECT_NEAR(b.x.min + b.x.max, 0.0, 1e-6);
    EXPECT_NEAR(b.y.min + b.y.max, 0.0, 1e-6);
    ObjectXStyle* style = letter->extrusionStyle();
    ASSERT_NE(style->materialObject(1, true), nullptr);
    EXPECT_EQ(style->materialObject(0, true)->diffuse().r, 1.0f);  // red fill
    EXPECT_EQ(style->materialObject(1, true)->diffuse().b, 1.0f);  // blue outline
    EXPECT_EQ(style->perimProperty(0)->intervals[0].material, 1);

    // The letter in the draft from the view the import chose, unselected:
    // red face, blue bevel, the counter a hole.
    scene().clearSelection();
    GLViewContext& view = *document->sceneManager->viewContext;
    view.setRenderSize(240, 240);
    qvBitmap* bitmap = view.renderOffscreen(qvRect(0, 0, 240, 240), 32, view.options->displayFlags, false, false);
    ASSERT_NE(bitmap, nullptr);
    gl_fixtures::Picture picture = gl_fixtures::pictureOf(*bitmap);
    ASSERT_TRUE(gl_fixtures::writePng(picture, gl_fixtures::outputPng("ai_extruded.png")));
}
