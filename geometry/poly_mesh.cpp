#include "geometry/poly_mesh.h"

#include "foundation/allocate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kPoolBlockSizeNew = 2048;
constexpr int32_t kPoolBlockSizeCleared = 1024;
// The first block a mesh takes; each further one doubles up to the block
// size, so that a scene of many small meshes does not hold a full block each.
constexpr int32_t kPoolFirstBlock = 128;
// The crease factor has its own rounding, apart from kDegreesToRadians.
constexpr double kCreaseDegreesToRadians = 0.01745329278;

double creaseThreshold(double creaseAngle)
{
    if (creaseAngle < 0.0)
        creaseAngle = 89.9;
    return std::cos(creaseAngle * kCreaseDegreesToRadians);
}

}  // namespace

// Every corner of the mesh, grouped by vertex: the corners at vertex v are
// entries start[v] .. start[v + 1] - 1, ordered by their position in their
// polygon, then by polygon. Corners whose vertex index is outside the
// vertices are left out.
struct PolyMesh::CornersByVertex {
    GrowArray<int32_t> start;
    GrowArray<int32_t> polygon;
    GrowArray<int32_t> position;
};

namespace {

// Work arrays of the smoothing passes, kept between calls so that a mesh
// smoothed on every frame does not fault in fresh pages each time. Like the
// display builds, smoothing runs one mesh at a time.
struct SmoothingScratch {
    GrowArray<Vec3> faceNormals;
    GrowArray<Vec3> vertexSums;
    GrowArray<int32_t> parent;
    GrowArray<uint8_t> used;
    // Per polygon: the last vertex it was listed at; the distinct polygons of one vertex.
    GrowArray<int32_t> listedAt;
    GrowArray<int32_t> polygonsAt;
};

SmoothingScratch& smoothingScratch()
{
    static SmoothingScratch scratch;
    return scratch;
}

PolyMesh::CornersByVertex& cornerScratch()
{
    static PolyMesh::CornersByVertex corners;
    return corners;
}

// Normals of one vertex's corners in cubes of normal space, so that a vertex
// where very many polygons meet (the tip of a fan) compares each normal only
// with those near it instead of with all. Only normals of unit length take
// part: for two of them the dot product reaches the threshold only within a
// known distance. The answers are those of the comparisons themselves: the
// cubes only choose which pairs are compared, with margins well above the
// rounding of the arithmetic.
class NormalCells {
public:
    static bool isUnit(const Vec3& n) { return std::fabs(n.dot(n) - 1.0) <= 1e-12; }

    // Cubes whose side is at least the widest distance of two unit normals
    // whose dot product reaches the threshold, or, with wholeCubes, at most a
    // third of the closest such distance over the cube's diagonal so that all
    // normals in one cube reach it with each other. False when the threshold
    // leaves no such cubes (not a number, or no closest distance).
    bool reset(double threshold, bool wholeCubes)
    {
        cells_.clear();
        const double widest = 2.0 - 2.0 * threshold + 1e-9;
        const double closest = 2.0 - 2.0 * threshold - 1e-9;
        if (!(widest > 0.0) || !std::isfinite(widest))
            return false;
        double side = std::sqrt(widest) * (1.0 + 1e-6);
        if (wholeCubes) {
            if (!(closest > 0.0))
                return false;
            side = std::sqrt(closest) / std::sqrt(3.0) * (1.0 - 1e-6);
        }
        side = std::min(side, 4.0);
        if (side < 1e-5)
            return false;  // cube numbers past what a key holds
        inverse_ = 1.0 / side;
        reach_ = int64_t(std::ceil(std::sqrt(widest) * inverse_ * (1.0 + 1e-9)));
        return true;
    }

    void add(const Vec3& n, int32_t item) { cells_[keyOf(n)].push_back(item); }

