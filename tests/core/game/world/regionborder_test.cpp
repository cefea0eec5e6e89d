// Walking at the borders of the game's own regions, made from their seeds: a walk at a point
// beyond the border ends there and the next click is carried out, and a way along the border
// leads round what stands in it on the inside.

#include "shippedregiontest.h"

#include <string>

namespace
{
class RegionBorderTest : public ShippedRegionTest
{
};

TEST_F(RegionBorderTest, AWalkAtAPointBeyondTheBorderEndsThereAndTheNextClickIsCarriedOut)
{
    const struct
    {
        const char* region;
        int seed;
        Vector start;
        Vector beyond;
        Vector back;
    } cases[] = {
        // The town's east edge north of the exit, where a person looks for the way out.
        {"town", 1, Vector(60.0f, 38.0f), Vector(70.0f, 38.0f), Vector(56.0f, 38.0f)},
        {"town", 1, Vector(60.0f, 38.0f), Vector(66.0f, 42.0f), Vector(56.0f, 38.0f)},
        // The forest's south edge at its east end.
        {"forest", 3, Vector(118.7f, 3.55f), Vector(122.0f, -0.9f), Vector(118.7f, 3.55f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.region) + " seed " + std::to_string(c.seed));
        Region* region = generate(c.region, c.seed);
        warrior(region, c.start, true);

        click(c.beyond);
        ASSERT_TRUE(runUntil(20000, [this] { return idle(); }))
            << "still walking at " << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
        const Vector stop = m_hero->getPosition();
        EXPECT_LT(stop.distanceTo(c.beyond), c.start.distanceTo(c.beyond) - 2.0f) << "it went towards the point";

        click(c.back);
        ASSERT_TRUE(runUntil(20000, [this] { return idle(); }));
        // A walk is done within its range (the walker's radius) of the goal, measured from its edge.
        EXPECT_LT(m_hero->getPosition().distanceTo(c.back), 1.0f)
            << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;

        World::getWorld()->deletePlayer(m_hero);
        m_hero = nullptr;
        delete World::getWorld()->removeRegion(region->getId());
    }
}

TEST_F(RegionBorderTest, AWayAlongTheBorderLeadsRoundWhatStandsInItOnTheInside)
{
    // The forest's edges, trees reaching to the border between the two points.
    const struct
    {
        int seed;
        Vector start;
        Vector goal;
    } ways[] = {
        {6, Vector(0.55f, 19.29f), Vector(0.62f, 27.0f)},
        {9, Vector(49.87f, 0.55f), Vector(59.81f, 1.11f)},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE("forest seed " + std::to_string(way.seed) + " from " + std::to_string(way.start.m_x) + " " +
                     std::to_string(way.start.m_y));
        Region* forest = generate("forest", way.seed);
        warrior(forest, way.start, true);
        click(way.goal);
        ASSERT_TRUE(runUntil(20000, [this] { return idle(); }));
        EXPECT_LT(m_hero->getPosition().distanceTo(way.goal), 1.0f)
            << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
        World::getWorld()->deletePlayer(m_hero);
        m_hero = nullptr;
        delete World::getWorld()->removeRegion(forest->getId());
    }

    // The town's east edge: two other players stand between the hero and a goblin, one of them at the
    // border. Clicked at as a held button clicks, the goblin is reached round them and killed.
    Region* town = generate("town", 1);
    warrior(town, Vector(63.95f, 38.0f), false);
    warrior(town, Vector(62.85f, 38.0f), false);
    warrior(town, Vector(63.99f, 36.9f), true);
    WorldObject* goblin = ObjectFactory::createObject("MONSTER", "goblin");
    ASSERT_NE(nullptr, goblin);
    ASSERT_TRUE(town->insertObject(goblin, 63.0f, 39.3f));
    const int goblinId = goblin->getId();
    float sinceClick = 500;
    bool killed = runUntil(60000,
                           [&]
                           {
                               WorldObject* target = town->getObject(goblinId);
                               if (target == nullptr || target->getState() != GameObject::STATE_ACTIVE)
                                   return true;
                               sinceClick += FRAME;
                               if (sinceClick >= 500)
                               {
                                   click(target->getPosition(), goblinId);
                                   sinceClick = 0;
                               }
                               return false;
                           });
    EXPECT_TRUE(killed) << "hero at " << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
}
} // namespace
