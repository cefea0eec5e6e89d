#ifndef VELMORA_GRIDUNIT_H
#define VELMORA_GRIDUNIT_H

#include <vector>

class WorldObject;

/// One 4 x 4-unit cell of a region's object grid: its world objects in three
/// lists by search group, so a search only looks at the groups it asks for.
class Gridunit
{
public:
    enum ListIndex
    {
        DEAD_LIST = 0,
        FIXED_LIST = 1,
        CREATURE_LIST = 2,
        NR_LISTS = 3,
    };

    /// The list a group value selects: bit 1 or 2 the creatures, 4 the fixed
    /// objects, anything else the dead.
    static int getListIndex(int group);

    /// Appends the object to the list of the group (0: its current group) and
    /// records the list and index in the object.
    bool insertObject(WorldObject* object, int group = 0);
    /// Removes the object from the list its record names; the index hint saves
    /// the search when it is right.
    bool deleteObject(WorldObject* object, int index = -1);
    /// Re-files the object for a new group.
    bool moveObject(WorldObject* object, int group);
    /// Takes every entry of the object out of every list, whatever its record says; how many
    /// there were.
    int deleteEntries(const WorldObject* object);

    /// Number of entries of the list of a group (1, 2, 3, 4 or 8).
    int getObjectsNr(int group) const;
    const std::vector<WorldObject*>& getObjects(int group) const { return m_lists[getListIndex(group)]; }
    const std::vector<WorldObject*>& getList(int list) const { return m_lists[list]; }

private:
    std::vector<WorldObject*> m_lists[NR_LISTS];
};

#endif
