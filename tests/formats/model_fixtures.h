#pragma once
// Helpers of the model-format tests: files written and read whole, a scene
// with objects built from small meshes, and a stand-in for the extruded
// object class (whose slots name section materials).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/grow_array.h"
#include "geometry/poly_mesh.h"
#include "objects/composite_curve2.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "scene/material.h"
#include "scene/scene_x.h"

namespace model_fixtures {

inline std::string outputPath(const std::string& name)
{
    return std::string(TEST_OUTPUT_DIR) + "/" + name;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// Writes bytes to a file of the output folder named after the running test
// (tests run in parallel processes); its path.
inline std::string writeFile(const std::string& name, const std::string& bytes)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = outputPath(test ? std::string(test->name()) + "-" + name : name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline void addFace(PolyMesh& m, int32_t group, std::initializer_list<int32_t> v)
{
    m.addPolygon(0, group, int32_t(v.size()), v.begin(), 0, nullptr, 0, nullptr);
}

// An object whose class reports the extruded one's tag, so that its slots
// name the materials of its sections.
class ExtrudedStandIn : public ObjectP {
public:
    using ObjectP::ObjectP;
    const char* className() override { return "ObjectX"; }
};

inline MaterialX* addMaterial(SceneX& scene, const char* name, float r, float g, float b)
{
    auto* m = new MaterialX(&scene, name);
    m->setDiffuse(ColorRGBA{r, g, b, 1.0f});
    return m;
}

// A unit cube from (0, 0, 0) to (1, 1, 1): 8 vertices, six outward quads in
// the given group.
inline void addCube(PolyMesh& m, int32_t group = 0, Vec3 at = Vec3(0, 0, 0), double size = 1.0)
{
    int32_t b = m.vertexCount();
    for (int i = 0; i < 8; ++i)
        m.addVertex(Vec3(at.x + size * (i & 1), at.y + size * ((i >> 1) & 1), at.z + size * ((i >> 2) & 1)));
    addFace(m, group, {b + 0, b + 2, b + 3, b + 1});  // z = 0, facing -z
    addFace(m, group, {b + 4, b + 5, b + 7, b + 6});  // z = 1
    addFace(m, group, {b + 0, b + 1, b + 5, b + 4});  // y = 0
    addFace(m, group, {b + 2, b + 6, b + 7, b + 3});  // y = 1
    addFace(m, group, {b + 0, b + 4, b + 6, b + 2});  // x = 0
    addFace(m, group, {b + 1, b + 3, b + 7, b + 5});  // x = 1
}

inline GrowArray<NamedObject*> listOf(std::initializer_list<NamedObject*> objects)
{
    GrowArray<NamedObject*> list;
    for (NamedObject* o : objects)
        list.append(o);
    return list;
}

inline std::vector<std::string> namesOf(const GrowArray<NamedObject*>& objects)
{
    std::vector<std::string> names;
    for (NamedObject* o : objects)
        names.push_back(o->name());
    return names;
}

// The closed square of the given side at the origin, as a profile outline.
inline CompositeCurve2 squareOutline(double side)
{
    Curve2 c;
    for (const Vec2& p : {Vec2(0, 0), Vec2(side, 0), Vec2(side, side), Vec2(0, side)})
        c.addPoint(p);
    c.flags = Curve2::kClosed;
    c.computeLength();
    CompositeCurve2 o;
    o.segments.append(c);
    o.flags |= CompositeCurve2::kClosed;
    return o;
}

// An extruded square of the given side, 100 deep, whose every part shows
// the material named.
inline ObjectX* addExtrudedSquare(SceneX& scene, const char* name, double side, const char* material)
{
    std::string face = std::string(name) + " face", sides = std::string(name) + " sides",
                style = std::string(name) + " style";
    auto* square = new ProfileI(&scene, face.c_str());
    square->curveSet()->outlines.append(squareOutline(side));
    auto* straight = new ProfileL(&scene, sides.c_str());
    Curve2 edge;
    edge.addPoint(Vec2(0, 0));
    edge.addPoint(Vec2(0, 100));
    edge.computeLength();
    CompositeCurve2 edgeOutline;
    edgeOutline.segments.append(edge);
    straight->curveSet()->outlines.append(edgeOutline);
    auto* block = new ObjectXStyle(&scene, style.c_str(), ObjectXStyle::kAllParts);
    block->setPerimProfile(sides.c_str());
    auto* object = new ObjectX(&scene, name);
    object->setFace(face.c_str());
    object->setStyle(style.c_str());
    for (bool front : {true, false})
        block->setMaterial(0, material, front);
    return object;
}

// The scene every writer is tried with: three coloured boxes (red, blue
// under a material name of 40 characters, green) placed apart, and an
// extruded square with a gold material.
struct SharedScene {
    static constexpr const char* kLongName = "Deep ocean blue, brushed, forty letters!";
    SceneX scene;
    GrowArray<NamedObject*> objects;
    SharedScene()
    {
        addMaterial(scene, "defaultMtl", 0.8f, 0.8f, 0.8f);
        struct Box {
            const char* name;
            const char* material;
            float r, g, b;
        } boxes[] = {{"Red box", "Red", 1, 0, 0}, {"Blue box", kLongName, 0, 0, 1}, {"Green box", "Green", 0, 1, 0}};
        for (const Box& b : boxes) {
            addMaterial(scene, b.material, b.r, b.g, b.b);
            auto* o = new ObjectP(&scene, b.name);
            addCube(o->storedMesh(), 0, Vec3(objects.count * 30.0, 0, 0), 10.0 + objects.count);
            o->setSlotMaterial(0, b.material, 1);
            o->localTransform().setTranslate(Vec3(0, 5, -objects.count * 2.0));
            o->updateMesh(1);
            objects.append(o);
        }
        addMaterial(scene, "Gold", 1.0f, 0.8f, 0.0f);
        ObjectX* logo = addExtrudedSquare(scene, "Logo", 20.0, "Gold");
        logo->localTransform().setTranslate(Vec3(100, 0, 0));
        objects.append(logo);
    }
};

// Little byte builders for fixture files.
struct Bytes {
    std::string s;
    Bytes& u8(uint32_t v)
    {
        s += char(v & 0xff);
        return *this;
    }
    Bytes& u16le(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32le(uint32_t v) { return u16le(v).u16le(v >> 16); }
    Bytes& f32le(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return u32le(b);
    }
    Bytes& u16be(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& u32be(uint32_t v) { return u16be(v >> 16).u16be(v); }
    Bytes& f32be(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return u32be(b);
    }
    Bytes& text(const std::string& t)
    {
        s += t;
        return *this;
    }
    Bytes& zero(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    size_t size() const { return s.size(); }
};

}  // namespace model_fixtures
