// 2D bounding volumes: axis-aligned boxes and circles, with overlap, containment and fitting.
#pragma once
#include "engine/graphics2d/Vec2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kestra {

// Two shapes, a box and a circle, answer overlap and containment queries through a common base
// class. Each operation that takes another volume asks it for its concrete shape with asBox or
// asCircle and picks the matching arithmetic; a pairing without a rule yields false or changes
// nothing. Both shapes fit themselves to points through the same helper, which finds the points'
// box. The forward declarations are needed because the base class names both shapes before they
// are defined.
template <class T>
class TAABB2D;
template <class T>
class TCircle2D;

// Every comparison includes its boundary.
template <class T>
class TBVolume2D {
public:
    // asBox and asCircle rely on these values for their casts, so a class may pass Box or Circle
    // to the constructor only if it really is that shape.
    enum Kind : int32_t { Box = 1, Circle = 3 };

    explicit TBVolume2D(int32_t kind) : kind(kind) {}
    virtual ~TBVolume2D() = default;

    virtual bool intersects(const TBVolume2D& other) const = 0;
    virtual bool contains(const TBVolume2D& other) const = 0;
    virtual bool containsPoint(const TVec2<T>& point) const = 0;
    virtual void merge(const TBVolume2D& other) = 0;
    virtual void expand(const TVec2<T>& point) = 0;
    // A box keeps this answer even when it has no area; the circle overrides it and reports a
    // negative radius as empty.
    virtual bool isEmpty() const { return false; }
    // Fits the volume to the points (z ignored), then adds the offset when one is given.
    // Null or no points: nothing.
    virtual void fitPoints(const std::vector<TVertex3<T>>* points, const TVec2<T>* offset) = 0;
    virtual void setCorners(const TVec2<T>& a, const TVec2<T>& b) = 0;
    virtual std::unique_ptr<TBVolume2D> clone() const = 0;

    const TAABB2D<T>* asBox() const { return kind == Box ? static_cast<const TAABB2D<T>*>(this) : nullptr; }
    const TCircle2D<T>* asCircle() const { return kind == Circle ? static_cast<const TCircle2D<T>*>(this) : nullptr; }

    // Being const, it lets a volume be copied, as clone does, but not assigned over another one.
    const int32_t kind;
};

namespace Detail {

// The box around the points, started at the first and widened point by point; false for none.
template <class T>
bool pointsBox(const std::vector<TVertex3<T>>* points, T& minX, T& minY, T& maxX, T& maxY)
{
    // The outputs are left untouched here, which lets a box pass its own bounds directly and keep
    // them when there are no points.
    if (!points || points->empty())
        return false;
    minX = maxX = points->front().x;
    minY = maxY = points->front().y;
    for (const TVertex3<T>& p : *points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return true;
}

}  // namespace Detail

template <class T>
class TAABB2D : public TBVolume2D<T> {
public:
    // A default box is the single point (0, 0), so growing it with expand keeps the origin inside;
    // fitPoints and setCorners replace the bounds instead.
    TAABB2D() : TBVolume2D<T>(TBVolume2D<T>::Box) {}
    TAABB2D(T minX, T minY, T maxX, T maxY) : TBVolume2D<T>(TBVolume2D<T>::Box), minX(minX), minY(minY), maxX(maxX), maxY(maxY) {}

    // Boxes overlap on both axes; a circle counts through its enclosing square.
    bool intersects(const TBVolume2D<T>& other) const override
    {
        if (const TAABB2D* b = other.asBox())
            return overlaps(b->minX, b->minY, b->maxX, b->maxY);
        // The square reaches beyond the circle at its corners. A circle at (3, 3) with radius 1.2
        // overlaps a box from (0, 0) to (2, 2) by this test, since 1.8 <= 2, although the box's
        // corner is about 1.41 from the centre.
        if (const TCircle2D<T>* c = other.asCircle())
            return overlaps(c->centreX - c->radius, c->centreY - c->radius, c->centreX + c->radius, c->centreY + c->radius);
        return false;
    }
    // Only boxes can be contained: both corners inside.
    bool contains(const TBVolume2D<T>& other) const override
    {
        const TAABB2D* b = other.asBox();
        // Two opposite corners are enough because both boxes are aligned to the axes.
        return b && containsPoint({b->minX, b->minY}) && containsPoint({b->maxX, b->maxY});
    }
    bool containsPoint(const TVec2<T>& p) const override
    {
        return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
    }
    // Widens to a box it does not contain; other volumes change nothing.
    void merge(const TBVolume2D<T>& other) override
    {
        const TAABB2D* b = other.asBox();
        if (!b || contains(*b))
            return;
        // Adding both corners covers the whole box: merging 1..5 into 0..2 on an axis leaves the
        // minimum at 0 and raises the maximum to 5.
        expand({b->minX, b->minY});
        expand({b->maxX, b->maxY});
    }
    void expand(const TVec2<T>& p) override
    {
        if (containsPoint(p))
            return;
        // The else relies on minX <= maxX: a coordinate can then lie beyond one side at most. The
        // same holds for y.
        if (p.x < minX)
            minX = p.x;
        else if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        else if (p.y > maxY)
            maxY = p.y;
    }
    void fitPoints(const std::vector<TVertex3<T>>* points, const TVec2<T>* offset) override
    {
        if (!Detail::pointsBox(points, minX, minY, maxX, maxY))
            return;
        if (offset) {
            minX += offset->x;
            maxX += offset->x;
            minY += offset->y;
            maxY += offset->y;
        }
    }
    void setCorners(const TVec2<T>& a, const TVec2<T>& b) override
    {
        // The corners are stored unsorted, so a must hold the smaller coordinates and b the larger
        // ones; the comparisons in overlaps and containsPoint depend on it.
        minX = a.x;
        minY = a.y;
        maxX = b.x;
        maxY = b.y;
    }
    std::unique_ptr<TBVolume2D<T>> clone() const override { return std::make_unique<TAABB2D>(*this); }

