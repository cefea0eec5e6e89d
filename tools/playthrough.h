#ifndef VELMORA_PLAYTHROUGH_H
#define VELMORA_PLAYTHROUGH_H

// A character's way through the game's own data, played by the commands a
// person's client sends for its local player (World::handleCommand with slot
// -1, as the Document does): talk to the trader, take the goblin quest, hunt
// goblins in the forest until the quest's count is full, report back, then
// sell and buy at the trader. It reads only what the local World holds, so it
// plays the same on a server and on a joined client; a client, whose region
// copies know no exits, is told where an exit lies (setExitPlace). Walks farther
// than the game's own way finding reaches follow a way round what stands fixed
// (tools/playroute.h), as a person steers round the trees on the screen.

#include "action.h"
#include "clientcommand.h"
#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "itemloader.h"
#include "monster.h"
#include "objectfactory.h"
#include "platformhelper.h"
#include "player.h"
#include "playroute.h"
#include "quest.h"
#include "region.h"
#include "scriptapi.h"
#include "world.h"

#include <lua.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

class PlayThrough
{
public:
    enum Phase
    {
        ENTER,
        TAKE_QUEST,
        TO_FOREST,
        HUNT,
        TO_TOWN,
        REPORT,
        OPEN_TRADE,
        SELL,
        BUY,
        CLOSE_TRADE,
        DONE,
    };

    static constexpr const char* QUEST = "goblins";
    /// Goblins the quest asks for.
    static constexpr int KILLS_NEEDED = 5;
    /// What the trade buys.
    static constexpr const char* BOUGHT = "small_heal";

    /// Lines about the progress ("phase <name>", ...) go to the reporter.
    explicit PlayThrough(const std::function<void(const std::string&)>& reporter = nullptr) : m_reporter(reporter) {}

    static const char* phaseName(Phase phase)
    {
        static const char* const names[] = {"enter",      "take_quest", "to_forest", "hunt",        "to_town", "report",
                                            "open_trade", "sell",       "buy",       "close_trade", "done"};
        return names[phase];
    }

    Phase getPhase() const { return m_phase; }
    /// The place of the exit from one region to another, for a client.
    void setExitPlace(const std::string& from, const std::string& to, const Vector& place)
    {
        m_exitPlaces[from + ">" + to] = place;
    }
    /// The item sold; the gold before the trade and after the sale; the draughts carried before the purchase.
    const std::string& getSoldItem() const { return m_sold; }
    int getGoldBeforeTrade() const { return m_goldBefore; }
    int getGoldAfterSale() const { return m_goldAfterSale; }
    int getDraughtsBeforePurchase() const { return m_draughtsBefore; }

    /// Loads what the application loads before a game from a data folder with one subfolder per
    /// resource group: the script functions, the player and monster makers, the player classes,
    /// object templates and groups, and the items. The World loads the rest when it starts.
    static bool loadApplicationData(const std::string& folder)
    {
        ScriptApi::registerAll();
        Player::registerCreator();
        Monster::registerCreator();
        EventSystem::init();
        World::DataFileLister lister = World::folderLister(folder);
        World::setDataFileLister(lister);
        World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
        std::vector<std::string> items = lister("items", "*.xml");
        for (const std::string& file : items)
            ItemLoader::loadItemData(file);
        return !items.empty() && !ObjectFactory::getPlayerClasses().empty();
    }

    /// Releases what loadApplicationData loaded and installed.
    static void unloadApplicationData()
    {
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        ItemFactory::cleanup();
        Action::clearAbilityData();
        EventSystem::cleanup();
        World::setDataFileLister(nullptr);
    }

    /// The user folder and its savegame folder, where the Document writes.
    static void makeSaveFolder()
    {
        std::string user = PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName();
        mkdir(user.c_str(), 0755);
        mkdir((user + "/save").c_str(), 0755);
    }

    /// Makes a new character of that name and class (its first look) in the start menu of the Document, as a
    /// person does; false when the name is taken or refused.
    static bool createCharacter(Document& document, const std::string& name, const std::string& playerClass = "warrior")
    {
        std::list<PlayerLook> looks;
        ObjectFactory::getPlayerLooks(playerClass, looks);
        if (looks.empty())
            return false;
        document.onButtonCreateNewChar();
        document.createNewPlayer(playerClass, looks.front());
        return document.createNewCharacter(name);
    }

    /// How the person fights: milliseconds between two clicks at a foe, and the share of the greatest health
    /// below which a draught is drunk.
    void setPace(float clickWait, float drinkBelow)
    {
        m_clickWait = clickWait;
        m_drinkBelow = drinkBelow;
    }

