/*
 * Turns an object's type and three size values into a polygon mesh around the local origin.
 * buildPrimitiveMesh derives one subdivision count, clears the mesh and runs one generator, which
 * appends vertices, texture coordinates and faces through a shared Builder. Corner indices are
 * absolute, so a generator either starts from the vertex count it finds or relies on an empty
 * mesh. Smoothing, the flag changes, the refresh of derived data and the move of the pivot follow
 * in that order, since the pivot is computed from the bounds of the finished mesh.
 */
#include "objects/primitive_mesh.h"

#include "geometry/matrix4.h"
#include "geometry/poly_mesh.h"
#include "objects/object_p.h"

#include <cmath>

namespace {

// The generators' own rounding of 2 pi and pi.
constexpr double kTwoPi = 6.2831854;
constexpr double kPi = 3.1415927;

// Adds vertices with their texture coordinates (the two lists run in
// parallel) and faces of kind 0 without smoothing group. The generator's
// normals are left to the smoothing pass that follows.
class Builder {
public:
    Builder(PolyMesh& mesh, bool mirrorV) : mesh_(mesh), mirror_(mirrorV) {}

    // The returned index also names the new texture coordinate, as long as both lists started out
    // empty and grow only through here; the shorter face() overload depends on this.
    int32_t vertex(const Vec3& p, double u, double v)
    {
        // With mirroring on, v = 0.25 is stored as 0.75; u and the position stay as given.
        mesh_.addTexCoord(Vec3(u, mirror_ ? 1.0 - v : v, 0.0));
        return mesh_.addVertex(p);
    }
    // The corners index both the vertices and the texture coordinates.
    void face(int32_t group, int32_t count, const int32_t* corners)
    {
        mesh_.addPolygon(0, group, count, corners, count, corners, 0, nullptr, -1);
    }
    // Separate texture corners let a face at a seam return to the first column's vertices and
    // still use the last column's texture coordinates.
    void face(int32_t group, int32_t count, const int32_t* corners, const int32_t* texCorners)
    {
        mesh_.addPolygon(0, group, count, corners, count, texCorners, 0, nullptr, -1);
    }
    int32_t count() const { return mesh_.vertexCount(); }

private:
    PolyMesh& mesh_;
    bool mirror_;
};

// Plane runs counter-clockwise when u points right and v points up. Reversed is for positions that
// are a mirror image of that, so that the face still points outwards.
enum class Order { Plane, Reversed };

// An (n + 1) x (n + 1) grid, row by row, with quads between neighbouring
// rows and columns. at(u, v, position, texture u) gives each vertex; the
// texture v is the row parameter.
template <class At>
void addGrid(Builder& b, int32_t n, Order order, int32_t group, At at)
{
    // Several grids can go into one mesh, so indices count from the vertices already present.
    const int32_t base = b.count();
    const int32_t w = n + 1;
    for (int32_t j = 0; j <= n; ++j) {
        double v = static_cast<double>(j) / n;
        for (int32_t i = 0; i <= n; ++i) {
            double u = static_cast<double>(i) / n;
            // The position function receives texU by reference and may overwrite it; left alone,
            // the texture follows the column parameter.
            double texU = u;
            Vec3 p = at(u, v, texU);
            b.vertex(p, texU, v);
        }
    }
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = 1; i <= n; ++i) {
            // a is the quad's corner at (i, j) and c the one diagonally opposite at (i - 1, j -
            // 1). With n = 2, base = 0 and i = j = 1, w is 3, a is 4 and c is 0, so plane gives 4,
            // 3, 0, 1 and reversed gives 1, 0, 3, 4.
            const int32_t a = base + j * w + i, c = base + (j - 1) * w + i - 1;
            const int32_t plane[4] = {a, a - 1, c, c + 1};
            const int32_t reversed[4] = {c + 1, c, a - 1, a};
            b.face(group, 4, order == Order::Plane ? plane : reversed);
        }
    }
}

// The warp engine's sheet: quads are added row by row, and the progress
// hook is asked at the start of every row.
void buildPlane(Builder& b, int32_t n, double X, double Y)
{
    const double step = 1.0 / n;
    const int32_t w = n + 1;
    for (int32_t j = 0; j <= n; ++j) {
        ObjectBase::reportMeshProgress(j, n);
        const double v = j * step;
        const double y = Y * v - Y / 2.0;
        for (int32_t i = 0; i <= n; ++i) {
            const double u = i * step;
            b.vertex(Vec3(X * u - X / 2.0, y, 0.0), u, v);
            // A quad is added as soon as its last corner, the vertex just appended, exists. The
            // indices carry no base offset, so the sheet must be the first thing in the mesh.
            if (i >= 1 && j >= 1) {
                const int32_t corners[4] = {j * w + i, j * w + i - 1, (j - 1) * w + i - 1, (j - 1) * w + i};
                b.face(0, 4, corners);
            }
        }
    }
}

