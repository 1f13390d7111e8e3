// The seed files of the fuzz targets that read models, object files, pictures and movies
// (tests/fuzz/seeds/KIND/NAME, as fuzzers.cmake names them): small files made
// by the engine's own writers, or laid out here byte by byte where the engine
// writes no such file, each a few hundred bytes to a few KB.
//
//   fuzz_seeds write FOLDER   writes them all into FOLDER
//   fuzz_seeds check FOLDER   fails unless FOLDER holds exactly those bytes
//
// The files are the same bytes on every run, so the committed seeds are held
// to what the writers make today.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "document/object_file.h"
#include "formats/3ds/three_ds_file.h"
#include "formats/c4d/c4d_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/fact/fact_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "host/image_files.h"
#include "objects/object_p.h"
#include "render/image/jpeg_reader.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/support/test_movies.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Seeds = std::map<std::string, Bytes>;  // "kind/name" -> bytes

// Gives an empty result both for a file that cannot be opened and for one of no bytes. The callers
// take empty as failure, which works because no seed may be empty.
Bytes readFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

// Replaces a file that is already there. False covers a failed open, a short write and a failed
// close.
bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition, so it happens even after a short write. Its result
    // counts because buffered bytes may reach the disk only here, and a full disk then shows only
    // now.
    return std::fclose(f) == 0 && ok;
}

// The writers take a path: they write into a scratch folder, read back.
class Scratch {
public:
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer. On
    // failure folder_ is left empty, which ready() reports, and main stops before a writer gets a
    // path.
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-seeds-XXXXXX";
        folder_ = ::mkdtemp(&pattern[0]) ? pattern : "";
    }
    // rmdir takes away an empty folder and nothing else, so this relies on bytesOf having removed
    // what the writers left.
    ~Scratch() { ::rmdir(folder_.c_str()); }
    bool ready() const { return !folder_.empty(); }
    // What write(path) left at a scratch path; empty when it failed.
    Bytes bytesOf(const char* name, const std::function<int(const char*)>& write)
    {
        // The name is kept as given, extension included, so a writer sees a path that ends as the
        // seed's will. A write that returns anything but 0 counts as failed, even if it left a
        // file.
        const std::string path = folder_ + "/" + name;
        Bytes bytes = write(path.c_str()) == 0 ? readFile(path) : Bytes();
        // Done after a failed write as well, since a half-written file would keep the folder from
        // being removed.
        std::remove(path.c_str());
        return bytes;
    }

private:
    // Empty when no folder could be made.
    std::string folder_;
};

// ---- Models -----------------------------------------------------------------

void addBox(PolyMesh& m, Vec3 at, double size, int32_t sideGroup)
{
    // Face indices are offset by the vertices already in the mesh, so a box can be added to a mesh
    // that holds others.
    const int32_t b = m.vertexCount();
    // The bits of i say which side a corner is on: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // (binary 101) lies at x + size, y, z + size.
    for (int i = 0; i < 8; ++i)
        m.addVertex(Vec3(at.x + size * (i & 1), at.y + size * ((i >> 1) & 1), at.z + size * ((i >> 2) & 1)));
    // Faces come in the order -z, +z, -y, +y, -x, +x, wound counter-clockwise seen from outside.
    // cubeScene's table of normals depends on this order. For the first, 0 to 2 runs along y and 2
    // to 3 along x, and y cross x gives -z.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        int32_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = b + faces[f][k];
        // The face at the high z end alone goes into sideGroup; the other five are in group 0. No
        // texture or normal indices are given here.
        m.addPolygon(kMeshPolygon, f == 1 ? sideGroup : 0, 4, v, 0, nullptr, 0, nullptr);
    }
}

