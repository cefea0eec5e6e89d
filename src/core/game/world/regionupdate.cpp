// Region: the frame step, exits, revivals, triggers, dialogues and presentation.

#include "region.h"

#include "charconv.h"
#include "clientservices.h"
#include "dialogue.h"
#include "dropitem.h"
#include "event.h"
#include "eventsystem.h"
#include "logger.h"
#include "player.h"
#include "projectile.h"
#include "regiondata.h"
#include "scriptobject.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <set>
#include <vector>

namespace
{
// False when there is no World.
bool isServer()
{
    World* world = World::getWorld();
    return world != nullptr && world->isServer();
}

// Takes a copy of the keys so a loop can change the map. Callers look each id up again and skip
// ids that are gone.
template <class Map> std::vector<int> idsOf(const Map& map)
{
    std::vector<int> ids;
    ids.reserve(map.size());
    for (const auto& entry : map)
        ids.push_back(entry.first);
    return ids;
}

/// Floating texts of every region share one id counter.
int s_lastFloatingTextId = 0;
} // namespace

// Runs one frame in this order. Last frame's sounds are cleared. On the server, destroyed owned
// objects are erased before anything updates. Objects, projectiles and dropped items update.
// NetEvents are collected after those updates so they include this frame's changes. Then exits and
// revivals, teleports, and timed events turned into triggers, with those triggers dispatched in
// the same frame. Dialogues update on the server only. Camera, lights and floating texts update
// last.
void Region::update(float time)
{
    m_sounds.clear();
    if (isServer())
        removeDestroyedObjects();
    updateObjects(time);
    updateProjectiles(time);
    for (const auto& entry : m_objects.getDropItems())
        entry.second->update(time);
    if (isServer())
        collectNetEvents();
    updatePlayers();
    carryOutTeleports();
    countDownTimedEvents(time);
    dispatchTriggers();
    if (isServer())
        updateDialogues(time);
    m_camera.update(time);
    for (RegionLight& light : m_lights)
        light.update(time);
    updateFloatingTexts(time);
}

// Each id is looked up again because eraseObject changes the map. A destroyed player is left for
// the World to take out.
void Region::removeDestroyedObjects()
{
    for (int id : idsOf(m_objects.getObjects()))
    {
        auto it = m_objects.getObjects().find(id);
        if (it == m_objects.getObjects().end())
            continue;
        WorldObject* object = it->second;
        // Players leave through the World.
        if (object->isDestroyed() && isOwned(object))
            eraseObject(object);
    }
}

void Region::updateObjects(float time)
{
    for (int id : idsOf(m_objects.getObjects()))
    {
        auto it = m_objects.getObjects().find(id);
        if (it != m_objects.getObjects().end() && !it->second->isDestroyed())
            it->second->update(time);
    }
}

// A destroyed projectile is never updated. The server queues PROJECTILE_DELETED with its id before
// deleting it, so the event goes out even though the projectile is gone.
void Region::updateProjectiles(float time)
{
    bool server = isServer();
    for (int id : idsOf(m_objects.getProjectiles()))
    {
        Projectile* projectile = getProjectile(id);
        if (projectile == nullptr)
            continue;
        if (projectile->isDestroyed())
        {
            // Clients keep it until the server says it is gone.
            if (server)
            {
                insertNetEvent(NetEvent(NetEvent::PROJECTILE_DELETED, 0, id));
                deleteProjectile(id);
            }
            continue;
        }
        projectile->update(time);
    }
}

