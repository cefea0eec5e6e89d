// World: the network side: logins, savegames, commands, chat, packets and placement.

#include "world.h"

#include "charconv.h"
#include "clientcommand.h"
#include "creature.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "network.h"
#include "packetheader.h"
#include "player.h"
#include "quest.h"
#include "random.h"
#include "region.h"
#include "savenames.h"
#include "servernetwork.h"
#include "translatablestring.h"
#include "worldobject.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <lua.hpp>
#include <unordered_map>

namespace
{
// ---------------------------------------------------------------- what a client reads, by packet content

typedef void (*ClientPacketReader)(World& world, const PacketHeader& header, CharConv* cv);

void readPlayerData(World& world, const PacketHeader& header, CharConv* cv)
{
    // header.m_number is the count of player records, which sendJoinData sets to the number of
    // other players. The first record that cannot be read stops the loop and drops the rest.
    for (int i = 0; i < header.m_number; ++i)
    {
        ObjectHead head;
        if (!head.fromString(cv))
            return;
        LOG_DEBUG("got data for player %s id %i", head.m_subtype.c_str(), head.m_id);
        Player* player = world.getPlayer(head.m_id);
        // A player the client has not seen yet is made from the head's id and subtype and stored
        // without a slot (World::NO_SLOT).
        if (player == nullptr)
            player = world.insertPlayer(std::make_unique<Player>(head.m_id, head.m_subtype), World::NO_SLOT);
        if (player == nullptr)
        {
            LOG_ERROR("cannot create player %s %i", head.m_subtype.c_str(), head.m_id);
            return;
        }
        player->fromString(cv);
        if (cv->failed())
        {
            LOG_ERROR("record of player %i ends early", head.m_id);
            return;
        }
    }
}

void readRegionData(World& world, const PacketHeader& header, CharConv* cv)
{
    LOG_DEBUG("got data for region %i", header.m_number);
    short dimx = 0;
    short dimy = 0;
    cv->readShort(dimx);
    cv->readShort(dimy);
    // Region::checkSize vets the dimensions before any region is built from them. They are the
    // first two shorts that handleDataRequest writes into the snapshot.
    if (cv->failed() || !Region::checkSize(dimx, dimy))
    {
        LOG_ERROR("region %i with dimensions %i x %i refused", header.m_number, dimx, dimy);
        return;
    }
    Region* region = world.getRegion(header.m_number);
    // An existing region with that id is read into again instead of being rebuilt; only a new
    // region gets the dimensions just read.
    if (region == nullptr)
        region = world.insertRegion(header.m_number, std::make_unique<Region>(dimx, dimy, header.m_number, ""));
    if (region == nullptr)
        return;
    if (!region->fromString(cv))
        LOG_ERROR("snapshot of region %i could not be read", header.m_number);
    // The state is set once the snapshot has been taken in. On a client, insertPlayerIntoRegion
    // places the local player only in this state.
    if (world.getLocalPlayer() != nullptr)
        world.getLocalPlayer()->setState(GameObject::STATE_REGION_DATA_COMPLETE);
}

void readPlayerId(World& world, const PacketHeader&, CharConv* cv)
{
    int id = 0;
    int fraction = 0;
    // The payload is the id and the fraction as two ints, in the order sendJoinData writes them.
    cv->readInt(id);
    cv->readInt(fraction);
    Player* player = world.getLocalPlayer();
    if (cv->failed() || player == nullptr)
        return;
    int oldId = player->getId();
    LOG_DEBUG("ID at server %i (old ID %i)", id, oldId);
    // The local player is taken out of the player table while its id changes, then put back into
    // LOCAL_SLOT under the new id. setLocalPlayer then points at whatever insertPlayer returns.
    std::unique_ptr<Player> taken = world.takePlayer(player);
    // Another player has the id here: the local player keeps its own.
    if (world.getPlayer(id) == nullptr)
        player->setId(id);
    else
        LOG_ERROR("player %i in slot %i refused: its id or slot is taken", id, World::LOCAL_SLOT);
    LOG_DEBUG("fraction %i", fraction);
    player->setFraction(static_cast<short>(fraction));
    world.setLocalPlayer(world.insertPlayer(std::move(taken), World::LOCAL_SLOT));
}

void readSavegameRejected(World& world, const PacketHeader&, CharConv*)
{
    LOG_DEBUG("Got notification that the server rejected the Savegame");
    // Slot 0 is the client's connection to the server; the refusal is recorded as that slot's
    // status.
    world.getNetwork()->setSlotStatus(NET_SAVEGAME_REJECTED, 0);
}

void readWorldMap(World& world, const PacketHeader& header, CharConv* cv)
{
    std::map<short, WaypointInfo> infos;
    // First come header.m_number waypoint entries, each keyed by a short. The loop stops early
    // once the stream has failed.
    for (int i = 0; i < header.m_number && !cv->failed(); ++i)
    {
        short key = 0;
        WaypointInfo info;
        cv->readShort(key);
        cv->readString(info.m_name);
        cv->readShort(info.m_id);
        cv->readFloat(info.m_worldX);
        cv->readFloat(info.m_worldY);
        infos[key] = info;
    }
    // After the waypoints comes an int count of region name and id pairs, matching the layout
    // sendJoinData writes. It is checked with countFits before it drives the loop.
    int count = 0;
    cv->readInt(count);
    if (!cv->countFits(count))
    {
        LOG_ERROR("world map refused");
        return;
    }
    std::map<std::string, short> ids;
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        int id = 0;
        cv->readString(name);
        cv->readInt(id);
        // Region ids travel as ints but are narrowed to short. If a name repeats, the last id
        // wins.
        ids[name] = static_cast<short>(id);
    }
    if (cv->failed())
    {
        LOG_ERROR("world map ends early");
        return;
    }
    // Both maps are taken over only when the whole record was read, so a broken record leaves the
    // earlier world map in place.
    world.setWorldMap(std::move(infos), std::move(ids));
}

