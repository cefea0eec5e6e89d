/*
 * Turns a region into a snapshot record for a client, reads such a record back into a client copy,
 * and runs the periodic region check that compares the server's id lists with that copy. toString
 * and fromString use one order: name, ground, static objects, sent objects, projectiles, dropped
 * items, an empty dialogue list, music, cutscene flag, camera, lights and ground again. fromString
 * first clears everything but the players, who stay with the World and are found again through
 * their records. Object and dropped-item records go through createObjectFromString and
 * createDropItemFromString into insertObject and insertDropItem. The server writes id lists with
 * writeObjectIds; checkRegionData reads them on the client and keeps its findings in s_check
 * between calls.
 */
#include "region.h"

#include "charconv.h"
#include "dropitem.h"
#include "item.h"
#include "logger.h"
#include "network.h"
#include "packetheader.h"
#include "playerservices.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <algorithm>
#include <set>

namespace
{
/// Layers whose objects a client holds (spawnpoints, layer 16, stay on the server).
const short SENT_LAYERS = 0x1 | 0x2 | 0x4 | 0x8;

bool isSent(const WorldObject* object)
{
    // Any shared bit counts; a layer of 16 alone gives 0 and is not sent. The snapshot,
    // writeObjectIds and checkRegionData all use this filter, so their lists agree.
    return (object->getLayer() & SENT_LAYERS) != 0;
}

/// The ids of the projectiles: the game objects of that base type.
std::vector<int> projectileIds(const std::map<int, GameObject*>& all)
{
    // The ids come out in the map's ascending order.
    std::vector<int> ids;
    for (const auto& entry : all)
    {
        if (entry.second->getBaseType() == GameObject::PROJECTILE)
            ids.push_back(entry.first);
    }
    return ids;
}

/// A count that the bytes left can hold, each entry taking at least entrySize bytes.
bool readCount(CharConv* cv, int entrySize, int& count)
{
    // The count is read as a short, so it is at most 32767, and negative counts are refused. With
    // 20 bytes left and entrySize 4, up to 5 entries pass and 6 fail; a negative remaining() skips
    // the bound.
    short n = 0;
    cv->readShort(n);
    count = n;
    int left = cv->remaining();
    return !cv->failed() && count >= 0 && (left < 0 || count <= left / entrySize);
}

/// What the region check keeps from one server list to the next.
struct CheckLists
{
    // -1 matches no region id, so the first check always starts from empty lists.
    short m_region = -1;
    // Indexed by CheckKind: the ids the previous check found missing at the server and missing at
    // the client.
    std::set<int> m_serverLacks[3];
    std::set<int> m_clientLacks[3];
};

// One state shared by every Region; a check of another region discards it.
CheckLists s_check;

enum CheckKind
{
    CHECK_OBJECTS,
    CHECK_PROJECTILES,
    CHECK_DROPITEMS,
};

// Does nothing without a World or network; the packet goes reliably on slot 0 and is freed after
// the push.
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

void Region::toString(CharConv* cv) const
{
    cv->writeString(m_name);
    cv->writeString(m_ground);
    cv->writeShort(static_cast<short>(m_staticObjects.size()));
    for (const auto& entry : m_staticObjects)
        entry.second->toString(cv);

    // Objects on unsent layers, such as spawnpoints, are left out here and in the id lists alike.
    std::vector<const WorldObject*> objects;
    for (const auto& entry : m_objects)
    {
        if (isSent(entry.second))
            objects.push_back(entry.second);
    }
    cv->writeShort(static_cast<short>(objects.size()));
    for (const WorldObject* object : objects)
        object->toString(cv);

    std::vector<int> projectiles = projectileIds(m_allObjects);
    cv->writeShort(static_cast<short>(projectiles.size()));
    // The id comes from m_allObjects itself, so at() finds it.
    for (int id : projectiles)
        m_allObjects.at(id)->toString(cv);

    cv->writeShort(static_cast<short>(m_dropItems.size()));
    for (const auto& entry : m_dropItems)
        entry.second->toString(cv);

    // Dialogues.
    cv->writeShort(0);

    // fromString reads this tail in the same order, so both must change together.
    writeMusicList(cv);
    cv->writeChar(m_cutsceneMode ? 1 : 0);
    writeCamera(cv);
    writeLights(cv);
    cv->writeString(m_ground);
}

bool Region::fromString(CharConv* cv)
{
    // The header is read before anything is cleared, so a failed header leaves the region as it
    // was.
    cv->readString(m_name);
    cv->readString(m_ground);
    if (cv->failed())
        return false;

    std::map<int, WorldObject*> statics;
    // Swapped out first, so m_staticObjects is already empty while each object is unfiled and
    // deleted.
    statics.swap(m_staticObjects);
    for (auto& entry : statics)
    {
        entry.second->destroy();
        unfileObject(entry.second);
        delete entry.second;
    }
    // A copy, because removeObject erases from m_objects during the loop.
    std::map<int, WorldObject*> objects = m_objects;
    for (auto& entry : objects)
    {
        WorldObject* object = entry.second;
        if (object->getType() != "PLAYER")
        {
            object->destroy();
            removeObject(object);
            delete object;
            continue;
        }
        // Players stay with the World and come back with the snapshot, without triggers.
        m_objects.erase(object->getId());
        m_players.erase(object->getId());
        m_allObjects.erase(object->getId());
        unfileObject(object);
    }
    std::map<int, DropItem*> drops;
    drops.swap(m_dropItems);
    for (auto& entry : drops)
    {
        m_allObjects.erase(entry.first);
        // A dropped item owns its Item, so both are deleted; m_dropPlaces points at the same
        // DropItems and is only cleared.
        delete entry.second->getItem();
        delete entry.second;
    }
    m_dropPlaces.clear();
    // Pending triggers are deleted; timed events and scripted events are left as they are.
    for (Trigger* trigger : m_triggers)
        delete trigger;
    m_triggers.clear();

    // Each list: a count the data can hold, then its records. Projectiles and
    // dialogues have no place in a client copy of this region.
    auto readList = [this, cv](int entrySize, const char* kind, bool (Region::*create)(CharConv*))
    {
        // With 90 bytes left and 9 bytes per entry, at most 10 records are accepted. A nonzero
        // count for a kind without a create function refuses the whole snapshot.
        int count = 0;
        if (!readCount(cv, entrySize, count))
            return false;
        if (count > 0 && create == nullptr)
        {
            LOG_ERROR("region %i: snapshot holds %i %s the region cannot take", m_id, count, kind);
            return false;
        }
        for (int i = 0; i < count; ++i)
        {
            if (!(this->*create)(cv))
                return false;
        }
        return true;
    };
    // The same order as toString; a failure partway leaves the records read so far in the region.
    if (!readList(9, "static objects", &Region::createObjectFromString) ||
        !readList(9, "objects", &Region::createObjectFromString) || !readList(9, "projectiles", nullptr) ||
        !readList(9, "dropped items", &Region::createDropItemFromString) || !readList(4, "dialogues", nullptr))
        return false;

    // readMusicList also queues a MUSIC_LIST NetEvent for the new list.
    if (!readMusicList(cv))
        return false;
    char mode = 0;
    cv->readChar(mode);
    // Any nonzero byte turns the mode on.
    m_cutsceneMode = mode != 0;
    readCamera(cv);
    readLights(cv);
    cv->readString(m_ground);
    return !cv->failed();
}

void Region::setCutsceneMode(bool on)
{
    m_cutsceneMode = on;
    insertNetEvent(NetEvent(NetEvent::CUTSCENE_MODE, on ? 1 : 0, m_id));
}

void Region::writeCamera(CharConv* cv) const
{
    cv->writeFloat(m_camera.m_distance);
    cv->writeFloat(m_camera.m_phi);
    cv->writeFloat(m_camera.m_theta);
    cv->writeFloat(m_camera.m_position.m_x);
    cv->writeFloat(m_camera.m_position.m_y);
    // '0' is always written, so no move goal follows; readCamera still accepts one.
    cv->writeChar('0');
}

void Region::readCamera(CharConv* cv)
{
    // Read into a local, so a record that ends early leaves m_camera unchanged.
    RegionCamera camera;
    auto readValues = [cv](RegionCamera& c)
    {
        cv->readFloat(c.m_distance);
        cv->readFloat(c.m_phi);
        cv->readFloat(c.m_theta);
        cv->readFloat(c.m_position.m_x);
        cv->readFloat(c.m_position.m_y);
    };
    readValues(camera);
    char moving = 0;
    cv->readChar(moving);
    if (moving == '1')
    {
        // A camera on its way is shown at its goal.
        float time = 0.0f;
        // The goal overwrites the values just read; the time is read only to pass over it.
        readValues(camera);
        cv->readFloat(time);
    }
    if (!cv->failed())
        m_camera = camera;
}

void Region::writeLights(CharConv* cv) const
{
    for (const RegionLight& light : m_lights)
    {
        for (float f : light.m_current)
            cv->writeFloat(f);
        for (float f : light.m_target)
            cv->writeFloat(f);
        cv->writeFloat(light.m_fadeTime);
    }
}

void Region::readLights(CharConv* cv)
{
    // All 21 floats are read into locals and copied only when none failed.
    RegionLight lights[3];
    for (RegionLight& light : lights)
    {
        for (float& f : light.m_current)
            cv->readFloat(f);
        for (float& f : light.m_target)
            cv->readFloat(f);
        cv->readFloat(light.m_fadeTime);
    }
    if (cv->failed())
        return;
    for (int i = 0; i < 3; ++i)
        m_lights[i] = lights[i];
}

void Region::writeMusicList(CharConv* cv) const
{
    cv->writeShort(static_cast<short>(m_musicList.size()));
    for (const std::string& track : m_musicList)
        cv->writeString(track);
}

bool Region::readMusicList(CharConv* cv)
{
    int count = 0;
    // Each track name is taken to need at least 4 bytes.
    if (!readCount(cv, 4, count))
        return false;
    std::list<std::string> tracks;
    for (int i = 0; i < count; ++i)
    {
        std::string track;
        cv->readString(track);
        tracks.push_back(track);
    }
    if (cv->failed())
        return false;
    // The list is replaced only after every name was read.
    m_musicList.swap(tracks);
    insertNetEvent(NetEvent(NetEvent::MUSIC_LIST, 0, m_id));
    return true;
}

void Region::writeObjectIds(CharConv* cv) const
{
    // The layout read by checkRegionData: three lists (objects, projectiles, dropped items), each
    // a short count and int ids, then the cutscene flag.
    std::vector<int> objects;
    for (const auto& entry : m_objects)
    {
        if (isSent(entry.second))
            objects.push_back(entry.first);
    }
    std::vector<int> drops;
    for (const auto& entry : m_dropItems)
        drops.push_back(entry.first);
    std::vector<int> projectiles = projectileIds(m_allObjects);
    for (const std::vector<int>* ids : {&objects, &projectiles, &drops})
    {
        cv->writeShort(static_cast<short>(ids->size()));
        for (int id : *ids)
            cv->writeInt(id);
    }
    cv->writeChar(m_cutsceneMode ? 1 : 0);
}

void Region::checkRegionData(CharConv* cv)
{
    if (s_check.m_region != m_id)
    {
        s_check = CheckLists();
        s_check.m_region = m_id;
    }

    // The differences of this list.
    std::vector<int> own[3];
    // The client's own lists use the same filters as writeObjectIds.
    for (const auto& entry : m_objects)
    {
        if (isSent(entry.second))
            own[CHECK_OBJECTS].push_back(entry.first);
    }
    own[CHECK_PROJECTILES] = projectileIds(m_allObjects);
    for (const auto& entry : m_dropItems)
        own[CHECK_DROPITEMS].push_back(entry.first);
    std::set<int> serverLacks[3];
    std::set<int> clientLacks[3];
    for (int kind = CHECK_OBJECTS; kind <= CHECK_DROPITEMS; ++kind)
    {
        int count = 0;
        // Returning here leaves s_check as it was, so the previous check's findings still count
        // next time.
        if (!readCount(cv, 4, count))
        {
            LOG_ERROR("region check of region %i ends early", m_id);
            return;
        }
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
        // clientLacks takes ids the server sent that this copy lacks; serverLacks takes ids held
        // here that the server did not send.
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
        // A copy, because acted-on ids are erased from serverLacks.
        std::set<int> lacking = serverLacks[kind];
        for (int id : lacking)
        {
            // An id is acted on only when the previous check found it too: object 7 missing at the
            // server in one check is only recorded, and removed at the next check if still
            // missing.
            if (s_check.m_serverLacks[kind].count(id) == 0)
                continue;
            if (kind == CHECK_OBJECTS)
            {
                WorldObject* object = getObject(id);
                LOG_WARNING("object %i does not exist at server", id);
                removeObject(object);
                // Players leave the region but are not deleted, as the World keeps them.
                if (object->getType() != "PLAYER")
                {
                    object->destroy();
                    delete object;
                }
            }
            else if (kind == CHECK_PROJECTILES)
            {
                // Projectiles end with their own flight; the client's copy only reports it.
                LOG_WARNING("projectile %i does not exist at server", id);
            }
            else
            {
                LOG_WARNING("dropitem %i does not exist at server", id);
                deleteDropItem(id, true);
            }
            // An id acted on is not carried forward, so a difference that returns needs two more
            // checks again.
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
        // The new findings replace the stored ones; differences that cleared up are forgotten.
        s_check.m_serverLacks[kind].swap(serverLacks[kind]);
        s_check.m_clientLacks[kind].swap(clientLacks[kind]);
    }
}

bool Region::createObjectFromString(CharConv* cv)
{
    // The head gives type, subtype and id; a bad head creates nothing.
    ObjectHead head;
    if (!head.fromString(cv))
        return false;
    const std::string& type = head.m_type;
    const std::string& subtype = head.m_subtype;
    int id = head.m_id;

    World* world = World::getWorld();
    WorldObject* object = nullptr;
    bool known = false;
    // A known player is the World's own object; a new player comes from PlayerServices; anything
    // else comes from the content link, and a result whose base type is not WORLDOBJECT is
    // deleted.
    if (type == "PLAYER" && world != nullptr && world->getPlayer(id) != nullptr)
    {
        object = world->getPlayer(id);
        known = true;
    }
    else if (type == "PLAYER")
    {
        object = PlayerServices::get() != nullptr ? PlayerServices::get()->create(subtype, id) : nullptr;
    }
    else if (World::getContentLink().createObject != nullptr)
    {
        GameObject* created = World::getContentLink().createObject(type, subtype, id);
        if (created != nullptr && created->getBaseType() != GameObject::WORLDOBJECT)
        {
            delete created;
            created = nullptr;
        }
        object = static_cast<WorldObject*>(created);
    }
    if (object == nullptr)
    {
        LOG_ERROR("cannot create object %s %s %i", type.c_str(), subtype.c_str(), id);
        return false;
    }

    object->fromString(cv);
    if (cv->failed())
    {
        LOG_ERROR("record of object %i ends early", id);
        // A known player belongs to the World and is not deleted.
        if (!known)
            delete object;
        return false;
    }
    // A newly built player is handed to the World as well.
    if (type == "PLAYER" && !known && world != nullptr)
        world->insertPlayer(object, -2);

    if (known)
    {
        // A player stands in one region only.
        Region* other = world->getRegion(object->getRegionId());
        // The other region gives the player up only if it holds this very object under that id.
        if (other != nullptr && other != this && other->getObject(id) == object)
            other->removeObject(object);
    }
    WorldObject* old = getObject(id);
    if (old != nullptr)
    {
        // An older object of the same id leaves the region; it is deleted unless it is this object
        // or a player.
        removeObject(old);
        if (old != object && old->getType() != "PLAYER")
        {
            old->destroy();
            delete old;
        }
    }
    Vector position = object->getPosition();
    // Placed at the position and angle the record carried.
    if (!insertObject(object, position.m_x, position.m_y, object->getAngle()))
    {
        LOG_ERROR("object %i could not be inserted", id);
        if (type != "PLAYER")
            delete object;
        return false;
    }
    return true;
}

bool Region::createDropItemFromString(CharConv* cv)
{
    ObjectHead head;
    if (!head.fromString(cv))
        return false;
    int id = head.m_id;
    // This function owns the new DropItem until insertDropItem takes it; on each failure it and
    // its Item are deleted.
    DropItem* dropItem = new DropItem(id);
    dropItem->fromString(cv);
    if (cv->failed())
    {
        LOG_ERROR("record of dropitem %i ends early", id);
        delete dropItem->getItem();
        delete dropItem;
        return false;
    }
    if (m_dropItems.count(id) != 0)
        deleteDropItem(id, true);
    if (!insertDropItem(dropItem))
    {
        delete dropItem->getItem();
        delete dropItem;
        return false;
    }
    return true;
}

bool Region::insertDropItem(DropItem* dropItem)
{
    int id = dropItem->getId();
    // The id is checked against all game objects too, so a dropped item cannot take an object's
    // id.
    if (m_dropItems.count(id) != 0 || m_allObjects.count(id) != 0)
    {
        LOG_ERROR("Object with id %i already exists", id);
        return false;
    }
    dropItem->setRegionId(m_id);
    m_dropItems[id] = dropItem;
    // Keyed by location id; an item at a location already in the map replaces that entry.
    m_dropPlaces[dropItem->getLocationId()] = dropItem;
    m_allObjects[id] = dropItem;
    return true;
}
