// Player: clicks on the game field, item moves and item use, taking items in,
// and what it may wear.

#include "action.h"
#include "clientcommand.h"
#include "dropitem.h"
#include "fraction.h"
#include "item.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "world.h"

#include <cmath>
#include <string>

namespace
{
/// Gold lying this close is picked up when an action starts.
constexpr float GOLD_PICKUP_RANGE = 3.0f;
/// Party abilities reach points closer than this.
constexpr float PARTY_CAST_RANGE = 16.0f;
/// A far melee blow is struck at this share of the reach.
constexpr float MELEE_REACH_SHARE = 0.95f;

bool isExtraPlace(int position)
{
    // Belt places are the NR_EXTRA_PLACES positions starting at EXTRA_ITEMS.
    return position >= Equipement::EXTRA_ITEMS && position < Equipement::EXTRA_ITEMS + Equipement::NR_EXTRA_PLACES;
}

/// A belt place takes the last item of the kind from the small inventory; other places nothing.
void refillBeltPlace(Equipement& equipement, int position, int type, const std::string& subtype)
{
    if (!isExtraPlace(position))
        return;
    // The small inventory is searched from its last place down. With matching items in places 2
    // and 5, place 5 refills the belt.
    const std::vector<std::unique_ptr<Item>>& small = equipement.getInventory().getItems(ITEM_SMALL);
    for (int i = static_cast<int>(small.size()) - 1; i >= 0; --i)
    {
        if (small[i] != nullptr && small[i]->m_type == type && small[i]->m_subtype == subtype)
        {
            Item* refill = nullptr;
            // The item leaves its small place and is then put into the belt place.
            equipement.swapItem(refill, Equipement::SMALL_ITEMS + i);
            equipement.swapItem(refill, position);
            return;
        }
    }
}

/// The size class an inventory position holds: 0 big, 1 medium, 2 small.
int sizeOfPlace(int position)
{
    // The checks match sizeOfTradePlace, except that everything below MEDIUM_ITEMS, worn places
    // included, counts as big.
    if (position >= Equipement::SMALL_ITEMS)
        return ITEM_SMALL;
    if (position >= Equipement::MEDIUM_ITEMS)
        return ITEM_MEDIUM;
    return ITEM_BIG;
}
} // namespace

bool Player::onGamefieldClick(const ClientCommand& command)
{
    Region* region = getRegion();
    // Clicks are ignored during a dialogue, a trade, waypoint use or a cutscene, or outside a
    // region; they still report as handled.
    if (m_dialogueId != 0 || m_tradePartner != 0 || m_usingWaypoint || region == nullptr || region->getCutsceneMode())
        return true;

    const AbilityInfo* info = Action::getActionInfo(command.m_action);
    int targetType = AbilityInfo::SELF;
    // An action without info is treated as a self action.
    if (info == nullptr)
        LOG_ERROR("action information missing for action %s", command.m_action.c_str());
    else
        targetType = info->m_targetType;
    int id = command.m_id;
    // Self and party abilities never aim at a clicked object.
    if (targetType == AbilityInfo::SELF || targetType == AbilityInfo::PARTY || targetType == AbilityInfo::PARTY_ALL)
        id = 0;

    const Command before = m_nextCommand;
    bool melee = false;
    // An object click (except take_item) aims at that object. A plain left click elsewhere walks
    // or takes. Any other click uses the ability at the point.
    if (id != 0 && command.m_action != "take_item")
        melee = planTargetClick(command, targetType, id, *region);
    else if (command.m_code == COMMAND_GAMEFIELD_CLICK)
        planGroundClick(command, id);
    else
        melee = planAbilityClick(command, targetType);
    // Ownership is checked after planning, so any path can end in the base ability or noaction.
    useOwnedAbility(info);
    if (melee)
        bringMeleeGoalIntoReach();
    // A new plan takes over from a walk under way at the end of its step, not at its goal: the
    // hero follows the latest click. Scripted commands keep their course.
    if (m_nextCommand != before && m_nextCommand != m_command && !Action::isType(m_nextCommand.m_type, "noaction") &&
        Action::isType(m_action.m_type, "walk") && !hasScriptedCommand())
        finishCommand(false, false);
    // A click that repeats the planned command tells the clients nothing new.
    if (!m_nextCommand.sameRecord(before))
        addToNetEventMask(NETEVENT_NEXT_COMMAND);
    // Every click reports as handled.
    return true;
}

