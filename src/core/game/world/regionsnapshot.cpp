// Region: the snapshot a client gets and the region check.

#include "region.h"

#include "charconv.h"
#include "dialogue.h"
#include "dropitem.h"
#include "item.h"
#include "logger.h"
#include "network.h"
#include "packetheader.h"
#include "player.h"
#include "projectile.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <algorithm>
#include <functional>
#include <set>

namespace
{
/// Layers whose objects a client holds (spawnpoints, layer 16, stay on the server).
const short SENT_LAYERS = 0x1 | 0x2 | 0x4 | 0x8;

// True when the object's layer shares a bit with SENT_LAYERS. The snapshot, the id lists and the
// region check all use this same test, so the ids a client holds and the ids the server compares
// against always cover the same objects.
bool isSent(const WorldObject* object)
{
    return (object->getLayer() & SENT_LAYERS) != 0;
}

/// A count that the bytes left can hold, each entry taking at least entrySize bytes.
bool readCount(CharConv* cv, int entrySize, int& count)
{
    // The short is widened to int. A failed read is tested before the size test, so a truncated
    // header gives false and the caller reads no records.
    short n = 0;
    cv->readShort(n);
    count = n;
    return !cv->failed() && cv->countFits(count, entrySize);
}

/// What the region check keeps from one server list to the next.
struct CheckLists
{
    // -1 means no check has run yet. checkRegionData resets the whole struct whenever the region
    // id differs, so lists from one region are never compared with another's.
    short m_region = -1;
    // For each CheckKind: the ids this region had that the previous server list lacked, and the
    // ids that list had that this region lacked.
    std::set<int> m_serverLacks[3];
    std::set<int> m_clientLacks[3];
};

// One instance is shared by every Region, so only one region's check history is kept at a time.
CheckLists s_check;

// These values index the per-kind arrays. Their order matches the order of the lists that
// writeObjectIds writes and that checkRegionData reads.
enum CheckKind
{
    CHECK_OBJECTS,
    CHECK_PROJECTILES,
    CHECK_DROPITEMS,
};

// Sends one reliable request on slot 0 for the record of that kind and id in the region. It does
// nothing when there is no World or no network. The packet goes back to the network with
// deallocatePacket once it has been pushed.
void sendDataRequest(int kind, int id, short regionId)
{
    World* world = World::getWorld();
    Network* network = world != nullptr ? world->getNetwork() : nullptr;
    if (network == nullptr)
        return;
    NetworkPacket* packet = network->createPacket();
    PacketHeader(PACKET_DATA_REQUEST, 1).toString(packet);
    DataRequest request;
    request.m_kind = kind;
    request.m_id = id;
    request.m_regionId = regionId;
    request.toString(packet);
    network->pushSlotMessage(packet, 0, NET_RELIABLE);
    network->deallocatePacket(packet);
}
} // namespace

// Writes in the exact order fromString reads: name, ground, static objects, sent objects,
// projectiles, dropped items, dialogues, music list, cutscene flag, camera, lights, then the
// ground a second time. Each list is a short count followed by its records.
void Region::toString(CharConv* cv) const
{
    cv->writeString(m_name);
    cv->writeString(m_ground);
    cv->writeShort(static_cast<short>(m_objects.getStaticObjects().size()));
    for (const auto& entry : m_objects.getStaticObjects())
        entry.second->toString(cv);

    // The objects are filtered first so that the count written equals the number of records that
    // follow. Players are included when their layer is sent.
    std::vector<const WorldObject*> objects;
    for (const auto& entry : m_objects.getObjects())
    {
        if (isSent(entry.second))
            objects.push_back(entry.second);
    }
    cv->writeShort(static_cast<short>(objects.size()));
    for (const WorldObject* object : objects)
        object->toString(cv);

    cv->writeShort(static_cast<short>(m_objects.getProjectiles().size()));
    for (const auto& entry : m_objects.getProjectiles())
        entry.second->toString(cv);

    cv->writeShort(static_cast<short>(m_objects.getDropItems().size()));
    for (const auto& entry : m_objects.getDropItems())
        entry.second->toString(cv);

    cv->writeShort(static_cast<short>(m_dialogues.size()));
    for (const auto& entry : m_dialogues)
        entry.second->toString(cv);

    writeMusicList(cv);
    cv->writeChar(m_cutsceneMode ? 1 : 0);
    m_camera.toString(cv);
    writeLights(cv);
    cv->writeString(m_ground);
}

