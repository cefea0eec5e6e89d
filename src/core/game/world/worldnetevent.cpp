// World: NetEvents written for the clients and read from the server.

#include "world.h"

#include "charconv.h"
#include "creature.h"
#include "dialogue.h"
#include "dropitem.h"
#include "fraction.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logger.h"
#include "player.h"
#include "projectile.h"
#include "region.h"
#include "worldobject.h"

#include <cmath>
#include <map>
#include <memory>

namespace
{
/// The equipment of a creature; null for other objects and creatures without one.
Equipement* equipementOf(WorldObject* object)
{
    // dynamic_cast yields null for any WorldObject that is not a Creature, so callers get null
    // both for non-creatures and for creatures that carry no equipment.
    Creature* creature = dynamic_cast<Creature*>(object);
    return creature != nullptr ? creature->getEquipement() : nullptr;
}

/// Applies NetEvent 50 (the whole equipment), 51 (one item) or 52 (one item removed).
bool processEquipementEvent(WorldObject* object, const NetEvent& event, CharConv* cv)
{
    // The object comes from Region::getObject in readEquipementEvent and may be null or not a
    // creature. Both cases return false, which makes the caller log the event and stop reading the
    // packet.
    Creature* creature = dynamic_cast<Creature*>(object);
    if (creature == nullptr)
        return false;
    // A full snapshot creates the equipment on first use and then clears it, so the items read
    // next replace what the creature held before instead of joining it.
    if (event.m_type == NetEvent::CREATURE_EQUIPEMENT)
    {
        if (creature->getEquipement() == nullptr)
            creature->setEquipement(new Equipement(100, 100, 100));
        creature->getEquipement()->clear();
        return creature->getEquipement()->fromStringComplete(cv);
    }
    // Events for a single item need equipment that already exists; without it the payload cannot
    // be applied and the event fails.
    Equipement* equipement = creature->getEquipement();
    if (equipement == nullptr)
        return false;
    // The item stays null for CREATURE_ITEM_REMOVED, so the swap below puts nothing into slot
    // m_data, which empties that slot.
    Item* item = nullptr;
    if (event.m_type == NetEvent::CREATURE_ITEM_SET)
    {
        char type = 0;
        std::string subtype;
        int id = 0;
        // The item's head (type byte, subtype and id) chooses the concrete class through
        // ItemFactory before the body is read into it.
        if (!Item::readHead(cv, type, subtype, id))
            return false;
        // The item is held in a unique_ptr so that it is freed on return if the factory has no
        // class for the head or the body ends early.
        std::unique_ptr<Item> read(ItemFactory::createItem(static_cast<unsigned char>(type), subtype, id));
        if (!read || !read->fromStringComplete(cv))
            return false;
        // release hands the item over, so the unique_ptr no longer frees it when the scope ends.
        item = read.release();
    }
    // The item that was there goes.
    equipement->swapItem(item, event.m_data);
    delete item;
    return true;
}

/// A one-byte party id as the events carry it.
bool readPartyId(CharConv* cv, int& party)
{
    // Exactly one byte is read, matching writePartyMember and writePartyCandidate, which write the
    // party id with a char cast.
    char c = 0;
    cv->readChar(c);
    party = c;
    return !cv->failed();
}

// What a NetEvent's type needs: the World's side, which knows every player, or the
// region of the client's player.
enum class EventScope
{
    /// Players, parties, fractions and objects the World finds itself.
    WORLD,
    /// Presentation of the region; without one the event is skipped.
    REGION_IF_ANY,
    /// Contents of the region; without one the packet's reading ends.
    REGION,
};

// ---------------------------------------------------------------- writing, by event type

/// Writes the payload after the event's head; false when the event must not be sent.
typedef bool (*EventWriter)(World& world, Region* region, const NetEvent& event, CharConv* cv);

// With a region, the object is looked up among the players first and then in that region. A client
// without a region only gets changes of players. Returning false drops the event for this client.
bool writeObjectChanged(World& world, Region* region, const NetEvent& event, CharConv* cv)
{
    WorldObject* object = region != nullptr ? world.findObject(region, event.m_id) : world.getPlayer(event.m_id);
    if (object == nullptr)
        return false;
    object->writeNetEvent(&event, cv);
    return true;
}

bool writePlayerChangedRegion(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    if (player == nullptr)
        return false;
    // The payload is the position that insertPlayerIntoRegion gave the player before it queued
    // this event. readPlayerChangedRegion reads these two floats in the same order.
    cv->writeFloat(player->getPosition().m_x);
    cv->writeFloat(player->getPosition().m_y);
    return true;
}

bool writeWaypointLearned(World& world, Region*, const NetEvent& event, CharConv*)
{
    // The head already carries the waypoint in m_data, so the only check is that the player still
    // exists. The event for a player who has left is not sent.
    return world.getPlayer(event.m_id) != nullptr;
}

bool writePlayerEvent(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    // Player::writeEvent decides both the payload and whether the event goes out at all.
    return player != nullptr && player->writeEvent(event, cv);
}

bool writePartyMember(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    if (player == nullptr)
        return false;
    // A player's party is found by its fraction id, as readPartyEvent does with
    // getParty(getFraction()). The id is sent as one byte.
    cv->writeChar(static_cast<char>(player->getFraction()));
    return true;
}

bool writePartyCandidate(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    if (player == nullptr)
        return false;
    // This is the candidate party id as one byte. readPartyEvent takes the player out of its
    // earlier candidate party before adding it to this one.
    cv->writeChar(static_cast<char>(player->getCandidateParty()));
    return true;
}

bool writePartyRelation(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    // m_data names the party whose relation changed and m_id names the other party. If the party
    // no longer exists, relation 0 is sent instead of dropping the event.
    Party* party = world.getParty(event.m_data);
    int relation = party != nullptr ? party->getRelation(event.m_id) : 0;
    LOG_DEBUG("party %i changed relation to %i to %i", event.m_data, event.m_id, relation);
    cv->writeChar(static_cast<char>(relation));
    return true;
}

bool writeFractionRelation(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    // m_id and m_data are the two fraction ids, narrowed to short as World::getRelation takes
    // them. The relation goes out as one byte.
    cv->writeChar(
        static_cast<char>(world.getRelation(static_cast<short>(event.m_id), static_cast<short>(event.m_data))));
    return true;
}

bool writeObjectCreated(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // Writers with region scope may use region without a null check, because World::writeNetEvent
    // returns before calling them when region is null.
    WorldObject* object = region->getObject(event.m_id);
    if (object == nullptr)
        return false;
    object->toString(cv);
    return true;
}

bool writeProjectileCreated(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    Projectile* projectile = region->getProjectile(event.m_id);
    if (projectile == nullptr)
        return false;
    projectile->toString(cv);
    // The mask is cleared right after the full record is written, so change flags set before the
    // creation do not stay pending after it.
    projectile->clearNetEventMask();
    return true;
}

bool writeProjectileChanged(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    Projectile* projectile = region->getProjectile(event.m_id);
    if (projectile == nullptr)
        return false;
    projectile->writeNetEvent(&event, cv);
    return true;
}

bool writeDropItemCreated(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    DropItem* dropItem = region->getDropItem(event.m_id);
    if (dropItem == nullptr)
        return false;
    // A created drop item is handled the same way as a created projectile: the full record is
    // written, then the mask is cleared.
    dropItem->toString(cv);
    dropItem->clearNetEventMask();
    return true;
}

bool writeCamera(World&, Region* region, const NetEvent&, CharConv* cv)
{
    // The camera, lights and music list are written from the receiving client's region whatever
    // the event's id. The head only says which of them to refresh.
    region->getCamera().toString(cv);
    return true;
}

bool writeLights(World&, Region* region, const NetEvent&, CharConv* cv)
{
    region->writeLights(cv);
    return true;
}

bool writeMusicList(World&, Region* region, const NetEvent&, CharConv* cv)
{
    region->writeMusicList(cv);
    return true;
}

bool writeEquipement(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // Both an object that is not a creature and a creature without equipment suppress the event.
    Equipement* equipement = equipementOf(region->getObject(event.m_id));
    if (equipement == nullptr)
        return false;
    equipement->toStringComplete(cv);
    return true;
}

bool writeCreatureItem(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    Equipement* equipement = equipementOf(region->getObject(event.m_id));
    // m_data is the equipment slot, and an empty slot suppresses the event. A removal goes out as
    // CREATURE_ITEM_REMOVED, which has no writer, so its head alone is sent.
    Item* item = equipement != nullptr ? equipement->getItem(event.m_data) : nullptr;
    if (item == nullptr)
        return false;
    item->toStringComplete(cv);
    return true;
}

bool writeDialogue(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // A changed dialogue that is gone goes out without payload.
    Dialogue* dialogue = region->getDialogue(event.m_id);
    // A missing dialogue drops DIALOGUE_CREATED but still sends DIALOGUE_CHANGED as a bare head.
    // readDialogueChanged recognises that case because nothing remains in the packet.
    if (dialogue == nullptr)
        return event.m_type == NetEvent::DIALOGUE_CHANGED;
    dialogue->toString(cv);
    return true;
}

bool writeFloatingText(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // A text that is gone is still announced, with no payload. readFloatingText then finds nothing
    // left in the packet and returns true.
    auto it = region->getFloatingTexts().find(event.m_id);
    if (it == region->getFloatingTexts().end())
        return true;
    const FloatingText& text = *it->second;
    // The field order here must match readFloatingText field for field, because the reader takes
    // the fields back in exactly this sequence.
    text.m_text.toString(cv);
    cv->writeFloat(text.m_time);
    cv->writeFloat(text.m_maxTime);
    cv->writeFloat(text.m_rise);
    cv->writeShort(text.m_size);
    cv->writeFloat(text.m_position.m_x);
    cv->writeFloat(text.m_position.m_y);
    cv->writeString(text.m_colour);
    return true;
}

struct EventWriting
{
    // World::writeNetEvent checks the scope before write is called: any scope other than WORLD
    // writes only the head for a client with no region.
    EventScope scope;
    /// Null: the head says it all.
    EventWriter write;
};

/// The payload writer of each event type; a type without entry has no payload.
const std::map<int, EventWriting>& eventWriters()
{
    // The map is built once on the first call and shared afterwards. Event types that are missing
    // from it, such as OBJECT_DELETED, PLAYER_LEFT or CUTSCENE_MODE, go out as the head only.
    static const std::map<int, EventWriting> writers = {
        {NetEvent::OBJECT_CHANGED, {EventScope::WORLD, &writeObjectChanged}},
        {NetEvent::PLAYER_CHANGED_REGION, {EventScope::WORLD, &writePlayerChangedRegion}},
        {NetEvent::PLAYER_WAYPOINT_LEARNED, {EventScope::WORLD, &writeWaypointLearned}},
        {NetEvent::PLAYER_ITEM_SET, {EventScope::WORLD, &writePlayerEvent}},
        {NetEvent::PLAYER_WEAPON_SET, {EventScope::WORLD, &writePlayerEvent}},
        {NetEvent::PARTY_MEMBER, {EventScope::WORLD, &writePartyMember}},
        {NetEvent::PARTY_CANDIDATE, {EventScope::WORLD, &writePartyCandidate}},
        {NetEvent::PARTY_RELATION, {EventScope::WORLD, &writePartyRelation}},
        {NetEvent::FRACTION_RELATION, {EventScope::WORLD, &writeFractionRelation}},
        {NetEvent::OBJECT_CREATED, {EventScope::REGION, &writeObjectCreated}},
        {NetEvent::PROJECTILE_CREATED, {EventScope::REGION, &writeProjectileCreated}},
        {NetEvent::PROJECTILE_CHANGED, {EventScope::REGION, &writeProjectileChanged}},
        {NetEvent::DROPITEM_CREATED, {EventScope::REGION, &writeDropItemCreated}},
        {NetEvent::CAMERA, {EventScope::REGION, &writeCamera}},
        {NetEvent::LIGHTS, {EventScope::REGION, &writeLights}},
        {NetEvent::MUSIC_LIST, {EventScope::REGION, &writeMusicList}},
        {NetEvent::CREATURE_EQUIPEMENT, {EventScope::REGION, &writeEquipement}},
        {NetEvent::CREATURE_ITEM_SET, {EventScope::REGION, &writeCreatureItem}},
        {NetEvent::DIALOGUE_CREATED, {EventScope::REGION, &writeDialogue}},
        {NetEvent::DIALOGUE_CHANGED, {EventScope::REGION, &writeDialogue}},
        {NetEvent::FLOATING_TEXT, {EventScope::REGION, &writeFloatingText}},
    };
    return writers;
}

// ---------------------------------------------------------------- reading, by event type

/// Applies the payload after the event's head; false ends the reading of the packet.
typedef bool (*EventReader)(World& world, Region* region, const NetEvent& event, CharConv* cv);

bool readObjectChanged(World& world, Region* region, const NetEvent& event, CharConv* cv)
{
    // Players are found even without a region, but for any other id a null region makes findObject
    // return null.
    WorldObject* object = world.findObject(region, event.m_id);
    if (object == nullptr)
    {
        // The false ends the reading of the whole packet, because the payload that follows belongs
        // to an object reader that is not there to consume it.
        if (world.isFirstEventForMissing(event.m_id))
            LOG_DEBUG("object %i for event does not exist", event.m_id);
        return false;
    }
    object->processNetEvent(&event, cv);
    // A short payload leaves the stream out of step, so the packet's remaining events are
    // abandoned rather than misread.
    if (cv->failed())
    {
        LOG_ERROR("change of object %i ends early", event.m_id);
        return false;
    }
    return true;
}

bool readObjectDeleted(World& world, Region* region, const NetEvent& event, CharConv*)
{
    WorldObject* object = world.findObject(region, event.m_id);
    if (object == nullptr)
        return false;
    // Players leave through events 11 and 12 only.
    if (world.getPlayer(event.m_id) == object)
    {
        LOG_DEBUG("deletion of player %i ignored", event.m_id);
        return true;
    }
    // To get here, findObject must have found something that is not a player, and it only finds
    // such objects when a region is given, so region is never null on this line.
    region->eraseObject(object);
    return true;
}

bool readPlayerLeft(World& world, Region*, const NetEvent& event, CharConv*)
{
    Player* player = world.getPlayer(event.m_id);
    // A server event never deletes the local player. An unknown id is already gone and needs
    // nothing.
    if (player == nullptr || player == world.getLocalPlayer())
        return true;
    LOG_DEBUG("player %i left the game", event.m_id);
    world.deletePlayer(player);
    return true;
}

bool readPlayerChangedRegion(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    if (player == nullptr)
        return true;
    float x = 0.0f;
    float y = 0.0f;
    cv->readFloat(x);
    cv->readFloat(y);
    // The negated comparison also refuses NaN, for which both fabs(x) < 1.0e6f and its opposite
    // are false. An x of 2.0e6 is refused the same way.
    if (cv->failed() || !(std::fabs(x) < 1.0e6f && std::fabs(y) < 1.0e6f))
    {
        LOG_ERROR("region change of player %i refused", event.m_id);
        return false;
    }
    // Taken out of the copy it stands in, the local player too, so that
    // it is never filed at a place other than its position.
    Region* old = world.getRegion(player->getRegionId());
    // The player is removed only when the old region really holds this exact object, so a stale
    // region id cannot remove a different object that has the same id.
    if (old != nullptr && old->getObject(event.m_id) == player)
    {
        old->removeObject(player);
        // A local player taken out of its region with a state at or below STATE_DEAD gets
        // STATE_REGION_DATA_COMPLETE. On a client, insertPlayerIntoRegion places the local player
        // only in that state.
        if (player == world.getLocalPlayer() && player->getState() <= GameObject::STATE_DEAD)
            player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
    }
    // The region id is set before calling insertPlayerIntoRegion, so that method sees no change of
    // region and does not reset the state to STATE_INACTIVE. The position set next is the one it
    // starts from.
    player->setRegionId(static_cast<short>(event.m_data));
    player->setPosition(x, y);
    world.insertPlayerIntoRegion(player, static_cast<short>(event.m_data), "");
    return true;
}

bool readWaypointLearned(World& world, Region*, const NetEvent& event, CharConv*)
{
    // Learnt here as the server said, without telling anybody again.
    Player* player = world.getPlayer(event.m_id);
    if (player != nullptr)
        player->addWaypoint(static_cast<short>(event.m_data), false);
    return true;
}

bool readPlayerEvent(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    if (player == nullptr)
    {
        // Of the player events, only PLAYER_WEAPON_SET lets the reading go on when the player is
        // unknown. The item events for an unknown player end the packet with an error.
        bool optional = event.m_type == NetEvent::PLAYER_WEAPON_SET;
        if (!optional)
            LOG_ERROR("event %i for unknown player %i", event.m_type, event.m_id);
        return optional;
    }
    // Both a refusal by Player::processEvent and a short payload end the packet.
    if (!player->processEvent(event, cv) || cv->failed())
    {
        LOG_ERROR("event %i for player %i could not be applied", event.m_type, event.m_id);
        return false;
    }
    return true;
}

bool readPartyEvent(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    Player* player = world.getPlayer(event.m_id);
    int partyId = 0;
    // A party event needs a known player and a readable one-byte party id; if either is missing,
    // the packet ends.
    if (player == nullptr || !readPartyId(cv, partyId))
    {
        LOG_ERROR("party event %i for unknown player %i", event.m_type, event.m_id);
        return false;
    }
    Party* party = world.getParty(partyId);
    if (party == nullptr)
    {
        LOG_ERROR("party event %i for player %i names party %i", event.m_type, event.m_id, partyId);
        return false;
    }
    // A new membership first leaves the party named by the player's fraction. A new candidacy
    // likewise first leaves the earlier candidate party.
    if (event.m_type == NetEvent::PARTY_MEMBER)
    {
        Party* old = world.getParty(player->getFraction());
        if (old != nullptr)
            old->removeMember(event.m_id);
        party->addMember(event.m_id);
        return true;
    }
    Party* old = world.getParty(player->getCandidateParty());
    if (old != nullptr)
        old->removeCandidate(event.m_id);
    party->addCandidate(event.m_id);
    return true;
}

bool readPartyRelation(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    char relation = 0;
    cv->readChar(relation);
    Party* party = world.getParty(event.m_data);
    if (cv->failed() || party == nullptr)
    {
        LOG_ERROR("relation event for party %i refused", event.m_data);
        return false;
    }
    // m_id is the other party, matching writePartyRelation, which asks party m_data for
    // getRelation(m_id).
    party->setRelation(event.m_id, relation);
    return true;
}

bool readFractionRelation(World& world, Region*, const NetEvent& event, CharConv* cv)
{
    char relation = 0;
    cv->readChar(relation);
    if (cv->failed())
        return false;
    LOG_DEBUG("set relation %i %i to %i", event.m_id, event.m_data, relation);
    // The fraction ids are narrowed to short just as on the writing side, so both sides address
    // the same pair.
    world.setRelation(static_cast<short>(event.m_id), static_cast<short>(event.m_data), relation);
    return true;
}

bool readObjectCreated(World& world, Region* region, const NetEvent&, CharConv* cv)
{
    // The event head is not used here; everything the region needs is parsed from the record that
    // follows.
    return region->createObjectFromString(cv, world.getPlayers());
}

bool readProjectileCreated(World&, Region* region, const NetEvent&, CharConv* cv)
{
    return region->createProjectileFromString(cv);
}

bool readProjectileDeleted(World&, Region* region, const NetEvent& event, CharConv*)
{
    // Deletions carry no payload. Deleting an id the region does not hold is left to
    // Region::deleteProjectile and never ends the packet.
    region->deleteProjectile(event.m_id);
    return true;
}

bool readProjectileChanged(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    Projectile* projectile = region->getProjectile(event.m_id);
    if (projectile == nullptr)
    {
        LOG_DEBUG("projectile %i for event does not exist", event.m_id);
        return false;
    }
    projectile->processNetEvent(&event, cv);
    return !cv->failed();
}

bool readDropItemCreated(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    region->createDropItemFromString(cv);
    // Success is judged by whether the id from the head is now present, so a record whose id
    // differs from the head's id ends the packet.
    return !cv->failed() && region->getDropItem(event.m_id) != nullptr;
}

bool readDropItemDeleted(World&, Region* region, const NetEvent& event, CharConv*)
{
    region->deleteDropItem(event.m_id, true);
    return true;
}

bool readCutsceneMode(World&, Region* region, const NetEvent& event, CharConv*)
{
    // Any non-zero m_data turns the mode on; 0 turns it off.
    region->setCutsceneMode(event.m_data != 0);
    return true;
}

bool readCamera(World&, Region* region, const NetEvent&, CharConv* cv)
{
    region->getCamera().fromString(cv);
    return !cv->failed();
}

bool readLights(World&, Region* region, const NetEvent&, CharConv* cv)
{
    region->readLights(cv);
    return !cv->failed();
}

bool readMusicList(World&, Region* region, const NetEvent&, CharConv* cv)
{
    region->readMusicList(cv);
    return !cv->failed();
}

bool readEquipementEvent(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // region->getObject may return null or an object that is not a creature.
    // processEquipementEvent turns both into false, which is logged here with the event type.
    if (!processEquipementEvent(region->getObject(event.m_id), event, cv))
    {
        LOG_ERROR("equipment event %i for creature %i could not be applied", event.m_type, event.m_id);
        return false;
    }
    return true;
}

bool readDialogueCreated(World&, Region* region, const NetEvent&, CharConv* cv)
{
    // Both the region's own verdict and the stream state must hold for the event to succeed.
    return region->createDialogueFromString(cv) && !cv->failed();
}

bool readDialogueDeleted(World&, Region* region, const NetEvent& event, CharConv*)
{
    // Deleting an unknown dialogue is tolerated, so a repeated deletion does not end the packet.
    if (region->getDialogue(event.m_id) != nullptr)
        region->deleteDialogue(event.m_id);
    return true;
}

bool readDialogueChanged(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // Nothing to read when the server no longer had the dialogue, or nothing to change here.
    Dialogue* dialogue = region->getDialogue(event.m_id);
    // An empty rest of the packet works as the no-payload signal because World::sendToClients puts
    // each NetEvent in a packet of its own. Nothing from a following event can sit behind it.
    if (dialogue == nullptr || cv->remaining() == 0)
        return true;
    int ownId = 0;
    cv->readInt(ownId);
    return dialogue->fromString(cv);
}

bool readFloatingText(World&, Region* region, const NetEvent& event, CharConv* cv)
{
    // The server writes nothing for a text that is gone.
    if (cv->remaining() == 0)
        return true;
    // The text is held in a unique_ptr so that any early return frees the half-read text.
    // Ownership moves to the region only after every field has been read.
    std::unique_ptr<FloatingText> text(new FloatingText);
    if (!text->m_text.fromString(cv))
        return false;
    cv->readFloat(text->m_time);
    cv->readFloat(text->m_maxTime);
    cv->readFloat(text->m_rise);
    cv->readShort(text->m_size);
    cv->readFloat(text->m_position.m_x);
    cv->readFloat(text->m_position.m_y);
    cv->readString(text->m_colour);
    if (cv->failed())
    {
        LOG_ERROR("floating text %i ends early", event.m_id);
        return false;
    }
    // The packet's age comes in whole seconds.
    text->m_time -= cv->getDelay() * 1000.0f;
    region->insertFloatingText(event.m_id, std::move(text));
    return true;
}

struct EventReading
{
    EventScope scope;
    EventReader read;
};

/// The reader of each event type a client takes; other types are unknown.
const std::map<int, EventReading>& eventReaders()
{
    // The map is built once on first use. A type with no entry is logged by
    // World::processNetEvent, which then returns true so the caller goes on with the next event.
    static const std::map<int, EventReading> readers = {
        {NetEvent::OBJECT_CHANGED, {EventScope::WORLD, &readObjectChanged}},
        {NetEvent::OBJECT_DELETED, {EventScope::WORLD, &readObjectDeleted}},
        {NetEvent::PLAYER_LEFT, {EventScope::WORLD, &readPlayerLeft}},
        {NetEvent::PLAYER_CHANGED_REGION, {EventScope::WORLD, &readPlayerChangedRegion}},
        {NetEvent::PLAYER_WAYPOINT_LEARNED, {EventScope::WORLD, &readWaypointLearned}},
        {NetEvent::PLAYER_ITEM_SET, {EventScope::WORLD, &readPlayerEvent}},
        {NetEvent::PLAYER_ITEM_REMOVED, {EventScope::WORLD, &readPlayerEvent}},
        {NetEvent::PLAYER_WEAPON_SET, {EventScope::WORLD, &readPlayerEvent}},
        {NetEvent::PARTY_MEMBER, {EventScope::WORLD, &readPartyEvent}},
        {NetEvent::PARTY_CANDIDATE, {EventScope::WORLD, &readPartyEvent}},
        {NetEvent::PARTY_RELATION, {EventScope::WORLD, &readPartyRelation}},
        {NetEvent::FRACTION_RELATION, {EventScope::WORLD, &readFractionRelation}},
        {NetEvent::CUTSCENE_MODE, {EventScope::REGION_IF_ANY, &readCutsceneMode}},
        {NetEvent::CAMERA, {EventScope::REGION_IF_ANY, &readCamera}},
        {NetEvent::LIGHTS, {EventScope::REGION_IF_ANY, &readLights}},
        {NetEvent::MUSIC_LIST, {EventScope::REGION_IF_ANY, &readMusicList}},
        {NetEvent::FLOATING_TEXT, {EventScope::REGION_IF_ANY, &readFloatingText}},
        {NetEvent::OBJECT_CREATED, {EventScope::REGION, &readObjectCreated}},
        {NetEvent::PROJECTILE_CREATED, {EventScope::REGION, &readProjectileCreated}},
        {NetEvent::PROJECTILE_DELETED, {EventScope::REGION, &readProjectileDeleted}},
        {NetEvent::PROJECTILE_CHANGED, {EventScope::REGION, &readProjectileChanged}},
        {NetEvent::DROPITEM_CREATED, {EventScope::REGION, &readDropItemCreated}},
        {NetEvent::DROPITEM_DELETED, {EventScope::REGION, &readDropItemDeleted}},
        {NetEvent::CREATURE_EQUIPEMENT, {EventScope::REGION, &readEquipementEvent}},
        {NetEvent::CREATURE_ITEM_SET, {EventScope::REGION, &readEquipementEvent}},
        {NetEvent::CREATURE_ITEM_REMOVED, {EventScope::REGION, &readEquipementEvent}},
        {NetEvent::DIALOGUE_CREATED, {EventScope::REGION, &readDialogueCreated}},
        {NetEvent::DIALOGUE_DELETED, {EventScope::REGION, &readDialogueDeleted}},
        {NetEvent::DIALOGUE_CHANGED, {EventScope::REGION, &readDialogueChanged}},
    };
    return readers;
}
} // namespace

