// Region: membership, filing in the grid, searches and free places.

#include "region.h"

#include "dialogue.h"
#include "dropitem.h"
#include "event.h"
#include "eventsystem.h"
#include "item.h"
#include "logger.h"
#include "party.h"
#include "projectile.h"
#include "regiondata.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <cmath>
#include <deque>
#include <unordered_set>

namespace
{
const short GRID_LAYERS = GameObject::LAYER_BASE | GameObject::LAYER_AIR | GameObject::LAYER_DEAD;

bool hasGridLayer(short layer)
{
    return (layer & GRID_LAYERS) != 0;
}

// Cell coordinate of a world coordinate, kept in int range for any float.
int cellOf(float v)
{
    float cell = std::floor(v * 0.25f);
    if (!(cell > -1.0e6f))
        return -1000000;
    if (cell > 1.0e6f)
        return 1000000;
    return static_cast<int>(cell);
}

bool isPlayer(const WorldObject* object)
{
    return object->getTypeKind() == ObjectTypeName::KIND_PLAYER;
}

// Eligible for a search: shares a bit with the layer and group masks, is not
// the omitted object.
bool isEligible(const WorldObject* object, short layer, int group, const WorldObject* omit)
{
    return object != omit && (object->getLayer() & layer) != 0 && (object->getGroup() & group) != 0;
}

// The bits of the cell lists (see Region::noteCellLists) a search of the group mask reads.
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
            if (isEligible(object, layer, part, omit) && meets(object))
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
        if (isEligible(object, layer, group, omit) && meets(object))
        {
            result->push_back(object);
            if (stopAtFirst)
                return;
        }
    }
}
} // namespace

Region::Region(short dimx, short dimy, short id, const std::string& name, const RegionData* data)
    : m_dimx(dimx), m_dimy(dimy), m_grid(dimx, dimy), m_cellLists(dimx, dimy), m_height(dimx, dimy), m_id(id),
      m_name(name), m_camera(this)
{
    if (data != nullptr)
    {
        const float* colours[3] = {data->m_ambientLight, data->m_heroLight, data->m_directionalLight};
        for (int i = 0; i < 3; ++i)
        {
            for (int c = 0; c < 3; ++c)
                m_lights[i].m_current[c] = colours[i][c];
        }
        m_musicList = data->m_music;
    }
    insertTrigger(new Trigger("create_region"));
    // Scripts name places of the region they run in.
    EventSystem::setPlaceLookup([](const Region* region, const std::string& place)
                                { return region->getLocation(place); },
                                [](const Region* region, const std::string& place) { return region->getArea(place); });
}

Region::~Region()
{
    // Dialogues let go of their speakers while these still exist, out of the map first.
    std::map<int, std::unique_ptr<Dialogue>> dialogues;
    dialogues.swap(m_dialogues);
    dialogues.clear();
    // Out of the lookups before it goes, so that a later destructor finds no deleted object.
    for (auto& entry : m_ownedObjects)
    {
        m_objects.erase(entry.first);
        m_allObjects.erase(entry.first);
        entry.second.reset();
    }
    for (auto& entry : m_staticObjects)
        entry.second.reset();
    for (auto& entry : m_dropItems)
        entry.second.reset();
    m_triggers.clear();
    m_timedEvents.clear();
    EventSystem::forgetContext(this);
}

WorldObject* Region::getObject(int id) const
{
    auto it = m_objects.find(id);
    if (it != m_objects.end())
        return it->second;
    auto staticIt = m_staticObjects.find(id);
    return staticIt != m_staticObjects.end() ? staticIt->second.get() : nullptr;
}

DropItem* Region::getDropItem(int id) const
{
    auto it = m_dropItems.find(id);
    return it != m_dropItems.end() ? it->second.get() : nullptr;
}

Item* Region::getDropItemItem(int id) const
{
    DropItem* item = getDropItem(id);
    return item != nullptr ? item->getItem() : nullptr;
}

GameObject* Region::getGameObject(int id) const
{
    auto it = m_allObjects.find(id);
    return it != m_allObjects.end() ? it->second : nullptr;
}

Projectile* Region::getProjectile(int id) const
{
    auto it = m_projectiles.find(id);
    return it != m_projectiles.end() ? it->second.get() : nullptr;
}