    static Player* localPlayer()
    {
        World* world = World::getWorld();
        return world != nullptr ? world->getLocalPlayer() : nullptr;
    }

    /// The quest's state on this machine: 0 not taken, 1 running, 2 finished.
    static int questState()
    {
        World* world = World::getWorld();
        Quest* quest = world != nullptr ? world->getQuest(QUEST) : nullptr;
        return quest != nullptr ? quest->getState() : -1;
    }

    /// Goblins counted for the quest on this machine.
    static int questKills()
    {
        lua_State* L = EventSystem::getLuaState();
        if (L == nullptr)
            return 0;
        EventSystem::ScriptRun run;
        int top = lua_gettop(L);
        const std::string table = std::string("quests.") + QUEST;
        EventSystem::doString(("return " + table + " and " + table + ".kills or 0").c_str());
        return lua_gettop(L) > top ? std::atoi(EventSystem::getReturnValue().c_str()) : 0;
    }

    /// Items of a subtype the creature carries.
    static int countItems(const Creature* creature, const std::string& subtype)
    {
        int count = 0;
        const Equipement* equipement = creature->getEquipement();
        for (short place = equipement->findItem(subtype); place != 0; place = equipement->findItem(subtype, place + 1))
            ++count;
        return count;
    }

    /// The place of the first item of a subtype in the player's inventory, 0 when none.
    static int findItem(const Creature* creature, const std::string& subtype)
    {
        const Equipement* equipement = creature != nullptr ? creature->getEquipement() : nullptr;
        return equipement != nullptr ? equipement->findItem(subtype) : 0;
    }

    /// Place and subtype of every item the creature carries, and its gold.
    static std::string inventory(const Creature* creature)
    {
        std::ostringstream text;
        const Equipement* equipement = creature->getEquipement();
        for (int place = 1; place < Equipement::CURSOR_ITEM; ++place)
            if (const Item* item = equipement->getItem(place))
                text << place << ":" << item->m_subtype << " ";
        for (int size = ITEM_BIG; size <= ITEM_SMALL; ++size)
        {
            int first = (size + 1) * 1000;
            for (int place = first; place <= first + equipement->getMaxIndex(size); ++place)
                if (const Item* item = equipement->getItem(place))
                    text << place << ":" << item->m_subtype << " ";
        }
        for (int place = Equipement::EXTRA_ITEMS; place < Equipement::EXTRA_ITEMS + Equipement::NR_EXTRA_PLACES;
             ++place)
            if (const Item* item = equipement->getItem(place))
                text << place << ":" << item->m_subtype << " ";
        text << "gold " << equipement->getGold();
        return text.str();
    }

    /// One look at the World after a frame of the given milliseconds; sends what the person would.
    Phase step(float ms)
    {
        m_wait -= ms;
        m_time += ms;
        Player* me = localPlayer();
        Region* region = me != nullptr ? me->getRegion() : nullptr;
        if (me == nullptr || region == nullptr || me->getState() != GameObject::STATE_ACTIVE || m_wait > 0)
            return m_phase;
        // A chase can carry the character through an exit: back to where the phase is played first.
        const char* place = regionOf(m_phase);
        if (place != nullptr && region->getName() != place)
        {
            walkToExit(me, region, place);
            return m_phase;
        }
        switch (m_phase)
        {
            case ENTER:
                advance(TAKE_QUEST);
                break;
            case TAKE_QUEST:
                if (questState() >= 1)
                    advance(TO_FOREST);
                else
                    converse(me, region, {"goblins_ask", "goblins_accept"});
                break;
            case TO_FOREST:
                if (region->getName() == "forest")
                    advance(HUNT);
                else
                    walkToExit(me, region, "forest");
                break;
            case HUNT:
                if (questKills() >= KILLS_NEEDED)
                    advance(TO_TOWN);
                else
                    hunt(me, region);
                break;
            case TO_TOWN:
                if (region->getName() == "town")
                    advance(REPORT);
                else
                    walkToExit(me, region, "town");
                break;
            case REPORT:
                if (questState() == 2)
                    advance(OPEN_TRADE);
                else
                    converse(me, region, {"goblins_done"});
                break;
            case OPEN_TRADE:
                if (me->getTradePartner() != nullptr && me->getTradePartner() != me)
                {
                    m_goldBefore = me->getEquipement()->getGold();
                    advance(SELL);
                }
                else
                {
                    converse(me, region, {"trade"});
                }
                break;
            case SELL:
                sell(me);
                break;
            case BUY:
                buy(me);
                break;
            case CLOSE_TRADE:
                if (me->getTradePartner() == nullptr && me->getDialogueId() == 0)
                    advance(DONE);
                else
                    send(ClientCommand(COMMAND_DIALOGUE_END), 500);
                break;
            case DONE:
                break;
        }
        return m_phase;
    }

private:
    /// Ways up to this long the game's own way finding walks (it covers 16 units each way).
    static constexpr float NEAR_WALK = 12.0f;
    /// How far ahead on a longer way the character is sent.
    static constexpr float LEAD = 10.0f;
    /// Spacing of the search's spots, and how near a spot counts as seen; a goblin pack shows itself to
    /// someone within 40 units.
    static constexpr float SEARCH_SPACING = 32.0f;
    static constexpr float SEEN_DISTANCE = 6.0f;
    /// Milliseconds one goblin is chased without a kill before another one is.
    static constexpr float GIVE_UP_CHASE = 40000.0f;

