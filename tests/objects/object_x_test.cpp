// Extruded objects: when a mesh request rebuilds, the face region and its
// caps, the bevel sweeps, the outline offsetting, the keyword block, and the
// copies of face and style.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <string>

#include "geometry/poly_shape2.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/outline_offset.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "tests/objects/profile_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace profile_fixtures;

namespace {

// Signed volume enclosed by the mesh's polygons (fans), outward normals positive.
double signedVolume(const PolyMesh& mesh)
{
    double v = 0.0;
    PolygonRefs p;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, p);
        const Vec3 a = mesh.vertex(p.vertexIndices[0]);
        for (int32_t k = 1; k + 1 < p.cornerCount; ++k)
            v += a.dot(mesh.vertex(p.vertexIndices[k]).cross(mesh.vertex(p.vertexIndices[k + 1]))) / 6.0;
    }
    return v;
}

// A scene with a square face profile, a bevel profile of straight sides
// (x = 0 from front to back) and a style using it.
struct Extrusion {
    SceneX scene;
    ProfileI* face;
    ProfileL* bevel;
    ObjectXStyle* style;
    ObjectX* object;

    explicit Extrusion(double side = 100.0)
    {
        face = new ProfileI(&scene, "face");
        face->curveSet()->outlines.append(square(0.0, 0.0, side));
        bevel = new ProfileL(&scene, "straight");
        bevel->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(0, 100)})}));
        style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
        style->setPerimProfile("straight");
        object = new ObjectX(&scene, "object");
        object->setFace("face");
        object->setStyle("style");
    }
};

Box3 boxOf(const PolyMesh& mesh)
{
    Box3 b;
    for (const Vec3& v : mesh.vertices()) {
        b.x.include(v.x);
        b.y.include(v.y);
        b.z.include(v.z);
    }
    return b;
}

GrowArray<Vec2> pointsOf(std::initializer_list<Vec2> list)
{
    GrowArray<Vec2> out;
    for (const Vec2& p : list)
        out.append(p);
    return out;
}

}  // namespace

TEST(ObjectXMesh, RequestsRebuildOnlyWhenSomethingChanged)
{
    Extrusion e;
    int32_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    ASSERT_NE(nullptr, e.object->mesh(0, &v0));
    EXPECT_EQ(0, e.object->rebuildFlags() & ObjectX::kBuiltForRender);
    ASSERT_NE(nullptr, e.object->mesh(0, &v1));
    EXPECT_EQ(v0, v1);  // no rebuild
    ASSERT_NE(nullptr, e.object->mesh(1, &v2));
    EXPECT_NE(v1, v2);
    EXPECT_NE(0, e.object->rebuildFlags() & ObjectX::kBuiltForRender);
    ASSERT_NE(nullptr, e.object->mesh(0, &v3));
    EXPECT_NE(v2, v3);
    EXPECT_EQ(0, e.object->rebuildFlags() & ObjectX::kBuiltForRender);

    // A bevel profile's counter alone asks for a rebuild; the caps are reused.
    const int32_t caps = e.object->capsMesh().polygonCount();
    EXPECT_FALSE(e.object->needsRebuild(0));
    e.bevel->bumpChangeCounter();
    EXPECT_TRUE(e.object->needsRebuild(0));
    e.style->setPerimXScale(2.0);  // a bevel-only change
    ASSERT_NE(nullptr, e.object->mesh(0));
    EXPECT_EQ(caps, e.object->capsMesh().polygonCount());

    // setFlatRender never asks; setFlatPreview does when the value changes.
    e.object->setFlatRender(0.25);
    EXPECT_FALSE(e.object->needsRebuild(0));
    e.object->setFlatPreview(3.0);
    EXPECT_FALSE(e.object->needsRebuild(0));
    e.object->setFlatPreview(2.0);
    EXPECT_TRUE(e.object->needsRebuild(0));
}

TEST(ObjectXMesh, UnknownStyleBindsTheDefaultStyle)
{
    Extrusion e;
    e.object->setStyle("no such style");
    EXPECT_STREQ("defaultObjXStyle", e.object->styleName().name());
    captureDiagnostics();
    EXPECT_EQ(nullptr, e.object->mesh(0));
    EXPECT_EQ("ObjectX: bad profile input.\n", capturedDiagnostics());
}