    // Calls visit(items) for every cube within reach of the cube of n.
    template <class Visit>
    void forEachNear(const Vec3& n, Visit visit)
    {
        const int64_t c[3] = {cellOf(n.x), cellOf(n.y), cellOf(n.z)};
        for (int64_t dx = -reach_; dx <= reach_; ++dx)
            for (int64_t dy = -reach_; dy <= reach_; ++dy)
                for (int64_t dz = -reach_; dz <= reach_; ++dz) {
                    auto at = cells_.find(pack(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (at != cells_.end())
                        visit(at->second);
                }
    }

    // Calls visit(items, neighbour items) for every cube and every cube
    // within reach after it, each pair once; then visit(items, nullptr).
    template <class Visit>
    void forEachPair(Visit visit)
    {
        for (auto& cell : cells_) {
            visit(cell.second, nullptr);
            const int64_t c[3] = {int64_t(cell.first >> 42) - kBias, int64_t((cell.first >> 21) & kMask) - kBias,
                                  int64_t(cell.first & kMask) - kBias};
            for (int64_t dx = -reach_; dx <= reach_; ++dx)
                for (int64_t dy = -reach_; dy <= reach_; ++dy)
                    for (int64_t dz = -reach_; dz <= reach_; ++dz) {
                        const uint64_t key = pack(c[0] + dx, c[1] + dy, c[2] + dz);
                        if (key <= cell.first)
                            continue;
                        auto at = cells_.find(key);
                        if (at != cells_.end())
                            visit(cell.second, &at->second);
                    }
        }
    }

private:
    static const int64_t kBias = int64_t(1) << 20;
    static const uint64_t kMask = (uint64_t(1) << 21) - 1;

    int64_t cellOf(double v) const { return int64_t(std::floor(v * inverse_)); }
    static uint64_t pack(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t(x + kBias) << 42) | (uint64_t(y + kBias) << 21) | uint64_t(z + kBias);
    }
    uint64_t keyOf(const Vec3& n) const { return pack(cellOf(n.x), cellOf(n.y), cellOf(n.z)); }

    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
    double inverse_ = 1.0;
    int64_t reach_ = 1;
};

NormalCells& normalCells()
{
    static NormalCells cells;
    return cells;
}

}  // namespace

PolyMesh::PolyMesh()
    : poolBlocks_(0, 256), poolBlockSize_(kPoolBlockSizeNew), vertices_(0, 100), normals_(0, 100),
      texCoords_(0, 100), polygons_(0, 20)
{
}

PolyMesh::~PolyMesh() { freePool(); }

void PolyMesh::freePool()
{
    for (int32_t i = 0; i < poolBlocks_.count; ++i)
        freeBlock(poolBlocks_[i]);
    poolBlocks_.count = 0;
    poolFree_ = nullptr;
    poolFreeCount_ = 0;
    poolNextBlock_ = kPoolFirstBlock;
}

int32_t* PolyMesh::newPoolBlock(int32_t size)
{
    int32_t* block = static_cast<int32_t*>(allocateOrThrow(sizeof(int32_t) * static_cast<size_t>(size)));
    try {
        poolBlocks_.append(block);
    } catch (...) {
        freeBlock(block);
        throw;
    }
    return block;
}

int32_t* PolyMesh::carveIndices(int32_t count)
{
    if (count <= 0)
        return nullptr;
    // A list longer than a block gets a block of its own; the current block
    // keeps its free part.
    if (count > poolBlockSize_)
        return newPoolBlock(count);
    if (poolFreeCount_ < count) {
        const int32_t size = std::min(poolBlockSize_, std::max(poolNextBlock_, count));
        poolFree_ = newPoolBlock(size);
        poolFreeCount_ = size;
        poolNextBlock_ = size < poolBlockSize_ / 2 ? size * 2 : poolBlockSize_;
    }
    int32_t* list = poolFree_;
    poolFree_ += count;
    poolFreeCount_ -= count;
    return list;
}

int32_t* PolyMesh::copyIndices(const int32_t* from, int32_t count)
{
    int32_t* list = carveIndices(count);
    if (list)
        std::memcpy(list, from, sizeof(int32_t) * static_cast<size_t>(count));
    return list;
}

void PolyMesh::reserve(int32_t vertices, int32_t texCoords, int32_t normals, int32_t polygons, int32_t indices)
{
    auto room = [](auto& array, int32_t more) {
        if (more > 0 && array.count + more > array.capacity)
            array.setCapacity(array.count + more);
    };
    room(vertices_, vertices);
    room(texCoords_, texCoords);
    room(normals_, normals);
    room(polygons_, polygons);
    if (indices > poolFreeCount_) {
        poolNextBlock_ = std::min(poolBlockSize_, indices);
        room(poolBlocks_, (indices + poolBlockSize_ - 1) / poolBlockSize_);
    }
}

int32_t PolyMesh::addVertex(const Vec3& v) { return vertices_.append(v); }

int32_t PolyMesh::addNormal(const Vec3& n) { return normals_.append(n); }

int32_t PolyMesh::addTexCoord(const Vec3& uvw) { return texCoords_.append(uvw); }

int32_t PolyMesh::addPolygon(int32_t kind, int32_t group, int32_t cornerCount, const int32_t* vertexIndices,
                             int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                             const int32_t* normalIndices, int32_t smoothingGroup)
{
    if (cornerCount < 0 || !vertexIndices)
        cornerCount = 0;
    MeshPolygon p;
    p.kind = kind;
    p.group = group;
    p.smoothingGroup = smoothingGroup;
    p.cornerCount = cornerCount;
    p.vertexIndices = copyIndices(vertexIndices, cornerCount);
    if (texCoordCount == cornerCount && texCoordIndices)
        p.texCoordIndices = copyIndices(texCoordIndices, cornerCount);
    if (normalCount == cornerCount && normalIndices)
        p.normalIndices = copyIndices(normalIndices, cornerCount);
    return polygons_.append(p);
}

int32_t PolyMesh::vertexCount() const { return vertices_.count; }

int32_t PolyMesh::texCoordCount() const { return texCoords_.count; }

int32_t PolyMesh::normalCount() const { return normals_.count; }

int32_t PolyMesh::polygonCount() const { return polygons_.count; }

namespace {

Vec3 entryOrZero(const GrowArray<Vec3>& list, int32_t i) { return i >= 0 && i < list.count ? list[i] : Vec3::zero(); }

// What an index outside the polygons reads as: an empty polygon.
const MeshPolygon kNoPolygon;

}  // namespace

Vec3 PolyMesh::vertex(int32_t i) const { return entryOrZero(vertices_, i); }

Vec3 PolyMesh::texCoord(int32_t i) const { return entryOrZero(texCoords_, i); }

Vec3 PolyMesh::normal(int32_t i) const { return entryOrZero(normals_, i); }

Vec3 PolyMesh::vertexOrOrigin(int32_t index) const { return entryOrZero(vertices_, index); }

const MeshPolygon& PolyMesh::polygonOrEmpty(int32_t i) const
{
    return i >= 0 && i < polygons_.count ? polygons_[i] : kNoPolygon;
}

void PolyMesh::polygon(int32_t i, PolygonCopy& out) const
{
    const MeshPolygon& p = polygonOrEmpty(i);
    out.kind = p.kind;
    out.group = p.group;
    out.smoothingGroup = p.smoothingGroup;
    auto copyList = [&p](GrowArray<int32_t>& to, const int32_t* from) {
        to.setCount(from ? p.cornerCount : 0);
        if (from)
            std::memcpy(to.data, from, sizeof(int32_t) * static_cast<size_t>(p.cornerCount));
    };
    copyList(out.vertexIndices, p.vertexIndices);
    copyList(out.texCoordIndices, p.texCoordIndices);
    copyList(out.normalIndices, p.normalIndices);
}

void PolyMesh::polygonRefs(int32_t i, PolygonRefs& out) const
{
    const MeshPolygon& p = polygonOrEmpty(i);
    out.kind = p.kind;
    out.group = p.group;
    out.smoothingGroup = p.smoothingGroup;
    out.cornerCount = p.cornerCount;
    out.texCoordCount = p.texCoordIndices ? p.cornerCount : 0;
    out.normalCount = p.normalIndices ? p.cornerCount : 0;
    out.vertexIndices = p.vertexIndices;
    out.texCoordIndices = p.texCoordIndices;
    out.normalIndices = p.normalIndices;
}

int PolyMesh::setPolygonTexCoordIndices(int32_t polygon, int32_t count, const int32_t* indices)
{
    if (polygon < 0 || polygon >= polygons_.count)
        return 0;
    MeshPolygon& p = polygons_[polygon];
    p.texCoordIndices = count == p.cornerCount && indices ? copyIndices(indices, count) : nullptr;
    return 0;
}

void PolyMesh::clear()
{
    vertices_.count = 0;
    normals_.count = 0;
    texCoords_.count = 0;
    polygons_.count = 0;
    freePool();
    poolBlocks_.step = 256;
    vertices_.step = 100;
    normals_.step = 100;
    texCoords_.step = 100;
    polygons_.step = 20;
    poolBlockSize_ = kPoolBlockSizeCleared;
}

void PolyMesh::trimStorage()
{
    vertices_.setCapacity(vertices_.count);
    normals_.setCapacity(normals_.count);
    texCoords_.setCapacity(texCoords_.count);
    polygons_.setCapacity(polygons_.count);
}

void PolyMesh::assign(const PolyMesh& other)
{
    if (&other == this)
        return;
    clear();
    vertices_.assign(other.vertices_);
    normals_.assign(other.normals_);
    texCoords_.assign(other.texCoords_);
    if (other.polygons_.count > 0)
        polygons_.step = other.polygons_.count;
    for (const MeshPolygon& p : other.polygons_) {
        int32_t n = p.cornerCount;
        int32_t index = addPolygon(p.kind, p.group, n, p.vertexIndices, p.texCoordIndices ? n : 0,
                                   p.texCoordIndices, p.normalIndices ? n : 0, p.normalIndices, p.smoothingGroup);
        // A copy keeps each face's back material.
        if (index >= 0 && index < polygons_.count)
            polygons_[index].backSlot = p.backSlot;
    }
}

Plane PolyMesh::polygonPlane(int32_t i) const
{
    const MeshPolygon& p = polygonOrEmpty(i);
    Plane plane;
    plane.fitPointsWith(p.cornerCount, [this, &p](int32_t k) { return vertexOrOrigin(p.vertexIndices[k]); });
    return plane;
}

// The plane's normal without the second walk over the corners for its offset.
Vec3 PolyMesh::polygonNormal(int32_t i) const
{
    const MeshPolygon& p = polygonOrEmpty(i);
    Plane plane;
    plane.fitNormalWith(p.cornerCount, [this, &p](int32_t k) { return vertexOrOrigin(p.vertexIndices[k]); });
    return plane.normal();
}

const GrowArray<Vec3>& PolyMesh::unitPolygonNormals() const
{
    GrowArray<Vec3>& normals = smoothingScratch().faceNormals;
    normals.setCount(polygons_.count);
    for (int32_t i = 0; i < polygons_.count; ++i)
        normals[i] = normalizeVec3(polygonNormal(i));
    return normals;
}

int PolyMesh::isPolygonDegenerate(int32_t i, double tolerance) const
{
    if (i < 0 || i >= polygons_.count)
        return 0;
    const MeshPolygon& p = polygons_[i];
    int32_t n = p.cornerCount;
    for (int32_t k = 0; k < n; ++k) {
        Vec3 c = vertexOrOrigin(p.vertexIndices[k]);
        Vec3 next = vertexOrOrigin(p.vertexIndices[(k + 1) % n]);
        Vec3 prev = vertexOrOrigin(p.vertexIndices[(k + n - 1) % n]);
        Vec3 cross = (c - next).cross(c - prev);
        if (cross.dot(cross) > tolerance)
            return 0;
    }
    return 1;
}

namespace {

// Orders a long run of corners by position, stably.
void sortLongRun(int32_t* positions, int32_t* polygons, int32_t n)
{
    std::vector<std::pair<int32_t, int32_t>> run;
    run.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        run.emplace_back(positions[i], polygons[i]);
    std::stable_sort(run.begin(), run.end(),
                     [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                         return a.first < b.first;
                     });
    for (int32_t i = 0; i < n; ++i) {
        positions[i] = run[static_cast<size_t>(i)].first;
        polygons[i] = run[static_cast<size_t>(i)].second;
    }
}

}  // namespace

// A counting sort by vertex keeps this linear; corners arrive in polygon order,
// then each vertex's run is put in position order.
void PolyMesh::groupCornersByVertex(CornersByVertex& corners) const
{
    const int32_t vertexTotal = vertices_.count;
    GrowArray<int32_t>& start = corners.start;
    start.setCount(vertexTotal + 1);
    std::fill(start.begin(), start.end(), 0);
    int64_t total = 0;
    for (const MeshPolygon& p : polygons_) {
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            int32_t v = p.vertexIndices[k];
            if (v >= 0 && v < vertexTotal) {
                ++start[v + 1];
                ++total;
            }
        }
    }
    if (total > std::numeric_limits<int32_t>::max())
        throwBadAllocation();
    for (int32_t v = 0; v < vertexTotal; ++v)
        start[v + 1] += start[v];

