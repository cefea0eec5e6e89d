/*
 * Gives region objects a name, fraction, race, interaction bits, script flags and a running
 * animation, and keeps these in step between server and clients. toString and fromString carry the
 * full record. writeNetEvent and processNetEvent carry only the sections whose bits are set in an
 * event mask, in the fixed order animation, name, flags, so both sides must read exactly what the
 * other wrote. Setters such as setName, setFlag and setAnimation mark those bits with
 * addToNetEventMask for the next event. Position and layer changes go through the object's region
 * so its grid stays current, and scripts read and write values through getValue and setValue on
 * the Lua stack.
 */
#include "worldobject.h"

#include "charconv.h"
#include "damage.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "netevent.h"
#include "region.h"
#include "scriptkeys.h"
#include "trigger.h"
#include "world.h"

#include <lua.hpp>

#include <cmath>

WorldObject::WorldObject(int id) : GameObject(id)
{
    // isCreature tests the base type set here, so a subclass constructor that sets another base
    // type afterwards makes the object a non-creature.
    setBaseType(WORLDOBJECT);
}

WorldObject::WorldObject(int id, const ObjectTypeName& type, const std::string& subtype) : GameObject(id, type, subtype)
{
    setBaseType(WORLDOBJECT);
}

WorldObject::~WorldObject() = default;

void WorldObject::writeFlags(CharConv* cv) const
{
    // The count goes out as a short and readFlags reads it back as a short; because the names come
    // from a std::set, they are written sorted and without duplicates.
    cv->writeShort(static_cast<short>(m_flags.size()));
    for (const std::string& flag : m_flags)
        cv->writeString(flag);
}

bool WorldObject::readFlags(CharConv* cv)
{
    short count = 0;
    cv->readShort(count);
    if (cv->failed())
        return false;
    // Every name takes at least one byte: a larger count cannot be genuine.
    if (!cv->countFits(count))
    {
        LOG_WARNING("invalid flag count %i for object %i", count, m_id);
        return false;
    }
    // The old set is dropped only after the count has passed the check. If a string fails after
    // this point, the set holds only the names read so far.
    m_flags.clear();
    for (int i = 0; i < count; ++i)
    {
        std::string flag;
        cv->readString(flag);
        if (cv->failed())
            return false;
        m_flags.insert(flag);
    }
    return true;
}

void WorldObject::toString(CharConv* cv) const
{
    // Field order here is the order fromString reads: base record, name, fraction, race,
    // interaction byte, flags.
    GameObject::toString(cv);
    m_name.toString(cv);
    cv->writeShort(m_fraction);
    cv->writeString(m_race);
    cv->writeChar(static_cast<char>(m_interactionFlags));
    writeFlags(cv);
}

void WorldObject::fromString(CharConv* cv)
{
    GameObject::fromString(cv);
    if (cv->failed())
        return;
    m_name.fromString(cv);
    // The values are read into locals so that a record ending early leaves the fraction, race and
    // interaction bits unchanged. The name, read straight into m_name before this, is not
    // protected the same way.
    short fraction = -1;
    std::string race;
    char flags = 0;
    cv->readShort(fraction);
    cv->readString(race);
    cv->readChar(flags);
    if (cv->failed())
        return;
    m_fraction = fraction;
    m_race = race;
    m_interactionFlags = static_cast<unsigned char>(flags);
    readFlags(cv);
}

TranslatableString WorldObject::getName() const
{
    // A name with empty raw text counts as no name, so the base class name is used instead.
    if (!m_name.getRawText().empty())
        return m_name;
    return GameObject::getName();
}

void WorldObject::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    // The sections follow the base class's in the order animation, name, flags. processNetEvent
    // reads them in the same order, so the two methods must change together.
    GameObject::writeNetEvent(event, cv);
    if (event->m_data & NETEVENT_ANIMATION)
    {
        cv->writeString(m_animationName);
        cv->writeFloat(m_animationDuration);
        cv->writeChar(m_animationRepeat ? 1 : 0);
        cv->writeFloat(m_animationTime);
    }
    if (event->m_data & NETEVENT_NAME)
        m_name.toString(cv);
    if (event->m_data & NETEVENT_FLAGS)
        writeFlags(cv);
}