TEST(ObjectXMesh, FlatSidedSquareEnclosesTheOffsetVolume)
{
    Extrusion e;
    captureDiagnostics();
    PolyMesh* mesh = e.object->mesh(1);
    // The caps drop the four doubled hard corners, and the extraction reports
    // the used-up region once.
    EXPECT_EQ("4 duplicate vertices.\n0 duplicate vertices.\nextractPolygon exception, extractLoop called.\n",
              capturedDiagnostics());
    ASSERT_NE(nullptr, mesh);
    EXPECT_NEAR(100.06 * 100.06 * 20.0, signedVolume(*mesh), 1e-6 * 100.06 * 100.06 * 20.0);
    const Box3 b = e.object->bounds();
    EXPECT_NEAR(100.06, b.x.max - b.x.min, 1e-9);
    EXPECT_NEAR(-10.0, b.z.min, 1e-12);
    EXPECT_NEAR(10.0, b.z.max, 1e-12);
    // Both meshes and the vector arrays hold exactly what was built.
    for (const PolyMesh* m : {&e.object->capsMesh(), &e.object->builtMesh()}) {
        EXPECT_EQ(m->vertices().capacity, m->vertexCount());
        EXPECT_EQ(m->normals().capacity, m->normalCount());
        EXPECT_EQ(m->texCoords().capacity, m->texCoordCount());
        EXPECT_EQ(m->polygons().capacity, m->polygonCount());
    }
    // The origin moved to the centre without moving the object.
    EXPECT_NEAR(50.0, e.object->localTransform().origin().x, 1e-9);
    const Vec3 p = e.object->localTransform().matrix().transformPoint(Vec3(0, 0, 0));
    EXPECT_NEAR(0.0, p.x, 1e-9);
}

TEST(ObjectXMesh, FrontFaceOffsetsGrowOrShrinkTheCaps)
{
    struct Case {
        double offset;
        double width;
    } cases[] = {{0.0, 100.06}, {-0.02, 100.06}, {-0.05, 99.9}, {1.0, 102.0}};
    for (const Case& c : cases) {
        Extrusion e;
        e.style->setPartBit(false, ObjectXStyle::kPerimPart);
        e.style->setFrontFaceOffset(c.offset);
        captureDiagnostics();
        ASSERT_NE(nullptr, e.object->mesh(0));
        capturedDiagnostics();
        const Box3 b = boxOf(e.object->capsMesh());
        EXPECT_NEAR(c.width, b.x.max - b.x.min, 1e-9) << c.offset;
    }
}

TEST(ObjectXMesh, HardCornersAreDoubledBeyondTheAngle)
{
    for (double angle : {40.0, 95.0}) {
        PolyShape2 region;
        region.addLoop(pointsOf({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)}), GrowArray<Vec2>());
        buildFacePolygon(region, 0.03, angle);
        int32_t live = 0;
        for (int32_t e = 0; e < region.prec.count; ++e)
            live += region.isLive(e);
        EXPECT_EQ(angle == 40.0 ? 8 : 4, live) << angle;
    }
}

TEST(ObjectXMesh, CapsCarryTilesAndSlotsAndDepthZeroHasNoBack)
{
    Extrusion e(40.0);
    e.style->setFrontMaterialIndex(2);
    e.style->setBackMaterialIndex(3);
    captureDiagnostics();
    ASSERT_NE(nullptr, e.object->mesh(0));
    const PolyMesh& caps = e.object->capsMesh();
    ASSERT_GT(caps.polygonCount(), 1);
    // Without meshing every front piece is tile 1 and every back one 1 + nx * ny.
    int32_t fronts = 0, backs = 0, backGroup = -1;
    for (int32_t i = 0; i < caps.polygonCount(); ++i) {
        const MeshPolygon& p = caps.polygonRecord(i);
        if (p.group == 2) {
            ++fronts;
            EXPECT_EQ(1, p.smoothingGroup);
        } else {
            EXPECT_EQ(3, p.group);
            ++backs;
            backGroup = p.smoothingGroup;
        }
    }
    EXPECT_EQ(fronts, backs);
    EXPECT_GT(backGroup, 1);

    // Meshing on cuts the caps at the tile lines: more pieces, tile numbers vary.
    e.object->setMeshingOn(true);
    ASSERT_NE(nullptr, e.object->mesh(0));
    EXPECT_GT(e.object->capsMesh().polygonCount(), caps.polygonCount() / 2 + 8);

    e.style->setDepth(0.0);
    ASSERT_NE(nullptr, e.object->mesh(0));
    capturedDiagnostics();
    for (const Vec3& v : e.object->builtMesh().vertices())
        EXPECT_EQ(0.0, v.z);
}

TEST(ObjectXMesh, FailedFacePreparationCountsAsBuilt)
{
    Extrusion e;
    auto* other = new ProfileI(&e.scene, "empty");
    (void)other;
    e.object->setFace("empty");
    captureDiagnostics();
    PolyMesh* mesh = e.object->mesh(0);
    const std::string first = capturedDiagnostics();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(0, mesh->polygonCount());
    EXPECT_EQ(0.0, e.object->bounds().x.min);
    EXPECT_EQ(0.0, e.object->bounds().x.max);
    EXPECT_NE(std::string::npos, first.find("'empty' has no geometry.\n")) << first;
    // Nothing repeats until something changes.
    captureDiagnostics();
    e.object->mesh(0);
    EXPECT_EQ("", capturedDiagnostics());
}