    corners.polygon.setCount(static_cast<int32_t>(total));
    corners.position.setCount(static_cast<int32_t>(total));
    int32_t* polygonOf = corners.polygon.data;
    int32_t* positionOf = corners.position.data;
    // start[v] serves as the fill cursor of vertex v, then is shifted back.
    for (int32_t pi = 0; pi < polygons_.count; ++pi) {
        const MeshPolygon& p = polygons_[pi];
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            int32_t v = p.vertexIndices[k];
            if (v >= 0 && v < vertexTotal) {
                int32_t slot = start[v]++;
                polygonOf[slot] = pi;
                positionOf[slot] = k;
            }
        }
    }
    for (int32_t v = vertexTotal; v > 0; --v)
        start[v] = start[v - 1];
    start[0] = 0;

    for (int32_t v = 0; v < vertexTotal; ++v) {
        int32_t first = start[v], end = start[v + 1];
        if (end - first > 64) {
            sortLongRun(positionOf + first, polygonOf + first, end - first);
            continue;
        }
        // Insertion sort: stable, so equal positions stay in polygon order,
        // and quick for the few corners a vertex usually has.
        for (int32_t i = first + 1; i < end; ++i) {
            int32_t pos = positionOf[i], poly = polygonOf[i];
            int32_t j = i;
            for (; j > first && positionOf[j - 1] > pos; --j) {
                positionOf[j] = positionOf[j - 1];
                polygonOf[j] = polygonOf[j - 1];
            }
            positionOf[j] = pos;
            polygonOf[j] = poly;
        }
    }
}