Dialogue* Region::getDialogue(int id) const
{
    auto it = m_dialogues.find(id);
    return it != m_dialogues.end() ? it->second.get() : nullptr;
}

int Region::getIdByNameRef(const std::string& name) const
{
    auto it = m_nameReferences.find(name);
    return it != m_nameReferences.end() ? it->second : 0;
}

void Region::addLocation(const std::string& name, const Vector& position)
{
    m_locations.insert(std::make_pair(name, position));
}

Vector Region::getLocation(const std::string& name) const
{
    auto it = m_locations.find(name);
    if (it == m_locations.end())
    {
        LOG_WARNING("Location %s does not exist", name.c_str());
        return Vector(-1.0f, -1.0f);
    }
    return it->second;
}

void Region::addArea(const std::string& name, const Shape& area)
{
    m_areas.insert(std::make_pair(name, area));
}

Shape Region::getArea(const std::string& name) const
{
    auto it = m_areas.find(name);
    return it != m_areas.end() ? it->second : Shape();
}

void Region::addExit(const RegionExit& exit)
{
    m_exits.push_back(exit);
    m_exits.back().m_shape.m_center = getLocation(exit.m_exitname);
}

void Region::insertPlayerTeleport(int playerId, const RegionLocation& target)
{
    m_teleports.insert(std::make_pair(playerId, target));
}

void Region::storeCell(WorldObject* object, float x, float y)
{
    WorldObject::GridLocation& location = object->getGridLocation();
    location.m_x = cellOf(x);
    location.m_y = cellOf(y);
}

void Region::fileObject(WorldObject* object)
{
    WorldObject::GridLocation& location = object->getGridLocation();
    if (object->isLarge())
    {
        m_largeObjects[object->getId()] = object;
        location.m_place = WorldObject::GridLocation::LARGE_OBJECTS;
        return;
    }
    m_grid(location.m_x, location.m_y).insertObject(object, 0);
    m_cellLists(location.m_x, location.m_y) |= static_cast<unsigned char>(1 << location.m_list);
}

void Region::noteCellLists(int x, int y)
{
    const Gridunit& cell = m_grid(x, y);
    unsigned char lists = 0;
    for (int list = 0; list < Gridunit::NR_LISTS; ++list)
    {
        if (!cell.getList(list).empty())
            lists |= static_cast<unsigned char>(1 << list);
    }
    m_cellLists(x, y) = lists;
}

bool Region::unfileObject(WorldObject* object)
{
    WorldObject::GridLocation& location = object->getGridLocation();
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
        if (isInside(location.m_x, location.m_y))
            noteCellLists(location.m_x, location.m_y);
    }
    location.m_place = WorldObject::GridLocation::NOT_FILED;
    return result;
}

bool Region::insertObject(WorldObject* object, float x, float y, float angle)
{
    if (object == nullptr)
        return false;
    int id = object->getId();
    bool isStatic = object->getState() == GameObject::STATE_STATIC;
    bool player = isPlayer(object);
    // Refused before any map takes the id, so no half-inserted object remains. A new object's id is
    // larger than every id here: it is known free and goes to the end of each map.
    auto beyond = [id](const auto& map) { return map.empty() || map.rbegin()->first < id; };
    const bool fresh = beyond(m_objects) && beyond(m_staticObjects) && beyond(m_allObjects) && beyond(m_players);
    if (!fresh && (m_objects.count(id) != 0 || m_staticObjects.count(id) != 0 ||
                   (!isStatic && m_allObjects.count(id) != 0) || (player && m_players.count(id) != 0)))
    {
        LOG_DEBUG("Object with id %i already exists", id);
        return false;
    }

    bool collisionDetect = (object->getInteractionFlags() & WorldObject::COLLISION_DETECTION) != 0;
    object->setRegionId(m_id);
    object->getGridLocation() = WorldObject::GridLocation();
    auto insert = [fresh, id](auto& map, auto value)
    {
        if (fresh)
            map.emplace_hint(map.end(), id, std::move(value));
        else
            map[id] = std::move(value);
    };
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

    if (!player)
    {
        insertNetEvent(NetEvent(NetEvent::OBJECT_CREATED, 0, id));
        if (object->getGroup() & WorldObject::GROUP_CREATURE)
        {
            Trigger* trigger = new Trigger("create_unit");
            trigger->addVariable("unit", id);
            insertTrigger(trigger);
        }
    }
    else
    {
        insert(m_players, object);
        if (!m_reviveLocation.empty())
            object->setRevivePosition(RegionLocation{m_name, m_reviveLocation});
        Trigger* trigger = new Trigger("enter_region");
        trigger->addVariable("player", id);
        insertTrigger(trigger);

        Party* party = object->getParty();
        bool complete = true;
        if (party != nullptr)
        {
            for (int member : party->getMembers())
            {
                if (getObject(member) == nullptr)
                {
                    complete = false;
                    break;
                }
            }
        }
        if (party != nullptr && complete)
            insertTrigger(new Trigger("party_complete"));
    }

    object->setAngle(angle);
    if (collisionDetect)
    {
        Vector position(x, y);
        if (getFreePlace(*object->getShape(), object->getLayer(), position, nullptr))
        {
            x = position.m_x;
            y = position.m_y;
        }
    }
    object->setPosition(x, y);
    storeCell(object, x, y);
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (!isInside(location.m_x, location.m_y))
        return false;
    if (hasGridLayer(object->getLayer()))
        fileObject(object);
    return true;
}

