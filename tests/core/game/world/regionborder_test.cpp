// Walking at the borders of the game's own regions, made from their seeds: a walk at a point
// beyond the border ends there and the next click is carried out, and a way along the border
// leads round what stands in it on the inside.

#include "clientcommand.h"
#include "mapgenerator.h"
#include "monster.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "regiondata.h"
#include "shippeddatautil.h"
#include "world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/// Milliseconds of one frame.
const float FRAME = 20.0f;

class RegionBorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadShippedGameData(VELMORA_GAME_DATA);
        Monster::registerCreator();
        Player::registerCreator();
    }

    void TearDown() override
    {
        Player::unregisterCreator();
        ObjectFactory::setCreatureCreator("PLAYER", nullptr);
        ObjectFactory::setCreatureCreator("MONSTER", nullptr);
        unloadShippedGameData();
    }

    /// The World's region of that name made from the world seed, after its first frame (its creation
    /// events run), without its monsters and their spawn points.
    Region* generate(const std::string& name, int seed)
    {
        World* world = World::getWorld();
        short id = world->getRegionId(name);
        Region* region = MapGenerator::createRegionFromSeed(*world->getRegionData(id), seed);
        EXPECT_TRUE(world->insertRegion(id, std::unique_ptr<Region>(region)));
        world->update(FRAME);
        std::vector<int> gone;
        for (const auto& entry : region->getObjects())
        {
            const WorldObject& object = *entry.second;
            if (object.getType() == "MONSTER" || object.getSubtype() == "spawnpoint")
                gone.push_back(entry.first);
        }
        for (int gid : gone)
        {
            WorldObject* object = region->getObject(gid);
            region->removeObject(object);
            delete object;
        }
        return region;
    }

    /// A warrior of the World at the position: the local player, or another player's figure standing
    /// there in no party.
    Player* warrior(Region* region, const Vector& at, bool hero)
    {
        World* world = World::getWorld();
        Player* player = new Player(World::newObjectId(), "warrior");
        EXPECT_TRUE(region->insertObject(player, at.m_x, at.m_y));
        EXPECT_LT(player->getPosition().distanceTo(at), 0.01f) << "no room at " << at.m_x << " " << at.m_y;
        EXPECT_TRUE(world->insertPlayer(std::unique_ptr<Player>(player), hero ? World::LOCAL_SLOT : World::NO_SLOT));
        if (hero)
        {
            world->setLocalPlayer(player);
            m_hero = player;
        }
        else
        {
            world->getParty(player->getFraction())->removeMember(player->getId());
            player->setFraction(-1);
        }
        return player;
    }

    /// A click of the left button as the Document sends it: on the ground or on an object.
    void click(const Vector& goal, int target = 0)
    {
        ClientCommand command(COMMAND_GAMEFIELD_CLICK);
        command.m_action = m_hero->getLeftAction();
        command.m_goal = goal;
        command.m_id = target;
        World::getWorld()->handleCommand(command, -1);
    }

    /// Frames until done says so, at most the milliseconds given; true when it did.
    bool runUntil(float ms, const std::function<bool()>& done)
    {
        for (float t = 0; t < ms; t += FRAME)
        {
            if (done())
                return true;
            World::getWorld()->update(FRAME);
        }
        return done();
    }

    bool idle() const
    {
        return m_hero->getCommand().m_type == "noaction" && m_hero->getNextCommand().m_type == "noaction";
    }

    Player* m_hero = nullptr;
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
