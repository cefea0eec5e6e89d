// World: the single World, its frame, regions, players, parties, fractions and path fields.

#include "world.h"

#include "eventsystem.h"
#include "fraction.h"
#include "item.h"
#include "logger.h"
#include "mapgenerator.h"
#include "network.h"
#include "pathfind.h"
#include "player.h"
#include "quest.h"
#include "random.h"
#include "region.h"
#include "regiondata.h"
#include "worldobject.h"
#include "zephclientnetwork.h"
#include "zephservernetwork.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

// The one world instance. createWorld makes it and deleteWorld destroys it.
World* World::s_world = nullptr;
// Objects and items draw ids from this counter. It starts at 1 and is never reset, even when the
// world is deleted and created again.
int World::s_nextObjectId = 1;

namespace
{
// Interval per timer index, in the same units as update's ms. Each index sets its tick flag at
// most once per frame.
const float TIMER_INTERVALS[World::NR_TIMERS] = {200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
} // namespace

bool World::createWorld(bool server, int port, bool onePartyFlag, int maxPlayers)
{
    // Player counts are forced into 1 to 8. A request for 12 becomes 8 and a request for 0 becomes
    // 1.
    if (maxPlayers > 8)
    {
        LOG_ERROR("Maximum Number of players is 8, setting player number to this value");
        maxPlayers = 8;
    }
    if (maxPlayers < 1)
    {
        LOG_ERROR("Got maximum player number less than 1, switching to singleplayer");
        maxPlayers = 1;
    }
    // Any earlier world is destroyed first. If init then fails, the new world stays in place and
    // only the result reports the failure.
    deleteWorld();
    s_world = new World(server, onePartyFlag, maxPlayers);
    return s_world->init(port);
}

void World::deleteWorld()
{
    delete s_world;
    s_world = nullptr;
}

void World::setSeed(int seed)
{
    m_seed = seed;
    // The global random generator is reseeded with the world seed.
    Random::srand(static_cast<unsigned int>(seed));
}

int World::newObjectId()
{
    return s_nextObjectId++;
}

float World::getTimerInterval(int timer)
{
    // Any index outside 0 to NR_TIMERS - 1 gives 0.
    return timer >= 0 && timer < NR_TIMERS ? TIMER_INTERVALS[timer] : 0.0f;
}

World::World(bool server, bool onePartyFlag, int maxPlayers)
    : m_server(server), m_onePartyFlag(onePartyFlag), m_maxPlayers(server ? maxPlayers : 8)
{
    for (int i = 0; i < m_maxPlayers; ++i)
    {
        m_parties.emplace_back(new Party);
        m_parties.back()->init(i);
    }

    // Items take their ids from the same counter as objects: a dropped item shares its id.
    ItemWorldLink link = Item::getWorldLink();
    // Without a world, a new item gets id 0 and is treated as not on the server.
    link.newObjectId = []() { return World::getWorld() != nullptr ? World::newObjectId() : 0; };
    link.isServer = []() { return World::getWorld() != nullptr && World::getWorld()->isServer(); };
    Item::setWorldLink(link);
    // An item a script made and never placed goes with the script run.
    EventSystem::setItemDeleter([](Item* item) { delete item; });
}

World::~World()
{
    // The item deleter is cleared before anything else is torn down.
    EventSystem::setItemDeleter(nullptr);
    if (m_network)
    {
        m_network->kill();
        m_network.reset();
    }
    // The regions go first: their objects may still look at the data records. The players
    // follow; the regions they stood in only referred to them.
    m_regions.clear();
    m_localPlayer = nullptr;
    m_playersBySlot.clear();
    m_players.clear();
    // cleanupGameData runs with only the teardown bit set, replacing whatever bits were set
    // before.
    m_dataReloadBits = DATA_WORLD_TEARDOWN;
    cleanupGameData();
    m_fractions.clear();
}

bool World::init(int port)
{
    // The full-load bit is added before loadGameData reads the game data.
    m_dataReloadBits |= DATA_WORLD_FULL_LOAD;
    loadGameData();
    // A network exists only for more than one player. Single player keeps m_network empty.
    if (m_maxPlayers > 1)
    {
        if (m_server)
        {
            ZEPHServerNetwork* network = new ZEPHServerNetwork(m_maxPlayers);
            m_network.reset(network);
            // A failed server start drops the network and returns false before the timers are
            // reset.
            if (network->init(port) != 0)
            {
                LOG_ERROR("Error occured in network");
                LOG_ERROR("Switching to single player...");
                m_network.reset();
                return false;
            }
        }
        else
        {
            m_network.reset(new ZEPHClientNetwork());
        }
        m_network->setVersion(DATA_VERSION);
    }
    for (int i = 0; i < NR_TIMERS; ++i)
    {
        m_timers[i] = 0.0f;
        m_timerTicks[i] = false;
    }
    return true;
}

void World::setNetwork(Network* network)
{
    // The old network is killed before it is replaced. The world takes ownership of the new one,
    // which may be null.
    if (m_network)
        m_network->kill();
    m_network.reset(network);
    if (m_network)
        m_network->setVersion(DATA_VERSION);
}

void World::update(float ms)
{
    // Server frames are capped at MAX_SERVER_FRAME, so one long stall cannot push a huge step into
    // the simulation.
    if (m_server && ms > MAX_SERVER_FRAME)
        ms = MAX_SERVER_FRAME;
    m_frameTime = ms;
    m_gameTime += ms;
    for (int i = 0; i < NR_TIMERS; ++i)
    {
        m_timers[i] += ms;
        m_timerTicks[i] = false;
        // A timer only subtracts one interval per frame. With interval 200, a timer at 150 plus a
        // 60 frame reaches 210, ticks, and keeps 10. A 450 frame leaves 250, which ticks again on
        // the next frame.
        if (m_timers[i] > TIMER_INTERVALS[i])
        {
            m_timers[i] -= TIMER_INTERVALS[i];
            m_timerTicks[i] = true;
        }
    }

    for (auto& entry : m_regions)
        entry.second->update(ms);

    if (m_timerTicks[TIMER_500MS])
    {
        for (auto& party : m_parties)
            party->updateMinimaps();
    }

    // This first network update takes in what arrived, before logins and players are handled.
    if (m_network)
        m_network->update();

    if (m_server)
    {
        if (m_network)
        {
            updateLogins();
            acceptLogins();
        }
        if (m_localPlayer != nullptr)
            m_localPlayer->runScriptUpdate();
    }

    updatePlayers();

    // Net events are cleared only after updatePlayers has used this frame's events.
    m_netEvents.clear();
    for (auto& entry : m_regions)
        entry.second->getNetEvents().clear();

    // Sends the frame's packets together: the transport packs them into as few datagrams as fit.
    if (m_network)
        m_network->update();
}

Region* World::getRegion(short id) const
{
    auto it = m_regions.find(id);
    return it != m_regions.end() ? it->second.get() : nullptr;
}

Region* World::insertRegion(short id, std::unique_ptr<Region> region)
{
    // A refused region is destroyed when the by-value pointer goes out of scope. Refusal happens
    // for null, an invalid size, or a taken id.
    if (region == nullptr || !Region::checkSize(region->getDimX(), region->getDimY()))
        return nullptr;
    if (m_regions.count(id) != 0)
    {
        LOG_ERROR("region %i refused: the id is taken", id);
        return nullptr;
    }
    Region* held = region.get();
    m_regions[id] = std::move(region);
    // A region made without registered data is still found by its name.
    if (!held->getName().empty())
        m_regionIds.insert(std::make_pair(held->getName(), id));
    return held;
}

Region* World::removeRegion(short id)
{
    auto it = m_regions.find(id);
    if (it == m_regions.end())
        return nullptr;
    // Ownership passes to the caller. The name-to-id mapping is left in place.
    Region* region = it->second.release();
    m_regions.erase(it);
    return region;
}

bool World::createRegion(short id)
{
    RegionData* data = getRegionData(id);
    if (data == nullptr)
    {
        LOG_ERROR("no data for region %i", id);
        return false;
    }
    // Generation reseeds from the region and the world seed; this start makes it independent of earlier rolls.
    Random::srand(1000);
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, m_seed));
    if (region == nullptr)
        return false;
    // The result of insertRegion is not checked, so true is returned even when the id was taken.
    insertRegion(id, std::move(region));
    return true;
}

