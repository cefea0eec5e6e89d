/*
 * Keeps a region's objects, projectiles and dropped items in id-keyed maps, and files objects on a
 * layer in GRID_LAYERS into a grid of 4-unit cells or a map of large objects. insert takes an
 * object into the maps: static objects are owned by m_staticObjects, other non-players by
 * m_ownedObjects, and players are only referenced. place then sets the position and files the
 * object. move, changeLayer and changeGroup keep that filing in step, and remove unlinks an object
 * without deleting it. m_cellLists keeps a bit for each non-empty list of each cell, which lets
 * shape and line searches skip cells. m_allObjects serves id lookups for non-static objects,
 * projectiles and drop items alike.
 */
#include "regionobjects.h"

#include "dropitem.h"
#include "logger.h"
#include "projectile.h"
#include "worldobject.h"

#include <cmath>

namespace
{
// Only objects with one of these layer bits are filed in the grid or the large-object map; others
// have a position but no filing.
const short GRID_LAYERS = GameObject::LAYER_BASE | GameObject::LAYER_AIR | GameObject::LAYER_DEAD;

bool isPlayerKind(const WorldObject* object)
{
    return object->getTypeKind() == ObjectTypeName::KIND_PLAYER;
}

// Found by a search: not the omitted object, shares a bit with the layer mask, meets the shape or
// line, and shares a bit with the group mask. The group, a call that looks at the kind and the
// state, is asked last: most objects a search reads are of its group, and many miss its shape.
template <class Meets>
bool isFound(const WorldObject* object, short layer, int group, const WorldObject* omit, const Meets& meets)
{
    return object != omit && (object->getLayer() & layer) != 0 && meets(object) && (object->getGroup() & group) != 0;
}

// The bits of the cell lists (see RegionObjects::noteCellLists) a search of the group mask reads.
int listsOfGroup(int group)
{
    int lists = 0;
    if (group & WorldObject::GROUP_DEAD)
        lists |= 1 << Gridunit::DEAD_LIST;
    if (group & WorldObject::GROUP_FIXED)
        lists |= 1 << Gridunit::FIXED_LIST;
    if (group & WorldObject::GROUP_CREATURE)
        lists |= 1 << Gridunit::CREATURE_LIST;
    return lists;
}

// Appends the eligible objects of the cell that meet the searched shape or
// line, list by list: dead, fixed, creatures. True when a search that stops at
// the first has a result (a list that came filled ends it after one list).
template <class Meets>
bool searchCell(const Gridunit& cell, const Meets& meets, WorldObjectList* result, short layer, int group,
                const WorldObject* omit, bool stopAtFirst)
{
    for (int listGroup : {WorldObject::GROUP_DEAD, WorldObject::GROUP_FIXED, WorldObject::GROUP_CREATURE})
    {
        int part = group & listGroup;
        if (part == 0)
            continue;
        for (WorldObject* object : cell.getObjects(part))
        {
            // Passing part rather than the whole group means an object counts only under the list
            // being read.
            if (isFound(object, layer, part, omit, meets))
            {
                result->push_back(object);
                if (stopAtFirst)
                    return true;
            }
        }
        if (stopAtFirst && !result->empty())
            return true;
    }
    return false;
}

// The same for the large objects, which a search always looks at last.
template <class Meets>
void searchLarge(const std::map<int, WorldObject*>& large, const Meets& meets, WorldObjectList* result, short layer,
                 int group, const WorldObject* omit, bool stopAtFirst)
{
    for (const auto& entry : large)
    {
        WorldObject* object = entry.second;
        if (isFound(object, layer, group, omit, meets))
        {
            result->push_back(object);
            if (stopAtFirst)
                return;
        }
    }
}

// The value of the map's entry of the id when it is the given one.
template <class Map, class Value> bool holdsAt(const Map& map, int id, const Value* value)
{
    auto it = map.find(id);
    // &*it->second gives the address whether the map holds raw pointers or unique_ptrs.
    return it != map.end() && &*it->second == value;
}
} // namespace