void Player::planCommand(const std::string& type, const Vector& at, int object, float range)
{
    m_nextCommand.m_type = type;
    m_nextCommand.m_goalX = at.m_x;
    m_nextCommand.m_goalY = at.m_y;
    m_nextCommand.m_goalObjectId = object;
    m_nextCommand.m_range = range;
}

bool Player::planTargetClick(const ClientCommand& command, int targetType, int id, const Region& region)
{
    WorldObject* target = region.getObject(id);
    const float attackRange = m_modifiedAttributes.m_attackRange;
    // With the object gone, the plan becomes noaction while the goal fields keep their old values.
    if (target == nullptr)
    {
        m_nextCommand.m_type = "noaction";
        return false;
    }
    // A right click aims the action at the object whatever its relation.
    if (command.m_code == COMMAND_GAMEFIELD_RIGHT_CLICK)
    {
        planCommand(command.m_action, command.m_goal, id, attackRange);
        return false;
    }
    // Any other non-left click aims at the point only; only melee asks for the goal to be pulled
    // into reach.
    if (command.m_code != COMMAND_GAMEFIELD_CLICK)
    {
        planCommand(command.m_action, command.m_goal, 0, attackRange);
        return targetType == AbilityInfo::MELEE;
    }
    // A left click means what the clicked object says it means.
    bool offensive =
        targetType == AbilityInfo::MELEE || targetType == AbilityInfo::RANGED || targetType == AbilityInfo::CIRCLE;
    int relation = region.getCreatureRelation(m_fraction, target);
    switch (target->getClickAction(*this, relation))
    {
        case ClickAction::ATTACK:
            // A non-offensive action plans nothing on an attackable object, so the earlier plan
            // stays.
            if (offensive)
                planCommand(command.m_action, command.m_goal, id, attackRange);
            break;
        case ClickAction::TALK:
            planCommand("speak", command.m_goal, id, 3.0f);
            break;
        case ClickAction::USE:
            // A hostile object an attack could hit is aimed at: the use keeps the clicked point.
            if (relation == Fraction::HOSTILE && offensive && target->getState() == STATE_ACTIVE)
                planCommand(command.m_action, command.m_goal, id, attackRange);
            // Use overrides the type set just above. Its goal point comes from that call for
            // hostile active objects; otherwise the earlier values stay.
            m_nextCommand.m_type = "use";
            m_nextCommand.m_goalObjectId = id;
            m_nextCommand.m_range = 1.0f;
            break;
        case ClickAction::NONE:
            break;
    }
    // Left clicks on objects never ask for a reach adjustment.
    return false;
}

void Player::planGroundClick(const ClientCommand& command, int id)
{
    if (command.m_action != "take_item")
    {
        // A walk ends within the player's own radius of the point.
        planCommand("walk", command.m_goal, 0, m_shape.m_radius);
        return;
    }
    // take_item names the drop item id sent by the client; its range stays as planned before.
    m_nextCommand.m_type = "take_item";
    m_nextCommand.m_goalObjectId = id;
    m_nextCommand.m_goalX = command.m_goal.m_x;
    m_nextCommand.m_goalY = command.m_goal.m_y;
}

bool Player::planAbilityClick(const ClientCommand& command, int targetType)
{
    const Vector& goal = command.m_goal;
    switch (targetType)
    {
        // Self and circle abilities center on the player, so the goal is zeroed.
        case AbilityInfo::SELF:
        case AbilityInfo::CIRCLE:
            m_nextCommand.m_type = command.m_action;
            m_nextCommand.m_goalX = 0;
            m_nextCommand.m_goalY = 0;
            m_nextCommand.m_goalObjectId = 0;
            return false;
        case AbilityInfo::PARTY:
        case AbilityInfo::PARTY_ALL:
            // A party ability farther than 16 from the player's center leaves the plan unchanged.
            if (getShape()->m_center.distanceTo(goal) < PARTY_CAST_RANGE)
            {
                m_nextCommand.m_type = command.m_action;
                m_nextCommand.m_goalX = goal.m_x;
                m_nextCommand.m_goalY = goal.m_y;
                m_nextCommand.m_goalObjectId = 0;
            }
            return false;
        case AbilityInfo::RANGED:
        case AbilityInfo::MELEE:
            planCommand(command.m_action, goal, 0, m_modifiedAttributes.m_attackRange);
            return targetType == AbilityInfo::MELEE;
        default:
            m_nextCommand.m_type = "noaction";
            return false;
    }
}

