/*
 * Checks the shape geometry: whether circles and rotated rectangles intersect each other or a
 * segment, the gap between them, a point's projection on a border, extents and radii, and the
 * vector helpers. The rect and circle helpers fill a Shape with a centre, half extents or a
 * radius, and an angle in radians. Most cases sit in tables that run with both argument orders, so
 * a result must not depend on which shape asks.
 */
#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float PI = 3.14159265f;

Shape rect(float x, float y, float ex, float ey, float angle = 0.0f)
{
    Shape s;
    s.m_type = Shape::RECT;
    s.m_center = Vector(x, y);
    s.m_extent = Vector(ex, ey);
    s.m_angle = angle;
    return s;
}

Shape circle(float x, float y, float r)
{
    Shape s;
    s.m_type = Shape::CIRCLE;
    s.m_center = Vector(x, y);
    s.m_radius = r;
    return s;
}
} // namespace

// The quick test of two circles decides as the general one does, also right at the margin.
TEST(GeometryTest, CirclePairsNearTheRimDecideAsTheGeneralTest)
{
    // For each radius, the second circle's centre lies at distance d along the 3-4-5 direction
    // (0.6, 0.8). d sweeps ±0.2 % of the touching distance radius + 0.5 in steps of 7 millionths,
    // so many cases fall within rounding of the rim. The zero radius covers a circle that is only
    // a point.
    for (float radius : {0.0f, 0.0004f, 0.3f, 1.0f, 2.5f, 37.0f})
    {
        for (int step = -2000; step <= 2000; step += 7)
        {
            float reach = radius + 0.5f;
            float d = reach * (1.0f + step * 1.0e-6f);
            Shape a = circle(1.25f, -3.0f, radius);
            Shape b = circle(1.25f + d * 0.6f, -3.0f + d * 0.8f, 0.5f);
            SCOPED_TRACE(d);
            EXPECT_EQ(a.intersectsGeneral(b), a.intersects(b));
            EXPECT_EQ(b.intersectsGeneral(a), b.intersects(a));
        }
    }
}

TEST(GeometryTest, ShapePairs)
{
    struct Case
    {
        const char* name;
        Shape a;
        Shape b;
        bool intersects;
        float distance;
    };
    // Touching counts as no intersection with a gap of 0, as with the circles at distance 3 = 1 +
    // 2 and the circle at x = 2 + 1. The distance is the gap between the borders, e.g. 5 − 1 − 2 =
    // 2 for the circles apart. A quarter turn makes the rotated rectangle reach y = 1 + 2 = 3,
    // leaving 4.5 − 1 − 3 = 0.5 to the circle beside it.
    const Case cases[] = {
        {"circles touching exactly", circle(0, 0, 1), circle(3, 0, 2), false, 0.0f},
        {"circles overlapping", circle(0, 0, 1), circle(2, 0, 2), true, 0.0f},
        {"circles apart", circle(0, 0, 1), circle(5, 0, 2), false, 2.0f},
        {"circle at ex + r on the own x axis", rect(0, 0, 2, 1), circle(3, 0, 1), false, 0.0f},
        {"circle just inside ex + r", rect(0, 0, 2, 1), circle(2.9f, 0, 1), true, 0.0f},
        {"circle beside a rotated rectangle", rect(1, 1, 2, 1, PI / 2), circle(1, 4.5f, 1), false, 0.5f},
        {"circle centre inside the rectangle", rect(0, 0, 2, 1), circle(1, 0.5f, 0.2f), true, 0.0f},
        // corner region: the gap is not clamped and goes negative
        {"circle covering a corner", rect(0, 0, 2, 1), circle(2.5f, 1.5f, 1), true, std::sqrt(0.5f) - 1.0f},
        {"circle off a corner", rect(0, 0, 2, 1), circle(5, 5, 1), false, 4.0f},
        {"rectangles side by side", rect(0, 0, 1, 1), rect(3, 0, 1, 1), false, 1.0f},
        {"rectangles diagonal", rect(0, 0, 1, 1), rect(3, 3, 1, 1), false, std::sqrt(2.0f)},
        {"rectangle corner inside the other", rect(0, 0, 1, 1), rect(1.5f, 1.5f, 1, 1), true, 0.0f},
        // no corner of either lies inside the other: still overlapping, gap 0
        {"rectangles crossing", rect(0, 0, 5, 0.5f), rect(0, 0, 0.5f, 5), true, 0.0f},
        {"rotated rectangles apart", rect(0, 0, 1, 1, PI / 4), rect(4, 0, 1, 1, PI / 4), false,
         4.0f - 2.0f * std::sqrt(2.0f)},
        {"rotated rectangles overlapping", rect(0, 0, 1, 1, PI / 4), rect(2.5f, 0, 1, 1, PI / 4), true, 0.0f},
    };
    // Worked gaps: the diagonal squares have facing corners at (1, 1) and (2, 2), so √2 apart. At
    // 45° each square's half-diagonal √2 lies on the x axis, leaving 4 − 2√2 between the rotated
    // ones.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.intersects, c.a.intersects(c.b));
        EXPECT_EQ(c.intersects, c.b.intersects(c.a));
        EXPECT_NEAR(c.distance, c.a.getDistance(c.b), 1e-5f);
        EXPECT_NEAR(c.distance, c.b.getDistance(c.a), 1e-5f);
    }
}