void WorldObject::processNetEvent(const NetEvent* event, CharConv* cv)
{
    // The old layer and centre are saved because the base class overwrites them while reading the
    // shape, while the region still files the object under the old ones.
    short oldLayer = m_layer;
    Vector oldPosition = m_shape.m_center;
    GameObject::processNetEvent(event, cv);

    Region* region = getRegion();
    if (region != nullptr && (event->m_data & NETEVENT_SHAPE))
    {
        // The grid must follow the new layer and position, or searches on this
        // side would look for the object in the wrong place.
        short newLayer = m_layer;
        Vector newPosition = m_shape.m_center;
        // The centre is set back so that the region's layer change and move start from where the
        // object is filed now. A static object is not moved afterwards, so it keeps oldPosition.
        m_shape.m_center = oldPosition;
        if (newLayer != oldLayer)
        {
            m_layer = oldLayer;
            region->changeObjectLayer(this, newLayer);
            m_layer = newLayer;
        }
        if (newPosition != oldPosition && m_state == STATE_STATIC)
            LOG_WARNING("static object %i cannot move; its position stays", getId());
        else if (newPosition != oldPosition)
            region->moveObject(this, newPosition.m_x, newPosition.m_y);
    }
    // A base record that ends early stops here, before any WorldObject section is read, so the
    // animation, name and flags keep their values.
    if (cv->failed())
        return;

    if (event->m_data & NETEVENT_ANIMATION)
    {
        std::string name;
        float duration = 1.0f;
        char repeat = 0;
        float time = 0.0f;
        cv->readString(name);
        cv->readFloat(duration);
        cv->readChar(repeat);
        cv->readFloat(time);
        // All four animation values are taken together or not at all.
        if (cv->failed())
            return;
        m_animationName = name;
        m_animationDuration = duration;
        m_animationRepeat = repeat != 0;
        m_animationTime = time;
    }
    if (event->m_data & NETEVENT_NAME)
    {
        // The flags follow the name in the stream, so an unreadable name ends the event before
        // them.
        if (!m_name.fromString(cv))
            return;
    }
    if (event->m_data & NETEVENT_FLAGS)
        readFlags(cv);
}

bool WorldObject::update(float time)
{
    if (m_animationName.empty())
        return true;
    m_animationTime += time;
    // The test is strictly greater, so a time equal to the duration still counts as running. A
    // repeating animation wraps once per call: duration 1.0 and time 0.9 plus 0.3 gives 1.2, which
    // becomes 0.2. A finished one-off animation is cleared and its duration reset to 1.0, which
    // keeps the divisor of getActionPercent non-zero.
    if (m_animationDuration < m_animationTime)
    {
        if (m_animationRepeat)
        {
            m_animationTime -= m_animationDuration;
        }
        else
        {
            m_animationName.clear();
            m_animationDuration = 1.0f;
            m_animationTime = 0.0f;
        }
    }
    return true;
}

void WorldObject::getFlags(std::set<std::string>& flags) const
{
    flags = m_flags;
}

// The name entry reads the translated text and writes a translatable string taken from the top of
// the Lua stack. The other two entries tie a script key to the USABLE or EXACT_PICKING bit of
// m_interactionFlags.
const scriptkeys::Key<WorldObject> WorldObject::s_scriptKeys[] = {
    {"name", [](lua_State* L, const WorldObject& object) { lua_pushstring(L, object.m_name.getTranslation().c_str()); },
     [](lua_State* L, WorldObject& object)
     {
         TranslatableString name;
         EventSystem::getTranslatableString(L, name, -1);
         object.setName(name);
     }},
    scriptkeys::flag<&WorldObject::m_interactionFlags, USABLE>("usable"),
    scriptkeys::flag<&WorldObject::m_interactionFlags, EXACT_PICKING>("exact_picking"),
};