namespace {

// Unit normals that sum to nothing (a surface folded flat onto itself) give
// no direction to shade by.
bool cancels(const Vec3& sum, int32_t count)
{
    return sum.length() < 1e-6 * count;
}

// Vertices of more corners than this compare normals through cubes.
const int32_t kComparedAll = 64;

}  // namespace

// The corners first .. end - 1 of one vertex of very many, grouped as the
// walk over them groups them: each corner not yet used starts a normal that
// every later unused corner whose polygon normal reaches the threshold with
// the starting one joins, summed in corner order. Only the cubes near the
// starting normal are looked at (all corners when it is not of unit length,
// and the corners of other normals always). False, with nothing done, when
// the threshold leaves no cubes.
bool PolyMesh::smoothManyCorners(int32_t first, int32_t end, const GrowArray<Vec3>& faceNormals, double threshold,
                                 const CornersByVertex& corners)
{
    NormalCells& cells = normalCells();
    if (!cells.reset(threshold, false))
        return false;
    const int32_t* polygonOf = corners.polygon.data;
    const int32_t* positionOf = corners.position.data;
    GrowArray<uint8_t>& used = smoothingScratch().used;
    // A normal without length (or not a number) reaches no positive
    // threshold with any other.
    auto reachesNone = [threshold](const Vec3& n) {
        return threshold > 0.0 && (n == Vec3::zero() || std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
    };
    std::vector<int32_t> others;  // corners of another normal that may still join
    for (int32_t c = first; c < end; ++c) {
        const Vec3& n = faceNormals[polygonOf[c]];
        if (NormalCells::isUnit(n))
            cells.add(n, c);
        else if (!reachesNone(n))
            others.push_back(c);
    }
    std::vector<int32_t> joined;
    for (int32_t f = first; f < end; ++f) {
        if (used[f - first])
            continue;
        used[f - first] = 1;
        const Vec3 startNormal = faceNormals[polygonOf[f]];
        joined.clear();
        auto consider = [&](int32_t l) {
            if (used[l - first] || faceNormals[polygonOf[l]].dot(startNormal) < threshold)
                return;
            // Compared as startNormal.dot(later) is: the product is the same.
            used[l - first] = 1;
            joined.push_back(l);
        };
        if (NormalCells::isUnit(startNormal)) {
            cells.forEachNear(startNormal, [&](std::vector<int32_t>& cell) {
                // Used corners leave the cube as it is walked.
                size_t kept = 0;
                for (int32_t l : cell) {
                    consider(l);
                    if (!used[l - first])
                        cell[kept++] = l;
                }
                cell.resize(kept);
            });
            for (int32_t l : others)
                consider(l);
        } else if (!reachesNone(startNormal)) {
            for (int32_t l = f + 1; l < end; ++l)
                consider(l);
        }
        std::sort(joined.begin(), joined.end());
        Vec3 sum = startNormal;
        const int32_t index = normals_.count;
        polygons_[polygonOf[f]].normalIndices[positionOf[f]] = index;
        for (int32_t l : joined) {
            sum = sum + faceNormals[polygonOf[l]];
            polygons_[polygonOf[l]].normalIndices[positionOf[l]] = index;
        }
        if (!cancels(sum, 1 + static_cast<int32_t>(joined.size()))) {
            normals_.append(normalizeVec3(sum));
            continue;
        }
        // The group folds back on itself: each corner keeps its own polygon's normal.
        normals_.append(startNormal);
        for (int32_t l : joined)
            polygons_[polygonOf[l]].normalIndices[positionOf[l]] = normals_.append(faceNormals[polygonOf[l]]);
    }
    return true;
}

int PolyMesh::smoothNormals(double creaseAngle, bool smoothAll)
{
    double threshold = creaseThreshold(creaseAngle);
    for (MeshPolygon& p : polygons_) {
        if (!p.normalIndices)
            p.normalIndices = carveIndices(p.cornerCount);
        for (int32_t k = 0; k < p.cornerCount; ++k)
            p.normalIndices[k] = -1;
    }
    const GrowArray<Vec3>& faceNormals = unitPolygonNormals();
    if (smoothAll)
        return smoothAllNormals(faceNormals);

    CornersByVertex& corners = cornerScratch();
    groupCornersByVertex(corners);
    const int32_t* polygonOf = corners.polygon.data;
    const int32_t* positionOf = corners.position.data;
    normals_.count = 0;

    GrowArray<uint8_t>& used = smoothingScratch().used;
    for (int32_t v = 0; v < vertices_.count; ++v) {
        const int32_t first = corners.start[v], end = corners.start[v + 1];
        used.setCount(end - first);
        std::fill(used.begin(), used.end(), 0);
        if (end - first > kComparedAll && smoothManyCorners(first, end, faceNormals, threshold, corners))
            continue;
        for (int32_t f = first; f < end; ++f) {
            if (used[f - first])
                continue;
            const Vec3 startNormal = faceNormals[polygonOf[f]];
            Vec3 sum = startNormal;
            const int32_t index = normals_.count;
            polygons_[polygonOf[f]].normalIndices[positionOf[f]] = index;
            // A polygon without a normal (its corners on one line) draws no
            // later corner to it while the threshold is above 0.
            const bool drawsNone = threshold > 0.0 && startNormal == Vec3::zero();
            int32_t members = 1;
            for (int32_t l = f + 1; l < end && !drawsNone; ++l) {
                if (used[l - first])
                    continue;
                const Vec3& laterNormal = faceNormals[polygonOf[l]];
                if (startNormal.dot(laterNormal) >= threshold) {
                    sum = sum + laterNormal;
                    polygons_[polygonOf[l]].normalIndices[positionOf[l]] = index;
                    used[l - first] = 1;
                    ++members;
                }
            }
            if (!cancels(sum, members)) {
                normals_.append(normalizeVec3(sum));
                continue;
            }
            // The group folds back on itself: each corner keeps its own polygon's normal.
            normals_.append(startNormal);
            for (int32_t l = f + 1; l < end; ++l) {
                int32_t& at = polygons_[polygonOf[l]].normalIndices[positionOf[l]];
                if (at == index)
                    at = normals_.append(faceNormals[polygonOf[l]]);
            }
        }
    }

    // Corners at a vertex outside the vertices get their polygon's normal.
    for (int32_t i = 0; i < polygons_.count; ++i) {
        MeshPolygon& p = polygons_[i];
        for (int32_t k = 0; k < p.cornerCount; ++k)
            if (p.normalIndices[k] < 0)
                p.normalIndices[k] = normals_.append(faceNormals[i]);
    }
    return 0;
}

// One normal per vertex that has corners, in vertex order: the normalised sum
// of the unit normals of every polygon at it. No corner grouping is needed.
int PolyMesh::smoothAllNormals(const GrowArray<Vec3>& faceNormals)
{
    GrowArray<Vec3>& sums = smoothingScratch().vertexSums;
    sums.setCount(vertices_.count);
    std::fill(sums.begin(), sums.end(), Vec3::zero());
    // First the number of corners at each vertex, then its normal's index.
    GrowArray<int32_t>& index = smoothingScratch().parent;
    index.setCount(vertices_.count);
    std::fill(index.begin(), index.end(), 0);
    for (int32_t i = 0; i < polygons_.count; ++i) {
        const MeshPolygon& p = polygons_[i];
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const int32_t v = p.vertexIndices[k];
            if (v >= 0 && v < vertices_.count) {
                sums[v] = sums[v] + faceNormals[i];
                ++index[v];
            }
        }
    }
    normals_.count = 0;
    for (int32_t v = 0; v < vertices_.count; ++v)
        if (index[v] > 0)
            index[v] = cancels(sums[v], index[v]) ? -1 : normals_.append(normalizeVec3(sums[v]));
    // Corners at a vertex outside the vertices, or at one where the surface
    // folds back on itself, get their polygon's normal.
    for (int32_t i = 0; i < polygons_.count; ++i) {
        MeshPolygon& p = polygons_[i];
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const int32_t v = p.vertexIndices[k];
            const int32_t at = v >= 0 && v < vertices_.count ? index[v] : -1;
            p.normalIndices[k] = at >= 0 ? at : normals_.append(faceNormals[i]);
        }
    }
    return 0;
}