// Replaces the region's content with a snapshot in toString's layout. It returns false on a failed
// read or a count that cannot fit. The old content is cleared before the lists are read, so a
// refused snapshot leaves the region holding only what was read up to that point.
bool Region::fromString(CharConv* cv)
{
    cv->readString(m_name);
    cv->readString(m_ground);
    if (cv->failed())
        return false;

    // The objects are first copied into a vector because remove changes the map being walked.
    std::vector<WorldObject*> statics;
    for (const auto& entry : m_objects.getStaticObjects())
        statics.push_back(entry.second.get());
    for (WorldObject* object : statics)
    {
        // remove hands the object back to the caller, so it is deleted here, after destroy.
        object->destroy();
        m_objects.remove(object);
        delete object;
    }
    std::vector<WorldObject*> objects;
    for (const auto& entry : m_objects.getObjects())
        objects.push_back(entry.second);
    for (WorldObject* object : objects)
    {
        // Players stay with the World and come back with the snapshot, without triggers.
        if (isOwned(object))
            eraseObject(object);
        else
            m_objects.remove(object);
    }
    // Dropped items and queued triggers from before the snapshot are discarded.
    m_objects.clearDropItems();
    m_triggers.clear();

    // Each list: a count the data can hold, then its records.
    World* world = World::getWorld();
    // With no World, objects are created against an empty player map.
    std::map<int, std::unique_ptr<Player>> none;
    const std::map<int, std::unique_ptr<Player>>& players = world != nullptr ? world->getPlayers() : none;
    // Reads one list: a count checked by readCount, then count calls of create. It stops with
    // false at the first create that fails or that leaves the reader failed.
    auto readList = [cv](int entrySize, const std::function<bool()>& create)
    {
        int count = 0;
        if (!readCount(cv, entrySize, count))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (!create() || cv->failed())
                return false;
        }
        return true;
    };
    auto object = [this, cv, &players]() { return createObjectFromString(cv, players); };
    // The same creator serves the static objects and then the other objects, in toString's order.
    // Dropped-item creation has no result, so that step fails only through the reader. With 3
    // objects of at least 9 bytes each, 27 bytes must remain.
    if (!readList(9, object) || !readList(9, object) ||
        !readList(9, [this, cv]() { return createProjectileFromString(cv); }) ||
        !readList(9, [this, cv]() { return (createDropItemFromString(cv), true); }) ||
        !readList(4, [this, cv]() { return createDialogueFromString(cv); }))
    {
        LOG_ERROR("snapshot of region %i refused", m_id);
        return false;
    }

    readMusicList(cv);
    char mode = 0;
    cv->readChar(mode);
    m_cutsceneMode = mode != 0;
    m_camera.fromString(cv);
    readLights(cv);
    cv->readString(m_ground);
    return !cv->failed();
}

void Region::insertFloatingText(int id, std::unique_ptr<FloatingText> text)
{
    m_floatingTexts[id] = std::move(text);
}

// Writes what checkRegionData reads on the other side: objects on sent layers, projectiles and
// dropped items, each as a short count followed by int ids, then the cutscene flag.
void Region::writeObjectIds(CharConv* cv) const
{
    std::vector<int> objects;
    for (const auto& entry : m_objects.getObjects())
    {
        if (isSent(entry.second))
            objects.push_back(entry.first);
    }
    std::vector<int> drops;
    for (const auto& entry : m_objects.getDropItems())
        drops.push_back(entry.first);
    std::vector<int> projectiles;
    for (const auto& entry : m_objects.getProjectiles())
        projectiles.push_back(entry.first);
    // The wire order is the order of this list, not the order in which the vectors were filled,
    // and it matches CheckKind.
    for (const std::vector<int>* ids : {&objects, &projectiles, &drops})
    {
        cv->writeShort(static_cast<short>(ids->size()));
        for (int id : *ids)
            cv->writeInt(id);
    }
    cv->writeChar(m_cutsceneMode ? 1 : 0);
}