bool Region::removeObject(WorldObject* object)
{
    if (object == nullptr)
        return false;
    int id = object->getId();
    auto objectIt = m_objects.find(id);
    auto staticIt = m_staticObjects.find(id);
    bool inObjects = objectIt != m_objects.end() && objectIt->second == object;
    bool inStatic = staticIt != m_staticObjects.end() && staticIt->second.get() == object;
    if (!inObjects && !inStatic)
        return false;

    // As filed when it came: a NetEvent may have changed its type since.
    bool player = m_players.count(id) != 0 && m_players.at(id) == object;
    if (!player)
        insertNetEvent(NetEvent(NetEvent::OBJECT_DELETED, 0, id));
    if (object->isCreature() && object->getDialogueId() != 0)
    {
        Dialogue* dialogue = getDialogue(object->getDialogueId());
        if (dialogue != nullptr)
            dialogue->removeSpeaker(id);
    }

    // Out of the map that holds it, whatever the state is now; the caller takes it back.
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

    if (player)
    {
        m_players.erase(id);
        Trigger* trigger = new Trigger("leave_region");
        trigger->addVariable("player", id);
        insertTrigger(trigger);
    }
    return unfileObject(object);
}

bool Region::deleteObject(int id)
{
    WorldObject* object = getObject(id);
    if (object == nullptr)
    {
        LOG_DEBUG("no object with id %i", id);
        return false;
    }
    return removeObject(object);
}

void Region::eraseObject(WorldObject* object)
{
    if (object == nullptr)
        return;
    if (!isOwned(object))
    {
        removeObject(object);
        return;
    }
    object->destroy();
    // A removal that fails leaves the object where it is: deleting it would leave it filed.
    if (removeObject(object))
        delete object;
}

bool Region::contains(const Vector& position) const
{
    return isInside(cellOf(position.m_x), cellOf(position.m_y));
}

bool Region::isOwned(const WorldObject* object) const
{
    auto it = m_ownedObjects.find(object->getId());
    if (it != m_ownedObjects.end() && it->second.get() == object)
        return true;
    auto staticIt = m_staticObjects.find(object->getId());
    return staticIt != m_staticObjects.end() && staticIt->second.get() == object;
}