RegionObjects::RegionObjects(short dimx, short dimy, short regionId)
    : m_dimx(dimx), m_dimy(dimy), m_regionId(regionId), m_grid(dimx, dimy), m_cellLists(dimx, dimy)
{
}

RegionObjects::~RegionObjects()
{
    deleteAll();
}

int RegionObjects::cellOf(float v)
{
    // Cells are 4 units wide: v = 9 is cell 2 and v = -0.5 is cell -1, outside the grid. The value
    // is clamped before the cast, and NaN fails the first test, giving -1000000.
    float cell = std::floor(v * 0.25f);
    if (!(cell > -1.0e6f))
        return -1000000;
    if (cell > 1.0e6f)
        return 1000000;
    return static_cast<int>(cell);
}

bool RegionObjects::hasGridLayer(short layer)
{
    return (layer & GRID_LAYERS) != 0;
}

void RegionObjects::deleteAll()
{
    // Out of the lookups before it goes, so that a later destructor finds no deleted object.
    for (auto& entry : m_ownedObjects)
    {
        // The object leaves both lookups before it is destroyed.
        m_objects.erase(entry.first);
        m_allObjects.erase(entry.first);
        entry.second.reset();
    }
    m_ownedObjects.clear();
    for (auto& entry : m_staticObjects)
        entry.second.reset();
    m_staticObjects.clear();
    for (auto& entry : m_dropItems)
        entry.second.reset();
    m_dropItems.clear();
    // Projectiles are deleted by their unique_ptrs. Players are only referenced, so clearing
    // m_players deletes none of them.
    m_projectiles.clear();
    m_objects.clear();
    m_players.clear();
    m_largeObjects.clear();
    m_dropPlaces.clear();
    m_allObjects.clear();
}

void RegionObjects::storeCell(WorldObject* object, float x, float y)
{
    // Only the cell numbers are set; the place and list in the record are left as they were.
    WorldObject::GridLocation& location = object->getGridLocation();
    location.m_x = cellOf(x);
    location.m_y = cellOf(y);
}

void RegionObjects::fileObject(WorldObject* object)
{
    // Precondition: storeCell has already put cell numbers inside the grid in the record. Large
    // objects bypass the grid whatever their cell.
    WorldObject::GridLocation& location = object->getGridLocation();
    if (object->isLarge())
    {
        m_largeObjects[object->getId()] = object;
        location.m_place = WorldObject::GridLocation::LARGE_OBJECTS;
        return;
    }
    m_grid(location.m_x, location.m_y).insertObject(object, 0);
    // The bit for the list the object was filed in is set; bits are only ever cleared by
    // noteCellLists.
    m_cellLists(location.m_x, location.m_y) |= static_cast<unsigned char>(1 << location.m_list);
}

void RegionObjects::noteCellLists(int x, int y)
{
    // The mask is rebuilt from scratch, because after a removal a bit cannot be cleared without
    // knowing whether the list is now empty.
    const Gridunit& cell = m_grid(x, y);
    unsigned char lists = 0;
    for (int list = 0; list < Gridunit::NR_LISTS; ++list)
    {
        if (!cell.getList(list).empty())
            lists |= static_cast<unsigned char>(1 << list);
    }
    m_cellLists(x, y) = lists;
}

bool RegionObjects::unfileObject(WorldObject* object)
{
    WorldObject::GridLocation& location = object->getGridLocation();
    // An object that is not filed counts as removed, so the result is true.
    bool result = true;
    if (location.m_place == WorldObject::GridLocation::LARGE_OBJECTS)
    {
        auto it = m_largeObjects.find(object->getId());
        result = it != m_largeObjects.end() && it->second == object;
        if (result)
            m_largeObjects.erase(it);
    }
    else if (location.m_place == WorldObject::GridLocation::CELL)
    {
        result = isInside(location.m_x, location.m_y) &&
                 m_grid(location.m_x, location.m_y).deleteObject(object, location.m_index);
        // The mask is rebuilt even when the deletion failed, since the cell may still have
        // changed.
        if (isInside(location.m_x, location.m_y))
            noteCellLists(location.m_x, location.m_y);
    }
    location.m_place = WorldObject::GridLocation::NOT_FILED;
    if (!result)
    {
        // The record did not say where it stood: no entry of it may stay behind.
        int strays = unfileEverywhere(object);
        LOG_ERROR("object %i was not filed where its record says; %i entries of it taken out", object->getId(), strays);
    }
    return result;
}