    /// The region a phase is played in; null for the ways between them and the trade.
    static const char* regionOf(Phase phase)
    {
        if (phase == TAKE_QUEST || phase == REPORT || phase == OPEN_TRADE)
            return "town";
        return phase == HUNT ? "forest" : nullptr;
    }

    void report(const std::string& line)
    {
        if (m_reporter)
            m_reporter(line);
    }

    void advance(Phase phase)
    {
        m_phase = phase;
        m_wait = 0;
        report(std::string("phase ") + phaseName(phase));
    }

    /// Sends a command for the local player and waits the milliseconds before the next look.
    void send(const ClientCommand& command, float wait)
    {
        World::getWorld()->handleCommand(command, -1, 0);
        m_wait = wait;
    }

    void click(Player* me, int target, const Vector& goal, float wait)
    {
        ClientCommand command(COMMAND_GAMEFIELD_CLICK);
        command.m_action = me->getLeftAction();
        command.m_id = target;
        command.m_goal = goal;
        send(command, wait);
    }

    /// Of the active creatures of the region whose subtype starts with the text, the nearest.
    static Creature* nearest(const Player* me, const Region* region, const std::string& prefix)
    {
        Creature* best = nullptr;
        float bestDistance = 0.0f;
        for (const auto& entry : region->getObjects())
        {
            WorldObject* object = entry.second;
            if (!object->isCreature() || object->getState() != GameObject::STATE_ACTIVE ||
                object->getSubtype().compare(0, prefix.size(), prefix) != 0 || object == me)
                continue;
            float distance = object->getPosition().distanceTo(me->getPosition());
            if (best == nullptr || distance < bestDistance)
            {
                best = static_cast<Creature*>(object);
                bestDistance = distance;
            }
        }
        return best;
    }

    /// Speaks with the trader and answers with the first of the topics offered; reads on through its speech.
    void converse(Player* me, Region* region, const std::vector<std::string>& topics)
    {
        Dialogue* dialogue = me->getDialogueId() != 0 ? region->getDialogue(me->getDialogueId()) : nullptr;
        if (dialogue == nullptr)
        {
            Creature* trader = nearest(me, region, "trader");
            if (trader != nullptr)
                walkTo(me, region, trader->getPosition(), trader->getId(), 1000);
            return;
        }
        const Question* question = dialogue->getQuestion();
        if (question == nullptr || !question->m_shown)
        {
            ClientCommand read(COMMAND_DIALOGUE_TEXT_READ);
            read.m_id = -1;
            send(read, 200);
            return;
        }
        int index = 0;
        for (const auto& answer : question->m_answers)
        {
            for (const std::string& topic : topics)
            {
                if (answer.second == topic)
                {
                    ClientCommand choose(COMMAND_DIALOGUE_ANSWER);
                    choose.m_id = index;
                    report("answer " + topic);
                    send(choose, 500);
                    return;
                }
            }
            ++index;
        }
        // None of the wanted topics is offered: leave and ask again.
        send(ClientCommand(COMMAND_DIALOGUE_END), 500);
    }

    void walkToExit(Player* me, Region* region, const std::string& to)
    {
        auto known = m_exitPlaces.find(region->getName() + ">" + to);
        if (known != m_exitPlaces.end())
        {
            walkTo(me, region, known->second, 0, 1000);
            return;
        }
        for (const RegionExit& exit : region->getExits())
        {
            if (exit.m_destinationRegion == to && region->hasLocation(exit.m_exitname))
            {
                walkTo(me, region, region->getLocation(exit.m_exitname), 0, 1000);
                return;
            }
        }
    }

