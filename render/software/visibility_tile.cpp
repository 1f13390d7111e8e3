/*
 * Turns one tile's binned triangles into depth-sorted fragment lists, one list per subpixel, and
 * then gathers a pixel's lists into linked groups for the shading side. render must run first: it
 * sizes the cell table, prepares the line edges for a triangle and scan-converts it, so that
 * fragmentsAt has lists to read. Rasterising and list insertion share the cell table and a pool of
 * fragment blocks borrowed from the renderer, and the destructor hands both back. Coordinates are
 * absolute subpixels with inclusive bounds, so cell indexing subtracts the tile's corner.
 */
#include "render/software/visibility_tile.h"

#include "foundation/allocate.h"
#include "scene/camera.h"

#include <cmath>
#include <limits>

namespace {

// The square of the largest grid that TileRenderer::check accepts, 5 x 5. It sizes the stack
// arrays in fragmentsAt and groupFragments, so a larger grid limit needs a larger value here.
constexpr int32_t kMaxGridCells = 25;  // subpixels of one pixel at the largest grid
// Geometry comes through single-precision constants (the warp's pi): depths hold a float's precision.
constexpr double kDepthRounding = std::numeric_limits<float>::epsilon();

// floor(v) brought into lo ... hi before the conversion; a value that is not
// a number gives fallback.
int32_t floorWithin(double v, int32_t lo, int32_t hi, int32_t fallback)
{
    // Only a NaN differs from itself. It would pass both range tests below and reach an integer
    // conversion that has no defined result.
    if (v != v)
        return fallback;
    if (v < double(lo))
        return lo;
    if (v > double(hi))
        return hi;
    return int32_t(std::floor(v));
}

}  // namespace

void* VisibilityTile::operator new(size_t size) { return allocateOrThrow(size); }
void VisibilityTile::operator delete(void* block) { freeBlock(block); }

// The subpixel bounds are inclusive; the pixel bounds follow by division. With grid 3, x1 = 299
// ends in pixel column 99, and x1 = 300 adds column 100 with a single subpixel column.
VisibilityTile::VisibilityTile(TileRenderer* renderer, int32_t x0_, int32_t x1_, int32_t y0_, int32_t y1_,
                               int32_t grid_)
    : firstColumn(x0_ / grid_), lastColumn(x1_ / grid_), firstRow(y0_ / grid_), lastRow(y1_ / grid_), x0(x0_),
      x1(x1_), y0(y0_), y1(y1_), grid(grid_), renderer_(renderer)
{
    const CameraBase* camera = renderer->camera();
    perspective_ = renderer->isPerspective();
    // Without a camera both clips are 0, and a far clip of 0 switches the depth test off in
    // rasterizeTriangle and insertFragment.
    nearClip_ = camera ? renderer->nearClip() : 0.0;
    farClip_ = camera ? renderer->farClip() : 0.0;
}

VisibilityTile::~VisibilityTile()
{
    // The renderer must outlive its tiles, because the storage goes back to it here.
    renderer_->returnFragmentBlocks(blocks_);
    renderer_->returnCells(cells_);
}

void VisibilityTile::takeBlock()
{
    Fragment* block = renderer_->takeFragmentBlock();
    // Until the append succeeds only this function holds the block, so a failed append has to free
    // it before passing the error on.
    try {
        blocks_.append(block);
    } catch (...) {
        freeBlock(block);
        throw;
    }
    nextFragment_ = block;
    fragmentsLeft_ = kFragmentsPerBlock;
}

// Takes absolute subpixel coordinates. For x0 = 300, x1 = 599, y0 = 0, the subpixel (302, 2) is
// cell 2 * 300 + 2 = 602. Null means an empty cell, a position outside the tile or a tile not yet
// rendered.
Fragment* VisibilityTile::cellAt(int32_t column, int32_t row) const
{
    if (column < x0 || column > x1 || row < y0 || row > y1 || cells_.count == 0)
        return nullptr;
    return cells_[(row - y0) * (x1 - x0 + 1) + (column - x0)];
}

