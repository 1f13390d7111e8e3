#pragma once
// Helpers of the object tests: keyword text in and out of scenes and
// objects, small custom meshes, and a mesh-progress hook that counts.

#include <string>

#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "scene/scene_x.h"
#include "tests/scene/scene_fixtures.h"

namespace objects_fixtures {

// The object's block as it is written inside a scene block.
inline std::string writeBlock(ObjectP& object)
{
    return fixtures::writeText(object.scene(), "object_out.txt", [&](SceneStream& s) { object.writeObject(s); });
}

// Reads scene text (children blocks, no "begin SceneX") into the scene;
// the last command's result.
inline int readInto(SceneX& scene, const std::string& text)
{
    return fixtures::readText(&scene, text + "\nend SceneX\n", "object_in.txt");
}

using fixtures::plainLines;

inline void addFace(PolyMesh& m, int32_t group, std::initializer_list<int32_t> v)
{
    m.addPolygon(0, group, static_cast<int32_t>(v.size()), v.begin(), 0, nullptr, 0, nullptr);
}

// A square of side 2 centred at (0, 0, z), facing +z: vertices base .. base + 3.
inline void addSquare(PolyMesh& m, double z, int32_t group)
{
    int32_t base = m.vertexCount();
    m.addVertex(Vec3(-1, -1, z));
    m.addVertex(Vec3(1, -1, z));
    m.addVertex(Vec3(1, 1, z));
    m.addVertex(Vec3(-1, 1, z));
    addFace(m, group, {base, base + 1, base + 2, base + 3});
}

// Counts the progress calls; answers stop once `stopAt` calls were made
// (never when stopAt is negative).
struct HookCounter {
    static int calls;
    static int rowCalls;  // calls whose total is `rows`
    static int rows;
    static int stopAt;
    static uint8_t hook(int32_t, int32_t total)
    {
        ++calls;
        if (total == rows)
            ++rowCalls;
        return stopAt >= 0 && calls >= stopAt ? 1 : 0;
    }
    // Installs the hook for the scope's life.
    struct Scope {
        explicit Scope(int rowCount, int stopAfter = -1)
        {
            calls = rowCalls = 0;
            rows = rowCount;
            stopAt = stopAfter;
            ObjectBase::setMeshProgressHook(hook);
        }
        ~Scope() { ObjectBase::setMeshProgressHook(nullptr); }
    };
};
inline int HookCounter::calls = 0;
inline int HookCounter::rowCalls = 0;
inline int HookCounter::rows = 0;
inline int HookCounter::stopAt = -1;

}  // namespace objects_fixtures