void Player::useOwnedAbility(const AbilityInfo* info)
{
    Command& next = m_nextCommand;
    // An unowned action falls back to the base ability of the clicked action's info; the second
    // check catches a base ability the player lacks too.
    if (!checkAbility(next.m_type) && info != nullptr)
    {
        LOG_DEBUG("Basisaktion von %s verwendet", next.m_type.c_str());
        next.m_type = info->m_baseAbility;
    }
    if (!checkAbility(next.m_type))
    {
        // A client names only abilities the player owns.
        LOG_WARNING("player %i does not own the action %s", m_id, next.m_type.c_str());
        next.m_type = "noaction";
    }
}

void Player::bringMeleeGoalIntoReach()
{
    Command& next = m_nextCommand;
    Vector d = Vector(next.m_goalX, next.m_goalY) - getPosition();
    float reach = m_shape.m_radius + next.m_range;
    float length = d.getLength();
    // A melee goal out of reach is pulled onto the line toward it, at 95% of the reach. With
    // radius 0.5 and range 1.5 the reach is 2, so a goal 10 away moves to 1.9 from the player.
    if (length >= reach && length > 0)
    {
        Vector at = getPosition() + d * (reach * MELEE_REACH_SHARE / length);
        next.m_goalX = at.m_x;
        next.m_goalY = at.m_y;
    }
}

bool Player::useItem(const ClientCommand& command)
{
    if (m_state != STATE_ACTIVE)
        return false;
    // The id is cut to short range. With the second set active, the client's WEAPON and SHIELD
    // places map to WEAPON2 and SHIELD2.
    int p = static_cast<short>(command.m_id);
    if (m_secondWeaponSet && p == Equipement::WEAPON)
        p = Equipement::WEAPON2;
    else if (m_secondWeaponSet && p == Equipement::SHIELD)
        p = Equipement::SHIELD2;

    if (command.m_code == COMMAND_ITEM_CLICK)
    {
        clickItemPlace(p);
        return true;
    }
    if (command.m_code != COMMAND_ITEM_RIGHT_CLICK)
        return true;
    Item* item = m_equipement->getItem(p);
    if (item == nullptr)
        return true;
    Creature* partner = getTradePartner();
    // A right click trades first, then consumes, then opens a portal, and only otherwise wears the
    // item.
    if (m_tradePartner != 0 && partner != nullptr)
        tradeItem(p, partner);
    else if (item->m_useupEffect)
        drinkItem(p, *item);
    else if (item->m_subtype == "town_portal")
        openTownPortal(p);
    else
        wearItem(p, item);
    return true;
}

void Player::clickItemPlace(int p)
{
    Equipement* equipement = m_equipement.get();
    Item* cursor = equipement->getItem(Equipement::CURSOR_ITEM);
    // Places below CURSOR_ITEM are worn places. getWornPosition picks where the cursor item goes,
    // and 0 means it cannot be worn.
    if (cursor != nullptr && p < Equipement::CURSOR_ITEM)
    {
        int worn = equipement->getWornPosition(cursor, m_secondWeaponSet, p);
        if (!checkItemRequirements(cursor).m_all || worn == 0)
            return;
        if (worn < Equipement::CURSOR_ITEM)
            swapEquipItems(Equipement::CURSOR_ITEM, worn);
        else
            equipement->swapHandItem(worn);
    }
    else if (cursor != nullptr)
    {
        // An inventory place needs the exact size, and belt places take only consumables and
        // portals; anything else goes wherever insertItem finds room.
        bool fits = cursor->m_size == sizeOfPlace(p) &&
                    (!isExtraPlace(p) || cursor->m_useupEffect || cursor->m_subtype == "town_portal");
        if (fits)
        {
            equipement->swapHandItem(p);
        }
        else
        {
            Item* item = nullptr;
            equipement->swapItem(item, Equipement::CURSOR_ITEM);
            insertItem(item, false, true);
        }
    }
    else if (p > 0)
    {
        if (p < Equipement::CURSOR_ITEM)
            swapEquipItems(Equipement::CURSOR_ITEM, p);
        else
            equipement->swapHandItem(p);
    }
}