TEST(ObjectXMesh, KeywordBlockRoundTripsAndRejectsBadLengths)
{
    Extrusion e;
    e.object->setMeshingOn(true);
    e.object->setDraftTileResolution(30, 31);
    e.object->setBestEdgeMeshing(4.5);
    const std::string text = blockText(*e.object, &e.scene);
    EXPECT_NE(std::string::npos,
              plainLines(text).find("face \"face\"\nstyle \"style\"\nflatPreview 3.000000\nflatRender 0.500000\nselected 0\n"
                        "meshingOn 1\ndraftTileResolution 30.000000 31.000000\n"
                        "bestTileResolution 15.000000 15.000000\ndraftEdgeMeshing 10.000000\n"
                        "bestEdgeMeshing 4.500000\nend ObjectX\n"))
        << text;
    // The whole block, node lines and ignored mapping lines included.
    const std::string golden = std::string(TEST_DATA_DIR) + "/objects/object_x_block.txt";
    if (std::getenv("LUMO_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << text;
    }
    std::ifstream in(golden, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text);

    SceneX other;
    new ProfileI(&other, "face");
    new ObjectXStyle(&other, "style", ObjectXStyle::kAllParts);
    std::string renamed = text;
    renamed.replace(renamed.find("name \"object\""), 13, "name \"copy\"");
    EXPECT_EQ(0, readChildren(other, renamed));
    auto* read = dynamic_cast<ObjectX*>(other.findObject("copy"));
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->meshingOn());
    EXPECT_EQ(30.0, read->draftTileResolution().x);
    EXPECT_EQ(4.5, read->bestEdgeMeshing());
    EXPECT_EQ(renamed, blockText(*read, &other));

    // Lengths that are not positive and finite fail their line and keep the field.
    for (const char* line : {"bestTileResolution 0 5", "draftEdgeMeshing -1", "flatPreview nan", "flatRender 0"}) {
        SceneX s;
        readChildren(s, std::string("begin ObjectX\nname \"o\"\n") + line + "\nend ObjectX\n");
        auto* o = dynamic_cast<ObjectX*>(s.findObject("o"));
        ASSERT_NE(nullptr, o) << line;
        EXPECT_EQ(15.0, o->bestTileResolution().x) << line;
        EXPECT_EQ(10.0, o->draftEdgeMeshing()) << line;
        EXPECT_EQ(3.0, o->flatPreview()) << line;
        EXPECT_EQ(0.5, o->flatRender()) << line;
    }
}

TEST(OutlineOffset, SquaresHolesAndNotches)
{
    GrowArray<Vec2> out;
    const GrowArray<Vec2> square10 = pointsOf({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)});
    for (double a : {1.0, -1.0}) {
        fanMeshSweep(square10, a, out);
        ASSERT_EQ(4, out.count);
        EXPECT_NEAR(10.0 + 2.0 * a, out[1].x - out[0].x, 1e-9) << a;
        EXPECT_NEAR(10.0 + 2.0 * a, out[2].y - out[1].y, 1e-9) << a;
    }
    // A clockwise hole offset past its half width collapses onto its centre.
    const GrowArray<Vec2> hole = pointsOf({Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)});
    fanMeshFace(hole, 6.0, out);
    for (const Vec2& p : out) {
        EXPECT_NEAR(5.0, p.x, 1e-9);
        EXPECT_NEAR(5.0, p.y, 1e-9);
    }

    // A notch 1 wide, 4 deep in the top of a 20 x 10 box, its right wall in
    // four pieces: grown by 2, the walls cross and the points that fold (the
    // wall's inner points and the notch's bottom) are pulled to one clear point.
    const GrowArray<Vec2> notch =
        pointsOf({Vec2(0, 0), Vec2(20, 0), Vec2(20, 10), Vec2(10.5, 10), Vec2(10.5, 9), Vec2(10.5, 8), Vec2(10.5, 7),
                  Vec2(10.5, 6), Vec2(9.5, 6), Vec2(9.5, 10), Vec2(0, 10)});
    captureDiagnostics();
    fanMeshSweep(notch, 2.0, out);
    EXPECT_EQ("", capturedDiagnostics());
    for (int32_t k = 5; k <= 8; ++k)
        EXPECT_EQ(out[4], out[k]) << k;
    for (int32_t k = 0; k < out.count; ++k)
        for (int32_t i = 0; i < notch.count; ++i)
            EXPECT_FALSE(pointNearEdge(out[k], notch, 1.99, i)) << k << " " << i;

    // A keyhole: the folded points of the neck's right wall (4 to 6) are
    // blocked by the top edge left of the neck, past the cavity's points:
    // too far to fan, they stay as mitred.
    const GrowArray<Vec2> keyhole =
        pointsOf({Vec2(0, 0), Vec2(30, 0), Vec2(30, 20), Vec2(15.5, 20), Vec2(15.5, 19), Vec2(15.5, 18), Vec2(15.5, 17),
                  Vec2(15.5, 16), Vec2(22, 16), Vec2(22, 8), Vec2(8, 8), Vec2(8, 16), Vec2(14.5, 16), Vec2(14.5, 20),
                  Vec2(0, 20)});
    captureDiagnostics();
    fanMeshSweep(keyhole, 1.5, out);
    EXPECT_EQ("no fan 7 14 (diff 7/15)\n", capturedDiagnostics());
    for (int32_t k : {4, 5, 6})
        EXPECT_EQ(Vec2(14.0, 23.0 - k), out[k]) << k;
}

