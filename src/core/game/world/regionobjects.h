#ifndef VELMORA_REGIONOBJECTS_H
#define VELMORA_REGIONOBJECTS_H

#include "geometry.h"
#include "gridunit.h"
#include "matrix2d.h"

#include <map>
#include <memory>
#include <vector>

class DropItem;
class GameObject;
class Projectile;
class WorldObject;

typedef std::vector<WorldObject*> WorldObjectList;

/// The objects of one region with every index of them: the world objects by id
/// (players, owned and static ones), the grid of cells and the large objects
/// that searches read, the projectiles, the dropped items with their places,
/// and one map of every game object by id. Each change goes through one
/// function that updates every index it touches, so the indexes stay in step.
///
/// Ownership: owns every object but the players (type kind PLAYER when they
/// came, whatever their state), which are only referred to; an object keeps the
/// kind it was filed as. An object that leaves is handed to the caller.
///
/// Filing rule: a world object is in the grid (a cell's list of its group, or
/// the large objects when isLarge) exactly when its layer has a bit of 1, 2 or
/// 4 and its cell lies inside the grid. Where it was filed is recorded in the
/// object and used to take it out again.
class RegionObjects
{
public:
    RegionObjects(short dimx, short dimy, short regionId);
    ~RegionObjects();
    RegionObjects(const RegionObjects&) = delete;
    RegionObjects& operator=(const RegionObjects&) = delete;

    /// The cell of a world coordinate, kept in int range for any float.
    static int cellOf(float v);
    /// The layers whose objects stand in the grid.
    static bool hasGridLayer(short layer);
    bool isInside(int cellX, int cellY) const { return cellX >= 0 && cellY >= 0 && cellX < m_dimx && cellY < m_dimy; }
    bool contains(const Vector& position) const { return isInside(cellOf(position.m_x), cellOf(position.m_y)); }

    // World objects.
    /// Takes the object into the maps (a player only referred to) with this region's id and
    /// no grid place; false, nothing changed, when its id is taken.
    bool insert(WorldObject* object);
    /// Puts an inserted object at the position and files it in the grid; false
    /// (the object in no cell) when the position lies outside.
    bool place(WorldObject* object, float x, float y);
    /// Takes the object out of every map and the grid and hands it to the caller, who deletes it
    /// or hands it on (a player stays the World's). False, nothing changed, when it is not here.
    bool remove(WorldObject* object);
    /// The object of that id is this one, a world object of the region (static or not).
    bool holds(const WorldObject* object) const;
    /// Filed as a player when it came, whatever type it has now.
    bool isPlayer(const WorldObject* object) const;
    /// Here and deleted with the region: a static object or one that takes part in the updates, no player.
    bool isOwned(const WorldObject* object) const;
    /// Moves the object and keeps its grid place current; an object filed in
    /// the grid is not moved to a position outside (false).
    bool move(WorldObject* object, float x, float y);
    /// Call before a state change alters the object's search group.
    bool changeGroup(WorldObject* object, int group);
    /// Call with the old layer still set, before the new one is stored; false (nothing filed) for
    /// an object the region does not hold.
    bool changeLayer(WorldObject* object, short layer);
    /// Deletes every object the region owns and lets the players go, for the end of the
    /// region: the grid is left as it is.
    void deleteAll();

    // Projectiles and dropped items.
    /// Takes over the projectile; false (the caller keeps it) for a taken id.
    bool insertProjectile(Projectile* projectile);
    /// Hands the projectile back to the caller; null when it is not here.
    Projectile* removeProjectile(int id);
    /// Takes over the dropped item at the drop place of that key; false (nothing changed, the
    /// item deleted) when its id is taken.
    bool insertDropItem(std::unique_ptr<DropItem> item, int placeKey);
    /// Hands the dropped item back; null when it is not here.
    std::unique_ptr<DropItem> removeDropItem(int id);
    /// Deletes every dropped item.
    void clearDropItems();
    bool isDropPlaceTaken(int placeKey) const { return m_dropPlaces.count(placeKey) != 0; }

