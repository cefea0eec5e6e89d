// The game's own regions with their creation events run through the script functions: the ways out
// take whoever stands in their glowing rings, a click on the town's trader ends in a conversation,
// and a walk to the ground behind her stall goes round it.

#include "scriptapi.h"
#include "shippedregiontest.h"
#include "worldtestutil.h"

#include <tinyxml.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// The glowing line of a way out's ring lies at this part of the ring's radius: its light is
/// brightest there and fades to nothing at the disc's edge.
const float RING_LINE = 0.8f;
/// The warriors' radius.
const float BODY = 0.5f;

/// The radius of a way out's ring of light on the ground: the ring mesh is a disc of radius 1 that the
/// gate's render info draws scaled as its entity "glow"; 0 when the file says otherwise.
float glowRadius()
{
    auto text = [](const TiXmlElement* element, const char* name)
    {
        const char* value = element->Attribute(name);
        return std::string(value != nullptr ? value : "");
    };
    TiXmlDocument doc(VELMORA_GAME_DATA "/renderinfo/objects.xml");
    if (!doc.LoadFile())
        return 0.0f;
    for (const TiXmlElement* info = doc.RootElement()->FirstChildElement("RenderInfo"); info != nullptr;
         info = info->NextSiblingElement("RenderInfo"))
    {
        for (const TiXmlElement* entity = info->FirstChildElement("Entity"); entity != nullptr;
             entity = entity->NextSiblingElement("Entity"))
        {
            float scale = 0.0f;
            if (text(info, "name") == "gate" && text(entity, "objectname") == "glow" &&
                text(entity, "source") == "exit_glow.mesh" &&
                entity->QueryFloatAttribute("scale", &scale) == TIXML_SUCCESS)
                return scale;
        }
    }
    return 0.0f;
}

class ShippedRegionsTest : public ShippedRegionTest
{
protected:
    void SetUp() override
    {
        // The regions' creation events place the forest's gate and the town's trader.
        ScriptApi::registerAll();
        ShippedRegionTest::SetUp();
    }

    /// Where the gate of the region stands: its ring of light marks the way out. The town's stands
    /// from its making, the forest's is placed by its creation event.
    static Vector ringOf(const Region& region)
    {
        const std::vector<WorldObject*> gates = worldtest::objectsOfSubtype(region, "gate");
        EXPECT_EQ(1u, gates.size()) << region.getName();
        return gates.empty() ? Vector(-100.0f, -100.0f) : gates.front()->getPosition();
    }

    static short destinationOf(const std::string& region)
    {
        return World::getWorld()->getRegionId(region == "town" ? "forest" : "town");
    }
};

TEST_F(ShippedRegionsTest, TheRingOfEachWayOutTakesAHeroWhoStandsOnItsGlowUpToTheRimAndNoOneBesideIt)
{
    const float glow = glowRadius();
    ASSERT_GT(glow, 1.0f);
    const std::pair<const char*, int> cases[] = {{"town", 1}, {"forest", 1}, {"forest", 2}, {"forest", 3}};
    for (const auto& [name, seed] : cases)
    {
        Region* region = generate(name, seed);
        const Vector centre = ringOf(*region);
        const short own = region->getId();
        // In the middle, on the glowing line and with the feet just over the rim of the glow the ring
        // takes the hero, on every side; a hero whose feet stay just short of the rim stays.
        std::vector<std::pair<Vector, bool>> places = {{centre, true}};
        for (int step = 0; step < 8; ++step)
        {
            const float angle = static_cast<float>(step) * 3.14159265f / 4.0f;
            const Vector direction(std::cos(angle), std::sin(angle));
            places.emplace_back(centre + direction * (RING_LINE * glow), true);
            places.emplace_back(centre + direction * (glow + BODY - 0.1f), true);
            places.emplace_back(centre + direction * (glow + BODY + 0.1f), false);
        }
        for (const auto& [at, taken] : places)
        {
            // Nobody stands beyond the ground's edge.
            if (!region->contains(at + Vector(BODY, BODY)) || !region->contains(at - Vector(BODY, BODY)))
                continue;
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed) + " hero at " + std::to_string(at.m_x) +
                         " " + std::to_string(at.m_y));
            warrior(region, at, true);
            ASSERT_EQ(BODY, m_hero->getShape()->m_radius);
            World::getWorld()->update(FRAME);
            EXPECT_EQ(taken ? destinationOf(name) : own, m_hero->getRegionId());
            World::getWorld()->deletePlayer(m_hero);
            m_hero = nullptr;
        }
        clearWorld();
    }
}

