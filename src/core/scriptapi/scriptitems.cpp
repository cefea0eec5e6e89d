// EventSystem: the script functions of items and the players' equipment.

#include "scriptapi.h"

#include "creature.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "player.h"
#include "region.h"
#include "scriptargs.h"
#include "scriptvalue.h"
#include "world.h"
#include "worldobject.h"

#include <lua.hpp>

#include <algorithm>
#include <string>

using ScriptApi::isNumber;
using ScriptApi::isText;
using ScriptApi::numberOr;

namespace
{
/// Magic modifier kinds by name; the index into the modifier weight table.
struct ModifierKind
{
    const char* name;
    int kind;
};

// Names map to indices into the weight array given to ItemFactory::createMagicMods; the table has
// no entry for 21.
const ModifierKind MODIFIER_KINDS[] = {
    {"max_health", 0},    {"armor", 1},       {"block", 2},       {"strength", 3},    {"dexterity", 4},
    {"magic_power", 5},   {"willpower", 6},   {"resist_phys", 7}, {"resist_fire", 8}, {"resist_ice", 9},
    {"resist_air", 10},   {"resist_all", 11}, {"phys_dmg", 12},   {"fire_dmg", 13},   {"ice_dmg", 14},
    {"air_dmg", 15},      {"phys_mult", 16},  {"fire_mult", 17},  {"ice_mult", 18},   {"air_mult", 19},
    {"attack_speed", 20}, {"attack", 22},     {"power", 23},
};
// The size of the weight array; every kind in the table is below it.
const int MODIFIER_WEIGHTS = 31;

int modifierKind(const std::string& name)
{
    // A linear search by exact name; any name not in the table gives -1.
    for (const ModifierKind& entry : MODIFIER_KINDS)
    {
        if (name == entry.name)
            return entry.kind;
    }
    return -1;
}

/// The player of that id with its equipment, or null for any other id.
Player* playerOf(lua_State* L, int index)
{
    World* world = World::getWorld();
    if (world == nullptr)
        return nullptr;
    Player* player = world->getPlayer(scriptvalue::toInt(L, index));
    // A player without equipment counts as missing, so callers use getEquipement() without
    // checking it.
    return player != nullptr && player->getEquipement() != nullptr ? player : nullptr;
}

bool usesSecondWeaponSet(const Player* player)
{
    // Position names resolve to the slots of whichever weapon set is in use.
    return player->isUsingSecondWeaponSet();
}

/// The position named by a player-item argument: a number, a position name or a
/// subtype the player carries; 0 for none.
int itemPosition(lua_State* L, int index, const Player* player)
{
    // lua_isnumber also passes numeric text, so "3" is taken as position 3, not as a subtype.
    if (lua_isnumber(L, index))
        return scriptvalue::toInt(L, index);
    std::string text = lua_tostring(L, index);
    int position = Equipement::getPositionByName(text, usesSecondWeaponSet(player));
    // Position 0 from the name lookup means the text is not a position name; it is then searched
    // as a subtype from position 0.
    if (position == 0)
        position = player->getEquipement()->findItem(text, 0);
    return position;
}

/// Makes the item current (deleting an unplaced predecessor) with the placed flag.
/// The player and the position of a player-item call; null when either is missing.
Player* playerItemPlace(lua_State* L, int& position)
{
    Player* player = playerOf(L, 1);
    position = player != nullptr ? itemPosition(L, 2, player) : 0;
    // Position 0 means nothing was found, so this returns null and position 0 is never handed on.
    return position != 0 ? player : nullptr;
}

void makeCurrent(Item* item, bool placed)
{
    EventSystem::setItem(item);
    // The placed flag tells dropItem and insertPlayerItem that the current item is already
    // somewhere and must be left alone.
    EventSystem::setItemPlaced(placed);
}

/// Element i of the table as a number, 0 when missing or not a number.
float tableNumber(lua_State* L, int table, int i)
{
    // lua_rawgeti pushes the element and lua_pop removes it, so the stack is as it was; a missing
    // element reads as 0.
    lua_rawgeti(L, table, i);
    float value = numberOr(L, -1, 0.0f);
    lua_pop(L, 1);
    return value;
}
} // namespace

int EventSystem::dropItem(lua_State* L)
{
    if (lua_gettop(L) < 1 || !(lua_istable(L, 1) || isText(L, 1)))
    {
        LOG_ERROR("Syntax: :dropItem({float x,float y}");
        return 0;
    }
    // Without a current item, or with one already placed, nothing happens.
    if (getRegion() == nullptr || getItem() == nullptr || getItemPlaced())
        return 0;
    Vector pos = getVector(L, 1);
    // The placed flag is set only when the region accepts the drop; after a failure the item stays
    // current and unplaced.
    if (getRegion()->dropItem(getItem(), pos.m_x, pos.m_y))
        setItemPlaced(true);
    return 0;
}

