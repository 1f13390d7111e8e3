/*
 * Imports and exports DXF text as 3DFACE entities, with a colour table that maps between colour
 * numbers and RGB. Reading has two stages: DxfReader::read walks pairs of code and value lines,
 * gathering faces into one mesh grouped by layer, and build then turns each layer that has faces
 * into an object. Writing composes the whole text in memory and makes the file only when the walk
 * over the objects succeeds. The file's z axis points up where the engine uses y, so both
 * directions swap and negate coordinates in matching ways.
 */
#include "formats/dxf/dxf_file.h"

#include "formats/model/model_file.h"
#include "foundation/binary_file.h"
#include "foundation/c_locale.h"
#include "geometry/mesh_convert.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// ---- Colour numbers --------------------------------------------------------

namespace {

// Rows are indexed by colour number, 1 to 256; row 0 is never set and never looked up. Rows 1 to 9
// are basic colours, 10 to 249 a computed ramp, 250 to 255 greys.
struct AciTable {
    float rgb[257][3];
    AciTable()
    {
        const float basic[9][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1},
                                   {1, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}};
        for (int i = 0; i < 9; ++i)
            set(i + 1, basic[i][0], basic[i][1], basic[i][2]);
        // The ramp: 24 hues 15 degrees apart, five values, full and half saturation.
        const double values[5] = {1.0, 0.651, 0.498, 0.298, 0.149};
        for (int row = 10; row <= 249; ++row) {
            // The integer division gives ten rows one hue. Row 25 has hue 15, value 0.498 and,
            // being odd, low 0.498 * 0.498 = 0.248; sector 0 with f 0.25 then gives (0.498, 0.311,
            // 0.248).
            double hue = ((row - 10) / 10) * 15.0;
            double v = values[(row % 10) / 2];
            double low = row % 2 == 0 ? 0.0 : v * 0.498;
            int sector = int(hue / 60.0);
            double f = hue / 60.0 - sector;
            double up = low + (v - low) * f, down = v - (v - low) * f;
            double c[6][3] = {{v, up, low}, {down, v, low}, {low, v, up},
                              {low, down, v}, {up, low, v}, {v, low, down}};
            set(row, round3(c[sector][0]), round3(c[sector][1]), round3(c[sector][2]));
        }
        set(34, 1, 1, 1);
        const double greys[6] = {0.196, 0.329, 0.463, 0.6, 0.733, 0.867};
        for (int i = 0; i < 6; ++i)
            set(250 + i, greys[i], greys[i], greys[i]);
        set(256, 1, 1, 1);
    }
    static double round3(double x) { return std::round(x * 1000.0) / 1000.0; }
    void set(int row, double r, double g, double b)
    {
        rgb[row][0] = float(r);
        rgb[row][1] = float(g);
        rgb[row][2] = float(b);
    }
};

const AciTable& aciTable()
{
    // Built on first use and shared by both lookups afterwards.
    static const AciTable table;
    return table;
}

}  // namespace

int aciColour(int32_t number, ColorRGBA* colour)
{
    // A number out of range leaves *colour untouched, so a caller that ignores the result must set
    // a default first, as DxfReader::colour does.
    if (number < 1 || number > 256)
        return -1;
    const float* c = aciTable().rgb[number];
    *colour = ColorRGBA{c[0], c[1], c[2], 1.0f};
    return 0;
}

int32_t nearestAci(const ColorRGBA& colour)
{
    int32_t best = 1;
    double bestDistance = 1e300;
    for (int32_t row = 1; row <= 256; ++row) {
        const float* c = aciTable().rgb[row];
        double dr = c[0] - colour.r, dg = c[1] - colour.g, db = c[2] - colour.b;
        double d = dr * dr + dg * dg + db * db;
        // The strict comparison gives ties to the lowest number: pure white yields 7, although
        // rows 34 and 256 are white too. Alpha plays no part.
        if (d < bestDistance) {
            bestDistance = d;
            best = row;
        }
    }
    return best;
}