bool Region::moveObject(WorldObject* object, float x, float y)
{
    if (object == nullptr)
        return false;
    if (object->getState() == GameObject::STATE_STATIC)
    {
        LOG_ERROR("Cant move static object %s", object->getNameId().c_str());
        return false;
    }
    // Filing an object the region does not hold would leave a grid entry nobody removes.
    auto held = m_objects.find(object->getId());
    if (held == m_objects.end() || held->second != object)
    {
        LOG_DEBUG("region %i does not hold object %i: not moved", m_id, object->getId());
        return false;
    }
    WorldObject::GridLocation& location = object->getGridLocation();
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
    if (location.m_place == WorldObject::GridLocation::CELL && cellX == location.m_x && cellY == location.m_y)
    {
        object->setPosition(x, y);
        return true;
    }
    if (!isInside(cellX, cellY))
        return false;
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

bool Region::changeObjectGroup(WorldObject* object, int group)
{
    if (object == nullptr)
        return false;
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (location.m_place != WorldObject::GridLocation::CELL)
        return true;
    bool moved = m_grid(location.m_x, location.m_y).moveObject(object, group);
    noteCellLists(location.m_x, location.m_y);
    return moved;
}

bool Region::changeObjectLayer(WorldObject* object, short layer)
{
    if (object == nullptr)
        return false;
    bool wasInGrid = hasGridLayer(object->getLayer());
    bool goesInGrid = hasGridLayer(layer);
    if (layer == object->getLayer() || wasInGrid == goesInGrid)
        return true;
    if (!goesInGrid)
        return unfileObject(object);

    const Vector& position = object->getPosition();
    storeCell(object, position.m_x, position.m_y);
    const WorldObject::GridLocation& location = object->getGridLocation();
    if (!isInside(location.m_x, location.m_y))
        return false;
    if (location.m_place == WorldObject::GridLocation::NOT_FILED)
        fileObject(object);
    return true;
}

bool Region::insertProjectile(Projectile* projectile, float x, float y)
{
    if (projectile == nullptr)
        return false;
    int id = projectile->getId();
    if (m_projectiles.count(id) != 0 || m_allObjects.count(id) != 0)
    {
        LOG_DEBUG("Projectile %i already exists", id);
        return false;
    }
    m_projectiles[id].reset(projectile);
    m_allObjects[id] = projectile;
    projectile->setPosition(x, y);
    projectile->setRegionId(m_id);
    insertNetEvent(NetEvent(NetEvent::PROJECTILE_CREATED, 0, id));
    return true;
}

Projectile* Region::removeProjectile(int id)
{
    auto it = m_projectiles.find(id);
    if (it == m_projectiles.end())
        return nullptr;
    Projectile* projectile = it->second.release();
    m_projectiles.erase(it);
    m_allObjects.erase(id);
    return projectile;
}

bool Region::deleteProjectile(int id)
{
    Projectile* projectile = removeProjectile(id);
    delete projectile;
    return projectile != nullptr;
}

void Region::insertTrigger(Trigger* trigger)
{
    m_triggers.emplace_back(trigger);
}

void Region::insertTimedEvent(Trigger* trigger, float delay)
{
    m_timedEvents.emplace_back(delay, std::unique_ptr<Trigger>(trigger));
}

void Region::addEvent(const std::string& trigger, Event* event)
{
    if (event == nullptr)
        return;
    m_events.insert(std::make_pair(trigger, RegionEvent{std::shared_ptr<Event>(event), false}));
}

void Region::insertDialogue(Dialogue* dialogue)
{
    if (dialogue == nullptr)
        return;
    if (m_dialogues.count(dialogue->getId()) != 0)
    {
        // The region keeps the one it has; the caller gave the new one away.
        delete dialogue;
        return;
    }
    dialogue->setRegion(this);
    m_dialogues[dialogue->getId()].reset(dialogue);
    World* world = World::getWorld();
    if (world != nullptr && world->isServer())
        insertNetEvent(NetEvent(NetEvent::DIALOGUE_CREATED, 0, dialogue->getId()));
}

void Region::deleteDialogue(int id)
{
    auto it = m_dialogues.find(id);
    if (it == m_dialogues.end())
        return;
    // Out of the map first: the dialogue's destructor may look the region up.
    std::unique_ptr<Dialogue> dialogue = std::move(it->second);
    m_dialogues.erase(it);
    World* world = World::getWorld();
    if (world != nullptr && world->isServer())
        insertNetEvent(NetEvent(NetEvent::DIALOGUE_DELETED, 0, id));
}

bool Region::deleteDropItem(int id, bool deleteItem)
{
    auto it = m_dropItems.find(id);
    if (it == m_dropItems.end())
        return false;
    std::unique_ptr<DropItem> dropItem = std::move(it->second);
    insertNetEvent(NetEvent(NetEvent::DROPITEM_DELETED, 0, id));
    m_dropItems.erase(it);
    auto place = m_dropPlaces.find(dropItem->getLocationId());
    if (place != m_dropPlaces.end() && place->second == dropItem.get())
        m_dropPlaces.erase(place);
    m_allObjects.erase(id);
    if (!deleteItem)
        dropItem->releaseItem();
    return true;
}

void Region::getCellRange(float minX, float minY, float maxX, float maxY, int& x0, int& y0, int& x1, int& y1) const
{
    x0 = std::max(0, cellOf(minX - 4.0f));
    y0 = std::max(0, cellOf(minY - 4.0f));
    x1 = std::min(m_dimx - 1, cellOf(maxX + 4.0f));
    y1 = std::min(m_dimy - 1, cellOf(maxY + 4.0f));
}

bool Region::getObjectsInShape(const Shape* shape, WorldObjectList* result, short layer, short group, WorldObject* omit,
                               bool stopAtFirst) const
{
    if (result == nullptr)
    {
        LOG_ERROR("no result list given");
        return false;
    }
    if (shape == nullptr)
    {
        LOG_ERROR("no shape given");
        return false;
    }

    if (group == WorldObject::GROUP_PLAYER)
    {
        for (const auto& entry : m_players)
        {
            WorldObject* player = entry.second;
            if (player != omit && player->getShape()->intersects(*shape))
                result->push_back(player);
        }
        return true;
    }

    Vector extent = shape->getAxisExtent();
    const Vector& c = shape->m_center;
    int x0, y0, x1, y1;
    getCellRange(c.m_x - extent.m_x, c.m_y - extent.m_y, c.m_x + extent.m_x, c.m_y + extent.m_y, x0, y0, x1, y1);
    auto meets = [shape](const WorldObject* object) { return object->getShape()->intersects(*shape); };
    const int lists = listsOfGroup(group);
    // A search that stops at the first and came with a filled list ends at the first cell it reads, empty or not.
    const bool readEveryCell = stopAtFirst && !result->empty();
    for (int i = x0; i <= x1; ++i)
    {
        for (int j = y0; j <= y1; ++j)
        {
            if (!readEveryCell && (m_cellLists(i, j) & lists) == 0)
                continue;
            if (searchCell(m_grid(i, j), meets, result, layer, group, omit, stopAtFirst))
                return true;
        }
    }
    searchLarge(m_largeObjects, meets, result, layer, group, omit, stopAtFirst);
    return true;
}

bool Region::getObjectsOnLine(const Line& line, WorldObjectList* result, short layer, short group,
                              WorldObject* omit) const
{
    if (result == nullptr)
    {
        LOG_ERROR("no result list given");
        return false;
    }
    const Vector& a = line.m_start;
    const Vector& b = line.m_end;
    int x0, y0, x1, y1;
    getCellRange(std::min(a.m_x, b.m_x), std::min(a.m_y, b.m_y), std::max(a.m_x, b.m_x), std::max(a.m_y, b.m_y), x0, y0,
                 x1, y1);
    auto meets = [&line](const WorldObject* object) { return object->getShape()->intersectsLine(line); };
    Vector d = b - a;
    float length = d.getLength();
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
                Vector p = Vector(4.0f * i + 2.0f, 4.0f * j + 2.0f) - a;
                Vector q = p - d * (p * d);
                if (q.getLength() > 32.0f)
                    continue;
            }
            searchCell(m_grid(i, j), meets, result, layer, group, omit, false);
        }
    }
    searchLarge(m_largeObjects, meets, result, layer, group, omit, false);
    return true;
}

