/*
 * Files each world object of a grid cell in one of three lists by search group, and keeps the
 * object's grid record (place, list, index) in step with where it sits. insertObject appends and
 * records the index; deleteObject finds the entry by that index or by a search, and removeEntryAt
 * fills the hole with the last entry. A caller moves an object between groups with moveObject,
 * which deletes and then inserts. deleteEntries sweeps every list and ignores the record.
 */
#include "gridunit.h"

#include "logger.h"
#include "worldobject.h"

namespace
{
/// Takes the entry at out of the list: the last entry takes its place and learns its new index.
void removeEntryAt(std::vector<WorldObject*>& objects, size_t at)
{
    // The last entry has to be moved and told its new index before pop_back drops it.
    objects[at] = objects.back();
    objects[at]->getGridLocation().m_index = static_cast<int>(at);
    objects.pop_back();
}
} // namespace

int Gridunit::getListIndex(int group)
{
    // Any creature bit is enough, so a group that mixes a creature bit with others still picks the
    // creature list.
    if (group & WorldObject::GROUP_CREATURE)
        return CREATURE_LIST;
    // The fixed list needs the exact value: a fixed bit mixed with any other non-creature bit
    // falls through to the dead list.
    if (group == WorldObject::GROUP_FIXED)
        return FIXED_LIST;
    return DEAD_LIST;
}

bool Gridunit::insertObject(WorldObject* object, int group)
{
    if (group == 0)
        group = object->getGroup();
    int list = getListIndex(group);
    WorldObject::GridLocation& location = object->getGridLocation();
    location.m_place = WorldObject::GridLocation::CELL;
    location.m_list = list;
    std::vector<WorldObject*>& objects = m_lists[list];
    // The index is the size before the push, so it is the position the object takes.
    location.m_index = static_cast<int>(objects.size());
    // A list that gets one object mostly gets a few: room for them saves the first moves.
    if (objects.capacity() == 0)
        objects.reserve(4);
    objects.push_back(object);
    return true;
}

bool Gridunit::deleteObject(WorldObject* object, int index)
{
    WorldObject::GridLocation& location = object->getGridLocation();
    int list = location.m_list;
    // A record whose list is out of range falls back to the list of the object's current group.
    if (list < 0 || list >= NR_LISTS)
        list = getListIndex(object->getGroup());
    std::vector<WorldObject*>& objects = m_lists[list];
    int found = -1;
    if (index >= 0 && index < static_cast<int>(objects.size()) && objects[index] == object)
    {
        found = index;
    }
    else
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (objects[i] == object)
            {
                found = static_cast<int>(i);
                break;
            }
        }
    }
    // Nothing is removed and the record stays as it was; moveObject then skips its insert.
    if (found < 0)
    {
        LOG_ERROR("Object %s (%f %f) not found in group %i", object->getNameId().c_str(), object->getPosition().m_x,
                  object->getPosition().m_y, object->getGroup());
        return false;
    }
    removeEntryAt(objects, static_cast<size_t>(found));
    location.m_place = WorldObject::GridLocation::NOT_FILED;
    return true;
}

bool Gridunit::moveObject(WorldObject* object, int group)
{
    if (!deleteObject(object, object->getGridLocation().m_index))
        return false;
    return insertObject(object, group);
}

int Gridunit::deleteEntries(const WorldObject* object)
{
    int found = 0;
    for (std::vector<WorldObject*>& objects : m_lists)
    {
        // The index does not move on after a removal, because the entry moved into the hole may be
        // the object too: [A, B, A] without A becomes [A, B], then [B], and found is 2.
        for (size_t i = 0; i < objects.size();)
        {
            if (objects[i] != object)
            {
                ++i;
                continue;
            }
            removeEntryAt(objects, i);
            ++found;
        }
    }
    return found;
}

int Gridunit::getObjectsNr(int group) const
{
    if (group & WorldObject::GROUP_CREATURE)
        return static_cast<int>(m_lists[CREATURE_LIST].size());
    if (group == WorldObject::GROUP_FIXED)
        return static_cast<int>(m_lists[FIXED_LIST].size());
    if (group == WorldObject::GROUP_DEAD)
        return static_cast<int>(m_lists[DEAD_LIST].size());
    // Unlike getListIndex, a value with no list counts as 0 and does not pick the dead list.
    LOG_ERROR("unknown group %i", group);
    return 0;
}