void Player::tradeItem(int p, Creature* partner)
{
    Equipement* equipement = m_equipement.get();
    Item* taken = nullptr;
    equipement->swapItem(taken, p);
    // Type and subtype are copied first, since the item may be handed off or deleted before the
    // belt refill.
    const int type = taken->m_type;
    const std::string subtype = taken->m_subtype;
    if (partner != this)
    {
        int gold = equipement->getGold();
        partner->buyTradeItem(taken, gold);
        equipement->setGold(gold);
    }
    else if (m_stash->insertItem(taken, false, false, false) != 0)
    {
        taken = nullptr;
    }
    // A leftover, such as an item the partner did not take, goes back to its place.
    equipement->swapItem(taken, p);
    delete taken;
    // What is left of a stack in the belt stays there.
    if (equipement->getItem(p) == nullptr)
        refillBeltPlace(*equipement, p, type, subtype);
}

void Player::drinkItem(int p, const Item& item)
{
    // The effect is applied before the item is used up, which also refills a belt place.
    applyDynAttributesMod(*item.m_useupEffect);
    playSound("use_potion");
    useUpItem(p);
}

void Player::openTownPortal(int p)
{
    Region* region = getRegion();
    // No portal opens in the revive region itself.
    if (region == nullptr || region->getName() == m_revivePosition.m_region)
        return;
    // The location name carries the player id, so each player's portal spot is separate;
    // handleWaypointTravel's id -999 returns to it.
    std::string location = "#townportal" + std::to_string(m_id);
    region->setLocation(location, getPosition());
    setPortalPosition(RegionLocation{region->getName(), location});
    region->insertPlayerTeleport(m_id, m_revivePosition);
    finishCommand(true, true);
    useUpItem(p);
}

void Player::wearItem(int p, Item* item)
{
    // Worn items (places below CURSOR_ITEM) are not moved by a right click.
    if (p < Equipement::CURSOR_ITEM)
        return;
    int worn = m_equipement->getWornPosition(item, m_secondWeaponSet, 0);
    // Only a real worn place, from 1 up to CURSOR_ITEM, is accepted.
    if (checkItemRequirements(item).m_all && worn >= 1 && worn <= Equipement::CURSOR_ITEM)
        swapEquipItems(p, worn);
}

void Player::useUpItem(int p)
{
    Equipement* equipement = m_equipement.get();
    Item* used = nullptr;
    equipement->swapItem(used, p);
    // Type and subtype are copied before the delete for the belt refill.
    const int type = used->m_type;
    const std::string subtype = used->m_subtype;
    delete used;
    refillBeltPlace(*equipement, p, type, subtype);
}

void Player::swapEquipItems(int from, int to)
{
    // from must be a non-worn place, and to a worn place from 1 to CURSOR_ITEM - 1.
    if (from < Equipement::CURSOR_ITEM || to >= Equipement::CURSOR_ITEM || to < 1)
    {
        LOG_WARNING("function swapEquipItems requires a non equiped Items as argument 1 and an equipement slot as "
                    "argument 2");
        return;
    }
    Equipement* equipement = m_equipement.get();
    Item* moving = nullptr;
    // A three-way swap: the item leaves from, goes into to, and whatever was worn at to ends up at
    // from.
    equipement->swapItem(moving, from);
    equipement->swapItem(moving, to);
    equipement->swapItem(moving, from);
    announce(equipement->getItem(to) != nullptr ? NetEvent::PLAYER_ITEM_SET : NetEvent::PLAYER_ITEM_REMOVED, to);

    Item* weapon = getWeapon();
    bool twoHanded = weapon != nullptr && weapon->m_weaponAttribute && weapon->m_weaponAttribute->m_twoHanded;
    // A two-handed weapon pushes out the shield of its set: onto an empty cursor, else into the
    // inventory, else onto the ground, else back to its place.
    if ((to == Equipement::WEAPON || to == Equipement::WEAPON2) && twoHanded && getShield() != nullptr)
    {
        int shield = to == Equipement::WEAPON2 ? Equipement::SHIELD2 : Equipement::SHIELD;
        announce(NetEvent::PLAYER_ITEM_REMOVED, shield);
        if (equipement->getItem(Equipement::CURSOR_ITEM) == nullptr)
        {
            equipement->swapHandItem(shield);
        }
        else
        {
            Item* taken = nullptr;
            equipement->swapItem(taken, shield);
            if (equipement->insertItem(taken, false, false, false) == 0)
            {
                Region* region = getRegion();
                if (region == nullptr || !region->dropItem(taken, getPosition().m_x, getPosition().m_y))
                    equipement->swapItem(taken, shield);
            }
        }
    }
    // A shield placed beside a two-handed weapon sends that weapon to the hand.
    if ((to == Equipement::SHIELD || to == Equipement::SHIELD2) && twoHanded)
    {
        int weaponPlace = to == Equipement::SHIELD2 ? Equipement::WEAPON2 : Equipement::WEAPON;
        announce(NetEvent::PLAYER_ITEM_REMOVED, weaponPlace);
        equipement->swapHandItem(weaponPlace);
    }
    // Attributes are recomputed once, after all moves.
    recalcAttributes();
}