void readParty(World& world, const PacketHeader& header, CharConv* cv)
{
    // header.m_number is the party index. Only an existing party is filled in, so this packet
    // never creates parties on the client.
    Party* party = world.getParty(header.m_number);
    if (party == nullptr || !party->fromString(cv))
        LOG_ERROR("party %i could not be read", header.m_number);
}

void readQuest(World& world, const PacketHeader&, CharConv* cv)
{
    TranslatableString name;
    std::string tableName;
    name.fromString(cv);
    cv->readString(tableName);
    // The table name becomes Lua code on this client: only a plain name is taken.
    if (cv->failed() || !EventSystem::isIdentifier(tableName))
    {
        LOG_ERROR("quest record refused");
        return;
    }
    // Only the name and the table name are read before the quest is constructed; the quest's own
    // record follows.
    std::unique_ptr<Quest> quest(new Quest(name, tableName));
    quest->fromString(cv);
    if (cv->failed())
    {
        LOG_ERROR("quest %s ends early", tableName.c_str());
        return;
    }
    // init runs only after the whole record has been read without failure.
    quest->init();
    world.addQuest(tableName, quest.release());
}

void readFraction(World& world, const PacketHeader&, CharConv* cv)
{
    short id = 0;
    std::string name;
    cv->readShort(id);
    cv->readString(name);
    // Ids below Fraction::FRACTION_IDS are refused, so this packet can only add fractions at or
    // above that bound.
    if (cv->failed() || id < Fraction::FRACTION_IDS)
    {
        LOG_ERROR("fraction record refused");
        return;
    }
    std::unique_ptr<Fraction> fraction(new Fraction(id, name));
    // If the fraction's record fails to read, the unique_ptr frees the fraction and it is not
    // inserted.
    if (fraction->fromString(cv))
        world.insertFraction(fraction.release());
}

void readRegionChange(World& world, const PacketHeader& header, CharConv*)
{
    LOG_DEBUG("region change to %i", header.m_number);
    world.forgetMissingObjects();
    Player* player = world.getLocalPlayer();
    if (player == nullptr)
        return;
    Region* region = world.getRegion(player->getRegionId());
    // The local player leaves its old region only if that region holds this exact object.
    if (region != nullptr && region->getObject(player->getId()) == player)
        region->removeObject(player);
    // STATE_ENTER_REGION makes the next updatePlayers send a region data request to the server and
    // switch to STATE_REGION_DATA_WAITING.
    player->setState(GameObject::STATE_ENTER_REGION);
    player->setRegionId(header.m_number);
}

void readNetEvents(World& world, const PacketHeader& header, CharConv* cv)
{
    Player* player = world.getLocalPlayer();
    // Every event in the packet is read against the local player's current region. With no local
    // player or no such region, the region is null and events with region scope end the packet.
    Region* region = player != nullptr ? world.getRegion(player->getRegionId()) : nullptr;
    for (int i = 0; i < header.m_number; ++i)
    {
        // A false from processNetEvent abandons the rest of this packet, so the events after it
        // are lost rather than misread.
        if (!world.processNetEvent(region, cv))
            break;
    }
}

void readMessage(World& world, const PacketHeader&, CharConv* cv)
{
    TranslatableString text;
    // A message is added only when its text can be read and a local player exists; otherwise it is
    // dropped.
    if (text.fromString(cv) && world.getLocalPlayer() != nullptr)
        world.getLocalPlayer()->addMessage(text.getTranslation());
}

void readScript(World&, const PacketHeader&, CharConv* cv)
{
    std::string lua;
    cv->readString(lua);
    lua_State* L = EventSystem::getLuaState();
    if (cv->failed() || L == nullptr)
        return;
    // The Lua stack height is saved and restored, so whatever the script leaves on the stack does
    // not pile up over many packets.
    int top = lua_gettop(L);
    // The server's scripts keep this player's quest tables up to date; the text reaches nothing else.
    EventSystem::doRestrictedString(lua, {"quests"});
    lua_settop(L, top);
}

void readRegionCheck(World& world, const PacketHeader&, CharConv* cv)
{
    Player* player = world.getLocalPlayer();
    if (player == nullptr)
        return;
    Region* region = world.getRegion(player->getRegionId());
    // The check runs only while the local player stands in its region. Region::checkRegionData
    // reads the object id list that sendToClients writes with Region::writeObjectIds.
    if (region != nullptr && region->getObject(player->getId()) == player)
        region->checkRegionData(cv);
}

/// The reader of each packet content a client takes; a null reader ignores the packet.
const std::map<int, ClientPacketReader>& clientPacketReaders()
{
    // The map is built once on first use. readClientPacket logs and drops any content missing from
    // it, while PACKET_CHAT is listed with a null reader so it is dropped silently.
    static const std::map<int, ClientPacketReader> readers = {
        {PACKET_PLAYER_DATA, &readPlayerData},
        {PACKET_REGION_DATA, &readRegionData},
        {PACKET_PLAYER_ID, &readPlayerId},
        {PACKET_SAVEGAME_REJECTED, &readSavegameRejected},
        {PACKET_WORLD_MAP, &readWorldMap},
        {PACKET_PARTY, &readParty},
        {PACKET_QUEST, &readQuest},
        {PACKET_FRACTION, &readFraction},
        {PACKET_REGION_CHANGE, &readRegionChange},
        {PACKET_NET_EVENT, &readNetEvents},
        {PACKET_MESSAGE, &readMessage},
        {PACKET_SCRIPT, &readScript},
        {PACKET_REGION_CHECK, &readRegionCheck},
        {PACKET_CHAT, nullptr},
    };
    return readers;
}
} // namespace