int WorldObject::getValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    // Table keys are tried first. When push finds the key it has pushed the value, and the 1 tells
    // the caller that one value lies on the stack.
    if (scriptkeys::push(L, *this, s_scriptKeys, key))
        return 1;
    if (key == "fraction")
    {
        std::string name;
        // Ids below NEUTRAL_TO_ALL are named after the id itself, so fraction 3 gives "player_3";
        // all other ids are looked up in the world.
        if (m_fraction < Fraction::NEUTRAL_TO_ALL)
        {
            name = "player_" + std::to_string(m_fraction);
        }
        else
        {
            // A fraction that does not exist gives an empty name.
            World* world = World::getWorld();
            Fraction* fraction = world != nullptr ? world->getFraction(m_fraction) : nullptr;
            if (fraction != nullptr)
                name = fraction->getName();
        }
        lua_pushstring(L, name.c_str());
        return 1;
    }
    return GameObject::getValue(key);
}

Region* WorldObject::getRegionFor(const char* operation) const
{
    Region* region = getRegion();
    if (region == nullptr)
        LOG_DEBUG("%s of object %s outside any region ignored", operation, getNameId().c_str());
    return region;
}

bool WorldObject::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    // When a table key takes the value, it is popped here and true is returned.
    if (scriptkeys::store(L, *this, s_scriptKeys, key) != nullptr)
    {
        lua_pop(L, 1);
        return true;
    }
    if (key == "fraction")
    {
        // A player's fraction cannot be changed; the value is popped and false is returned.
        if (m_type.kind() == ObjectTypeName::KIND_PLAYER)
        {
            LOG_DEBUG("You cant change the fraction of a player");
            lua_pop(L, 1);
            return false;
        }
        // The fraction comes as a name, and the world turns it into an id. getFractionId decides
        // what an unknown name maps to.
        std::string name = EventSystem::getReturnValue();
        World* world = World::getWorld();
        if (world == nullptr)
        {
            LOG_DEBUG("no world to look up fraction %s", name.c_str());
            return true;
        }
        m_fraction = world->getFractionId(name);
        LOG_DEBUG("fraction is now %i", m_fraction);
        return true;
    }
    if (key == "position")
    {
        // The value is read and popped before the region lookup, so it leaves the stack even when
        // the object stands outside every region.
        Vector position = EventSystem::getVector(L, -1);
        lua_pop(L, 1);
        Region* region = getRegionFor("position");
        if (region == nullptr)
            return true;
        // getFreePlace may shift the wanted position to a spot where the shape fits on this layer.
        // The move then goes to the adjusted spot and is announced to clients.
        region->getFreePlace(m_shape, m_layer, position, nullptr);
        region->moveObject(this, position.m_x, position.m_y);
        addToNetEventMask(NETEVENT_SHAPE);
        return true;
    }
    if (key == "layer")
    {
        const char* text = lua_tostring(L, -1);
        // A missing or non-string value gives an empty name. The region refiles the object under
        // the new layer, and the key still goes on to GameObject::setValue afterwards.
        short layer = getLayerByName(text != nullptr ? text : "", m_layer);
        Region* region = getRegion();
        if (region != nullptr)
            region->changeObjectLayer(this, layer);
    }
    return GameObject::setValue(key);
}

bool WorldObject::takeDamage(Damage* damage)
{
    Region* region = getRegionFor("damage");
    if (region == nullptr || damage == nullptr)
        return false;
    // The hit becomes an object_hit trigger that the region queues for the scripts, naming the
    // defender and the attacker.
    Trigger* trigger = new Trigger("object_hit");
    trigger->addVariable("defender", m_id);
    trigger->addVariable("attacker", damage->m_attacker);
    trigger->addVariable("_id", m_id);
    region->insertTrigger(trigger);
    return true;
}

bool WorldObject::reactOnUse(int userId)
{
    Region* region = getRegionFor("use");
    if (region == nullptr)
        return false;
    // The use becomes an object_use trigger queued in the region, naming the used object and the
    // user.
    Trigger* trigger = new Trigger("object_use");
    trigger->addVariable("used_object", m_id);
    trigger->addVariable("_id", m_id);
    trigger->addVariable("user", userId);
    region->insertTrigger(trigger);
    return true;
}

