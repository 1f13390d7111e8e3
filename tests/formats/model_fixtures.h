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
#include "objects/object_p.h"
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
