#include "document/builtin_library.h"

#include "document/bevel_library.h"
#include "document/render_to_image.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/c_locale.h"
#include "foundation/scene_stream.h"
#include "objects/profile.h"
#include "render/image/image_buffer.h"
#include "scene/named_object.h"
#include "scene/scene_x.h"

namespace {

SceneX* library = nullptr;
ImageBuffer* backdrops[3] = {nullptr, nullptr, nullptr};

const double kPi = 3.14159265358979323846;

// A table of keyword lines made at load: the lines and the null-ended array
// of pointers that the table stream reads.
class LineTable {
public:
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list arguments;
        va_start(arguments, format);
        vformatInCLocale(line, sizeof line, format, arguments);
        va_end(arguments);
        lines_.emplace_back(line);
    }
    void addLines(const std::vector<std::string>& lines)
    {
        lines_.insert(lines_.end(), lines.begin(), lines.end());
    }
    const char* const* table()
    {
        pointers_.clear();
        for (const std::string& line : lines_)
            pointers_.push_back(line.c_str());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
};

void beginObject(LineTable& t, const char* name, const char* fileName)
{
    t.add("begin ObjectP");
    t.add("name \"%s\"", name);
    t.add("filename \"%s\"", fileName);
    t.add("fileType \"OBJ\"");
    t.add("primitiveType CUSTOM");
    for (int slot = 0; slot < 6; ++slot)
        t.add("material %d \"defaultMtl\"", slot);
    t.add("begin GeometryCmd");
}

void endObject(LineTable& t, int elements)
{
    t.add("# %d elements", elements);
    t.add("end GeometryCmd");
    t.add("end ObjectP");
}

// The unit sphere about the origin, y up: 20 bands of 9 degrees from pole to
// pole and 40 segments of 9 degrees; 19 rings of 40 vertices and the two
// poles (762 vertices and as many normals), 41 texture columns per ring with
// the seam twice (781), triangle fans at the poles (80) and quads between
// (720), all facing out.
void sphereTable(LineTable& t)
{
    const int bands = 20, segments = 40, rings = bands - 1;
    const double step = kPi / bands;
    beginObject(t, "sphere", "sphere.obj");
    auto ringPoint = [&](int ring, int segment) {
        const double theta = (ring + 1) * step, phi = segment * (2.0 * kPi / segments);
        return std::vector<double>{std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
    };
    // Vertex and normal lines: north pole, the rings, south pole.
    for (const char* keyword : {"v", "vn"}) {
        t.add("%s %f %f %f", keyword, 0.0, 1.0, 0.0);
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                std::vector<double> p = ringPoint(r, s);
                t.add("%s %f %f %f", keyword, p[0], p[1], p[2]);
            }
        t.add("%s %f %f %f", keyword, 0.0, -1.0, 0.0);
    }
    t.add("vt %f %f %f", 0.5, 1.0, 0.0);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s <= segments; ++s)
            t.add("vt %f %f %f", double(s) / segments, 1.0 - double(r + 1) / bands, 0.0);
    t.add("vt %f %f %f", 0.5, 0.0, 0.0);
    const int southPole = 1 + rings * segments, southTexture = 1 + rings * (segments + 1);
    t.add("# %d vertices  %d texture vertices  %d normals", southPole + 1, southTexture + 1, southPole + 1);

    auto vertex = [&](int r, int s) { return 1 + r * segments + s % segments; };
    auto texture = [&](int r, int s) { return 1 + r * (segments + 1) + s; };
    int elements = 0;
    for (int s = 0; s < segments; ++s, ++elements)
        t.add("f3 0 0/0/0 %d/%d/%d %d/%d/%d", vertex(0, s), texture(0, s), vertex(0, s), vertex(0, s + 1),
              texture(0, s + 1), vertex(0, s + 1));
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s, ++elements) {
            const int v[4] = {vertex(r, s), vertex(r + 1, s), vertex(r + 1, s + 1), vertex(r, s + 1)};
            const int tx[4] = {texture(r, s), texture(r + 1, s), texture(r + 1, s + 1), texture(r, s + 1)};
            t.add("f4 0 %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d", v[0], tx[0], v[0], v[1], tx[1], v[1], v[2], tx[2], v[2],
                  v[3], tx[3], v[3]);
        }
    const int last = rings - 1;
    for (int s = 0; s < segments; ++s, ++elements)
        t.add("f3 0 %d/%d/%d %d/%d/%d %d/%d/%d", vertex(last, s), texture(last, s), vertex(last, s), southPole,
              southTexture, southPole, vertex(last, s + 1), texture(last, s + 1), vertex(last, s + 1));
    endObject(t, elements);
}