// ---- Reading ---------------------------------------------------------------

namespace {

class DxfReader {
public:
    // The tables take every layer the file names.
    DxfReader(const ImportTarget& target) : target_(target), layers_(0), materials_(0), cursor_(true) {}

    // 0, or -1 for a damaged file.
    int read(TextLines& lines)
    {
        const char *s, *e, *vs, *ve;
        while (lines.next(&s, &e)) {
            if (++codes_ % 5000 == 0)
                cursor_.step(1);
            std::string codeText(s, e);
            int32_t code = parseInt32(codeText.c_str(), nullptr);
            // A code line without a value line after it ends the reading without an error.
            if (!lines.next(&vs, &ve))
                break;
            std::string value(vs, ve);
            if (act(code, value) != 0)
                return -1;
        }
        // A file that ends inside a section keeps the faces read whole.
        endsEarly_ = inSection_ || (faceOpen_ && due_ != 0);
        // No further entity arrives to close the last face, so a complete one is added here; an
        // incomplete one is dropped.
        if (faceOpen_ && due_ == 0)
            closeFace();
        return 0;
    }

    void build()
    {
        const int32_t before = target_.objects->count;
        int64_t leftOut = 0;
        GroupedPolygons grouped(mesh_, layers_.count());
        for (int32_t layer = 0; layer < layers_.count(); ++layer) {
            // closeFace used the layer index as the polygon group, so the two can be matched
            // directly. Layers that were named but got no faces make no object.
            if (!grouped.has(layer))
                continue;
            ImportBuild build;
            build.name = layers_.name(layer);
            const char* material = materials_.name(layer);
            build.material = material[0] ? material : nullptr;
            // closeFace gives each face four vertices of its own, so neighbouring faces share none
            // until they are welded.
            build.pass = ImportBuild::kWeld;
            build.creaseAngle = ObjectBase::defaultHardShadingAngle();
            build.leftOut = &leftOut;
            buildImportedObject(target_, grouped, layer, build);
        }
        if (endsEarly_) {
            noteFileEndsEarly(target_.objects->count - before);
        } else if (faces_ == 0 && !unread_.empty()) {
            // An import without faces is explained by listing the entity kinds met instead.
            std::string kinds;
            for (const std::string& kind : unread_)
                kinds += (kinds.empty() ? "" : ", ") + kind;
            setImportNote("The file holds only entity kinds that are not read: " + kinds +
                          ". Only 3DFACE entities are imported.");
        }
        if (leftOut > 0)
            addImportNote(formatText("%lld faces whose corners fall on fewer than three distinct points were left out.",
                                     static_cast<long long>(leftOut)));
        if (notFinite_ > 0)
            addImportNote(formatText("%lld faces with coordinates that are not finite numbers (nan or inf) were left out.",
                                     static_cast<long long>(notFinite_)));
    }

private:
    // Leading blanks and tabs skipped.
    static const char* trimmed(const std::string& value)
    {
        const char* p = value.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        return p;
    }