int RegionObjects::unfileEverywhere(WorldObject* object)
{
    // Sweeps every cell of the grid and returns how many entries of the object it removed, so its
    // cost grows with m_dimx × m_dimy.
    int found = 0;
    auto large = m_largeObjects.find(object->getId());
    if (large != m_largeObjects.end() && large->second == object)
    {
        m_largeObjects.erase(large);
        ++found;
    }
    for (int x = 0; x < m_dimx; ++x)
    {
        for (int y = 0; y < m_dimy; ++y)
        {
            int inCell = m_grid(x, y).deleteEntries(object);
            if (inCell != 0)
                noteCellLists(x, y);
            found += inCell;
        }
    }
    return found;
}

bool RegionObjects::insert(WorldObject* object)
{
    int id = object->getId();
    // The kind first: a player is the World's whatever its state, so never one of the static objects.
    bool player = isPlayerKind(object);
    bool isStatic = !player && object->getState() == GameObject::STATE_STATIC;
    // Refused before any map takes the id, so no half-inserted object remains. A new object's id is
    // larger than every id here: it is known free and goes to the end of each map.
    auto beyond = [id](const auto& map) { return map.empty() || map.rbegin()->first < id; };
    const bool fresh = beyond(m_objects) && beyond(m_staticObjects) && beyond(m_allObjects) && beyond(m_players);
    // Static objects are not kept in m_allObjects, so a projectile or drop item with the same id
    // does not block a static object. With ids {3, 7}, id 9 is fresh and skips these lookups,
    // while id 5 runs them.
    if (!fresh && (m_objects.count(id) != 0 || m_staticObjects.count(id) != 0 ||
                   (!isStatic && m_allObjects.count(id) != 0) || (player && m_players.count(id) != 0)))
        return false;

    object->setRegionId(m_regionId);
    // The grid record is reset, so one left over from another region is not taken for a filing
    // here.
    object->getGridLocation() = WorldObject::GridLocation();
    auto insert = [fresh, id](auto& map, auto value)
    {
        if (fresh)
            map.emplace_hint(map.end(), id, std::move(value));
        else
            map[id] = std::move(value);
    };
    // Ownership: m_staticObjects owns static objects and m_ownedObjects owns non-static
    // non-players, while m_objects, m_allObjects and m_players hold plain pointers.
    if (isStatic)
    {
        insert(m_staticObjects, std::unique_ptr<WorldObject>(object));
    }
    else
    {
        insert(m_objects, object);
        if (!player)
            insert(m_ownedObjects, std::unique_ptr<WorldObject>(object));
        insert(m_allObjects, static_cast<GameObject*>(object));
    }
    if (player)
        insert(m_players, object);
    return true;
}

bool RegionObjects::place(WorldObject* object, float x, float y)
{
    // Position and cell numbers are stored even when the cell is outside the grid; the result is
    // then false and the object is not filed.
    object->setPosition(x, y);
    storeCell(object, x, y);
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (!isInside(location.m_x, location.m_y))
        return false;
    if (hasGridLayer(object->getLayer()))
        fileObject(object);
    return true;
}

bool RegionObjects::holds(const WorldObject* object) const
{
    int id = object->getId();
    // A match needs both the id and this same pointer.
    return holdsAt(m_objects, id, object) || holdsAt(m_staticObjects, id, object);
}

bool RegionObjects::isPlayer(const WorldObject* object) const
{
    return holdsAt(m_players, object->getId(), object);
}

