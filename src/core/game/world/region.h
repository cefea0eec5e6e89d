#ifndef VELMORA_REGION_H
#define VELMORA_REGION_H

#include "floatingtext.h"
#include "geometry.h"
#include "gridunit.h"
#include "matrix2d.h"
#include "netevent.h"
#include "regioncamera.h"
#include "regionlight.h"
#include "regionlocation.h"
#include "regionobjects.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CharConv;
class Dialogue;
class DropItem;
class Event;
class GameObject;
class Item;
class Player;
class Projectile;
class RegionData;
class Trigger;
class WorldObject;

/// An exit to another region: where it lies and where it leads.
struct RegionExit
{
    Shape m_shape;
    /// The location at which the exit lies.
    std::string m_exitname;
    std::string m_destinationRegion;
    std::string m_destinationLocation;
};

/// An event of the region with where it came from.
struct RegionEvent
{
    /// Shared, so that an event that is running stays alive while it is taken out.
    std::shared_ptr<Event> m_event;
    /// Made from the region data: a data reload replaces it.
    bool m_fromData = false;
};

/// One map of the world: dimx by dimy cells of 4 x 4 units holding every
/// object that stands in it, with the named places, the script queues and the
/// NetEvents for its clients.
///
/// Ownership: the region owns its objects, projectiles and dropped items (kept by
/// RegionObjects with their indexes), dialogues, events and triggers; players (type
/// kind PLAYER) stand in it but belong to the World.
class Region
{
public:
    /// The largest size in cells whose drop places the location key can hold
    /// (the key is x * 10000 + y in half units, x a 16-bit number).
    static const short MAX_DIM_X = 4095;
    static const short MAX_DIM_Y = 1249;

    enum LightIndex
    {
        LIGHT_AMBIENT = 0,
        LIGHT_HERO = 1,
        LIGHT_DIRECTIONAL = 2,
    };

    /// With region data, the lights start in its colours and the music list is its list.
    Region(short dimx, short dimy, short id, const std::string& name, const RegionData* data = nullptr);
    /// True for a size from 1 x 1 up to MAX_DIM_X x MAX_DIM_Y; an Error line otherwise.
    static bool checkSize(int dimx, int dimy);
    ~Region();

    /// Advances the region by one frame of the elapsed milliseconds.
    void update(float time);

    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Lookups; null or 0 when absent.
    /// Objects first, then static objects.
    WorldObject* getObject(int id) const;
    DropItem* getDropItem(int id) const;
    Item* getDropItemItem(int id) const;
    /// Objects (not static), projectiles and dropped items.
    GameObject* getGameObject(int id) const;
    Projectile* getProjectile(int id) const;
    Dialogue* getDialogue(int id) const;
    int getIdByNameRef(const std::string& name) const;
    /// The relation of a fraction toward the creature (Fraction::Relation); neutral without a World.
    int getCreatureRelation(short fraction, const WorldObject* creature) const;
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
    /// Takes over the object (a player stays the World's). False for a duplicate id
    /// (nothing changed, the caller keeps the object) and for a position outside the
    /// region (the object stays in the maps, in no cell).
    bool insertObject(WorldObject* object, float x, float y, float angle = 0.0f);
    /// Takes the object out of every container; it is not deleted: the caller takes
    /// it back and deletes it or hands it on (a player stays the World's). False, nothing
    /// changed, when the region does not hold it.
    bool removeObject(WorldObject* object);
    /// removeObject of the object with that id (not deleted).
    bool deleteObject(int id);
    /// Ends an object here: one the region owns runs its destroy step, is taken out and
    /// deleted; a player is only taken out (the World owns it).
    void eraseObject(WorldObject* object);
    /// The region owns the object: it is here, static or not, and no player. Told apart as it was
    /// filed, whatever type a NetEvent gave it since.
    bool isOwned(const WorldObject* object) const;
    /// Moves the object and keeps its grid place current. An object filed in
    /// the grid is not moved to a position outside the region (false).
    bool moveObject(WorldObject* object, float x, float y);
    /// True when the position lies inside the region, where moveObject takes it.
    bool contains(const Vector& position) const;
    /// Call before a state change alters the object's search group.
    bool changeObjectGroup(WorldObject* object, int group);
    /// Call with the old layer still set, before the new one is stored.
    bool changeObjectLayer(WorldObject* object, short layer);
    /// Takes out and deletes the dropped item; without deleteItem its item goes to the caller instead.
    bool deleteDropItem(int id, bool deleteItem);
    /// Takes over the projectile and announces it; false (the caller keeps it) for a taken id.
    bool insertProjectile(Projectile* projectile, float x, float y);
    /// Takes the projectile out and hands it back to the caller; null when it is not here.
    Projectile* removeProjectile(int id);
    /// Takes out and deletes the projectile; false when it is not here.
    bool deleteProjectile(int id);
    /// Takes over the dialogue; one of the same id already here is kept (and the new one deleted).
    void insertDialogue(Dialogue* dialogue);
    /// Takes out and deletes the dialogue.
    void deleteDialogue(int id);
    void insertNetEvent(const NetEvent& event) { m_netEvents.push_back(event); }
    /// Takes over the trigger; the next update dispatches it.
    void insertTrigger(Trigger* trigger);
    /// Takes over the trigger; it joins the queue once the delay has run out.
    void insertTimedEvent(Trigger* trigger, float delay);
    /// Takes over the event; events of one trigger run in the order they were added.
    void addEvent(const std::string& trigger, Event* event);
    /// Registers a copy of every event of the data, marked as coming from it.
    void setEventsFromData(const RegionData* data);
    /// Deletes the events that came from region data; those of scripts stay.
    void deleteDataEvents();