WorldObject* Region::getObjectAt(float x, float y, short layer, short group) const
{
    Shape point;
    point.m_type = Shape::CIRCLE;
    point.m_center = Vector(x, y);
    point.m_radius = 0.0f;
    WorldObjectList result;
    getObjectsInShape(&point, &result, layer, group, nullptr, true);
    return result.empty() ? nullptr : result.front();
}

namespace
{
/// Breadth-first walk over the lattice points offset + (ix, iy) * step from a
/// start point. Keys are ix * 10000 + iy; the indices run from 0 to limit - 1
/// along each axis (limits within the region size checkSize allows).
class LatticeWalk
{
public:
    LatticeWalk(float step, const Vector& offset, int startX, int startY, int limitX, int limitY)
        : m_step(step), m_offset(offset), m_limitX(limitX), m_limitY(limitY)
    {
        m_queue.push_back(key(startX, startY));
    }

    static int key(int ix, int iy) { return ix * 10000 + iy; }

    Vector point(int ix, int iy) const { return Vector(ix * m_step + m_offset.m_x, iy * m_step + m_offset.m_y); }

    bool next(int& ix, int& iy)
    {
        while (!m_queue.empty())
        {
            int k = m_queue.front();
            m_queue.pop_front();
            if (m_visited.count(k) != 0)
                continue;
            ix = k / 10000;
            iy = k - ix * 10000;
            m_current = k;
            return true;
        }
        return false;
    }

