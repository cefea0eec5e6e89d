/*
 * Runs both the server side and the client side of the world's network traffic. On the server,
 * logins are accepted and their savegames become players. insertPlayerIntoRegion and
 * handleDataRequest carry each player through the states INACTIVE, REGION_DATA_WAITING,
 * REGION_DATA_COMPLETE and ACTIVE. Client packets are read per slot, and world and region net
 * events go out through sendToClients. On a client, readClientPacket applies what the server
 * sends. updatePlayers drives both sides, with m_server choosing the branch: slot -1 is the local
 * player, and on a client slot 0 is the server.
 */
#include "world.h"

#include "charconv.h"
#include "clientcommand.h"
#include "creature.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "network.h"
#include "packetheader.h"
#include "playerservices.h"
#include "quest.h"
#include "random.h"
#include "region.h"
#include "savenames.h"
#include "servernetwork.h"
#include "translatablestring.h"
#include "worldobject.h"

#include <algorithm>
#include <ctime>
#include <lua.hpp>

bool World::sendToStart(WorldObject* player)
{
    // The start becomes the revive position first, so a player sent here also comes back here
    // after dying.
    RegionLocation start;
    start.m_region = m_startRegion;
    start.m_location = m_startLocation;
    player->setRevivePosition(start);
    return insertPlayerIntoRegion(player, getRegionId(m_startRegion), m_startLocation);
}

bool World::insertPlayerIntoRegion(WorldObject* player, short regionId, const std::string& location)
{
    Region* region = getRegion(regionId);
    // A change of region voids the player's data state, so the handshake starts over for the new
    // region.
    if (player->getRegionId() != regionId)
    {
        player->setRegionId(regionId);
        player->setState(GameObject::STATE_INACTIVE);
    }

    // A player whose region data is complete goes straight to placement below; every other player
    // first goes through the data handshake.
    if (player->getState() != GameObject::STATE_REGION_DATA_COMPLETE)
    {
        if (m_server)
        {
            // Taken out of the region it still stands in first.
            for (auto& entry : m_regions)
            {
                if (entry.second->getObject(player->getId()) == player)
                    entry.second->removeObject(player);
            }
            // The location is kept for later. This call returns before placement, and the later
            // call that places the player reads the remembered entry rather than its own location
            // argument.
            m_rememberedLocations[player->getId()] = location;
            if (region == nullptr)
            {
                bool isStart = regionId == getRegionId(m_startRegion) && location == m_startLocation;
                // The start region too is made from its data when the first player enters it.
                bool created = getRegionData(regionId) != nullptr && createRegion(regionId);
                if (!created)
                {
                    // The start region is the last resort: it does not fall back on itself.
                    if (isStart || regionId == getRegionId(m_startRegion) || getRegionId(m_startRegion) < 0)
                        return false;
                    return sendToStart(player);
                }
                region = getRegion(regionId);
            }
            // The local player needs no data transfer: it becomes complete at once, and a later
            // call places it.
            if (player == m_localPlayer)
            {
                player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
                return true;
            }
            // The region change is sent only on the first call, not to a player that is already
            // waiting, and only to non-negative slots.
            if (player->getState() != GameObject::STATE_REGION_DATA_WAITING)
            {
                for (const auto& entry : m_playersBySlot)
                {
                    if (entry.second == player && entry.first >= 0)
                        sendPacket(entry.first, PACKET_REGION_CHANGE, regionId);
                }
            }
            // handleDataRequest moves the player on to REGION_DATA_COMPLETE once its client asks
            // for the region and receives it.
            player->setState(GameObject::STATE_REGION_DATA_WAITING);
            LOG_DEBUG("waiting for a client data request");
            return true;
        }
        // On a client, other players follow the region they are reported in: complete when this
        // client has that region, otherwise inactive. The local player keeps its state until
        // PACKET_REGION_DATA arrives.
        if (player != m_localPlayer)
        {
            player->setState(region == nullptr ? GameObject::STATE_INACTIVE : GameObject::STATE_REGION_DATA_COMPLETE);
        }
        if (player->getState() != GameObject::STATE_REGION_DATA_COMPLETE)
            return true;
    }
    if (region == nullptr)
        return true;

    Vector position = player->getPosition();
    if (m_server)
    {
        // The location remembered when the handshake began decides where the player lands, not the
        // location argument of this call.
        std::string remembered = m_rememberedLocations[player->getId()];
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
                // The state is reset to inactive so that sendToStart runs the whole handshake
                // again, even when the start region is the same region.
                player->setState(GameObject::STATE_INACTIVE);
                return sendToStart(player);
            }
        }
        else
        {
            position = region->getLocation(remembered);
        }
        // The remembered entry is used up once the player is placed.
        m_rememberedLocations.erase(player->getId());
    }
    region->getFreePlace(*player->getShape(), player->getLayer(), position, player);
    // A player already filed in this region is moved, so it is never filed twice; otherwise it is
    // inserted with its current angle.
    if (region->getObject(player->getId()) == player)
        region->moveObject(player, position.m_x, position.m_y);
    else
        region->insertObject(player, position.m_x, position.m_y, player->getAngle());
    player->setState(GameObject::STATE_ACTIVE);
    if (PlayerServices::get() != nullptr)
        PlayerServices::get()->stopAction(player);
    if (m_server)
        insertNetEvent(NetEvent(NetEvent::PLAYER_CHANGED_REGION, regionId, player->getId()));
    return true;
}

