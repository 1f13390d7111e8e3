// Every format written and read back, one table: the world positions of the
// corners within the format's precision, the faces, and what each format
// keeps of texture coordinates, normals and corner order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/3ds/three_ds_file.h"
#include "formats/c4d/c4d_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/fact/fact_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/obj/obj_file.h"
#include "objects/composite_curve2.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace model_fixtures;

namespace {

// Corners as world positions, sorted, for a comparison that ignores order.
std::vector<Vec3> worldCorners(const GrowArray<NamedObject*>& objects)
{
    // Corners are gathered through the polygons, so a vertex no polygon uses is left out, and a
    // corner shared by several faces enters once for each of them. The casts are unchecked:
    // callers pass lists that hold nothing but ObjectP.
    std::vector<Vec3> out;
    for (NamedObject* named : objects) {
        auto* o = static_cast<ObjectP*>(named);
        const PolyMesh& m = *o->mesh(1);
        PolygonRefs p;
        for (int32_t i = 0; i < m.polygonCount(); ++i) {
            m.polygonRefs(i, p);
            for (int32_t k = 0; k < p.cornerCount; ++k)
                out.push_back(o->worldMatrix().transformPoint(m.vertex(p.vertexIndices[k])));
        }
    }
    // Exact lexicographic order on x, then y, then z. It gives two lists built from different
    // vertex numberings the same order, so they can be compared index by index.
    std::sort(out.begin(), out.end(), [](const Vec3& a, const Vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    // std::unique compares an element only with the last one kept, so the sort has to come first.
    // A cube of six quads puts 24 entries in and 8 come out.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Vec3& a, const Vec3& b) {
                              // The tolerance lets a corner that two sections stored separately,
                              // with slightly different rounding, count as one. Corners of a
                              // fixture must therefore lie further apart than 1e-4 on some axis.
                              return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 &&
                                     std::fabs(a.z - b.z) < 1e-4;
                          }),
              out.end());
    return out;
}

// The normal the fixture gives every corner: no face has it, so a reader
// that computes normals cannot come back with it.
const Vec3 kOddNormal(0.267261241912424, 0.534522483824849, 0.801783725737273);

// Serves both as the expectation in a table row and as the result of kept(), so the two can be
// compared field by field.
struct Keeps {
    bool texCoords, normals;
};

// Folds all polygons of all objects into one answer: a single polygon without full texture
// coordinates, or a single corner with another normal, turns the flag false for good. An empty
// list would leave both flags true, so the caller checks the object and face counts first.
Keeps kept(const GrowArray<NamedObject*>& objects)
{
    Keeps k{true, true};
    for (NamedObject* named : objects) {
        const PolyMesh& m = *static_cast<ObjectP*>(named)->mesh(1);
        PolygonRefs p;
        for (int32_t i = 0; i < m.polygonCount(); ++i) {
            m.polygonRefs(i, p);
            // Looks at the count of indices and not at the coordinate values: a face passes when
            // it has one texture index per corner.
            k.texCoords = k.texCoords && p.texCoordCount == p.cornerCount;
            // The loop condition includes k.normals, so a later matching corner cannot set the
            // flag back to true after one has failed.
            for (int32_t c = 0; c < p.cornerCount && k.normals; ++c) {
                // A face without one normal per corner is given the zero vector. Its summed
                // distance from kOddNormal is about 1.6, far above 1e-5, so missing normals and
                // recomputed ones both count as not kept.
                Vec3 n = p.normalCount == p.cornerCount ? m.normal(p.normalIndices[c]) : Vec3(0, 0, 0);
                k.normals = std::fabs(n.x - kOddNormal.x) + std::fabs(n.y - kOddNormal.y) +
                                std::fabs(n.z - kOddNormal.z) < 1e-5;
            }
        }
    }
    return k;
}

}  // namespace