// A cube of side 2 with texture coordinates and a normal per face, its top
// in a second material, placed away from the origin.
GrowArray<NamedObject*> cubeScene(SceneX& scene)
{
    (new MaterialX(&scene, "Red"))->setDiffuse(ColorRGBA{1, 0, 0, 1});
    (new MaterialX(&scene, "Blue"))->setDiffuse(ColorRGBA{0, 0, 1, 1});
    auto* cube = new ObjectP(&scene, "Cube");
    // A pattern mesh. addBox makes polygons without texture and normal indices, so the box is
    // built here first and its polygons are added again below with them.
    PolyMesh boxed;
    addBox(boxed, Vec3(0, 0, 0), 2.0, 2);
    PolyMesh& m = cube->storedMesh();
    // The stored mesh gets the vertices in the same order, so the pattern's indices hold in it
    // unchanged.
    for (const Vec3& v : boxed.vertices())
        m.addVertex(v);
    // One texture coordinate per corner, under the corner's own number, which lets the vertex
    // indices serve as texture indices below. Corners that differ only in z share a value: 1 and 5
    // both get (1, 0).
    for (int i = 0; i < 8; ++i)
        m.addTexCoord(Vec3((i & 1) * 1.0, ((i >> 1) & 1) * 0.5, 0));
    // Must stay in the face order of addBox, as normal f is given to face f.
    const Vec3 normals[6] = {Vec3(0, 0, -1), Vec3(0, 0, 1), Vec3(0, -1, 0), Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)};
    for (int32_t f = 0; f < 6; ++f) {
        const MeshPolygon& p = boxed.polygonRecord(f);
        // The four corners share the face's normal, which keeps the cube's edges hard.
        const int32_t n[4] = {f, f, f, f};
        m.addNormal(normals[f]);
        m.addPolygon(kMeshPolygon, p.group, 4, p.vertexIndices, 4, p.vertexIndices, 4, n);
    }
    cube->setSlotMaterial(0, "Red", 1);
    // Slot 2 is the group handed to addBox above, so the +z face is the blue one.
    cube->setSlotMaterial(2, "Blue", 1);
    cube->localTransform().setTranslate(Vec3(1, -2, 3));
    cube->updateMesh(1);
    GrowArray<NamedObject*> objects;
    objects.append(cube);
    return objects;
}

// Three boxes of their own sizes and materials, set apart.
GrowArray<NamedObject*> boxesScene(SceneX& scene)
{
    // The second material's name has spaces and a comma in it, so the writers meet a name that is
    // more than one plain word.
    struct Box {
        const char* name;
        const char* material;
        float r, g, b;
    } boxes[] = {{"Red box", "Red", 1, 0, 0}, {"Blue box", "Deep blue, brushed", 0, 0, 1}, {"Green box", "Green", 0, 1, 0}};
    GrowArray<NamedObject*> objects;
    for (const Box& b : boxes) {
        (new MaterialX(&scene, b.material))->setDiffuse(ColorRGBA{b.r, b.g, b.b, 1});
        auto* o = new ObjectP(&scene, b.name);
        // objects.count is the number of boxes done so far and serves as the index: 0, 1, 2 give x
        // offsets 0, 4, 8 and sizes 1, 2, 3, and below a shift in z of 0, -2, -4. The append must
        // therefore stay last in the loop.
        addBox(o->storedMesh(), Vec3(objects.count * 4.0, 0, 0), 1.0 + objects.count, 0);
        o->setSlotMaterial(0, b.material, 1);
        o->localTransform().setTranslate(Vec3(0, 1, -objects.count * 2.0));
        o->updateMesh(1);
        objects.append(o);
    }
    return objects;
}

// What the OBJ writer never writes: negative and partial indices, material
// and smoothing lines, a continued face, lines, points, numbers in every form.
const char kObjByHand[] =
    "# cube corners by relative index\n"
    "mtllib corner.mtl\n"
    "o corner\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1.5e0 -.25 +1\nv 1E+0 1 1.\nv -0 1 0.5\n"
    "vt 0 0\nvt 1 0 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 -1\nvn 0 0 1\n"
    "g front back\r\n"
    "usemtl Red\n"
    "s 1\n"
    "f -8/-4/-2 -7/-3/-2 -6/-2/-2 -5/-1/-2\n"
    "s off\n"
    "usemtl Blue\n"
    "f 5//2 6//2 \\\n"
    "  7//2 8//2\n"
    "fo 1/1 2/2 6/3\n"
    "g\n"
    "g edges\n"
    "l 1 2 3 4 1\n"
    "p 5 6\n"
    "f 1 3 4\n";