    T minX = 0;
    T minY = 0;
    T maxX = 0;
    T maxY = 0;

private:
    bool overlaps(T otherMinX, T otherMinY, T otherMaxX, T otherMaxY) const
    {
        // Two ranges meet when each starts no later than the other ends. Ranges 0..2 and 2..4
        // therefore overlap at 2.
        return minX <= otherMaxX && otherMinX <= maxX && minY <= otherMaxY && otherMinY <= maxY;
    }
};

template <class T>
class TCircle2D : public TBVolume2D<T> {
public:
    TCircle2D() : TBVolume2D<T>(TBVolume2D<T>::Circle) {}
    TCircle2D(T centreX, T centreY, T radius) : TBVolume2D<T>(TBVolume2D<T>::Circle), centreX(centreX), centreY(centreY), radius(radius) {}

    // Circles within the sum of the radii; a box against this circle's enclosing square.
    bool intersects(const TBVolume2D<T>& other) const override
    {
        if (const TCircle2D* c = other.asCircle()) {
            T dx = c->centreX - centreX, dy = c->centreY - centreY, sum = radius + c->radius;
            // Comparing squares avoids a square root. Radii 2 and 3 with centres (0, 0) and (3, 4)
            // give 25 <= 25, so touching circles intersect.
            return dx * dx + dy * dy <= sum * sum;
        }
        // The temporary box makes this the same test as the box's own against a circle, so the
        // answer doesn't depend on which volume is asked.
        if (const TAABB2D<T>* b = other.asBox())
            return TAABB2D<T>(centreX - radius, centreY - radius, centreX + radius, centreY + radius).intersects(*b);
        return false;
    }
    bool contains(const TBVolume2D<T>& other) const override
    {
        if (const TCircle2D* c = other.asCircle()) {
            T dx = c->centreX - centreX, dy = c->centreY - centreY, room = radius - c->radius;
            // The radius comparison is needed because squaring loses the sign of room: radius 1
            // against a concentric radius 3 gives -2, whose square 4 would pass the distance test.
            return c->radius <= radius && dx * dx + dy * dy <= room * room;
        }
        // A circle is convex, so having all four corners inside means the whole box is inside. Two
        // opposite corners would not be enough for a box placed off centre.
        if (const TAABB2D<T>* b = other.asBox())
            return containsPoint({b->minX, b->minY}) && containsPoint({b->maxX, b->minY}) &&
                   containsPoint({b->maxX, b->maxY}) && containsPoint({b->minX, b->maxY});
        return false;
    }
    bool containsPoint(const TVec2<T>& p) const override
    {
        T dx = p.x - centreX, dy = p.y - centreY;
        return dx * dx + dy * dy <= radius * radius;
    }
    // Circles do not grow by merging.
    void merge(const TBVolume2D<T>&) override {}
    // A point outside becomes the new rim; the centre stays.
    void expand(const TVec2<T>& p) override
    {
        if (containsPoint(p))
            return;
        // A circle at the origin with radius 1 that is expanded to (3, 4) gets radius 5.
        radius = std::hypot(p.x - centreX, p.y - centreY);
    }
    bool isEmpty() const override { return radius < 0; }
    void fitPoints(const std::vector<TVertex3<T>>* points, const TVec2<T>* offset) override
    {
        T minX, minY, maxX, maxY;
        if (!Detail::pointsBox(points, minX, minY, maxX, maxY))
            return;
        // The result is the circle through the corners of the points' box, which can be larger
        // than the points need: (-1, 0), (1, 0), (0, -1) and (0, 1) give a radius of about 1.41,
        // not 1.
        setCorners({minX, minY}, {maxX, maxY});
        if (offset) {
            centreX += offset->x;
            centreY += offset->y;
        }
    }
    void setCorners(const TVec2<T>& a, const TVec2<T>& b) override
    {
        centreX = (a.x + b.x) / 2;
        centreY = (a.y + b.y) / 2;
        // Half the diagonal, so the order of the corners doesn't matter: (0, 0) and (6, 8) give
        // centre (3, 4) and radius 5.
        radius = std::hypot(b.x - a.x, b.y - a.y) / 2;
    }
    std::unique_ptr<TBVolume2D<T>> clone() const override { return std::make_unique<TCircle2D>(*this); }

    T centreX = 0;
    T centreY = 0;
    T radius = 0;
};

using BVolume2D = TBVolume2D<float>;
using AABB2D = TAABB2D<float>;
using BoundingCircle2D = TCircle2D<float>;

}  // namespace Kestra