namespace {

// Unions the sets of polygons whose normals reach the threshold with each
// other, among the distinct polygons at one vertex of very many. Polygons of
// bit-identical normals are one class: all pairs within a class compare
// alike, and so do all pairs across two classes. Classes of unit normals are
// compared through cubes of normal space; the others with every class.
template <class Root>
void joinManyAtVertex(const int32_t* list, int32_t count, const GrowArray<Vec3>& normals, double threshold,
                      GrowArray<int32_t>& parent, Root root)
{
    if (std::isnan(threshold))
        return;  // no comparison reaches it
    auto join = [&](int32_t a, int32_t b) {
        a = root(a);
        b = root(b);
        if (a < b)
            parent[b] = a;
        else if (b < a)
            parent[a] = b;
    };
    auto bits = [&](int32_t polygon) {
        const Vec3& n = normals[polygon];
        uint64_t b[3];
        std::memcpy(&b[0], &n.x, 8);
        std::memcpy(&b[1], &n.y, 8);
        std::memcpy(&b[2], &n.z, 8);
        return std::make_tuple(b[0], b[1], b[2]);
    };
    std::vector<int32_t> order(list, list + count);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return bits(a) < bits(b); });
    // Class c holds order[start[c]] .. order[start[c + 1] - 1].
    std::vector<int32_t> start;
    for (int32_t i = 0; i < count; ++i)
        if (i == 0 || bits(order[size_t(i)]) != bits(order[size_t(i - 1)]))
            start.push_back(i);
    const int32_t classes = int32_t(start.size());
    start.push_back(count);
    // A class is tied once all its polygons are in one set.
    std::vector<uint8_t> tied(size_t(classes), 0);
    auto tie = [&](int32_t c) {
        if (tied[size_t(c)])
            return;
        tied[size_t(c)] = 1;
        for (int32_t i = start[size_t(c)] + 1; i < start[size_t(c) + 1]; ++i)
            join(order[size_t(start[size_t(c)])], order[size_t(i)]);
    };
    auto first = [&](int32_t c) { return order[size_t(start[size_t(c)])]; };
    auto normalOf = [&](int32_t c) -> const Vec3& { return normals[first(c)]; };
    // Joined already: only tied classes share a set with another.
    auto together = [&](int32_t c, int32_t d) { return root(first(c)) == root(first(d)); };
    auto compare = [&](int32_t c, int32_t d) {
        if (together(c, d) || normalOf(c).dot(normalOf(d)) < threshold)
            return false;
        tie(c);
        tie(d);
        join(first(c), first(d));
        return true;
    };

    std::vector<int32_t> others;
    for (int32_t c = 0; c < classes; ++c) {
        if (normalOf(c).dot(normalOf(c)) >= threshold)
            tie(c);
        if (!NormalCells::isUnit(normalOf(c)))
            others.push_back(c);
    }
    NormalCells& cells = normalCells();
    const bool wholeCubes = cells.reset(threshold, true);
    if (!wholeCubes && !cells.reset(threshold, false)) {
        for (int32_t c = 0; c < classes; ++c)
            for (int32_t d = c + 1; d < classes; ++d)
                compare(c, d);
        return;
    }
    for (int32_t c = 0; c < classes; ++c)
        if (NormalCells::isUnit(normalOf(c)))
            cells.add(normalOf(c), c);
    cells.forEachPair([&](const std::vector<int32_t>& mine, const std::vector<int32_t>* near) {
        if (!near) {
            // Every two normals of one whole cube reach the threshold.
            for (size_t i = 1; i < mine.size(); ++i) {
                if (wholeCubes) {
                    tie(mine[0]);
                    tie(mine[i]);
                    join(first(mine[0]), first(mine[i]));
                } else {
                    for (size_t j = 0; j < i; ++j)
                        compare(mine[j], mine[i]);
                }
            }
            return;
        }
        // Whole cubes each end up one set: once two of their polygons are
        // together, nothing more between them can change a set.
        if (wholeCubes && together(mine[0], (*near)[0]))
            return;
        for (int32_t c : mine)
            for (int32_t d : *near)
                if (compare(c, d) && wholeCubes)
                    return;
    });
    for (int32_t c : others)
        for (int32_t d = 0; d < classes; ++d)
            if (d != c)
                compare(c, d);
}

}  // namespace

