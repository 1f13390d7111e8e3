// Regions as lists of disjoint rectangles, and the region calls.
#include "platform/win/win_state.h"

#include <algorithm>
#include <cmath>

namespace winlayer {

// Right and bottom are exclusive, so equal edges are empty, and so are reversed ones.
bool rectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT intersectRects(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Without overlap the edges come out reversed; they are replaced by zeros.
    if (rectEmpty(r))
        r = RECT{0, 0, 0, 0};
    return r;
}

bool Region::contains(int x, int y) const
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

RECT Region::box() const
{
    if (rects.empty())
        return RECT{0, 0, 0, 0};
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void Region::setRect(const RECT& r)
{
    rects.clear();
    if (!rectEmpty(r))
        rects.push_back(r);
}

void Region::intersectRect(const RECT& clipRect)
{
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i = intersectRects(r, clipRect);
        if (!rectEmpty(i))
            out.push_back(i);
    }
    rects.swap(out);
}

// Each rectangle leaves up to four pieces: full-width strips above and below the cut, and side
// pieces only as high as the overlap, so no pieces share a pixel. Cutting (4,4)-(6,6) from
// (0,0)-(10,10) leaves (0,0)-(10,4), (0,6)-(10,10), (0,4)-(4,6) and (6,4)-(10,6).
void Region::subtractRect(const RECT& cut)
{
    if (rectEmpty(cut))
        return;
    std::vector<RECT> out;
    for (const RECT& a : rects) {
        RECT i = intersectRects(a, cut);
        if (rectEmpty(i)) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top)
            out.push_back(RECT{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom)
            out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left)
            out.push_back(RECT{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right)
            out.push_back(RECT{i.right, i.top, a.right, i.bottom});
    }
    rects.swap(out);
}

// Both lists are disjoint, so the overlaps of their pairs are disjoint too.
void Region::intersect(const Region& other)
{
    std::vector<RECT> out;
    for (const RECT& a : rects)
        for (const RECT& b : other.rects) {
            RECT i = intersectRects(a, b);
            if (!rectEmpty(i))
                out.push_back(i);
        }
    rects.swap(out);
}

// other must be a separate object, since subtractRect replaces the list that would be walked.
void Region::subtract(const Region& other)
{
    for (const RECT& b : other.rects)
        subtractRect(b);
}

void Region::unite(const Region& other)
{
    Region extra = other;
    // Only the part not yet covered is added, which keeps the list disjoint. Touching rectangles
    // are not merged.
    extra.subtract(*this);
    rects.insert(rects.end(), extra.rects.begin(), extra.rects.end());
}

void Region::offset(int dx, int dy)
{
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

int Region::complexity() const
{
    // Counts rectangles, not shape: one plain rectangle stored in two pieces is COMPLEXREGION.
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

HGDIOBJ addRegion(const Region& region)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Region;
    o->region = region;
    return addGdiObject(std::move(o));
}

GdiObject* regionObject(HRGN h)
{
    return gdi(h, GdiKind::Region);
}

}  // namespace

}  // namespace winlayer

using namespace winlayer;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    Region r;
    // The corners may come in either order.
    r.setRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return static_cast<HRGN>(addRegion(r));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    Region region;
    // Too few points still give a region object, an empty one.
    if (points == nullptr || count < 3)
        return static_cast<HRGN>(addRegion(region));
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
    }
    // Scan lines through pixel centres; a pixel is inside when its centre is.
    // Coordinates beyond GDI's range add nothing drawable.
    top = std::max(top, -(1 << 16));
    bottom = std::min(bottom, 1 << 16);
    std::vector<std::pair<double, int>> crossings;
    std::vector<RECT> row, previous;
    for (int y = top; y < bottom; ++y) {
        double cy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % count];
            // cy ends in .5, so no integer vertex lies on it. Horizontal edges have both ends on
            // one side and are skipped, which keeps the division below from dividing by zero.
            if ((a.y <= cy) == (b.y <= cy))
                continue;
            double x = a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            crossings.emplace_back(x, b.y > a.y ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        row.clear();
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            // The span runs from crossing i to i + 1. Two nested squares drawn in the same
            // direction give windings 1, 2, 1, so WINDING fills all three spans, while the
            // alternate mode fills the first and third and leaves a hole.
            bool in = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!in)
                continue;
            // Gives the first pixel whose centre is at or right of the crossing. Crossings at 2.5
            // and 5.2 give x0 = 2 and x1 = 5, the pixels 2, 3 and 4.
            int x0 = int(std::ceil(crossings[i].first - 0.5));
            int x1 = int(std::ceil(crossings[i + 1].first - 0.5));
            if (x1 > x0) {
                // Touching spans are joined, which keeps the row disjoint and lets equal rows
                // compare equal.
                if (!row.empty() && row.back().right >= x0)
                    row.back().right = std::max<LONG>(row.back().right, x1);
                else
                    row.push_back(RECT{x0, y, x1, y + 1});
            }
        }
        // Rows with the same spans as the row above extend its rectangles.
        bool same = row.size() == previous.size();
        for (size_t i = 0; same && i < row.size(); ++i)
            same = row[i].left == previous[i].left && row[i].right == previous[i].right;
        if (same && !row.empty()) {
            // The rectangles of the row above are the last ones in the list, since every non-empty
            // row either appended its own or extended those.
            for (size_t i = 0; i < row.size(); ++i)
                region.rects[region.rects.size() - row.size() + i].bottom = y + 1;
        } else {
            region.rects.insert(region.rects.end(), row.begin(), row.end());
        }
        previous.swap(row);
    }
    return static_cast<HRGN>(addRegion(region));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    GdiObject* d = regionObject(dest);
    GdiObject* ra = regionObject(a);
    GdiObject* rb = mode == RGN_COPY ? nullptr : regionObject(b);
    if (d == nullptr || ra == nullptr || (mode != RGN_COPY && rb == nullptr))
        return RGN_ERROR;
    // Works on a copy, so dest may be the same region as a or b.
    Region result = ra->region;
    switch (mode) {
    case RGN_AND: result.intersect(rb->region); break;
    case RGN_OR: result.unite(rb->region); break;
    case RGN_DIFF: result.subtract(rb->region); break;
    // Unites a without b and b without a, both taken from the unchanged sources.
    case RGN_XOR: {
        Region other = rb->region;
        other.subtract(ra->region);
        result.subtract(rb->region);
        result.unite(other);
        break;
    }
    case RGN_COPY: break;
    // An unknown mode leaves dest as it was.
    default: return RGN_ERROR;
    }
    d->region = result;
    return d->region.complexity();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    GdiObject* r = regionObject(region);
    return r != nullptr && r->region.contains(x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* out)
{
    GdiObject* r = regionObject(region);
    if (r == nullptr || out == nullptr)
        return RGN_ERROR;
    *out = r->region.box();
    return r->region.complexity();
}