// The light icons' arrow, pointing up y: a twelve-sided shaft from y 126.875
// to 190 and a head of radius 18.78 narrowing to its tip at y 232.53, shaded
// flat (one normal per face).
void arrowTable(LineTable& t, const char* name, const char* fileName)
{
    const int sides = 12;
    const double base = 126.875, neck = 190.0, tip = 232.53, shaft = 6.5, head = 18.78;
    beginObject(t, name, fileName);
    std::vector<std::vector<double>> points;
    auto ring = [&](double y, double radius) {
        for (int i = 0; i < sides; ++i) {
            const double a = i * (2.0 * kPi / sides);
            points.push_back({radius * std::sin(a), y, radius * std::cos(a)});
        }
    };
    points.push_back({0.0, base, 0.0});  // 0: the base's centre
    ring(base, shaft);                   // 1..12
    ring(neck, shaft);                   // 13..24
    ring(neck, head);                    // 25..36
    points.push_back({0.0, tip, 0.0});   // 37: the tip
    for (const std::vector<double>& p : points)
        t.add("v %f %f %f", p[0], p[1], p[2]);

    // Faces (vertex indices, outward order) and their normals.
    std::vector<std::vector<int>> faces;
    auto at = [&](int first, int i) { return first + i % sides; };
    for (int i = 0; i < sides; ++i) {
        faces.push_back({0, at(1, i + 1), at(1, i)});                              // base cap
        faces.push_back({at(1, i), at(1, i + 1), at(13, i + 1), at(13, i)});       // shaft
        faces.push_back({at(13, i), at(13, i + 1), at(25, i + 1), at(25, i)});     // under the head
        faces.push_back({at(25, i), at(25, i + 1), 37});                           // head
    }
    for (const std::vector<int>& f : faces) {
        const std::vector<double>&a = points[size_t(f[0])], &b = points[size_t(f[1])], &c = points[size_t(f[2])];
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        t.add("vn %f %f %f", n[0] / length, n[1] / length, n[2] / length);
    }
    t.add("# %d vertices  0 texture vertices  %d normals", int(points.size()), int(faces.size()));
    for (size_t k = 0; k < faces.size(); ++k) {
        const std::vector<int>& f = faces[k];
        if (f.size() == 3)
            t.add("f3 0 %d//%d %d//%d %d//%d", f[0], int(k), f[1], int(k), f[2], int(k));
        else
            t.add("f4 0 %d//%d %d//%d %d//%d %d//%d", f[0], int(k), f[1], int(k), f[2], int(k), f[3], int(k));
    }
    endObject(t, int(faces.size()));
}

// Reads one table into the library: every line a command, any failure ends it.
bool readTable(StringTableStream& stream, const char* const* table)
{
    if (stream.setLines(table) != 0)
        return false;
    while (stream.hasMoreLines())
        if (stream.processNextCommand() != 0)
            return false;
    return true;
}

SceneX* loadedLibrary()
{
    return library;
}

// ---- backdrops: grey pictures drawn from their descriptions ----

uint8_t grey(double value)
{
    return value <= 0.0 ? 0 : value >= 255.0 ? 255 : static_cast<uint8_t>(value + 0.5);
}

ImageBuffer* greyPicture(int32_t size, uint8_t (*shade)(int32_t x, int32_t y, int32_t size))
{
    // The pixels live as long as the process, on the heap: a host command may
    // be running, and the host's memory goes with the effect instance.
    auto* memory = new uint8_t[size_t(size) * size_t(size) * 3];
    auto* image = new ImageBuffer(size, size, RGB8, memory);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint8_t g = shade(x, y, size);
            const uint8_t rgb[3] = {g, g, g};
            image->pixels->setPixelRGB8(x, y, rgb);
        }
    return image;
}

// A backdrop shaded from light at the top to dark at the bottom, a framed
// lighter panel in the middle, and a bright arc along the bottom.
uint8_t materialBackdrop(int32_t x, int32_t y, int32_t size)
{
    const double dx = x - (size - 1) / 2.0;
    const double arc = std::fabs(std::hypot(dx, (y - size * 1.9) * 1.0) - size * 1.05);
    if (arc < 1.6 && y > size * 0.7)
        return 255;
    const bool inPanel = x >= 12 && x <= 37 && y >= 12 && y <= 37;
    const bool onFrame = inPanel && (x == 12 || x == 37 || y == 12 || y == 37);
    if (onFrame)
        return 0;
    if (inPanel)
        return grey(200.0 - 2.0 * (y - 12));
    return grey(150.0 - 2.6 * y + 12.0 * std::cos(dx / size * kPi));
}

