// The model import and export commands on a document's current scene, driven
// through their scripted dialogs: choosing and importing a file, the messages
// of an import that fails or finds nothing, the camera of a first import,
// and the export of object sets with the root's scale restored.

#include "document/model_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "formats/model/model_file.h"
#include "geometry/transform_value.h"
#include "objects/object_p.h"
#include "platform/win/win_api.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/document/document_fixtures.h"
#include "tests/support/diagnostics_capture.h"
#include "ui/ui_text_catalogue.h"

namespace {

using document_fixtures::OpenDocumentTest;

const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Tri\nf 1 2 3\n";

class ModelCommands : public OpenDocumentTest {
protected:
    ObjectSelection& selection() { return *document->selection; }
    std::string path(const std::string& name) { return (root / name).string(); }
    std::string writeModel(const std::string& name, const std::string& text)
    {
        std::string p = path(name);
        document_fixtures::writeFile(p, text);
        return p;
    }
    ObjectP* cube(const char* name)
    {
        auto* o = new ObjectP(&scene(), name);
        PolyMesh& m = o->storedMesh();
        for (int i = 0; i < 8; ++i)
            m.addVertex(Vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
        const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (auto& f : faces)
            m.addPolygon(0, 0, 4, f, 0, nullptr, 0, nullptr);
        o->updateMesh(1);
        return o;
    }
};

}  // namespace

TEST_F(ModelCommands, ChoosingAFile)
{
    char chosen[260];
    int32_t format = -9;
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(selection().chooseImportFile(chosen, &format), 209);
    scriptAnswer(IDOK, writeModel("upper.3DS", "x"));
    EXPECT_EQ(selection().chooseImportFile(chosen, &format), 0);
    EXPECT_EQ(format, kModel3DS);
    EXPECT_EQ(std::string(chosen), path("upper.3DS"));
    // A file of no model type says why nothing comes of it; vector artwork
    // is sent to its own command.
    struct Other {
        const char* file;
        const char* message;
    } others[] = {
        {"picture.tga",
         "This file is not of a 3D model type that can be imported\r(.qvo, .fac, .c4d, .obj, .dxf, .lwo, .3ds)."},
        {"logo.eps", "This is a vector artwork file, not a 3D model.\rOpen it with Open Vector Artwork File."},
        {"logo.AI", "This is a vector artwork file, not a 3D model.\rOpen it with Open Vector Artwork File."},
    };
    for (const Other& o : others) {
        size_t before = messages().size();
        scriptAnswer(IDOK, writeModel(o.file, "%!PS-Adobe-3.0 EPSF-3.0\n"));
        EXPECT_EQ(selection().chooseImportFile(chosen, &format), -1) << o.file;
        ASSERT_EQ(messages().size(), before + 1) << o.file;
        EXPECT_EQ(messages().back(), o.message) << o.file;
    }
    scriptAnswer(IDOK, writeModel("logo.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"));
    EXPECT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(scene().objectCount(), 0);
}

TEST_F(ModelCommands, ImportIntoAnEmptySceneSetsTheCamera)
{
    CameraX* camera = activeCamera();
    camera->setLens(85);
    scriptAnswer(IDOK, writeModel("tri.obj", kTriangleObj));
    int32_t format = -1;
    captureDiagnostics();
    ASSERT_EQ(selection().importModelFile(nullptr, nullptr, &format), 0);
    capturedDiagnostics();
    EXPECT_EQ(format, kModelOBJ);
    ASSERT_EQ(scene().objectCount(), 1);
    auto* tri = dynamic_cast<ObjectP*>(scene().object(0));
    ASSERT_NE(tri, nullptr);
    EXPECT_STREQ(tri->name(), "Tri");
    EXPECT_EQ(tri->fileType(), kModelOBJ);
    EXPECT_EQ(scene().selectionCount(), 1);
    EXPECT_GT(tri->mesh(1)->texCoordCount(), 0);  // spherical coordinates were added
    EXPECT_EQ(camera->lens(), 50.0);
    EXPECT_STREQ(camera->lensType(), "3");
    EXPECT_EQ(camera->eye(), Vec3(300, 500, 500));  // standard view 4, High Right
    // Centred on all three axes.
    Box3 b = tri->worldBoundsOfMode(1);
    EXPECT_NEAR(b.x.min + b.x.max, 0.0, 1e-9);
    EXPECT_NEAR(b.y.min + b.y.max, 0.0, 1e-9);

    // A second import keeps the camera as it is.
    camera->setLens(85);
    camera->setEye(Vec3(1, 2, 3));
    scriptAnswer(IDOK, path("tri.obj"));
    captureDiagnostics();
    ASSERT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), 0);
    capturedDiagnostics();
    EXPECT_EQ(camera->lens(), 85.0);
    EXPECT_EQ(camera->eye(), Vec3(1, 2, 3));
    EXPECT_STREQ(scene().object(1)->name(), "Tri.1");
}

TEST_F(ModelCommands, FailuresAndEmptyImportsAreReported)
{
    scriptAnswer(IDOK, writeModel("empty.obj", "# nothing\n"));
    captureDiagnostics();
    EXPECT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), -1);
    capturedDiagnostics();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], uiText(252));

    scriptAnswer(IDOK, writeModel("bad.c4d", "not a document"));
    EXPECT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1],
              "This C4D file was unable to be imported.\rPerhaps the wrong format was selected,\ror the file is of "
              "an unsupported version.");
    EXPECT_EQ(scene().objectCount(), 0);

    // A path given by the caller replaces the chosen one.
    scriptAnswer(IDOK, path("bad.c4d"));
    std::string good = writeModel("good.obj", kTriangleObj);
    captureDiagnostics();
    EXPECT_EQ(selection().importModelFile(nullptr, good.c_str(), nullptr), -1);
    capturedDiagnostics();
    EXPECT_EQ(messages().size(), 3u);  // the format stays the chosen one's
}