    /// Marks the current point visited without expanding it.
    void skip() { m_visited.insert(m_current); }

    /// Marks the current point visited and queues its unvisited neighbours:
    /// left, down, right, up.
    void expand(int ix, int iy)
    {
        m_visited.insert(m_current);
        if (ix > 0)
            push(m_current - 10000);
        if (iy > 0)
            push(m_current - 1);
        if (ix < m_limitX - 1)
            push(m_current + 10000);
        if (iy < m_limitY - 1)
            push(m_current + 1);
    }

private:
    void push(int k)
    {
        if (m_visited.count(k) == 0)
            m_queue.push_back(k);
    }

    float m_step;
    Vector m_offset;
    int m_limitX;
    int m_limitY;
    int m_current = 0;
    std::deque<int> m_queue;
    std::unordered_set<int> m_visited;
};

/// Walks the lattice with the probe, passing over points off the region, and
/// calls take(ix, iy, probe) at each point where the probe meets no fixed
/// object until take accepts one. Until such a point turns up the walk goes on
/// through blocked points, so it can leave an obstacle the start lies in; after
/// that a blocked point ends its branch.
template <class Take>
bool walkToFreePlace(const Region& region, LatticeWalk& walk, Shape probe, short layer, WorldObject* omit,
                     const Take& take)
{
    float maxX = 4.0f * region.getDimX();
    float maxY = 4.0f * region.getDimY();
    WorldObjectList found;
    bool leaving = true;
    int ix = 0;
    int iy = 0;
    while (walk.next(ix, iy))
    {
        probe.m_center = walk.point(ix, iy);
        if (probe.m_center.m_x < 0.0f || probe.m_center.m_y < 0.0f || probe.m_center.m_x >= maxX ||
            probe.m_center.m_y >= maxY)
        {
            walk.skip();
            continue;
        }
        found.clear();
        region.getObjectsInShape(&probe, &found, layer, WorldObject::GROUP_FIXED, omit, true);
        if (found.empty())
        {
            leaving = false;
            if (take(ix, iy, probe))
                return true;
        }
        else if (!leaving)
        {
            walk.skip();
            continue;
        }
        walk.expand(ix, iy);
    }
    return false;
}
} // namespace

namespace
{
/// The lattice index of a coordinate: false for a point off the lattice of that
/// many indices (negative, past the end, not finite), before any conversion can overflow.
bool latticeIndex(float lattice, int limit, int& index)
{
    if (!(lattice >= 0.0f && lattice < static_cast<float>(limit)))
        return false;
    index = static_cast<int>(lattice);
    return index < limit;
}
} // namespace

bool Region::checkSize(int dimx, int dimy)
{
    if (dimx >= 1 && dimy >= 1 && dimx <= MAX_DIM_X && dimy <= MAX_DIM_Y)
        return true;
    LOG_ERROR("Region size %i x %i is outside 1 x 1 to %i x %i", dimx, dimy, MAX_DIM_X, MAX_DIM_Y);
    return false;
}

bool Region::getFreePlace(const Shape& shape, short layer, Vector& position, WorldObject* omit) const
{
    const float step = 1.1f;
    const int limitX = 4 * m_dimx;
    const int limitY = 4 * m_dimy;
    int startX = 0;
    int startY = 0;
    if (!latticeIndex(position.m_x / step + 0.5f, limitX, startX) ||
        !latticeIndex(position.m_y / step + 0.5f, limitY, startY) || !checkSize(m_dimx, m_dimy))
        return false;
    // Candidates are the given position shifted by whole lattice steps.
    Vector offset(position.m_x - startX * step, position.m_y - startY * step);
    LatticeWalk walk(step, offset, startX, startY, limitX, limitY);
    WorldObjectList found;
    auto freeOfCreatures = [&](int, int, const Shape& probe)
    {
        found.clear();
        getObjectsInShape(&probe, &found, layer, WorldObject::GROUP_CREATURE, omit, true);
        if (!found.empty())
            return false;
        position = probe.m_center;
        return true;
    };
    return walkToFreePlace(*this, walk, shape, layer, omit, freeOfCreatures);
}