bool ObjectHead::fromString(CharConv* cv)
{
    // The head is two strings and then an int. readPlayerData uses it to find or create the player
    // before the player's body is read.
    cv->readString(m_type);
    cv->readString(m_subtype);
    cv->readInt(m_id);
    return !cv->failed();
}

void DataRequest::toString(CharConv* cv) const
{
    // The kind is written as one byte, then the id as an int and the region as a short. fromString
    // reads the same three fields in this order.
    cv->writeChar(static_cast<char>(m_kind));
    cv->writeInt(m_id);
    cv->writeShort(m_regionId);
}

bool DataRequest::fromString(CharConv* cv)
{
    unsigned char kind = 0;
    // The kind is read as an unsigned char, so a kind arriving from a client is always between 0
    // and 255 when handleDataRequest compares it.
    cv->readByte(kind);
    cv->readInt(m_id);
    cv->readShort(m_regionId);
    // readServerPackets passes the request on only when this returns true, so a partly read
    // request is never handled.
    m_kind = kind;
    return !cv->failed();
}

WorldObject* World::findObject(Region* region, int id) const
{
    // Players come first: an id held by a player is returned even if the region also has an object
    // under that id, and a null region still finds players.
    WorldObject* player = getPlayer(id);
    if (player != nullptr)
        return player;
    return region != nullptr ? region->getObject(id) : nullptr;
}

