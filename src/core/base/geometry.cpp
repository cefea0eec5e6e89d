/*
 * Implements plane geometry for collision and distance queries. Vector supplies the arithmetic
 * that Line and Shape build on. A Shape is either a circle or a rectangle given by its centre,
 * half extents and angle. Rectangle tests move the other point into the rectangle's own frame with
 * toLocal, where the edges lie on the axes. Intersection tests first try cheap inner and outer
 * radius bounds, and only the undecided cases go on to exact tests.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>

float Vector::getLength() const
{
    return std::sqrt(m_x * m_x + m_y * m_y);
}

void Vector::normalize()
{
    float len = getLength();
    if (len == 0.0f)
        return;
    m_x /= len;
    m_y /= len;
}

void Vector::rotate(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float x = m_x * c - m_y * s;
    float y = m_x * s + m_y * c;
    m_x = x;
    m_y = y;
}

void Vector::normalPartTo(const Vector& dir)
{
    // f is the projection factor, so dir must be nonzero. For example, (3,4) against dir (1,0)
    // gives f=3 and leaves (0,4).
    float f = (m_x * dir.m_x + m_y * dir.m_y) / (dir.m_x * dir.m_x + dir.m_y * dir.m_y);
    m_x -= f * dir.m_x;
    m_y -= f * dir.m_y;
}

float Vector::distanceTo(const Vector& point) const
{
    return (point - *this).getLength();
}

float Vector::angle(const Vector& other) const
{
    float lengths = getLength() * other.getLength();
    // A zero vector has no direction: 0 rather than a NaN that spreads.
    if (lengths == 0.0f)
        return 0.0f;
    float c = (*this * other) / lengths;
    // Rounding can push parallel vectors just outside [-1, 1].
    c = std::clamp(c, -1.0f, 1.0f);
    return std::acos(c);
}

float Line::getDistance(const Vector& point) const
{
    Vector d = m_end - m_start;
    // A segment whose ends coincide is a point (the projection would divide by 0).
    if (d.m_x == 0.0f && d.m_y == 0.0f)
        return (point - m_start).getLength();
    // A negative dot product means the point lies before the start, so the start is the nearest
    // point. The next test does the same for the end.
    if ((point - m_start) * d < 0)
        return (point - m_start).getLength();
    if ((m_end - point) * d < 0)
        return (point - m_end).getLength();
    Vector v = point - m_start;
    v.normalPartTo(d);
    return v.getLength();
}

namespace
{
Vector toLocal(const Shape& shape, const Vector& p)
{
    Vector l = p - shape.m_center;
    l.rotate(-shape.m_angle);
    return l;
}

// Smaller distances of a local coordinate to the two edges of one axis.
float edgeGap(float v, float e)
{
    return std::min(std::fabs(v + e), std::fabs(v - e));
}

bool rectIntersectsCircle(const Shape& rect, const Shape& circle)
{
    // Absolute coordinates fold the circle centre into the first quadrant of the rectangle's
    // frame.
    Vector v = toLocal(rect, circle.m_center);
    float r = circle.m_radius;
    float ex = rect.m_extent.m_x;
    float ey = rect.m_extent.m_y;
    float ax = std::fabs(v.m_x);
    float ay = std::fabs(v.m_y);
    if (ax >= ex + r || ay >= ey + r)
        return false;
    // When the centre is within either band of the rectangle, passing the previous test means the
    // circle reaches an edge.
    if (ax < ex || ay < ey)
        return true;
    float mx = edgeGap(v.m_x, ex);
    float my = edgeGap(v.m_y, ey);
    // Corner case: the nearest corner must lie within the radius. For example, ex=ey=1, centre
    // (2,2) and r=1.5 give mx=my=1, and 2.25 > 2, so they intersect.
    return r * r > mx * mx + my * my;
}

float rectCircleDistance(const Shape& rect, const Shape& circle)
{
    Vector v = toLocal(rect, circle.m_center);
    float r = circle.m_radius;
    float ex = rect.m_extent.m_x;
    float ey = rect.m_extent.m_y;
    float ax = std::fabs(v.m_x);
    float ay = std::fabs(v.m_y);
    // The edge gap along the banded axis decides. For example, ex=ey=1, centre (3,0.5) and r=1
    // give max(1, -1.5, 0) = 1. A centre inside the rectangle gives 0.
    if (ax < ex || ay < ey)
        return std::max({ax - ex - r, ay - ey - r, 0.0f});
    float mx = edgeGap(v.m_x, ex);
    float my = edgeGap(v.m_y, ey);
    // Not clamped: negative when the circle covers the corner.
    return std::sqrt(mx * mx + my * my) - r;
}

// Corner gap of the corners of 'other' against 'self'; returns false when a corner lies inside.
bool cornerGaps(const Shape& self, const Shape& other, float& m)
{
    Vector v = toLocal(self, other.m_center);
    float ex = self.m_extent.m_x;
    float ey = self.m_extent.m_y;
    static const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& s : signs)
    {
        // The corner is taken in other's frame, then rotated into self's frame.
        Vector corner(s[0] * other.m_extent.m_x, s[1] * other.m_extent.m_y);
        corner.rotate(other.m_angle - self.m_angle);
        Vector p = v + corner;
        float ax = std::fabs(p.m_x);
        float ay = std::fabs(p.m_y);
        bool inX = ax < ex;
        bool inY = ay < ey;
        float candidate;
        if (inX && inY)
            return false;
        // The distance to self is measured from the nearest edge, or from the corner when the
        // point lies diagonally outside. m only ever shrinks.
        if (inX)
            candidate = ay - ey;
        else if (inY)
            candidate = ax - ex;
        else
            candidate = std::sqrt((ax - ex) * (ax - ex) + (ay - ey) * (ay - ey));
        m = std::min(m, candidate);
    }
    return true;
}
} // namespace

Shape Shape::circle(const Vector& center, float radius)
{
    Shape shape;
    shape.m_type = CIRCLE;
    shape.m_center = center;
    shape.m_radius = radius;
    return shape;
}

float Shape::getInnerRadius() const
{
    // For a rectangle, the inner radius is the smaller half extent and the outer radius is the
    // half diagonal. For example, extent (3,4) gives 3 and 5.
    if (m_type == RECT)
        return std::min(std::fabs(m_extent.m_x), std::fabs(m_extent.m_y));
    return m_radius;
}

float Shape::getOuterRadius() const
{
    if (m_type == RECT)
        return std::sqrt(m_extent.m_x * m_extent.m_x + m_extent.m_y * m_extent.m_y);
    return m_radius;
}

Vector Shape::getAxisExtent() const
{
    if (m_type == RECT)
    {
        float c = std::cos(m_angle);
        float s = std::sin(m_angle);
        // Gives the half size of the axis-aligned bounding box. For example, extent (2,1) at angle
        // pi/2 gives (1,2).
        return Vector(std::fabs(m_extent.m_x * c) + std::fabs(m_extent.m_y * s),
                      std::fabs(m_extent.m_x * s) + std::fabs(m_extent.m_y * c));
    }
    return Vector(m_radius, m_radius);
}

bool Shape::intersectsLine(const Line& line) const
{
    // A segment whose ends coincide meets nothing.
    if (line.m_start == line.m_end)
        return false;
    float dist = line.getDistance(m_center);
    if (dist < getInnerRadius())
        return true;
    if (dist >= getOuterRadius())
        return false;
    // A circle's inner and outer radii are equal, so the two radius tests have already decided
    // circles.
    if (m_type != RECT)
        return false;

    Vector a = toLocal(*this, line.m_start);
    Vector b = toLocal(*this, line.m_end);
    float ex = m_extent.m_x;
    float ey = m_extent.m_y;
    // A segment lying wholly beyond one edge misses the rectangle.
    if (a.m_x < -ex && b.m_x < -ex)
        return false;
    if (a.m_x > ex && b.m_x > ex)
        return false;
    if (a.m_y < -ey && b.m_y < -ey)
        return false;
    if (a.m_y > ey && b.m_y > ey)
        return false;
    Vector d = b - a;
    Vector c(ex, ey);
    // Picks the diagonal whose corners lie farthest from the segment's line on each side: (ex,-ey)
    // for a positive slope, otherwise (ex,ey). c1 and c2 are the cross products of d with a,
    // measured from the corners -c and c.
    if (d.m_x * d.m_y > 0)
        c.m_y = -ey;
    float c1 = d.m_x * (a.m_y + c.m_y) - d.m_y * (a.m_x + c.m_x);
    float c2 = d.m_x * (a.m_y - c.m_y) - d.m_y * (a.m_x - c.m_x);
    // Opposite signs mean the line passes between the two corners.
    return c1 * c2 < 0;
}

bool Shape::intersectsGeneral(const Shape& other) const
{
    // Shapes plainly farther apart than their outer radii are told apart without the square root;
    // the margin keeps every decision the root would make.
    Vector gap = other.m_center - m_center;
    float squared = gap.m_x * gap.m_x + gap.m_y * gap.m_y;
    float reach = getOuterRadius() + other.getOuterRadius();
    if (reach >= 0.0f && squared > reach * reach * 1.001f)
        return false;
    float dist = m_center.distanceTo(other.m_center);
    // Overlapping inner circles prove contact, and separated outer circles prove none.
    if (dist < getInnerRadius() + other.getInnerRadius())
        return true;
    if (dist >= getOuterRadius() + other.getOuterRadius())
        return false;

    if (m_type == RECT && other.m_type == RECT)
    {
        float ex = m_extent.m_x, ey = m_extent.m_y;
        float oex = other.m_extent.m_x, oey = other.m_extent.m_y;
        Vector v = other.m_center - m_center;
        v.rotate(-m_angle);
        float da = other.m_angle - m_angle;
        float c = std::cos(da), s = std::sin(da);
        // Separating axis test on self's x and y axes, comparing the centre gap against the
        // projection of other's half extents. For example, ex=oex=1 with no rotation and v.x=2.5
        // gives 1.5 >= 1, so the rectangles are apart.
        if (std::fabs(v.m_x) - ex >= std::fabs(c * oex) + std::fabs(s * oey))
            return false;
        if (std::fabs(v.m_y) - ey >= std::fabs(c * oey) + std::fabs(s * oex))
            return false;
        // The same test repeated on other's axes. These four axes are all that two rectangles can
        // be separated along.
        Vector w = m_center - other.m_center;
        w.rotate(-other.m_angle);
        float db = m_angle - other.m_angle;
        float c2 = std::cos(db), s2 = std::sin(db);
        if (std::fabs(w.m_x) - oex >= std::fabs(c2 * ex) + std::fabs(s2 * ey))
            return false;
        if (std::fabs(w.m_y) - oey >= std::fabs(c2 * ey) + std::fabs(s2 * ex))
            return false;
        return true;
    }
    if (m_type == RECT)
        return rectIntersectsCircle(*this, other);
    if (other.m_type == RECT)
        return rectIntersectsCircle(other, *this);
    // Two circles were decided by the radius tests.
    return false;
}

float Shape::getDistance(const Shape& other) const
{
    if (m_type != RECT && other.m_type != RECT)
        return std::max(0.0f, m_center.distanceTo(other.m_center) - m_radius - other.m_radius);
    if (m_type == RECT && other.m_type == RECT)
    {
        // Rectangles that overlap are 0 apart, even when they cross without holding a corner.
        if (intersects(other))
            return 0.0f;
        // Starts high so that the first corner gap replaces it.
        float m = 1.0e20f;
        if (!cornerGaps(*this, other, m))
            return 0.0f;
        if (!cornerGaps(other, *this, m))
            return 0.0f;
        return m;
    }
    if (m_type == RECT)
        return rectCircleDistance(*this, other);
    return rectCircleDistance(other, *this);
}

Vector Shape::projectionOnBorder(const Vector& point) const
{
    if (m_type != RECT)
    {
        // A point at the centre gives a zero direction, which normalize leaves at zero, so the
        // centre itself is returned.
        Vector u = point - m_center;
        u.normalize();
        return m_center + u * m_radius;
    }
    Vector l = toLocal(*this, point);
    float ex = m_extent.m_x;
    float ey = m_extent.m_y;
    bool inX = std::fabs(l.m_x) < ex;
    bool inY = std::fabs(l.m_y) < ey;
    bool snapX = false;
    bool snapY = false;
    if (inX && inY)
    {
        float mx = edgeGap(l.m_x, ex);
        float my = edgeGap(l.m_y, ey);
        // Inside the rectangle, the point moves to the nearer edge, with ties going to y. For
        // example, ex=2, ey=1 and (0.5,0.2) give mx=1.5 and my=0.8, which leads to (0.5,1).
        if (my <= mx)
            snapY = true;
        else
            snapX = true;
    }
    else if (inX)
        snapY = true;
    else if (inY)
        snapX = true;
    else
        snapX = snapY = true;
    if (snapY)
        l.m_y = l.m_y > 0 ? ey : -ey;
    if (snapX)
        l.m_x = l.m_x > 0 ? ex : -ex;
    l.rotate(m_angle);
    return m_center + l;
}