short Player::insertItem(Item* item, bool equip, bool announceIt)
{
    // A null item returns 0, the same as no room.
    if (item == nullptr)
    {
        LOG_ERROR("tried to insert null item");
        return 0;
    }
    // An item is worn only if its requirements are met.
    bool wear = equip && checkItemRequirements(item).m_all;
    short position = m_equipement->insertItem(item, true, wear, m_secondWeaponSet);
    Region* region = getRegion();
    // With no world or region nothing is dropped, so on 0 the caller still owns the item.
    if (World::getWorld() == nullptr || region == nullptr)
    {
        if (position != 0 && position < Equipement::CURSOR_ITEM)
            recalcAttributes();
        return position;
    }
    if (position != 0)
    {
        if (m_id != 0 && announceIt)
            announce(NetEvent::PLAYER_ITEM_SET, position);
        if (position < Equipement::CURSOR_ITEM)
            recalcAttributes();
        return position;
    }
    // Inside a region, an item with no room goes to the ground, or is deleted when that fails;
    // after 0 here the caller must not use it.
    if (!region->dropItem(item, getPosition().m_x, getPosition().m_y))
    {
        LOG_WARNING("no place for the item %s", item->m_subtype.c_str());
        delete item;
    }
    return 0;
}

ItemRequirementsMet Player::checkItemRequirements(const Item* item) const
{
    ItemRequirementsMet result;
    // The level and class checks set separate flags. A level failure still returns after the class
    // check passes.
    if (m_baseAttributes.m_level < item->m_levelRequirement)
    {
        result.m_all = false;
        result.m_level = false;
    }
    // "all" and "15" pass the class check; otherwise any requirement tag of the player's type
    // found inside the requirement string passes.
    if (item->m_charRequirement == "all" || item->m_charRequirement == "15")
        return result;
    const PlayerBasicData* data = ObjectFactory::getPlayerBasicData(m_subtype);
    if (data != nullptr)
    {
        for (const std::string& tag : data->m_itemRequirementTags)
        {
            if (item->m_charRequirement.find(tag) != std::string::npos)
                return result;
        }
    }
    result.m_all = false;
    result.m_class = false;
    return result;
}

void Player::pickUpGold()
{
    Region* region = getRegion();
    if (region == nullptr || m_action.m_type == "noaction")
        return;
    // Ids are collected first so no drop item is deleted while the region's map is being iterated.
    std::vector<int> near;
    for (const auto& entry : region->getDropItems())
    {
        const DropItem* drop = entry.second.get();
        const Item* item = drop->getItem();
        // Only dropped gold within 3 units is taken, and only while an action runs.
        if (item != nullptr && item->m_size == ITEM_GOLD && drop->getActionName() == "dropped" &&
            drop->getPosition().distanceTo(getPosition()) < GOLD_PICKUP_RANGE)
            near.push_back(entry.first);
    }
    for (int id : near)
    {
        // The item is fetched before its drop entry is removed and is then handed to insertItem.
        Item* item = region->getDropItemItem(id);
        region->deleteDropItem(id, false);
        insertItem(item, true, true);
    }
}

void Player::initAction()
{
    // Gold is picked up before each action starts.
    pickUpGold();
    Creature::initAction();
}

void Player::performActionCritPart(float goalX, float goalY, WorldObject* target)
{
    if (m_action.m_type != "take_item")
    {
        Creature::performActionCritPart(goalX, goalY, target);
        return;
    }
    Region* region = getRegion();
    // The item id comes from the current command, not from the goal point.
    int id = m_command.m_goalObjectId;
    Item* item = region != nullptr ? region->getDropItemItem(id) : nullptr;
    if (item == nullptr)
    {
        LOG_DEBUG("no item found at %f %f", goalX, goalY);
        return;
    }
    region->deleteDropItem(id, false);
    insertItem(item, true, true);
    playSound("collect_item");
}

bool Player::hasCursorItem() const
{
    // Missing equipment counts as no cursor item.
    return m_equipement != nullptr && m_equipement->getItem(Equipement::CURSOR_ITEM) != nullptr;
}