void VisibilityTile::render()
{
    const int32_t columns = x1 - x0 + 1, rows = y1 - y0 + 1;
    renderer_->takeCells(cells_);
    cells_.setCount(columns * rows);
    // The storage may come from a released tile, and a null cell is what marks an empty list.
    for (int32_t i = 0; i < cells_.count; ++i)
        cells_[i] = nullptr;
    spans_.setCount(rows);
    LineEdgeList& lines = renderer_->lineEdges();
    for (int32_t i = 0; i < triangles.count; ++i) {
        // Must come directly before the same triangle is rasterised: covers answers from the state
        // prepared here.
        lines.prepare(*renderer_, triangles[i]);
        rasterizeTriangle(i);
    }
}

// Finds for each row where the edges cross the row's centre line, keeps the smallest and largest
// crossing, and fills the subpixels whose centres lie between them.
void VisibilityTile::rasterizeTriangle(int32_t i)
{
    const BinnedTriangle& t = triangles[i];
    // Row r is taken when its centre r + 0.5 lies above yMin and not above yMax: 2.3 to 5.6 gives
    // rows 2 to 5. The half-open rule keeps a centre exactly on a boundary between two triangles
    // from being drawn twice. Clamping one past the tile, and the NaN fallbacks, make r0 > r1 when
    // nothing is hit.
    const int32_t r0 = floorWithin(t.yMin + 0.5, y0, y1 + 1, y1 + 1);
    const int32_t r1 = floorWithin(t.yMax - 0.5, y0 - 1, y1, y0 - 1);
    if (r0 > r1)
        return;
    // An inverted span marks a row no edge has crossed; the fill loop skips it.
    for (int32_t r = r0; r <= r1; ++r)
        spans_[r - y0] = Span{1e20, -1e20};

    static const int32_t kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : kEdges) {
        int32_t low = e[0], high = e[1];
        if (t.y[high] < t.y[low]) {
            low = e[1];
            high = e[0];
        }
        // A horizontal edge would divide by zero below, and the other two edges already supply its
        // end points.
        if (t.y[low] == t.y[high])
            continue;
        const double slope = (t.x[high] - t.x[low]) / (t.y[high] - t.y[low]);
        const double intercept = t.x[low] - slope * t.y[low];
        // The same centre rule as for the whole triangle, clamped to r0 ... r1 so that the span
        // index stays within the rows reset above.
        const int32_t from = floorWithin(t.y[low] + 0.5, r0, r1 + 1, r1 + 1);
        const int32_t to = floorWithin(t.y[high] - 0.5, r0 - 1, r1, r0 - 1);
        for (int32_t r = from; r <= to; ++r) {
            const double x = (r + 0.5) * slope + intercept;
            Span& s = spans_[r - y0];
            if (x < s.min)
                s.min = x;
            if (x > s.max)
                s.max = x;
        }
    }

    const LineEdgeList& lines = renderer_->lineEdges();
    const bool lineStyle = lines.wireframe || lines.hiddenLine;
    Fragment surface;
    surface.id = i;
    surface.opaque = (t.flags & BinnedTriangle::kOpaque) ? 1 : 0;
    surface.faded = (t.flags & BinnedTriangle::kFaded) ? 1 : 0;
    surface.objectIndex = t.objectIndex;
    surface.rounding = 0.0f;
    surface.next = nullptr;
    Fragment fill = surface;
    // A fill id is negative, so setWeights leaves its weights at zero. Triangle 0 becomes -2 and
    // triangle 5 becomes -7, which keeps -1 free for no fill.
    fill.id = lines.fill ? -i - 2 : -1;
    // Opaque and unfaded, so the area between the lines of a hidden-line triangle hides what lies
    // behind it.
    fill.opaque = 1;
    fill.faded = 0;

    const double a = t.depthPlane[0], b = t.depthPlane[1], c = t.depthPlane[2];
    // The rounding of a x + b y + c follows its largest terms.
    const double roundingA = kDepthRounding * std::fabs(a), roundingB = kDepthRounding * std::fabs(b),
                 roundingC = kDepthRounding * std::fabs(c);
    // Without a far clip no depth is refused.
    const double nearest = farClip_ > 0.0 ? nearClip_ : -HUGE_VAL;
    const double farthest = farClip_ > 0.0 ? farClip_ : HUGE_VAL;
    const int32_t columns = x1 - x0 + 1;
    // The block being filled, kept in locals through the loop.
    Fragment* next = nextFragment_;
    int32_t left = fragmentsLeft_;
    for (int32_t r = r0; r <= r1; ++r) {
        const Span& s = spans_[r - y0];
        if (!(s.min <= s.max))
            continue;
        // The row rule applied to columns: a span from 4.5 to 7.5 fills columns 5 to 7.
        const int32_t c0 = floorWithin(s.min + 0.5, x0, x1 + 1, x1 + 1);
        const int32_t c1 = floorWithin(s.max - 0.5, x0 - 1, x1, x0 - 1);
        const double rowValue = b * (r + 0.5) + c;
        const double rowRounding = roundingB * (r + 0.5) + roundingC;
        // Shifted back by x0 so that the absolute column can index the row directly.
        Fragment** row = cells_.data + (r - y0) * columns - x0;
        for (int32_t col = c0; col <= c1; ++col) {
            const double value = a * (col + 0.5) + rowValue;
            double depth = value;
            if (perspective_) {
                // A zero 1 / depth is a point infinitely far away; without a far clip the
                // resulting infinity would pass the depth test.
                if (value == 0.0)
                    continue;
                depth = 1.0 / value;
            }
            if (depth < nearest || depth > farthest)
                continue;
            const float rounding = float(roundingA * (col + 0.5) + rowRounding);
            const Fragment* f = &surface;
            if (lineStyle && !lines.covers(col + 0.5, r + 0.5)) {
                if (!lines.hiddenLine)
                    continue;
                f = &fill;
            }
            Fragment*& head = row[col];
            // An empty cell needs no sorting, so the fragment is written straight from the block.
            // Its depth range has already been tested.
            if (!head) {
                if (left == 0) {
                    takeBlock();
                    next = nextFragment_;
                    left = fragmentsLeft_;
                }
                --left;
                Fragment* n = next++;
                *n = *f;
                n->depth = depth;
                n->rounding = rounding;
                head = n;
            } else {
                // The insertion may draw fragments from the same block, so the locals are written
                // back before it and read again after it. Otherwise one slot could be given out
                // twice.
                nextFragment_ = next;
                fragmentsLeft_ = left;
                Fragment placed = *f;
                placed.depth = depth;
                placed.rounding = rounding;
                insertFragment(col, r, placed);
                next = nextFragment_;
                left = fragmentsLeft_;
            }
        }
    }
    nextFragment_ = next;
    fragmentsLeft_ = left;
}