void World::registerRegionData(RegionData* data, short id)
{
    if (data == nullptr)
        return;
    auto old = m_regionData.find(id);
    if (old != m_regionData.end())
    {
        LOG_WARNING("Duplicate region data for Region %i", id);
        // Any earlier data under this id is deleted and replaced by the new data.
        m_regionData.erase(old);
    }
    data->m_id = id;
    // The world takes ownership of the data. Its name maps to this id, replacing any earlier
    // mapping of that name.
    m_regionData[id].reset(data);
    m_regionIds[data->m_name] = id;
}

RegionData* World::getRegionData(short id) const
{
    auto it = m_regionData.find(id);
    return it != m_regionData.end() ? it->second.get() : nullptr;
}

short World::getRegionId(const std::string& name) const
{
    auto it = m_regionIds.find(name);
    // -1 means the name is unknown.
    return it != m_regionIds.end() ? it->second : -1;
}

void World::setStartPosition(const std::string& region, const std::string& location)
{
    m_startRegion = region;
    m_startLocation = location;
}

Player* World::getPlayer(int id) const
{
    auto it = m_players.find(id);
    return it != m_players.end() ? it->second.get() : nullptr;
}

Player* World::getPlayerBySlot(int slot) const
{
    auto it = m_playersBySlot.find(slot);
    return it != m_playersBySlot.end() ? it->second : nullptr;
}