    /// The ways from where the character stands, made once a look.
    bool survey(Player* me, Region* region)
    {
        if (m_surveyed != m_time || m_route.getRegionId() != region->getId())
        {
            m_surveyed = m_time;
            m_surveyOk = m_route.compute(region, me->getPosition(), me->getId(), 2.0f * me->getShape()->m_radius);
        }
        return m_surveyOk;
    }

    /// Walks to the goal (or attacks the target there): straight when it is near or no way is known, else
    /// to a point some way ahead on the way round what stands fixed. Needs a survey of this look.
    void walkTo(Player* me, Region* region, const Vector& goal, int target, float wait)
    {
        if (!survey(me, region))
        {
            click(me, target, goal, wait);
            return;
        }
        std::vector<Vector> steps = m_route.way(goal);
        if (steps.empty() || PlayRoute::length(steps) <= NEAR_WALK)
        {
            click(me, target, goal, wait);
            return;
        }
        std::reverse(steps.begin(), steps.end());
        click(me, 0, PlayRoute::along(steps, LEAD), wait);
    }

    /// Points spread over the region so that each place lies near one: a walk past them all comes near
    /// every goblin pack, which only shows itself to someone who comes near.
    void planSearch(const Region* region)
    {
        m_searchSpots.clear();
        m_searchRegion = region->getId();
        const float sizeX = 4.0f * region->getDimX();
        const float sizeY = 4.0f * region->getDimY();
        const int nx = std::max(1, static_cast<int>(std::ceil(sizeX / SEARCH_SPACING)));
        const int ny = std::max(1, static_cast<int>(std::ceil(sizeY / SEARCH_SPACING)));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                m_searchSpots.emplace_back((i + 0.5f) * sizeX / nx, (j + 0.5f) * sizeY / ny);
    }

    /// Walks to the spot of the search not yet seen that the shortest way leads to; starts a new round when
    /// all are. Needs a survey of this look.
    void search(Player* me, Region* region)
    {
        if (m_searchSpots.empty() || m_searchRegion != region->getId())
            planSearch(region);
        for (int round = 0; round < 2; ++round)
        {
            int best = -1;
            float bestCost = 0.0f;
            for (size_t i = 0; i < m_searchSpots.size(); ++i)
            {
                if (m_searched.count(static_cast<int>(i)) != 0)
                    continue;
                if (m_searchSpots[i].distanceTo(me->getPosition()) < SEEN_DISTANCE)
                {
                    // A spot seen: the goblins passed over may have moved since.
                    m_searched.insert(static_cast<int>(i));
                    m_passedOver.clear();
                    continue;
                }
                float cost = m_route.cost(m_searchSpots[i]);
                if (cost >= 0.0f && (best < 0 || cost < bestCost))
                {
                    best = static_cast<int>(i);
                    bestCost = cost;
                }
            }
            if (best >= 0)
            {
                if (best != m_searchSpot)
                    report("search");
                m_searchSpot = best;
                walkTo(me, region, m_searchSpots[best], 0, 1000);
                return;
            }
            m_searched.clear();
        }
        m_wait = 1000;
    }

    void hunt(Player* me, Region* region)
    {
        // A healing draught when the fight goes badly.
        const DynAttributes& dyn = me->getDynAttr();
        int potion = findItem(me, BOUGHT);
        if (potion != 0 && dyn.m_health < m_drinkBelow * me->getBaseAttrMod().m_maxHealth)
        {
            ClientCommand drink(COMMAND_ITEM_RIGHT_CLICK);
            drink.m_id = potion;
            send(drink, 300);
            return;
        }
        const int kills = questKills();
        if (kills != m_lastKills)
        {
            m_lastKills = kills;
            m_passedOver.clear();
            m_target = 0;
        }
        // Standing idle with no way on (wedged between trees or creatures): a step aside, round the compass.
        const bool idle = me->getPosition().distanceTo(m_lastPlace) < 0.2f && me->getCommand().m_type == "noaction";
        m_idleLooks = idle ? m_idleLooks + 1 : 0;
        m_lastPlace = me->getPosition();
        if (m_idleLooks >= 10)
        {
            ++m_asides;
            m_idleLooks = 0;
            report("step aside");
            const float angle = 0.785f * static_cast<float>(m_asides % 8);
            const Vector aside = me->getPosition() + Vector(std::cos(angle), std::sin(angle)) * 3.0f;
            click(me, 0, aside, 1500);
            return;
        }
        if (!survey(me, region))
            return;
        Creature* goblin = cheapestGoblin(me, region);
        if (goblin == nullptr)
        {
            m_target = 0;
            search(me, region);
            return;
        }
        // A goblin chased long without a kill stands where none can reach it: another one.
        if (goblin->getId() != m_target)
        {
            m_target = goblin->getId();
            m_chaseStart = m_time;
        }
        else if (m_time - m_chaseStart > GIVE_UP_CHASE)
        {
            m_passedOver.insert(m_target);
            m_target = 0;
            report("another goblin");
        }
        walkTo(me, region, goblin->getPosition(), goblin->getId(), m_clickWait);
    }