bool World::sendToStart(Player* player)
{
    // The start also becomes the revive position, so getRevivePosition, which handleSavegame reads
    // for a loaded player, names the start from now on.
    RegionLocation start;
    start.m_region = m_startRegion;
    start.m_location = m_startLocation;
    player->setRevivePosition(start);
    return insertPlayerIntoRegion(player, getRegionId(m_startRegion), m_startLocation);
}

bool World::insertPlayerIntoRegion(Player* player, short regionId, const std::string& location)
{
    Region* region = getRegion(regionId);
    // A change of region makes the player inactive, so the block below must fetch or create the
    // region before the player can be placed.
    if (player->getRegionId() != regionId)
    {
        player->setRegionId(regionId);
        player->setState(GameObject::STATE_INACTIVE);
    }

    // A player whose region data is already complete goes straight to placement. Any other state
    // goes through the server's handshake or the client's shortcut below.
    if (player->getState() != GameObject::STATE_REGION_DATA_COMPLETE)
    {
        if (m_server)
        {
            // Taken out of the region it still stands in first.
            for (auto& entry : m_regions)
            {
                // Every region is scanned, not just the one named by the player's region id,
                // because that id may already have been changed at the top.
                if (entry.second->getObject(player->getId()) == player)
                    entry.second->removeObject(player);
            }
            // The location is stored per player id because the placement itself happens in a later
            // call. updatePlayers passes "entry_south" to that call, but placement reads this
            // stored location, not its argument.
            m_rememberedLocations[player->getId()] = location;
            if (region == nullptr)
            {
                // isStart is true only for the exact start region together with the start
                // location.
                bool isStart = regionId == getRegionId(m_startRegion) && location == m_startLocation;
                // The start region too is made from its data when the first player enters it.
                bool created = getRegionData(regionId) != nullptr && createRegion(regionId);
                if (!created)
                {
                    // The start region is the last resort: it does not fall back on itself.
                    if (isStart || regionId == getRegionId(m_startRegion) || getRegionId(m_startRegion) < 0)
                        return false;
                    // Any other region that cannot be made sends the player to the start instead;
                    // sendToStart calls this method again with the start region and location.
                    return sendToStart(player);
                }
                region = getRegion(regionId);
            }
            // The host's own player needs no data request. It is marked complete here and placed
            // by the next updatePlayers, which calls this method again.
            if (player == m_localPlayer)
            {
                player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
                return true;
            }
            // PACKET_REGION_CHANGE goes out only when the player enters the waiting state, and
            // only to non-negative slots. A repeated call while the client already waits does not
            // send it twice.
            if (player->getState() != GameObject::STATE_REGION_DATA_WAITING)
            {
                for (const auto& entry : m_playersBySlot)
                {
                    if (entry.second == player && entry.first >= 0)
                        sendPacket(entry.first, PACKET_REGION_CHANGE, regionId);
                }
            }
            // The handshake continues in handleDataRequest, which sends the snapshot and sets
            // STATE_REGION_DATA_COMPLETE. updatePlayers then calls this method again to place the
            // player.
            player->setState(GameObject::STATE_REGION_DATA_WAITING);
            LOG_DEBUG("waiting for a client data request");
            return true;
        }
        // On a client, other players only mirror the host: they are complete and placed now if
        // their region is loaded, and stay inactive if it is not.
        if (player != m_localPlayer)
        {
            player->setState(region == nullptr ? GameObject::STATE_INACTIVE : GameObject::STATE_REGION_DATA_COMPLETE);
        }
        // On a client the local player is placed only once its state is complete; otherwise this
        // call ends here.
        if (player->getState() != GameObject::STATE_REGION_DATA_COMPLETE)
            return true;
    }
    if (region == nullptr)
        return true;

    Vector position = player->getPosition();
    if (m_server)
    {
        std::string remembered = m_rememberedLocations[player->getId()];
        // An unknown location falls back to the start: the start location is remembered and the
        // player is sent there. The exception is when this already is the start region with the
        // start location; then the player is placed in this region.
        if (!region->hasLocation(remembered))
        {
            LOG_DEBUG("location %s does not exist", remembered.c_str());
            m_rememberedLocations[player->getId()] = m_startLocation;
            if (regionId == getRegionId(m_startRegion) && remembered == m_startLocation)
            {
                // Nowhere else to go: the player stands at the region's centre.
                position = Vector(region->getDimX() * 2.0f, region->getDimY() * 2.0f);
            }
            else
            {
                // Going inactive before sendToStart makes the next call go through the handshake
                // again. Without it, a retry within the same region would find the state still
                // complete and place the player with no valid location.
                player->setState(GameObject::STATE_INACTIVE);
                return sendToStart(player);
            }
        }
        else
        {
            position = region->getLocation(remembered);
        }
        // The remembered location is used up here, so a later call has to store a new one.
        m_rememberedLocations.erase(player->getId());
    }
    // getFreePlace may move position to a free spot for the player's shape and layer; the player
    // is inserted at, or moved to, the adjusted position.
    region->getFreePlace(*player->getShape(), player->getLayer(), position, player);
    // A player already in this region is moved instead of being inserted a second time.
    if (region->getObject(player->getId()) == player)
        region->moveObject(player, position.m_x, position.m_y);
    else
        region->insertObject(player, position.m_x, position.m_y, player->getAngle());
    player->setState(GameObject::STATE_ACTIVE);
    player->stopAction();
    // The server announces the placement. writePlayerChangedRegion sends the position just set,
    // and clients apply it in readPlayerChangedRegion.
    if (m_server)
        insertNetEvent(NetEvent(NetEvent::PLAYER_CHANGED_REGION, regionId, player->getId()));
    return true;
}