TEST(GeometryTest, SegmentAgainstShape)
{
    struct Case
    {
        const char* name;
        Shape shape;
        Line line;
        bool meets;
    };
    // A tangent counts as not meeting too: the segment along y = 1 touches the unit circle and
    // gives false. A segment beside the rectangle with both ends to one side of it stays apart
    // even though it spans the rectangle's height.
    const Case cases[] = {
        {"through a circle", circle(0, 0, 1), Line(Vector(-2, 0), Vector(2, 0)), true},
        {"tangent to a circle", circle(0, 0, 1), Line(Vector(-2, 1), Vector(2, 1)), false},
        {"short of a circle", circle(0, 0, 1), Line(Vector(-5, 0), Vector(-2, 0)), false},
        {"through a rectangle's centre", rect(0, 0, 2, 1), Line(Vector(-3, 0), Vector(3, 0)), true},
        // c1 * c2 = 0: exactly through the corner (2, 1)
        {"exactly through a corner", rect(0, 0, 2, 1), Line(Vector(0, 3), Vector(4, -1)), false},
        {"cutting a corner", rect(0, 0, 2, 1), Line(Vector(0, 2.9f), Vector(4, -1.1f)), true},
        {"passing beside a corner", rect(0, 0, 2, 1), Line(Vector(0, 3.1f), Vector(4, -0.9f)), false},
        {"beside, both ends to one side", rect(0, 0, 2, 1), Line(Vector(2.1f, -3), Vector(2.2f, 3)), false},
        {"through a rotated rectangle", rect(0, 0, 2, 0.5f, PI / 2), Line(Vector(-1, 1.8f), Vector(1, 1.8f)), true},
        {"beside a rotated rectangle", rect(0, 0, 2, 0.5f, PI / 2), Line(Vector(-1, 2.2f), Vector(1, 2.2f)), false},
        // a point, even at the centre, meets nothing
        {"point segment in a circle", circle(0, 0, 1), Line(Vector(0, 0), Vector(0, 0)), false},
        {"point segment in a rectangle", rect(0, 0, 2, 1), Line(Vector(0.5f, 0), Vector(0.5f, 0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.meets, c.shape.intersectsLine(c.line)) << c.name;
}

// Distance to the segment, not to its infinite line: past either end it is the distance to that
// end, e.g. (7, 4) to (4, 0) is the 3-4-5 hypotenuse 5. A zero-length segment measures to its
// single point: (4, 5) to (1, 1) is again 5.
TEST(GeometryTest, PointToSegmentDistance)
{
    Line line(Vector(0, 0), Vector(4, 0));
    EXPECT_FLOAT_EQ(5.0f, line.getDistance(Vector(-3, 4)));
    EXPECT_FLOAT_EQ(5.0f, line.getDistance(Vector(7, 4)));
    EXPECT_FLOAT_EQ(2.0f, line.getDistance(Vector(1, -2)));
    EXPECT_FLOAT_EQ(2.0f, line.getDistance(Vector(4, 2)));
    EXPECT_FLOAT_EQ(5.0f, Line(Vector(1, 1), Vector(1, 1)).getDistance(Vector(4, 5)));
}

// A quarter turn of the 2-by-1 rectangle swaps its axis extents to (1, 2). With the negative y
// extent the outer radius is still √(2² + 1²) = √5 and the inner radius is 1.
TEST(GeometryTest, AxisExtentAndRadii)
{
    Vector e = rect(0, 0, 2, 1, PI / 2).getAxisExtent();
    EXPECT_NEAR(1.0f, e.m_x, 1e-5f);
    EXPECT_NEAR(2.0f, e.m_y, 1e-5f);
    Vector c = circle(0, 0, 3).getAxisExtent();
    EXPECT_EQ(Vector(3, 3), c);
    EXPECT_FLOAT_EQ(std::sqrt(5.0f), rect(0, 0, 2, -1).getOuterRadius());
    EXPECT_FLOAT_EQ(1.0f, rect(0, 0, 2, -1).getInnerRadius());
}

TEST(GeometryTest, ProjectionOnBorder)
{
    struct Case
    {
        const char* name;
        Shape shape;
        Vector point;
        Vector expected;
    };
    const Case cases[] = {
        // tie rule my <= mx picks the y edge; a zero coordinate takes the negative side
        {"rectangle centre", rect(5, 5, 2, 1), Vector(5, 5), Vector(5, 4)},
        {"inside near the x edge", rect(0, 0, 2, 1), Vector(1.8f, 0.2f), Vector(2, 0.2f)},
        {"inside near the y edge", rect(0, 0, 2, 1), Vector(0.5f, 0.9f), Vector(0.5f, 1)},
        {"above the rectangle", rect(0, 0, 2, 1), Vector(1, 3), Vector(1, 1)},
        {"right of the rectangle", rect(0, 0, 2, 1), Vector(4, -0.5f), Vector(2, -0.5f)},
        {"outside a corner", rect(0, 0, 2, 1), Vector(-4, -3), Vector(-2, -1)},
        {"rotated rectangle", rect(0, 0, 2, 1, PI / 2), Vector(0, 5), Vector(0, 2)},
        {"circle", circle(1, 1, 2), Vector(1, 5), Vector(1, 3)},
        {"circle centre", circle(1, 1, 2), Vector(1, 1), Vector(1, 1)},
    };
    // A point inside goes to the nearest edge: (1.8, 0.2) is 0.2 from x = 2 and 0.8 from y = 1. A
    // point outside is clamped, so (−4, −3) lands on the corner (−2, −1). A circle's own centre
    // stays where it is.
    for (const Case& c : cases)
    {
        Vector p = c.shape.projectionOnBorder(c.point);
        EXPECT_NEAR(c.expected.m_x, p.m_x, 1e-5f) << c.name;
        EXPECT_NEAR(c.expected.m_y, p.m_y, 1e-5f) << c.name;
    }
}

// normalize leaves a zero vector at zero rather than dividing by its length. normalPartTo keeps
// the part of (3, 4) at right angles to (2, 0), which is (0, 4).
TEST(GeometryTest, VectorOperations)
{
    Vector zero;
    zero.normalize();
    EXPECT_EQ(Vector(0, 0), zero);

    Vector v(3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(0.6f, v.m_x);
    EXPECT_FLOAT_EQ(0.8f, v.m_y);

    Vector r(1, 0);
    r.rotate(PI / 2);
    EXPECT_NEAR(0.0f, r.m_x, 1e-6f);
    EXPECT_NEAR(1.0f, r.m_y, 1e-6f);

    Vector n(3, 4);
    n.normalPartTo(Vector(2, 0));
    EXPECT_EQ(Vector(0, 4), n);

    // parallel vectors whose rounded cosine leaves [-1, 1] must not give NaN
    const Vector parallel[][2] = {{Vector(0.1f, 0.3f), Vector(0.2f, 0.6f)},
                                  {Vector(1e-3f, 7.0f), Vector(3e-3f, 21.0f)},
                                  {Vector(0.7f, 0.7f), Vector(0.7f, 0.7f)}};
    for (const auto& pair : parallel)
    {
        float a = pair[0].angle(pair[1]);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(0.0f, a, 1e-3f);
        float b = pair[0].angle(pair[1] * -1.0f);
        EXPECT_FALSE(std::isnan(b));
        EXPECT_NEAR(PI, b, 1e-3f);
    }
    // angle is unsigned: (1, 0) against (0, −2) gives π/2, not −π/2.
    EXPECT_NEAR(PI / 2, Vector(1, 0).angle(Vector(0, -2)), 1e-6f);
}
