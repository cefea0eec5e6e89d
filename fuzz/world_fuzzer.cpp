// Feeds arbitrary server packets to a client World: the first byte chooses
// the reader (NetEvents, a region snapshot, two region checks), the rest is
// the datagram. Whatever the data, the region must stay consistent.

#include "fuzzsupport.h"
#include "logger.h"
#include "player.h"
#include "region.h"
#include "regioncheck.h"
#include "world.h"
#include "worldobject.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <cstdint>
#include <cstdlib>

namespace
{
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

/// A client World without network: region 1 with the local player (id 1) and a monster (id 2).
Region* makeClient()
{
    World::createWorld(false, 0, true, 1);
    World* world = World::getWorld();
    world->setNetwork(nullptr);
    Region* region = new Region(16, 16, 1, "fuzz");
    world->insertRegion(1, std::unique_ptr<Region>(region));
    Player* player = new Player(1, "");
    world->insertPlayer(std::unique_ptr<Player>(player), World::LOCAL_SLOT);
    world->setLocalPlayer(player);
    region->insertObject(player, 10.0f, 10.0f);
    region->insertObject(makeObject(2, "MONSTER"), 20.0f, 20.0f);
    return region;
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
    for (int pass = 0; pass < 2; ++pass)
    {
        fuzz::Packet packet(data + 1, size - 1);
        switch (data[0] % 3)
        {
            case 0:
                while (packet.cv().remaining() > 0 && World::getWorld()->processNetEvent(region, &packet.cv()))
                {
                }
                break;
            case 1:
                region->fromString(&packet.cv());
                break;
            default:
                region->checkRegionData(&packet.cv());
                break;
        }
        fuzz::check(regioncheck::isConsistent(*region));
    }
    World::deleteWorld();
    return 0;
}
