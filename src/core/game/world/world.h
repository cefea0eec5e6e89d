#ifndef VELMORA_WORLD_H
#define VELMORA_WORLD_H

#include "clientcommand.h"
#include "datareloadbits.h"
#include "logger.h"
#include "netevent.h"
#include "party.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CharConv;
class Event;
class Fraction;
class GameObject;
class Network;
class Player;
class Quest;
class Region;
class RegionData;
class SearchFields;
class TranslatableString;
class WorldObject;
struct ClientCommand;
struct PacketHeader;
struct PathfindInfo;
struct Vector;

/// A region on the world map: its name, id and place on the map.
struct WaypointInfo
{
    std::string m_name;
    short m_id = -1;
    float m_worldX = 0.0f;
    float m_worldY = 0.0f;
};

/// What opens every object record: type, subtype and id; a reader picks the class by them.
struct ObjectHead
{
    std::string m_type;
    std::string m_subtype;
    int m_id = 0;

    /// False for a record that ends early.
    bool fromString(CharConv* cv);
};

/// A client's request for data it lacks (the body of content type 206).
struct DataRequest
{
    enum Kind
    {
        REGION = 3,
        DROPITEM = 16,
        OBJECT = 64,
        PROJECTILE = 128,
    };

    int m_kind = 0;
    int m_id = 0;
    short m_regionId = -1;

    /// Kind as one byte, id, region id.
    void toString(CharConv* cv) const;
    /// The kind is read as an unsigned byte; false for a record that ends early.
    bool fromString(CharConv* cv);
};

/// The one game world of the process: owns the regions, players, parties and
/// fractions, advances them once per frame and keeps clients' copies in step
/// through game packets and NetEvents. The same class runs single-player, as
/// host (server with network) and as joined client.
///
/// Players: the World owns every player from insertPlayer to its removal; the
/// region a player stands in only refers to it.
class World
{
public:
    enum WorldTimer
    {
        TIMER_200MS,
        TIMER_500MS,
        TIMER_1000MS,
        TIMER_2000MS,
        TIMER_5000MS,
        TIMER_10000MS,
        NR_TIMERS,
    };

    /// The longest frame the server advances by.
    static constexpr float MAX_SERVER_FRAME = 100.0f;
    /// How long a refused client stays connected, so that the refusal reaches it.
    static constexpr float REFUSED_SLOT_GRACE = 1000.0f;
    /// Chat lines are cut to this many characters (UTF-8 code points) where they are
    /// typed and again where the host receives them.
    static constexpr size_t MAX_CHAT_LENGTH = 200;

    /// Replaces the single World by a new one and initialises it; a player
    /// count outside 1 to 8 is clamped with an Error line.
    static bool createWorld(bool server, int port, bool onePartyFlag, int maxPlayers);
    /// Destroys the single World, if any.
    static void deleteWorld();
    /// The single World; null while no game runs.
    static World* getWorld() { return s_world; }
    /// The next id of the process-wide object id counter (starts at 1, never reset).
    static int newObjectId();
    /// Interval of a timer in milliseconds.
    static float getTimerInterval(int timer);
    /// The line cut to MAX_CHAT_LENGTH characters, never inside a character's bytes.
    static std::string cutChatLine(const std::string& line);

    World(bool server, bool onePartyFlag, int maxPlayers);
    ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Opens the network on the port (a server with more than one player) or
    /// creates the client's; false when the server cannot start.
    bool init(int port);
    /// One frame of ms milliseconds (clamped to 100 on the server).
    void update(float ms);

    bool isServer() const { return m_server; }
    /// Milliseconds of game time the World has run, the frames as clamped.
    double getGameTime() const { return m_gameTime; }
    bool getOnePartyFlag() const { return m_onePartyFlag; }
    int getMaxPlayers() const { return m_maxPlayers; }
    Network* getNetwork() const { return m_network.get(); }
    /// Replaces the network by another transport (taken over); its version is set to the data version.
    void setNetwork(Network* network);
    /// Mixed into every region's map generation; set when the local savegame is handed over.
    int getSeed() const { return m_seed; }
    /// Replaces the seed the local savegame set and reseeds the generator: regions made from now on,
    /// and the rolls, repeat for the same seed (a replayable game).
    void setSeed(int seed);
    bool getTimerTick(int timer) const { return timer >= 0 && timer < NR_TIMERS && m_timerTicks[timer]; }
    /// For tests of the timers' consumers.
    void setTimerTick(int timer, bool tick)
    {
        if (timer >= 0 && timer < NR_TIMERS)
            m_timerTicks[timer] = tick;
    }
    float getTimerValue(int timer) const { return m_timers[timer]; }