// An id that appears on only one side is acted on only when the previous list showed the same
// difference. For example, object 12 missing from the server's list twice in a row: the first call
// stores it in s_check, and the second erases the object and drops the id from the history.
void Region::checkRegionData(CharConv* cv)
{
    if (s_check.m_region != m_id)
    {
        s_check = CheckLists();
        s_check.m_region = m_id;
    }

    // The differences of this list.
    std::vector<int> own[3];
    for (const auto& entry : m_objects.getObjects())
    {
        if (isSent(entry.second))
            own[CHECK_OBJECTS].push_back(entry.first);
    }
    for (const auto& entry : m_objects.getProjectiles())
        own[CHECK_PROJECTILES].push_back(entry.first);
    for (const auto& entry : m_objects.getDropItems())
        own[CHECK_DROPITEMS].push_back(entry.first);
    std::set<int> serverLacks[3];
    std::set<int> clientLacks[3];
    for (int kind = CHECK_OBJECTS; kind <= CHECK_DROPITEMS; ++kind)
    {
        int count = 0;
        // On a short or failed list the check stops, and s_check keeps the previous lists;
        // differences already found in this call are not stored.
        if (!readCount(cv, 4, count))
        {
            LOG_ERROR("region check of region %i ends early", m_id);
            return;
        }
        // Collecting into a set collapses duplicate ids in the server list.
        std::set<int> sent;
        for (int i = 0; i < count; ++i)
        {
            int id = 0;
            cv->readInt(id);
            sent.insert(id);
        }
        if (cv->failed())
        {
            LOG_ERROR("region check of region %i ends early", m_id);
            return;
        }
        for (int id : sent)
        {
            if (std::find(own[kind].begin(), own[kind].end(), id) == own[kind].end())
                clientLacks[kind].insert(id);
        }
        for (int id : own[kind])
        {
            if (sent.count(id) == 0)
                serverLacks[kind].insert(id);
        }
    }

    // Acted on are only differences this list and the one before share, so
    // that NetEvents still on their way can arrive first.
    const int requestKind[3] = {DataRequest::OBJECT, DataRequest::PROJECTILE, DataRequest::DROPITEM};
    const char* names[3] = {"object", "projectile", "dropitem"};
    for (int kind = CHECK_OBJECTS; kind <= CHECK_DROPITEMS; ++kind)
    {
        // The loop walks a copy because it erases from serverLacks while iterating.
        std::set<int> lacking = serverLacks[kind];
        for (int id : lacking)
        {
            if (s_check.m_serverLacks[kind].count(id) == 0)
                continue;
            if (kind == CHECK_OBJECTS)
            {
                LOG_WARNING("object %i does not exist at server", id);
                eraseObject(getObject(id));
            }
            else if (kind == CHECK_PROJECTILES)
            {
                LOG_WARNING("projectile %i does not exist at server", id);
                deleteProjectile(id);
            }
            else
            {
                LOG_WARNING("dropitem %i does not exist at server", id);
                deleteDropItem(id, true);
            }
            // The id is erased so that a difference already acted on is not carried into the next
            // call's history.
            serverLacks[kind].erase(id);
        }
        std::set<int> missing = clientLacks[kind];
        for (int id : missing)
        {
            if (s_check.m_clientLacks[kind].count(id) == 0)
                continue;
            LOG_WARNING("%s %i is missing", names[kind], id);
            sendDataRequest(requestKind[kind], id, m_id);
            clientLacks[kind].erase(id);
        }
        // The differences left from this list become the history for the next call.
        s_check.m_serverLacks[kind].swap(serverLacks[kind]);
        s_check.m_clientLacks[kind].swap(clientLacks[kind]);
    }
}
