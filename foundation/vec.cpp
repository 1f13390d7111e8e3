/*
 * Holds the vector helpers that are not inline, and the allocation of box arrays.
 */
#include "foundation/vec.h"

#include "foundation/allocate.h"

#include <cmath>
#include <new>

Vec3 scaleVec3(double s, const Vec3& v) { return v.scaledBy(s); }

double vec2Length(const Vec2& v)
{
    double sum = v.x * v.x + v.y * v.y;
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}

Vec2 vec2Normalized(const Vec2& v)
{
    double len = vec2Length(v);
    return len == 0.0 ? v : Vec2(v.x / len, v.y / len);
}

Box3* Box3::newArray(int32_t n)
{
    // A count below 1 still allocates one box, to be released like any other.
    Box3* boxes = new (std::nothrow) Box3[n > 0 ? n : 1];
    if (!boxes)
        throwBadAllocation();
    return boxes;
}