namespace {

// The bevel's curves replaced by one open polyline (or several pieces).
void setBevel(Extrusion& e, std::initializer_list<std::initializer_list<Vec2>> pieces)
{
    InputProfile2& curves = *e.bevel->curveSet();
    curves.clear();
    for (const auto& piece : pieces)
        curves.outlines.append(outlineOf({linear(piece)}));
    e.bevel->bumpChangeCounter();
}

PolyMesh& built(Extrusion& e, int mode = 1)
{
    captureDiagnostics();
    PolyMesh* mesh = e.object->mesh(mode);
    capturedDiagnostics();
    EXPECT_NE(nullptr, mesh);
    return *mesh;
}

// Sweep polygons (past the caps) per material slot.
std::map<int32_t, int32_t> sweepMaterials(const ObjectX& o)
{
    std::map<int32_t, int32_t> count;
    const PolyMesh& m = o.builtMesh();
    for (int32_t i = o.capsMesh().polygonCount(); i < m.polygonCount(); ++i)
        ++count[m.polygonRecord(i).group];
    return count;
}

}  // namespace

TEST(ObjectXSweep, RingsFollowTheProfilePoints)
{
    Extrusion e;
    e.style->setPartBit(false, ObjectXStyle::kFrontPart);
    e.style->setPartBit(false, ObjectXStyle::kBackPart);
    setBevel(e, {{Vec2(0, 0), Vec2(10, 50), Vec2(0, 100)}});
    PolyMesh& mesh = built(e);
    // The crease at (10, 50) doubles its point: four rings of the four
    // corners (doubled: eight points); the band between the two coincident
    // rings has no polygons, the others four each.
    ASSERT_EQ(32, mesh.vertexCount());
    EXPECT_EQ(8, mesh.polygonCount());
    Range middle;
    for (const Vec3& v : mesh.vertices())
        if (v.z == 0.0)
            middle.include(v.x);
    // Depth 20 and x 10 (a tenth of the depth): the middle ring stands out by 2.
    EXPECT_NEAR(100.06 + 4.0, middle.max - middle.min, 1e-9);
    // Sides face outwards.
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        PolygonRefs p;
        mesh.polygonRefs(i, p);
        Vec3 centre(0, 0, 0);
        for (int32_t k = 0; k < p.cornerCount; ++k)
            centre = centre + mesh.vertex(p.vertexIndices[k]) * (1.0 / p.cornerCount);
        const Vec3 n = mesh.polygonNormal(i);
        EXPECT_GT(n.x * (centre.x - 50.0) + n.y * (centre.y - 50.0), 0.0) << i;
    }
}

TEST(ObjectXSweep, MaterialIntervalsSplitTheBands)
{
    struct Case {
        std::initializer_list<Vec2> piece;
        int32_t material1, material2;
    } cases[] = {
        // A boundary point at 0.5 between two points: one band each side.
        // (A band of the square is four polygons: the doubled corners add none.)
        {{Vec2(0, 0), Vec2(0, 40), Vec2(0, 60), Vec2(0, 100)}, 8, 8},
        // A point at 0.5 keeps material 1; the coincident boundary ring adds nothing.
        {{Vec2(0, 0), Vec2(0, 50), Vec2(0, 100)}, 4, 4},
    };
    for (const Case& c : cases) {
        Extrusion e;
        setBevel(e, {c.piece});
        GrowArray<MtlInterval> intervals;
        intervals.append(MtlInterval(0.0, 0.5, 1));
        intervals.append(MtlInterval(0.5, 1.0, 2));
        ASSERT_EQ(0, e.style->setPerimIntervals(0, intervals));
        built(e);
        std::map<int32_t, int32_t> count = sweepMaterials(*e.object);
        EXPECT_EQ(c.material1, count[1]);
        EXPECT_EQ(c.material2, count[2]);
    }
}