void PolyMesh::assignSmoothingGroups(double creaseAngle)
{
    double threshold = creaseThreshold(creaseAngle);
    const GrowArray<Vec3>& faceNormals = unitPolygonNormals();
    GrowArray<int32_t>& parent = smoothingScratch().parent;
    parent.setCount(polygons_.count);
    for (int32_t i = 0; i < polygons_.count; ++i) {
        parent[i] = i;
        polygons_[i].smoothingGroup = -1;
    }
    auto root = [&parent](int32_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];  // halving the path keeps every root
            i = parent[i];
        }
        return i;
    };

    CornersByVertex& corners = cornerScratch();
    groupCornersByVertex(corners);
    const int32_t* polygonOf = corners.polygon.data;
    // Each polygon at a vertex is paired once, however many of its corners
    // meet there (one polygon, one normal): a polygon that meets a vertex
    // many times does not cost the square of its corners. The few corners
    // of an ordinary vertex are paired as they are; the many polygons of a
    // fan's tip through cubes of normal space.
    const int32_t kPairedAsListed = 16;
    const int32_t kPairedAll = 64;
    GrowArray<int32_t>& listedAt = smoothingScratch().listedAt;
    listedAt.count = 0;
    GrowArray<int32_t>& at = smoothingScratch().polygonsAt;
    for (int32_t v = 0; v < vertices_.count; ++v) {
        const int32_t first = corners.start[v], end = corners.start[v + 1];
        const int32_t* list = polygonOf + first;
        int32_t count = end - first;
        if (count > kPairedAsListed) {
            if (listedAt.count != polygons_.count) {
                listedAt.setCount(polygons_.count);
                std::fill(listedAt.begin(), listedAt.end(), -1);
            }
            at.count = 0;
            for (int32_t c = first; c < end; ++c)
                if (listedAt[polygonOf[c]] != v) {
                    listedAt[polygonOf[c]] = v;
                    at.append(polygonOf[c]);
                }
            list = at.data;
            count = at.count;
        }
        if (count > kPairedAll) {
            joinManyAtVertex(list, count, faceNormals, threshold, parent, root);
            continue;
        }
        for (int32_t f = 0; f < count; ++f) {
            const Vec3& firstNormal = faceNormals[list[f]];
            for (int32_t l = f + 1; l < count; ++l) {
                if (firstNormal.dot(faceNormals[list[l]]) < threshold)
                    continue;
                int32_t a = root(list[f]);
                int32_t b = root(list[l]);
                if (a < b)
                    parent[b] = a;
                else if (b < a)
                    parent[a] = b;
            }
        }
    }
    for (int32_t i = 0; i < polygons_.count; ++i)
        polygons_[i].smoothingGroup = root(i);
}