Player* World::insertPlayer(std::unique_ptr<Player> made, int slot)
{
    if (made == nullptr)
        return nullptr;
    Player* player = made.get();
    // A refused player is destroyed with the unique pointer. Refusal happens when its id or the
    // requested slot is taken.
    if (m_players.count(player->getId()) != 0 || (slot != NO_SLOT && m_playersBySlot.count(slot) != 0))
    {
        LOG_ERROR("player %i in slot %i refused: its id or slot is taken", player->getId(), slot);
        return nullptr;
    }
    if (slot != NO_SLOT)
        m_playersBySlot[slot] = player;
    m_players[player->getId()] = std::move(made);
    // A client stores players without touching parties. Only the server assigns them.
    if (!m_server)
        return player;

    if (m_onePartyFlag)
    {
        // With the one-party flag, every player joins party 0.
        getParty(0)->addMember(player->getId());
        return player;
    }
    Party* party = getEmptyParty();
    if (party == nullptr)
    {
        LOG_ERROR("cant open new party");
        return player;
    }
    // The empty party is cleared before the player is added. If none is free, the player is kept
    // without a party.
    party->clear();
    LOG_DEBUG("opened Party %i", party->getId());
    party->addMember(player->getId());
    return player;
}

std::unique_ptr<Player> World::takePlayer(Player* player)
{
    // The player is taken only if the map holds this exact object under its id.
    auto it = player != nullptr ? m_players.find(player->getId()) : m_players.end();
    if (it == m_players.end() || it->second.get() != player)
        return nullptr;
    Region* region = getRegion(player->getRegionId());
    // The region drops the player only if the object it holds under that id is this player.
    if (region != nullptr && region->getObject(player->getId()) == player)
        region->removeObject(player);
    for (auto slot = m_playersBySlot.begin(); slot != m_playersBySlot.end();)
        slot = slot->second == player ? m_playersBySlot.erase(slot) : std::next(slot);
    if (m_localPlayer == player)
        m_localPlayer = nullptr;
    std::unique_ptr<Player> taken = std::move(it->second);
    m_players.erase(it);
    return taken;
}

void World::deletePlayer(Player* player)
{
    // Discarding the returned pointer destroys the player.
    takePlayer(player);
}

Party* World::getParty(int id)
{
    // Valid ids run from 0 up to but not including NEUTRAL_TO_ALL. Parties up to id are created on
    // demand.
    if (id < 0 || id >= Fraction::NEUTRAL_TO_ALL)
        return nullptr;
    // Grown entries carry their index as id, like the first ones: a party whose
    // id differed from its index would hand its members another party's fraction.
    while (static_cast<int>(m_parties.size()) <= id)
    {
        m_parties.emplace_back(new Party);
        m_parties.back()->init(static_cast<int>(m_parties.size()) - 1);
    }
    return m_parties[id].get();
}