TEST(ObjectXSweep, ClosedPieceSharesItsFirstRing)
{
    Extrusion e;
    e.style->setPartBit(false, ObjectXStyle::kFrontPart);
    e.style->setPartBit(false, ObjectXStyle::kBackPart);
    InputProfile2& curves = *e.bevel->curveSet();
    curves.clear();
    // A closed ring of 12 points about (0, 50): a tube along the outline.
    Curve2 circle;
    for (int k = 0; k < 12; ++k)
        circle.addPoint(Vec2(-50.0 * std::sin(k * M_PI / 6), 50.0 - 50.0 * std::cos(k * M_PI / 6)));
    circle.flags = Curve2::kClosed;
    circle.computeLength();
    curves.outlines.append(outlineOf({circle}, true));
    e.bevel->bumpChangeCounter();
    PolyMesh& mesh = built(e);
    ASSERT_GT(mesh.polygonCount(), 0);
    // The last ring is laid but never used: the last band closes on the first.
    const int32_t lastRing = mesh.vertexCount() - 8;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        PolygonRefs p;
        mesh.polygonRefs(i, p);
        for (int32_t k = 0; k < p.cornerCount; ++k)
            EXPECT_LT(p.vertexIndices[k], lastRing) << i;
    }
}

TEST(ObjectXSweep, GlyphWithMediumBevelIsASolid)
{
    glyphs::GlyphSource font;
    Extrusion e;
    auto* b = new ProfileI(&e.scene, "B");
    double advance = 0.0;
    glyphs::appendGlyphCurves(font, 'B', 100.0, Vec2(0, 0), *b->curveSet(), &advance);
    e.object->setFace("B");
    setBevel(e, {{Vec2(0, 0), Vec2(10, 10), Vec2(10, 90), Vec2(0, 100)}});
    PolyMesh& mesh = built(e);
    EXPECT_GT(signedVolume(mesh), 0.0);
    // The front cap's boundary lies on the sweep's first ring.
    const PolyMesh& caps = e.object->capsMesh();
    const int32_t firstRing = caps.vertexCount();
    for (int32_t i = 0; i < caps.vertexCount(); ++i) {
        const Vec3 v = caps.vertex(i);
        if (v.z != 10.0)
            continue;
        bool onRing = false;
        for (int32_t k = firstRing; k < mesh.vertexCount() && !onRing; ++k) {
            const Vec3 w = mesh.vertex(k);
            onRing = w.z == 10.0 && std::fabs(w.x - v.x) < 1e-9 && std::fabs(w.y - v.y) < 1e-9;
        }
        // Cap vertices are the region's: every one is on an outline.
        EXPECT_TRUE(onRing) << i << " " << v.x << " " << v.y;
    }
}

namespace {

// A text line of characters, one ObjectX per character ("c0", "c1", ...),
// all with the style "style" of the extrusion.
std::vector<ObjectX*> textLine(Extrusion& e, const glyphs::GlyphSource& font, const std::string& text)
{
    std::vector<ProfileT*> profiles;
    layOutText(e.scene, font, "line", text, 100.0, &profiles);
    std::vector<ObjectX*> objects;
    for (size_t i = 0; i < profiles.size(); ++i) {
        auto* o = new ObjectX(&e.scene, ("c" + std::to_string(i)).c_str());
        o->setFace(profiles[i]->name());
        o->setStyle("style");
        objects.push_back(o);
    }
    return objects;
}

}  // namespace

TEST(ObjectXScene, StylesOfASelectionAndBoundsWithoutBlanks)
{
    glyphs::GlyphSource font;
    Extrusion e;
    std::vector<ObjectX*> line = textLine(e, font, "A B");
    EXPECT_TRUE(isTextObject(line[0]));
    EXPECT_FALSE(isTextObject(e.object));
    auto* other = new ObjectXStyle(&e.scene, "other", ObjectXStyle::kAllParts);
    line[2]->setStyle("other");
    auto* group = new Group(&e.scene, "group");
    line[1]->setParentByName("group");
    line[2]->setParentByName("group");

    GrowArray<NamedObject*> picked;
    picked.append(e.object);
    picked.append(group);
    picked.append(line[0]);
    GrowArray<ObjectXStyle*> styles;
    styles.append(other);  // emptied first
    collectObjectXStyles(picked, styles);
    ASSERT_EQ(2, styles.count);
    EXPECT_EQ(e.style, styles[0]);
    EXPECT_EQ(other, styles[1]);

    // The blank's box is left out: the union is that of "A" and "B" alone.
    captureDiagnostics();
    GrowArray<NamedObject*> all;
    for (ObjectX* o : line)
        all.append(o);
    Box3 withBlank, without;
    boundsOfObjects(all, &withBlank);
    all.count = 0;
    all.append(line[0]);
    all.append(line[2]);
    boundsOfObjects(all, &without);
    capturedDiagnostics();
    EXPECT_EQ(without.x.min, withBlank.x.min);
    EXPECT_EQ(without.y.min, withBlank.y.min);
    EXPECT_EQ(without.y.max, withBlank.y.max);
}

