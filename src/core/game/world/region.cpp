// Region: membership, lookups, searches and free places.

#include "region.h"

#include "dialogue.h"
#include "dropitem.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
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

Region::Region(short dimx, short dimy, short id, const std::string& name, const RegionData* data)
    : m_dimx(dimx), m_dimy(dimy), m_objects(dimx, dimy, id), m_height(dimx, dimy), m_id(id), m_name(name),
      m_camera(this)
{
    if (data != nullptr)
    {
        // The three sources follow the LightIndex order (ambient, hero, directional), so
        // m_lights[i] receives the colour of the same index, three components each.
        const float* colours[3] = {data->m_ambientLight, data->m_heroLight, data->m_directionalLight};
        for (int i = 0; i < 3; ++i)
        {
            for (int c = 0; c < 3; ++c)
                m_lights[i].m_current[c] = colours[i][c];
        }
        m_musicList = data->m_music;
    }
    // Queued like every trigger, it is dispatched on the region's first update, not here.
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
    // Swapping leaves m_dialogues empty while the dialogues are destroyed, so a dialogue
    // destructor that looks the region up finds none of them.
    dialogues.swap(m_dialogues);
    dialogues.clear();
    // Objects go only after the dialogues, so a dialogue can still release its speakers while they
    // exist.
    m_objects.deleteAll();
    m_triggers.clear();
    m_timedEvents.clear();
    EventSystem::forgetContext(this);
}

WorldObject* Region::getObject(int id) const
{
    return m_objects.getObject(id);
}

DropItem* Region::getDropItem(int id) const
{
    return m_objects.getDropItem(id);
}

Item* Region::getDropItemItem(int id) const
{
    DropItem* item = getDropItem(id);
    return item != nullptr ? item->getItem() : nullptr;
}

GameObject* Region::getGameObject(int id) const
{
    return m_objects.getGameObject(id);
}

Projectile* Region::getProjectile(int id) const
{
    return m_objects.getProjectile(id);
}

Dialogue* Region::getDialogue(int id) const
{
    auto it = m_dialogues.find(id);
    return it != m_dialogues.end() ? it->second.get() : nullptr;
}

int Region::getCreatureRelation(short fraction, const WorldObject* creature) const
{
    World* world = World::getWorld();
    return world != nullptr ? world->getCreatureRelation(fraction, creature) : Fraction::NEUTRAL;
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
    // The copy stored in the list gets its centre. An unknown exit name yields (-1, -1) and a
    // Warning, so that exit lies off the region.
    m_exits.back().m_shape.m_center = getLocation(exit.m_exitname);
}

void Region::insertPlayerTeleport(int playerId, const RegionLocation& target)
{
    m_teleports.insert(std::make_pair(playerId, target));
}

bool Region::insertObject(WorldObject* object, float x, float y, float angle)
{
    if (object == nullptr)
        return false;
    int id = object->getId();
    // A duplicate id is refused before any trigger, NetEvent or placement happens.
    if (!m_objects.insert(object))
    {
        LOG_DEBUG("Object with id %i already exists", id);
        return false;
    }
    // Players are told apart as they are filed. Only non-players get an OBJECT_CREATED NetEvent
    // here.
    bool player = m_objects.isPlayer(object);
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
        // An empty revive location leaves the player's revive position as it was.
        if (!m_reviveLocation.empty())
            object->setRevivePosition(RegionLocation{m_name, m_reviveLocation});
        Trigger* trigger = new Trigger("enter_region");
        trigger->addVariable("player", id);
        insertTrigger(trigger);

        Party* party = object->getParty();
        // The entering player is already filed (the insert above), so it counts as present. A
        // party whose member set is empty also counts as complete.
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
        // Fires on each entry that finds every member in this region, not only the first.
        if (party != nullptr && complete)
            insertTrigger(new Trigger("party_complete"));
    }

    object->setAngle(angle);
    // Only colliding objects are moved to a free place. When getFreePlace finds none, the given
    // position is kept.
    if ((object->getInteractionFlags() & WorldObject::COLLISION_DETECTION) != 0)
    {
        Vector position(x, y);
        if (getFreePlace(*object->getShape(), object->getLayer(), position, nullptr))
        {
            x = position.m_x;
            y = position.m_y;
        }
    }
    // A position outside the region makes place fail, and the object stays in the maps without a
    // cell.
    return m_objects.place(object, x, y);
}

