#ifndef VELMORA_WORLD_H
#define VELMORA_WORLD_H

#include "party.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Event;
class Fraction;
class Quest;
class RegionData;
struct Vector;
class Region;
class WorldObject;
struct PathfindInfo;

/// A region on the world map: its name, id and place on the map.
struct WaypointInfo
{
    std::string m_name;
    short m_id = -1;
    float m_worldX = 0.0f;
    float m_worldY = 0.0f;
};

/// What the data reload bits select.
enum DataReloadBits
{
    DATA_PLAYERCLASSES = 0x1,
    DATA_MONSTERS = 0x2,
    DATA_OBJECTS = 0x4,
    DATA_PROJECTILES = 0x10,
    DATA_ITEMS = 0x20,
    DATA_ABILITIES = 0x40,
    DATA_LUA = 0x100,
    DATA_EVENTS = 0x400,
    /// The Lua state itself, closed and opened again.
    DATA_SCRIPT_ENGINE = 0x800,
    DATA_SOUNDS = 0x1000,
    DATA_MUSIC = 0x2000,
    DATA_RENDERINFOS = 0x4000,
    DATA_MODELS = 0x10000,
    DATA_GUI = 0x20000,
    DATA_PARTICLESYSTEMS = 0x40000,
    DATA_IMAGES = 0x80000,
    /// What the World loads when it starts.
    DATA_WORLD_FULL_LOAD = 0xD56,
    /// What the World releases when it ends: all but abilities and the Lua state.
    DATA_WORLD_TEARDOWN = 0xFFF7BF,
};

/// The one game world of the process: owns the regions, parties and
/// fractions and hands out object ids. So far it holds what regions and their
/// objects ask of it; data loading, players, the network and the frame update
/// come later.
class World
{
public:
    /// Replaces the single World by a new one. A player count outside 1 to 8
    /// is clamped with an Error line. The network (on the port) is not opened yet.
    static bool createWorld(bool server, int port, bool onePartyFlag, int maxPlayers);
    /// Destroys the single World, if any.
    static void deleteWorld();
    /// The single World; null while no game runs.
    static World* getWorld() { return s_world; }
    /// The next id of the process-wide object id counter (starts at 1, never reset).
    static int newObjectId();

    World(bool server, bool onePartyFlag, int maxPlayers);
    ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool isServer() const { return m_server; }
    bool getOnePartyFlag() const { return m_onePartyFlag; }
    int getMaxPlayers() const { return m_maxPlayers; }
    /// Mixed into every region's map generation; set when the local savegame is handed over.
    int getSeed() const { return m_seed; }

    Region* getRegion(short id) const;
    /// Takes over the region under its id; false (the caller keeps it) when the id is taken.
    bool insertRegion(short id, Region* region);
    /// The id of the region of that name; -1 when unknown.
    short getRegionId(const std::string& name) const;
    /// Places the player at the location of the region; false (the caller
    /// keeps the player) when there is no such region.
    bool insertPlayerIntoRegion(WorldObject* player, short regionId, const std::string& location);

    /// 0 neutral, 1 allied, 2 hostile.
    int getRelation(short id, short other) const;
    int getCreatureRelation(short id, const WorldObject* creature) const;

    enum Timer
    {
        TIMER_200MS = 0,
        TIMER_500MS = 1,
        TIMER_1000MS = 2,
        TIMER_2000MS = 3,
        TIMER_5000MS = 4,
        TIMER_10000MS = 5,
        NR_TIMERS = 6,
    };
    /// Whether the timer passed its interval in this frame.
    bool getTimerTick(int timer) const { return timer >= 0 && timer < NR_TIMERS && m_timerTicks[timer]; }
    void setTimerTick(int timer, bool tick)
    {
        if (timer >= 0 && timer < NR_TIMERS)
            m_timerTicks[timer] = tick;
    }

    /// Null for ids below 0 or above 9997; an id beyond the last party adds default parties.
    Party* getParty(int id);

    Fraction* getFraction(short id) const;
    /// Fraction id of a script or data name; -1 for unknown names.
    short getFractionId(const std::string& name) const;
    /// Creates a fraction of the world files; one of the same name is replaced.
    void createFraction(const std::string& name);
    /// Sets a fraction's relation toward another fraction, both by name; an Error for unknown names.
    void setRelation(const std::string& fraction, const std::string& other, int relation);

    // Game data (worlddataload.cpp).
    /// Lists the files of a resource group that match a pattern ("*.xml"), as paths, in load order.
    typedef std::function<std::vector<std::string>(const std::string& group, const std::string& pattern)>
        DataFileLister;
    static void setDataFileLister(const DataFileLister& lister);
    /// A lister over a folder with one subfolder per resource group; files sorted by name.
    static DataFileLister folderLister(const std::string& root);
    /// The data loaded beside the World's own, as the application loads it: first
    /// ObjectFactory::cleanup with the bits, then with bit 0x1 the player classes,
    /// with 0x4 the object templates, then the object groups.
    static void loadApplicationData(int bits);
    int getDataReloadBits() const { return m_dataReloadBits; }
    void addDataReloadBits(int bits) { m_dataReloadBits |= bits; }
    /// Releases, then loads what the data reload bits select; the bits become 0.
    bool loadGameData();
    /// Releases what the data reload bits select.
    void cleanupGameData();
    /// Takes over the record under the id (replacing one with a Warning) and maps its name to the id.
    void registerRegionData(RegionData* data, short id);
    RegionData* getRegionData(short id) const;
    const std::map<short, std::unique_ptr<RegionData>>& getRegionDataMap() const { return m_regionData; }
    /// Attaches the event to the region data of the name; without such data an Error, and the event is deleted.
    void addEvent(const std::string& regionName, const std::string& trigger, Event* event);
    /// Takes over the quest; false (the quest deleted) when its table name is taken.
    bool addQuest(const std::string& tableName, Quest* quest);
    Quest* getQuest(const std::string& tableName) const;
    const std::map<std::string, std::unique_ptr<Quest>>& getQuests() const { return m_quests; }
    /// An entry already present for the id stays.
    void addWaypointInfo(short id, const WaypointInfo& info);
    const std::map<short, WaypointInfo>& getWaypointInfos() const { return m_waypointInfos; }
    void setStartPosition(const std::string& region, const std::string& location);
    const std::string& getStartRegion() const { return m_startRegion; }
    const std::string& getStartLocation() const { return m_startLocation; }

    /// Writes the obstacles around the record's grid centre into its block grid.
    bool buildBlockGrid(PathfindInfo* info) const;
    /// Runs the potential wave from the record's goal over its block grid.
    bool computePathField(PathfindInfo* info) const;
    /// The walking direction at a position, from the record's potential.
    void pathDirection(const PathfindInfo* info, const Vector& pos, Vector& dir) const;

private:
    static World* s_world;
    static int s_nextObjectId;

    bool m_server;
    bool m_onePartyFlag;
    int m_maxPlayers;
    int m_seed = 0;
    std::map<short, Region*> m_regions;
    std::vector<Party> m_parties;
    std::map<short, Fraction*> m_fractions;
    bool m_timerTicks[NR_TIMERS] = {};

    static DataFileLister s_dataFileLister;
    int m_dataReloadBits = 0;
    std::map<short, std::unique_ptr<RegionData>> m_regionData;
    std::map<std::string, short> m_regionIds;
    std::map<std::string, std::unique_ptr<Quest>> m_quests;
    std::map<short, WaypointInfo> m_waypointInfos;
    std::string m_startRegion;
    std::string m_startLocation;
};

#endif