void World::handleDataRequest(const DataRequest& request, int slot)
{
    Player* player = getPlayerBySlot(slot);
    if (player == nullptr)
    {
        LOG_ERROR("got request from an empty slot %i", slot);
        return;
    }
    Region* region = getRegion(request.m_regionId);
    // Kinds at or below DataRequest::REGION count as a region request; the other kinds ask for one
    // object in the named region.
    if (request.m_kind <= DataRequest::REGION)
    {
        // Only the requesting player's own region, and only while it waits for it.
        if (region == nullptr || request.m_regionId != player->getRegionId() ||
            player->getState() != GameObject::STATE_REGION_DATA_WAITING)
        {
            LOG_DEBUG("region data request of slot %i for region %i ignored", slot, request.m_regionId);
            return;
        }
        // The snapshot starts with the dimensions as shorts, which readRegionData checks with
        // Region::checkSize before it builds the region.
        sendPacket(slot, PACKET_REGION_DATA, request.m_regionId,
                   [region](CharConv* cv)
                   {
                       cv->writeShort(region->getDimX());
                       cv->writeShort(region->getDimY());
                       region->toString(cv);
                   });
        // Marking the player complete lets the next updatePlayers place it through
        // insertPlayerIntoRegion. A second request for the same region is then ignored, because
        // the state is no longer waiting.
        player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
        return;
    }
    if (region == nullptr)
        return;
    // Requests for an object, a drop item or a projectile are answered by queueing a creation
    // event in the region. sendToClients later writes that event with the full record for every
    // client in that region.
    switch (request.m_kind)
    {
        case DataRequest::DROPITEM:
            region->insertNetEvent(NetEvent(NetEvent::DROPITEM_CREATED, 0, request.m_id));
            break;
        case DataRequest::OBJECT:
            LOG_DEBUG("Daten zu Objekt %i gefordert", request.m_id);
            region->insertNetEvent(NetEvent(NetEvent::OBJECT_CREATED, 0, request.m_id));
            break;
        case DataRequest::PROJECTILE:
            region->insertNetEvent(NetEvent(NetEvent::PROJECTILE_CREATED, 0, request.m_id));
            break;
        default:
            LOG_DEBUG("data request of kind %i ignored", request.m_kind);
            break;
    }
}

void World::sendPacket(int slot, int content, short number, const std::function<void(CharConv*)>& write)
{
    // Without a network object nothing is sent, and write is never called.
    if (!m_network)
        return;
    NetworkPacket* packet = m_network->createPacket();
    // Every packet starts with a header holding the content and the number, and write then appends
    // the body. The packet is pushed reliably and released right after the push.
    PacketHeader(content, number).toString(packet);
    if (write)
        write(packet);
    m_network->pushSlotMessage(packet, slot, NET_RELIABLE);
    m_network->deallocatePacket(packet);
}

void World::acceptLogins()
{
    ServerNetwork* network = dynamic_cast<ServerNetwork*>(m_network.get());
    if (network == nullptr)
        return;
    // popNewLogin is drained until it returns a negative slot; a slot that is already pending is
    // not added twice.
    for (int slot = network->popNewLogin(); slot >= 0; slot = network->popNewLogin())
    {
        LOG_INFO("user login detected: %i", slot);
        if (std::find(m_pendingLogins.begin(), m_pendingLogins.end(), slot) == m_pendingLogins.end())
            m_pendingLogins.push_back(slot);
    }
}