bool RegionObjects::isOwned(const WorldObject* object) const
{
    int id = object->getId();
    return holdsAt(m_ownedObjects, id, object) || holdsAt(m_staticObjects, id, object);
}

bool RegionObjects::remove(WorldObject* object)
{
    int id = object->getId();
    auto objectIt = m_objects.find(id);
    auto staticIt = m_staticObjects.find(id);
    bool inObjects = objectIt != m_objects.end() && objectIt->second == object;
    bool inStatic = staticIt != m_staticObjects.end() && staticIt->second.get() == object;
    if (!inObjects && !inStatic)
        return false;
    // Out of the map that holds it, whatever the state is now.
    if (inObjects)
    {
        m_objects.erase(objectIt);
        m_allObjects.erase(id);
        auto owned = m_ownedObjects.find(id);
        if (owned != m_ownedObjects.end())
        {
            owned->second.release();
            m_ownedObjects.erase(owned);
        }
    }
    else
    {
        staticIt->second.release();
        m_staticObjects.erase(staticIt);
    }
    // Players sit in m_players besides m_objects, and leave it here as well.
    if (holdsAt(m_players, id, object))
        m_players.erase(id);
    // Out of the grid too, wherever it stood: the caller deletes it or hands it on.
    unfileObject(object);
    return true;
}

bool RegionObjects::move(WorldObject* object, float x, float y)
{
    if (object->getState() == GameObject::STATE_STATIC)
    {
        LOG_ERROR("Cant move static object %s", object->getNameId().c_str());
        return false;
    }
    // Filing an object the region does not hold would leave a grid entry nobody removes.
    if (!holdsAt(m_objects, object->getId(), object))
    {
        LOG_DEBUG("region %i does not hold object %i: not moved", m_regionId, object->getId());
        return false;
    }
    WorldObject::GridLocation& location = object->getGridLocation();
    // Large objects stay in m_largeObjects; only their position and cell numbers change.
    if (location.m_place == WorldObject::GridLocation::LARGE_OBJECTS)
    {
        object->setPosition(x, y);
        storeCell(object, x, y);
        return true;
    }
    if (!hasGridLayer(object->getLayer()))
    {
        // Outside the grid layers the object belongs to no cell.
        if (location.m_place != WorldObject::GridLocation::NOT_FILED)
            unfileObject(object);
        object->setPosition(x, y);
        storeCell(object, x, y);
        return true;
    }

    int cellX = cellOf(x);
    int cellY = cellOf(y);
    // Within the same cell only the position changes, and the filing stays.
    if (location.m_place == WorldObject::GridLocation::CELL && cellX == location.m_x && cellY == location.m_y)
    {
        object->setPosition(x, y);
        return true;
    }
    // A target outside the grid leaves the object's position and filing exactly as they were.
    if (!isInside(cellX, cellY))
        return false;
    // An object in a grid layer whose record is not CELL is simply filed anew below.
    if (location.m_place == WorldObject::GridLocation::CELL)
    {
        int oldX = location.m_x;
        int oldY = location.m_y;
        if (!unfileObject(object))
            LOG_ERROR("failed to remove object %i from gridunit %i %i", object->getId(), oldX, oldY);
    }
    object->setPosition(x, y);
    storeCell(object, x, y);
    fileObject(object);
    return true;
}

bool RegionObjects::changeGroup(WorldObject* object, int group)
{
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (location.m_place != WorldObject::GridLocation::CELL)
        return true;
    // The object moves between the cell's lists for its new group, and the mask is rebuilt because
    // either list may now be empty.
    bool moved = m_grid(location.m_x, location.m_y).moveObject(object, group);
    noteCellLists(location.m_x, location.m_y);
    return moved;
}