// Keeps the object's first fragment in the list, which is its front-most, and unlinks the later
// ones. Unlinked fragments stay in their block until the tile is released.
void VisibilityTile::sameObjectRule(int32_t objectIndex, Fragment*& head)
{
    Fragment** link = &head;
    bool seen = false;
    while (*link) {
        Fragment* f = *link;
        if (f->objectIndex == objectIndex) {
            if (seen) {
                *link = f->next;
                // The link stays where it is, because it now points to a fragment not yet
                // examined.
                continue;
            }
            seen = true;
        }
        link = &f->next;
    }
}

// The subpixel must lie inside the rendered tile, as the index is not checked here.
void VisibilityTile::insertFragment(int32_t column, int32_t row, const Fragment& f)
{
    if (farClip_ > 0.0 && (f.depth < nearClip_ || f.depth > farClip_))
        return;
    insertInto(cells_[(row - y0) * (x1 - x0 + 1) + (column - x0)], f);
}

// Depths closer than their combined rounding count as equal, so neither is nearer and the fragment
// inserted first stays in front. In perspective, a rounding of 1e-8 at depth 100 becomes 1e-4, so
// two such fragments must differ by more than 0.0002.
bool VisibilityTile::clearlyNearer(const Fragment& a, const Fragment& b) const
{
    // In perspective the plane gives 1 / depth, whose rounding the depth
    // carries times its square.
    const double ra = perspective_ ? a.rounding * a.depth * a.depth : a.rounding;
    const double rb = perspective_ ? b.rounding * b.depth * b.depth : b.rounding;
    return b.depth - a.depth > ra + rb;
}

