/*
 * Times writing and reading one player savegame record in the text form through StdStreamConv.
 * fillRegistries must run first: players are created by the subtype "warrior" and items by the
 * names item_0 to item_29 it registers. Each benchmark ends with ObjectFactory::reset and
 * ItemFactory::cleanup, so the next one can register the same names again.
 */
#include "benchitems.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "objectfactory.h"
#include "player.h"
#include "random.h"
#include "stdstreamconv.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{
/// A player class with 40 abilities, and 30 item types of every size.
void fillRegistries()
{
    bench::registerItemTypes(30, ITEM_POTION);
    PlayerBasicData* data = new PlayerBasicData();
    data->m_subtype = "warrior";
    data->m_basicAbility = "attack";
    data->m_baseAttributes.m_maxHealth = 200;
    for (int i = 0; i < 40; ++i)
        data->m_baseAttributes.m_abilities["ability_" + std::to_string(i)].m_timerNr = i % 9;
    ObjectFactory::registerPlayer("warrior", data);
}

/// A level-30 character whose inventory, belt, worn places and stash are full of magical items.
std::unique_ptr<Player> fullCharacter()
{
    std::unique_ptr<Player> player(new Player(0, "warrior"));
    player->getBaseAttr().m_level = 30;
    // A fixed seed makes the items, and so the record, the same in every run.
    Random::srand(1);
    for (Equipement* equipement : {player->getEquipement(), player->getStash()})
    {
        for (int i = 0; i < 120; ++i)
        {
            // Subtypes cycle through item_0 to item_29, so each appears four times per container.
            std::string subtype = "item_" + std::to_string(i % 30);
            Item* item = ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 400, 1);
            // A return of 0 leaves the item unplaced, and it is deleted here; once a container is
            // full the surplus items go this way.
            if (equipement->insertItem(item, true, true, false) == 0)
                delete item;
        }
    }
    for (int i = 0; i < 20; ++i)
        player->addWaypoint(static_cast<short>(i), false);
    return player;
}

std::string record(const Player& player)
{
    std::stringstream text;
    StdStreamConv cv(&text);
    player.toSavegame(&cv);
    return text.str();
}
} // namespace

// One savegame record of the full character written in the text form.
static void BM_PlayerSavegameWrite(benchmark::State& state)
{
    fillRegistries();
    std::unique_ptr<Player> player = fullCharacter();
    for (auto _ : state)
        benchmark::DoNotOptimize(record(*player));
    // The size is measured once, after the loop, outside the timing.
    state.counters["bytes"] = static_cast<double>(record(*player).size());
    ObjectFactory::reset();
    ItemFactory::cleanup();
}
BENCHMARK(BM_PlayerSavegameWrite)->Unit(benchmark::kMicrosecond);

// The same record read into a new player.
static void BM_PlayerSavegameRead(benchmark::State& state)
{
    fillRegistries();
    // The temporary player is destroyed at the end of this statement; only its text is kept.
    const std::string text = record(*fullCharacter());
    for (auto _ : state)
    {
        std::stringstream in(text);
        StdStreamConv cv(&in);
        // A new player each iteration, so every read starts from a fresh object.
        Player player(0, "");
        if (!player.fromSavegame(&cv, true))
        {
            state.SkipWithError("the record was refused");
            // Stops at the first refused record so the error is reported once.
            break;
        }
    }
    ObjectFactory::reset();
    ItemFactory::cleanup();
}
BENCHMARK(BM_PlayerSavegameRead)->Unit(benchmark::kMicrosecond);