// Turns change masks into OBJECT_CHANGED or PROJECTILE_CHANGED events and then clears the masks.
// Players are skipped and keep their masks.
void Region::collectNetEvents()
{
    // A creation still queued is written from the whole object when it is sent, changes included.
    std::set<int> createdObjects;
    std::set<int> createdProjectiles;
    for (const NetEvent& event : m_netEvents)
    {
        if (event.m_type == NetEvent::OBJECT_CREATED)
            createdObjects.insert(event.m_id);
        else if (event.m_type == NetEvent::PROJECTILE_CREATED)
            createdProjectiles.insert(event.m_id);
    }
    for (const auto& entry : m_objects.getObjects())
    {
        WorldObject* object = entry.second;
        if (m_objects.isPlayer(object) || object->getNetEventMask() == 0)
            continue;
        if (createdObjects.count(entry.first) == 0)
            insertNetEvent(NetEvent(NetEvent::OBJECT_CHANGED, object->getNetEventMask(), entry.first));
        object->clearNetEventMask();
    }
    for (const auto& entry : m_objects.getProjectiles())
    {
        Projectile* projectile = entry.second.get();
        if (projectile->getNetEventMask() == 0)
            continue;
        // An event whose bits carry nothing would tell the clients nothing.
        if (createdProjectiles.count(entry.first) == 0 &&
            (projectile->getNetEventMask() & Projectile::NETEVENT_WRITTEN) != 0)
            insertNetEvent(NetEvent(NetEvent::PROJECTILE_CHANGED, projectile->getNetEventMask(), entry.first));
        // The mask is cleared even when no event was queued. For example, a mask with no
        // NETEVENT_WRITTEN bit is simply dropped.
        projectile->clearNetEventMask();
    }
}

// Hands the player to the World for another region. The position is read before removeObject. If
// the World does not know this object as that player, or cannot insert it, the player is put back
// at its old position and angle.
void Region::sendPlayer(WorldObject* player, short regionId, const std::string& location)
{
    World* world = World::getWorld();
    Player* own = world != nullptr ? world->getPlayer(player->getId()) : nullptr;
    Vector position = player->getPosition();
    removeObject(player);
    // A player the world cannot place stays here rather than being lost.
    if (own != player || !world->insertPlayerIntoRegion(own, regionId, location))
        insertObject(player, position.m_x, position.m_y, player->getAngle());
}

// The first exit whose shape meets the player's shape wins. A player sent away by an exit is not
// revived in the same pass.
void Region::updatePlayers()
{
    World* world = World::getWorld();
    for (int id : idsOf(m_objects.getPlayers()))
    {
        auto it = m_objects.getPlayers().find(id);
        if (it == m_objects.getPlayers().end())
            continue;
        WorldObject* player = it->second;

        const RegionExit* exit = nullptr;
        for (const RegionExit& candidate : m_exits)
        {
            if (player->getShape()->intersects(candidate.m_shape))
            {
                exit = &candidate;
                break;
            }
        }
        if (exit != nullptr)
        {
            RegionExit target = *exit;
            // With no World the region id is -1, and it is left to the World to refuse it.
            short regionId = world != nullptr ? world->getRegionId(target.m_destinationRegion) : -1;
            sendPlayer(player, regionId, target.m_destinationLocation);
            continue;
        }

        // The host revives and places the dead; a client's copy hears of it through NetEvents.
        if (player->getState() != GameObject::STATE_DEAD || !isServer())
            continue;
        // A dead player on the server is revived first. If its revive region is this one, it is
        // placed at the named location after getFreePlace has worked on the position; otherwise it
        // is sent to the other region.
        player->revive();
        RegionLocation revive = player->getRevivePosition();
        short regionId = world != nullptr ? world->getRegionId(revive.m_region) : -1;
        if (regionId == m_id)
        {
            Vector position = getLocation(revive.m_location);
            getFreePlace(*player->getShape(), player->getLayer(), position, player);
            player->moveTo(position.m_x, position.m_y, true);
        }
        else
        {
            sendPlayer(player, regionId, revive.m_location);
        }
    }
}

// m_teleports is swapped empty first, so a teleport requested while these run waits for the next
// frame.
void Region::carryOutTeleports()
{
    World* world = World::getWorld();
    std::map<int, RegionLocation> teleports;
    teleports.swap(m_teleports);
    for (const auto& entry : teleports)
    {
        // A player that left in this frame (by an exit, say) is not here any more.
        WorldObject* player = getObject(entry.first);
        if (player == nullptr)
            continue;
        short regionId = world != nullptr ? world->getRegionId(entry.second.m_region) : -1;
        sendPlayer(player, regionId, entry.second.m_location);
    }
}