Party* World::getEmptyParty()
{
    // Only the first m_maxPlayers parties are handed to new players, and only if they have no
    // members.
    for (int i = 0; i < m_maxPlayers && i < static_cast<int>(m_parties.size()); ++i)
    {
        if (m_parties[i]->getMembers().empty())
            return m_parties[i].get();
    }
    return nullptr;
}

Fraction* World::getFraction(short id) const
{
    auto it = m_fractions.find(id);
    return it != m_fractions.end() ? it->second.get() : nullptr;
}

short World::getFractionId(const std::string& name) const
{
    if (name == "player")
        return 0;
    // "player_" may appear anywhere in the name, and the text after it must be a plain decimal
    // number. "player_12" gives 12, while "player_x" and "player_3a" give NOFRACTION.
    size_t pos = name.find("player_");
    if (pos != std::string::npos)
    {
        // A party's fraction: the party id, digits only, below the special fractions.
        const std::string digits = name.substr(pos + 7);
        char* end = nullptr;
        errno = 0;
        long id = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) || *end != '\0' || errno == ERANGE ||
            id >= Fraction::NEUTRAL_TO_ALL)
        {
            LOG_WARNING("no party fraction: %s", name.c_str());
            return Fraction::NOFRACTION;
        }
        return static_cast<short>(id);
    }
    if (name == "DEFAULT" || name == "default")
        return Fraction::DEFAULT;
    if (name == "NEUTRAL_TO_ALL" || name == "neutral_to_all")
        return Fraction::NEUTRAL_TO_ALL;
    if (name == "HOSTILE_TO_ALL" || name == "hostile_to_all")
        return Fraction::HOSTILE_TO_ALL;
    // Registered fractions are found by a linear search over their names.
    for (const auto& entry : m_fractions)
    {
        if (entry.second->getName() == name)
            return entry.first;
    }
    return Fraction::NOFRACTION;
}

void World::createFraction(const std::string& name)
{
    // A fraction already registered under this name is deleted and replaced, which logs an error.
    auto old = m_fractions.find(getFractionId(name));
    if (old != m_fractions.end())
    {
        LOG_ERROR("duplicate fraction with name %s", name.c_str());
        m_fractions.erase(old);
    }
    // After a replacement the count can point at a taken id: take the next free one.
    int id = static_cast<int>(m_fractions.size()) + Fraction::FIRST_FRACTION;
    while (m_fractions.count(static_cast<short>(id)) != 0)
        ++id;
    m_fractions[static_cast<short>(id)].reset(new Fraction(static_cast<short>(id), name));
}

void World::insertFraction(Fraction* fraction)
{
    // Takes ownership and deletes any fraction already stored under the same id.
    m_fractions[fraction->getId()].reset(fraction);
}

int World::getRelation(short a, short b) const
{
    short lo = std::min(a, b);
    short hi = std::max(a, b);
    // The rules apply in order, and hostile-to-all wins over neutral-to-all. Identical ids come
    // next and are allied.
    if (lo == Fraction::HOSTILE_TO_ALL || hi == Fraction::HOSTILE_TO_ALL)
        return Fraction::HOSTILE;
    if (lo == Fraction::NEUTRAL_TO_ALL || hi == Fraction::NEUTRAL_TO_ALL)
        return Fraction::NEUTRAL;
    if (a == b)
        return Fraction::ALLIED;
    if (lo == Fraction::NOFRACTION)
        return Fraction::NEUTRAL;
    // When both ids are registered fractions, the lower id's fraction decides the relation.
    if (lo >= Fraction::FRACTION_IDS)
    {
        Fraction* fraction = getFraction(lo);
        return fraction != nullptr ? fraction->getRelation(hi) : Fraction::NEUTRAL;
    }
    // When both ids are parties, the smaller of the two directional values counts. A party index
    // outside the list contributes 0.
    if (hi < Fraction::FRACTION_IDS)
    {
        auto partyRelation = [this](short from, short to)
        {
            if (from < 0 || from >= static_cast<short>(m_parties.size()))
                return 0;
            return m_parties[from]->getRelation(to);
        };
        return std::min(partyRelation(hi, lo), partyRelation(lo, hi));
    }
    // Here lo is a party and hi is a fraction. The fraction's relation toward id 0 stands for
    // every party.
    Fraction* fraction = getFraction(hi);
    return fraction != nullptr ? fraction->getRelation(0) : Fraction::NEUTRAL;
}

