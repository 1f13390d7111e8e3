// Damaged copies of every model and artwork fixture: each file cut at ten
// points and with bytes flipped at fifty places reads without a crash, makes
// no polygon of fewer than three corners, and a model file cut short says
// so. Run under the sanitizers, this is where reads past a buffer show.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/3ds/three_ds_file.h"
#include "formats/c4d/c4d_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/fact/fact_file.h"
#include "formats/illustrator/ai_parser.h"
#include "formats/lwo/lwo_file.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "scene/transform_node.h"
#include "tests/formats/ai_fixtures.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

using Reader = std::function<int(const char*, SceneX&, GrowArray<NamedObject*>&)>;

struct Fixture {
    std::string file;
    std::string bytes;
    Reader read;
    bool saysWhenCut;  // a cut inside the file is told apart from its end
};

// The polygons (not lines or points) of fewer than three corners.
int32_t shortPolygons(const GrowArray<NamedObject*>& objects)
{
    int32_t n = 0;
    for (NamedObject* named : objects) {
        auto* o = dynamic_cast<ObjectBase*>(named);
        const PolyMesh* m = o ? o->mesh(1) : nullptr;
        for (int32_t i = 0; m && i < m->polygonCount(); ++i) {
            const MeshPolygon& p = m->polygonRecord(i);
            n += p.kind == kMeshPolygon && p.cornerCount < 3 ? 1 : 0;
        }
    }
    return n;
}

std::vector<Fixture> fixtures()
{
    static float crease = 40.0f;
    SharedScene shared;
    std::vector<Fixture> out;
    auto add = [&](const char* file, const std::function<int(const char*)>& write, Reader read, bool says) {
        std::string path = outputPath(std::string("damaged-source-") + file);
        testing::internal::CaptureStdout();
        int written = write(path.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, 0) << file;
        out.push_back(Fixture{file, readFile(path), read, says});
    };
    add("shared.obj", [&](const char* p) { return write_obj(p, shared.objects, 1, 1, "\r\n"); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_obj(p, s.rootNode(), o); }, false);
    add("shared.3ds", [&](const char* p) { return write_3ds(p, shared.objects, 40.0f, 1, 1); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_3ds(p, s.rootNode(), o, &crease); },
        true);
    add("shared.dxf", [&](const char* p) { return write_dxf(p, shared.objects, 1, 1, "\r\n"); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_dxf(p, s.rootNode(), o); }, true);
    add("shared.lwo", [&](const char* p) { return write_lwo(p, shared.objects, 40.0f, 1, 1); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_lwo(p, s.rootNode(), o, &crease); },
        true);
    add("shared.c4d", [&](const char* p) { return write_c4d(p, shared.objects, 40.0f, 1); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_c4d(p, s.rootNode(), o); }, true);
    add("shared.fac", [&](const char* p) { return write_fact(p, shared.objects, 1); },
        [](const char* p, SceneX& s, GrowArray<NamedObject*>& o) { return read_fact(p, s.rootNode(), o); }, true);

    // Artwork: a clip path, paths, a group and colours, plain and in a PDF.
    const std::string art = ai_fixtures::postScript(
        "q\n0 0 m\n612 0 l\n612 792 l\n0 792 l\nW n\n1 0 0 1 k\n10 10 m\n90 10 l\n90 90 l\n10 90 l\nf\n"
        "u\n0 0.5 1 XA\n20 20 m\n40 20 l\n40 60 80 60 30 70 c\nS\n*u\n0 0 m\n50 0 l\n50 50 l\nf\n*U\nU\nQ\n");
    Reader artwork = [](const char* p, SceneX& s, GrowArray<NamedObject*>&) {
        AIParser parser(&s);
        parser.setFilePath(p);
        return parser.parseFile(false, nullptr, 0, false) ? 0 : -1;
    };
    out.push_back(Fixture{"art.ai", art, artwork, false});
    ai_fixtures::PdfOptions flate;
    flate.flate = true;
    flate.streams = 2;
    out.push_back(Fixture{"art.pdf.ai", ai_fixtures::pdf(art, flate), artwork, false});
    return out;
}

}  // namespace

TEST(DamagedFiles, CutAndFlippedCopiesOfEveryFixtureReadSafely)
{
    std::mt19937 random(45);
    for (const Fixture& f : fixtures()) {
        ASSERT_GT(f.bytes.size(), 100u) << f.file;
        struct Variant {
            std::string what;
            std::string bytes;
            bool cut;
        };
        std::vector<Variant> variants;
        for (size_t k = 1; k <= 10; ++k)
            variants.push_back({"cut at " + std::to_string(k) + "/11", f.bytes.substr(0, f.bytes.size() * k / 11), true});
        for (int i = 0; i < 50; ++i) {
            std::string flipped = f.bytes;
            for (int n = 0; n < 3; ++n)
                flipped[random() % flipped.size()] ^= char(1 + random() % 255);
            variants.push_back({"flip " + std::to_string(i), flipped, false});
        }
        for (const Variant& v : variants) {
            const std::string what = f.file + ", " + v.what;
            std::string path = writeFile("damaged-" + f.file, v.bytes);
            SceneX scene;
            GrowArray<NamedObject*> objects;
            testing::internal::CaptureStdout();
            int result = f.read(path.c_str(), scene, objects);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(result == 0 || result == -1) << what;
            EXPECT_EQ(shortPolygons(objects), 0) << what;
            if (v.cut && f.saysWhenCut && result == 0) {
                EXPECT_EQ(importNote(), "The file ends early; " + std::to_string(objects.count) + " objects were read.")
                    << what;
            }
        }
    }
}