// Places f before the first fragment it is clearly nearer than, or at the end. An unfaded f is
// dropped once a hiding fragment stands before its place; a faded f goes on past opaque ones.
void VisibilityTile::insertInto(Fragment*& head, const Fragment& f)
{
    if (!head) {
        Fragment* n = newFragment();
        *n = f;
        n->next = nullptr;
        head = n;
        return;
    }
    // In front of the fragment at *link: an opaque, unfaded fragment ends the
    // list there; a faded opaque one keeps only its object's front-most surface.
    auto insertBefore = [&](Fragment** link) {
        Fragment* n = newFragment();
        *n = f;
        if (f.opaque && !f.faded) {
            n->next = nullptr;
            *link = n;
            return;
        }
        n->next = *link;
        *link = n;
        if (f.opaque)
            sameObjectRule(f.objectIndex, head);
    };
    if (clearlyNearer(f, *head)) {
        insertBefore(&head);
        return;
    }
    if (head->opaque && !head->faded && !f.faded)
        return;
    Fragment** link = &head->next;
    while (*link) {
        Fragment* g = *link;
        if (clearlyNearer(f, *g)) {
            insertBefore(link);
            return;
        }
        // Stricter than the test on the head: here a faded opaque fragment stops an unfaded f too.
        if (g->opaque && !f.faded)
            return;
        link = &g->next;
    }
    Fragment* n = newFragment();
    *n = f;
    n->next = nullptr;
    *link = n;
    // If the object already has a nearer fragment in the list, the one just appended is unlinked
    // again.
    if (f.faded)
        sameObjectRule(f.objectIndex, head);
}

// Returns the pixel's first group, or null for an empty pixel. The groups are rebuilt on each
// call, so the result must be used before the next one.
const FragmentGroup* VisibilityTile::fragmentsAt(int32_t pixelColumn, int32_t pixelRow)
{
    if (cells_.count == 0)
        return nullptr;
    const int32_t cells = grid * grid;
    const int32_t ox = pixelColumn * grid, oy = pixelRow * grid;
    // The pixel's subpixels that lie in the tile (all of them but at a
    // fractional last column or row).
    const int32_t j0 = x0 > ox ? x0 - ox : 0, j1 = x1 - ox < grid - 1 ? x1 - ox : grid - 1;
    const int32_t k0 = y0 > oy ? y0 - oy : 0, k1 = y1 - oy < grid - 1 ? y1 - oy : grid - 1;
    Fragment* heads[kMaxGridCells];
    // Empty subpixels and those outside the tile are not written below, yet groupFragments reads
    // the full grid.
    for (int32_t n = 0; n < cells; ++n)
        heads[n] = nullptr;
    const int32_t columns = x1 - x0 + 1;
    // The caller goes along the row: the front fragments two pixels on are
    // fetched while this one is read.
    {
        const int32_t first = ox + 2 * grid, last = ox + 3 * grid - 1 < x1 ? ox + 3 * grid - 1 : x1;
        for (int32_t k = k0; k <= k1 && first <= last; ++k) {
            Fragment* const* row = cells_.data + (oy + k - y0) * columns;
            for (int32_t column = first; column <= last; ++column)
                __builtin_prefetch(row[column - x0]);
        }
    }
    // While every list holds one fragment of one id, the pixel is one group.
    bool any = false, single = true;
    int32_t id = 0, count = 0, columnSum = 0, rowSum = 0;
    for (int32_t k = k0; k <= k1; ++k) {
        Fragment* const* row = cells_.data + (oy + k - y0) * columns;
        for (int32_t j = j0; j <= j1; ++j) {
            Fragment* list = row[ox + j - x0];
            if (!list)
                continue;
            heads[k * grid + j] = list;
            if (!any) {
                id = list->id;
                any = true;
            }
            if (list->next) {
                single = false;
                // Lists are read up to their 257th fragment; the cut stays.
                Fragment* f = list;
                for (int32_t length = 1; f->next && length < kMaxListLength; ++length)
                    f = f->next;
                if (f->next)
                    f->next = nullptr;
            }
            single = single && list->id == id;
            ++count;
            columnSum += j;
            rowSum += k;
        }
    }
    groups_.count = 0;
    if (!any)
        return nullptr;
    if (!single)
        return group(groupFragments(ox, oy, heads));
    FragmentGroup& g = groups_[groups_.append(FragmentGroup{})];
    g.id = id;
    // Measured against the whole pixel, so 6 of 9 subpixels give 0.667 and a pixel cut by the
    // picture's edge stays below 1.
    g.coverage = double(count) / double(cells);
    g.next = -1;
    g.behind = -1;
    // The mean of the covered subpixel centres. It lies inside the triangle even where the pixel's
    // own middle does not.
    setWeights(g, ox, oy, ox + double(columnSum) / count + 0.5, oy + double(rowSum) / count + 0.5);
    return &g;
}