double PolyMesh::centroidDistance(const MeshPolygon& p, const Vec3& eye, const Matrix4& m) const
{
    if (p.cornerCount <= 0)
        return 0.0;
    Vec3 sum(0.0, 0.0, 0.0);
    for (int32_t k = 0; k < p.cornerCount; ++k)
        sum = sum + vertexOrOrigin(p.vertexIndices[k]);
    Vec3 centroid = m.transformPoint(sum.scaledBy(1.0 / p.cornerCount));
    return (centroid - eye).length();
}

namespace {

// Farther first; a NaN depth sorts last, so that the order stays a strict weak one.
inline bool fartherThan(double a, double b)
{
    auto key = [](double d) { return std::isnan(d) ? -std::numeric_limits<double>::infinity() : d; };
    return key(a) > key(b);
}

}  // namespace

void PolyMesh::sortPolygonsByDepth(const Vec3& eye, const Matrix4& m)
{
    for (MeshPolygon& p : polygons_)
        p.depth = centroidDistance(p, eye, m);
    std::stable_sort(polygons_.begin(), polygons_.end(),
                     [](const MeshPolygon& a, const MeshPolygon& b) { return fartherThan(a.depth, b.depth); });
}

void PolyMesh::depthOrder(const Vec3& eye, const Matrix4& m, GrowArray<int32_t>& order) const
{
    std::vector<double> depths(size_t(polygons_.count));
    order.setCount(polygons_.count);
    for (int32_t i = 0; i < polygons_.count; ++i) {
        depths[size_t(i)] = centroidDistance(polygons_[i], eye, m);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&depths](int32_t a, int32_t b) { return fartherThan(depths[size_t(a)], depths[size_t(b)]); });
}
