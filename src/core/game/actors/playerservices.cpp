/*
 * Default bodies for the PlayerServices queries. Trade partner, cursor item and ability checks
 * cast the object to Creature and answer 0 or false for anything else. The rest return "noaction",
 * empty values or -1, or do nothing.
 */
#include "playerservices.h"

#include "creature.h"
#include "itemlist.h"

// Defaults read what every creature has; the player class supplies the rest.

void PlayerServices::setLook(WorldObject* /*player*/, const PlayerLook& /*look*/) {}

std::string PlayerServices::getLeftAction(const WorldObject* /*player*/) const
{
    return "noaction";
}

std::string PlayerServices::getRightAction(const WorldObject* /*player*/) const
{
    return "noaction";
}

bool PlayerServices::checkRole(const WorldObject* /*player*/, const std::string& role) const
{
    // By default only the role "all" is filled, so "male", "leader" and the other roles fail.
    return role == "all";
}

int PlayerServices::getTradePartner(const WorldObject* player) const
{
    const Creature* creature = dynamic_cast<const Creature*>(player);
    return creature != nullptr ? creature->getTradePartnerId() : 0;
}

bool PlayerServices::isUsingWaypoint(const WorldObject* /*player*/) const
{
    return false;
}

bool PlayerServices::hasCursorItem(const WorldObject* player) const
{
    const Creature* creature = dynamic_cast<const Creature*>(player);
    // The cursor item sits in equipment place CURSOR_ITEM, and a creature without equipment has
    // none.
    return creature != nullptr && creature->getEquipement() != nullptr &&
           creature->getEquipement()->getItem(Equipement::CURSOR_ITEM) != nullptr;
}

bool PlayerServices::checkAbility(const WorldObject* player, const std::string& ability) const
{
    const Creature* creature = dynamic_cast<const Creature*>(player);
    return creature != nullptr && creature->checkAbility(ability);
}

std::string PlayerServices::getLearnableAbility(const WorldObject* /*player*/, int /*id*/) const
{
    return "";
}

int PlayerServices::findLearnableAbility(const WorldObject* /*player*/, const std::string& /*ability*/) const
{
    return -1;
}

std::vector<int> PlayerServices::getRequiredLevels(const WorldObject* /*player*/, const std::string& /*ability*/) const
{
    return {};
}

void PlayerServices::moveCamera(WorldObject* /*player*/, float /*dDistance*/, float /*dPitch*/, float /*dYaw*/) {}