bool Region::dropItem(Item* item, float x, float y)
{
    if (item == nullptr)
        return false;
    if (m_dropItems.count(item->m_id) != 0 || m_allObjects.count(item->m_id) != 0)
    {
        LOG_DEBUG("Object with id %i already exists", item->m_id);
        return false;
    }
    const int limitX = 8 * m_dimx;
    const int limitY = 8 * m_dimy;
    int startX = 0;
    int startY = 0;
    if (!latticeIndex(x * 2, limitX, startX) || !latticeIndex(y * 2, limitY, startY) || !checkSize(m_dimx, m_dimy))
        return false;

    LatticeWalk walk(0.5f, Vector(0.0f, 0.0f), startX, startY, limitX, limitY);
    Shape probe;
    probe.m_type = Shape::RECT;
    probe.m_extent = Vector(0.5f, 0.5f);
    probe.m_angle = 0.0f;
    // A place of the lattice holds one item.
    auto layDown = [&](int ix, int iy, const Shape& place)
    {
        int key = LatticeWalk::key(ix, iy);
        if (m_dropPlaces.count(key) != 0)
            return false;
        DropItem* dropItem = new DropItem(item);
        dropItem->setPosition(place.m_center.m_x, place.m_center.m_y);
        dropItem->setRegionId(m_id);
        m_dropItems[dropItem->getId()].reset(dropItem);
        m_dropPlaces[key] = dropItem;
        m_allObjects[dropItem->getId()] = dropItem;
        World* world = World::getWorld();
        if (world != nullptr && world->isServer())
            insertNetEvent(NetEvent(NetEvent::DROPITEM_CREATED, 0, dropItem->getId()));
        return true;
    };
    return walkToFreePlace(*this, walk, probe, GameObject::LAYER_BASE, nullptr, layDown);
}

bool Region::checkObjectFiling(const WorldObject* object) const
{
    int id = object->getId();
    const WorldObject::GridLocation& location = object->getGridLocation();
    bool inside = isInside(location.m_x, location.m_y);
    if (object->getRegionId() != m_id)
    {
        LOG_ERROR("object %i has region id %i in region %i", id, object->getRegionId(), m_id);
        return false;
    }
    bool inLarge = m_largeObjects.count(id) != 0 && m_largeObjects.at(id) == object;
    switch (location.m_place)
    {
        case WorldObject::GridLocation::NOT_FILED:
            if (hasGridLayer(object->getLayer()) && inside)
            {
                LOG_ERROR("object %i on layer %i inside the region is not filed", id, object->getLayer());
                return false;
            }
            if (inLarge)
            {
                LOG_ERROR("object %i is not filed but in the large objects", id);
                return false;
            }
            return true;
        case WorldObject::GridLocation::LARGE_OBJECTS:
            if (!inLarge || !hasGridLayer(object->getLayer()))
            {
                LOG_ERROR("object %i recorded as large: in map %i, layer %i", id, inLarge, object->getLayer());
                return false;
            }
            return true;
        case WorldObject::GridLocation::CELL:
        {
            if (inLarge || !inside || !hasGridLayer(object->getLayer()))
            {
                LOG_ERROR("object %i recorded in cell %i %i: large %i, layer %i", id, location.m_x, location.m_y,
                          inLarge, object->getLayer());
                return false;
            }
            const std::vector<WorldObject*>& list = m_grid(location.m_x, location.m_y).getList(location.m_list);
            if (location.m_index < 0 || location.m_index >= static_cast<int>(list.size()) ||
                list[location.m_index] != object)
            {
                LOG_ERROR("object %i is not at index %i of list %i of cell %i %i", id, location.m_index,
                          location.m_list, location.m_x, location.m_y);
                return false;
            }
            if (cellOf(object->getPosition().m_x) != location.m_x || cellOf(object->getPosition().m_y) != location.m_y)
            {
                LOG_ERROR("object %i at (%f %f) is filed in cell %i %i", id, object->getPosition().m_x,
                          object->getPosition().m_y, location.m_x, location.m_y);
                return false;
            }
            return true;
        }
    }
    return false;
}

