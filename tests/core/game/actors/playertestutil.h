/*
 * Builds the shared fixture for the player tests. SetUp registers abilities from XML, item types
 * and the two player classes in the global factories, then adds one region to a fresh World.
 * TearDown deletes the World before clearing the registries. addPlayer enters a player into both
 * the region and the World, then resets the net event mask and the event mark, so a test sees only
 * what it causes itself. The free functions fill and read the ItemFactory and Action registries
 * and need the fixture's SetUp to have run first.
 */
#ifndef VELMORA_PLAYERTESTUTIL_H
#define VELMORA_PLAYERTESTUTIL_H

// Players of two fixture classes in a server World with four player slots and
// one region, with the items and abilities they use.

#include "action.h"
#include "clientcommand.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logcapture.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "world.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tinyxml.h>

#include <string>

namespace playertest
{
inline void addAbility(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // Parses the XML text and hands its root element to Action::loadAbility.
    Action::loadAbility(doc.RootElement());
}

/// Registers an item type and returns its record (owned by the registry).
inline ItemBasicData* addItem(const std::string& subtype, int type, int size, int price = 10)
{
    ItemBasicData* data = new ItemBasicData();
    data->m_subtype = subtype;
    data->m_type = type;
    data->m_size = size;
    data->m_price = price;
    ItemFactory::registerItem(type, subtype, data);
    return data;
}

inline Item* makeItem(const std::string& subtype)
{
    // The type is looked up by subtype, so the subtype must have been registered with addItem
    // first.
    return ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 0, 0);
}