    int act(int32_t code, const std::string& value)
    {
        const char* v = trimmed(value);
        // Codes such as 8 and 10 also occur in other entities and sections, so they count only
        // while a 3DFACE is open.
        bool face = inEntities_ && faceOpen_;
        switch (code) {
        case 0:
            if (!inSection_) {
                if (std::strcmp(v, "SECTION") == 0)
                    inSection_ = true;
            } else if (std::strcmp(v, "ENDSEC") == 0) {
                if (faceOpen_ && closeFace() != 0)
                    return -1;
                inSection_ = inEntities_ = false;
            } else if (inEntities_) {
                // Every entity ends the face before it; entities of other
                // kinds are passed over wherever they stand.
                if (faceOpen_ && closeFace() != 0)
                    return -1;
                if (std::strcmp(v, "3DFACE") == 0) {
                    faceOpen_ = true;
                    // Four corners of three coordinates each. Every coordinate read takes one off,
                    // and closeFace accepts the face only at exactly zero.
                    due_ = 12;
                } else if (unread_.size() < 8) {
                    // The set holds each kind once, so a thousand LINE entities take one of the
                    // eight places.
                    unread_.insert(v);
                }
            }
            break;
        case 2:
            if (inSection_ && std::strcmp(v, "ENTITIES") == 0)
                inEntities_ = true;
            break;
        case 8:
            if (face) {
                // A layer seen before keeps its index, so faces of one layer gather in one group
                // even when the file scatters them. The colour code that follows applies to this
                // layer.
                layer_ = nameSlotIndex(layers_, v);
                if (layer_ < 0)
                    layer_ = layers_.add(v);
            }
            break;
        case 62:
            if (face)
                colour(v);
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            if (face) {
                corners_[code - 10].x = parseDouble(v, nullptr);
                --due_;
            }
            break;
        case 20:
        case 21:
        case 22:
        case 23:
            if (face) {
                // The file's y becomes the engine's negated z, and its z becomes y: a point (1, 2,
                // 3) in the file is (1, 3, -2) here. write_dxf applies the reverse.
                corners_[code - 20].z = -parseDouble(v, nullptr);
                --due_;
            }
            break;
        case 30:
        case 31:
        case 32:
        case 33:
            if (face) {
                corners_[code - 30].y = parseDouble(v, nullptr);
                --due_;
            }
            break;
        default:
            break;
        }
        return 0;
    }

    // Adds the open face when its 12 values came; -1 when they did not.
    int closeFace()
    {
        // Cleared before the checks so that no way out leaves the face open.
        faceOpen_ = false;
        if (due_ != 0)
            return -1;
        for (const Vec3& c : corners_) {
            // A nan or inf coordinate costs only this face. It is counted for the note, and 0 is
            // returned so that the rest of the file is still read.
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
                ++notFinite_;
                return 0;
            }
        }
        int32_t base = mesh_.vertexCount();
        for (const Vec3& c : corners_)
            mesh_.addVertex(c);
        int32_t v[4] = {base, base + 1, base + 2, base + 3};
        mesh_.addPolygon(kMeshPolygon, layer_, 4, v, 0, nullptr, 0, nullptr);
        ++faces_;
        return 0;
    }

    void colour(const char* v)
    {
        // Opaque values come from the table; the zeros remain when the number is out of range,
        // since aciColour then writes nothing.
        ColorRGBA rgba{0.0f, 0.0f, 0.0f, 0.0f};
        aciColour(parseInt32(v, nullptr), &rgba);
        std::string name = std::string("DXF color ") + v;
        if (name.size() > 255)
            name.resize(255);
        // An entry made unique ("DXF color 1.1") stands for the name before its last ".".
        int32_t found = -1;
        // Layers of the same colour share one material, so the slots are searched before a new one
        // is made. "DXF color 1.1" has its last dot at 11, the length of "DXF color 1", and
        // matches it; "DXF color 11" does not.
        for (int32_t i = 0; i < materials_.count() && found < 0; ++i) {
            std::string entry = materials_.name(i);
            size_t dot = entry.rfind('.');
            if (entry == name || (dot != std::string::npos && entry.compare(0, dot, name) == 0 && dot == name.size()))
                found = i;
        }
        std::string chosen;
        if (found >= 0) {
            chosen = materials_.name(found);
        } else {
            char unique[256];
            std::snprintf(unique, sizeof unique, "%s", name.c_str());
            MaterialX* m = createImportMaterial(target_.scene(), unique);
            m->setDiffuse(rgba);
            chosen = unique;
        }
        // A layer has one material slot, so the last colour given by its faces wins.
        if (layer_ >= 0)
            materials_.set(layer_, chosen.c_str());
    }