TEST(ObjectXScene, DeletingCharactersRenumbersOrRemovesTheBlock)
{
    glyphs::GlyphSource font;
    {
        Extrusion e;
        std::vector<ObjectX*> line = textLine(e, font, "ABC");
        GrowArray<NamedObject*> keep;
        keep.append(e.object);
        keep.append(line[0]);
        keep.append(line[2]);
        deleteObjectsExcept(e.scene, keep);
        auto* block = dynamic_cast<TextBlock*>(e.scene.findTextBlock("line"));
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(2, block->characterCount());
        auto* third = dynamic_cast<ObjectX*>(e.scene.findObject("c2"));
        ASSERT_NE(nullptr, third);
        EXPECT_EQ(1, static_cast<ProfileT*>(third->faceProfile())->charIndex());
        EXPECT_EQ('C', third->textChar()->code);
        EXPECT_EQ(1, block->character(1)->origIndex);
        EXPECT_EQ(nullptr, e.scene.findObject("c1"));
    }
    {
        Extrusion e;
        textLine(e, font, "A");
        GrowArray<NamedObject*> keep;
        keep.append(e.object);
        deleteObjectsExcept(e.scene, keep);
        EXPECT_EQ(nullptr, e.scene.findTextBlock("line"));
        EXPECT_EQ(nullptr, e.scene.findObject("c0"));
    }
}

TEST(ObjectXScene, PurgeKeepsWhatObjectsUse)
{
    // Flag 1 keeps every object and what it names; flag 0 takes the objects too.
    for (int flag : {1, 0}) {
        Extrusion e;
        new ObjectXStyle(&e.scene, "unused", ObjectXStyle::kAllParts);
        e.scene.purgeUnused(flag);
        EXPECT_EQ(nullptr, e.scene.findChild(kKindObjectStyle, "unused")) << flag;
        EXPECT_EQ(flag == 1, e.scene.findObject("object") != nullptr) << flag;
        EXPECT_EQ(flag == 1, e.scene.findChild(kKindObjectStyle, "style") != nullptr) << flag;
        EXPECT_EQ(flag == 1, e.scene.findProfile("face") != nullptr) << flag;
        EXPECT_EQ(flag == 1, e.scene.findProfile("straight") != nullptr) << flag;
    }
    // Style slots naming objects that mark the style back (the object, the
    // style itself) pass no mark on and end.
    Extrusion e;
    e.style->setPerimProfile("object");
    e.style->setHoleProfile("style");
    e.style->setMaterial(0, "object", true);
    e.style->setMaterial(0, "style", false);
    e.scene.purgeUnused(1);
    EXPECT_NE(nullptr, e.scene.findChild(kKindObjectStyle, "style"));
}

TEST(ObjectXScene, TextLineSceneRoundTripsWithEqualMeshes)
{
    glyphs::GlyphSource font;
    Extrusion e;
    std::vector<ObjectX*> line = textLine(e, font, "Ab");
    // A library profile reads back only with its library: flat sides here.
    e.scene.destroyChild(e.bevel);
    e.scene.writeAll = 1;
    const std::string text = sceneText(e.scene);
    SceneX other;
    // The scene's own begin line is the reader's to take.
    ASSERT_EQ(0, fixtures::readText(&other, text.substr(text.find('\n') + 1), "scene_in.txt")) << sceneMessage();
    other.writeAll = 1;
    EXPECT_EQ(text, sceneText(other));
    for (ObjectX* o : line) {
        auto* back = dynamic_cast<ObjectX*>(other.findObject(o->name()));
        ASSERT_NE(nullptr, back);
        captureDiagnostics();
        PolyMesh* m0 = o->mesh(1);
        PolyMesh* m1 = back->mesh(1);
        capturedDiagnostics();
        ASSERT_NE(nullptr, m0);
        ASSERT_NE(nullptr, m1);
        ASSERT_EQ(m0->vertexCount(), m1->vertexCount());
        ASSERT_EQ(m0->polygonCount(), m1->polygonCount());
        // The glyph points travel with six decimals.
        for (int32_t i = 0; i < m0->vertexCount(); ++i)
            EXPECT_LT((m0->vertex(i) - m1->vertex(i)).length(), 1e-5) << i;
    }
}

TEST(ObjectXMesh, LongFaceOutlinesAreReadWhole)
{
    Extrusion e;
    // A star of 2,500 tips: no point can be left out of its outline.
    Curve2 circle;
    for (int k = 0; k < 5000; ++k) {
        const double r = k % 2 ? 480.0 : 500.0;
        circle.addPoint(Vec2(r * std::cos(2 * M_PI * k / 5000), r * std::sin(2 * M_PI * k / 5000)));
    }
    circle.flags = Curve2::kClosed;
    circle.computeLength();
    e.face->curveSet()->clear();
    e.face->curveSet()->outlines.append(outlineOf({circle}, true));
    e.face->bumpChangeCounter();
    e.style->setPartBit(false, ObjectXStyle::kPerimPart);
    built(e, 1);
    EXPECT_GE(e.object->capsMesh().vertexCount(), 2 * 5000);
}

