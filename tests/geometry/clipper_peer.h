#pragma once
// Clipper as the peer of the region union: loops scaled to integers, united
// with positive fill. For tests and benchmarks only.

#include <clipper.hpp>

#include <cmath>
#include <vector>

#include "foundation/vec.h"

namespace clipperpeer {

const double kScale = 1e6;

inline ClipperLib::Paths toPaths(const std::vector<std::vector<Vec2>>& loops)
{
    ClipperLib::Paths paths;
    for (const auto& l : loops) {
        ClipperLib::Path p;
        for (const Vec2& v : l)
            p.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(v.x * kScale)),
                                             ClipperLib::cInt(std::llround(v.y * kScale))));
        paths.push_back(p);
    }
    return paths;
}

inline ClipperLib::Paths unite(const ClipperLib::Paths& paths)
{
    ClipperLib::Clipper c;
    c.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftPositive, ClipperLib::pftPositive);
    return out;
}

inline double area(const ClipperLib::Paths& paths)
{
    double a = 0;
    for (const auto& p : paths)
        a += ClipperLib::Area(p);
    return a / (kScale * kScale);
}

}  // namespace clipperpeer