    /// Of the region's active goblins not passed over, the one the shortest way leads to; null when no way
    /// leads to any. Needs a survey of this look.
    Creature* cheapestGoblin(const Player* me, const Region* region) const
    {
        Creature* best = nullptr;
        float bestCost = 0.0f;
        for (const auto& entry : region->getObjects())
        {
            WorldObject* object = entry.second;
            if (!object->isCreature() || object->getState() != GameObject::STATE_ACTIVE || object == me ||
                object->getType() != "MONSTER" || object->getSubtype().compare(0, 6, "goblin") != 0 ||
                m_passedOver.count(object->getId()) != 0)
                continue;
            float cost = m_route.cost(object->getPosition());
            if (cost >= 0.0f && (best == nullptr || cost < bestCost))
            {
                best = static_cast<Creature*>(object);
                bestCost = cost;
            }
        }
        return best;
    }

    /// Sells the first inventory item that is not worn (the quest's reward, say).
    void sell(Player* me)
    {
        Equipement* equipement = me->getEquipement();
        Item* cursor = equipement->getItem(Equipement::CURSOR_ITEM);
        if (cursor != nullptr)
        {
            m_sold = cursor->m_subtype;
            report("sell " + m_sold);
            send(ClientCommand(COMMAND_TRADE_SELL_CURSOR), 300);
            return;
        }
        if (!m_sold.empty())
        {
            if (equipement->getGold() > m_goldBefore)
                advance(BUY);
            else
                m_wait = 200;
            return;
        }
        for (int place : {static_cast<int>(Equipement::BIG_ITEMS), static_cast<int>(Equipement::MEDIUM_ITEMS)})
        {
            for (int i = place; i <= place + equipement->getMaxIndex(place / 1000 - 1); ++i)
            {
                if (equipement->getItem(i) != nullptr)
                {
                    ClientCommand pick(COMMAND_ITEM_CLICK);
                    pick.m_id = i;
                    send(pick, 300);
                    return;
                }
            }
        }
        m_wait = 200;
    }

    /// Buys one healing draught from the trader's stock.
    void buy(Player* me)
    {
        Creature* trader = me->getTradePartner();
        if (trader == nullptr)
            return;
        if (m_bought)
        {
            if (me->getEquipement()->getGold() < m_goldAfterSale)
                advance(CLOSE_TRADE);
            else if (++m_looksSincePurchase > 25)
                m_bought = false; // Five seconds without the price paid: the purchase is asked for again.
            else
                m_wait = 200;
            return;
        }
        int place = findItem(trader, BOUGHT);
        if (place == 0)
        {
            m_wait = 200;
            return;
        }
        m_goldAfterSale = me->getEquipement()->getGold();
        m_draughtsBefore = countItems(me, BOUGHT);
        m_bought = true;
        m_looksSincePurchase = 0;
        report(std::string("buy ") + BOUGHT);
        ClientCommand take(COMMAND_TRADE_TAKE);
        take.m_id = place;
        send(take, 300);
    }

    std::function<void(const std::string&)> m_reporter;
    float m_clickWait = 500.0f;
    float m_drinkBelow = 0.4f;
    Phase m_phase = ENTER;
    float m_wait = 0;
    std::map<std::string, Vector> m_exitPlaces;
    std::string m_sold;
    int m_goldBefore = 0;
    int m_goldAfterSale = 0;
    int m_draughtsBefore = 0;
    bool m_bought = false;
    int m_looksSincePurchase = 0;
    Vector m_lastPlace;
    int m_idleLooks = 0;
    int m_asides = 0;
    int m_lastKills = -1;
    /// Milliseconds of game time the play has seen.
    double m_time = 0;
    /// The goblin chased and since when; the ones given up since the last kill.
    int m_target = 0;
    double m_chaseStart = 0;
    std::set<int> m_passedOver;
    PlayRoute m_route;
    double m_surveyed = -1;
    bool m_surveyOk = false;
    std::vector<Vector> m_searchSpots;
    short m_searchRegion = -1;
    std::set<int> m_searched;
    int m_searchSpot = -1;
};

#endif