int World::getCreatureRelation(short fraction, const WorldObject* creature) const
{
    return getRelation(fraction, creature->getFraction());
}

void World::setRelation(short a, short b, int relation)
{
    short lo = std::min(a, b);
    short hi = std::max(a, b);
    // Between two parties nothing is stored.
    if (hi < Fraction::FRACTION_IDS)
        return;
    // The relation is stored in the lower registered fraction, toward the other id. A net event
    // then carries the change.
    short id = lo >= Fraction::FRACTION_IDS ? lo : hi;
    short other = id == lo ? hi : lo;
    Fraction* fraction = getFraction(id);
    if (fraction == nullptr)
    {
        LOG_ERROR("Fraction %i does not exist", id);
        return;
    }
    fraction->setRelation(other, relation);
    insertNetEvent(NetEvent(NetEvent::FRACTION_RELATION, other, id));
}

void World::setRelation(const std::string& a, const std::string& b, int relation)
{
    short ida = getFractionId(a);
    short idb = getFractionId(b);
    // Either unknown name stops the call, and the first unknown one is logged.
    if (ida == Fraction::NOFRACTION || idb == Fraction::NOFRACTION)
    {
        LOG_ERROR("Fraction %s does not exist", ida == Fraction::NOFRACTION ? a.c_str() : b.c_str());
        return;
    }
    setRelation(ida, idb, relation);
}

namespace
{
// Neighbours clockwise from (1, 1), and the first four again.
const int OUTLINE_DX[12] = {1, 1, 1, 0, -1, -1, -1, 0, 1, 1, 1, 0};
const int OUTLINE_DY[12] = {1, 0, -1, -1, -1, 0, 1, 1, 1, 0, -1, -1};

// Creatures mark lower values than BLOCK_OBSTACLE. Because marking keeps the maximum, a solid
// obstacle always wins over a creature in the same cell.
const char BLOCK_MOVING_CREATURE = 4;
const char BLOCK_STANDING_CREATURE = 6;

/// Rasterises one obstacle: the topmost cell above its centre, then a walk
/// around its outline, each touched cell getting at least the block value.
class ObstacleWriter
{
public:
    // The grid spans the pathfinding centre plus or minus its half extent. The probe is a circle
    // of the walker's half base size, so a cell is hit where the walker's body would touch the
    // obstacle.
    ObstacleWriter(const PathfindInfo& info, Matrix2d<char>& block)
        : m_block(block), m_side(block.getXDim()), m_cell(info.getCellSize())
    {
        float h = info.getHalfExtent();
        m_min = info.m_center - Vector(h, h);
        m_max = info.m_center + Vector(h, h);
        m_probe.m_type = Shape::CIRCLE;
        m_probe.m_radius = info.m_baseSize * 0.5f;
    }

    void write(const Shape& obstacle, char value)
    {
        const Vector& pos = obstacle.m_center;
        // The start cell is the obstacle's centre, clamped into the grid.
        int gx = clampCell(std::floor((pos.m_x - m_min.m_x) / m_cell));
        int gy = clampCell(std::floor((pos.m_y - m_min.m_y) / m_cell));
        // An obstacle the first probe does not meet leaves no mark.
        if (!meets(gx, gy, obstacle))
            return;
        // Climbs upward while the probe still meets the obstacle, then steps back to the last cell
        // that met it.
        while (centre(gx, gy).m_y < m_max.m_y && meets(gx, gy, obstacle))
            ++gy;
        --gy;
        mark(gx, gy, value);
        // Only the top cell and the outline cells are written. Interior cells keep their earlier
        // values.
        walkOutline(gx, gy, obstacle, value);
    }

private:
    int clampCell(float v) const
    {
        // Negatives and NaN become cell 0, and values at or beyond the last cell become side - 1.
        // With side 20, 25.3 gives 19.
        if (!(v > 0.0f))
            return 0;
        return v >= m_side - 1 ? m_side - 1 : static_cast<int>(v);
    }