    const ImportTarget& target_;
    MaterialNameTable layers_;
    MaterialNameTable materials_;  // slot i: the material of layer i
    BusyCursor cursor_;
    PolyMesh mesh_;
    bool inSection_ = false, inEntities_ = false, faceOpen_ = false;
    int32_t due_ = 0;
    int32_t layer_ = 0;
    Vec3 corners_[4] = {};
    int64_t codes_ = 0;
    int64_t faces_ = 0;
    int64_t notFinite_ = 0;
    bool endsEarly_ = false;
    std::set<std::string> unread_;  // entity kinds passed over (the first few)
};

}  // namespace

int read_dxf(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    ImportTarget target{path, parent, &objects};
    DxfReader reader(target);
    TextLines lines(bytes.data(), bytes.size());
    int result = reader.read(lines);
    // Objects are built only after the whole text was accepted; a damaged file returns -1 and adds
    // none.
    if (result == 0)
        reader.build();
    restoreArrowCursor();
    return result;
}

// ---- Writing ---------------------------------------------------------------

int write_dxf(const char* path, GrowArray<NamedObject*> objects, uint8_t bakeTransforms, int meshMode,
              const char* lineEnd)
{
    BusyCursor cursor(true);
    // A null lineEnd selects carriage return and line feed.
    const char* le = lineEnd ? lineEnd : "\r\n";
    std::string out;
    out += formatText("999%sCREATED_BY_KESTRINE_3D-LUMENFORGE%s999%sDXF_FILE%s  0%sSECTION%s  2%sENTITIES%s", le, le,
                      le, le, le, le, le, le);
    int64_t written = 0;
    PolyMesh quads;
    int stopped = walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
        fanPolygons(*item.mesh, quads, 4);
        std::vector<int32_t> sections = exportSections(quads);
        if (sections.empty())
            return -1;
        const Matrix4& world = item.object->worldMatrix();
        for (int32_t group : sections) {
            std::string layer = exportSectionName(SectionNaming::kDXF, item.object->name(), item.frame, group);
            // These characters become underscores in the layer name, so "a.b" and "a,b" both end
            // up on layer "a_b".
            for (char& c : layer)
                if (std::strchr(" !(),./\\", c))
                    c = '_';
            // The format stores a colour number, not RGB, so a section gets the closest table
            // entry and its exact colour is not kept.
            int32_t aci = nearestAci(sectionColour(sectionMaterial(item.object, group)));
            for (int32_t i = 0; i < quads.polygonCount(); ++i) {
                const MeshPolygon& p = quads.polygonRecord(i);
                if (p.kind != kMeshPolygon || p.group != group || p.cornerCount < 3 || p.cornerCount > 4)
                    continue;
                out += formatText("0%s3DFACE%s  8%s", le, le, le);
                out += layer;
                out += le;
                out += formatText("62%s   %d%s", le, aci, le);
                for (int32_t k = 0; k < 4; ++k) {
                    // A 3DFACE has four corners, so a triangle repeats its third: k = 3 uses index
                    // 2 again. The reader also relies on all four being present.
                    Vec3 v = quads.vertex(p.vertexIndices[k < p.cornerCount ? k : 2]);
                    // The world matrix works in engine axes, so it has to be applied before the
                    // axes are swapped for the file.
                    if (bakeTransforms)
                        v = world.transformPoint(v);
                    const double xyz[3] = {v.x, -v.z, v.y};
                    for (int axis = 0; axis < 3; ++axis)
                        out += formatText("%d%s%lf%s", 10 * (axis + 1) + k, le, xyz[axis], le);
                }
                if (++written % 5000 == 0)
                    cursor.step(1);
            }
        }
        return 0;
    });
    restoreArrowCursor();
    // An object without sections stopped the walk, and the text gathered so far is discarded.
    if (stopped != 0)
        return -1;
    // The ENDSEC lets the reader leave the section; without it the file would be noted as ending
    // early.
    out += formatText("0%sENDSEC%s   0%sEOF%s", le, le, le, le);
    return writeModelFile(path, std::vector<uint8_t>(out.begin(), out.end()));
}
