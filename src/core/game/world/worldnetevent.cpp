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
#include "playerservices.h"
#include "projectile.h"
#include "region.h"
#include "worldobject.h"

#include <cmath>

namespace
{
/// The equipment of a creature; null for other objects and creatures without one.
Equipement* equipementOf(WorldObject* object)
{
    Creature* creature = dynamic_cast<Creature*>(object);
    return creature != nullptr ? creature->getEquipement() : nullptr;
}

/// Applies NetEvent 50 (the whole equipment), 51 (one item) or 52 (one item removed).
bool processEquipementEvent(WorldObject* object, const NetEvent& event, CharConv* cv)
{
    Creature* creature = dynamic_cast<Creature*>(object);
    if (creature == nullptr)
        return false;
    if (event.m_type == NetEvent::CREATURE_EQUIPEMENT)
    {
        if (creature->getEquipement() == nullptr)
            creature->setEquipement(new Equipement(100, 100, 100));
        creature->getEquipement()->clear();
        return creature->getEquipement()->fromStringComplete(cv);
    }
    Equipement* equipement = creature->getEquipement();
    if (equipement == nullptr)
        return false;
    Item* item = nullptr;
    if (event.m_type == NetEvent::CREATURE_ITEM_SET)
    {
        char type = 0;
        std::string subtype;
        int id = 0;
        if (!Item::readHead(cv, type, subtype, id))
            return false;
        std::unique_ptr<Item> read(ItemFactory::createItem(static_cast<unsigned char>(type), subtype, id));
        if (!read || !read->fromStringComplete(cv))
            return false;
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
    char c = 0;
    cv->readChar(c);
    party = c;
    return !cv->failed();
}

} // namespace

bool ObjectHead::fromString(CharConv* cv)
{
    cv->readString(m_type);
    cv->readString(m_subtype);
    cv->readInt(m_id);
    return !cv->failed();
}

void DataRequest::toString(CharConv* cv) const
{
    cv->writeChar(static_cast<char>(m_kind));
    cv->writeInt(m_id);
    cv->writeShort(m_regionId);
}

bool DataRequest::fromString(CharConv* cv)
{
    unsigned char kind = 0;
    cv->readByte(kind);
    cv->readInt(m_id);
    cv->readShort(m_regionId);
    m_kind = kind;
    return !cv->failed();
}

WorldObject* World::findObject(Region* region, int id) const
{
    WorldObject* player = getPlayer(id);
    if (player != nullptr)
        return player;
    return region != nullptr ? region->getObject(id) : nullptr;
}

bool World::writeNetEvent(Region* region, const NetEvent* event, CharConv* cv)
{
    cv->writeChar(static_cast<char>(event->m_type));
    cv->writeInt(event->m_data);
    cv->writeInt(event->m_id);

    PlayerServices* services = PlayerServices::get();
    switch (event->m_type)
    {
        case NetEvent::OBJECT_CHANGED:
        {
            WorldObject* object = region != nullptr ? findObject(region, event->m_id) : getPlayer(event->m_id);
            if (object == nullptr)
                return false;
            object->writeNetEvent(event, cv);
            return true;
        }
        case NetEvent::PLAYER_CHANGED_REGION:
        {
            WorldObject* player = getPlayer(event->m_id);
            if (player == nullptr)
                return false;
            cv->writeFloat(player->getPosition().m_x);
            cv->writeFloat(player->getPosition().m_y);
            return true;
        }
        case NetEvent::PLAYER_WAYPOINT_LEARNED:
            return getPlayer(event->m_id) != nullptr;
        case NetEvent::PLAYER_ITEM_SET:
        case NetEvent::PLAYER_WEAPON_SET:
        {
            WorldObject* player = getPlayer(event->m_id);
            if (player == nullptr || services == nullptr)
                return false;
            return services->writeEvent(player, *event, cv);
        }
        case NetEvent::PARTY_MEMBER:
        {
            WorldObject* player = getPlayer(event->m_id);
            if (player == nullptr)
                return false;
            cv->writeChar(static_cast<char>(player->getFraction()));
            return true;
        }
        case NetEvent::PARTY_CANDIDATE:
        {
            WorldObject* player = getPlayer(event->m_id);
            if (player == nullptr)
                return false;
            int candidate = services != nullptr ? services->getCandidateParty(player) : -1;
            cv->writeChar(static_cast<char>(candidate));
            return true;
        }
        case NetEvent::PARTY_RELATION:
        {
            Party* party = getParty(event->m_data);
            int relation = party != nullptr ? party->getRelation(event->m_id) : 0;
            LOG_DEBUG("party %i changed relation to %i to %i", event->m_data, event->m_id, relation);
            cv->writeChar(static_cast<char>(relation));
            return true;
        }
        case NetEvent::FRACTION_RELATION:
            cv->writeChar(
                static_cast<char>(getRelation(static_cast<short>(event->m_id), static_cast<short>(event->m_data))));
            return true;
        default:
            break;
    }

    // The rest belongs to a region: a player that is not in one gets nothing more.
    if (region == nullptr)
        return true;
    switch (event->m_type)
    {
        case NetEvent::OBJECT_CREATED:
        {
            WorldObject* object = region->getObject(event->m_id);
            if (object == nullptr)
                return false;
            object->toString(cv);
            return true;
        }
        case NetEvent::PROJECTILE_CREATED:
        case NetEvent::PROJECTILE_CHANGED:
        {
            Projectile* projectile = region->getProjectile(event->m_id);
            if (projectile == nullptr)
                return false;
            if (event->m_type == NetEvent::PROJECTILE_CREATED)
            {
                projectile->toString(cv);
                projectile->clearNetEventMask();
            }
            else
            {
                projectile->writeNetEvent(event, cv);
            }
            return true;
        }
        case NetEvent::DROPITEM_CREATED:
        {
            DropItem* dropItem = region->getDropItem(event->m_id);
            if (dropItem == nullptr)
                return false;
            dropItem->toString(cv);
            dropItem->clearNetEventMask();
            return true;
        }
        case NetEvent::CAMERA:
            region->getCamera().toString(cv);
            return true;
        case NetEvent::LIGHTS:
            region->writeLights(cv);
            return true;
        case NetEvent::MUSIC_LIST:
            region->writeMusicList(cv);
            return true;
        case NetEvent::CREATURE_EQUIPEMENT:
        case NetEvent::CREATURE_ITEM_SET:
        {
            Equipement* equipement = equipementOf(region->getObject(event->m_id));
            if (equipement == nullptr)
                return false;
            if (event->m_type == NetEvent::CREATURE_EQUIPEMENT)
            {
                equipement->toStringComplete(cv);
                return true;
            }
            Item* item = equipement->getItem(event->m_data);
            if (item == nullptr)
                return false;
            item->toStringComplete(cv);
            return true;
        }
        case NetEvent::DIALOGUE_CREATED:
        case NetEvent::DIALOGUE_CHANGED:
        {
            // A changed dialogue that is gone goes out without payload.
            Dialogue* dialogue = region->getDialogue(event->m_id);
            if (dialogue == nullptr)
                return event->m_type == NetEvent::DIALOGUE_CHANGED;
            dialogue->toString(cv);
            return true;
        }
        case NetEvent::FLOATING_TEXT:
        {
            auto it = region->getFloatingTexts().find(event->m_id);
            if (it == region->getFloatingTexts().end())
                return true;
            const FloatingText& text = *it->second;
            text.m_text.toString(cv);
            cv->writeFloat(text.m_time);
            cv->writeFloat(text.m_maxTime);
            cv->writeFloat(text.m_rise);
            cv->writeShort(text.m_size);
            cv->writeFloat(text.m_position.m_x);
            cv->writeFloat(text.m_position.m_y);
            return true;
        }
        default:
            return true;
    }
}

bool World::processNetEvent(Region* region, CharConv* cv)
{
    char type = 0;
    NetEvent event;
    cv->readChar(type);
    cv->readInt(event.m_data);
    cv->readInt(event.m_id);
    if (cv->failed())
    {
        LOG_ERROR("NetEvent record ends early");
        return false;
    }
    event.m_type = type;
    int id = event.m_id;
    PlayerServices* services = PlayerServices::get();

    switch (event.m_type)
    {
        case NetEvent::OBJECT_CHANGED:
        {
            WorldObject* object = findObject(region, id);
            if (object == nullptr)
            {
                LOG_DEBUG("object %i for event does not exist", id);
                return false;
            }
            object->processNetEvent(&event, cv);
            if (cv->failed())
            {
                LOG_ERROR("change of object %i ends early", id);
                return false;
            }
            return true;
        }
        case NetEvent::OBJECT_DELETED:
        {
            WorldObject* object = findObject(region, id);
            if (object == nullptr)
                return false;
            // Players leave through events 11 and 12 only.
            if (getPlayer(id) == object)
            {
                LOG_DEBUG("deletion of player %i ignored", id);
                return true;
            }
            object->destroy();
            if (region->removeObject(object))
                delete object;
            return true;
        }
        case NetEvent::PLAYER_LEFT:
        {
            WorldObject* player = getPlayer(id);
            if (player == nullptr || player == m_localPlayer)
                return true;
            LOG_DEBUG("player %i left the game", id);
            Region* own = getRegion(player->getRegionId());
            if (own != nullptr)
                own->removeObject(player);
            erasePlayer(player);
            delete player;
            return true;
        }
        case NetEvent::PLAYER_CHANGED_REGION:
        {
            WorldObject* player = getPlayer(id);
            if (player == nullptr)
                return true;
            float x = 0.0f;
            float y = 0.0f;
            cv->readFloat(x);
            cv->readFloat(y);
            if (cv->failed() || !(std::fabs(x) < 1.0e6f && std::fabs(y) < 1.0e6f))
            {
                LOG_ERROR("region change of player %i refused", id);
                return false;
            }
            // Taken out of the copy it stands in, the local player too, so that
            // it is never filed at a place other than its position.
            Region* old = getRegion(player->getRegionId());
            if (old != nullptr && old->getObject(id) == player)
            {
                old->removeObject(player);
                if (player == m_localPlayer && player->getState() <= GameObject::STATE_DEAD)
                    player->setState(GameObject::STATE_REGION_DATA_COMPLETE);
            }
            player->setRegionId(static_cast<short>(event.m_data));
            player->setPosition(x, y);
            insertPlayerIntoRegion(player, static_cast<short>(event.m_data), "");
            return true;
        }
        case NetEvent::PLAYER_WAYPOINT_LEARNED:
        {
            // Learnt here as the server said, without telling anybody again.
            WorldObject* player = getPlayer(id);
            if (player != nullptr)
                player->addWaypoint(static_cast<short>(event.m_data), false);
            return true;
        }
        case NetEvent::PLAYER_ITEM_SET:
        case NetEvent::PLAYER_ITEM_REMOVED:
        case NetEvent::PLAYER_WEAPON_SET:
        {
            WorldObject* player = getPlayer(id);
            if (player == nullptr)
            {
                bool optional = event.m_type == NetEvent::PLAYER_WEAPON_SET;
                if (!optional)
                    LOG_ERROR("event %i for unknown player %i", event.m_type, id);
                return optional;
            }
            if (services == nullptr || !services->processEvent(player, event, cv) || cv->failed())
            {
                LOG_ERROR("event %i for player %i could not be applied", event.m_type, id);
                return false;
            }
            return true;
        }
        case NetEvent::PARTY_MEMBER:
        case NetEvent::PARTY_CANDIDATE:
        {
            WorldObject* player = getPlayer(id);
            int partyId = 0;
            if (player == nullptr || !readPartyId(cv, partyId))
            {
                LOG_ERROR("party event %i for unknown player %i", event.m_type, id);
                return false;
            }
            Party* party = getParty(partyId);
            if (party == nullptr)
            {
                LOG_ERROR("party event %i for player %i names party %i", event.m_type, id, partyId);
                return false;
            }
            if (event.m_type == NetEvent::PARTY_MEMBER)
            {
                Party* old = getParty(player->getFraction());
                if (old != nullptr)
                    old->removeMember(id);
                party->addMember(id);
                return true;
            }
            int candidate = services != nullptr ? services->getCandidateParty(player) : -1;
            Party* old = getParty(candidate);
            if (old != nullptr)
                old->removeCandidate(id);
            party->addCandidate(id);
            return true;
        }
        case NetEvent::PARTY_RELATION:
        {
            char relation = 0;
            cv->readChar(relation);
            Party* party = getParty(event.m_data);
            if (cv->failed() || party == nullptr)
            {
                LOG_ERROR("relation event for party %i refused", event.m_data);
                return false;
            }
            party->setRelation(id, relation);
            return true;
        }
        case NetEvent::FRACTION_RELATION:
        {
            char relation = 0;
            cv->readChar(relation);
            if (cv->failed())
                return false;
            LOG_DEBUG("set relation %i %i to %i", id, event.m_data, relation);
            setRelation(static_cast<short>(id), static_cast<short>(event.m_data), relation);
            return true;
        }
        default:
            break;
    }

    switch (event.m_type)
    {
        case NetEvent::CUTSCENE_MODE:
        case NetEvent::CAMERA:
        case NetEvent::LIGHTS:
        case NetEvent::MUSIC_LIST:
        case NetEvent::FLOATING_TEXT:
            if (region == nullptr)
                return true;
            break;
        case NetEvent::OBJECT_CREATED:
        case NetEvent::PROJECTILE_CREATED:
        case NetEvent::PROJECTILE_DELETED:
        case NetEvent::PROJECTILE_CHANGED:
        case NetEvent::DROPITEM_CREATED:
        case NetEvent::DROPITEM_DELETED:
        case NetEvent::CREATURE_EQUIPEMENT:
        case NetEvent::CREATURE_ITEM_SET:
        case NetEvent::CREATURE_ITEM_REMOVED:
        case NetEvent::DIALOGUE_CREATED:
        case NetEvent::DIALOGUE_DELETED:
        case NetEvent::DIALOGUE_CHANGED:
            if (region == nullptr)
            {
                LOG_DEBUG("event %i without region", event.m_type);
                return false;
            }
            break;
        default:
            LOG_ERROR("unknown event type %i", event.m_type);
            return true;
    }

    switch (event.m_type)
    {
        case NetEvent::OBJECT_CREATED:
            return region->createObjectFromString(cv, m_playersById);
        case NetEvent::PROJECTILE_CREATED:
            return region->createProjectileFromString(cv);
        case NetEvent::PROJECTILE_DELETED:
            region->deleteProjectile(id);
            return true;
        case NetEvent::PROJECTILE_CHANGED:
        {
            Projectile* projectile = region->getProjectile(id);
            if (projectile == nullptr)
            {
                LOG_DEBUG("projectile %i for event does not exist", id);
                return false;
            }
            projectile->processNetEvent(&event, cv);
            return !cv->failed();
        }
        case NetEvent::DROPITEM_CREATED:
            region->createDropItemFromString(cv);
            return !cv->failed() && region->getDropItem(id) != nullptr;
        case NetEvent::DROPITEM_DELETED:
            region->deleteDropItem(id, true);
            return true;
        case NetEvent::CUTSCENE_MODE:
            region->setCutsceneMode(event.m_data != 0);
            return true;
        case NetEvent::CAMERA:
            region->getCamera().fromString(cv);
            return !cv->failed();
        case NetEvent::LIGHTS:
            region->readLights(cv);
            return !cv->failed();
        case NetEvent::MUSIC_LIST:
            region->readMusicList(cv);
            return !cv->failed();
        case NetEvent::CREATURE_EQUIPEMENT:
        case NetEvent::CREATURE_ITEM_SET:
        case NetEvent::CREATURE_ITEM_REMOVED:
            if (!processEquipementEvent(region->getObject(id), event, cv))
            {
                LOG_ERROR("equipment event %i for creature %i could not be applied", event.m_type, id);
                return false;
            }
            return true;
        case NetEvent::DIALOGUE_CREATED:
            region->createDialogueFromString(cv);
            return !cv->failed();
        case NetEvent::DIALOGUE_DELETED:
            if (region->getDialogue(id) != nullptr)
                region->deleteDialogue(id);
            return true;
        case NetEvent::DIALOGUE_CHANGED:
        {
            // Nothing to read when the server no longer had the dialogue, or nothing to change here.
            Dialogue* dialogue = region->getDialogue(id);
            if (dialogue == nullptr || cv->remaining() == 0)
                return true;
            int ownId = 0;
            cv->readInt(ownId);
            dialogue->fromString(cv);
            return !cv->failed();
        }
        default:
            return readFloatingText(region, id, cv);
    }
}

bool World::readFloatingText(Region* region, int id, CharConv* cv)
{
    // The server writes nothing for a text that is gone.
    if (cv->remaining() == 0)
        return true;
    std::unique_ptr<FloatingText> text(new FloatingText);
    if (!text->m_text.fromString(cv))
        return false;
    cv->readFloat(text->m_time);
    cv->readFloat(text->m_maxTime);
    cv->readFloat(text->m_rise);
    cv->readShort(text->m_size);
    cv->readFloat(text->m_position.m_x);
    cv->readFloat(text->m_position.m_y);
    if (cv->failed())
    {
        LOG_ERROR("floating text %i ends early", id);
        return false;
    }
    // The packet's age comes in whole seconds.
    text->m_time -= cv->getDelay() * 1000.0f;
    region->insertFloatingText(id, std::move(text));
    return true;
}