    // Presentation: cutscene, lights, music, floating texts, sounds.
    void setCutsceneMode(bool on);
    /// "ambient", "hero" or "directional"; other names change nothing.
    void setLight(const std::string& name, const float colour[3], float fadeTime);
    void writeLights(CharConv* cv) const;
    void readLights(CharConv* cv);
    void writeMusicList(CharConv* cv) const;
    void readMusicList(CharConv* cv);
    void clearMusicList();
    void addMusic(const std::string& file);
    /// Returns the id of the new text.
    int createFloatingText(const TranslatableString& text, float x, float y, short size, const std::string& colour,
                           float time, float rise);
    int createDamageText(int damage, float x, float y, short size);
    /// Stores a text the server made under its id, replacing one of that id.
    void insertFloatingText(int id, std::unique_ptr<FloatingText> text);
    /// The view plays it once; the next update forgets it.
    void playSound(const std::string& name, float x, float y, float volume);

    // Creation of objects in the region.
    /// The environment of the height at the position.
    const std::string& getEnvironment(float x, float y) const;
    /// The new object's id; 0 when nothing was created (a refused object is deleted).
    int createObject(const std::string& genericType, float x, float y, float angle, float height, int state);
    /// Places an object group template under a name.
    void createObjectGroup(const std::string& templateName, float x, float y, float angle, const std::string& name,
                           int state);
    /// Creates the monsters of a group around the point; their ids go to the list when one is given.
    void createMonsterGroup(const std::string& groupName, float x, float y, float radius,
                            std::list<int>* ids = nullptr);
    /// Builds an object from its record; players come from the World's players by id.
    bool createObjectFromString(CharConv* cv, const std::map<int, std::unique_ptr<Player>>& players);
    bool createProjectileFromString(CharConv* cv);
    /// A dialogue record: false, and the region unchanged, when it ends early.
    bool createDialogueFromString(CharConv* cv);
    void createDropItemFromString(CharConv* cv);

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