TEST_F(ModelCommands, WhatAnImporterSaysIsShown)
{
    // A DXF cut inside its faces: the whole faces come in, and the user is
    // told that the file ends early.
    std::string face = "  0\n3DFACE\n  8\nTop\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n1\n 22\n1\n 32\n0\n"
                       " 13\n1\n 23\n1\n 33\n0\n";
    scriptAnswer(IDOK, writeModel("cut.dxf", "  0\nSECTION\n  2\nENTITIES\n" + face + face.substr(0, 30)));
    ASSERT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(scene().objectCount(), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The file ends early; 1 objects were read.");

    // Nothing read: the importer's word stands in for the general text.
    scriptAnswer(IDOK, writeModel("lines.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n0\n  0\nENDSEC\n  0\nEOF\n"));
    EXPECT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1], "The file holds only entity kinds that are not read: LINE. Only 3DFACE entities are imported.");
}

TEST_F(ModelCommands, ExportsByObjectSetWithTheRootScaleRestored)
{
    ObjectP* a = cube("A");
    ObjectP* b = cube("B");
    b->setFlags(true, TransformNode::kDisabled);
    ModelExportOptions& options = modelExportOptions();
    options.scale = 2.0;
    Vec3 rootScale = scene().rootNode()->localTransform().scale();

    // Nothing selected: 203, the root as it was.
    options.objectSet = 1;
    EXPECT_EQ(selection().exportObjectsTo(path("none.obj").c_str()), 203);
    EXPECT_EQ(scene().rootNode()->localTransform().scale().x, rootScale.x);

    // Capitals are not an extension the command knows.
    EXPECT_EQ(selection().exportObjectsTo(path("x.OBJ").c_str()), -1);

    struct Case {
        int32_t set;
        const char* groups;
    } cases[] = {{0, "g A-Section_1"}, {2, "g A-Section_1"}};
    for (const Case& c : cases) {
        options.objectSet = c.set;
        std::string out = path("set.obj");
        ASSERT_EQ(selection().exportObjectsTo(out.c_str()), 0);
        std::string text = document_fixtures::readFile(out);
        EXPECT_NE(text.find(c.groups), std::string::npos);
        EXPECT_EQ(text.find("g B-Section_1") != std::string::npos, c.set == 0) << c.set;
        // Baked at twice the size.
        EXPECT_NE(text.find("v 2.000000 2.000000 2.000000"), std::string::npos);
    }
    EXPECT_EQ(scene().rootNode()->localTransform().scale().x, rootScale.x);
    EXPECT_EQ(options.fileType, kModelOBJ);

    // Through the dialog: Cancel leaves everything; a chosen name takes the
    // extension of the chosen type.
    scriptAnswer(IDCANCEL);
    EXPECT_EQ(selection().exportObjects(), 0);
    options.scale = 1.0;
    scriptAnswer(IDOK, path("dialog"));
    EXPECT_EQ(selection().exportObjects(), 0);
    EXPECT_FALSE(document_fixtures::readFile(path("dialog.obj")).empty());
    (void)a;
}

TEST_F(ModelCommands, ObjectFilesGoOutAndComeBackThroughBothCommands)
{
    ObjectP* a = cube("A");
    a->localTransform().setTranslate(Vec3(3, 4, 5));
    a->setFileType(kModelOBJ);
    ModelExportOptions& options = modelExportOptions();
    options.objectSet = 0;
    options.scale = 1.0;
    std::string out = path("cube.qvo");
    ASSERT_EQ(selection().exportObjectsTo(out.c_str()), 0);
    EXPECT_EQ(options.fileType, kModelQVO);
    EXPECT_NE(document_fixtures::readFile(out).find("begin ObjectP"), std::string::npos);

    // Read back into the same scene: a renamed copy with the same mesh.
    scriptAnswer(IDOK, out);
    int32_t format = -1;
    captureDiagnostics();
    ASSERT_EQ(selection().importModelFile(nullptr, nullptr, &format), 0);
    capturedDiagnostics();
    EXPECT_EQ(format, kModelQVO);
    ASSERT_EQ(scene().objectCount(), 2);
    auto* back = dynamic_cast<ObjectP*>(scene().object(1));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name(), "A.1");
    EXPECT_EQ(back->fileType(), kModelOBJ);  // kept from the file: format 0 sets none
    auto corners = [](ObjectP* o) {
        std::vector<std::array<double, 3>> out;
        for (const Vec3& v : o->mesh(1)->vertices())
            out.push_back({v.x, v.y, v.z});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(corners(back), corners(a));
    EXPECT_EQ(back->mesh(1)->polygonCount(), a->mesh(1)->polygonCount());
    EXPECT_EQ(messages().size(), 0u);

    // A file that is no object file: text 253 with the type name.
    scriptAnswer(IDOK, writeModel("bad.qvo", "begin NoSuchClass\nend NoSuchClass\n"));
    EXPECT_NE(selection().importModelFile(nullptr, nullptr, nullptr), 0);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().rfind("This QVO file was unable to be imported.", 0), 0u);
    EXPECT_EQ(scene().objectCount(), 2);

    // One cut inside its first object: nothing comes in, and the user is
    // told why.
    const size_t shown = messages().size();
    scriptAnswer(IDOK, writeModel("cut.qvo", "begin ObjectP\nname \"Cut\"\n"));
    EXPECT_EQ(selection().importModelFile(nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(messages().size(), shown + 1);
    EXPECT_EQ(messages().back(), "The file ends early; 0 objects were read.");
    EXPECT_EQ(scene().objectCount(), 2);
}