void buildCube(Builder& b, int32_t n, double X, double Y, double Z, const ObjectP& o)
{
    struct Face {
        int32_t switchIndex;
        int32_t group;
    };
    // Switch and group numbers differ: switch 3 fills group 1, for instance, and switch 2 fills
    // group 4. The table order is also the order in which the faces enter the mesh.
    const Face faces[6] = {{0, 0}, {3, 1}, {1, 2}, {4, 3}, {5, 5}, {2, 4}};
    for (const Face& f : faces) {
        if (!o.faceOn(f.switchIndex))
            continue;
        addGrid(b, n, Order::Plane, f.group, [&](double u, double v, double&) {
            // The minus signs choose the directions of u and v so that u cross v points out of the
            // box on all six sides, which is why one winding serves them all. Each side has its
            // own vertices, so neighbouring sides share none along an edge.
            switch (f.switchIndex) {
            case 0: return Vec3(X * u - X / 2, Y * v - Y / 2, Z / 2);
            case 3: return Vec3(-(X * u - X / 2), Y * v - Y / 2, -Z / 2);
            case 1: return Vec3(X * u - X / 2, Y / 2, -(Z * v - Z / 2));
            case 4: return Vec3(X * u - X / 2, -Y / 2, Z * v - Z / 2);
            case 5: return Vec3(X / 2, Y * v - Y / 2, -(Z * u - Z / 2));
            default: return Vec3(-X / 2, Y * v - Y / 2, Z * u - Z / 2);
            }
        });
    }
}

// A cap: a centre and a ring of A + 1 vertices at height y, fanned into
// triangles. corners(q0, i, out) orders triangle i.
template <class Corners>
void addCap(Builder& b, int32_t A, double X, double Z, double y, int32_t group, Corners corners)
{
    // The centre is q0 and the ring follows it directly, so ring vertex i is q0 + 1 + i. Triangle
    // i therefore spans q0 + i and q0 + i + 1, and the last one ends on the extra vertex at q0 + A
    // + 1.
    const int32_t q0 = b.vertex(Vec3(0.0, y, 0.0), 0.5, 0.5);
    for (int32_t i = 0; i <= A; ++i) {
        const double a = (static_cast<double>(i) / A) * kTwoPi;
        const double x = -X * std::sin(a), z = -Z * std::cos(a);
        // Dividing by the diameters cancels the radii, so the texture is a circle of radius 0.5
        // about (0.5, 0.5) even on an elliptical cap. Angle 0 lies at z = -Z and maps to (0.5, 1).
        b.vertex(Vec3(x, y, z), x / (2.0 * X) + 0.5, 0.5 - z / (2.0 * Z));
    }
    for (int32_t i = 1; i <= A; ++i) {
        int32_t t[3];
        corners(q0, i, t);
        b.face(group, 3, t);
    }
}

