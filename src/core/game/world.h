#ifndef VELMORA_WORLD_H
#define VELMORA_WORLD_H

#include "netevent.h"
#include "party.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Fraction;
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
    /// Takes over the region under its id; false (the caller keeps it) when the id
    /// is taken or the size is beyond what a region can hold (an Error line).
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

    // Players, start position, world map and NetEvents.
    /// The player of an object id; null when unknown.
    WorldObject* getPlayer(int id) const;
    WorldObject* getLocalPlayer() const { return m_localPlayer; }
    void setLocalPlayer(WorldObject* player) { m_localPlayer = player; }
    /// Enters the player (not owned) under its id; an id already entered is kept.
    bool insertPlayer(WorldObject* player, int slot);
    /// Takes the player out; it is not deleted.
    void erasePlayer(WorldObject* player);
    /// The first party of the player slots without members, or null.
    Party* getEmptyParty();
    void setStartPosition(const std::string& region, const std::string& location);
    const std::string& getStartRegion() const { return m_startRegion; }
    const std::string& getStartLocation() const { return m_startLocation; }
    /// An entry already present for the id stays.
    void addWaypointInfo(short id, const WaypointInfo& info) { m_waypointInfos.insert(std::make_pair(id, info)); }
    const std::map<short, WaypointInfo>& getWaypointInfos() const { return m_waypointInfos; }
    void insertNetEvent(const NetEvent& event) { m_netEvents.push_back(event); }
    const std::vector<NetEvent>& getNetEvents() const { return m_netEvents; }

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
    // Parties stay where they are when more are added: callers hold their pointers.
    std::vector<std::unique_ptr<Party>> m_parties;
    std::map<short, Fraction*> m_fractions;
    bool m_timerTicks[NR_TIMERS] = {};
    std::map<int, WorldObject*> m_playersById;
    WorldObject* m_localPlayer = nullptr;
    std::map<short, WaypointInfo> m_waypointInfos;
    std::string m_startRegion;
    std::string m_startLocation;
    std::vector<NetEvent> m_netEvents;
};

#endif