bool Region::removeObject(WorldObject* object)
{
    if (object == nullptr || !m_objects.holds(object))
        return false;
    int id = object->getId();
    // As filed when it came: a NetEvent may have changed its type since.
    bool player = m_objects.isPlayer(object);
    // The NetEvent is queued while the object is still held, under the type it was filed with.
    if (!player)
        insertNetEvent(NetEvent(NetEvent::OBJECT_DELETED, 0, id));
    // A creature is taken out of its dialogue before it leaves the containers. An unknown dialogue
    // id is ignored.
    if (object->isCreature() && object->getDialogueId() != 0)
    {
        Dialogue* dialogue = getDialogue(object->getDialogueId());
        if (dialogue != nullptr)
            dialogue->removeSpeaker(id);
    }
    bool removed = m_objects.remove(object);
    // leave_region is queued only after removal, so a script run by it no longer finds the player
    // here.
    if (player)
    {
        Trigger* trigger = new Trigger("leave_region");
        trigger->addVariable("player", id);
        insertTrigger(trigger);
    }
    return removed;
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
    // Players and objects the region does not hold are only handed to removeObject and never
    // deleted.
    if (!isOwned(object))
    {
        removeObject(object);
        return;
    }
    // destroy runs while the object is still filed. The object is deleted only if removeObject
    // reports it taken out.
    object->destroy();
    // Out of every map and cell, it is the caller's.
    if (removeObject(object))
        delete object;
}

bool Region::contains(const Vector& position) const
{
    return m_objects.contains(position);
}

bool Region::isOwned(const WorldObject* object) const
{
    return m_objects.isOwned(object);
}

bool Region::moveObject(WorldObject* object, float x, float y)
{
    return object != nullptr && m_objects.move(object, x, y);
}

bool Region::changeObjectGroup(WorldObject* object, int group)
{
    return object != nullptr && m_objects.changeGroup(object, group);
}

bool Region::changeObjectLayer(WorldObject* object, short layer)
{
    return object != nullptr && m_objects.changeLayer(object, layer);
}

bool Region::insertProjectile(Projectile* projectile, float x, float y)
{
    if (projectile == nullptr)
        return false;
    int id = projectile->getId();
    if (!m_objects.insertProjectile(projectile))
    {
        LOG_DEBUG("Projectile %i already exists", id);
        return false;
    }
    // Position and region id are set only after a successful insert; a refused projectile is left
    // untouched.
    projectile->setPosition(x, y);
    projectile->setRegionId(m_id);
    insertNetEvent(NetEvent(NetEvent::PROJECTILE_CREATED, 0, id));
    return true;
}

Projectile* Region::removeProjectile(int id)
{
    return m_objects.removeProjectile(id);
}

bool Region::deleteProjectile(int id)
{
    Projectile* projectile = removeProjectile(id);
    // Deleting null does nothing, so an unknown id just returns false.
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
    // The multimap places a new entry after the existing ones of the same key, which keeps the
    // order of addition per trigger. m_fromData false marks it as a script event, which
    // deleteDataEvents keeps.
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
    // The region is set before the dialogue is stored.
    dialogue->setRegion(this);
    m_dialogues[dialogue->getId()].reset(dialogue);
    World* world = World::getWorld();
    // Only a server announces dialogues to clients.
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
    // The dialogue itself is deleted when the local pointer goes out of scope, after the NetEvent
    // below is queued.
    m_dialogues.erase(it);
    World* world = World::getWorld();
    if (world != nullptr && world->isServer())
        insertNetEvent(NetEvent(NetEvent::DIALOGUE_DELETED, 0, id));
}

bool Region::deleteDropItem(int id, bool deleteItem)
{
    std::unique_ptr<DropItem> dropItem = m_objects.removeDropItem(id);
    if (dropItem == nullptr)
        return false;
    insertNetEvent(NetEvent(NetEvent::DROPITEM_DELETED, 0, id));
    // releaseItem runs before the drop item is deleted on return, so its item is not deleted with
    // it.
    if (!deleteItem)
        dropItem->releaseItem();
    return true;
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
    // Matches are appended to whatever the list already holds.
    m_objects.getObjectsInShape(*shape, result, layer, group, omit, stopAtFirst);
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
    m_objects.getObjectsOnLine(line, result, layer, group, omit);
    return true;
}