void buildCylinderOrCone(Builder& b, int32_t n, double X, double Y, double Z, const ObjectP& o, bool cone)
{
    // The integer division comes first, which makes A a multiple of 4 and puts vertices on both
    // axes. For n = 5, m is 2, A is 12 and R is 9; for n = 1, m is 0, A is 4 and R is 1.
    const int32_t m = (2 * n) / 4;
    const int32_t A = 4 * m + 4, R = 4 * m + 1;
    if (o.faceOn(0)) {
        const int32_t base = b.count();
        for (int32_t j = 0; j <= R; ++j) {
            const double t = static_cast<double>(j) / R;
            const double y = Y * t - Y / 2.0;
            // X and Z are radii while Y is the full height. A cone's radii reach 0 in row R, so
            // its top row is A + 1 vertices on one spot and its last quads narrow to a point.
            const double rX = cone ? X * (1.0 - t) : X, rZ = cone ? Z * (1.0 - t) : Z;
            for (int32_t i = 0; i <= A; ++i) {
                const double a = (static_cast<double>(i) / A) * kTwoPi;
                b.vertex(Vec3(-rX * std::sin(a), y, -rZ * std::cos(a)), static_cast<double>(i) / A, t);
            }
        }
        const int32_t w = A + 1;
        for (int32_t j = 1; j <= R; ++j) {
            for (int32_t i = 1; i <= A; ++i) {
                // The seam: column A stands on column 0 for the vertices only.
                const int32_t col = i == A ? 0 : i;
                const int32_t vertices[4] = {base + (j - 1) * w + i - 1, base + (j - 1) * w + col, base + j * w + col,
                                             base + j * w + i - 1};
                // The texture keeps column A, where u is 1. Wrapping it like the vertices would
                // squeeze the whole image backwards into the last strip, from (A - 1) / A down to
                // 0.
                const int32_t texture[4] = {base + (j - 1) * w + i - 1, base + (j - 1) * w + i, base + j * w + i,
                                            base + j * w + i - 1};
                b.face(0, 4, vertices, texture);
            }
        }
    }
    if (cone) {
        // A cone has only the lower cap, under switch 1 and group 1; for a cylinder the same
        // switch and group mean the upper cap.
        if (o.faceOn(1))
            addCap(b, A, X, Z, -Y / 2.0, 1, [](int32_t q0, int32_t i, int32_t* t) {
                t[0] = q0 + i + 1, t[1] = q0 + i, t[2] = q0;
            });
        return;
    }
    if (o.faceOn(1))
        addCap(b, A, X, Z, Y / 2.0, 1, [](int32_t q0, int32_t i, int32_t* t) {
            t[0] = q0, t[1] = q0 + i, t[2] = q0 + i + 1;
        });
    if (o.faceOn(2))
        addCap(b, A, X, Z, -Y / 2.0, 2, [](int32_t q0, int32_t i, int32_t* t) {
            // The ring runs from -Z towards -X, so centre, i, i + 1 faces up. Swapping the two
            // ring corners makes this cap face down.
            t[0] = q0, t[1] = q0 + i + 1, t[2] = q0 + i;
        });
}

void buildTorus(Builder& b, int32_t n, double X, double Y, double Z)
{
    // A1 counts the divisions around the tube and A2 those along the ring, both multiples of 4.
    // For n = 5 they are 12 and 32.
    const int32_t A1 = 4 * ((2 * n) / 4) + 4;
    const int32_t A2 = 4 * ((6 * n) / 4) + 4;
    const int32_t base = b.count();
    for (int32_t j = 0; j <= A2; ++j) {
        const double s = static_cast<double>(j) / A2;
        const double theta = s * kTwoPi;
        // X and Y are the ring's radii along x and z; Z is the radius of the tube.
        const Vec3 centre(-X * std::sin(theta), 0.0, -Y * std::cos(theta));
        const Matrix4 place =
            Matrix4::multiply(Matrix4::rotationFromEuler(0.0, s * 360.0, 0.0, "xyz"), Matrix4::translation(centre));
        for (int32_t i = 0; i <= A1; ++i) {
            const double phi = (static_cast<double>(i) / A1) * kTwoPi;
            // Each section starts as the same circle in the plane x = 0 and is put in place by the
            // matrix.
            const Vec3 p = place.transformPoint(Vec3(0.0, -Z * std::cos(phi), -Z * std::sin(phi)));
            b.vertex(p, s, static_cast<double>(i) / A1);
        }
    }
    const int32_t w = A1 + 1;
    auto index = [&](int32_t section, int32_t point) { return base + section * w + point; };
    for (int32_t j = 1; j <= A2; ++j) {
        // The surface closes both ways, so the last section returns to section 0 and the last
        // point to point 0. Only the vertex indices wrap; the texture indices run on to A2 and A1.
        const int32_t sj = j == A2 ? 0 : j;
        for (int32_t i = 1; i <= A1; ++i) {
            const int32_t pi = i == A1 ? 0 : i;
            const int32_t vertices[4] = {index(sj, i - 1), index(sj, pi), index(j - 1, pi), index(j - 1, i - 1)};
            const int32_t texture[4] = {index(j, i - 1), index(j, i), index(j - 1, i), index(j - 1, i - 1)};
            b.face(0, 4, vertices, texture);
        }
    }
}