int EventSystem::createItem(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: createItem(string itemtype, [magic_power],[rarity]");
        return 0;
    }
    std::string subtype = lua_tostring(L, 1);
    float magicPower = numberOr(L, 2, 0.0f);
    int rarity = 0;
    if (argc >= 3 && lua_type(L, 3) == LUA_TSTRING)
    {
        std::string name = lua_tostring(L, 3);
        // "magical", "rare" and "unique" give rarity 1, 2 and 3; any other text, or no third
        // argument, gives 0.
        rarity = name == "magical" ? 1 : name == "rare" ? 2 : name == "unique" ? 3 : 0;
    }
    int type = ItemFactory::getItemType(subtype);
    // The new item replaces the current item and is marked as not placed, ready for dropItem or
    // insertPlayerItem.
    makeCurrent(ItemFactory::createItem(type, subtype, 0, magicPower, rarity), false);
    return 0;
}

int EventSystem::createRandomItem(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 3 || !lua_istable(L, 1) || !lua_istable(L, 2) || !lua_istable(L, 3))
    {
        LOG_ERROR("Syntax: createRandomItem({prob_big, prob_medium, pro_small, prob_gold},{min_level, max_level},"
                  "{min_gold, max_gold}, magic_prob, magic_power)");
        return 0;
    }
    // Both tables are read as {min, max} pairs through getVector; the fractions are cut off by the
    // int casts.
    Vector levels = getVector(L, 2);
    Vector gold = getVector(L, 3);
    float magicProb = numberOr(L, 4, 0.0f);
    float magicPower = numberOr(L, 5, 1.0f);
    DropSlot slot;
    slot.init(tableNumber(L, 1, 1), tableNumber(L, 1, 2), tableNumber(L, 1, 3), tableNumber(L, 1, 4),
              static_cast<int>(levels.m_x), static_cast<int>(levels.m_y), static_cast<int>(gold.m_x),
              static_cast<int>(gold.m_y), magicProb, magicPower);
    World* world = World::getWorld();
    size_t players = world != nullptr ? world->getPlayers().size() : 1;
    // Each player beyond the first adds 0.4: one player gives 1.0, three give 1.8; without a world
    // one player is assumed.
    float multiplier = 1.0f + 0.4f * (static_cast<float>(players) - 1.0f);
    makeCurrent(ItemFactory::createItemFromDropSlot(slot, multiplier), false);
    return 0;
}

int EventSystem::getItemValue(lua_State* L)
{
    if (lua_gettop(L) < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: getItemValue(string valname)");
        return 0;
    }
    std::string key = lua_tostring(L, 1);
    if (getItem() == nullptr)
    {
        // With no current item only "type" gets an answer, "noitem"; other keys return nothing.
        if (key != "type")
            return 0;
        lua_pushstring(L, "noitem");
        return 1;
    }
    // The item pushes the value itself and returns how many it pushed, which becomes the count of
    // returned values.
    return getItem()->getValue(key);
}

int EventSystem::setItemValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: setItemValue(string valname, value)");
        return 0;
    }
    if (getItem() == nullptr)
        return 0;
    std::string key = lua_tostring(L, 1);
    // Cuts the stack to the key and the value, so the value is on top when setValue runs.
    lua_settop(L, 2);
    getItem()->setValue(key);
    return 0;
}

int EventSystem::addItemMagicMods(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isText(L, 1) || !lua_isnumber(L, 2))
    {
        LOG_ERROR("Syntax: addItemMagicMods(string modtype, int min_enchant, int max_enchant)");
        return 0;
    }
    std::string name = lua_tostring(L, 1);
    int kind = modifierKind(name);
    if (kind < 0)
    {
        LOG_ERROR("magic modifier type %s unknown", name.c_str());
        return 0;
    }
    Item* item = getItem();
    if (item == nullptr)
        return 0;
    const ItemBasicData* data = ItemFactory::getItemBasicData(item->m_subtype);
    if (data == nullptr)
    {
        LOG_ERROR("No Item Data for Item type %s found", item->m_subtype.c_str());
        return 0;
    }
    float minEnchant = static_cast<float>(lua_tonumber(L, 2));
    float maxEnchant = numberOr(L, 3, minEnchant);
    // Both bounds are capped at the item type's maximum: min 5 and max 20 on an item capped at 12
    // give 5 and 12.
    float lower = std::min(minEnchant, data->m_maxEnchant);
    float upper = std::min(maxEnchant, data->m_maxEnchant);
    float weights[MODIFIER_WEIGHTS] = {};
    // Only the named kind gets a weight, the rest stay 0.
    weights[kind] = 1.0f;
    int added = ItemFactory::createMagicMods(item, weights, upper, lower, upper, data->m_enchantMultiplier, false, 1);
    // Pushes the number createMagicMods reports as added.
    lua_pushnumber(L, added);
    return 1;
}