WorldObject* Region::getObjectAt(float x, float y, short layer, short group) const
{
    // A circle of radius 0 serves as a point probe. Asking for the first hit only means at most
    // one object is collected.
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
    // Only the start point is queued. next, skip and expand must alternate: each point taken by
    // next is marked visited only by skip or expand.
    LatticeWalk(float step, const Vector& offset, int startX, int startY, int limitX, int limitY)
        : m_step(step), m_offset(offset), m_limitX(limitX), m_limitY(limitY)
    {
        m_queue.push_back(key(startX, startY));
    }

    // For example, ix 3, iy 7 gives 30007. The key decodes correctly only while iy stays below
    // 10000; the largest limitY, 8 * MAX_DIM_Y = 9992, keeps to that.
    static int key(int ix, int iy) { return ix * 10000 + iy; }

    Vector point(int ix, int iy) const { return Vector(ix * m_step + m_offset.m_x, iy * m_step + m_offset.m_y); }

    bool next(int& ix, int& iy)
    {
        while (!m_queue.empty())
        {
            int k = m_queue.front();
            m_queue.pop_front();
            // A point can be queued more than once before it is reached, and later copies are
            // dropped here.
            if (m_visited.count(k) != 0)
                continue;
            // Decoding 30007: 30007 / 10000 = 3 and 30007 - 30000 = 7.
            ix = k / 10000;
            iy = k - ix * 10000;
            // Remembered so that skip and expand act on this point.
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
        // Neighbours differ by 10000 in x and by 1 in y. The bounds tests keep iy between 0 and
        // limitY - 1, so the step of 1 never carries into ix.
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
    // Cells are 4 units wide, so the region spans 4 * dim units along each axis.
    float maxX = 4.0f * region.getDimX();
    float maxY = 4.0f * region.getDimY();
    WorldObjectList found;
    // True until the first point free of fixed objects turns up.
    bool leaving = true;
    int ix = 0;
    int iy = 0;
    while (walk.next(ix, iy))
    {
        probe.m_center = walk.point(ix, iy);
        // Points off the region are marked visited and never expanded.
        if (probe.m_center.m_x < 0.0f || probe.m_center.m_y < 0.0f || probe.m_center.m_x >= maxX ||
            probe.m_center.m_y >= maxY)
        {
            walk.skip();
            continue;
        }
        found.clear();
        // Only fixed objects block the walk here; take makes any further tests.
        region.getObjectsInShape(&probe, &found, layer, WorldObject::GROUP_FIXED, omit, true);
        // A free point that take refuses is still expanded, so the search spreads past it.
        if (found.empty())
        {
            leaving = false;
            if (take(ix, iy, probe))
                return true;
        }
        else if (!leaving)
        {
            // Once a free point has been seen, blocked points end their branch, so the walk does
            // not cross obstacles.
            walk.skip();
            continue;
        }
        // Breadth-first order makes the first accepted point one of the fewest lattice steps from
        // the start.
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
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(lattice >= 0.0f && lattice < static_cast<float>(limit)))
        return false;
    index = static_cast<int>(lattice);
    // The truncated index is checked once more against the limit.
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
    // With 4 * dim points of 1.1 units, the lattice reaches past the region's 4 * dim units;
    // walkToFreePlace skips those points.
    const float step = 1.1f;
    const int limitX = 4 * m_dimx;
    const int limitY = 4 * m_dimy;
    int startX = 0;
    int startY = 0;
    // Rounds to the nearest index: x 5.0 gives 5 / 1.1 + 0.5 ≈ 5.05, so index 5. The offset below
    // is then 5.0 - 5.5 = -0.5, and point 5 is exactly 5.0.
    if (!latticeIndex(position.m_x / step + 0.5f, limitX, startX) ||
        !latticeIndex(position.m_y / step + 0.5f, limitY, startY) || !checkSize(m_dimx, m_dimy))
        return false;
    // Candidates are the given position shifted by whole lattice steps.
    Vector offset(position.m_x - startX * step, position.m_y - startY * step);
    LatticeWalk walk(step, offset, startX, startY, limitX, limitY);
    WorldObjectList found;
    // A point counts as free only if the shape also meets no creature on the layer. position is
    // written only when a point is accepted.
    auto freeOfCreatures = [&](int, int, const Shape& probe)
    {
        found.clear();
        getObjectsInShape(&probe, &found, layer, WorldObject::GROUP_CREATURE, omit, true);
        if (!found.empty())
            return false;
        position = probe.m_center;
        return true;
    };
    // The shape is passed by value, so moving the probe leaves the caller's shape untouched.
    return walkToFreePlace(*this, walk, shape, layer, omit, freeOfCreatures);
}

bool Region::dropItem(Item* item, float x, float y)
{
    if (item == nullptr)
        return false;
    // The id must not be taken by any object, projectile or dropped item already here.
    if (m_objects.getGameObject(item->m_id) != nullptr)
    {
        LOG_DEBUG("Object with id %i already exists", item->m_id);
        return false;
    }
    // A 0.5-unit lattice with 8 * dim points covers exactly the region's 4 * dim units.
    const int limitX = 8 * m_dimx;
    const int limitY = 8 * m_dimy;
    int startX = 0;
    int startY = 0;
    // Truncates to the half-unit point below: x 3.3 gives 6.6, so index 6, which is the point 3.0.
    // Unlike getFreePlace, the lattice has a zero offset, so it does not pass through the given
    // position.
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
        // The lattice key also identifies the drop place. A taken place is refused, and the walk
        // goes on to its neighbours.
        int key = LatticeWalk::key(ix, iy);
        if (m_objects.isDropPlaceTaken(key))
            return false;
        // The DropItem is built only once a place is accepted, so on failure the item stays with
        // the caller.
        std::unique_ptr<DropItem> dropItem(new DropItem(item));
        dropItem->setPosition(place.m_center.m_x, place.m_center.m_y);
        int id = dropItem->getId();
        m_objects.insertDropItem(std::move(dropItem), key);
        World* world = World::getWorld();
        // Only a server announces the new dropped item.
        if (world != nullptr && world->isServer())
            insertNetEvent(NetEvent(NetEvent::DROPITEM_CREATED, 0, id));
        return true;
    };
    // Only fixed objects on the base layer block a drop place; creatures do not.
    return walkToFreePlace(*this, walk, probe, GameObject::LAYER_BASE, nullptr, layDown);
}