void Region::countDownTimedEvents(float time)
{
    for (auto it = m_timedEvents.begin(); it != m_timedEvents.end();)
    {
        it->first -= time;
        if (it->first <= 0.0f)
        {
            m_triggers.push_back(std::move(it->second));
            it = m_timedEvents.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// The loop runs until the queue is empty, so triggers pushed by events during dispatch also run in
// this frame.
void Region::dispatchTriggers()
{
    while (!m_triggers.empty())
    {
        std::unique_ptr<Trigger> trigger = std::move(m_triggers.front());
        m_triggers.pop_front();
        EventSystem::ScriptRun run;
        // The region is set again and the trigger cleared for each trigger before its events run.
        EventSystem::setRegion(this);
        EventSystem::setTrigger(nullptr);

        // Events may add or take out events: run a copy of the list, each only while still registered.
        std::vector<std::shared_ptr<Event>> events;
        auto range = m_events.equal_range(trigger->getType());
        for (auto it = range.first; it != range.second; ++it)
            events.push_back(it->second.m_event);
        for (const std::shared_ptr<Event>& event : events)
        {
            auto registered = [&]()
            {
                auto bound = m_events.equal_range(trigger->getType());
                for (auto it = bound.first; it != bound.second; ++it)
                {
                    if (it->second.m_event == event)
                        return it;
                }
                return m_events.end();
            };
            if (registered() == m_events.end())
                continue;
            // The trigger's Lua variables run again before every event, so each event sees them
            // even if an earlier event changed them.
            EventSystem::doString(trigger->getLuaVariables().c_str());
            if (trigger->getDialogueId() != 0)
                EventSystem::setDialogue(getDialogue(trigger->getDialogueId()));
            bool ran = EventSystem::executeEvent(event.get());
            // A once-only event is removed only when it actually ran. It is looked up again
            // because the run may have changed m_events.
            if (event->getOnce() && ran)
            {
                auto it = registered();
                if (it != m_events.end())
                    m_events.erase(it);
            }
        }

        // The object named by the trigger gets the trigger after the region's events have run.
        if (trigger->getObjectId() != 0)
        {
            ScriptObject* object = dynamic_cast<ScriptObject*>(getObject(trigger->getObjectId()));
            if (object != nullptr)
                object->runEvents(trigger.get());
        }
    }
}

// A finished dialogue is deleted. Otherwise any change mask is sent as DIALOGUE_CHANGED and then
// cleared. The current dialogue is reset at the end so no stale pointer is left set.
void Region::updateDialogues(float time)
{
    for (int id : idsOf(m_dialogues))
    {
        Dialogue* dialogue = getDialogue(id);
        if (dialogue == nullptr)
            continue;
        EventSystem::setDialogue(dialogue);
        dialogue->update(time);
        if (dialogue->isFinished())
        {
            deleteDialogue(id);
        }
        else if (dialogue->getChangeMask() != 0)
        {
            insertNetEvent(NetEvent(NetEvent::DIALOGUE_CHANGED, dialogue->getChangeMask(), id));
            dialogue->clearChangeMask();
        }
    }
    EventSystem::setDialogue(nullptr);
}

// A text is dropped once its remaining time reaches zero or below.
void Region::updateFloatingTexts(float time)
{
    for (auto it = m_floatingTexts.begin(); it != m_floatingTexts.end();)
    {
        it->second->m_time -= time;
        if (it->second->m_time <= 0.0f)
            it = m_floatingTexts.erase(it);
        else
            ++it;
    }
}

// Each event is copied into a shared pointer owned by the region and marked as coming from data,
// which is what deleteDataEvents removes.
void Region::setEventsFromData(const RegionData* data)
{
    if (data == nullptr)
        return;
    for (const auto& entry : data->m_events)
    {
        auto event = std::make_shared<Event>(*entry.second);
        m_events.insert(std::make_pair(entry.first, RegionEvent{event, true}));
    }
}

void Region::deleteDataEvents()
{
    for (auto it = m_events.begin(); it != m_events.end();)
    {
        if (it->second.m_fromData)
            it = m_events.erase(it);
        else
            ++it;
    }
}

void Region::setCutsceneMode(bool on)
{
    m_cutsceneMode = on;
    insertNetEvent(NetEvent(NetEvent::CUTSCENE_MODE, on ? 1 : 0, m_id));
}

// An unknown light name changes nothing and sends no event.
void Region::setLight(const std::string& name, const float colour[3], float fadeTime)
{
    int index = -1;
    if (name == "ambient")
        index = LIGHT_AMBIENT;
    else if (name == "hero")
        index = LIGHT_HERO;
    else if (name == "directional")
        index = LIGHT_DIRECTIONAL;
    if (index < 0)
        return;
    m_lights[index].set(colour, fadeTime);
    insertNetEvent(NetEvent(NetEvent::LIGHTS, 0, m_id));
}

// Lights are written in array order, and readLights reads them back in the same order.
void Region::writeLights(CharConv* cv) const
{
    for (const RegionLight& light : m_lights)
        light.toString(cv);
}

void Region::readLights(CharConv* cv)
{
    for (RegionLight& light : m_lights)
        light.fromString(cv);
}

void Region::writeMusicList(CharConv* cv) const
{
    cv->writeShort(static_cast<short>(m_musicList.size()));
    for (const std::string& file : m_musicList)
        cv->writeString(file);
}

// A bad count leaves the current list as it is. Otherwise the list is cleared, which queues an
// event and may stop the music, and each file is added with its own MUSIC_LIST event. A failed
// string stops the loop with the files read so far.
void Region::readMusicList(CharConv* cv)
{
    short count = 0;
    cv->readShort(count);
    if (cv->failed() || count < 0 || !cv->countFits(count))
    {
        LOG_WARNING("invalid music list of region %i", m_id);
        return;
    }
    clearMusicList();
    for (int i = 0; i < count; ++i)
    {
        std::string file;
        cv->readString(file);
        if (cv->failed())
            return;
        addMusic(file);
    }
}

void Region::clearMusicList()
{
    m_musicList.clear();
    insertNetEvent(NetEvent(NetEvent::MUSIC_LIST, 0, m_id));
    // The music of this region stops for the player who hears it.
    World* world = World::getWorld();
    Player* local = world != nullptr ? world->getLocalPlayer() : nullptr;
    // Music stops only when the local player is in this region.
    if (local != nullptr && local->getRegionId() == m_id)
        ClientServices::get().stopMusic();
}

void Region::addMusic(const std::string& file)
{
    m_musicList.push_back(file);
    insertNetEvent(NetEvent(NetEvent::MUSIC_LIST, 0, m_id));
}

int Region::createFloatingText(const TranslatableString& text, float x, float y, short size, const std::string& colour,
                               float time, float rise)
{
    // The counter is shared across regions, so ids start at 1 and never repeat between regions.
    // m_maxTime keeps the starting time while m_time counts down.
    int id = ++s_lastFloatingTextId;
    std::unique_ptr<FloatingText> floating(new FloatingText);
    floating->m_text = text;
    floating->m_time = time;
    floating->m_maxTime = time;
    floating->m_rise = rise;
    floating->m_size = size;
    floating->m_position = Vector(x, y);
    floating->m_colour = colour;
    m_floatingTexts[id] = std::move(floating);
    if (isServer())
        insertNetEvent(NetEvent(NetEvent::FLOATING_TEXT, 0, id));
    return id;
}

int Region::createDamageText(int damage, float x, float y, short size)
{
    // Uses a fixed colour string, a time of 1000 and a rise of 0.1.
    return createFloatingText(TranslatableString(std::to_string(damage), ""), x, y, size, "FFFF5555", 1000.0f, 0.1f);
}

void Region::playSound(const std::string& name, float x, float y, float volume)
{
    RegionSound sound;
    // Sounds collect until the next update clears them at its start.
    sound.m_name = name;
    sound.m_position = Vector(x, y);
    sound.m_volume = volume;
    m_sounds.push_back(sound);
}