    Vector centre(int gx, int gy) const
    {
        return Vector(m_min.m_x + (gx + 0.5f) * m_cell, m_min.m_y + (gy + 0.5f) * m_cell);
    }

    // A neighbour counts as outside when its centre lies beyond the grid's bounds.
    bool outside(int gx, int gy) const
    {
        Vector p = centre(gx, gy);
        return p.m_x < m_min.m_x || p.m_y < m_min.m_y || p.m_x > m_max.m_x || p.m_y > m_max.m_y;
    }

    bool meets(int gx, int gy, const Shape& obstacle)
    {
        m_probe.m_center = centre(gx, gy);
        return m_probe.intersects(obstacle);
    }

    void mark(int gx, int gy, char value)
    {
        if (!m_block.contains(gx, gy))
            return;
        char& cell = m_block(gx, gy);
        // Keeps the larger of the old and new values, so a creature never weakens an obstacle
        // mark.
        cell = std::max(cell, value);
    }

    void walkOutline(int gx, int gy, const Shape& obstacle, char value)
    {
        // One turn around an outline visits each cell at most a few times;
        // the bound only stops a walk that would never close.
        const int maxSteps = 4 * m_side * m_side + 16;
        // i indexes the direction arrays and persists between steps, so each search starts from
        // the direction last taken.
        int i = 1;
        for (int step = 0; step < maxSteps; ++step)
        {
            // Directions leading out of the grid are skipped. Passing index 10 ends the walk.
            while (outside(gx + OUTLINE_DX[i], gy + OUTLINE_DY[i]))
            {
                if (++i > 10)
                    return;
            }
            if (i == 10)
                return;
            if (meets(gx + OUTLINE_DX[i], gy + OUTLINE_DY[i], obstacle))
            {
                // If the previous direction also meets the obstacle, the walk turns back to it.
                // This keeps it hugging the outline.
                int j = i - 1;
                if (i > 0 && !outside(gx + OUTLINE_DX[j], gy + OUTLINE_DY[j]) &&
                    meets(gx + OUTLINE_DX[j], gy + OUTLINE_DY[j], obstacle))
                    i = j;
            }
            else
            {
                // Turns on to the next neighbour that lies inside the grid and meets the obstacle.
                // The walk stops when none is left before index 10.
                do
                {
                    if (++i > 10)
                        return;
                } while (outside(gx + OUTLINE_DX[i], gy + OUTLINE_DY[i]) ||
                         !meets(gx + OUTLINE_DX[i], gy + OUTLINE_DY[i], obstacle));
            }
            if (i >= 10)
                return;
            // Moves to the chosen neighbour and marks it.
            gx += OUTLINE_DX[i];
            gy += OUTLINE_DY[i];
            mark(gx, gy, value);
        }
    }

