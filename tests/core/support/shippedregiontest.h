#ifndef VELMORA_SHIPPEDREGIONTEST_H
#define VELMORA_SHIPPEDREGIONTEST_H

#include "clientcommand.h"
#include "fraction.h"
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
#include <memory>
#include <string>
#include <vector>

/// The game's own regions, made from their seeds in a server World of the game's data, with
/// warriors standing in them and clicks sent as the Document sends them.
class ShippedRegionTest : public ::testing::Test
{
protected:
    /// Milliseconds of one frame.
    static constexpr float FRAME = 20.0f;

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
    /// events run), without its spawn points and the monsters that fight: those that stand with no
    /// side (the town's people) stay when asked for.
    Region* generate(const std::string& name, int seed, bool keepPeople = false)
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
            bool person = keepPeople && object.getFraction() == Fraction::NEUTRAL_TO_ALL;
            if ((object.getType() == "MONSTER" && !person) || object.getSubtype() == "spawnpoint")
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
    static bool runUntil(float ms, const std::function<bool()>& done)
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

    /// The hero and every region go: the next case makes its own.
    void clearWorld()
    {
        World* world = World::getWorld();
        if (m_hero != nullptr)
            world->deletePlayer(m_hero);
        m_hero = nullptr;
        std::vector<short> ids;
        for (const auto& entry : world->getRegions())
            ids.push_back(entry.first);
        for (short id : ids)
            delete world->removeRegion(id);
    }

    Player* m_hero = nullptr;
};

#endif