void VisibilityTile::setWeights(FragmentGroup& g, int32_t originX, int32_t originY, double cx, double cy) const
{
    g.u = g.v = 0.0;
    for (int32_t c = 0; c < 4; ++c)
        g.cornerU[c] = g.cornerV[c] = 0.0;
    if (g.id < 0 || g.id >= triangles.count)
        return;
    const BinnedTriangle& t = triangles[g.id];
    auto weights = [&](double x, double y, double& u, double& v) {
        const double p1 = t.bary0[0] * x + t.bary0[1] * y + t.bary0[2];
        const double p2 = t.bary1[0] * x + t.bary1[1] * y + t.bary1[2];
        // In perspective the planes hold weight / depth, so dividing by 1 / depth restores the
        // weight: at depth 4 a weight of 0.5 is stored as 0.125, and 0.125 / 0.25 = 0.5.
        const double w = perspective_ ? t.depthPlane[0] * x + t.depthPlane[1] * y + t.depthPlane[2] : 0.0;
        if (w != 0.0) {
            u = p1 / w;
            v = p2 / w;
        } else {
            u = p1;
            v = p2;
        }
    };
    weights(cx, cy, g.u, g.v);
    const double x = originX, y = originY, side = grid;
    // Lower left, upper left, upper right, lower right. Corners may lie outside the triangle, so
    // these weights can leave 0 ... 1.
    const double corners[4][2] = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    for (int32_t c = 0; c < 4; ++c)
        weights(corners[c][0], corners[c][1], g.cornerU[c], g.cornerV[c]);
}

// Groups the subpixels whose front fragment has the id of the first non-empty one, then recurses
// twice: next covers the subpixels with other ids, behind covers what follows the grouped
// fragments. With fronts A, A, B, B the group is A, next starts at B, and behind starts from the
// fragments after the two As. Returns the group's index, or -1 when all lists are empty. The
// recursion ends because each call passes on fewer fragments.
int32_t VisibilityTile::groupFragments(int32_t originX, int32_t originY, Fragment* const* heads)
{
    const int32_t cells = grid * grid;
    int32_t id = 0;
    bool any = false;
    for (int32_t s = 0; s < cells && !any; ++s)
        if (heads[s]) {
            id = heads[s]->id;
            any = true;
        }
    if (!any)
        return -1;

    Fragment* behind[kMaxGridCells];
    Fragment* others[kMaxGridCells];
    bool anyOther = false, anyBehind = false;
    int32_t count = 0, columnSum = 0, rowSum = 0;
    for (int32_t k = 0, s = 0; k < grid; ++k)
        for (int32_t j = 0; j < grid; ++j, ++s) {
            Fragment* h = heads[s];
            behind[s] = nullptr;
            others[s] = nullptr;
            if (!h)
                continue;
            if (h->id == id) {
                ++count;
                columnSum += j;
                rowSum += k;
                behind[s] = h->next;
                anyBehind = anyBehind || h->next;
            } else {
                others[s] = h;
                anyOther = true;
            }
        }

    const int32_t index = groups_.append(FragmentGroup{});
    FragmentGroup& g = groups_[index];
    g.id = id;
    g.coverage = double(count) / double(cells);
    g.next = -1;
    g.behind = -1;
    // The id came from one of these heads, so count is at least 1 here.
    setWeights(g, originX, originY, originX + double(columnSum) / count + 0.5, originY + double(rowSum) / count + 0.5);
    // The other subpixels first, then what lies behind; the array may grow,
    // so the group is found again by its index.
    const int32_t next = anyOther ? groupFragments(originX, originY, others) : -1;
    const int32_t back = anyBehind ? groupFragments(originX, originY, behind) : -1;
    groups_[index].next = next;
    groups_[index].behind = back;
    return index;
}