bool RegionObjects::changeLayer(WorldObject* object, short layer)
{
    // Filing an object the region does not hold would leave a grid entry nobody removes.
    if (!holds(object))
    {
        LOG_DEBUG("region %i does not hold object %i: its layer is not filed", m_regionId, object->getId());
        return false;
    }
    // Only the filing follows the layer; the layer itself is not set here. The old layer is read
    // from the object, so this call must come before the new layer is set.
    bool wasInGrid = hasGridLayer(object->getLayer());
    bool goesInGrid = hasGridLayer(layer);
    // A change within the grid layers, or within the others, needs no refiling: for example,
    // LAYER_BASE to LAYER_AIR.
    if (layer == object->getLayer() || wasInGrid == goesInGrid)
        return true;
    if (!goesInGrid)
        return unfileObject(object);

    const Vector& position = object->getPosition();
    // Cell numbers are worked out again from the current position, because they may not have been
    // kept up while the object was out of the grid.
    storeCell(object, position.m_x, position.m_y);
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (!isInside(location.m_x, location.m_y))
        return false;
    if (location.m_place == WorldObject::GridLocation::NOT_FILED)
        fileObject(object);
    return true;
}

bool RegionObjects::insertProjectile(Projectile* projectile)
{
    int id = projectile->getId();
    // On refusal the caller keeps the projectile; only an accepted one is owned here.
    if (m_projectiles.count(id) != 0 || m_allObjects.count(id) != 0)
        return false;
    m_projectiles[id].reset(projectile);
    m_allObjects[id] = projectile;
    return true;
}

Projectile* RegionObjects::removeProjectile(int id)
{
    auto it = m_projectiles.find(id);
    if (it == m_projectiles.end())
        return nullptr;
    // The pointer is released, so the caller now owns the projectile.
    Projectile* projectile = it->second.release();
    m_projectiles.erase(it);
    m_allObjects.erase(id);
    return projectile;
}

bool RegionObjects::insertDropItem(std::unique_ptr<DropItem> item, int placeKey)
{
    int id = item->getId();
    if (m_allObjects.count(id) != 0)
        return false;
    item->setRegionId(m_regionId);
    // A later item with the same place key takes over that place's entry.
    m_dropPlaces[placeKey] = item.get();
    m_allObjects[id] = item.get();
    m_dropItems[id] = std::move(item);
    return true;
}

std::unique_ptr<DropItem> RegionObjects::removeDropItem(int id)
{
    auto it = m_dropItems.find(id);
    if (it == m_dropItems.end())
        return nullptr;
    std::unique_ptr<DropItem> item = std::move(it->second);
    m_dropItems.erase(it);
    auto place = m_dropPlaces.find(item->getLocationId());
    // The place entry is erased only if it is still this item's, so an item that took the place
    // over keeps it.
    if (place != m_dropPlaces.end() && place->second == item.get())
        m_dropPlaces.erase(place);
    m_allObjects.erase(id);
    return item;
}

void RegionObjects::clearDropItems()
{
    std::map<int, std::unique_ptr<DropItem>> drops;
    // Swapping first means m_dropItems is already empty while the items are destroyed.
    drops.swap(m_dropItems);
    for (auto& entry : drops)
    {
        m_allObjects.erase(entry.first);
        entry.second.reset();
    }
    m_dropPlaces.clear();
}

WorldObject* RegionObjects::getObject(int id) const
{
    auto it = m_objects.find(id);
    if (it != m_objects.end())
        return it->second;
    auto staticIt = m_staticObjects.find(id);
    return staticIt != m_staticObjects.end() ? staticIt->second.get() : nullptr;
}

DropItem* RegionObjects::getDropItem(int id) const
{
    auto it = m_dropItems.find(id);
    return it != m_dropItems.end() ? it->second.get() : nullptr;
}

GameObject* RegionObjects::getGameObject(int id) const
{
    auto it = m_allObjects.find(id);
    return it != m_allObjects.end() ? it->second : nullptr;
}

Projectile* RegionObjects::getProjectile(int id) const
{
    auto it = m_projectiles.find(id);
    return it != m_projectiles.end() ? it->second.get() : nullptr;
}