// Builds one cube with two materials, texture coordinates and an unusual normal, then sends it
// through each row's writer and reader. What comes back is measured with worldCorners() and kept()
// against values taken before the first write.
TEST(RoundTrip, EveryFormatKeepsWhatItCan)
{
    SceneX scene;
    addMaterial(scene, "Red", 1, 0, 0);
    addMaterial(scene, "Blue", 0, 0, 1);
    auto* part = new ExtrudedStandIn(&scene, "Part");
    PolyMesh& m = part->storedMesh();
    addCube(m, 0, Vec3(0.125, -0.5, 0.25), 2.0);
    // Moves one face to group 2 and leaves the other five in group 0, with group 1 empty. This
    // split is why the rows expect two objects back from a single one.
    m.polygonRecord(1).group = 2;
    // One coordinate per cube vertex, with the low two bits of i choosing the values: i = 3 gives
    // (0.75, 0.5). They stay between 0 and 1, so a reader that wraps coordinates leaves them
    // alone.
    for (int i = 0; i < 8; ++i)
        m.addTexCoord(Vec3((i & 1) * 0.75, ((i >> 1) & 1) * 0.5, 0));
    // The cube is rebuilt from a copy so that its faces can be added again with texture and normal
    // indices. The copy has to be taken before m is cleared, since vertices, coordinates and
    // groups are all read back from it.
    PolyMesh faceted;
    faceted.assign(m);
    m.clear();
    for (const Vec3& v : faceted.vertices())
        m.addVertex(v);
    for (const Vec3& t : faceted.texCoords())
        m.addTexCoord(t);
    // Face f adds its normal first, so index f exists when the polygon refers to it, and all four
    // corners share it. The vertex indices double as texture indices because coordinate i was made
    // for vertex i.
    for (int32_t f = 0; f < 6; ++f) {
        const MeshPolygon& p = faceted.polygonRecord(f);
        m.addNormal(kOddNormal);
        int32_t n[4] = {f, f, f, f};
        m.addPolygon(0, p.group, 4, p.vertexIndices, 4, p.vertexIndices, 4, n);
    }
    // The slot numbers match the face groups 0 and 2 set above, so both sections have a material.
    part->setSlotMaterial(0, "Red", 1);
    part->setSlotMaterial(2, "Blue", 1);
    part->localTransform().setTranslate(Vec3(10, -20, 30.5));
    part->updateMesh(1);
    GrowArray<NamedObject*> original = listOf({part});
    // Taken before any writer runs, with the translation included: the cube corner at x = 0.125 is
    // expected at 10.125. Every row is compared with this one list.
    std::vector<Vec3> expected = worldCorners(original);
    ASSERT_EQ(expected.size(), 8u);

    using Write = std::function<int(const std::string&)>;
    using Read = std::function<int(const std::string&, SceneX&, GrowArray<NamedObject*>&)>;
    // Handed by address to the 3DS and LWO readers. It is declared ahead of the table because the
    // lambdas capture it by reference and run later, in the loop.
    float crease = 40.0f;
    struct Row {
        const char* file;
        Write write;
        Read read;
        // Relative for coordinates beyond 1 and absolute below that: 1e-5 at a coordinate of 30.75
        // allows about 3.1e-4.
        double precision;
        // Total over all objects read. 3DS stores triangles, so its six quads come back as 12
        // faces, while the other rows expect 6.
        int faces;
        Keeps keeps;
        int objects;
        bool firstPlaced;  // only the first section keeps the object's place
    } rows[] = {
        {"trip.obj", [&](const std::string& p) { return write_obj(p.c_str(), original, 1, 1, "\r\n"); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_obj(p.c_str(), s.rootNode(), o); },
         1e-6, 6, {true, true}, 2, false},
        {"trip.3ds", [&](const std::string& p) { return write_3ds(p.c_str(), original, 40.0f, 1, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) {
             return read_3ds(p.c_str(), s.rootNode(), o, &crease);
         },
         1e-5, 12, {true, false}, 2, false},
        {"trip.dxf", [&](const std::string& p) { return write_dxf(p.c_str(), original, 1, 1, "\r\n"); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_dxf(p.c_str(), s.rootNode(), o); },
         1e-6, 6, {false, false}, 2, false},
        {"trip.lwo", [&](const std::string& p) { return write_lwo(p.c_str(), original, 40.0f, 1, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) {
             return read_lwo(p.c_str(), s.rootNode(), o, &crease);
         },
         1e-5, 6, {false, false}, 2, false},
        {"trip.c4d", [&](const std::string& p) { return write_c4d(p.c_str(), original, 40.0f, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_c4d(p.c_str(), s.rootNode(), o); },
         1e-5, 6, {false, false}, 2, true},
        {"trip.fac", [&](const std::string& p) { return write_fact(p.c_str(), original, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_fact(p.c_str(), s.rootNode(), o); },
         1e-5, 6, {false, true}, 2, false},
    };
    // Each pass uses its own output file and a new target scene, so names and materials read for
    // one format cannot change what the next reader produces.
    for (const Row& row : rows) {
        std::string path = outputPath(row.file);
        // Capture spans both the write and the read and is ended below with the text dropped; this
        // test judges results, not messages.
        captureDiagnostics();
        ASSERT_EQ(row.write(path), 0) << row.file;
        SceneX target;
        GrowArray<NamedObject*> objects;
        ASSERT_EQ(row.read(path, target, objects), 0) << row.file;
        capturedDiagnostics();
        EXPECT_EQ(objects.count, row.objects) << row.file;
        int faces = 0;
        for (NamedObject* o : objects)
            faces += static_cast<ObjectP*>(o)->mesh(1)->polygonCount();
        EXPECT_EQ(faces, row.faces) << row.file;
        // For C4D the first object alone is measured. It still yields all eight corners, because a
        // cube corner belongs to three faces and the five faces of group 0 touch every one of
        // them.
        std::vector<Vec3> got = worldCorners(row.firstPlaced ? listOf({objects[0]}) : objects);
        // Stops here on a different size, since the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), expected.size()) << row.file;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x, row.precision * std::max(1.0, std::fabs(expected[i].x))) << row.file;
            EXPECT_NEAR(got[i].y, expected[i].y, row.precision * std::max(1.0, std::fabs(expected[i].y))) << row.file;
            EXPECT_NEAR(got[i].z, expected[i].z, row.precision * std::max(1.0, std::fabs(expected[i].z))) << row.file;
        }
        Keeps k = kept(objects);
        EXPECT_EQ(k.texCoords, row.keeps.texCoords) << row.file;
        EXPECT_EQ(k.normals, row.keeps.normals) << row.file;
    }
}

namespace {

// The x extent of the objects' vertices in the world.
double widthOf(const GrowArray<NamedObject*>& objects)
{
    // Starting from an inverted range means the first vertex sets both ends. With no vertices at
    // all the result is hugely negative, which a check for a width above zero catches.
    double lo = 1e300, hi = -1e300;
    for (NamedObject* named : objects) {
        // Unlike worldCorners(), this accepts objects of other kinds: one that is not an
        // ObjectBase, or has no mesh, is skipped. It also reads the vertex list directly, so
        // vertices outside any face count towards the width.
        auto* o = dynamic_cast<ObjectBase*>(named);
        const PolyMesh* m = o ? o->mesh(1) : nullptr;
        if (!m)
            continue;
        for (const Vec3& v : m->vertices()) {
            const double x = o->worldMatrix().transformPoint(v).x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    return hi - lo;
}

}  // namespace

TEST(RoundTrip, ExtrudedObjectWithAProfileSequenceFaceIsWrittenPerFrame)
{
    // An extruded object whose face is a sequence of three squares (sides
    // 10, 20, 30), one frame each, exported over a frame limit of 3 while
    // frame 1 is showing: each frame's sections come back under their own
    // names with that frame's face, and the object shows frame 1 again.
    SceneX scene;
    // The sequence refers to its squares by name, so the string given to each ProfileI and the one
    // appended here must be the same.
    auto* faces = new ProfileM(&scene, "Faces");
    for (int i = 0; i < 3; ++i) {
        std::string name = "Square" + std::to_string(i);
        auto* face = new ProfileI(&scene, name.c_str());
        face->curveSet()->outlines.append(squareOutline(10.0 * (i + 1)));
        faces->appendProfileName(name.c_str());
    }
    auto* straight = new ProfileL(&scene, "Straight");
    Curve2 side;
    // A straight line of 100 with x constant at 0, so the perimeter profile adds no difference
    // between frames that could be mistaken for a change of face.
    side.addPoint(Vec2(0, 0));
    side.addPoint(Vec2(0, 100));
    side.computeLength();
    CompositeCurve2 sideOutline;
    sideOutline.segments.append(side);
    straight->curveSet()->outlines.append(sideOutline);
    auto* style = new ObjectXStyle(&scene, "Block", ObjectXStyle::kAllParts);
    style->setPerimProfile("Straight");
    auto* logo = new ObjectX(&scene, "Logo");
    logo->setFace("Faces");
    logo->setStyle("Block");

    // Frame limit and current frame are static on ProfileM, shared by every sequence in the
    // process, which is why the test sets both itself and puts the limit back to 30 at the end.
    ProfileM::setFrameLimit(3);
    ProfileM::setCurrentFrame(1);
    // Measured before the export, to be compared both with the first exported frame and with the
    // same object after the export.
    const double shown = widthOf(listOf({logo}));
    std::string path = outputPath("sequence.obj");
    SceneX target;
    GrowArray<NamedObject*> objects;
    captureDiagnostics();
    // Results are stored and checked only after the capture has ended, so a failing assertion does
    // not leave the output captured.
    const int written = write_obj(path.c_str(), listOf({logo}), 1, 1, "\n");
    // Read straight after the write and before the import, so it shows what the writer itself left
    // behind.
    const int frameAfter = ProfileM::currentFrame();
    const int read = read_obj(path.c_str(), target.rootNode(), objects);
    capturedDiagnostics();
    ASSERT_EQ(written, 0);
    EXPECT_EQ(frameAfter, 1);
    ASSERT_EQ(read, 0);
    std::vector<GrowArray<NamedObject*>> byFrame(3);
    std::vector<std::vector<std::string>> sections(3);
    for (NamedObject* o : objects) {
        std::string name = o->name();
        int frame = 0;
        char rest[64] = "";
        // A result of 2 means that both the frame number and a non-empty section name were found.
        // The width 63 leaves room for the terminator in the 64 bytes of rest.
        ASSERT_EQ(std::sscanf(name.c_str(), "Logo-Frm%d-%63[^\n]", &frame, rest), 2) << name;
        // Names count frames from 1. The range must hold before frame - 1 is used as an index into
        // the two vectors of three.
        ASSERT_TRUE(frame >= 1 && frame <= 3) << name;
        byFrame[frame - 1].append(o);
        sections[frame - 1].push_back(rest);
    }
    // Without a section in frame 1 the later comparisons would have no base, as widthOf() of an
    // empty list is not a width.
    ASSERT_GT(byFrame[0].count, 0);
    const double first = widthOf(byFrame[0]);
    EXPECT_GT(first, 0.0);
    for (int f = 1; f < 3; ++f) {
        // Compared as ordered lists, so the sections must have the same names and also come back
        // in the same order in every frame.
        EXPECT_EQ(sections[f], sections[0]);
        // Each square is 10 wider than the one before (the sides add their
        // own margin to every frame alike).
        EXPECT_NEAR(widthOf(byFrame[f]) - first, 10.0 * f, 1e-4);
    }
    // The current frame counts from 0 while the names count from 1: frame 1 shows the square of
    // side 20, exported as Frm2, and is therefore 10 wider than Frm1.
    EXPECT_NEAR(shown - first, 10.0, 1e-4);
    EXPECT_NEAR(widthOf(listOf({logo})), shown, 1e-9);
    ProfileM::setFrameLimit(30);
}

namespace {

Box3 worldBox(NamedObject* named)
{
    return static_cast<ObjectBase*>(named)->worldBoundsOfMode(1);
}

}  // namespace

TEST(RoundTrip, TheSharedSceneThroughEveryWriter)
{
    // Three coloured boxes (one under a material name of 40 characters) and
    // an extruded square: each comes back as one object in its place with
    // its material, except what the format cannot hold (the README's table):
    // OBJ keeps no material, 3DS cuts names to 8 (objects) and 16
    // (materials) characters and colours to bytes, DXF names materials after
    // the nearest palette colour, FACT after the object, with byte colours.
    SharedScene shared;
    const GrowArray<NamedObject*>& original = shared.objects;
    // Boxes are recorded before any export and share the index of original, which the loop below
    // relies on to pair objects.
    std::vector<Box3> boxes;
    for (NamedObject* o : original)
        boxes.push_back(worldBox(o));

    using Write = std::function<int(const std::string&)>;
    using Read = std::function<int(const std::string&, SceneX&, GrowArray<NamedObject*>&)>;
    float crease = 40.0f;
    // Says how the expected material name, and for the palette case the colour too, is derived
    // from the material that was sent.
    enum Naming { kNone, kSame, kCut16, kPalette, kAfterObject };
    struct Row {
        const char* file;
        Write write;
        Read read;
        // Lists the expected object names in file order, and so fixes the number of objects as
        // well.
        std::vector<std::string> names;
        Naming materials;
        // Zero demands an exact match. The palette row can use it because its expected colour is
        // replaced by the palette entry before the comparison.
        float colourStep;  // how far a colour may come back from the one written
    } rows[] = {
        {"shared.obj", [&](const std::string& p) { return write_obj(p.c_str(), original, 1, 1, "\r\n"); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_obj(p.c_str(), s.rootNode(), o); },
         {"Red_box-Section_1", "Blue_box-Section_1", "Green_box-Section_1", "Logo-Section_1"}, kNone, 0},
        {"shared.3ds", [&](const std::string& p) { return write_3ds(p.c_str(), original, 40.0f, 1, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) {
             return read_3ds(p.c_str(), s.rootNode(), o, &crease);
         },
         {"Red box", "Blue box", "Green bo", "Logo"}, kCut16, 1.0f / 255},
        {"shared.dxf", [&](const std::string& p) { return write_dxf(p.c_str(), original, 1, 1, "\r\n"); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_dxf(p.c_str(), s.rootNode(), o); },
         {"Red_box-Sec_1", "Blue_box-Sec_1", "Green_box-Sec_1", "Logo-Sec_1"}, kPalette, 0},
        {"shared.lwo", [&](const std::string& p) { return write_lwo(p.c_str(), original, 40.0f, 1, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) {
             return read_lwo(p.c_str(), s.rootNode(), o, &crease);
         },
         {"Red box-Section 1", "Blue box-Section 1", "Green box-Section 1", "Logo-Section 1"}, kSame, 0},
        {"shared.c4d", [&](const std::string& p) { return write_c4d(p.c_str(), original, 40.0f, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_c4d(p.c_str(), s.rootNode(), o); },
         {"Red box-Section 1", "Blue box-Section 1", "Green box-Section 1", "Logo-Section 1"}, kSame, 0},
        {"shared.fac", [&](const std::string& p) { return write_fact(p.c_str(), original, 1); },
         [&](const std::string& p, SceneX& s, GrowArray<NamedObject*>& o) { return read_fact(p.c_str(), s.rootNode(), o); },
         {"Red box-Section 1", "Blue box-Section 1", "Green box-Section 1", "Logo-Section 1"}, kAfterObject,
         1.0f / 255},
    };
    for (const Row& row : rows) {
        std::string path = outputPath(row.file);
        testing::internal::CaptureStdout();
        ASSERT_EQ(row.write(path), 0) << row.file;
        SceneX target;
        GrowArray<NamedObject*> objects;
        ASSERT_EQ(row.read(path, target, objects), 0) << row.file;
        testing::internal::GetCapturedStdout();
        // Has to stop the test on a mismatch: it establishes that there are as many objects as
        // names, so i can index boxes and original below.
        ASSERT_EQ(namesOf(objects), row.names) << row.file;
        for (int32_t i = 0; i < objects.count; ++i) {
            const std::string what = std::string(row.file) + " " + objects[i]->name();
            Box3 b = worldBox(objects[i]), e = boxes[size_t(i)];
            // One tolerance serves all three axes, scaled by the size of the box's largest x: at
            // x.max = 50 it is 0.005.
            const double tolerance = 1e-4 * std::max(1.0, std::fabs(e.x.max));
            EXPECT_NEAR(b.x.min, e.x.min, tolerance) << what;
            EXPECT_NEAR(b.y.min, e.y.min, tolerance) << what;
            EXPECT_NEAR(b.z.min, e.z.min, tolerance) << what;
            EXPECT_NEAR(b.x.max, e.x.max, tolerance) << what;
            EXPECT_NEAR(b.y.max, e.y.max, tolerance) << what;
            EXPECT_NEAR(b.z.max, e.z.max, tolerance) << what;

            MaterialX* sent = static_cast<ObjectBase*>(original[i])->slotMaterialName(0, 1);
            MaterialX* back = static_cast<ObjectBase*>(objects[i])->slotMaterialName(0, 1);
            ASSERT_NE(sent, nullptr);
            // For a format without materials the slot must be empty; continue then skips the name
            // and colour checks, which would need a material.
            if (row.materials == kNone) {
                EXPECT_EQ(back, nullptr) << what;
                continue;
            }
            ASSERT_NE(back, nullptr) << what;
            // Expectations start as exactly what was sent. The kSame rows keep them unchanged, and
            // the branches below adjust them for the other formats.
            ColorRGBA colour = sent->diffuse();
            std::string name = sent->name();
            if (row.materials == kCut16) {
                // substr leaves shorter names whole, so the one rule covers both the 40-character
                // name and the short ones.
                name = name.substr(0, 16);
            } else if (row.materials == kPalette) {
                int32_t aci = nearestAci(colour);
                name = "DXF color " + std::to_string(aci);
                // Overwrites the expected colour with that of the palette entry, since the index
                // is all that survives of the original shade.
                aciColour(aci, &colour);
            } else if (row.materials == kAfterObject) {
                name = std::string(objects[i]->name()) + " Material";
            }
            EXPECT_EQ(std::string(back->name()), name) << what;
            EXPECT_NEAR(back->diffuse().r, colour.r, row.colourStep) << what;
            EXPECT_NEAR(back->diffuse().g, colour.g, row.colourStep) << what;
            EXPECT_NEAR(back->diffuse().b, colour.b, row.colourStep) << what;
        }
    }
}
