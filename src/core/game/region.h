#ifndef VELMORA_REGION_H
#define VELMORA_REGION_H

#include "geometry.h"
#include "gridunit.h"
#include "matrix2d.h"
#include "netevent.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class CharConv;
class DropItem;
class Event;
class GameObject;
class Item;
class Trigger;
class WorldObject;

typedef std::vector<WorldObject*> WorldObjectList;

/// An exit to another region: where it lies and where it leads.
struct RegionExit
{
    Shape m_shape;
    /// The location at which the exit lies.
    std::string m_exitname;
    std::string m_destinationRegion;
    std::string m_destinationLocation;
};

/// A place to travel to: region name and location name.
struct RegionLocation
{
    std::string m_region;
    std::string m_location;
};

/// The cutscene camera; everything starts at 0 because snapshots send it as it is.
struct RegionCamera
{
    float m_distance = 0.0f;
    float m_theta = 0.0f;
    float m_phi = 0.0f;
    Vector m_position;
};

/// One light of a region, fading from its current to its target colour.
struct RegionLight
{
    float m_current[3] = {0.0f, 0.0f, 0.0f};
    float m_target[3] = {0.0f, 0.0f, 0.0f};
    float m_fadeTime = 0.0f;
};

/// One map of the world: dimx by dimy cells of 4 x 4 units holding every
/// object that stands in it, with the named places, the script queues and the
/// NetEvents for its clients.
///
/// Filing rule: a world object is in the grid (a cell's list of its group, or
/// the large objects when isLarge) exactly when its layer has a bit of 1, 2 or
/// 4 and its cell lies inside the region. Where it was filed is recorded in
/// the object and used to take it out again.
class Region
{
public:
    Region(short dimx, short dimy, short id, const std::string& name);
    ~Region();

    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Lookups; null or 0 when absent.
    /// Objects first, then static objects.
    WorldObject* getObject(int id) const;
    DropItem* getDropItem(int id) const;
    Item* getDropItemItem(int id) const;
    /// Objects (not static), projectiles and dropped items.
    GameObject* getGameObject(int id) const;
    int getIdByNameRef(const std::string& name) const;
    void setNameRef(const std::string& name, int id) { m_nameReferences[name] = id; }

    // Named places.
    /// An existing location of that name is kept.
    void addLocation(const std::string& name, const Vector& position);
    void setLocation(const std::string& name, const Vector& position) { m_locations[name] = position; }
    /// (-1, -1) and a Warning for an unknown name.
    Vector getLocation(const std::string& name) const;
    bool hasLocation(const std::string& name) const { return m_locations.count(name) != 0; }
    /// An existing area of that name is kept.
    void addArea(const std::string& name, const Shape& area);
    /// An empty circle at (0, 0) for an unknown name.
    Shape getArea(const std::string& name) const;
    /// The exit lies at the location of its name.
    void addExit(const RegionExit& exit);
    /// A teleport already queued for the player is kept.
    void insertPlayerTeleport(int playerId, const RegionLocation& target);

    // Membership.
    /// Takes over the object. False for a duplicate id (nothing changed, the
    /// caller keeps the object) and for a position outside the region (the
    /// object stays in the maps, in no cell).
    bool insertObject(WorldObject* object, float x, float y, float angle = 0.0f);
    /// Takes the object out of every container; it is not deleted.
    bool removeObject(WorldObject* object);
    /// removeObject of the object with that id (not deleted).
    bool deleteObject(int id);
    /// Moves the object and keeps its grid place current.
    bool moveObject(WorldObject* object, float x, float y);
    /// Call before a state change alters the object's search group.
    bool changeObjectGroup(WorldObject* object, int group);
    /// Call with the old layer still set, before the new one is stored.
    bool changeObjectLayer(WorldObject* object, short layer);
    bool deleteDropItem(int id, bool deleteItem);
    void insertNetEvent(const NetEvent& event) { m_netEvents.push_back(event); }
    /// Takes over the trigger; the next update dispatches it.
    void insertTrigger(Trigger* trigger) { m_triggers.push_back(trigger); }
    void insertTimedEvent(Trigger* trigger, float delay) { m_timedEvents.push_back(std::make_pair(delay, trigger)); }
    /// Takes over the event.
    void addEvent(const std::string& trigger, Event* event) { m_events.insert(std::make_pair(trigger, event)); }

    // Searches. Results are appended; the list is not emptied first.
    /// Every eligible object whose shape meets the given one; false only
    /// without shape or list. Group mask exactly 2 asks for players only,
    /// whatever their layer.
    bool getObjectsInShape(const Shape* shape, WorldObjectList* result, short layer, short group,
                           WorldObject* omit = nullptr, bool stopAtFirst = false) const;
    bool getObjectsOnLine(const Line& line, WorldObjectList* result, short layer, short group,
                          WorldObject* omit = nullptr) const;
    /// The first object at the point in search order; null when none.
    WorldObject* getObjectAt(float x, float y, short layer, short group) const;
    /// Moves the position to the nearest point of a 1.1-unit lattice inside the
    /// region where the shape meets no object; false (position unchanged) when none.
    bool getFreePlace(const Shape& shape, short layer, Vector& position, WorldObject* omit = nullptr) const;
    /// Lays the item on the nearest free place of the 0.5-unit lattice and
    /// takes it over; false (the caller keeps it) when there is none.
    bool dropItem(Item* item, float x, float y);

    /// Advances the region by ms milliseconds.
    void update(float ms);