bool Region::checkIntegrity() const
{
    size_t filed = 0;
    std::vector<std::pair<int, const WorldObject*>> objects(m_objects.begin(), m_objects.end());
    for (const auto& entry : m_staticObjects)
        objects.emplace_back(entry.first, entry.second.get());
    for (const auto& entry : objects)
    {
        const WorldObject* object = entry.second;
        if (entry.first != object->getId() || !checkObjectFiling(object))
            return false;
        if (object->getGridLocation().m_place == WorldObject::GridLocation::CELL)
            ++filed;
    }
    for (const auto& entry : m_objects)
    {
        auto all = m_allObjects.find(entry.first);
        if (all == m_allObjects.end() || all->second != entry.second || m_staticObjects.count(entry.first) != 0)
        {
            LOG_ERROR("object %i is not in exactly the object maps", entry.first);
            return false;
        }
        // Told apart as filed: a NetEvent may change an object's type afterwards.
        bool player = m_players.count(entry.first) != 0;
        if (isOwned(entry.second) == player)
        {
            LOG_ERROR("object %i is %s, but the World owns the players", entry.first,
                      player ? "a player owned here" : "owned by nobody");
            return false;
        }
    }
    if (m_ownedObjects.size() + m_players.size() != m_objects.size())
    {
        LOG_ERROR("%i owned objects and %i players for %i objects", static_cast<int>(m_ownedObjects.size()),
                  static_cast<int>(m_players.size()), static_cast<int>(m_objects.size()));
        return false;
    }
    for (const auto& entry : m_players)
    {
        if (m_objects.count(entry.first) == 0 || m_objects.at(entry.first) != entry.second)
        {
            LOG_ERROR("player %i is not in the objects", entry.first);
            return false;
        }
    }
    for (const auto& entry : m_largeObjects)
    {
        if (getObject(entry.first) != entry.second)
        {
            LOG_ERROR("large object %i is not in the region", entry.first);
            return false;
        }
    }
    // Every cell entry belongs to an object whose record names it: with the
    // count this rules out stray and doubled entries.
    size_t entries = 0;
    for (int x = 0; x < m_dimx; ++x)
    {
        for (int y = 0; y < m_dimy; ++y)
        {
            for (int list = 0; list < Gridunit::NR_LISTS; ++list)
            {
                size_t size = m_grid(x, y).getList(list).size();
                entries += size;
                if ((size != 0) != ((m_cellLists(x, y) >> list & 1) != 0))
                {
                    LOG_ERROR("cell %i %i: list %i is recorded as %s", x, y, list, size != 0 ? "empty" : "filled");
                    return false;
                }
            }
        }
    }
    if (entries != filed)
    {
        LOG_ERROR("%i cell entries for %i filed objects", static_cast<int>(entries), static_cast<int>(filed));
        return false;
    }
    for (const auto& entry : m_dropItems)
    {
        auto all = m_allObjects.find(entry.first);
        if (all == m_allObjects.end() || all->second != entry.second.get())
        {
            LOG_ERROR("drop item %i is not in all objects", entry.first);
            return false;
        }
    }
    for (const auto& entry : m_dropPlaces)
    {
        auto item = m_dropItems.find(entry.second->getId());
        if (item == m_dropItems.end() || item->second.get() != entry.second)
        {
            LOG_ERROR("drop place %i holds no drop item of the region", entry.first);
            return false;
        }
    }
    for (const auto& entry : m_projectiles)
    {
        auto all = m_allObjects.find(entry.first);
        if (all == m_allObjects.end() || all->second != entry.second.get())
        {
            LOG_ERROR("projectile %i is not in all objects", entry.first);
            return false;
        }
    }
    if (m_allObjects.size() != m_objects.size() + m_dropItems.size() + m_projectiles.size())
    {
        LOG_ERROR("all objects holds %i entries", static_cast<int>(m_allObjects.size()));
        return false;
    }
    return true;
}