bool World::writeNetEvent(Region* region, const NetEvent* event, CharConv* cv)
{
    // The head always has three fields: the type narrowed to one byte, then m_data and m_id as
    // ints. World::processNetEvent reads the same layout.
    cv->writeChar(static_cast<char>(event->m_type));
    cv->writeInt(event->m_data);
    cv->writeInt(event->m_id);
    auto it = eventWriters().find(event->m_type);
    // No writer means the head is the whole event, and it is sent.
    if (it == eventWriters().end())
        return true;
    // The rest belongs to a region: a player that is not in one gets nothing more.
    if (it->second.scope != EventScope::WORLD && region == nullptr)
        return true;
    // A false from the writer tells World::sendToClients to drop the packet for every client that
    // shares the same region and stripping.
    return it->second.write(*this, region, *event, cv);
}

bool World::processNetEvent(Region* region, CharConv* cv)
{
    char type = 0;
    NetEvent event;
    cv->readChar(type);
    cv->readInt(event.m_data);
    cv->readInt(event.m_id);
    // A short head leaves nothing usable, so readNetEvents stops its loop over the packet's
    // events.
    if (cv->failed())
    {
        LOG_ERROR("NetEvent record ends early");
        return false;
    }
    event.m_type = type;
    auto it = eventReaders().find(event.m_type);
    if (it == eventReaders().end())
    {
        LOG_ERROR("unknown event type %i", event.m_type);
        return true;
    }
    if (region == nullptr && it->second.scope == EventScope::REGION_IF_ANY)
        return true;
    if (region == nullptr && it->second.scope == EventScope::REGION)
    {
        LOG_DEBUG("event %i without region", event.m_type);
        return false;
    }
    return it->second.read(*this, region, event, cv);
}