    // Snapshot and region check.
    /// Writes the whole region for a client (after its dimensions).
    void toString(CharConv* cv) const;
    /// Reads a snapshot (after the dimensions) into this copy; players are
    /// taken from the World's players. False when the record is refused.
    bool fromString(CharConv* cv);
    /// The ids of the objects, projectiles and dropped items, for the region check.
    void writeObjectIds(CharConv* cv) const;
    /// Client: compares the server's ids with this copy; differences that
    /// persist over two checks are removed or requested.
    void checkRegionData(CharConv* cv);
    /// Reads an object record and puts the object in; one of the same id is replaced.
    bool createObjectFromString(CharConv* cv);
    bool createDropItemFromString(CharConv* cv);
    /// Sets the mode and tells the clients.
    void setCutsceneMode(bool on);
    /// Camera: distance, phi, theta, position, then '1' and the goal of a move under way or '0'.
    void writeCamera(CharConv* cv) const;
    void readCamera(CharConv* cv);
    /// The ambient, hero and directional light, seven floats each.
    void writeLights(CharConv* cv) const;
    void readLights(CharConv* cv);
    /// Count and file names.
    void writeMusicList(CharConv* cv) const;
    /// False for a count beyond the data.
    bool readMusicList(CharConv* cv);
    /// Takes over a dropped item at its position; false (the caller keeps it) for a taken id.
    bool insertDropItem(DropItem* dropItem);

    /// Checks that every object is in exactly the containers its record says
    /// and that the records follow the filing rule; logs the first fault.
    /// For tests and debugging; the game does not call it.
    bool checkIntegrity() const;

    short getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    short getDimX() const { return m_dimx; }
    short getDimY() const { return m_dimy; }
    const Gridunit& getGridunit(int x, int y) const { return m_grid(x, y); }
    Matrix2d<float>& getHeight() { return m_height; }
    const std::map<int, WorldObject*>& getPlayers() const { return m_players; }
    const std::map<int, WorldObject*>& getObjects() const { return m_objects; }
    const std::map<int, WorldObject*>& getStaticObjects() const { return m_staticObjects; }
    const std::map<int, WorldObject*>& getLargeObjects() const { return m_largeObjects; }
    const std::map<int, DropItem*>& getDropItems() const { return m_dropItems; }
    const std::map<int, DropItem*>& getDropPlaces() const { return m_dropPlaces; }
    const std::map<int, GameObject*>& getAllObjects() const { return m_allObjects; }
    std::vector<NetEvent>& getNetEvents() { return m_netEvents; }
    std::list<Trigger*>& getTriggers() { return m_triggers; }
    const std::map<std::string, Vector>& getLocations() const { return m_locations; }
    const std::map<std::string, Shape>& getAreas() const { return m_areas; }
    const std::list<RegionExit>& getExits() const { return m_exits; }
    const std::map<int, RegionLocation>& getPlayerTeleports() const { return m_teleports; }
    const std::string& getReviveLocation() const { return m_reviveLocation; }
    void setReviveLocation(const std::string& location) { m_reviveLocation = location; }
    const std::string& getGround() const { return m_ground; }
    void setGround(const std::string& ground) { m_ground = ground; }
    bool getCutsceneMode() const { return m_cutsceneMode; }
    RegionCamera& getCamera() { return m_camera; }
    RegionLight& getLight(int i) { return m_lights[i]; }
    std::map<float, std::string>& getEnvironments() { return m_environments; }
    std::list<std::string>& getMusicList() { return m_musicList; }

private:
    bool isInside(int cellX, int cellY) const { return cellX >= 0 && cellY >= 0 && cellX < m_dimx && cellY < m_dimy; }
    /// Stores the cell of (x, y) as the object's cell.
    static void storeCell(WorldObject* object, float x, float y);
    /// Files the object in the large objects or its stored cell (which must lie inside).
    void fileObject(WorldObject* object);
    /// Takes the object out of where its record says it was filed.
    bool unfileObject(WorldObject* object);

    /// The cells a search of the box looks at: widened by one cell on each side, clamped to the grid.
    void getCellRange(float minX, float minY, float maxX, float maxY, int& x0, int& y0, int& x1, int& y1) const;
    bool checkObjectFiling(const WorldObject* object) const;

    short m_dimx;
    short m_dimy;
    Matrix2d<Gridunit> m_grid;
    Matrix2d<float> m_height;
    std::map<float, std::string> m_environments;
    /// The players, also kept in m_objects (which owns them).
    std::map<int, WorldObject*> m_players;
    std::map<int, WorldObject*> m_objects;
    std::map<int, WorldObject*> m_staticObjects;
    std::map<int, WorldObject*> m_largeObjects;
    std::map<int, DropItem*> m_dropItems;
    std::map<int, DropItem*> m_dropPlaces;
    std::map<int, GameObject*> m_allObjects;
    short m_id;
    std::string m_name;
    bool m_cutsceneMode = false;
    std::vector<NetEvent> m_netEvents;
    std::map<std::string, Vector> m_locations;
    std::map<std::string, Shape> m_areas;
    std::list<RegionExit> m_exits;
    std::string m_reviveLocation;
    std::list<Trigger*> m_triggers;
    std::list<std::pair<float, Trigger*>> m_timedEvents;
    std::multimap<std::string, Event*> m_events;
    std::map<int, RegionLocation> m_teleports;
    std::map<std::string, int> m_nameReferences;
    RegionCamera m_camera;
    /// Ambient, hero and directional light.
    RegionLight m_lights[3];
    std::string m_ground;
    std::list<std::string> m_musicList;
};

#endif
