#pragma once
// Small helpers shared by the region tests: building shapes from point lists,
// walking their loops, signed areas, and catching what the kernel prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/poly_shape2.h"
#include "tests/support/diagnostics_capture.h"

using Loop = std::vector<Vec2>;

inline GrowArray<Vec2> toArray(const Loop& points)
{
    GrowArray<Vec2> a(0, 20);
    for (const Vec2& p : points)
        a.append(p);
    return a;
}

inline void addLoop(PolyShape2& shape, const Loop& points)
{
    GrowArray<Vec2> a = toArray(points);
    shape.addLoop(a, a);
}

inline PolyShape2 makeShape(const std::vector<Loop>& loops)
{
    PolyShape2 shape;
    for (const Loop& l : loops)
        addLoop(shape, l);
    return shape;
}

inline Loop rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

inline double signedArea(const Loop& l)
{
    double a = 0.0;
    for (size_t i = 0; i < l.size(); ++i) {
        const Vec2& p = l[i];
        const Vec2& q = l[(i + 1) % l.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
}

inline double perimeter(const Loop& l)
{
    double s = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
        s += vec2Length(l[(i + 1) % l.size()] - l[i]);
    return s;
}

// The live loops of a shape, each as its points from its lowest entry. closed
// is false when any walk ends without returning to its start.
inline std::vector<Loop> liveLoops(const PolyShape2& s, bool* closed = nullptr)
{
    std::vector<Loop> loops;
    std::vector<char> seen(s.prec.count, 0);
    if (closed)
        *closed = true;
    for (int32_t i = 0; i < s.prec.count; ++i) {
        if (seen[i] || !s.isLive(i))
            continue;
        Loop l;
        int32_t cur = i;
        while (cur >= 0 && !seen[cur]) {
            seen[cur] = 1;
            l.push_back(s.vertexOf(cur));
            cur = s.liveNext(cur);
        }
        if (closed && cur != i)
            *closed = false;
        loops.push_back(l);
    }
    return loops;
}

inline double regionArea(const PolyShape2& s)
{
    double a = 0.0;
    for (const Loop& l : liveLoops(s))
        a += signedArea(l);
    return a;
}

inline Loop piecePoints(const PolyShape2& s, const GrowArray<int32_t>& piece)
{
    Loop l;
    for (int32_t v : piece)
        l.push_back(s.vertices[v]);
    return l;
}

// What the engine's diagnostic channel prints while f runs.
template <class F>
std::string captured(F f)
{
    captureDiagnostics();
    f();
    return capturedDiagnostics();
}