// Mostly dark, lifting softly towards the top middle.
uint8_t lightBackdrop(int32_t x, int32_t y, int32_t size)
{
    const double d = std::hypot(x - (size - 1) / 2.0, y - size * 0.2) / size;
    return grey(2.0 + 203.0 * std::exp(-d * d * 9.0) * 0.999);
}

// A white disc with a dark rim, on white.
uint8_t roundBackdrop(int32_t x, int32_t y, int32_t size)
{
    const double r = std::hypot(x - (size - 1) / 2.0, y - (size - 1) / 2.0);
    const double rim = size / 2.0 - 2.5;
    const double distance = std::fabs(r - rim);
    return distance < 1.0 ? 0 : distance < 2.0 ? grey(255.0 * (distance - 1.0)) : 255;
}

}  // namespace

int loadBuiltInLibrary()
{
    if (library)
        return -1;
    library = new SceneX();
    // Bevel profiles load from here, the library's own tables too.
    ProfileL::setLibrary(builtInProfile);
    LineTable bevels, sphere, lightIcon, directionIcon, style;
    std::vector<std::string> lines;
    bevelLibraryLines(lines);
    bevels.addLines(lines);
    lines.clear();
    defaultStyleLines(lines);
    style.addLines(lines);
    sphereTable(sphere);
    arrowTable(lightIcon, "lightIcon", "cleanIcon.obj");
    arrowTable(directionIcon, "directionIcon", "unknown.obj");
    bool loaded = true;
    try {
        StringTableStream stream(library);
        for (LineTable* table : {&bevels, &sphere, &lightIcon, &directionIcon, &style})
            if (loaded && !readTable(stream, table->table()))
                loaded = false;
    } catch (...) {
        delete library;
        library = nullptr;
        throw;
    }
    if (!loaded) {
        delete library;
        library = nullptr;
        return -1;
    }
    return 0;
}

int32_t builtInProfileCount()
{
    return library ? library->profileCount() : 0;
}

const char* builtInProfileName(int32_t index)
{
    NamedObject* profile = builtInProfile(index);
    return profile ? profile->name() : nullptr;
}

NamedObject* builtInProfile(int32_t index)
{
    return index >= 0 && index < builtInProfileCount() ? library->profile(index) : nullptr;
}

int32_t builtInProfileIndex(const char* name)
{
    int32_t fallback = -1;
    for (int32_t i = 0; i < builtInProfileCount(); ++i) {
        const char* own = builtInProfileName(i);
        if (name && std::strcmp(own, name) == 0)
            return i;
        if (fallback < 0 && std::strcmp(own, "Bevel, Medium") == 0)
            fallback = i;
    }
    return fallback;
}

ProfileBase* cloneBuiltInProfile(SceneX* scene, int32_t index)
{
    auto* source = dynamic_cast<ProfileBase*>(builtInProfile(index));
    if (!source || !scene)
        return nullptr;
    if (auto* held = dynamic_cast<ProfileBase*>(scene->findProfile(source->name())))
        return held;
    auto* clone = new ProfileL(scene, source->name());
    clone->setLibIdx(index);
    if (InputProfile2* curves = source->curveSet())
        clone->curveSet()->assign(*curves);
    return clone;
}

NamedObject* findBuiltInObject(const char* name)
{
    return loadedLibrary() ? library->findObject(name) : nullptr;
}

NamedObject* lookUpBuiltInObject(const char* name)
{
    return findBuiltInObject(name);
}

int createBuiltInImages()
{
    const int result = loadBuiltInLibrary();
    // A library loaded before (by a test, say) still gets its backdrops.
    if (result != 0 && !library)
        return -1;
    static const struct {
        int32_t size;
        uint8_t (*shade)(int32_t, int32_t, int32_t);
    } kinds[3] = {{50, materialBackdrop}, {50, lightBackdrop}, {45, roundBackdrop}};
    for (int32_t i = 0; i < 3; ++i) {
        if (!backdrops[i])
            backdrops[i] = greyPicture(kinds[i].size, kinds[i].shade);
        setPreviewBackdrop(PreviewBackdrop(i), backdrops[i]);
    }
    return result;
}

void releaseBuiltInLibrary()
{
    for (int32_t i = 0; i < 3; ++i) {
        if (!backdrops[i])
            continue;
        setPreviewBackdrop(PreviewBackdrop(i), nullptr);
        uint8_t* memory = backdrops[i]->pixels ? backdrops[i]->pixels->data : nullptr;
        delete backdrops[i];
        delete[] memory;
        backdrops[i] = nullptr;
    }
    delete library;
    library = nullptr;
}

ImageBuffer* builtInBackdrop(int32_t which)
{
    return which >= 0 && which < 3 ? backdrops[which] : nullptr;
}