void World::updateLogins()
{
    ServerNetwork* network = dynamic_cast<ServerNetwork*>(m_network.get());
    if (network == nullptr)
        return;
    // What a refused client sends is not read.
    for (auto it = m_refusedSlots.begin(); it != m_refusedSlots.end();)
    {
        // Everything queued from a refused slot is popped and released unread on each call, until
        // the slot is kicked.
        for (NetworkPacket* packet = nullptr; network->numberSlotMessages(it->first) > 0;)
        {
            network->popSlotMessage(packet, it->first);
            network->deallocatePacket(packet);
        }
        // The grace time counts down by the frame time. For example, a grace of 2 with a frame
        // time of 0.5 runs out after four calls, unless the slot disconnects sooner.
        it->second -= m_frameTime;
        if (it->second <= 0.0f || network->getSlotStatus(it->first) != NET_CONNECTED)
        {
            network->kickSlot(it->first);
            it = m_refusedSlots.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // The pending list is rebuilt on each call. A slot is kept if it has nothing queued yet, or if
    // its first packet was unreadable or was not a savegame.
    std::vector<int> pending;
    for (int slot : m_pendingLogins)
    {
        // A slot that left, that already has a player or was refused is no login any more.
        if (network->getSlotStatus(slot) != NET_CONNECTED || getPlayerBySlot(slot) != nullptr ||
            m_refusedSlots.count(slot) != 0)
            continue;
        // Only one packet per slot is examined on each call, so a login waits until a savegame
        // arrives.
        if (network->numberSlotMessages(slot) == 0)
        {
            pending.push_back(slot);
            continue;
        }
        NetworkPacket* packet = nullptr;
        network->popSlotMessage(packet, slot);
        PacketHeader header;
        if (packet == nullptr || !header.fromString(packet))
        {
            LOG_DEBUG("unreadable packet from slot %i", slot);
            pending.push_back(slot);
        }
        else if (header.m_content == PACKET_SAVEGAME)
        {
            LOG_DEBUG("got savegame from slot %i", slot);
            // A savegame is accepted only while fewer than m_maxPlayers players are registered.
            // With m_maxPlayers at 4 and 4 entries in m_playersBySlot, it is refused without being
            // read.
            if (static_cast<int>(m_playersBySlot.size()) < m_maxPlayers && handleSavegame(packet, slot))
            {
                // Accepted.
            }
            else
            {
                LOG_DEBUG("Rejected Savegame from Slot %i", slot);
                sendPacket(slot, PACKET_SAVEGAME_REJECTED, 1);
                // Kicked once the refusal had time to arrive; a kick drops what is still queued.
                m_refusedSlots[slot] = REFUSED_SLOT_GRACE;
            }
        }
        else
        {
            LOG_DEBUG("unknown type %i", header.m_content);
            pending.push_back(slot);
        }
        // The packet is released whatever the outcome; handleSavegame reads from it only during
        // its call.
        if (packet != nullptr)
            network->deallocatePacket(packet);
    }
    // Swapping in the new list drops every slot that left, got a player, was refused or sent a
    // savegame.
    m_pendingLogins.swap(pending);
}

bool World::handleSavegame(CharConv* cv, int slot)
{
    // The player gets a fresh object id before its savegame is read, and the savegame reader is
    // told whether it comes from the local slot.
    std::unique_ptr<Player> made(new Player(World::newObjectId(), ""));
    if (!made->fromSavegame(cv, slot == LOCAL_SLOT))
    {
        LOG_ERROR("savegame of slot %i refused", slot);
        return false;
    }
    // A peer's hero name follows the rule of the character creation.
    if (slot != LOCAL_SLOT && !SaveNames::isValidHeroName(made->getOwnName().getRawText()))
    {
        LOG_ERROR("savegame of slot %i refused: bad hero name", slot);
        return false;
    }
    // Only a local savegame reseeds the random generator. The seed comes from the current time and
    // is kept in m_seed.
    if (slot == LOCAL_SLOT)
    {
        m_seed = static_cast<int>(time(nullptr));
        Random::srand(static_cast<unsigned int>(m_seed));
    }
    // A null result from insertPlayer refuses the savegame just like one that could not be read.
    Player* player = insertPlayer(std::move(made), slot);
    if (player == nullptr)
    {
        LOG_ERROR("savegame of slot %i refused", slot);
        return false;
    }
    if (slot == LOCAL_SLOT)
    {
        // On a client, the local savegame is then forwarded to the server over slot 0, where
        // updateLogins takes it as the login.
        m_localPlayer = player;
        if (!m_server)
            sendPacket(0, PACKET_SAVEGAME, 1, [player](CharConv* out) { player->toSavegame(out); });
    }
    player->setState(GameObject::STATE_ACTIVE);
    player->calcActionDamages();
    // A client stops here; only the server places the player and sends the join data.
    if (!m_server)
        return true;

    RegionLocation revive = player->getRevivePosition();
    // A revive region unknown to this world gives a negative id, and the player is sent to the
    // start instead.
    short regionId = getRegionId(revive.m_region);
    if (regionId >= 0)
        insertPlayerIntoRegion(player, regionId, revive.m_location);
    else
        sendToStart(player);

    if (m_network)
        sendJoinData(player, slot);
    return true;
}

void World::sendJoinData(Player* player, int slot)
{
    // A joining client, which is not the host's own slot, first learns its id and fraction and
    // then gets the records of every other player. readPlayerId and readPlayerData read these
    // packets.
    if (slot != LOCAL_SLOT)
    {
        short fraction = player->getFraction();
        int id = player->getId();
        sendPacket(slot, PACKET_PLAYER_ID, 1,
                   [id, fraction](CharConv* out)
                   {
                       out->writeInt(id);
                       out->writeInt(fraction);
                   });
        // The count leaves out the joining player, which is already registered. With three players
        // registered, the packet carries two records; none is sent when the newcomer is alone.
        int others = static_cast<int>(m_playersBySlot.size()) - 1;
        if (others > 0)
        {
            sendPacket(slot, PACKET_PLAYER_DATA, static_cast<short>(others),
                       [this, player](CharConv* out)
                       {
                           for (const auto& entry : m_playersBySlot)
                           {
                               if (entry.second != player)
                                   entry.second->toString(out);
                           }
                       });
        }
    }
    // Every other slot with a non-negative number gets the newcomer's record.
    for (const auto& entry : m_playersBySlot)
    {
        if (entry.first != slot && entry.first >= 0)
            sendPacket(entry.first, PACKET_PLAYER_DATA, 1, [player](CharConv* out) { player->toString(out); });
    }
    if (slot == LOCAL_SLOT)
        return;
    // The world map packet's number is the waypoint count. The region table follows with its own
    // int count, the layout readWorldMap expects.
    sendPacket(slot, PACKET_WORLD_MAP, static_cast<short>(m_waypointInfos.size()),
               [this](CharConv* out)
               {
                   for (const auto& entry : m_waypointInfos)
                   {
                       out->writeShort(entry.first);
                       out->writeString(entry.second.m_name);
                       out->writeShort(entry.second.m_id);
                       out->writeFloat(entry.second.m_worldX);
                       out->writeFloat(entry.second.m_worldY);
                   }
                   out->writeInt(static_cast<int>(m_regionIds.size()));
                   for (const auto& entry : m_regionIds)
                   {
                       out->writeString(entry.first);
                       out->writeInt(entry.second);
                   }
               });
    // Parties are sent by index up to m_maxPlayers, and only when they have members. The index
    // becomes the header number that readParty uses to find the party.
    for (int i = 0; i < m_maxPlayers && i < static_cast<int>(m_parties.size()); ++i)
    {
        Party* party = m_parties[i].get();
        if (!party->getMembers().empty())
            sendPacket(slot, PACKET_PARTY, static_cast<short>(i), [party](CharConv* out) { party->toString(out); });
    }
    // Each quest and each fraction travels in a packet of its own.
    for (const auto& entry : m_quests)
    {
        Quest* quest = entry.second.get();
        sendPacket(slot, PACKET_QUEST, 1, [quest](CharConv* out) { quest->toString(out); });
    }
    for (const auto& entry : m_fractions)
    {
        Fraction* fraction = entry.second.get();
        sendPacket(slot, PACKET_FRACTION, 1, [fraction](CharConv* out) { fraction->toString(out); });
    }
}

void World::handleCommand(const ClientCommand& command, int slot, float delay)
{
    // A client forwards every command to the server before applying it itself, so both sides run
    // it.
    if (!m_server)
        sendPacket(0, PACKET_CLIENT_COMMAND, 1, [&command](CharConv* out) { command.toString(out); });
    Player* player = getPlayerBySlot(slot);
    if (player == nullptr)
    {
        LOG_ERROR("no player in slot %i", slot);
        return;
    }
    // On the server, a command for a player that does not yet stand in its region is held back, up
    // to MAX_WAITING_COMMANDS per slot. Commands beyond that are dropped.
    if (m_server && slot >= 0 && !isInItsRegion(player))
    {
        // Applied now, a command would move the player in a region that does not hold it.
        std::vector<ClientCommand>& waiting = m_waitingCommands[slot];
        if (waiting.size() < MAX_WAITING_COMMANDS)
            waiting.push_back(command);
        else
            LOG_DEBUG("command of slot %i dropped: too many wait for its region", slot);
        return;
    }
    // On a client this is the prediction: the own player acts at once, and the host's NetEvents
    // correct the copy where the host decided otherwise.
    player->onClientCommand(command, delay);
}

bool World::isInItsRegion(const Player* player) const
{
    Region* region = getRegion(player->getRegionId());
    // Both conditions matter: a player can carry the id of a region that is not loaded, or not yet
    // be inserted into a region that is.
    return region != nullptr && region->getObject(player->getId()) == player;
}

void World::applyWaitingCommands(int slot, Player* player)
{
    auto it = m_waitingCommands.find(slot);
    // Commands stay queued until the player stands in its region. They are then taken all at once,
    // and the queue entry is removed before any of them runs.
    if (it == m_waitingCommands.end() || !isInItsRegion(player))
        return;
    std::vector<ClientCommand> commands;
    commands.swap(it->second);
    m_waitingCommands.erase(it);
    // Log lines caused by these commands are throttled per slot, as in readServerPackets.
    logging::ThrottleScope throttle(m_slotLogs[slot], m_gameTime, "slot " + std::to_string(slot));
    // Their age counted while they waited: they take effect as of now.
    for (const ClientCommand& command : commands)
    {
        player->onClientCommand(command, 0.0f);
        // A command can make the player leave its slot; any commands after it are then dropped.
        if (getPlayerBySlot(slot) != player)
            return;
    }
}

std::string World::cutChatLine(const std::string& line)
{
    // Characters are counted by their UTF-8 lead bytes, and the line is cut just before the lead
    // byte of character MAX_CHAT_LENGTH + 1, so a multi-byte character is never split. With
    // MAX_CHAT_LENGTH at 3, "abcd" becomes "abc", and a line of three characters comes back whole.
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        // Every byte but a continuation byte (10xxxxxx) starts a character.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && characters++ == MAX_CHAT_LENGTH)
            return line.substr(0, i);
    }
    return line;
}

void World::handleMessage(const TranslatableString& line, int slot)
{
    // Lines from a network slot (slot >= 0) are cut to the chat length. The translated text is
    // what gets shown and relayed.
    std::string text = line.getTranslation();
    if (slot >= 0)
        text = cutChatLine(text);
    // Console commands run only for lines typed here, judged by the text as typed:
    // a translation must not turn a line into a command.
    const std::string& raw = line.getRawText();
    bool command = slot == LOCAL_SLOT && !raw.empty() && raw[0] == '$';
    std::string shown = text;
    // On the server, a chat line is spoken by its sender and relayed to every other connected slot
    // with the sender's name in front. The host's local player also gets the line below.
    Player* sender = getPlayerBySlot(slot);
    if (m_server && !command)
    {
        if (sender != nullptr)
        {
            sender->speak(TranslatableString(text, ""));
            shown = "<" + sender->getName().getTranslation() + "> " + text;
        }
        if (m_network)
        {
            TranslatableString out(shown, "");
            for (const auto& entry : m_playersBySlot)
            {
                if (entry.first >= 0 && entry.first != slot)
                {
                    // The header number is the text's byte length; readMessage does not use it.
                    sendPacket(entry.first, PACKET_MESSAGE, static_cast<short>(text.size()),
                               [&out](CharConv* cv) { out.toString(cv); });
                }
            }
        }
    }
    else if (!m_server && !command)
    {
        // A client sends the line untranslated to the server and shows it locally with its own
        // name in front.
        sendPacket(0, PACKET_CHAT, static_cast<short>(line.getLength()), [&line](CharConv* cv) { line.toString(cv); });
        if (m_localPlayer != nullptr)
            shown = "<" + m_localPlayer->getName().getTranslation() + "> " + text;
    }
    if (command)
    {
        runConsoleCommand(raw);
        return;
    }
    if (m_localPlayer != nullptr)
        m_localPlayer->addMessage(shown);
}

void World::runConsoleCommand(const std::string& text)
{
    // substr(1) drops the leading '$' that made the line a command.
    if (m_localPlayer != nullptr)
        m_localPlayer->runConsoleCommand(text.substr(1));
}

void World::removePlayer(int slot, Player* player)
{
    int id = player->getId();
    // The PLAYER_LEFT event is queued while the id is still valid; clients delete their copy of
    // the player in readPlayerLeft.
    insertNetEvent(NetEvent(NetEvent::PLAYER_LEFT, 0, id));
    Region* region = getRegion(player->getRegionId());
    if (region != nullptr && region->getObject(id) == player)
        region->removeObject(player);
    // The slot's state is cleared first: the player map entry, the queued commands and the
    // throttled log, whose held-back lines are reported before it is dropped.
    m_playersBySlot.erase(slot);
    m_waitingCommands.erase(slot);
    auto throttle = m_slotLogs.find(slot);
    if (throttle != m_slotLogs.end())
    {
        logging::ThrottleScope::reportHeldBack(throttle->second, "slot " + std::to_string(slot));
        m_slotLogs.erase(throttle);
    }
    // Before the object is deleted, the player leaves the party of its fraction and every
    // candidacy among the first m_maxPlayers parties.
    Party* party = getParty(player->getFraction());
    if (party != nullptr)
        party->removeMember(id);
    for (int i = 0; i < m_maxPlayers && i < static_cast<int>(m_parties.size()); ++i)
    {
        if (m_parties[i]->getCandidates().count(id) != 0)
            m_parties[i]->removeCandidate(id);
    }
    LOG_DEBUG("player %i has quit", id);
    deletePlayer(player);
}

void World::readServerPackets(int slot, Player* player)
{
    // A hostile client must not fill the log: its packets' lines are throttled per slot.
    logging::ThrottleScope throttle(m_slotLogs[slot], m_gameTime, "slot " + std::to_string(slot));
    while (m_network->numberSlotMessages(slot) > 0)
    {
        NetworkPacket* packet = nullptr;
        m_network->popSlotMessage(packet, slot);
        if (packet == nullptr)
            break;
        // Delays are capped at 1.0: a reported 2.5 is used as 1.0, while the debug line fires only
        // above 1000.
        float delay = packet->getDelay();
        if (delay > 1000.0f)
            LOG_DEBUG("got packet with delay %f", delay);
        // Compensation for lag is bounded: an old or forged send time counts as one second.
        delay = std::min(delay, 1.0f);
        PacketHeader header;
        if (header.fromString(packet))
        {
            // Only commands, data requests and chat lines are taken from a client slot; packets
            // with any other content are released unread.
            switch (header.m_content)
            {
                case PACKET_CLIENT_COMMAND:
                {
                    ClientCommand command;
                    if (command.fromString(packet))
                        handleCommand(command, slot, delay);
                    break;
                }
                case PACKET_DATA_REQUEST:
                {
                    DataRequest request;
                    if (request.fromString(packet))
                        handleDataRequest(request, slot);
                    break;
                }
                case PACKET_CHAT:
                {
                    TranslatableString line;
                    if (line.fromString(packet))
                        handleMessage(line, slot);
                    break;
                }
                default:
                    break;
            }
        }
        m_network->deallocatePacket(packet);
        // The player may have left through a command.
        if (getPlayerBySlot(slot) != player)
            break;
    }
}

void World::readClientPackets()
{
    // Slot 0 is the connection to the server; every queued packet is read and released in the
    // order it arrived.
    while (m_network->numberSlotMessages(0) > 0)
    {
        NetworkPacket* packet = nullptr;
        m_network->popSlotMessage(packet, 0);
        if (packet == nullptr)
            break;
        PacketHeader header;
        if (header.fromString(packet))
            readClientPacket(header, packet);
        m_network->deallocatePacket(packet);
    }
}

void World::readClientPacket(const PacketHeader& header, CharConv* cv)
{
    auto it = clientPacketReaders().find(header.m_content);
    if (it == clientPacketReaders().end())
    {
        LOG_DEBUG("got package with unknown type %i", header.m_content);
        return;
    }
    if (it->second != nullptr)
        it->second(*this, header, cv);
}

void World::setWorldMap(std::map<short, WaypointInfo> infos, std::map<std::string, short> regionIds)
{
    // swap takes over both maps without copying them; the old maps end up in the parameters and
    // are freed on return.
    m_waypointInfos.swap(infos);
    m_regionIds.swap(regionIds);
}

void World::sendToClients()
{
    // A NetEvent reads the same for every client of a region (with or without the combat figures):
    // it is written once and its packet goes to each of them.
    struct Written
    {
        const NetEvent* event;
        const Region* region;
        bool stripped;
        // Two keys are equal only for the same event object, the same region and the same
        // stripping, so the clients in one region share one packet per event.
        bool operator==(const Written& other) const
        {
            return event == other.event && region == other.region && stripped == other.stripped;
        }
    };
    struct WrittenHash
    {
        size_t operator()(const Written& key) const
        {
            // The two pointer hashes are mixed and the flag is added; equal keys always give equal
            // hashes, which is all unordered_map requires.
            return std::hash<const void*>()(key.event) * 31 + std::hash<const void*>()(key.region) + key.stripped;
        }
    };
    // Cached packets are pushed to each matching slot and released only at the end, after every
    // slot has been served. A null entry records that nothing is to be sent.
    std::unordered_map<Written, NetworkPacket*, WrittenHash> written;
    std::vector<const NetEvent*> events;
    for (const auto& entry : m_playersBySlot)
    {
        int slot = entry.first;
        Player* player = entry.second;
        if (slot < 0)
            continue;
        // A player's region events are included only when its state compares at or below
        // STATE_DEAD. Other players get only the world events, written with a null region.
        Region* region = player->getState() <= GameObject::STATE_DEAD ? getRegion(player->getRegionId()) : nullptr;
        events.clear();
        // World events come first and then the region's events, so each client receives them in
        // that order.
        for (const NetEvent& event : m_netEvents)
            events.push_back(&event);
        if (region != nullptr)
        {
            for (const NetEvent& event : region->getNetEvents())
                events.push_back(&event);
        }
        for (const NetEvent* original : events)
        {
            // The combat figures of a player fill only its own client's windows.
            const bool stripped = original->m_type == NetEvent::OBJECT_CHANGED &&
                                  (original->m_data & Creature::NETEVENT_COMBAT_INFO) &&
                                  original->m_id != player->getId() && getPlayer(original->m_id) != nullptr;
            auto found = written.find(Written{original, region, stripped});
            if (found == written.end())
            {
                NetEvent copy = *original;
                // Stripping clears the combat bit in a copy. If no other bit is left, as for an
                // m_data that held only NETEVENT_COMBAT_INFO, no packet is made and the null is
                // cached.
                copy.m_data &= ~Creature::NETEVENT_COMBAT_INFO;
                const NetEvent* event = stripped ? &copy : original;
                NetworkPacket* packet = nullptr;
                if (event->m_data != 0 || !stripped)
                {
                    packet = m_network->createPacket();
                    // Each event gets a packet of its own with header number 1.
                    // readDialogueChanged and readFloatingText rely on this when they treat an
                    // empty rest as no payload.
                    PacketHeader(PACKET_NET_EVENT, 1).toString(packet);
                    // A writer's refusal is also cached as null, so the event is skipped for every
                    // other client with the same key without being written again.
                    if (!writeNetEvent(region, event, packet))
                    {
                        m_network->deallocatePacket(packet);
                        packet = nullptr;
                    }
                }
                found = written.emplace(Written{original, region, stripped}, packet).first;
            }
            if (found->second != nullptr)
                m_network->pushSlotMessage(found->second, slot, NET_RELIABLE);
        }
        // Script text gathered for the player goes out in one PACKET_SCRIPT, which readScript runs
        // through EventSystem::doRestrictedString.
        std::string script = player->takeScriptText();
        if (!script.empty())
            sendPacket(slot, PACKET_SCRIPT, 1, [&script](CharConv* cv) { cv->writeString(script); });
        // Active players in a region get the region's object id list whenever the 2000 ms timer
        // ticks; readRegionCheck reads it.
        if (player->getState() == GameObject::STATE_ACTIVE && region != nullptr && m_timerTicks[TIMER_2000MS])
        {
            sendPacket(slot, PACKET_REGION_CHECK, 1, [region](CharConv* cv) { region->writeObjectIds(cv); });
        }
    }
    for (const auto& entry : written)
    {
        if (entry.second != nullptr)
            m_network->deallocatePacket(entry.second);
    }
}

void World::updatePlayers()
{
    if (m_localPlayer != nullptr)
    {
        // The map is copied because removePlayer erases entries while the loop runs.
        std::map<int, Player*> players = m_playersBySlot;
        for (const auto& entry : players)
        {
            int slot = entry.first;
            Player* player = entry.second;
            // The server drops remote players whose slot is no longer connected or who have quit.
            if (m_server && slot != LOCAL_SLOT &&
                ((m_network && m_network->getSlotStatus(slot) != NET_CONNECTED) ||
                 player->getState() == GameObject::STATE_QUIT))
            {
                removePlayer(slot, player);
                continue;
            }
            // ENTER_REGION comes from readRegionChange. The request names the region both as id
            // and as region, and the state turns to waiting so the request is sent only once.
            if (player->getState() == GameObject::STATE_ENTER_REGION)
            {
                LOG_DEBUG("send data request to server");
                player->setState(GameObject::STATE_REGION_DATA_WAITING);
                DataRequest request;
                request.m_kind = DataRequest::REGION;
                request.m_id = player->getRegionId();
                request.m_regionId = player->getRegionId();
                sendPacket(0, PACKET_DATA_REQUEST, 1, [&request](CharConv* cv) { request.toString(cv); });
            }
            // Because the state is already complete, insertPlayerIntoRegion skips the block that
            // stores its location argument. "entry_south" is therefore ignored, and the location
            // remembered earlier is used.
            if (m_server && player->getState() == GameObject::STATE_REGION_DATA_COMPLETE &&
                getRegion(player->getRegionId()) != nullptr)
            {
                insertPlayerIntoRegion(player, player->getRegionId(), "entry_south");
            }
            // Held-back commands run before new packets, which keeps the client's order. A player
            // removed by either step is not touched further.
            if (m_server && slot != LOCAL_SLOT && m_network)
            {
                applyWaitingCommands(slot, player);
                readServerPackets(slot, player);
                if (getPlayerBySlot(slot) != player)
                    continue;
            }
            // The flags gathered on the player become one OBJECT_CHANGED event and are then
            // cleared, so each change is sent only once.
            if (m_server && player->getNetEventMask() != 0)
            {
                insertNetEvent(NetEvent(NetEvent::OBJECT_CHANGED, player->getNetEventMask(), player->getId()));
                player->clearNetEventMask();
            }
        }
    }
    if (!m_network)
        return;
    if (!m_server)
    {
        int status = m_network->getSlotStatus(0);
        if (status != NET_CONNECTED)
        {
            // A timed-out connection makes the local player quit; any other state that is not
            // connected only pauses packet reading.
            if (status == NET_TIMEOUT && m_localPlayer != nullptr)
                m_localPlayer->setState(GameObject::STATE_QUIT);
            return;
        }
        readClientPackets();
        return;
    }
    // Only the server sends from here; a client reads through readClientPackets instead.
    sendToClients();
}