    short getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    short getDimX() const { return m_dimx; }
    short getDimY() const { return m_dimy; }
    const Gridunit& getGridunit(int x, int y) const { return m_objects.getGridunit(x, y); }
    Matrix2d<float>& getHeight() { return m_height; }
    /// The objects with every index of them.
    const RegionObjects& getContents() const { return m_objects; }
    const std::map<int, WorldObject*>& getPlayers() const { return m_objects.getPlayers(); }
    /// Every object but the static ones, players included, in id order.
    const std::map<int, WorldObject*>& getObjects() const { return m_objects.getObjects(); }
    const std::map<int, std::unique_ptr<WorldObject>>& getStaticObjects() const { return m_objects.getStaticObjects(); }
    const std::map<int, std::unique_ptr<DropItem>>& getDropItems() const { return m_objects.getDropItems(); }
    /// Objects (not static), projectiles and dropped items.
    const std::map<int, GameObject*>& getAllObjects() const { return m_objects.getAllObjects(); }
    std::vector<NetEvent>& getNetEvents() { return m_netEvents; }
    std::list<std::unique_ptr<Trigger>>& getTriggers() { return m_triggers; }
    const std::list<std::pair<float, std::unique_ptr<Trigger>>>& getTimedEvents() const { return m_timedEvents; }
    const std::multimap<std::string, RegionEvent>& getEvents() const { return m_events; }
    const std::map<int, std::unique_ptr<Projectile>>& getProjectiles() const { return m_objects.getProjectiles(); }
    const std::map<int, std::unique_ptr<Dialogue>>& getDialogues() const { return m_dialogues; }
    const std::map<int, std::unique_ptr<FloatingText>>& getFloatingTexts() const { return m_floatingTexts; }
    const std::vector<RegionSound>& getSounds() const { return m_sounds; }
    const std::map<std::string, Vector>& getLocations() const { return m_locations; }
    const std::map<std::string, Shape>& getAreas() const { return m_areas; }
    const std::list<RegionExit>& getExits() const { return m_exits; }
    const std::map<int, RegionLocation>& getPlayerTeleports() const { return m_teleports; }
    const std::string& getReviveLocation() const { return m_reviveLocation; }
    void setReviveLocation(const std::string& location) { m_reviveLocation = location; }
    const std::string& getGround() const { return m_ground; }
    /// Where the region's waypoint stands; players travelling here arrive at it.
    const Vector& getWaypointLocation() const { return m_waypointLocation; }
    void setWaypointLocation(const Vector& position) { m_waypointLocation = position; }
    void setGround(const std::string& ground) { m_ground = ground; }
    bool getCutsceneMode() const { return m_cutsceneMode; }
    RegionCamera& getCamera() { return m_camera; }
    RegionLight& getLight(int i) { return m_lights[i]; }
    std::map<float, std::string>& getEnvironments() { return m_environments; }
    const std::list<std::string>& getMusicList() const { return m_musicList; }

private:
    // The steps of update.
    void removeDestroyedObjects();
    void updateObjects(float time);
    void updateProjectiles(float time);
    void collectNetEvents();
    void updatePlayers();
    void carryOutTeleports();
    void countDownTimedEvents(float time);
    void dispatchTriggers();
    void updateDialogues(float time);
    void updateFloatingTexts(float time);
    /// Takes the player out and files it into the region of that id at the location.
    void sendPlayer(WorldObject* player, short regionId, const std::string& location);
    /// Deletes an object the region refused, taking it out of the maps it entered.
    void discardObject(WorldObject* object);

    short m_dimx;
    short m_dimy;
    /// The objects, projectiles and dropped items with the grid and every index of them.
    RegionObjects m_objects;
    Matrix2d<float> m_height;
    std::map<float, std::string> m_environments;
    short m_id;
    std::string m_name;
    bool m_cutsceneMode = false;
    std::vector<NetEvent> m_netEvents;
    std::map<std::string, Vector> m_locations;
    std::map<std::string, Shape> m_areas;
    std::list<RegionExit> m_exits;
    std::string m_reviveLocation;
    std::list<std::unique_ptr<Trigger>> m_triggers;
    std::list<std::pair<float, std::unique_ptr<Trigger>>> m_timedEvents;
    std::multimap<std::string, RegionEvent> m_events;
    std::map<int, std::unique_ptr<Dialogue>> m_dialogues;
    std::map<int, RegionLocation> m_teleports;
    std::map<std::string, int> m_nameReferences;
    std::map<int, std::unique_ptr<FloatingText>> m_floatingTexts;
    std::vector<RegionSound> m_sounds;
    RegionCamera m_camera;
    /// Ambient, hero and directional light.
    RegionLight m_lights[3];
    std::string m_ground;
    Vector m_waypointLocation;
    std::list<std::string> m_musicList;
};

#endif