    // Regions.
    Region* getRegion(short id) const;
    /// Takes over the region under its id and returns it; null (the region deleted, an Error
    /// line) when the id is taken or the size is beyond what a region can hold.
    Region* insertRegion(short id, std::unique_ptr<Region> region);
    /// Takes the region out and hands it back with what it holds (null for an unknown id).
    Region* removeRegion(short id);
    const std::map<short, std::unique_ptr<Region>>& getRegions() const { return m_regions; }
    /// Generates the region of an id from its data and the world seed; false without data or when
    /// generation fails.
    bool createRegion(short id);
    /// Takes over the record of a region and enters its name; a record of the same id is replaced.
    void registerRegionData(RegionData* data, short id);
    RegionData* getRegionData(short id) const;
    /// -1 for an unknown name.
    short getRegionId(const std::string& name) const;
    void setRegionId(const std::string& name, short id) { m_regionIds[name] = id; }
    const std::map<std::string, short>& getRegionIds() const { return m_regionIds; }
    void setStartPosition(const std::string& region, const std::string& location);
    /// The world-map entry of a region (replacing one of its id).
    void setWaypointInfo(const WaypointInfo& info) { m_waypointInfos[info.m_id] = info; }
    const std::map<short, WaypointInfo>& getWaypointInfos() const { return m_waypointInfos; }
    const std::string& getStartRegion() const { return m_startRegion; }
    const std::string& getStartLocation() const { return m_startLocation; }

    // Players.
    /// The slot of the local player; a chat line typed here.
    static constexpr int LOCAL_SLOT = -1;
    /// No slot: a player another host sent, a chat line a script printed.
    static constexpr int NO_SLOT = -2;
    /// The player of an object id; null when unknown.
    Player* getPlayer(int id) const;
    /// The player of a network slot (LOCAL_SLOT the local player); null when none.
    Player* getPlayerBySlot(int slot) const;
    Player* getLocalPlayer() const { return m_localPlayer; }
    /// The player must be one of the World's.
    void setLocalPlayer(Player* player) { m_localPlayer = player; }
    /// Every player by id; the World owns them.
    const std::map<int, std::unique_ptr<Player>>& getPlayers() const { return m_players; }
    const std::map<int, Player*>& getPlayersBySlot() const { return m_playersBySlot; }
    /// Takes over the player under its id and slot (or NO_SLOT) and on the server puts it
    /// into a party; returns it. Null (an Error line, the player deleted) when the id or the
    /// slot is taken.
    Player* insertPlayer(std::unique_ptr<Player> player, int slot);
    /// Takes the player out of its region and both player maps and hands it to the caller.
    std::unique_ptr<Player> takePlayer(Player* player);
    /// Takes the player out of its region and both player maps and deletes it.
    void deletePlayer(Player* player);
    /// Moves the player into a region: on the server through region change,
    /// data request and placement; false only when the start region has no data.
    bool insertPlayerIntoRegion(Player* player, short regionId, const std::string& location);

    // Parties and fractions.
    /// Null for ids below 0 or above 9997; an id beyond the last party adds
    /// default parties. Pointers stay valid while the World lives.
    Party* getParty(int id);
    /// The first party of the player slots without members, or null.
    Party* getEmptyParty();
    int getPartyCount() const { return static_cast<int>(m_parties.size()); }
    Fraction* getFraction(short id) const;
    /// Fraction id of a script or data name; -1 for unknown names.
    short getFractionId(const std::string& name) const;
    /// Creates a fraction of the world files; one of the same name is replaced.
    void createFraction(const std::string& name);
    /// Stores a fraction received from the server, replacing one of its id.
    void insertFraction(Fraction* fraction);
    /// 0 neutral, 1 allied, 2 hostile.
    int getRelation(short a, short b) const;
    int getCreatureRelation(short fraction, const WorldObject* creature) const;
    /// Sets a fraction's relation toward another id; party pairs are left to the parties.
    void setRelation(short a, short b, int relation);
    void setRelation(const std::string& a, const std::string& b, int relation);

