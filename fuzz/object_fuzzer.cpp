// Feeds arbitrary bytes to the game-object and world-object records and to the
// NetEvent handling of a client: an object of the kind the first byte names
// reads its record, joins a region, then takes a row of NetEvents, each a type,
// a changed-parts mask and the fields those parts carry. The region's records
// must stay consistent throughout.

#include "dropitem.h"
#include "fixedobject.h"
#include "fuzzsupport.h"
#include "netevent.h"
#include "region.h"
#include "regioncheck.h"
#include "treasure.h"
#include "waypoint.h"
#include "world.h"
#include "worldobject.h"

#include <memory>

namespace
{
std::unique_ptr<WorldObject> makeObject(int kind, int id)
{
    switch (kind % 4)
    {
        case 0:
            return std::make_unique<WorldObject>(id);
        case 1:
            return std::make_unique<FixedObject>(id, "tree");
        case 2:
            return std::make_unique<Waypoint>(id);
        default:
            return std::make_unique<Treasure>(id, TreasureData());
    }
}

void readDropItem(CharConv& cv)
{
    DropItem drop(7);
    drop.fromString(&cv);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > fuzz::MAX_INPUT)
        return 0;
    fuzz::Packet packet(data + 1, size - 1);
    CharConv& cv = packet.cv();
    if (data[0] >= 0xF0)
    {
        readDropItem(cv);
        return 0;
    }

    // A client's world: objects change only through what the server sends.
    World::createWorld(false, 0, false, 1);
    Region* region = new Region(16, 16, 1, "fuzz");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
    std::unique_ptr<WorldObject> object = makeObject(data[0], 5);
    object->fromString(&cv);
    const Vector at = object->getPosition();
    WorldObject* placed = object.get();
    // A position off the region leaves the object in the region's maps, in no cell.
    if (region->insertObject(placed, at.m_x, at.m_y) || region->getObject(placed->getId()) == placed)
        object.release();
    else
        placed = nullptr;
    fuzz::check(regioncheck::isConsistent(*region));

    for (int n = 0; placed != nullptr && n < 256 && !cv.failed() && cv.remaining() > 0; ++n)
    {
        char type = 0;
        int mask = 0;
        cv.readChar(type);
        cv.readInt(mask);
        if (cv.failed())
            break;
        NetEvent event(static_cast<unsigned char>(type), mask, placed->getId());
        placed->processNetEvent(&event, &cv);
        fuzz::check(regioncheck::isConsistent(*region));
    }
    World::deleteWorld();
    return 0;
}
