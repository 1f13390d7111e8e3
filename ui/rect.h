/*
 * Holds a rectangle as four edges rather than as a position and a size, so width, height and
 * centre are worked out from the edges at each call and have no copy to fall out of step. A point
 * is just its two coordinates. Both start at zero, and the data members are public, so callers can
 * also write them directly.
 */
#pragma once
// qvRect and qvPoint: the toolkit's integer rectangle (right and bottom one
// past the last pixel, as GDI uses them) and point, as small polymorphic
// value objects.

#include "platform/win/win_types.h"

class qvPoint {
public:
    qvPoint() = default;
    qvPoint(int x, int y) : xValue(x), yValue(y) {}
    virtual ~qvPoint() = default;

    virtual void set(int x, int y);
    virtual void offset(int dx, int dy);
    virtual int x() const { return xValue; }
    virtual int y() const { return yValue; }
    virtual int xAgain() const { return xValue; }
    virtual int yAgain() const { return yValue; }
    virtual void toPOINT(POINT* out) const;
    virtual void fromPOINT(const POINT& p);

    int xValue = 0;
    int yValue = 0;
};

class qvRect {
public:
    qvRect() = default;
    qvRect(int left, int top, int right, int bottom)
        : leftEdge(left), topEdge(top), rightEdge(right), bottomEdge(bottom)
    {
    }
    virtual ~qvRect() = default;

    virtual qvRect assign(const qvRect& source);
    virtual int left() const { return leftEdge; }
    virtual int top() const { return topEdge; }
    virtual int right() const { return rightEdge; }
    virtual int bottom() const { return bottomEdge; }
    // Halves the distance and adds it to the left edge, so an ordered rectangle rounds towards
    // that edge wherever it lies: edges 10 and 15 give 12, and -5 and 0 give -3.
    virtual int centreX() const { return leftEdge + (rightEdge - leftEdge) / 2; }
    virtual int centreY() const { return topEdge + (bottomEdge - topEdge) / 2; }
    // Moves one edge and leaves the opposite one, so the width changes with it; no order is
    // enforced between the two.
    virtual void setLeft(int v) { leftEdge = v; }
    virtual void setTop(int v) { topEdge = v; }
    virtual void setRight(int v) { rightEdge = v; }
    virtual void setBottom(int v) { bottomEdge = v; }
    // anchor 0 keeps the left (top) edge, 1 the right (bottom) edge, 2 the centre.
    virtual void setWidthAnchored(int width, int anchor);
    virtual void setHeightAnchored(int height, int anchor);
    virtual void moveTopTo(int y);
    virtual void moveLeftTo(int x);
    virtual void moveTo(int x, int y);
    virtual void growHeight(int delta, int anchor);
    virtual void growWidth(int delta, int anchor);
    virtual void inset(int dx, int dy);
    virtual void moveCentreTo(int x, int y);
    virtual void moveCentreXTo(int x);
    virtual void moveCentreYTo(int y);
    // Negative when the right edge lies left of the left one: edges 10 and 4 give -6.
    virtual int width() const { return rightEdge - leftEdge; }
    virtual int height() const { return bottomEdge - topEdge; }
    virtual void set(int left, int top, int right, int bottom);
    virtual void setPositionSize(int x, int y, int width, int height);
    virtual void moveToOrigin();
    virtual void offset(int dx, int dy);
    // All four edges inclusive.
    virtual bool contains(const qvPoint& point) const;
    virtual void toRECT(RECT* out) const;

    int leftEdge = 0;
    int topEdge = 0;
    int rightEdge = 0;
    int bottomEdge = 0;
};