TEST_F(ShippedRegionsTest, AWalkOntoTheRingsMiddleOrIntoTheDarkBehindItLeavesTheRegion)
{
    const Vector middle(0.0f, 0.0f);
    // Beyond the town's east edge, behind its ring: the walk there ends at the edge.
    const Vector behind(5.0f, 0.0f);
    const struct
    {
        const char* region;
        int seed;
        Vector from; // from the ring's middle
        Vector to;   // the click, from the ring's middle
    } cases[] = {
        // The town's ring at the east end of its path, by the ground's edge: along the path, from the
        // north-west, the north and the south, and along the edge from the north and the south.
        {"town", 1, Vector(-8.5f, 0.0f), middle},
        {"town", 1, Vector(-4.0f, -3.0f), middle},
        {"town", 1, Vector(0.0f, -6.0f), middle},
        {"town", 1, Vector(0.0f, 5.5f), middle},
        {"town", 1, Vector(2.0f, -5.0f), middle},
        {"town", 1, Vector(2.0f, 5.0f), middle},
        // A click on the dark beyond the edge behind the ring, from the same places, and just beyond
        // the edge, and far beyond it.
        {"town", 1, Vector(-8.5f, 0.0f), behind},
        {"town", 1, Vector(-4.0f, -3.0f), behind},
        {"town", 1, Vector(0.0f, -6.0f), behind},
        {"town", 1, Vector(0.0f, 5.5f), behind},
        {"town", 1, Vector(2.0f, -5.0f), behind},
        {"town", 1, Vector(2.0f, 5.0f), behind},
        {"town", 1, Vector(2.0f, -5.0f), Vector(3.3f, 0.0f)},
        {"town", 1, Vector(2.0f, 5.0f), Vector(9.0f, 1.0f)},
        // The forest's way back, in the corridor through its western wall: from the entry, from
        // either wall and from the outer end.
        {"forest", 1, Vector(8.0f, 0.0f), middle},
        {"forest", 2, Vector(8.0f, 0.0f), middle},
        {"forest", 3, Vector(8.0f, 0.0f), middle},
        {"forest", 3, Vector(0.0f, -3.5f), middle},
        {"forest", 3, Vector(0.0f, 3.5f), middle},
        {"forest", 3, Vector(-6.0f, 0.0f), middle},
    };
    for (const auto& c : cases)
    {
        Region* region = generate(c.region, c.seed);
        const Vector centre = ringOf(*region);
        const Vector start = centre + c.from;
        const Vector goal = centre + c.to;
        SCOPED_TRACE(std::string(c.region) + " seed " + std::to_string(c.seed) + " from " + std::to_string(start.m_x) +
                     " " + std::to_string(start.m_y) + " to " + std::to_string(goal.m_x) + " " +
                     std::to_string(goal.m_y));
        EXPECT_EQ(c.to == middle, region->contains(goal));
        warrior(region, start, true);
        ASSERT_EQ(region->getId(), m_hero->getRegionId());
        click(goal);
        const short destination = destinationOf(c.region);
        EXPECT_TRUE(runUntil(20000, [&] { return m_hero->getRegionId() == destination; }))
            << "stays at " << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
        clearWorld();
    }
}

