// Feeds arbitrary server packets to a client World: the first byte chooses
// the reader (NetEvents, a region snapshot, two region checks) or a row of
// steps, the rest is the datagram or the steps. Each step is two bytes: what to
// do to which of the objects (a state byte through a NetEvent or a record, a
// layer change, a player taken out on its way to the other region, its arrival
// there, a region's snapshot read back), and the value. Whatever the data, the
// regions must stay consistent and every object must have one owner.

#include "fuzzsupport.h"
#include "logger.h"
#include "netevent.h"
#include "player.h"
#include "region.h"
#include "regioncheck.h"
#include "world.h"
#include "worldobject.h"

#include <cstdint>
#include <cstdlib>

namespace
{
/// The objects the steps act on: the local player, a monster, a player of another client.
const int TARGETS[] = {1, 2, 3};
/// The layers a step sets: those with a name, and one of no meaning.
const short LAYERS[] = {GameObject::LAYER_BASE,          GameObject::LAYER_AIR,         GameObject::LAYER_NORMAL,
                        GameObject::LAYER_DEAD,          GameObject::LAYER_NOCOLLISION, GameObject::LAYER_SPAWNPOINT,
                        GameObject::LAYER_SPAWNPOINT * 2};

/// The most steps of one input.
const size_t MAX_STEPS = 256;

enum Step
{
    STATE_EVENT,
    STATE_RECORD,
    LAYER_CHANGE,
    ON_THE_WAY,
    ARRIVAL,
    SNAPSHOT,
    NR_STEPS,
};

WorldObject* makeObject(int id, const char* type)
{
    WorldObject* object = new WorldObject(id);
    object->setType(type);
    object->setSubtype("fuzz");
    object->setLayer(GameObject::LAYER_NORMAL);
    object->getShape()->m_type = Shape::CIRCLE;
    object->getShape()->m_radius = 0.5f;
    return object;
}

/// A client World without network: region 1 with the local player (id 1), a monster (id 2) and
/// another client's player (id 3); region 2, smaller, empty.
Region* makeClient()
{
    World::createWorld(false, 0, true, 1);
    World* world = World::getWorld();
    world->setNetwork(nullptr);
    Region* region = new Region(16, 16, 1, "fuzz");
    world->insertRegion(1, std::unique_ptr<Region>(region));
    world->insertRegion(2, std::make_unique<Region>(8, 8, 2, "fuzz2"));
    Player* player = new Player(1, "");
    world->insertPlayer(std::unique_ptr<Player>(player), World::LOCAL_SLOT);
    world->setLocalPlayer(player);
    region->insertObject(player, 10.0f, 10.0f);
    region->insertObject(makeObject(2, "MONSTER"), 20.0f, 20.0f);
    Player* other = world->insertPlayer(std::make_unique<Player>(3, ""), World::NO_SLOT);
    region->insertObject(other, 12.0f, 10.0f);
    return region;
}

/// The bytes as a packet from the server, for read.
template <typename Read> void receive(const std::vector<unsigned char>& body, const Read& read)
{
    const std::vector<unsigned char> bytes = fuzz::datagram(body, DATA_VERSION);
    fuzz::Packet packet(bytes.data(), bytes.size());
    read(packet.cv());
}

/// What the writer puts into a packet of the data version.
template <typename Write> std::vector<unsigned char> written(const Write& write)
{
    return fuzz::written(DATA_VERSION, write);
}

/// Does one step to one of the objects, wherever it is.
void step(int what, unsigned char value)
{
    World* world = World::getWorld();
    const int id = TARGETS[what / NR_STEPS % 3];
    WorldObject* object = world->getPlayer(id);
    for (short regionId : {1, 2})
    {
        if (object == nullptr)
            object = world->getRegion(regionId)->getObject(id);
    }
    if (object == nullptr)
        return;
    const bool player = world->getPlayer(id) == object;
    Region* own = world->getRegion(object->getRegionId());
    const bool held = own != nullptr && own->getObject(id) == object;
    switch (what % NR_STEPS)
    {
        case STATE_EVENT:
            receive(written(
                        [&](CharConv& out)
                        {
                            out.writeChar(NetEvent::OBJECT_CHANGED);
                            out.writeInt(GameObject::NETEVENT_STATE);
                            out.writeInt(id);
                            out.writeChar(static_cast<char>(value));
                        }),
                    [&](CharConv& in) { world->processNetEvent(world->getRegion(1), &in); });
            break;
        case STATE_RECORD:
        {
            // The record the server would send in a snapshot, with the state byte (the last of the
            // object's own part) replaced.
            std::vector<unsigned char> record = written([&](CharConv& out) { object->toString(&out); });
            const size_t state = written([&](CharConv& out) { object->GameObject::toString(&out); }).size() - 1;
            record[state] = value;
            receive(record,
                    [&](CharConv& in) { world->getRegion(1)->createObjectFromString(&in, world->getPlayers()); });
            break;
        }
        case LAYER_CHANGE:
        {
            // As a script sets it: the region of the object's id files it first.
            const short layer = value % 8 < 7 ? LAYERS[value % 8] : static_cast<char>(value);
            if (own != nullptr)
                own->changeObjectLayer(object, layer);
            object->setLayer(layer);
            break;
        }
        case ON_THE_WAY:
            // As the host sends a player to another region: out of its own, the other's id, no place yet.
            if (player)
            {
                if (held)
                    own->removeObject(object);
                object->setRegionId(object->getRegionId() == 1 ? 2 : 1);
            }
            break;
        case ARRIVAL:
            if (player && own != nullptr && !held)
                own->insertObject(object, object->getPosition().m_x, object->getPosition().m_y, object->getAngle());
            break;
        default:
        {
            // A region's snapshot read back into it, as the server sends one on each entry.
            Region* region = world->getRegion(static_cast<short>(1 + value % 2));
            receive(written([&](CharConv& out) { region->toString(&out); }),
                    [&](CharConv& in) { region->fromString(&in); });
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // VELMORA_FUZZ_LOG shows the log lines, for reproducing a finding.
    static bool logging =
        std::getenv("VELMORA_FUZZ_LOG") != nullptr &&
        (LogDispatcher::getInstance().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH)), true);
    (void)logging;
    Region* region = makeClient();
    World* world = World::getWorld();
    for (int pass = 0; pass < 2; ++pass)
    {
        fuzz::Packet packet(data + 1, size - 1);
        switch (data[0] % 4)
        {
            case 0:
                while (packet.cv().remaining() > 0 && world->processNetEvent(region, &packet.cv()))
                {
                }
                break;
            case 1:
                region->fromString(&packet.cv());
                break;
            case 2:
                region->checkRegionData(&packet.cv());
                break;
            default:
                for (size_t at = 1; at + 1 < size && at < 1 + 2 * MAX_STEPS; at += 2)
                {
                    step(data[at], data[at + 1]);
                    fuzz::check(regioncheck::isConsistent(*world));
                }
                break;
        }
        fuzz::check(regioncheck::isConsistent(*world));
    }
    World::deleteWorld();
    return 0;
}
