/*
 * Moves and resizes points and rectangles held as integer edges. The move methods turn their
 * target into a distance for offset, which shifts opposite edges equally and so keeps the size.
 * The anchored sizing methods work on one axis at a time through setSpanAnchored. Edges are not
 * put in order, so a large inset can leave the right edge below the left.
 */
#include "ui/rect.h"

void qvPoint::set(int x, int y)
{
    xValue = x;
    yValue = y;
}

void qvPoint::offset(int dx, int dy)
{
    xValue += dx;
    yValue += dy;
}

void qvPoint::toPOINT(POINT* out) const
{
    out->x = x();
    out->y = y();
}

void qvPoint::fromPOINT(const POINT& p)
{
    xValue = p.x;
    yValue = p.y;
}

// Returns a copy, so changing the result does not affect this rectangle.
qvRect qvRect::assign(const qvRect& source)
{
    leftEdge = source.leftEdge;
    topEdge = source.topEdge;
    rightEdge = source.rightEdge;
    bottomEdge = source.bottomEdge;
    return *this;
}

namespace {

// One axis of a rectangle given a new size: anchor 0 keeps the low edge, 1 the
// high edge, 2 the centre (an odd size puts the extra pixel on the high side).
void setSpanAnchored(int& low, int& high, int size, int anchor)
{
    switch (anchor) {
    case 0: high = low + size; break;
    case 1: low = high - size; break;
    case 2: {
        int c = low + (high - low) / 2;
        low = c - size / 2;
        high = c + size / 2;
        // Both halves round down: size 5 around centre 10 gives 8 to 12, so high becomes 13.
        if (high - low < size)
            high += 1;
        break;
    }
    // Another anchor value leaves the span as it was.
    default: break;
    }
}

}  // namespace

void qvRect::setWidthAnchored(int w, int anchor)
{
    setSpanAnchored(leftEdge, rightEdge, w, anchor);
}

void qvRect::setHeightAnchored(int h, int anchor)
{
    setSpanAnchored(topEdge, bottomEdge, h, anchor);
}

void qvRect::moveTopTo(int y)
{
    offset(0, y - topEdge);
}

void qvRect::moveLeftTo(int x)
{
    offset(x - leftEdge, 0);
}

void qvRect::moveTo(int x, int y)
{
    offset(x - leftEdge, y - topEdge);
}

void qvRect::growHeight(int delta, int anchor)
{
    setHeightAnchored(height() + delta, anchor);
}

void qvRect::growWidth(int delta, int anchor)
{
    setWidthAnchored(width() + delta, anchor);
}

// Each edge moves, so the width shrinks by twice dx: 0 to 100 with dx = 10 becomes 10 to 90.
// Negative values enlarge.
void qvRect::inset(int dx, int dy)
{
    leftEdge += dx;
    rightEdge -= dx;
    topEdge += dy;
    bottomEdge -= dy;
}

void qvRect::moveCentreTo(int x, int y)
{
    moveCentreXTo(x);
    moveCentreYTo(y);
}

void qvRect::moveCentreXTo(int x)
{
    offset(x - centreX(), 0);
}

void qvRect::moveCentreYTo(int y)
{
    offset(0, y - centreY());
}

void qvRect::set(int l, int t, int r, int b)
{
    leftEdge = l;
    topEdge = t;
    rightEdge = r;
    bottomEdge = b;
}

void qvRect::setPositionSize(int x, int y, int w, int h)
{
    set(x, y, x + w, y + h);
}

void qvRect::moveToOrigin()
{
    offset(-leftEdge, -topEdge);
}

void qvRect::offset(int dx, int dy)
{
    leftEdge += dx;
    rightEdge += dx;
    topEdge += dy;
    bottomEdge += dy;
}

bool qvRect::contains(const qvPoint& p) const
{
    // The right and bottom edges count as inside, unlike in Win32's PtInRect.
    return leftEdge <= p.x() && p.x() <= rightEdge && topEdge <= p.y() && p.y() <= bottomEdge;
}

void qvRect::toRECT(RECT* out) const
{
    out->left = left();
    out->top = top();
    out->right = right();
    out->bottom = bottom();
}