    // NetEvents and game packets.
    void insertNetEvent(const NetEvent& event) { m_netEvents.push_back(event); }
    const std::vector<NetEvent>& getNetEvents() const { return m_netEvents; }
    /// The player of an id, else the region's object; null when neither.
    WorldObject* findObject(Region* region, int id) const;
    /// True the first time an event names this object that the client lacks, since the local
    /// player last changed region: an object of a type it could not make has an event at every change.
    bool isFirstEventForMissing(int id) { return m_missingObjects.insert(id).second; }
    void forgetMissingObjects() { m_missingObjects.clear(); }
    /// The throttle of the Warning lines of what this side refuses in a peer's records and
    /// NetEvents: a faulty or hostile peer may send the same without end.
    logging::LogThrottle& getRefusalLog() { return m_refusalLog; }
    /// Writes the event and its payload; false when the packet must not be sent.
    bool writeNetEvent(Region* region, const NetEvent* event, CharConv* cv);
    /// Reads one event and applies it; false ends the reading of the packet.
    bool processNetEvent(Region* region, CharConv* cv);
    /// Answers a client's data request (server).
    void handleDataRequest(const DataRequest& request, int slot);
    /// Makes a player of a savegame record; LOCAL_SLOT is the local player.
    bool handleSavegame(CharConv* cv, int slot);
    /// Applies a command to the player of a slot; a client also sends it to the server. On the
    /// server the commands of a remote player wait while its region does not hold it.
    void handleCommand(const ClientCommand& command, int slot, float delay = 0.0f);
    /// The most commands of a remote player that wait for its region; later ones are dropped.
    static constexpr size_t MAX_WAITING_COMMANDS = 64;
    /// A chat line: LOCAL_SLOT typed here, NO_SLOT printed by a script, 0 or more from a client.
    void handleMessage(const TranslatableString& line, int slot);
    void acceptLogins();
    void updateLogins();
    void updatePlayers();
    const std::vector<int>& getPendingLogins() const { return m_pendingLogins; }
    /// Replaces the world map and the region ids by those the server sent (client).
    void setWorldMap(std::map<short, WaypointInfo> infos, std::map<std::string, short> regionIds);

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
    const std::map<short, std::unique_ptr<RegionData>>& getRegionDataMap() const { return m_regionData; }
    /// Attaches the event to the region data of the name; without such data an Error, and the event is deleted.
    void addEvent(const std::string& regionName, const std::string& trigger, Event* event);
    /// Takes over the quest; false (the quest deleted) when its table name is taken.
    bool addQuest(const std::string& tableName, Quest* quest);
    Quest* getQuest(const std::string& tableName) const;
    const std::map<std::string, std::unique_ptr<Quest>>& getQuests() const { return m_quests; }
    /// An entry already present for the id stays.
    void addWaypointInfo(short id, const WaypointInfo& info);

    /// Writes the obstacles around the record's grid centre into its block grid.
    bool buildBlockGrid(PathfindInfo* info) const;
    /// Starts the potential wave from the record's goal over its block grid; it runs as far as
    /// pathDirection reads it (SearchField).
    bool computePathField(PathfindInfo* info) const;
    /// The walking direction at a position, from the record's potential.
    void pathDirection(const PathfindInfo* info, const Vector& pos, Vector& dir) const;

private:
    /// A new packet with its header, sent to the slot reliably and released.
    void sendPacket(int slot, int content, short number, const std::function<void(CharConv*)>& write = nullptr);
    /// Sends a player's join packets (209, 208, 215, 213, 217, 218) as the slot needs them.
    void sendJoinData(Player* player, int slot);
    /// Removes a remote player that left or lost its connection.
    void removePlayer(int slot, Player* player);
    void readServerPackets(int slot, Player* player);
    /// True when the player stands in the region it belongs to.
    bool isInItsRegion(const Player* player) const;
    /// Applies the commands that waited while the slot's player was not in its region.
    void applyWaitingCommands(int slot, Player* player);
    void readClientPackets();
    void readClientPacket(const PacketHeader& header, CharConv* cv);
    /// Runs a "$" line typed here as a console command.
    void runConsoleCommand(const std::string& text);
    void sendToClients();
    /// Sends the player to the start location of the start region.
    bool sendToStart(Player* player);

    static World* s_world;
    static int s_nextObjectId;

    bool m_server;
    bool m_onePartyFlag;
    std::map<short, std::unique_ptr<Region>> m_regions;
    std::map<std::string, short> m_regionIds;
    std::map<short, std::unique_ptr<RegionData>> m_regionData;
    std::vector<std::unique_ptr<Party>> m_parties;
    std::map<short, std::unique_ptr<Fraction>> m_fractions;
    std::map<int, std::unique_ptr<Player>> m_players;
    std::map<int, Player*> m_playersBySlot;
    int m_maxPlayers;
    std::unique_ptr<Network> m_network;
    /// The work fields of the path waves still running.
    mutable std::unique_ptr<SearchFields> m_searchFields;
    Player* m_localPlayer = nullptr;
    std::vector<int> m_pendingLogins;
    /// Refused slots and the milliseconds until they are kicked.
    std::map<int, float> m_refusedSlots;
    float m_frameTime = 0.0f;
    /// Milliseconds of frames since the World began.
    double m_gameTime = 0.0;
    /// Per remote slot, the throttle of the Error and Warning lines its packets cause.
    std::map<int, logging::LogThrottle> m_slotLogs;
    logging::LogThrottle m_refusalLog;
    std::vector<NetEvent> m_netEvents;
    /// The ids of missing objects whose events were reported.
    std::set<int> m_missingObjects;
    float m_timers[NR_TIMERS] = {};
    bool m_timerTicks[NR_TIMERS] = {};
    std::map<short, WaypointInfo> m_waypointInfos;
    std::map<int, std::string> m_rememberedLocations;
    /// Per slot, the commands of a player its region does not hold yet.
    std::map<int, std::vector<ClientCommand>> m_waitingCommands;
    std::string m_startRegion;
    std::string m_startLocation;
    int m_seed = 0;

    static DataFileLister s_dataFileLister;
    int m_dataReloadBits = 0;
    std::map<std::string, std::unique_ptr<Quest>> m_quests;
};

#endif
