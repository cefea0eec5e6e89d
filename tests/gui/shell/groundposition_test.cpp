/*
 * Checks that MainWindow::cutGround turns an OGRE ray into the world Vector where the ray meets
 * the ground plane, and that the point stays finite for rays that never come down.
 */
#include "mainwindow.h"

#include <OgreRay.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(GroundPosition, TheRayMeetsTheGroundPlaneAndAFlatOrRisingRayReachesAFarFinitePoint)
{
    struct Case
    {
        Ogre::Vector3 origin;
        Ogre::Vector3 direction;
        float x;
        float y;
    };
    // For the second case, the origin is 20 high and the ray falls 2 per unit, so it reaches the
    // ground at t = 10. There OGRE z is 3 + 10 = 13.
    const Case cases[] = {
        // OGRE's z is the world's y.
        {{0, 10, 0}, {1, -1, 0}, 10, 0},
        {{5, 20, 3}, {0, -2, 1}, 5, 13},
        {{4, 8, 4}, {0, -1, 0}, 4, 4},
        // Level and upward rays count as sloping down by 0.001.
        {{0, 10, 0}, {1, 0, 0}, 10000, 0},
        {{0, 10, 0}, {0, 0.5f, -1}, 0, -10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.direction);
        Vector point = MainWindow::cutGround(Ogre::Ray(c.origin, c.direction));
        EXPECT_TRUE(std::isfinite(point.m_x) && std::isfinite(point.m_y));
        // The tolerance grows with the expected value, so a far point such as 10000 may be off by
        // about 10.
        EXPECT_NEAR(c.x, point.m_x, 1e-3f * (1 + std::fabs(c.x)));
        EXPECT_NEAR(c.y, point.m_y, 1e-3f * (1 + std::fabs(c.y)));
    }
}
} // namespace