void World::handleDataRequest(const DataRequest& request, int slot)
{
    WorldObject* player = getPlayerBySlot(slot);
    if (player == nullptr)
    {
        LOG_ERROR("got request from an empty slot %i", slot);
        return;
    }
    Region* region = getRegion(request.m_regionId);
    // Kinds up to REGION ask for a whole region; the other kinds ask for a single drop item,
    // object or projectile of that region.
    if (request.m_kind <= DataRequest::REGION)
    {
        // Only the requesting player's own region, and only while it waits for it.
        if (region == nullptr || request.m_regionId != player->getRegionId() ||
            player->getState() != GameObject::STATE_REGION_DATA_WAITING)
        {
            LOG_DEBUG("region data request of slot %i for region %i ignored", slot, request.m_regionId);
            return;
        }
        // The payload is the two dimensions as shorts, then the region snapshot. The client reads
        // the dimensions first so it can check the size before it makes the region.
        sendPacket(slot, PACKET_REGION_DATA, request.m_regionId,
                   [region](CharConv* cv)
                   {
                       cv->writeShort(region->getDimX());
                       cv->writeShort(region->getDimY());
                       region->toString(cv);
                   });
        // The player is now complete, so the next updatePlayers call places it into the region.
        player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
        return;
    }
    if (region == nullptr)
        return;
    switch (request.m_kind)
    {
        case DataRequest::DROPITEM:
            // These requests are answered by queuing the matching creation event in the region
            // again. sendToClients then sends it to every player in that region, not only to the
            // one that asked.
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
    // Without a network no packet is built, so callers need no check of their own.
    if (!m_network)
        return;
    NetworkPacket* packet = m_network->createPacket();
    // The header, with content and number, comes first; the optional callback then writes the
    // payload into the same packet.
    PacketHeader(content, number).toString(packet);
    if (write)
        write(packet);
    // Every packet from here is sent reliably, and the packet is released right after the push.
    m_network->pushSlotMessage(packet, slot, NET_RELIABLE);
    m_network->deallocatePacket(packet);
}

void World::acceptLogins()
{
    ServerNetwork* network = dynamic_cast<ServerNetwork*>(m_network.get());
    if (network == nullptr)
        return;
    // The loop ends once popNewLogin returns a negative slot. A slot that is already pending is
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
        // Messages from a refused slot are popped and dropped unread, so they do not pile up
        // during the grace time.
        for (NetworkPacket* packet = nullptr; network->numberSlotMessages(it->first) > 0;)
        {
            network->popSlotMessage(packet, it->first);
            network->deallocatePacket(packet);
        }
        // The grace time counts down by the frame time. At zero or below, or as soon as the slot
        // is no longer connected, the slot is kicked and forgotten.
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
    std::vector<int> pending;
    for (int slot : m_pendingLogins)
    {
        // A slot that left, that already has a player or was refused is no login any more.
        if (network->getSlotStatus(slot) != NET_CONNECTED || getPlayerBySlot(slot) != nullptr ||
            m_refusedSlots.count(slot) != 0)
            continue;
        // A connected slot with nothing queued stays pending for the next call.
        if (network->numberSlotMessages(slot) == 0)
        {
            pending.push_back(slot);
            continue;
        }
        // Only one message per slot is looked at in each call.
        NetworkPacket* packet = nullptr;
        network->popSlotMessage(packet, slot);
        PacketHeader header;
        // Unreadable packets and packets of other types are dropped, but the slot stays pending
        // and may still send a savegame.
        if (packet == nullptr || !header.fromString(packet))
        {
            LOG_DEBUG("unreadable packet from slot %i", slot);
            pending.push_back(slot);
        }
        else if (header.m_content == PACKET_SAVEGAME)
        {
            LOG_DEBUG("got savegame from slot %i", slot);
            // A savegame is refused when the slot map already holds m_maxPlayers entries or when
            // handleSavegame fails. Either way the slot leaves the pending list: an accepted slot
            // now has a player, and a refused one sits in m_refusedSlots.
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
        if (packet != nullptr)
            network->deallocatePacket(packet);
    }
    // The rebuilt list replaces the old one, so slots that left, got a player or were refused drop
    // out.
    m_pendingLogins.swap(pending);
}

bool World::handleSavegame(CharConv* cv, int slot)
{
    PlayerServices* services = PlayerServices::get();
    // Slot -1 marks the local player's own savegame; any other slot means a peer's savegame that
    // came over the network.
    WorldObject* player = services != nullptr ? services->createFromSavegame(cv, slot == -1) : nullptr;
    if (player == nullptr)
    {
        LOG_ERROR("savegame of slot %i refused", slot);
        return false;
    }
    // A peer's hero name follows the rule of the character creation.
    if (slot != -1 && !SaveNames::isValidHeroName(player->getOwnName().getRawText()))
    {
        LOG_ERROR("savegame of slot %i refused: bad hero name", slot);
        // A refused player is deleted here and is never inserted.
        delete player;
        return false;
    }
    if (slot == -1)
    {
        // Only the local savegame seeds the random numbers, using the current time.
        m_seed = static_cast<int>(time(nullptr));
        Random::srand(static_cast<unsigned int>(m_seed));
        m_localPlayer = player;
        if (!m_server)
        {
            // A client also sends its savegame to the server on slot 0. The server answers with
            // PACKET_PLAYER_ID, which files this player again under the server's id.
            sendPacket(0, PACKET_SAVEGAME, 1, [services, player](CharConv* out) { services->toSavegame(player, out); });
        }
    }
    insertPlayer(player, slot);
    player->setState(GameObject::STATE_ACTIVE);
    services->onEnterWorld(player);
    // A client stops here; region placement and the world state come from the server.
    if (!m_server)
        return true;

    // The server places the player at its saved revive region and location when that region name
    // has an id, and at the start otherwise.
    RegionLocation revive = player->getRevivePosition();
    short regionId = getRegionId(revive.m_region);
    if (regionId >= 0)
        insertPlayerIntoRegion(player, regionId, revive.m_location);
    else
        sendToStart(player);

    if (!m_network)
        return true;
    // A remote player first gets its server id and fraction, then the records of the other
    // players, with their count in the header number.
    if (slot != -1)
    {
        short fraction = player->getFraction();
        int id = player->getId();
        sendPacket(slot, PACKET_PLAYER_ID, 1,
                   [id, fraction](CharConv* out)
                   {
                       out->writeInt(id);
                       out->writeInt(fraction);
                   });
        // The new player is already in m_playersBySlot, so the count of others is one fewer than
        // its size.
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
    // Every other non-negative slot learns of the new player in a one-record PACKET_PLAYER_DATA.
    for (const auto& entry : m_playersBySlot)
    {
        if (entry.first != slot && entry.first >= 0)
            sendPacket(entry.first, PACKET_PLAYER_DATA, 1, [player](CharConv* out) { player->toString(out); });
    }
    // The local player needs none of the world state below.
    if (slot == -1)
        return true;
    // The waypoint count goes in the header number, and the region id list follows with its own
    // int count. The client's PACKET_WORLD_MAP case reads this same layout.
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
    // Only the first m_maxPlayers parties are checked, and only those with members are sent, each
    // numbered by its index.
    for (int i = 0; i < m_maxPlayers && i < static_cast<int>(m_parties.size()); ++i)
    {
        Party* party = m_parties[i].get();
        if (!party->getMembers().empty())
            sendPacket(slot, PACKET_PARTY, static_cast<short>(i), [party](CharConv* out) { party->toString(out); });
    }
    // Each quest and each fraction goes out in a packet of its own.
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
    return true;
}

void World::handleCommand(const ClientCommand& command, int slot, float delay)
{
    // A client forwards the command to the server and also applies it to its own copy of the
    // player right away.
    if (!m_server)
        sendPacket(0, PACKET_CLIENT_COMMAND, 1, [&command](CharConv* out) { command.toString(out); });
    WorldObject* player = getPlayerBySlot(slot);
    if (player == nullptr)
    {
        LOG_ERROR("no player in slot %i", slot);
        return;
    }
    if (PlayerServices::get() != nullptr)
        PlayerServices::get()->onClientCommand(player, command, delay);
}

std::string World::cutChatLine(const std::string& line)
{
    // Characters are counted rather than bytes, so a multi-byte UTF-8 character is never split.
    // Continuation bytes skip the test, and the post-increment compares before it counts. If
    // MAX_CHAT_LENGTH were 2, "aéb" (bytes a, C3, A9, b) would be cut at byte 3, where the third
    // character starts, giving "aé".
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
    PlayerServices* services = PlayerServices::get();
    std::string text = line.getTranslation();
    // Only lines that arrive from a network slot are cut to the chat length.
    if (slot >= 0)
        text = cutChatLine(text);
    // Console commands run only for lines typed here, judged by the text as typed:
    // a translation must not turn a line into a command.
    const std::string& raw = line.getRawText();
    bool command = slot == -1 && !raw.empty() && raw[0] == '$';
    std::string shown = text;
    WorldObject* sender = getPlayerBySlot(slot);
    // On the server, a player's line is spoken by its sender, prefixed with the sender's name and
    // relayed to every other remote slot. A line whose slot has no player goes out without a
    // prefix.
    if (m_server && !command)
    {
        if (sender != nullptr)
        {
            if (services != nullptr)
                services->speak(sender, TranslatableString(text, ""));
            shown = "<" + sender->getName().getTranslation() + "> " + text;
        }
        if (m_network)
        {
            TranslatableString out(shown, "");
            for (const auto& entry : m_playersBySlot)
            {
                if (entry.first >= 0 && entry.first != slot)
                {
                    sendPacket(entry.first, PACKET_MESSAGE, static_cast<short>(text.size()),
                               [&out](CharConv* cv) { out.toString(cv); });
                }
            }
        }
    }
    else if (!m_server && !command)
    {
        // A client sends the line as typed to the server. The server's relay skips the sending
        // slot, so the line is shown here, with the local name, instead.
        sendPacket(0, PACKET_CHAT, static_cast<short>(line.getLength()), [&line](CharConv* cv) { line.toString(cv); });
        if (m_localPlayer != nullptr)
            shown = "<" + m_localPlayer->getName().getTranslation() + "> " + text;
    }
    if (command)
    {
        runConsoleCommand(raw);
        return;
    }
    // Every line that is not a command ends up in the local player's message log.
    if (m_localPlayer != nullptr && services != nullptr)
        services->addMessage(m_localPlayer, shown);
}

void World::runConsoleCommand(const std::string& text)
{
    if (m_localPlayer == nullptr || PlayerServices::get() == nullptr)
        return;
    // The leading '$' is dropped before the command runs.
    PlayerServices::get()->runConsoleCommand(m_localPlayer, text.substr(1));
}

void World::removePlayer(int slot, WorldObject* player)
{
    // Every step below still reads the player, so it is deleted only at the very end.
    int id = player->getId();
    // The departure is queued as a world event first, so every client hears of it.
    insertNetEvent(NetEvent(NetEvent::PLAYER_LEFT, 0, id));
    Region* region = getRegion(player->getRegionId());
    if (region != nullptr)
        region->removeObject(player);
    m_playersBySlot.erase(slot);
    erasePlayer(player);
    // The player leaves the party of its fraction and is struck from the candidate lists of the
    // first m_maxPlayers parties.
    Party* party = getParty(player->getFraction());
    if (party != nullptr)
        party->removeMember(id);
    for (int i = 0; i < m_maxPlayers && i < static_cast<int>(m_parties.size()); ++i)
    {
        if (m_parties[i]->getCandidates().count(id) != 0)
            m_parties[i]->removeCandidate(id);
    }
    LOG_DEBUG("player %i has quit", id);
    delete player;
}

void World::readServerPackets(int slot, WorldObject* player)
{
    // Unlike the login handling, this reads every queued message of the slot in one call.
    while (m_network->numberSlotMessages(slot) > 0)
    {
        NetworkPacket* packet = nullptr;
        m_network->popSlotMessage(packet, slot);
        if (packet == nullptr)
            break;
        float delay = packet->getDelay();
        if (delay > 1000.0f)
            LOG_DEBUG("got packet with delay %f", delay);
        // Compensation for lag is bounded: an old or forged send time counts as one second.
        delay = std::min(delay, 1.0f);
        PacketHeader header;
        if (header.fromString(packet))
        {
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
        // The packet is released whether or not its header could be read.
        m_network->deallocatePacket(packet);
        // The player may have left through a command.
        if (getPlayerBySlot(slot) != player)
            break;
    }
}

void World::readClientPackets()
{
    // On a client, slot 0 is the server.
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
    PlayerServices* services = PlayerServices::get();
    switch (header.m_content)
    {
        case PACKET_PLAYER_DATA:
            // The header number counts the player records that follow. An unreadable head or a
            // record that ends early stops the whole packet.
            for (int i = 0; i < header.m_number; ++i)
            {
                ObjectHead head;
                if (!head.fromString(cv))
                    return;
                const std::string& subtype = head.m_subtype;
                int id = head.m_id;
                LOG_DEBUG("got data for player %s id %i", subtype.c_str(), id);
                // A player unknown here is made from its subtype and filed under slot -2, the slot
                // for remote players on a client; a known player is updated in place.
                WorldObject* player = getPlayer(id);
                if (player == nullptr)
                {
                    player = services != nullptr ? services->create(subtype, id) : nullptr;
                    if (player == nullptr)
                    {
                        LOG_ERROR("cannot create player %s %i", subtype.c_str(), id);
                        return;
                    }
                    insertPlayer(player, -2);
                }
                player->fromString(cv);
                if (cv->failed())
                {
                    LOG_ERROR("record of player %i ends early", id);
                    return;
                }
            }
            break;
        case PACKET_REGION_DATA:
        {
            LOG_DEBUG("got data for region %i", header.m_number);
            short dimx = 0;
            short dimy = 0;
            cv->readShort(dimx);
            cv->readShort(dimy);
            // The dimensions are checked before any region is made from them.
            if (cv->failed() || !Region::checkSize(dimx, dimy))
            {
                LOG_ERROR("region %i with dimensions %i x %i refused", header.m_number, dimx, dimy);
                return;
            }
            Region* region = getRegion(header.m_number);
            if (region == nullptr)
            {
                // On a client a region is made only from this data, with an empty name; an
                // existing region is read over.
                region = new Region(dimx, dimy, header.m_number, "");
                insertRegion(header.m_number, region);
            }
            if (!region->fromString(cv))
                LOG_ERROR("snapshot of region %i could not be read", header.m_number);
            // The local player's state becomes complete whether or not the snapshot was read.
            if (m_localPlayer != nullptr)
                m_localPlayer->setState(GameObject::STATE_REGION_DATA_COMPLETE);
            break;
        }
        case PACKET_PLAYER_ID:
        {
            int id = 0;
            int fraction = 0;
            cv->readInt(id);
            cv->readInt(fraction);
            if (cv->failed() || m_localPlayer == nullptr)
                return;
            LOG_DEBUG("ID at server %i (old ID %i)", id, m_localPlayer->getId());
            WorldObject* player = m_localPlayer;
            // The player is removed under its old id and filed again after setId, so that it is
            // found under the server's id.
            erasePlayer(player);
            player->setId(id);
            LOG_DEBUG("fraction %i", fraction);
            player->setFraction(static_cast<short>(fraction));
            m_localPlayer = player;
            insertPlayer(player, -1);
            break;
        }
        case PACKET_SAVEGAME_REJECTED:
            LOG_DEBUG("Got notification that the server rejected the Savegame");
            // The refusal becomes the status of slot 0, where the connection status is read.
            m_network->setSlotStatus(NET_SAVEGAME_REJECTED, 0);
            break;
        case PACKET_WORLD_MAP:
        {
            std::map<short, WaypointInfo> infos;
            // The loop stops at the first failed read. The new maps replace the current ones only
            // after the whole record is read, so a broken world map leaves the old one in place.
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
            int count = 0;
            cv->readInt(count);
            // The region count is checked against what the record can still hold before the loop
            // runs.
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
                ids[name] = static_cast<short>(id);
            }
            if (cv->failed())
            {
                LOG_ERROR("world map ends early");
                return;
            }
            m_waypointInfos.swap(infos);
            m_regionIds.swap(ids);
            break;
        }
        case PACKET_PARTY:
        {
            Party* party = getParty(header.m_number);
            // Parties are found by the header number; a party that does not exist or fails to read
            // is only logged.
            if (party == nullptr || !party->fromString(cv))
                LOG_ERROR("party %i could not be read", header.m_number);
            break;
        }
        case PACKET_QUEST:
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
            // The unique_ptr owns the quest until the record is complete. A failed read frees the
            // quest, while a good one is initialised and handed to addQuest.
            std::unique_ptr<Quest> quest(new Quest(name, tableName));
            quest->fromString(cv);
            if (cv->failed())
            {
                LOG_ERROR("quest %s ends early", tableName.c_str());
                return;
            }
            quest->init();
            addQuest(tableName, quest.release());
            break;
        }
        case PACKET_FRACTION:
        {
            short id = 0;
            std::string name;
            cv->readShort(id);
            cv->readString(name);
            // Records with ids below FRACTION_IDS are refused, and a fraction is inserted only
            // when the rest of its record reads.
            if (cv->failed() || id < Fraction::FRACTION_IDS)
            {
                LOG_ERROR("fraction record refused");
                return;
            }
            std::unique_ptr<Fraction> fraction(new Fraction(id, name));
            if (fraction->fromString(cv))
                insertFraction(fraction.release());
            break;
        }
        case PACKET_REGION_CHANGE:
            LOG_DEBUG("region change to %i", header.m_number);
            if (m_localPlayer == nullptr)
                return;
            {
                // The local player leaves the region that holds it. ENTER_REGION then makes
                // updatePlayers ask for the new region's data.
                Region* region = getRegion(m_localPlayer->getRegionId());
                if (region != nullptr && region->getObject(m_localPlayer->getId()) == m_localPlayer)
                    region->removeObject(m_localPlayer);
            }
            m_localPlayer->setState(GameObject::STATE_ENTER_REGION);
            m_localPlayer->setRegionId(header.m_number);
            break;
        case PACKET_NET_EVENT:
        {
            Region* region = m_localPlayer != nullptr ? getRegion(m_localPlayer->getRegionId()) : nullptr;
            // The header number counts the events, and the first event that cannot be processed
            // ends the packet.
            for (int i = 0; i < header.m_number; ++i)
            {
                if (!processNetEvent(region, cv))
                    break;
            }
            break;
        }
        case PACKET_MESSAGE:
        {
            TranslatableString text;
            if (text.fromString(cv) && m_localPlayer != nullptr && services != nullptr)
                services->addMessage(m_localPlayer, text.getTranslation());
            break;
        }
        case PACKET_SCRIPT:
        {
            std::string lua;
            cv->readString(lua);
            lua_State* L = EventSystem::getLuaState();
            if (cv->failed() || L == nullptr)
                return;
            int top = lua_gettop(L);
            // The server's scripts keep this player's quest tables up to date; the text reaches nothing else.
            EventSystem::doRestrictedString(lua, {"quests"});
            // The Lua stack goes back to its height before the script, whatever the script left on
            // it.
            lua_settop(L, top);
            break;
        }
        case PACKET_REGION_CHECK:
            if (m_localPlayer != nullptr)
            {
                Region* region = getRegion(m_localPlayer->getRegionId());
                // The check runs only while the local player actually stands in its region.
                if (region != nullptr && region->getObject(m_localPlayer->getId()) == m_localPlayer)
                    region->checkRegionData(cv);
            }
            break;
        // Chat from the server arrives as PACKET_MESSAGE, so this type is ignored here.
        case PACKET_CHAT:
            break;
        default:
            LOG_DEBUG("got package with unknown type %i", header.m_content);
            break;
    }
}

void World::sendToClients()
{
    PlayerServices* services = PlayerServices::get();
    for (const auto& entry : m_playersBySlot)
    {
        int slot = entry.first;
        WorldObject* player = entry.second;
        // Negative slots, such as the local player's, get nothing sent.
        if (slot < 0)
            continue;
        // Region events go only to players whose state is numerically at or below STATE_DEAD; all
        // other players receive world events alone.
        Region* region = player->getState() <= GameObject::STATE_DEAD ? getRegion(player->getRegionId()) : nullptr;
        std::vector<const NetEvent*> events;
        for (const NetEvent& event : m_netEvents)
            events.push_back(&event);
        if (region != nullptr)
        {
            for (const NetEvent& event : region->getNetEvents())
                events.push_back(&event);
        }
        // Each event goes in a packet of its own. When writeNetEvent returns false, the packet is
        // not sent.
        for (const NetEvent* original : events)
        {
            // A copy is stripped so the shared event stays whole for the other slots.
            NetEvent stripped = *original;
            const NetEvent* event = original;
            // The combat figures of a player fill only its own client's windows.
            if (event->m_type == NetEvent::OBJECT_CHANGED && (event->m_data & Creature::NETEVENT_COMBAT_INFO) &&
                event->m_id != player->getId() && getPlayer(event->m_id) != nullptr)
            {
                stripped.m_data &= ~Creature::NETEVENT_COMBAT_INFO;
                // An event left with no data bits after stripping is not sent to this slot.
                if (stripped.m_data == 0)
                    continue;
                event = &stripped;
            }
            NetworkPacket* packet = m_network->createPacket();
            PacketHeader(PACKET_NET_EVENT, 1).toString(packet);
            if (writeNetEvent(region, event, packet))
                m_network->pushSlotMessage(packet, slot, NET_RELIABLE);
            m_network->deallocatePacket(packet);
        }
        // Script text gathered for this player is taken and sent once.
        std::string script = services != nullptr ? services->takeScriptText(player) : "";
        if (!script.empty())
            sendPacket(slot, PACKET_SCRIPT, 1, [&script](CharConv* cv) { cv->writeString(script); });
        // On frames where the 2000 ms timer ticks, active players get the ids of their region's
        // objects for PACKET_REGION_CHECK.
        if (player->getState() == GameObject::STATE_ACTIVE && region != nullptr && m_timerTicks[TIMER_2000MS])
        {
            sendPacket(slot, PACKET_REGION_CHECK, 1, [region](CharConv* cv) { region->writeObjectIds(cv); });
        }
    }
}

void World::updatePlayers()
{
    // The player loop runs only once a local player exists.
    if (m_localPlayer != nullptr)
    {
        // The loop runs over a copy because removePlayer erases entries from m_playersBySlot
        // during it.
        std::map<int, WorldObject*> players = m_playersBySlot;
        for (const auto& entry : players)
        {
            int slot = entry.first;
            WorldObject* player = entry.second;
            // On the server, a remote player whose slot is no longer connected, or who has quit,
            // is removed and skipped.
            if (m_server && slot != -1 &&
                ((m_network && m_network->getSlotStatus(slot) != NET_CONNECTED) ||
                 player->getState() == GameObject::STATE_QUIT))
            {
                removePlayer(slot, player);
                continue;
            }
            // ENTER_REGION, which a PACKET_REGION_CHANGE sets on a client, becomes
            // REGION_DATA_WAITING and sends a region request to slot 0.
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
            if (m_server && player->getState() == GameObject::STATE_REGION_DATA_COMPLETE &&
                getRegion(player->getRegionId()) != nullptr)
            {
                // The location passed here is not read, because a complete player skips the step
                // that stores it; the location remembered when the handshake began decides
                // instead.
                insertPlayerIntoRegion(player, player->getRegionId(), "entry_south");
            }
            if (m_server && slot != -1 && m_network)
            {
                readServerPackets(slot, player);
                // A command read from the slot may have removed the player; in that case its net
                // events are skipped.
                if (getPlayerBySlot(slot) != player)
                    continue;
            }
            // Changes marked on the player since the last call become one OBJECT_CHANGED world
            // event, and the mask is cleared.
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
        // A client that is no longer connected reads nothing, and a timeout also sets the local
        // player to STATE_QUIT.
        if (status != NET_CONNECTED)
        {
            if (status == NET_TIMEOUT && m_localPlayer != nullptr)
                m_localPlayer->setState(GameObject::STATE_QUIT);
            return;
        }
        readClientPackets();
        return;
    }
    // The server sends only after every player's packets have been read and their changes queued.
    sendToClients();
}