// The older LightWave form, which no writer of ours makes: a cube of one
// surface, polygons naming their surface, colour in bytes.
Bytes lwobCube()
{
    ByteSink b;
    b.raw("FORM", 4);
    // A placeholder for the length of the whole form, filled in at the end.
    b.u32be(0);
    b.raw("LWOB", 4);
    b.raw("SRFS", 4);
    b.u32be(4);
    // The length is passed by hand so that the closing zero is written too. With it the name has
    // four bytes, an even number as IFF chunks need.
    b.raw("Red\0", 4);
    b.raw("PNTS", 4);
    // Eight points of three 4-byte floats, 96 bytes. The corners are numbered by bits as in
    // addBox, so the same face table fits.
    b.u32be(8 * 12);
    for (int i = 0; i < 8; ++i) {
        b.f32be(float(i & 1));
        b.f32be(float((i >> 1) & 1));
        b.f32be(float((i >> 2) & 1));
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    b.raw("POLS", 4);
    // A polygon takes six 16-bit numbers: the corner count, four corners and the surface. That is
    // 12 bytes, 72 for the cube.
    b.u32be(6 * 12);
    for (const auto& f : faces) {
        b.u16be(4);
        for (int v : f)
            b.u16be(uint32_t(v));
        // Surfaces are counted from 1 in the order of the SRFS names, so this is Red.
        b.u16be(1);
    }
    b.raw("SURF", 4);
    // The name (4), then COLR, DIFF and SPEC, each with a 6-byte head (tag and 16-bit length)
    // before its 4, 2 and 2 bytes of data: 30 in all. A block added to the surface must be added
    // to this sum.
    b.u32be(4 + 6 + 4 + 6 + 2 + 6 + 2);
    b.raw("Red\0", 4);
    b.raw("COLR", 4);
    b.u16be(4);
    b.raw("\xF0\x20\x10\x00", 4);
    b.raw("DIFF", 4);
    b.u16be(2);
    b.u16be(200);
    b.raw("SPEC", 4);
    b.u16be(2);
    b.u16be(64);
    // The length at offset 4 leaves out the FORM tag and itself, hence the 8. The file has 246
    // bytes, so 238 is stored.
    b.patchU32be(4, uint32_t(b.size() - 8));
    return b.bytes;
}

// A DXF of what the reader passes over, two layers, a triangle and a colour.
const char kDxfByHand[] =
    "999\nmade by hand\n"
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\nEdges\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n1.0\n"
    "  0\n3DFACE\n  8\nTop\n 62\n     1\n"
    " 10\n0.0\n 20\n0.0\n 30\n1.0\n 11\n1.0\n 21\n0.0\n 31\n1.0\n"
    " 12\n1.0\n 22\n1.0\n 32\n1.0\n 13\n1.0\n 23\n1.0\n 33\n1.0\n"
    "  0\n3DFACE\n  8\nSide\n 62\n   256\n"
    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
    " 12\n1.0\n 22\n0.0\n 32\n1.0\n 13\n0.0\n 23\n0.0\n 33\n1.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Leaves out the closing zero, and would stop early at a zero inside the text.
Bytes textBytes(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// Runs each writer on both scenes. The cube flag also switches a writer's option where the lambda
// passes it on, such as LF line ends for the cube and CRLF for the boxes in OBJ and DXF. A failure
// does not stop the loop; it is remembered in ok and returned at the end.
bool addModels(Seeds& seeds, Scratch& scratch)
{
    // Three of the lambdas below hold this by reference, so it has to live as long as the table.
    const float crease = 40.0f;
    using Writer = std::function<int(const char*, const GrowArray<NamedObject*>&, bool cube)>;
    const struct {
        const char* kind;
        const char* extension;
        Writer write;
    } formats[] = {
        {"obj", ".obj",
         [](const char* p, const GrowArray<NamedObject*>& o, bool cube) { return write_obj(p, o, 1, 1, cube ? "\n" : "\r\n"); }},
        {"3ds", ".3ds", [&](const char* p, const GrowArray<NamedObject*>& o, bool cube) { return write_3ds(p, o, crease, cube, 1); }},
        {"dxf", ".dxf",
         [](const char* p, const GrowArray<NamedObject*>& o, bool cube) { return write_dxf(p, o, cube, 1, cube ? "\n" : "\r\n"); }},
        {"lwo", ".lwo", [&](const char* p, const GrowArray<NamedObject*>& o, bool cube) { return write_lwo(p, o, crease, cube, 1); }},
        {"c4d", ".c4d", [&](const char* p, const GrowArray<NamedObject*>& o, bool) { return write_c4d(p, o, crease, 1); }},
        {"fact", ".fac", [](const char* p, const GrowArray<NamedObject*>& o, bool) { return write_fact(p, o, 1); }},
    };
    bool ok = true;
    for (const auto& format : formats) {
        for (bool cube : {true, false}) {
            // A new scene for each file, so that neither names nor anything a writer changes carry
            // over to the next one.
            SceneX scene;
            const GrowArray<NamedObject*> objects = cube ? cubeScene(scene) : boxesScene(scene);
            const std::string name = std::string(cube ? "cube" : "boxes") + format.extension;
            Bytes bytes = scratch.bytesOf(name.c_str(), [&](const char* path) { return format.write(path, objects, cube); });
            // Tested before the move below, after which the contents of bytes cannot be relied on.
            ok = ok && !bytes.empty();
            seeds[std::string(format.kind) + "/" + name] = std::move(bytes);
        }
    }
    {
        SceneX scene;
        Bytes bytes = scratch.bytesOf("cube.qvo", [&](const char* path) { return writeObjectFile(path, cubeScene(scene), 0); });
        ok = ok && !bytes.empty();
        seeds["qvo/cube.qvo"] = std::move(bytes);
    }
    seeds["obj/by-hand.obj"] = textBytes(kObjByHand);
    seeds["lwo/lwob-cube.lwo"] = lwobCube();
    seeds["dxf/by-hand.dxf"] = textBytes(kDxfByHand);
    return ok;
}

// ---- Pictures ---------------------------------------------------------------

constexpr int kSide = 8;

// Pixel (x, y) of the seed pictures, rows from the top: bands of flat
// colour (runs for the run-length forms) over a ramp, alpha falling to the right.
void samplePixel(int x, int y, uint8_t rgba[4])
{
    // Bands are two rows high, and the ramp takes the right half of odd rows. Pixel (5, 1) is 150,
    // 30, 30 with alpha 255 - 160 = 95. x must stay below 8, or the alpha would wrap round.
    const uint8_t bands[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
    const uint8_t* c = bands[(y / 2) % 4];
    const bool ramp = y % 2 == 1 && x >= kSide / 2;
    rgba[0] = ramp ? uint8_t(x * 30) : c[0];
    rgba[1] = ramp ? uint8_t(y * 30) : c[1];
    rgba[2] = c[2];
    rgba[3] = uint8_t(255 - x * 32);
}

// Targa of type 2, 3, 10 or 11 at 8, 16, 24 or 32 bits, with an ID field of
// idLength bytes; rows bottom first unless topFirst.
Bytes targa(int type, int depth, bool topFirst, int idLength)
{
    // The header comes to 18 bytes, and the ID field follows it directly.
    ByteSink b;
    b.u8(uint32_t(idLength));
    b.u8(0);  // no colour map
    b.u8(uint32_t(type));
    for (int i = 0; i < 5; ++i)
        b.u8(0);
    b.u16le(0);
    b.u16le(0);
    b.u16le(kSide);
    b.u16le(kSide);
    b.u8(uint32_t(depth));
    // Bit 5 says that the first row stored is the top one; the low four bits give the number of
    // alpha bits. The pixel order below has to agree with it.
    b.u8((topFirst ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    for (int i = 0; i < idLength; ++i)
        b.u8(uint32_t('a' + i));
    std::vector<Bytes> pixels;
    for (int row = 0; row < kSide; ++row) {
        // Turns a row of the file into a row of the picture: bottom first, row 0 is picture row 7.
        const int y = topFirst ? row : kSide - 1 - row;
        for (int x = 0; x < kSide; ++x) {
            uint8_t p[4];
            samplePixel(x, y, p);
            // Colours are stored blue first. At 16 bits, five bits of each colour and a set top
            // bit go in low byte first, with green split between the bytes; the cast drops the
            // green bits that the high byte carries. (200, 30, 30) becomes 0x63, 0xE4.
            if (depth == 8)
                pixels.push_back({uint8_t((p[0] + p[1] + p[2]) / 3)});
            else if (depth == 16)
                pixels.push_back({uint8_t((p[1] >> 3) << 5 | p[2] >> 3), uint8_t(0x80 | (p[0] >> 3) << 2 | p[1] >> 6)});
            else if (depth == 24)
                pixels.push_back({p[2], p[1], p[0]});
            else
                pixels.push_back({p[2], p[1], p[0], p[3]});
        }
    }
    if (type < 10) {
        for (const Bytes& p : pixels)
            b.raw(p.data(), p.size());
        return b.bytes;
    }
    // Runs of equal pixels as run packets, the rest as raw packets; packets
    // cross row ends as the reader allows.
    for (size_t i = 0; i < pixels.size();) {
        // A packet holds at most 128 pixels, because its count is stored less one in seven bits.
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run > 1) {
            // The high bit marks a run: four equal pixels give 0x83 and one pixel.
            b.u8(uint32_t(0x80 | (run - 1)));
            b.raw(pixels[i].data(), pixels[i].size());
            i += run;
            continue;
        }
        // Pixel i is known to differ from its neighbour here. The packet grows until the next
        // pixel would start a run, which is left to the next pass: A B C C gives 0x01 A B, then
        // 0x81 C.
        size_t raw = 1;
        while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1] &&
               !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
            ++raw;
        b.u8(uint32_t(raw - 1));
        for (size_t k = 0; k < raw; ++k)
            b.raw(pixels[i + k].data(), pixels[i + k].size());
        i += raw;
    }
    return b.bytes;
}

// SGI of 3 or 4 channels of bytes, verbatim or run-length encoded (which
// the reader refuses), planes of rows bottom first.
Bytes sgi(int channels, bool rle)
{
    ByteSink b;
    b.u16be(474);
    b.u8(rle ? 1 : 0);
    b.u8(1);
    b.u16be(3);
    b.u16be(kSide);
    b.u16be(kSide);
    b.u16be(uint32_t(channels));
    b.u32be(0);
    b.u32be(255);
    b.u32be(0);
    char name[80] = "seed";
    b.raw(name, sizeof name);
    b.u32be(0);  // plain colour map
    // The fields so far take 108 bytes; zeros fill the header to its fixed 512, where the pixel
    // rows or the run-length tables begin.
    b.bytes.resize(512, 0);
    // A whole channel comes before the next one, so channel c has its rows from c * kSide on.
    std::vector<Bytes> rows;
    for (int c = 0; c < channels; ++c)
        for (int row = 0; row < kSide; ++row) {
            Bytes r;
            for (int x = 0; x < kSide; ++x) {
                uint8_t p[4];
                samplePixel(x, kSide - 1 - row, p);
                r.push_back(p[c]);
            }
            rows.push_back(r);
        }
    if (!rle) {
        for (const Bytes& r : rows)
            b.raw(r.data(), r.size());
        return b.bytes;
    }
    // Room for two tables of 32-bit numbers, first the row starts, then the row lengths, filled in
    // as the rows are written. With 3 channels there are 24 rows and 192 bytes of tables, so the
    // first row starts at 704.
    const size_t tables = b.size();
    b.bytes.resize(tables + rows.size() * 8, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t start = b.size();
        const Bytes& r = rows[i];
        for (size_t x = 0; x < r.size();) {
            // A run needs no upper limit, as a row has 8 pixels and a count can go up to 127.
            size_t run = 1;
            while (x + run < r.size() && r[x + run] == r[x])
                ++run;
            if (run > 1) {
                b.u8(uint32_t(run));
                b.u8(r[x]);
            } else {
                // The high bit means that the bytes follow as they are, here one. The first red
                // row (240 four times, 120, 150, 180, 210) becomes 04 F0 81 78 81 96 81 B4 81 D2
                // and the closing 00.
                b.u8(0x81);
                b.u8(r[x]);
            }
            x += run;
        }
        b.u8(0);
        // Starts are counted from the beginning of the file, and lengths include the closing zero:
        // 11 for that first red row.
        b.patchU32be(tables + i * 4, uint32_t(start));
        b.patchU32be(tables + (rows.size() + i) * 4, uint32_t(b.size() - start));
    }
    return b.bytes;
}

enum class JpegKind { Baseline, Progressive, Grey, Cmyk, Restarts };

// A 16 x 16 JPEG through the engine's memory destination.
Bytes jpeg(JpegKind kind)
{
    const int side = 16;
    const int components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    Bytes samples;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t p[4];
            // Halving the position doubles each seed pixel, so the 8 x 8 picture fills 16 x 16.
            samplePixel(x / 2, y / 2, p);
            // Grey takes the red value alone. CMYK takes red, green, blue and alpha as its four
            // inks without converting them, so its colours are not those of the other pictures.
            for (int c = 0; c < components; ++c)
                samples.push_back(components == 1 ? p[0] : p[c]);
        }
    jpeg_compress_struct c;
    JpegErrorRecord error;
    // Set before jpeg_create_compress, which may already report an error through it.
    c.err = jpegJumpingErrors(&error);
    Bytes out(16384);
    // A libjpeg error comes back here, and the empty result makes addPictures fail. Both vectors
    // are made before this point and no object with a destructor after it, because a jump runs no
    // destructors.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        return {};
    }
    jpeg_create_compress(&c);
    int* count = jpeg_stdio_mem_dest(&c, nullptr, out.data(), out.size());
    c.image_width = side;
    c.image_height = side;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the colour space and component count above, and they would undo the
    // quality, progression and sampling settings if called after those.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&c);
    if (kind == JpegKind::Restarts) {
        // A marker is due after each coded unit. Without subsampling a unit is 8 x 8 pixels, so
        // the picture has four units and three markers between them; with the default halved
        // colour it would be a single unit and hold no marker.
        c.restart_interval = 1;
        c.optimize_coding = TRUE;
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = samples.data() + size_t(c.next_scanline) * side * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Taken after jpeg_finish_compress, which writes the last bytes, and before the compressor is
    // destroyed.
    out.resize(size_t(*count));
    jpeg_destroy_compress(&c);
    return out;
}

// The host's own PNG writer: 8-bit RGBA.
Bytes hostPng()
{
    std::vector<PF_Pixel> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t p[4];
            samplePixel(x, y, p);
            // The host's pixels have alpha first.
            pixels[size_t(y * kSide + x)] = PF_Pixel{p[3], p[0], p[1], p[2]};
        }
    // The frame points into pixels, which must outlive the encoding. A row is 32 bytes with no
    // padding.
    PF_LayerDef frame{pixels.data(), kSide * 4, kSide, kSide};
    Bytes bytes;
    std::string problem;
    return encodeFramePng(frame, &bytes, &problem) ? bytes : Bytes();
}

// The kinds the host's writer never makes, through libpng: a palette with
// transparency, grey of 16 bits, grey with alpha interlaced, RGB of 16 bits.
enum class PngKind { Palette, Grey16, GreyAlphaInterlaced, Rgb16 };

Bytes libpngPicture(PngKind kind)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Bytes out;
    // info is tested first, because png_jmpbuf needs a png that was really made. Later libpng
    // errors also land here and give an empty result.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    const struct {
        int colourType, depth, channels;
    } layouts[] = {{PNG_COLOR_TYPE_PALETTE, 4, 1}, {PNG_COLOR_TYPE_GRAY, 16, 1}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
                   {PNG_COLOR_TYPE_RGB, 16, 3}};
    // The layouts must be in the order of PngKind, as its value is the index.
    const auto& layout = layouts[int(kind)];
    png_set_IHDR(png, info, kSide, kSide, layout.depth, layout.colourType,
                 kind == PngKind::GreyAlphaInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The transparency list covers the first two entries: entry 0 is clear and entry 1 about half,
    // while the rest stay opaque. Both chunks have to be set before png_write_info writes them.
    if (kind == PngKind::Palette) {
        const png_color palette[4] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
        const png_byte alpha[2] = {0, 128};
        png_set_PLTE(png, info, palette, 4);
        png_set_tRNS(png, info, alpha, 2, nullptr);
    }
    png_write_info(png, info);
    const int bytesPerSample = layout.depth == 16 ? 2 : 1;
    // Two palette pixels share a byte, so such a row has 4 bytes; a row of 16-bit RGB has 8 * 3 *
    // 2 = 48.
    const size_t rowBytes = layout.depth == 4 ? kSide / 2 : size_t(kSide) * layout.channels * bytesPerSample;
    Bytes rows(rowBytes * kSide, 0);
    std::vector<png_bytep> rowStarts;
    for (int y = 0; y < kSide; ++y) {
        png_bytep row = rows.data() + size_t(y) * rowBytes;
        rowStarts.push_back(row);
        for (int x = 0; x < kSide; ++x) {
            uint8_t p[4];
            samplePixel(x, y, p);
            if (kind == PngKind::Palette) {
                // The left pixel of a pair goes in the high half of the byte. In row 2, pixels 0
                // and 1 have indices 1 and 2, giving 0x12. The OR relies on the rows starting as
                // zeros.
                row[x / 2] |= uint8_t(((x + y / 2) % 4) << (x % 2 ? 0 : 4));
                continue;
            }
            const uint8_t grey = uint8_t((p[0] + p[1] + p[2]) / 3);
            // With two channels the second sample is alpha; with one, just the first is used.
            const uint8_t samples[3] = {layout.channels == 3 ? p[0] : grey,
                                        layout.channels == 3 ? p[1] : p[3], p[2]};
            // PNG stores the high byte first. The low byte is the same value with some bits
            // flipped, so 200 becomes C8 92 and swapping the two would change the pixel.
            for (int c = 0; c < layout.channels; ++c)
                for (int k = 0; k < bytesPerSample; ++k)
                    row[(size_t(x) * layout.channels + c) * bytesPerSample + k] = uint8_t(samples[c] ^ (k * 0x5A));
        }
    }
    // Takes the rows of the finished picture and makes the interlace passes itself, so the
    // interlaced kind needs no loop of its own.
    png_write_image(png, rowStarts.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- Movies -----------------------------------------------------------------

bool addMovies(Seeds& seeds, Scratch& scratch)
{
    struct Movie {
        const char* name;
        AVCodecID codec;
        AVPixelFormat pixels;
        bool alpha;
        int frames;  // a transport stream shorter than six is not found by its probe
    } movies[] = {
        {"mpeg4.mp4", AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, false, 3},
        {"ffv1-alpha.mkv", AV_CODEC_ID_FFV1, AV_PIX_FMT_RGB32, true, 3},
        {"mjpeg.avi", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, false, 3},
        {"mpeg2.mpg", AV_CODEC_ID_MPEG2VIDEO, AV_PIX_FMT_YUV420P, false, 3},
        {"mpeg2.ts", AV_CODEC_ID_MPEG2VIDEO, AV_PIX_FMT_YUV420P, false, 6},
    };
    // The deprecated full-range format the JPEG codec takes is no news.
    av_log_set_level(AV_LOG_ERROR);
    bool ok = true;
    for (const Movie& m : movies) {
        test_movies::MovieRecipe recipe;
        recipe.codec = m.codec;
        recipe.pixelFormat = m.pixels;
        recipe.alpha = m.alpha;
        recipe.width = recipe.height = 16;
        recipe.frames = m.frames;
        recipe.keyInterval = 2;
        // writeMovie answers true for success, while bytesOf expects 0.
        Bytes bytes = scratch.bytesOf(m.name, [&](const char* path) { return test_movies::writeMovie(path, recipe) ? 0 : -1; });
        ok = ok && !bytes.empty();
        seeds[std::string("movie/") + m.name] = std::move(bytes);
    }
    // A program stream of one group of pictures, with B-frames and a colour
    // matrix in its header.
    test_movies::MovieRecipe group;
    // Pixel format, alpha and key interval are left at the recipe's own defaults here.
    group.codec = AV_CODEC_ID_MPEG2VIDEO;
    group.width = group.height = 16;
    group.frames = 6;
    group.bFrames = 2;
    group.colourMatrix = AVCOL_SPC_BT709;
    Bytes bytes = scratch.bytesOf("mpeg2-one-group.mpg",
                                  [&](const char* path) { return test_movies::writeMovie(path, group) ? 0 : -1; });
    ok = ok && !bytes.empty();
    seeds["movie/mpeg2-one-group.mpg"] = std::move(bytes);
    return ok;
}

bool addPictures(Seeds& seeds)
{
    seeds["targa/rgb24.tga"] = targa(2, 24, false, 0);
    seeds["targa/rgba32-top.tga"] = targa(2, 32, true, 0);
    seeds["targa/rgb16.tga"] = targa(2, 16, false, 0);
    seeds["targa/grey8.tga"] = targa(3, 8, true, 0);
    seeds["targa/rle24-id.tga"] = targa(10, 24, false, 5);
    seeds["targa/rle32.tga"] = targa(10, 32, true, 0);
    seeds["targa/rle-grey8.tga"] = targa(11, 8, false, 0);
    seeds["sgi/rgb.sgi"] = sgi(3, false);
    seeds["sgi/rgba.sgi"] = sgi(4, false);
    seeds["sgi/rle-rgb.sgi"] = sgi(3, true);
    seeds["jpeg/baseline.jpg"] = jpeg(JpegKind::Baseline);
    seeds["jpeg/progressive.jpg"] = jpeg(JpegKind::Progressive);
    seeds["jpeg/grey.jpg"] = jpeg(JpegKind::Grey);
    seeds["jpeg/cmyk.jpg"] = jpeg(JpegKind::Cmyk);
    seeds["jpeg/restarts.jpg"] = jpeg(JpegKind::Restarts);
    seeds["png/rgba8.png"] = hostPng();
    seeds["png/palette4.png"] = libpngPicture(PngKind::Palette);
    seeds["png/grey16.png"] = libpngPicture(PngKind::Grey16);
    seeds["png/grey-alpha-interlaced.png"] = libpngPicture(PngKind::GreyAlphaInterlaced);
    seeds["png/rgb16.png"] = libpngPicture(PngKind::Rgb16);
    // The media target's first byte picks the extension from its list
    // (.rgb .sgi .rgba .tga .TARGA .jpg .JPEG .tif .shd .png, none).
    const struct {
        // The place in that list counted from 0, so 1 is .sgi and 9 is .png. A change to the
        // target's list has to be followed here.
        uint8_t extension;
        const char* name;
        const char* from;
    } media[] = {{1, "sgi-rgb", "sgi/rgb.sgi"},         {2, "rgba-rgba", "sgi/rgba.sgi"},
                 {3, "tga-rle24", "targa/rle24-id.tga"}, {4, "TARGA-rgba32", "targa/rgba32-top.tga"},
                 {5, "jpg-baseline", "jpeg/baseline.jpg"}, {6, "JPEG-progressive", "jpeg/progressive.jpg"},
                 {9, "png-rgba8", "png/rgba8.png"}};
    for (const auto& m : media) {
        // The braces make a vector of one byte with this value; round brackets would make that
        // many zeros.
        Bytes bytes{m.extension};
        // These seeds must have been made above. A name that is not there would be added as an
        // empty entry, which the check at the end turns into a failure.
        const Bytes& file = seeds[m.from];
        bytes.insert(bytes.end(), file.begin(), file.end());
        seeds[std::string("media/") + m.name] = bytes;
    }
    // Looks through the whole map, so models added earlier are covered as well.
    for (const auto& seed : seeds)
        if (seed.second.empty())
            return false;
    return true;
}

// ---- Writing and checking ----------------------------------------------------

std::vector<std::string> filesUnder(const std::string& folder, const std::string& prefix = "")
{
    // Goes down into folders with the same folder and a longer prefix, so names come back as
    // "kind/name", the form of the keys in Seeds. The order is whatever readdir gives. A folder
    // that cannot be opened counts as empty.
    std::vector<std::string> files;
    DIR* dir = ::opendir((folder + "/" + prefix).c_str());
    if (!dir)
        return files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        struct stat info;
        if (::stat((folder + "/" + relative).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            for (const std::string& f : filesUnder(folder, relative))
                files.push_back(f);
        } else {
            files.push_back(relative);
        }
    }
    ::closedir(dir);
    return files;
}

}  // namespace

// Ends with 0 when the seeds were written or match, 1 when a writer failed or files differ, and 2
// for wrong arguments or when the output cannot be silenced.
int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "write" && mode != "check") {
        std::fprintf(stderr, "usage: %s write|check FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];
    // The writers' progress lines are not wanted.
    if (!std::freopen("/dev/null", "w", stdout))
        return 2;
    Scratch scratch;
    Seeds seeds;
    // The seeds are all made in memory before FOLDER is touched, so a failing writer leaves the
    // committed files as they were.
    if (!scratch.ready() || !addModels(seeds, scratch) || !addPictures(seeds) || !addMovies(seeds, scratch)) {
        std::fprintf(stderr, "fuzz_seeds: a writer failed\n");
        return 1;
    }
    if (mode == "write") {
        for (const auto& seed : seeds) {
            // The results of mkdir are ignored, since the folders usually exist already; if one
            // could not be made, writeFile fails and says so. Just FOLDER and the kind below it
            // are made, so the parent of FOLDER must exist.
            const std::string path = folder + "/" + seed.first;
            ::mkdir(folder.c_str(), 0755);
            ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
            if (!writeFile(path, seed.second)) {
                std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    // Checking goes on after a difference, so that one run lists them all.
    int problems = 0;
    for (const auto& seed : seeds) {
        const std::string path = folder + "/" + seed.first;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            std::fprintf(stderr, "missing: %s\n", path.c_str());
            ++problems;
        } else if (readFile(path) != seed.second) {
            std::fprintf(stderr, "not what the writers make now: %s\n", path.c_str());
            ++problems;
        }
    }
    // The other direction: a file left behind after its seed was renamed or dropped is also a
    // difference.
    for (const std::string& file : filesUnder(folder))
        if (!seeds.count(file)) {
            std::fprintf(stderr, "not written by fuzz_seeds: %s/%s\n", folder.c_str(), file.c_str());
            ++problems;
        }
    if (problems > 0)
        std::fprintf(stderr, "%d seed file(s) differ; write them again with: fuzz_seeds write %s\n", problems,
                     folder.c_str());
    return problems == 0 ? 0 : 1;
}
