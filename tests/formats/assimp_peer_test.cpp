// Our files as another reader sees them: the `assimp` command (assimp-utils,
// a test peer never linked) must find our face counts and bounds in the OBJ,
// 3DS, DXF and LightWave files we write, and the OBJ and 3DS files it writes
// from our fixture must read back alike. Skipped when the command is missing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "formats/3ds/three_ds_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/obj/obj_file.h"
#include "objects/object_base.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace model_fixtures;

namespace {

const char* kAssimp = "/usr/bin/assimp";

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

struct Info {
    int meshes = -1;
    int faces = -1;
    Vec3 min{0, 0, 0}, max{0, 0, 0};
    std::set<std::string> materials;
    std::set<std::string> meshNames;  // the nodes that hold a mesh
};

Info info(const std::string& path)
{
    std::string text = run(std::string(kAssimp) + " info '" + path + "' -r");
    Info i;
    size_t at = text.find("Meshes:");
    if (at != std::string::npos)
        i.meshes = std::atoi(text.c_str() + at + 7);
    at = text.find("Faces:");
    if (at != std::string::npos)
        i.faces = std::atoi(text.c_str() + at + 6);
    std::istringstream lines(text);
    const std::string branch = "\xE2\x95\xB4";  // the tree's last drawing character before a name
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    '", 0) == 0 && line.find("' (prop)") != std::string::npos)
            i.materials.insert(line.substr(5, line.find("' (prop)") - 5));
        size_t mesh = line.find(" (mesh ");
        size_t name = line.rfind(branch, mesh);
        if (mesh != std::string::npos && name != std::string::npos)
            i.meshNames.insert(line.substr(name + branch.size(), mesh - name - branch.size()));
    }
    at = text.find("Minimum point");
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at, "Minimum point (%lf %lf %lf)", &i.min.x, &i.min.y, &i.min.z);
    at = text.find("Maximum point");
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at, "Maximum point (%lf %lf %lf)", &i.max.x, &i.max.y, &i.max.z);
    return i;
}

void expectBox(const Vec3& min, const Vec3& max, const Box3& box, const std::string& what)
{
    EXPECT_NEAR(min.x, box.x.min, 1e-4) << what;
    EXPECT_NEAR(min.y, box.y.min, 1e-4) << what;
    EXPECT_NEAR(min.z, box.z.min, 1e-4) << what;
    EXPECT_NEAR(max.x, box.x.max, 1e-4) << what;
    EXPECT_NEAR(max.y, box.y.max, 1e-4) << what;
    EXPECT_NEAR(max.z, box.z.max, 1e-4) << what;
}

void expectBox(const Box3& got, const Box3& box, const std::string& what)
{
    expectBox(Vec3(got.x.min, got.y.min, got.z.min), Vec3(got.x.max, got.y.max, got.z.max), box, what);
}

// The joint world box of objects.
Box3 boundsOf(const GrowArray<NamedObject*>& objects)
{
    Box3 box;
    for (NamedObject* o : objects) {
        Box3 b = static_cast<ObjectP*>(o)->worldBoundsOfMode(1);
        box.x.min = std::min(box.x.min, b.x.min);
        box.y.min = std::min(box.y.min, b.y.min);
        box.z.min = std::min(box.z.min, b.z.min);
        box.x.max = std::max(box.x.max, b.x.max);
        box.y.max = std::max(box.y.max, b.y.max);
        box.z.max = std::max(box.z.max, b.z.max);
    }
    return box;
}

int32_t faceCount(const GrowArray<NamedObject*>& objects)
{
    int32_t n = 0;
    for (NamedObject* o : objects)
        n += static_cast<ObjectP*>(o)->mesh(1)->polygonCount();
    return n;
}

}  // namespace

