/*
 * Computes two colours for every vertex of a mesh on the CPU. Each vertex is taken to world space,
 * its normal is turned toward the eye, and the contributions of the frame's lights are summed. The
 * material is applied once after the sum, with ambient and diffuse going to the primary array and
 * the highlight to the secondary one.
 */
#include "render/gl/vertex_lighting.h"

#include "geometry/matrix4.h"
#include "geometry/mesh_display_arrays.h"
#include "scene/light.h"

void lightVerticesGL(const MeshDisplayArrays& arrays, const Matrix4& world, const LitMaterialGL& material,
                     const FrameLightsGL& frame, std::vector<float>& primary, std::vector<float>& secondary)
{
    // Both arrays are sized to the mesh, so old contents are overwritten and an empty mesh leaves
    // them empty.
    const int32_t n = arrays.vertices.count;
    primary.resize(size_t(n) * 4);
    secondary.resize(size_t(n) * 3);
    // Normals go to world space by the inverse's transpose.
    const Matrix4 v = world.inverse();
    const bool highlights = material.specular[0] > 0.0f || material.specular[1] > 0.0f || material.specular[2] > 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const DisplayVertex& d = arrays.vertices[i];
        const Vec3 position = world.transformPoint(Vec3(d.x, d.y, d.z));
        // Reading the inverse by columns applies its transpose. With x stretched by 2, the normal
        // (1, 1, 0) becomes (0.5, 1, 0) before normalizing and stays perpendicular to the surface.
        Vec3 normal = normalizeVec3(Vec3(v.m[0] * d.nx + v.m[1] * d.ny + v.m[2] * d.nz,
                                         v.m[4] * d.nx + v.m[5] * d.ny + v.m[6] * d.nz,
                                         v.m[8] * d.nx + v.m[9] * d.ny + v.m[10] * d.nz));
        if (normal.dot(frame.eye - position) < 0.0)
            normal = normal.negated();
        double diffuse[3] = {0.0, 0.0, 0.0}, highlight[3] = {0.0, 0.0, 0.0};
        for (int32_t l = 0; l < frame.count; ++l) {
            auto* light = const_cast<LightX*>(frame.lights[l]);
            const double shadow = light->shadowFactor(position);
            // A fully shadowed light adds nothing, so its costlier terms are skipped; partial
            // shadow scales both sums.
            if (shadow <= 0.0)
                continue;
            const ColorRGBA& c = light->color();
            const double k = light->intensityAt(position, normal) * shadow;
            diffuse[0] += c.r * k;
            diffuse[1] += c.g * k;
            diffuse[2] += c.b * k;
            if (highlights) {
                ColorRGBA h;
                light->illuminate(h, frame.eye, position, normal, material.exponent, nullptr);
                highlight[0] += h.r * shadow;
                highlight[1] += h.g * shadow;
                highlight[2] += h.b * shadow;
            }
        }
        float* p = &primary[size_t(i) * 4];
        float* s = &secondary[size_t(i) * 3];
        for (int c = 0; c < 3; ++c) {
            // Nothing is clamped here: ambient 0.1, diffuse 0.8 and a light sum of 1.5 give 1.3.
            p[c] = float(material.ambient[c] + material.diffuse[c] * diffuse[c]);
            s[c] = float(material.specular[c] * highlight[c]);
        }
        // Alpha comes from the material alone; lights and shadows do not change it.
        p[3] = material.diffuse[3];
    }
}
