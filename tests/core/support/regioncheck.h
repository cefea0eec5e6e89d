#ifndef VELMORA_REGIONCHECK_H
#define VELMORA_REGIONCHECK_H

// A check of a region's objects against their grid, for tests and fuzzers:
// every object's record names where it is filed, the grid holds no other
// entry, the index maps agree in size, and every object has one owner (the
// region for the objects it owns, the World for the players).

#include "dropitem.h"
#include "logger.h"
#include "player.h"
#include "projectile.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <map>
#include <set>

namespace regioncheck
{
/// The object's record follows the filing rule and names the place that holds it.
inline bool isFiledRight(const RegionObjects& objects, const WorldObject* object, short regionId)
{
    int id = object->getId();
    const WorldObject::GridLocation& location = object->getGridLocation();
    bool inside = objects.isInside(location.m_x, location.m_y);
    bool gridLayer = RegionObjects::hasGridLayer(object->getLayer());
    auto large = objects.getLargeObjects().find(id);
    bool inLarge = large != objects.getLargeObjects().end() && large->second == object;
    if (object->getRegionId() != regionId)
    {
        LOG_ERROR("object %i has region id %i in region %i", id, object->getRegionId(), regionId);
        return false;
    }
    switch (location.m_place)
    {
        case WorldObject::GridLocation::NOT_FILED:
            if ((gridLayer && inside) || inLarge)
            {
                LOG_ERROR("object %i on layer %i is not filed (in the large objects: %i)", id, object->getLayer(),
                          inLarge);
                return false;
            }
            return true;
        case WorldObject::GridLocation::LARGE_OBJECTS:
            if (!inLarge || !gridLayer)
            {
                LOG_ERROR("object %i recorded as large: in map %i, layer %i", id, inLarge, object->getLayer());
                return false;
            }
            return true;
        case WorldObject::GridLocation::CELL:
        {
            if (inLarge || !inside || !gridLayer)
            {
                LOG_ERROR("object %i recorded in cell %i %i: large %i, layer %i", id, location.m_x, location.m_y,
                          inLarge, object->getLayer());
                return false;
            }
            const std::vector<WorldObject*>& list =
                objects.getGridunit(location.m_x, location.m_y).getList(location.m_list);
            bool atIndex = location.m_index >= 0 && location.m_index < static_cast<int>(list.size()) &&
                           list[location.m_index] == object;
            const Vector& position = object->getPosition();
            if (!atIndex || RegionObjects::cellOf(position.m_x) != location.m_x ||
                RegionObjects::cellOf(position.m_y) != location.m_y)
            {
                LOG_ERROR("object %i at (%f %f) is not at index %i of list %i of cell %i %i", id, position.m_x,
                          position.m_y, location.m_index, location.m_list, location.m_x, location.m_y);
                return false;
            }
            return true;
        }
    }
    return false;
}

/// Each object of the maps is owned once: an object the region owns is in its owned or its static
/// objects, a player in neither; a cell or the large objects name only objects the region holds.
/// Pointers are compared, not followed: an entry may name a deleted object.
inline bool isOwnedRight(const RegionObjects& objects)
{
    std::set<const WorldObject*> held;
    size_t players = 0;
    for (const auto& entry : objects.getObjects())
    {
        const WorldObject* object = entry.second;
        held.insert(object);
        bool player = objects.isPlayer(object);
        auto owned = objects.getOwnedObjects().find(entry.first);
        bool isOwned = owned != objects.getOwnedObjects().end() && owned->second.get() == object;
        players += player ? 1 : 0;
        if (player == isOwned || objects.getStaticObjects().count(entry.first) != 0)
        {
            LOG_ERROR("object %i: filed as player %i, owned %i, among the static objects %i", entry.first, player,
                      isOwned, static_cast<int>(objects.getStaticObjects().count(entry.first)));
            return false;
        }
    }
    for (const auto& entry : objects.getStaticObjects())
    {
        held.insert(entry.second.get());
        if (entry.second->getTypeKind() == ObjectTypeName::KIND_PLAYER || objects.getPlayers().count(entry.first) != 0)
        {
            LOG_ERROR("player %i is owned as a static object", entry.first);
            return false;
        }
    }
    if (players != objects.getPlayers().size() ||
        objects.getOwnedObjects().size() + players != objects.getObjects().size())
    {
        LOG_ERROR("%i objects: %i owned, %i players, of them %i among the objects",
                  static_cast<int>(objects.getObjects().size()), static_cast<int>(objects.getOwnedObjects().size()),
                  static_cast<int>(objects.getPlayers().size()), static_cast<int>(players));
        return false;
    }
    for (const auto& entry : objects.getLargeObjects())
    {
        if (held.count(entry.second) == 0)
        {
            LOG_ERROR("large object %i is not held by the region", entry.first);
            return false;
        }
    }
    for (int x = 0; x < objects.getDimX(); ++x)
    {
        for (int y = 0; y < objects.getDimY(); ++y)
        {
            for (int list = 0; list < Gridunit::NR_LISTS; ++list)
            {
                for (const WorldObject* object : objects.getGridunit(x, y).getList(list))
                {
                    if (held.count(object) == 0)
                    {
                        LOG_ERROR("cell %i %i names an object the region does not hold", x, y);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

/// Every object is filed as its record says, the grid holds exactly the filed objects (with its
/// list bits right), the maps of every object agree with the maps of each kind, and each object is
/// owned once; logs the first fault.
inline bool isConsistent(const RegionObjects& objects, short regionId)
{
    // Ownership first: it compares pointers, where the rest reads the objects.
    if (!isOwnedRight(objects))
        return false;
    size_t filed = 0;
    std::vector<std::pair<int, const WorldObject*>> all(objects.getObjects().begin(), objects.getObjects().end());
    for (const auto& entry : objects.getStaticObjects())
        all.emplace_back(entry.first, entry.second.get());
    for (const auto& entry : all)
    {
        if (entry.first != entry.second->getId() || !isFiledRight(objects, entry.second, regionId))
            return false;
        if (entry.second->getGridLocation().m_place == WorldObject::GridLocation::CELL)
            ++filed;
    }
    size_t entries = 0;
    for (int x = 0; x < objects.getDimX(); ++x)
    {
        for (int y = 0; y < objects.getDimY(); ++y)
        {
            for (int list = 0; list < Gridunit::NR_LISTS; ++list)
            {
                size_t size = objects.getGridunit(x, y).getList(list).size();
                entries += size;
                if ((size != 0) != ((objects.getCellLists(x, y) >> list & 1) != 0))
                {
                    LOG_ERROR("cell %i %i: list %i is recorded as %s", x, y, list, size != 0 ? "empty" : "filled");
                    return false;
                }
            }
        }
    }
    // With every record checked, the count rules out stray and doubled entries.
    if (entries != filed)
    {
        LOG_ERROR("%i cell entries for %i filed objects", static_cast<int>(entries), static_cast<int>(filed));
        return false;
    }
    size_t kinds = objects.getObjects().size() + objects.getDropItems().size() + objects.getProjectiles().size();
    if (objects.getAllObjects().size() != kinds || objects.getDropPlaces().size() != objects.getDropItems().size())
    {
        LOG_ERROR("%i entries of all objects, %i drop places for %i objects of each kind",
                  static_cast<int>(objects.getAllObjects().size()), static_cast<int>(objects.getDropPlaces().size()),
                  static_cast<int>(kinds));
        return false;
    }
    return true;
}

inline bool isConsistent(const Region& region)
{
    return isConsistent(region.getContents(), region.getId());
}

/// Every region of the World is consistent, and every object has one owner across them: no object
/// stands in two regions, a region's player is the World's player of its id, and no object a region
/// owns is one of the World's players.
inline bool isConsistent(const World& world)
{
    std::set<const GameObject*> worldPlayers;
    for (const auto& entry : world.getPlayers())
        worldPlayers.insert(entry.second.get());
    std::map<const GameObject*, short> holder;
    auto once = [&holder](const GameObject* object, int id, short region)
    {
        auto taken = holder.emplace(object, region);
        if (!taken.second)
            LOG_ERROR("object %i stands in region %i and in region %i", id, taken.first->second, region);
        return taken.second;
    };
    for (const auto& entry : world.getRegions())
    {
        const Region& region = *entry.second;
        const RegionObjects& objects = region.getContents();
        if (!isConsistent(region))
            return false;
        std::vector<const WorldObject*> all;
        for (const auto& object : objects.getObjects())
            all.push_back(object.second);
        for (const auto& object : objects.getStaticObjects())
            all.push_back(object.second.get());
        for (const WorldObject* object : all)
        {
            if (!once(object, object->getId(), entry.first))
                return false;
            bool player = objects.isPlayer(object);
            if (player ? world.getPlayer(object->getId()) != object : worldPlayers.count(object) != 0)
            {
                LOG_ERROR("object %i of region %i: a player of the region %i, the World's player %i", object->getId(),
                          entry.first, player, static_cast<int>(worldPlayers.count(object)));
                return false;
            }
        }
        for (const auto& projectile : objects.getProjectiles())
        {
            if (!once(projectile.second.get(), projectile.first, entry.first))
                return false;
        }
        for (const auto& drop : objects.getDropItems())
        {
            if (!once(drop.second.get(), drop.first, entry.first))
                return false;
        }
    }
    return true;
}
} // namespace regioncheck

#endif