TEST_F(ShippedRegionsTest, AClickOnTheTraderFromAnyDistanceAndSideEndsInAConversationWhenTheHeroArrives)
{
    const struct
    {
        const char* from;
        Vector offset;   // of the hero from the trader
        float walkFirst; // ms of a walk west along the way before the click
    } cases[] = {
        {"beside her", Vector(4.0f, 0.0f), 0.0f},
        {"behind her stall", Vector(0.0f, -6.0f), 0.0f},
        {"the square", Vector(-9.0f, 0.0f), 0.0f},
        {"south-west", Vector(-6.4f, 6.4f), 0.0f},
        {"south", Vector(0.0f, 12.0f), 0.0f},
        {"north-east", Vector(8.5f, -8.5f), 0.0f},
        {"far north-west", Vector(-12.7f, -12.7f), 0.0f},
        {"far east", Vector(18.0f, 0.0f), 0.0f},
        {"the east path where the forest's way leads in", Vector(20.5f, 7.0f), 0.0f},
        {"the east path, walking", Vector(15.5f, 7.0f), 700.0f},
        {"the east path, walking longer", Vector(17.5f, 7.0f), 1500.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        Region* town = generate("town", 1, true);
        Creature* trader = nullptr;
        for (const auto& entry : town->getObjects())
        {
            auto* creature = dynamic_cast<Creature*>(entry.second);
            if (creature != nullptr && creature->getRefName() == "trader")
                trader = creature;
        }
        ASSERT_NE(nullptr, trader);
        const Vector home = trader->getPosition();
        warrior(town, home + c.offset, true);
        if (c.walkFirst > 0)
        {
            click(m_hero->getPosition() + Vector(-8.0f, -1.0f));
            runUntil(c.walkFirst, [] { return false; });
        }
        click(home, trader->getId());
        EXPECT_TRUE(runUntil(30000, [&] { return m_hero->getDialogueId() != 0 || idle(); }));
        EXPECT_NE(0, m_hero->getDialogueId())
            << "no conversation; the hero stands at " << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
        EXPECT_EQ(m_hero->getDialogueId(), trader->getDialogueId());
        EXPECT_LT(m_hero->getShape()->getDistance(*trader->getShape()), 3.0f);
        EXPECT_EQ(home, trader->getPosition());
        clearWorld();
    }
}

TEST_F(ShippedRegionsTest, AWalkToTheGroundBehindTheTradersStallGoesRoundItToThePointOrTheNearestItReaches)
{
    const struct
    {
        const char* from;
        Vector start; // from the stall
        Vector goal;  // from the stall
        float near;   // the nearest point the hero reaches
    } cases[] = {
        // The gap between the stall and the crates east of it is no wider than the hero: a field to
        // it led through the stall, against whose west side he stopped.
        {"the path west of the stall", Vector(-8.0f, 1.0f), Vector(1.5f, -0.5f), 1.3f},
        {"the square", Vector(-6.5f, -0.5f), Vector(1.5f, -0.5f), 1.3f},
        // Beyond his field's reach: he went straight into the crates on the way.
        {"far south, behind the crates", Vector(1.5f, 17.5f), Vector(1.5f, -2.0f), 1.0f},
        {"the east path", Vector(10.0f, 8.0f), Vector(-1.9f, -0.5f), 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        Region* town = generate("town", 1, true);
        const std::vector<WorldObject*> stalls = worldtest::objectsOfSubtype(*town, "stall");
        ASSERT_EQ(1u, stalls.size());
        const Vector stall = stalls.front()->getPosition();
        warrior(town, stall + c.start, true);
        click(stall + c.goal);
        EXPECT_TRUE(runUntil(30000, [&] { return idle(); }));
        EXPECT_LT(m_hero->getPosition().distanceTo(stall + c.goal), c.near)
            << "stops at " << m_hero->getPosition().m_x << " " << m_hero->getPosition().m_y;
        clearWorld();
    }
}
} // namespace