/// "warrior": base ability "attack", starting with a sword, armor and a potion;
/// "mage": base ability "magic_attack_fire". The World starts in "testregion" at "start".
class PlayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventSystem::init();
        Player::registerCreator();
        // The last argument is the four player slots named in the header comment.
        World::createWorld(true, 0, false, 4);
        m_world = World::getWorld();
        m_world->setStartPosition("testregion", "start");
        m_region = new Region(16, 16, 1, "testregion");
        // The World owns the region through the unique_ptr. m_region stays valid until TearDown
        // deletes the World.
        m_world->insertRegion(1, std::unique_ptr<Region>(m_region));
        m_region->addLocation("start", Vector(5, 5));

        // base_ability names the ability used instead. The "not owned" case in the items test
        // relies on it for fire_ball.
        addAbility("<Ability type=\"attack\" target_type=\"melee\" time=\"1000\" base_ability=\"attack\"/>");
        addAbility("<Ability type=\"walk\" target_type=\"none\" time=\"500\"/>");
        addAbility("<Ability type=\"speak\" target_type=\"melee\" time=\"500\"/>");
        addAbility("<Ability type=\"use\" target_type=\"melee\" time=\"500\"/>");
        addAbility("<Ability type=\"take_item\" target_type=\"melee\" time=\"500\"/>");
        addAbility("<Ability type=\"fire_ball\" target_type=\"ranged\" time=\"800\" base_ability=\"attack\"/>");
        addAbility("<Ability type=\"heal_party\" target_type=\"party\" time=\"800\" base_ability=\"attack\"/>");
        addAbility("<Ability type=\"magic_attack_fire\" target_type=\"ranged\" time=\"800\"/>");

        addItem("short_sword", ITEM_WEAPON, ITEM_MEDIUM)->m_weaponAttribute.reset(new WeaponAttribute());
        ItemBasicData* axe = addItem("great_axe", ITEM_WEAPON, ITEM_BIG);
        axe->m_weaponAttribute.reset(new WeaponAttribute());
        // The two-handed flag is what makes the axe push the shield off in the items test.
        axe->m_weaponAttribute->m_twoHanded = true;
        axe->m_weaponAttribute->m_weaponType = "axe";
        addItem("tower_shield", ITEM_SHIELD, ITEM_BIG);
        addItem("leather_armor", ITEM_ARMOR, ITEM_BIG);
        addItem("ring", ITEM_RING, ITEM_SMALL);
        addItem("town_portal", ITEM_POTION, ITEM_SMALL);
        ItemBasicData* potion = addItem("heal_potion", ITEM_POTION, ITEM_SMALL);
        potion->m_useupEffect.reset(new DynAttributesMod());
        // The +50 health that the belt potion test expects.
        potion->m_useupEffect->m_dhealth = 50;
        ItemBasicData* robe = addItem("mage_robe", ITEM_ARMOR, ITEM_BIG);
        // The requirement "mage" is matched against a class's item requirement tags, so a warrior,
        // tagged "warrior", cannot wear it.
        robe->m_charRequirement = "mage";

        PlayerBasicData* warrior = new PlayerBasicData();
        warrior->m_subtype = "warrior";
        warrior->m_basicAbility = "attack";
        warrior->m_baseAttributes.m_maxHealth = 200;
        warrior->m_baseAttributes.m_strength = 30;
        warrior->m_baseAttributes.m_dexterity = 20;
        // operator[] adds default entries, so the warrior owns these abilities. It does not own
        // fire_ball.
        warrior->m_baseAttributes.m_abilities["walk"];
        warrior->m_baseAttributes.m_abilities["speak"];
        warrior->m_baseAttributes.m_abilities["use"];
        warrior->m_baseAttributes.m_abilities["take_item"];
        warrior->m_baseAttributes.m_abilities["heal_party"];
        warrior->m_itemRequirementTags = {"warrior"};
        warrior->m_startItems = {"short_sword", "leather_armor", "heal_potion"};
        // "block" needs level 5 and "evade". "evade" has id 1 and no requirements.
        LearnableAbility block;
        block.m_type = "block";
        block.m_requiredLevel = 5;
        block.m_requiredAbilities = {"evade"};
        warrior->m_learnableAbilities[0] = block;
        LearnableAbility evade;
        evade.m_type = "evade";
        evade.m_id = 1;
        warrior->m_learnableAbilities[1] = evade;
        ObjectFactory::registerPlayer("warrior", warrior);

        PlayerBasicData* mage = new PlayerBasicData();
        mage->m_subtype = "mage";
        mage->m_basicAbility = "magic_attack_fire";
        mage->m_baseAttributes.m_maxHealth = 100;
        mage->m_itemRequirementTags = {"mage"};
        ObjectFactory::registerPlayer("mage", mage);
    }

    void TearDown() override
    {
        // The World goes first, before the registries its players and items were built from are
        // cleared.
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        ItemFactory::cleanup();
        Action::clearAbilityData();
        EventSystem::cleanup();
    }

    /// A player of the class in the region at (x, y), entered in the World under the slot
    /// (-1 the local player), which gives it a party of its own.
    Player* addPlayer(int id, const std::string& playerClass = "warrior", int slot = -1, float x = 8, float y = 8)
    {
        Player* player = new Player(id, playerClass);
        // The player is put into the region first. The World then takes ownership through the
        // unique_ptr.
        EXPECT_TRUE(m_region->insertObject(player, x, y));
        m_world->insertPlayer(std::unique_ptr<Player>(player), slot);
        if (slot == -1)
            m_world->setLocalPlayer(player);
        player->calcActionDamages();
        // The mask and the event mark are reset after setup, so expectations see only events the
        // test itself causes.
        player->clearNetEventMask();
        markEvents();
        return player;
    }

    /// Moves the player out of its party into another one.
    void moveToParty(Player* player, int party)
    {
        // The party is changed and the fraction set to its number, so the player counts as a
        // member of the new party.
        player->getParty()->removeMember(player->getId());
        m_world->getParty(party)->addMember(player->getId());
        player->setFraction(static_cast<short>(party));
    }

    /// A female look with every field set.
    static PlayerLook femaleLook()
    {
        PlayerLook look;
        look.m_gender = 2;
        look.m_renderInfo = "warrior_f";
        look.m_emotionSet = "warrior_face";
        look.m_hair = "braids";
        look.m_itemSuffix = "_f";
        return look;
    }

    /// From now on only newer World NetEvents are reported.
    void markEvents() { m_eventMark = m_world->getNetEvents().size(); }

    /// Type, data and id of the World's NetEvents since the mark; then marks.
    std::vector<std::vector<int>> newEvents()
    {
        // Each event becomes {type, data, id}, so tests can compare whole lists.
        std::vector<std::vector<int>> events;
        const std::vector<NetEvent>& all = m_world->getNetEvents();
        for (size_t i = m_eventMark; i < all.size(); ++i)
            events.push_back({all[i].m_type, all[i].m_data, all[i].m_id});
        markEvents();
        return events;
    }

    static ClientCommand command(int code, int id = 0, const std::string& action = "", Vector goal = Vector(),
                                 int number = 0)
    {
        // Fields that are not given keep the defaults from the signature: id 0, no action, goal
        // (0, 0) and number 0.
        ClientCommand c(code);
        c.m_id = id;
        c.m_action = action;
        c.m_goal = goal;
        c.m_number = number;
        return c;
    }

    World* m_world = nullptr;
    Region* m_region = nullptr;
    // The index into the World's NetEvents where newEvents starts reading.
    size_t m_eventMark = 0;
};
} // namespace playertest

#endif
