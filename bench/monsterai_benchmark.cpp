/*
 * Builds one region with eight hostile players and 500 monsters holding five abilities, then times
 * one pass of updateCommand over every monster per iteration. Setup order matters: the event
 * system and a World with 8 player slots come first, then the MONSTER fraction the monster type
 * names, then region 1, then the ability definitions the monsters' ability map refers to by type
 * name. Teardown runs in reverse.
 */
#include "action.h"
#include "eventsystem.h"
#include "fraction.h"
#include "monster.h"
#include "player.h"
#include "random.h"
#include "region.h"
#include "world.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <vector>

namespace
{
// Parses one Ability element from a string literal and registers it through Action::loadAbility.
void loadAbility(const char* xml)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    Action::loadAbility(doc.RootElement());
}

/// The AI decisions of one frame: 500 monsters with melee, ranged and area abilities
/// crowded in a 60 x 60 square around 8 players.
void BM_MonsterAIFrame(benchmark::State& state)
{
    EventSystem::init();
    World::createWorld(true, 0, true, 8);
    World::getWorld()->createFraction("MONSTER");
    Region* region = new Region(64, 64, 1, "bench");
    // The World takes the region through the unique_ptr; the raw pointer is kept only to insert
    // objects into it.
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
    loadAbility("<Ability type=\"walk\" time=\"500\"/>");
    loadAbility("<Ability type=\"attack\" time=\"1000\" target_type=\"melee\"/>");
    loadAbility("<Ability type=\"fireball\" time=\"1000\" target_type=\"ranged\"/>");
    loadAbility("<Ability type=\"whirl\" time=\"1000\" target_type=\"circle\"/>");
    loadAbility("<Ability type=\"heal\" time=\"1000\" target_type=\"party\"/>");
    // A fixed seed gives the same player and monster positions in every run.
    Random::srand(13);

    for (int i = 0; i < 8; ++i)
    {
        // Every monster hates them.
        Player* player = new Player(World::newObjectId(), "");
        player->setFraction(Fraction::HOSTILE_TO_ALL);
        player->getBaseAttr().m_maxHealth = 100;
        player->recalcAttributes();
        // Players land in a 16 x 16 square from (120, 120) to (136, 136), inside the monsters'
        // square.
        region->insertObject(player, 120 + Random::randomFloat() * 16, 120 + Random::randomFloat() * 16);
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), i);
    }

    MonsterBasicData type;
    type.m_type = "MONSTER";
    type.m_subtype = "goblin";
    type.m_fraction = "MONSTER";
    type.m_radius = 0.5f;
    type.m_baseAttributes.m_maxHealth = 50;
    std::map<std::string, CreatureAbility>& abilities = type.m_baseAttributes.m_abilities;
    // operator[] alone default-constructs the walk entry, so walk keeps its default ratings.
    abilities["walk"];
    abilities["attack"].m_rating = 1;
    abilities["attack"].m_randomRating = 0.5f;
    abilities["fireball"].m_rating = 1.5f;
    abilities["whirl"].m_rating = 0.5f;
    abilities["whirl"].m_allTargetRating = 0.3f;
    abilities["whirl"].m_allTargetRatingRange = -1;
    abilities["heal"].m_rating = 0.2f;
    std::vector<Monster*> monsters;
    // Failed insertions delete the monster and try a new position, so the loop ends with exactly
    // 500 placed; positions span 98 to 158, a 60 x 60 square centred on (128, 128) like the
    // players.
    while (monsters.size() < 500)
    {
        Monster* monster = new Monster(World::newObjectId(), type);
        if (region->insertObject(monster, 98 + Random::randomFloat() * 60, 98 + Random::randomFloat() * 60))
            monsters.push_back(monster);
        else
            delete monster;
    }

    for (auto _ : state)
    {
        for (Monster* monster : monsters)
            monster->updateCommand();
        // Keeps the compiler from dropping the commands the monsters write.
        benchmark::ClobberMemory();
    }
    state.counters["monsters"] = static_cast<double>(monsters.size());

    World::deleteWorld();
    Action::clearAbilityData();
    EventSystem::cleanup();
}
BENCHMARK(BM_MonsterAIFrame)->Unit(benchmark::kMillisecond);
} // namespace