int EventSystem::searchPlayerItem(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isnumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: searchPlayerItem(int playerid, string subtype, [int startpos])");
        return 0;
    }
    Player* player = playerOf(L, 1);
    if (player == nullptr)
        return 0;
    int start = 0;
    if (argc >= 3 && lua_isnumber(L, 3))
        start = scriptvalue::toInt(L, 3);
    else if (argc >= 3 && isText(L, 3))
        start = Equipement::getPositionByName(lua_tostring(L, 3), usesSecondWeaponSet(player));
    // The start position is clamped to the short range before the cast, so 40000 becomes 32767.
    start = std::max(-32768, std::min(32767, start));
    lua_pushnumber(L, player->getEquipement()->findItem(lua_tostring(L, 2), static_cast<short>(start)));
    return 1;
}

int EventSystem::getPlayerItem(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: getPlayerItem(int playerid, string subtype | short itempos)");
        return 0;
    }
    int position = 0;
    Player* player = playerItemPlace(L, position);
    if (player == nullptr)
        return 0;
    Item* item = player->getEquipement()->getItem(position);
    // Marked placed only when the slot held an item; an empty slot makes null the current item.
    makeCurrent(item, item != nullptr);
    return 0;
}

int EventSystem::removePlayerItem(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: removePlayerItem(int playerid, string subtype | short itempos)");
        return 0;
    }
    int position = 0;
    Player* player = playerItemPlace(L, position);
    if (player == nullptr)
        return 0;
    Item* item = nullptr;
    // Swapping with null empties the slot and puts its item into item.
    player->getEquipement()->swapItem(item, position);
    // The removed item becomes current and unplaced, so the script must drop or insert it.
    if (item != nullptr)
        makeCurrent(item, false);
    // The net event is sent for every position below CURSOR_ITEM, even when the slot was empty.
    if (position < Equipement::CURSOR_ITEM && World::getWorld() != nullptr)
        World::getWorld()->insertNetEvent(NetEvent(NetEvent::PLAYER_ITEM_REMOVED, position, player->getId()));
    return 0;
}

int EventSystem::insertPlayerItem(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !lua_isnumber(L, 1))
    {
        LOG_ERROR("Syntax: insertPlayerItem(int playerid, [bool equip])");
        return 0;
    }
    Player* player = playerOf(L, 1);
    if (player == nullptr || getItemPlaced())
        return 0;
    // Equip is on unless the second argument is a boolean false.
    bool equip = !(argc >= 2 && lua_isboolean(L, 2) && lua_toboolean(L, 2) == 0);
    Item* item = getItem();
    // The flag is set before insertItem so that the item already counts as placed while the player
    // takes it.
    setItemPlaced(true);
    // The player wears it only when he may, else it goes to his bag, else to the ground at his feet.
    if (player->insertItem(item, equip, true) == 0 && player->getRegion() == nullptr)
    {
        // Outside a region nothing can lie on the ground: the item is still the script's, which deletes it.
        setItemPlaced(false);
        setItem(nullptr);
    }
    // Gold in the purse, or an item without a place even on the ground, was deleted and left
    // the script's context with its flag.
    setItemPlaced(true);
    return 0;
}

int EventSystem::getInventoryPosition(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: getInventoryPosition(int playerid, string position)");
        return 0;
    }
    Player* player = playerOf(L, 1);
    if (player == nullptr)
        return 0;
    // Only the name lookup is made; no item is read or changed.
    lua_pushnumber(L, Equipement::getPositionByName(lua_tostring(L, 2), usesSecondWeaponSet(player)));
    return 1;
}

void ScriptApi::registerItemFunctions()
{
    EventSystem::registerFunction("dropItem", &EventSystem::dropItem);
    EventSystem::registerFunction("createItem", &EventSystem::createItem);
    EventSystem::registerFunction("createRandomItem", &EventSystem::createRandomItem);
    EventSystem::registerFunction("getItemValue", &EventSystem::getItemValue);
    EventSystem::registerFunction("setItemValue", &EventSystem::setItemValue);
    EventSystem::registerFunction("addItemMagicMods", &EventSystem::addItemMagicMods);
    EventSystem::registerFunction("searchPlayerItem", &EventSystem::searchPlayerItem);
    EventSystem::registerFunction("getPlayerItem", &EventSystem::getPlayerItem);
    EventSystem::registerFunction("removePlayerItem", &EventSystem::removePlayerItem);
    // Registers the item functions under their own names, with no second names.
    EventSystem::registerFunction("insertPlayerItem", &EventSystem::insertPlayerItem);
    EventSystem::registerFunction("getInventoryPosition", &EventSystem::getInventoryPosition);
}