TEST(ObjectXMesh, AProfileServingAsFaceAndBevelBuildsOnce)
{
    Extrusion e;
    e.style->setPerimProfile("face");
    int32_t first = 0, second = 0;
    captureDiagnostics();
    ASSERT_NE(nullptr, e.object->mesh(1, &first));
    ASSERT_NE(nullptr, e.object->mesh(1, &second));
    capturedDiagnostics();
    EXPECT_EQ(first, second);
    EXPECT_GT(e.object->builtMesh().polygonCount(), e.object->capsMesh().polygonCount());
}

TEST(ObjectXSurface, CapTangentsWorldNormalsAndPolygonsPastTheEnd)
{
    Extrusion e;
    const PolyMesh& m = built(e);
    const GrowArray<Vec3>& tangents = e.object->tangentsArray();
    const GrowArray<Vec3>& binormals = e.object->binormalsArray();
    ASSERT_EQ(m.texCoordCount(), tangents.count);
    // The front cap (facing +z) runs u along x and v along y; the back cap
    // mirrors u.
    int32_t front = 0, back = 0;
    PolygonRefs p;
    for (int32_t i = 0; i < e.object->capsMesh().polygonCount(); ++i) {
        m.polygonRefs(i, p);
        const double nz = m.normal(p.normalIndices[0]).z;
        ASSERT_EQ(1.0, std::fabs(nz)) << i;
        (nz > 0 ? front : back) += 1;
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const Vec3 t = tangents[p.texCoordIndices[k]], b = binormals[p.texCoordIndices[k]];
            EXPECT_NEAR(nz, t.x, 1e-9) << i;
            EXPECT_NEAR(0.0, t.y, 1e-9) << i;
            if (nz > 0) {
                EXPECT_NEAR(1.0, b.y, 1e-9) << i;
            }
        }
    }
    EXPECT_GT(front, 0);
    EXPECT_GT(back, 0);

    // World normals go through the inverse transpose and are not renormalised.
    e.object->localTransform().setScale(Vec3(2, 1, 1));
    e.object->localTransform().setTranslate(Vec3(5, 6, 7));
    e.object->worldMatrix();  // as a renderer reads it first: the world data is stale
    const GrowArray<Vec3>& normals = e.object->worldNormalsArray();
    ASSERT_EQ(m.normalCount(), normals.count);
    bool sideSeen = false;
    for (int32_t i = 0; i < m.normalCount(); ++i) {
        const Vec3 n = m.normal(i);
        EXPECT_NEAR(0.5 * n.x, normals[i].x, 1e-12) << i;
        EXPECT_NEAR(n.y, normals[i].y, 1e-12) << i;
        EXPECT_NEAR(n.z, normals[i].z, 1e-12) << i;
        sideSeen = sideSeen || n.x == 1.0;
    }
    EXPECT_TRUE(sideSeen);

    // A polygon past the end is served from the last.
    TriangleRef past, last;
    ShadingRecord fromPast, fromLast;
    past.polygonIndex = 1000;
    last.polygonIndex = m.polygonCount() - 1;
    e.object->buildRenderGeometry(past, fromPast);
    e.object->buildRenderGeometry(last, fromLast);
    EXPECT_EQ(last.polygonIndex, past.polygonIndex);
    EXPECT_EQ(fromLast.positionBase.x, fromPast.positionBase.x);
    EXPECT_EQ(fromLast.positionBase.z, fromPast.positionBase.z);
    EXPECT_EQ(fromLast.normalC.x, fromPast.normalC.x);
}

namespace {

// What a copy did with the face it names.
enum class FaceOutcome { Shared, SecondProfile, Assigned, Existing, NewOfSourceClass };

}  // namespace

