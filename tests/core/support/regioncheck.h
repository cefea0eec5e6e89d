#ifndef VELMORA_REGIONCHECK_H
#define VELMORA_REGIONCHECK_H

// A check of a region's objects against their grid, for tests and fuzzers:
// every object's record names where it is filed, the grid holds no other
// entry, and the index maps agree in size.

#include "dropitem.h"
#include "logger.h"
#include "projectile.h"
#include "region.h"
#include "worldobject.h"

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

/// Every object is filed as its record says, the grid holds exactly the filed objects (with its
/// list bits right), and the maps of every object agree with the maps of each kind; logs the first fault.
inline bool isConsistent(const RegionObjects& objects, short regionId)
{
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
} // namespace regioncheck

#endif