void buildPyramid3(Builder& b, int32_t n, double X, double Y, double Z, const ObjectP& o)
{
    // Half the side of an equilateral triangle whose circumscribed circle has radius X / 2. For X
    // = 2 this is the square root of 0.75, about 0.866. The base corners are then (0, Z / 2) and
    // (h or -h, -Z / 4) in x and z.
    const double h = std::sqrt(0.75 * (X / 2.0) * (X / 2.0));
    if (o.faceOn(0))
        addGrid(b, n, Order::Plane, 0, [&](double u, double t, double&) {
            // s shrinks the row from full width at the base to 0 at the apex, where all vertices
            // of the top row coincide.
            const double s = 1.0 - t;
            return Vec3(h * s * u, Y * t - Y / 2, Z * s / 2 - 0.75 * Z * s * u);
        });
    if (o.faceOn(1))
        addGrid(b, n, Order::Reversed, 1, [&](double u, double t, double& texU) {
            const double s = 1.0 - t;
            // This side mirrors side 0 in x, so its winding is reversed and its texture flipped;
            // otherwise it would face inwards and show the image back to front.
            texU = 1.0 - u;
            return Vec3(-h * s * u, Y * t - Y / 2, Z * s / 2 - 0.75 * Z * s * u);
        });
    if (o.faceOn(2))
        addGrid(b, n, Order::Plane, 2, [&](double u, double t, double&) {
            const double s = 1.0 - t;
            return Vec3((1.0 - 2.0 * u) * h * s, Y * t - Y / 2, -Z * s / 4);
        });
    if (o.faceOn(3))
        addGrid(b, n, Order::Plane, 3, [&](double u, double t, double&) {
            const double s = 1.0 - t;
            // The base narrows in its own plane: row 0 is the back edge at z = -Z / 4 and the last
            // row shrinks to the front corner at z = Z / 2.
            return Vec3((2.0 * u - 1.0) * h * s, -Y / 2, Z / 2 - 0.75 * Z * s);
        });
}

void buildPyramid4(Builder& b, int32_t n, double X, double Y, double Z, const ObjectP& o)
{
    if (o.faceOn(0))
        addGrid(b, n, Order::Plane, 0, [&](double u, double t, double&) {
            const double s = 1.0 - t;
            return Vec3(X * s * (u - 0.5), Y * t - Y / 2, Z * s / 2);
        });
    if (o.faceOn(1))
        addGrid(b, n, Order::Plane, 1, [&](double u, double t, double&) {
            const double s = 1.0 - t;
            return Vec3(-X * s * (u - 0.5), Y * t - Y / 2, -Z * s / 2);
        });
    if (o.faceOn(2))
        addGrid(b, n, Order::Reversed, 2, [&](double u, double t, double& texU) {
            const double s = 1.0 - t;
            // Here u runs along +z, which is leftwards when this side is seen from outside, so
            // both winding and texture are turned round.
            texU = 1.0 - u;
            return Vec3(X * s / 2, Y * t - Y / 2, Z * s * (u - 0.5));
        });
    if (o.faceOn(3))
        addGrid(b, n, Order::Plane, 3, [&](double u, double t, double&) {
            const double s = 1.0 - t;
            return Vec3(-X * s / 2, Y * t - Y / 2, Z * s * (u - 0.5));
        });
    if (o.faceOn(4))
        addGrid(b, n, Order::Plane, 4, [&](double u, double t, double&) {
            // The base is a full rectangle, so unlike the sides it does not shrink with t.
            return Vec3(X * u - X / 2, -Y / 2, Z * t - Z / 2);
        });
}

void buildSphere(Builder& b, int32_t n, double X, double Y, double Z)
{
    // A is a multiple of 4 and R is even, so one ring lies on the equator. For n = 5 they are 12
    // and 6.
    const int32_t A = 4 * ((2 * n) / 4) + 4;
    const int32_t R = 2 * (n / 2) + 2;
    const int32_t base = b.count();
    for (int32_t k = 0; k <= R; ++k) {
        const double phi = (static_cast<double>(k) / R) * kPi;
        // Ring 0 is the lower pole, at y = -Y, and ring R the upper one.
        const double y = -Y * std::cos(phi);
        const double rX = X * std::sin(phi), rZ = Z * std::sin(phi);
        for (int32_t t = 0; t <= A; ++t) {
            const double q = static_cast<double>(t) / A;
            // The last columns close the seam on angle 0.
            const double angle = q > 0.99 ? 0.0 : q * kTwoPi;
            b.vertex(Vec3(-rX * std::sin(angle), y, -rZ * std::cos(angle)), q > 0.99 ? 1.0 : q,
                     static_cast<double>(k) / R);
        }
    }
    const int32_t w = A + 1;
    auto index = [&](int32_t column, int32_t ring) {
        if (ring == 0 || ring == R)
            column = 0;  // a pole is one vertex: its ring's column 0
        if (column == A)
            column = 0;
        return base + ring * w + column;
    };
    for (int32_t k = 1; k <= R; ++k) {
        for (int32_t t = 1; t <= A; ++t) {
            // At a pole two of the four corners are the same vertex, so the quad is in effect a
            // triangle. The texture corners stay distinct, which gives each of these faces its own
            // part of the image.
            const int32_t vertices[4] = {index(t - 1, k - 1), index(t, k - 1), index(t, k), index(t - 1, k)};
            const int32_t texture[4] = {base + (k - 1) * w + t - 1, base + (k - 1) * w + t, base + k * w + t,
                                        base + k * w + t - 1};
            b.face(0, 4, vertices, texture);
        }
    }
}

}  // namespace