    Matrix2d<char>& m_block;
    int m_side;
    float m_cell;
    Vector m_min;
    Vector m_max;
    Shape m_probe;
};

/// Cells where the walker's body would cross the region's border are obstacles, as the cells
/// where it would meet an obstacle are: a walker keeps its whole body inside the region, and a
/// field that led through them would send it against the border, where it stops.
void markOutside(const Region& region, const PathfindInfo& info, Matrix2d<char>& block)
{
    const int side = block.getXDim();
    const float c = info.getCellSize();
    const float body = info.m_baseSize * 0.5f;
    const Vector min = info.m_center - Vector(info.getHalfExtent(), info.getHalfExtent());
    // The region covers [0, 4 x cells) on each axis.
    const Vector size(4.0f * region.getDimX(), 4.0f * region.getDimY());
    // A cell is outside when its centre lies within the walker's half base size of either border.
    // With body 0.5, a centre at 0.3 is outside.
    auto outside = [c, body](float low, float end)
    {
        const float centre = low + 0.5f * c;
        return centre < body || centre > end - body;
    };
    // The outside flags per column and per row are computed once. A cell is blocked when its
    // column or its row is flagged.
    std::vector<bool> column(side);
    std::vector<bool> row(side);
    bool any = false;
    for (int g = 0; g < side; ++g)
    {
        column[g] = outside(min.m_x + g * c, size.m_x);
        row[g] = outside(min.m_y + g * c, size.m_y);
        any = any || column[g] || row[g];
    }
    // When no cell is near the border, the whole pass is skipped.
    if (!any)
        return;
    for (int gx = 0; gx < side; ++gx)
    {
        for (int gy = 0; gy < side; ++gy)
        {
            if (column[gx] || row[gy])
                block(gx, gy) = PathfindInfo::BLOCK_OBSTACLE;
        }
    }
}

/// Block value of a creature: standing 6, approaching 4, 0 when it moves away
/// fast enough not to be in the walker's way.
char creatureBlockValue(const WorldObject& creature, const PathfindInfo& info)
{
    const Vector& speed = creature.getSpeed();
    // A creature with zero speed always blocks with the standing value.
    if (speed.getLength() == 0.0f)
        return BLOCK_STANDING_CREATURE;
    Vector d = creature.getPosition() - info.m_center;
    float distance = d.getLength();
    // A creature at the very centre counts as approaching.
    if (distance == 0.0f)
        return BLOCK_MOVING_CREATURE;
    // p is the creature's speed projected onto the line from the pathfinding centre to the
    // creature.
    Vector p = d * ((speed * d) / (distance * distance));
    float gap = distance - creature.getShape()->getOuterRadius() - info.m_baseSize * 0.5f;
    float factor = 250.0f;
    // An angle above about a right angle means p points back toward the centre. The creature is
    // approaching, and the negative factor shrinks the estimate.
    if (p.getLength() > 0.0f && d.angle(p) > 1.570795f)
        factor = -1000.0f;
    float estimate = p.getLength() * factor + gap;
    // Suppose the projected speed length is 0.01, the gap is 1, and the base size is 1. Moving
    // away gives 0.01 * 250 + 1 = 3.5, which exceeds 0.5 and yields 0. Approaching gives -10 + 1,
    // below 0.5, and yields 4.
    if (info.m_baseSize * 0.5f < estimate)
        return 0;
    return BLOCK_MOVING_CREATURE;
}
} // namespace

// Returns false only when there is no grid. An unknown region gives a grid of zeros with no border
// marks.
bool World::buildBlockGrid(PathfindInfo* info) const
{
    if (info == nullptr || !info->m_block)
    {
        LOG_ERROR("no block grid given");
        return false;
    }
    Matrix2d<char>& block = *info->m_block;
    std::vector<WorldObject*> obstacles;
    Region* region = getRegion(info->m_region);
    if (region != nullptr)
    {
        Shape area;
        area.m_type = Shape::RECT;
        area.m_center = info->m_center;
        float h = info->getHalfExtent();
        area.m_extent = Vector(h, h);
        region->getObjectsInShape(&area, &obstacles, info->m_layer,
                                  WorldObject::GROUP_MONSTER | WorldObject::GROUP_PLAYER | WorldObject::GROUP_FIXED,
                                  nullptr, false);
    }
    // The grid is zeroed before any marks are written. Border cells go in first, then the
    // obstacles, and max-marking keeps the higher value in each cell.
    block.fill(0);
    if (region != nullptr)
        markOutside(*region, *info, block);

    ObstacleWriter writer(*info, block);
    for (WorldObject* obstacle : obstacles)
    {
        // The walker itself is skipped by its id.
        if (obstacle->getId() == info->m_id)
            continue;
        char value = PathfindInfo::BLOCK_OBSTACLE;
        ObjectTypeName::Kind kind = obstacle->getTypeKind();
        if (kind == ObjectTypeName::KIND_MONSTER || kind == ObjectTypeName::KIND_PLAYER)
            value = creatureBlockValue(*obstacle, *info);
        if (value == 0)
            continue;
        writer.write(*obstacle->getShape(), value);
    }
    return true;
}

bool World::computePathField(PathfindInfo* info) const
{
    // The search fields are created on the first request and reused afterwards, even from this
    // const method.
    if (!m_searchFields)
        m_searchFields = std::make_unique<SearchFields>();
    return m_searchFields->start(info);
}

void World::pathDirection(const PathfindInfo* info, const Vector& pos, Vector& dir) const
{
    SearchField::getGradient(info, pos, dir);
}