TEST(AssimpPeer, ReadsOurFilesAndWritesFilesWeRead)
{
    if (::access(kAssimp, X_OK) != 0)
        GTEST_SKIP() << "the assimp command is not installed";
    SceneX scene;
    addMaterial(scene, "defaultMtl", 0.8f, 0.8f, 0.8f);
    auto* box = new ObjectP(&scene, "Box");
    addCube(box->storedMesh(), 0, Vec3(1, 2, 3), 2.0);
    box->storedMesh().polygonRecord(0).group = 1;  // a second section
    box->updateMesh(1);
    Box3 bounds = box->worldBoundsOfMode(1);

    captureDiagnostics();
    struct Written {
        std::string path;
        int faces;  // as the peer counts them
    } written[] = {{outputPath("peer.obj"), 6}, {outputPath("peer.3ds"), 12}, {outputPath("peer.dxf"), 6},
                   {outputPath("peer.lwo"), 6}};
    ASSERT_EQ(write_obj(written[0].path.c_str(), listOf({box}), 1, 1, "\r\n"), 0);
    ASSERT_EQ(write_3ds(written[1].path.c_str(), listOf({box}), 40.0f, 1, 1), 0);
    ASSERT_EQ(write_dxf(written[2].path.c_str(), listOf({box}), 1, 1, "\r\n"), 0);
    ASSERT_EQ(write_lwo(written[3].path.c_str(), listOf({box}), 40.0f, 1, 1), 0);
    capturedDiagnostics();
    // The peer turns the z-up formats to y up, which gives the engine's axes.
    for (const Written& w : written) {
        Info i = info(w.path);
        EXPECT_EQ(i.faces, w.faces) << w.path;
        expectBox(i.min, i.max, bounds, w.path);
    }

    // The peer's own OBJ and 3DS files of our fixture.
    struct Exported {
        std::string path;
        int faces;
    } exported[] = {{outputPath("peer-export.obj"), 6}, {outputPath("peer-export.3ds"), 12}};
    for (const Exported& e : exported) {
        std::remove(e.path.c_str());
        run(std::string(kAssimp) + " export '" + written[0].path + "' '" + e.path + "'");
        ASSERT_TRUE(fileExists(e.path)) << e.path;
        SceneX target;
        GrowArray<NamedObject*> objects;
        float crease = 40.0f;
        captureDiagnostics();
        int result = e.path.back() == 'j' ? read_obj(e.path.c_str(), target.rootNode(), objects)
                                          : read_3ds(e.path.c_str(), target.rootNode(), objects, &crease);
        capturedDiagnostics();
        ASSERT_EQ(result, 0) << e.path;
        EXPECT_EQ(faceCount(objects), e.faces) << e.path;
        // Alike: where the peer itself finds its file's points (its 3DS
        // files keep y up, which the format's readers take as z up).
        Info own = info(e.path);
        Box3 theirs;
        theirs.x.min = own.min.x, theirs.y.min = own.min.y, theirs.z.min = own.min.z;
        theirs.x.max = own.max.x, theirs.y.max = own.max.y, theirs.z.max = own.max.z;
        expectBox(boundsOf(objects), theirs, e.path);
    }
}

TEST(AssimpPeer, SeesTheSharedSceneAsWeWroteIt)
{
    // The scene of three coloured boxes (one material named with 40
    // characters) and an extruded square, in each format the peer reads:
    // one mesh per object, the faces, the scene's bounds, the materials the
    // file names (3DS keeps 16 characters of a name; DXF and OBJ files name
    // none, so the peer shows its default) and the objects' names.
    if (::access(kAssimp, X_OK) != 0)
        GTEST_SKIP() << "the assimp command is not installed";
    SharedScene shared;
    Box3 bounds;
    for (NamedObject* o : shared.objects) {
        Box3 b = static_cast<ObjectBase*>(o)->worldBoundsOfMode(1);
        bounds.x.include(b.x.min), bounds.y.include(b.y.min), bounds.z.include(b.z.min);
        bounds.x.include(b.x.max), bounds.y.include(b.y.max), bounds.z.include(b.z.max);
    }
    const std::string longName = SharedScene::kLongName;
    const std::set<std::string> none{"DefaultMaterial"};
    struct Row {
        const char* file;
        int faces;
        std::set<std::string> materials;
        std::set<std::string> names;  // empty: the peer names its meshes itself
    } rows[] = {
        {"peer-shared.obj", 24, none, {"Red_box-Section_1", "Blue_box-Section_1", "Green_box-Section_1", "Logo-Section_1"}},
        {"peer-shared.3ds", 48, {"Red", "defaultMtl", longName.substr(0, 16), "Green", "Gold"}, {}},
        {"peer-shared.dxf", 24, none, {"Red_box-Sec_1", "Blue_box-Sec_1", "Green_box-Sec_1", "Logo-Sec_1"}},
        {"peer-shared.lwo", 24, {"Red", longName, "Green", "Gold"},
         {"Red box-Section 1", "Blue box-Section 1", "Green box-Section 1", "Logo-Section 1"}},
    };
    testing::internal::CaptureStdout();
    ASSERT_EQ(write_obj(outputPath(rows[0].file).c_str(), shared.objects, 1, 1, "\r\n"), 0);
    ASSERT_EQ(write_3ds(outputPath(rows[1].file).c_str(), shared.objects, 40.0f, 1, 1), 0);
    ASSERT_EQ(write_dxf(outputPath(rows[2].file).c_str(), shared.objects, 1, 1, "\r\n"), 0);
    ASSERT_EQ(write_lwo(outputPath(rows[3].file).c_str(), shared.objects, 40.0f, 1, 1), 0);
    testing::internal::GetCapturedStdout();
    for (const Row& row : rows) {
        Info i = info(outputPath(row.file));
        EXPECT_EQ(i.meshes, shared.objects.count) << row.file;
        EXPECT_EQ(i.faces, row.faces) << row.file;
        expectBox(i.min, i.max, bounds, row.file);
        EXPECT_EQ(i.materials, row.materials) << row.file;
        if (!row.names.empty()) {
            EXPECT_EQ(i.meshNames, row.names) << row.file;
        }
    }
}