    // Lookups; null when absent.
    /// Objects first, then static objects.
    WorldObject* getObject(int id) const;
    DropItem* getDropItem(int id) const;
    /// Objects (not static), projectiles and dropped items.
    GameObject* getGameObject(int id) const;
    Projectile* getProjectile(int id) const;

    // Searches. Results are appended; the list is not emptied first.
    /// Every eligible object whose shape meets the given one. Group mask
    /// exactly 2 asks for players only, whatever their layer.
    void getObjectsInShape(const Shape& shape, WorldObjectList* result, short layer, short group, WorldObject* omit,
                           bool stopAtFirst) const;
    void getObjectsOnLine(const Line& line, WorldObjectList* result, short layer, short group, WorldObject* omit) const;

    const std::map<int, WorldObject*>& getPlayers() const { return m_players; }
    /// Every object but the static ones, players included, in id order: the order of the updates.
    const std::map<int, WorldObject*>& getObjects() const { return m_objects; }
    /// The objects of getObjects the region owns: all but the players.
    const std::map<int, std::unique_ptr<WorldObject>>& getOwnedObjects() const { return m_ownedObjects; }
    const std::map<int, std::unique_ptr<WorldObject>>& getStaticObjects() const { return m_staticObjects; }
    const std::map<int, WorldObject*>& getLargeObjects() const { return m_largeObjects; }
    const std::map<int, std::unique_ptr<DropItem>>& getDropItems() const { return m_dropItems; }
    const std::map<int, DropItem*>& getDropPlaces() const { return m_dropPlaces; }
    const std::map<int, GameObject*>& getAllObjects() const { return m_allObjects; }
    const std::map<int, std::unique_ptr<Projectile>>& getProjectiles() const { return m_projectiles; }
    const Gridunit& getGridunit(int x, int y) const { return m_grid(x, y); }
    /// A bit (1 << list index) for each list of the cell that holds objects.
    unsigned char getCellLists(int x, int y) const { return m_cellLists(x, y); }
    short getDimX() const { return m_dimx; }
    short getDimY() const { return m_dimy; }

private:
    /// Stores the cell of (x, y) as the object's cell.
    static void storeCell(WorldObject* object, float x, float y);
    /// Files the object in the large objects or its stored cell (which must lie inside).
    void fileObject(WorldObject* object);
    /// Takes the object out of where its record says it was filed; false (an Error line, every
    /// entry of it taken out of the grid) when it was not there.
    bool unfileObject(WorldObject* object);
    /// Takes every entry of the object out of the cells and the large objects; how many there were.
    int unfileEverywhere(WorldObject* object);
    /// Records which lists of the cell hold objects; called after every change of its lists.
    void noteCellLists(int x, int y);
    /// The cells a search of the box looks at: widened by one cell on each side, clamped to the grid.
    void getCellRange(float minX, float minY, float maxX, float maxY, int& x0, int& y0, int& x1, int& y1) const;

    short m_dimx;
    short m_dimy;
    short m_regionId;
    Matrix2d<Gridunit> m_grid;
    /// Per cell a bit (1 << list index) for each of its lists that holds objects: searches pass
    /// the cells that have nothing for them without reading their lists.
    Matrix2d<unsigned char> m_cellLists;
    /// The players, also kept in m_objects; the World owns them.
    std::map<int, WorldObject*> m_players;
    std::map<int, std::unique_ptr<Projectile>> m_projectiles;
    std::map<int, WorldObject*> m_objects;
    /// The objects of m_objects the region owns: all but the players.
    std::map<int, std::unique_ptr<WorldObject>> m_ownedObjects;
    std::map<int, std::unique_ptr<WorldObject>> m_staticObjects;
    std::map<int, WorldObject*> m_largeObjects;
    std::map<int, std::unique_ptr<DropItem>> m_dropItems;
    std::map<int, DropItem*> m_dropPlaces;
    /// Objects (not static), projectiles and dropped items.
    std::map<int, GameObject*> m_allObjects;
};

#endif