void RegionObjects::getCellRange(float minX, float minY, float maxX, float maxY, int& x0, int& y0, int& x1,
                                 int& y1) const
{
    // The range is padded by one cell on each side, so a shape reaching over from a neighbouring
    // cell is still found. For example, minX = maxX = 10 gives cells 1 to 3, clamped to the grid;
    // a range wholly outside the grid leaves x0 > x1 and no cell is read.
    x0 = std::max(0, cellOf(minX - 4.0f));
    y0 = std::max(0, cellOf(minY - 4.0f));
    x1 = std::min(m_dimx - 1, cellOf(maxX + 4.0f));
    y1 = std::min(m_dimy - 1, cellOf(maxY + 4.0f));
}

void RegionObjects::getObjectsInShape(const Shape& shape, WorldObjectList* result, short layer, short group,
                                      WorldObject* omit, bool stopAtFirst) const
{
    // A players-only search scans m_players directly and looks at neither layer nor stopAtFirst.
    if (group == WorldObject::GROUP_PLAYER)
    {
        for (const auto& entry : m_players)
        {
            WorldObject* player = entry.second;
            if (player != omit && player->getShape()->intersects(shape))
                result->push_back(player);
        }
        return;
    }

    Vector extent = shape.getAxisExtent();
    const Vector& c = shape.m_center;
    int x0, y0, x1, y1;
    // The axis extent is used as half-widths around the centre, giving a bounding box.
    getCellRange(c.m_x - extent.m_x, c.m_y - extent.m_y, c.m_x + extent.m_x, c.m_y + extent.m_y, x0, y0, x1, y1);
    auto meets = [&shape](const WorldObject* object) { return object->getShape()->intersects(shape); };
    const int lists = listsOfGroup(group);
    // A search that stops at the first and came with a filled list ends at the first cell it reads, empty or not.
    const bool readEveryCell = stopAtFirst && !result->empty();
    for (int i = x0; i <= x1; ++i)
    {
        for (int j = y0; j <= y1; ++j)
        {
            // Cells holding none of the lists the group asks for are skipped unread.
            if (!readEveryCell && (m_cellLists(i, j) & lists) == 0)
                continue;
            if (searchCell(m_grid(i, j), meets, result, layer, group, omit, stopAtFirst))
                return;
        }
    }
    // Large objects are reached only if the cell loop did not stop at a first result.
    searchLarge(m_largeObjects, meets, result, layer, group, omit, stopAtFirst);
}

void RegionObjects::getObjectsOnLine(const Line& line, WorldObjectList* result, short layer, short group,
                                     WorldObject* omit) const
{
    const Vector& a = line.m_start;
    const Vector& b = line.m_end;
    int x0, y0, x1, y1;
    getCellRange(std::min(a.m_x, b.m_x), std::min(a.m_y, b.m_y), std::max(a.m_x, b.m_x), std::max(a.m_y, b.m_y), x0, y0,
                 x1, y1);
    auto meets = [&line](const WorldObject* object) { return object->getShape()->intersectsLine(line); };
    Vector d = b - a;
    float length = d.getLength();
    // A zero-length line cannot give a direction, so its cells are not pruned by distance.
    bool pointOnly = length == 0.0f;
    if (!pointOnly)
        d *= 1.0f / length;

    const int lists = listsOfGroup(group);
    for (int i = x0; i <= x1; ++i)
    {
        for (int j = y0; j <= y1; ++j)
        {
            if ((m_cellLists(i, j) & lists) == 0)
                continue;
            // Cells whose centre lies far from the line cannot hold an object it meets.
            if (!pointOnly)
            {
                // The distance is from the cell centre to the whole infinite line through a and b.
                // For example, with a line from (0, 0) to (100, 0), cell (3, 10) has its centre at
                // (14, 42), which is 42 away, so it is skipped.
                Vector p = Vector(4.0f * i + 2.0f, 4.0f * j + 2.0f) - a;
                Vector q = p - d * (p * d);
                if (q.getLength() > 32.0f)
                    continue;
            }
            searchCell(m_grid(i, j), meets, result, layer, group, omit, false);
        }
    }
    // Large objects get no distance pruning; each one is tested against the line.
    searchLarge(m_largeObjects, meets, result, layer, group, omit, false);
}