int32_t primitiveSubdivisions(double f)
{
    // f = 1 gives 10, f = 3.5 gives 7 after truncation and f = 0.5 gives 14. Zero divides to
    // infinity and ends at the upper limit.
    const double n = f >= 1.0 ? 11.0 - f : 2.0 / f + 10.0;
    // The negated test also catches a NaN, which fails every comparison. Both limits come before
    // the cast because converting a double that int32_t cannot hold is undefined.
    if (!(n >= 1.0))
        return 1;
    if (n >= 2000.0)
        return 2000;
    return static_cast<int32_t>(n);
}

int buildPrimitiveMesh(ObjectP* object, int mode)
{
    ObjectP& o = *object;
    const int32_t n = primitiveSubdivisions(mode == 1 ? o.flatRender_ : o.flatPreview_);
    PolyMesh& mesh = o.mesh_;
    // The generators rely on this: buildPlane uses indices without an offset, and Builder needs
    // both lists to start level.
    mesh.clear();
    o.worldVertices_.step = o.worldNormals_.step = o.tangents_.step = o.bitangents_.step = 100;

    Builder b(mesh, o.mapMirrorY != 0);
    const double X = o.primVal_[0], Y = o.primVal_[1], Z = o.primVal_[2];
    switch (o.primitiveType_) {
    case ObjectP::kPlane: buildPlane(b, n, X, Y); break;
    case ObjectP::kCube: buildCube(b, n, X, Y, Z, o); break;
    case ObjectP::kCylinder: buildCylinderOrCone(b, n, X, Y, Z, o, false); break;
    case ObjectP::kCone: buildCylinderOrCone(b, n, X, Y, Z, o, true); break;
    case ObjectP::kTorus: buildTorus(b, n, X, Y, Z); break;
    case ObjectP::kPyramid3: buildPyramid3(b, n, X, Y, Z, o); break;
    case ObjectP::kPyramid4: buildPyramid4(b, n, X, Y, Z, o); break;
    // These types add nothing, yet still pass through the flag changes and the pivot step below.
    case ObjectP::kDisk:
    case ObjectP::kNull: break;
    default: buildSphere(b, n, X, Y, Z); break;
    }
    mesh.smoothNormals(o.hardShadingAngle_, false);

    // The flags change only once generation and smoothing are done, so an exception from the
    // progress hook skips this block and the rebuild request stays set.
    o.flags_ &= ~ObjectP::kRebuildPrimitive;
    o.flags_ |= ObjectP::kRefreshDerived | ObjectP::kWorldStale;
    if (mode == 1)
        o.flags_ |= ObjectP::kBuiltForRender;
    else
        o.flags_ &= ~ObjectP::kBuiltForRender;
    o.updateMesh(mode);

    // The pivot follows the mesh centre; the object stays where it is.
    const Matrix4 placement = o.localTransform().matrix();
    // The bounds must be read after updateMesh so that they belong to the new mesh.
    const Box3& box = o.localBounds_;
    // The centre is not always the origin: a three-sided pyramid with Z = 8 spans z from -2 to 4,
    // so its pivot goes to z = 1.
    o.localTransform().setOrigin(Vec3((box.x.min + box.x.max) / 2.0, (box.y.min + box.y.max) / 2.0,
                                      (box.z.min + box.z.max) / 2.0));
    o.localTransform().setOrder("trs");
    // The matrix was saved before the origin changed; setting it again makes the transform give
    // the same placement about the new pivot.
    o.localTransform().setMatrix(placement);
    bumpChangeCounter(o.geometryVersion_);
    return 0;
}