bool WorldObject::isLarge() const
{
    if (m_state == STATE_STATIC)
    {
        // Static objects are large when they cover more than three cells in a direction. An extent
        // under 3.9 (the rectangle's sides bound its turned extent) spans at most three: most objects.
        const float bound = m_shape.m_type == Shape::RECT
                                ? std::fabs(m_shape.m_extent.m_x) + std::fabs(m_shape.m_extent.m_y)
                                : m_shape.m_radius;
        if (bound < 3.9f)
            return false;
        // Grid cells are four units wide (the 0.25 factor), and the 0.01 shifts keep an edge that
        // lies exactly on a cell border from counting the next cell. With centre 10 and axis
        // extent 6: floor(3.99) - floor(1.01) = 2, three cells, not large. With extent 7:
        // floor(4.24) - floor(0.76) = 4, large.
        Vector extent = m_shape.getAxisExtent();
        float x = m_shape.m_center.m_x;
        float y = m_shape.m_center.m_y;
        float cellsX = std::floor((x + extent.m_x) * 0.25f - 0.01f) - std::floor((x - extent.m_x) * 0.25f + 0.01f);
        float cellsY = std::floor((y + extent.m_y) * 0.25f - 0.01f) - std::floor((y - extent.m_y) * 0.25f + 0.01f);
        return cellsX > 2 || cellsY > 2;
    }
    // Non-static objects use the outer radius alone: anything above 4.0, one cell width, counts as
    // large.
    return m_shape.getOuterRadius() > 4.0f;
}

WorldObject::ClickAction WorldObject::getClickAction(const WorldObject& clicker, int relation) const
{
    // Anything that is not a creature is used, whatever the relation.
    if (!isCreature())
        return ClickAction::USE;
    if (relation == Fraction::HOSTILE)
        return m_state == STATE_ACTIVE ? ClickAction::ATTACK : ClickAction::NONE;
    return &clicker != this ? ClickAction::TALK : ClickAction::NONE;
}

bool WorldObject::isCreature() const
{
    // Only objects whose base type is still WORLDOBJECT can be creatures; among these, fixed
    // objects and treasure are excluded.
    if (m_baseType != WORLDOBJECT)
        return false;
    ObjectTypeName::Kind kind = m_type.kind();
    return kind != ObjectTypeName::KIND_FIXED_OBJECT && kind != ObjectTypeName::KIND_TREASURE;
}

void WorldObject::clearFlags()
{
    m_flags.clear();
    // Clients learn of the change through the flags section of the next net event.
    addToNetEventMask(NETEVENT_FLAGS);
}

bool WorldObject::moveTo(float x, float y, bool announce)
{
    // Outside a region the position is set directly and the result stays true. Inside one, the
    // region's moveObject refiles the grid entry and decides the result. Clients hear of the move
    // only when announce is set.
    bool result = true;
    Region* region = getRegion();
    if (region != nullptr)
        result = region->moveObject(this, x, y);
    else
        setPosition(x, y);
    if (announce)
        addToNetEventMask(NETEVENT_SHAPE);
    return result;
}

int WorldObject::getGroup() const
{
    // Non-creatures are sorted out before death is checked. A dead or dying creature is therefore
    // GROUP_DEAD whatever its kind, and only living ones split into players and monsters.
    if (!isCreature())
        return GROUP_FIXED;
    if (m_state == STATE_DIEING || m_state == STATE_DEAD)
        return GROUP_DEAD;
    if (m_type.kind() == ObjectTypeName::KIND_PLAYER)
        return GROUP_PLAYER;
    return GROUP_MONSTER;
}

void WorldObject::setAnimation(const std::string& name, float duration, bool repeat)
{
    m_animationName = name;
    m_animationDuration = duration;
    m_animationRepeat = repeat;
    // The time restarts from zero even when the same animation is already running.
    m_animationTime = 0.0f;
    addToNetEventMask(NETEVENT_ANIMATION);
}

void WorldObject::setFlag(const std::string& flag, bool on)
{
    // The flags bit is set even when the flag already had the wanted state, so an unchanged flag
    // still sends the whole set.
    addToNetEventMask(NETEVENT_FLAGS);
    if (on)
        m_flags.insert(flag);
    else
        m_flags.erase(flag);
}

void WorldObject::setName(const TranslatableString& name)
{
    m_name = name;
    addToNetEventMask(NETEVENT_NAME);
}

Party* WorldObject::getParty() const
{
    World* world = World::getWorld();
    // Parties are looked up by the object's fraction id.
    return world != nullptr ? world->getParty(m_fraction) : nullptr;
}