TEST(ObjectXCopy, FaceAndStyleByNamingModeAndClash)
{
    // The target scene holds a profile of the face's name ("face", of the
    // source's class or another) with two outlines, and a style "style" of
    // depth 5; the source's face has one outline and its style depth 20.
    constexpr int32_t kClashZero = -1, kClashOther = -2;
    struct Case {
        const char* what;
        int32_t mode;  // naming mode, or an assignment over a same-named object
        bool otherClass;
        FaceOutcome face;
        bool styleCopied;  // a new style in the target
    };
    const Case cases[] = {
        {"mode 5 shares", kNamingUniqueNamesOnly, false, FaceOutcome::Shared, false},
        {"mode 2 duplicates", kNamingUniqueNewCopies, false, FaceOutcome::SecondProfile, true},
        {"mode 1 names what is there", kNamingUnique, false, FaceOutcome::Existing, false},
        {"mode 0, same class, assigns", kNamingKeep, false, FaceOutcome::Assigned, false},
        {"mode 0, other class, copies", kNamingKeep, true, FaceOutcome::NewOfSourceClass, false},
        {"clash 0, same class, assigns", kClashZero, false, FaceOutcome::Assigned, false},
        {"clash 0, other class, copies", kClashZero, true, FaceOutcome::NewOfSourceClass, false},
        {"other clash names what is there", kClashOther, true, FaceOutcome::Existing, false},
    };
    for (const Case& c : cases) {
        Extrusion e;
        SceneX target;
        ProfileBase* held = c.otherClass ? static_cast<ProfileBase*>(new ProfileL(&target, "face"))
                                         : static_cast<ProfileBase*>(new ProfileI(&target, "face"));
        held->curveSet()->outlines.append(square(0.0, 0.0, 10.0));
        held->curveSet()->outlines.append(square(20.0, 0.0, 10.0));
        auto* heldStyle = new ObjectXStyle(&target, "style", ObjectXStyle::kAllParts);
        heldStyle->setDepth(5.0);
        const int32_t styles = target.childCount(kKindObjectStyle);

        ObjectX* copy = nullptr;
        if (c.mode >= 0) {
            copy = new ObjectX(&target, *e.object, c.mode);
        } else {
            copy = new ObjectX(&target, "object");
            if (c.mode == kClashZero)
                copy->assignFrom(*e.object);
            else
                copy->assignKeepingExisting(*e.object);
        }
        ProfileBase* face = copy->faceProfile();
        ASSERT_NE(nullptr, face) << c.what;
        switch (c.face) {
        case FaceOutcome::Shared:
            EXPECT_EQ(e.object->faceName().entry, copy->faceName().entry) << c.what;
            EXPECT_EQ(e.face, face) << c.what;
            break;
        case FaceOutcome::SecondProfile:
            EXPECT_NE(held, face) << c.what;
            EXPECT_EQ(&target, face->scene()) << c.what;
            EXPECT_STRNE("face", face->name()) << c.what;
            EXPECT_EQ(1, face->curveSet()->outlines.count) << c.what;
            EXPECT_EQ(held, target.findProfile("face")) << c.what;
            break;
        case FaceOutcome::Assigned:
            EXPECT_EQ(held, face) << c.what;
            EXPECT_EQ(1, held->curveSet()->outlines.count) << c.what;
            break;
        case FaceOutcome::Existing:
            EXPECT_EQ(held, face) << c.what;
            EXPECT_EQ(2, held->curveSet()->outlines.count) << c.what;
            break;
        case FaceOutcome::NewOfSourceClass:
            EXPECT_NE(held, face) << c.what;
            EXPECT_EQ(&target, face->scene()) << c.what;
            EXPECT_STREQ("ProfileI", face->className()) << c.what;
            EXPECT_EQ(1, face->curveSet()->outlines.count) << c.what;
            break;
        }

        ObjectXStyle* style = copy->extrusionStyle();
        ASSERT_NE(nullptr, style) << c.what;
        if (c.mode == kNamingUniqueNamesOnly) {
            EXPECT_EQ(e.style, style) << c.what;
        } else {
            EXPECT_EQ(&target, style->scene()) << c.what;
            EXPECT_EQ(c.styleCopied, style != heldStyle) << c.what;
            EXPECT_EQ(styles + (c.styleCopied ? 1 : 0), target.childCount(kKindObjectStyle)) << c.what;
            // Assigning over the held style brings the source's depth.
            const bool assigned = c.mode == kNamingKeep || c.mode == kClashZero;
            EXPECT_EQ(c.styleCopied || assigned ? 20.0 : 5.0, style->depth()) << c.what;
        }
    }
}

TEST(ObjectXCopy, ACharacterCopiedInItsSceneGetsItsOwnRecord)
{
    glyphs::GlyphSource font;
    Extrusion e;
    std::vector<ObjectX*> line = textLine(e, font, "AB");
    auto* block = dynamic_cast<TextBlock*>(e.scene.findTextBlock("line"));
    ASSERT_NE(nullptr, block);
    auto* copy = new ObjectX(&e.scene, *line[0], kNamingUnique);
    ASSERT_EQ(3, block->characterCount());
    auto* face = dynamic_cast<ProfileT*>(copy->faceProfile());
    ASSERT_NE(nullptr, face);
    EXPECT_NE(line[0]->faceProfile(), face);
    EXPECT_EQ(2, face->charIndex());
    EXPECT_EQ(0, static_cast<ProfileT*>(line[0]->faceProfile())->charIndex());
    ASSERT_NE(nullptr, copy->textChar());
    EXPECT_EQ('A', copy->textChar()->code);
    EXPECT_NE(line[0]->textChar(), copy->textChar());
}
