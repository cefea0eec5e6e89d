#ifndef VELMORA_GEOMETRY_H
#define VELMORA_GEOMETRY_H

#include <cmath>

/// A point or a direction on the plane, in world units.
struct Vector
{
    float m_x = 0.0f;
    float m_y = 0.0f;

    Vector() = default;
    Vector(float x, float y) : m_x(x), m_y(y) {}

    float getLength() const;
    /// Unit length; a zero vector stays zero.
    void normalize();
    /// Counter-clockwise for positive angles (radians).
    void rotate(float angle);
    /// Removes the component along dir.
    void normalPartTo(const Vector& dir);
    float distanceTo(const Vector& point) const;
    /// Unsigned angle 0..pi between the two vectors; 0 when either is zero.
    float angle(const Vector& other) const;

    Vector operator+(const Vector& o) const { return Vector(m_x + o.m_x, m_y + o.m_y); }
    Vector operator-(const Vector& o) const { return Vector(m_x - o.m_x, m_y - o.m_y); }
    Vector operator*(float f) const { return Vector(m_x * f, m_y * f); }
    Vector& operator+=(const Vector& o)
    {
        m_x += o.m_x;
        m_y += o.m_y;
        return *this;
    }
    Vector& operator-=(const Vector& o)
    {
        m_x -= o.m_x;
        m_y -= o.m_y;
        return *this;
    }
    Vector& operator*=(float f)
    {
        m_x *= f;
        m_y *= f;
        return *this;
    }
    /// Dot product.
    float operator*(const Vector& o) const { return m_x * o.m_x + m_y * o.m_y; }
    bool operator==(const Vector& o) const { return m_x == o.m_x && m_y == o.m_y; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
};

/// A segment between two points.
struct Line
{
    Vector m_start;
    Vector m_end;

    Line() = default;
    Line(const Vector& start, const Vector& end) : m_start(start), m_end(end) {}

    /// Distance to the segment; for a segment whose ends coincide, to that point.
    float getDistance(const Vector& point) const;
};

/// The extent of an object, area or exit: a rotated rectangle or a circle.
struct Shape
{
    enum ShapeType
    {
        RECT = 1,
        CIRCLE = 2,
    };

    Vector m_center;
    ShapeType m_type = CIRCLE;
    /// Half width and half height along the shape's own axes (rectangles).
    Vector m_extent;
    float m_radius = 0.0f;
    float m_angle = 0.0f;

    static Shape circle(const Vector& center, float radius);

    float getInnerRadius() const;
    float getOuterRadius() const;
    Vector getAxisExtent() const;
    bool intersectsLine(const Line& line) const;
    bool intersects(const Shape& other) const
    {
        if (m_type == RECT || other.m_type == RECT)
            return intersectsGeneral(other);
        // Two circles meet when their centres are closer than the sum of the radii. The squares
        // decide all but the near cases, where the margin leaves the decision to the root.
        float dx = other.m_center.m_x - m_center.m_x;
        float dy = other.m_center.m_y - m_center.m_y;
        float squared = dx * dx + dy * dy;
        float reach = m_radius + other.m_radius;
        if (reach > 1.0e-3f)
        {
            float limit = reach * reach;
            if (squared > limit * 1.001f)
                return false;
            if (squared < limit * 0.999f)
                return true;
        }
        return std::sqrt(squared) < reach;
    }
    /// The test of intersects for every pair of shape types.
    bool intersectsGeneral(const Shape& other) const;
    float getDistance(const Shape& other) const;
    Vector projectionOnBorder(const Vector& point) const;
};

#endif
