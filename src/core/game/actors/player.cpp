// Player: construction, records, NetEvents, queries and messages.

#include "player.h"

#include "charconv.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "objectfactory.h"
#include "options.h"
#include "pathfind.h"
#include "region.h"
#include "scriptvalue.h"
#include "world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace
{
// Sizes handed to the Equipement constructor for the player's own inventory, in the order big,
// medium, small; the STASH_ values below do the same for the stash.
constexpr short PLAYER_BIG = 5;
constexpr short PLAYER_MEDIUM = 14;
constexpr short PLAYER_SMALL = 30;
constexpr short STASH_BIG = 15;
constexpr short STASH_MEDIUM = 21;
constexpr short STASH_SMALL = 30;
// Gold put into a new player's equipment by init.
constexpr int START_GOLD = 50;
} // namespace

// Clamps the goals before the fade starts: distance 70 becomes 20 when restricted and 60 when not,
// distance 2 becomes 5, and pitch 30 becomes 45 when restricted; a yaw of -90 is stored as 270.
void PlayerCamera::moveTo(float distance, float pitch, float yaw, float time)
{
    // Any value of the debug option other than "false", including the default, keeps the tighter
    // limits.
    bool restricted = Options::getInstance().getDebugOption("restrict_camera", "true") != "false";
    float maxDistance = restricted ? 20.0f : 60.0f;
    float minPitch = restricted ? 45.0f : 5.0f;
    m_goalDistance = std::min(std::max(distance, 5.0f), maxDistance);
    m_goalPitch = std::max(std::min(pitch, 90.0f), minPitch);
    m_goalYaw = std::fmod(yaw + 360.0f, 360.0f);
    // Shifts the current yaw by a full turn so the fade takes the shorter way: from 350 toward a
    // goal of 10, the yaw becomes -10 and turns 20 degrees instead of 340.
    if (m_yaw - m_goalYaw > 180.0f)
        m_yaw -= 360.0f;
    if (m_yaw - m_goalYaw < -180.0f)
        m_yaw += 360.0f;
    m_fadeTime = time;
}

// Each call covers the share time/m_fadeTime of the distance still left, which keeps the motion
// linear. With fade 100 and steps of 25, a distance of 10 with goal 20 goes to 12.5, then 15, and
// so on.
void PlayerCamera::update(float time)
{
    // Also covers a fade time of 0, so the division below never divides by zero; the yaw then
    // lands back inside 0 to 360.
    if (time >= m_fadeTime)
    {
        m_distance = m_goalDistance;
        m_pitch = m_goalPitch;
        m_yaw = m_goalYaw;
        return;
    }
    float f = time / m_fadeTime;
    m_distance = m_goalDistance * f + m_distance * (1 - f);
    m_pitch = m_goalPitch * f + m_pitch * (1 - f);
    m_yaw = m_goalYaw * f + m_yaw * (1 - f);
    m_fadeTime -= time;
}

// m_subtype must be set before init, because init looks up the class data by it.
Player::Player(int id, const std::string& subtype) : Creature(id)
{
    m_subtype = subtype;
    init();
}

Player::~Player()
{
    m_stash.reset();
}

// Resets every player field to its start value and then applies the class data. Without a World,
// both revive values are "none".
bool Player::init()
{
    World* world = World::getWorld();
    m_revivePosition.m_region = world != nullptr ? world->getStartRegion() : "none";
    m_revivePosition.m_location = world != nullptr ? world->getStartLocation() : "none";

    m_type = "PLAYER";
    m_race = "human";
    m_shape.m_type = Shape::CIRCLE;
    m_shape.m_radius = 0.5f;
    m_layer = LAYER_NORMAL;
    m_shape.m_angle = 0;

    m_attributePoints = 0;
    m_skillPoints = 0;
    m_fraction = -1;
    m_secondWeaponSet = false;

    m_equipement.reset(new Equipement(PLAYER_BIG, PLAYER_MEDIUM, PLAYER_SMALL));
    m_stash.reset(new Equipement(STASH_BIG, STASH_MEDIUM, STASH_SMALL));
    m_equipement->setGold(START_GOLD);

    m_messageTimer = 0;
    m_candidateParty = -1;
    m_dynAttributes.m_experience = 0;
    m_lastAttackerName.setText("");
    m_lastTargetName.setText("");
    m_lastAttackerBlockChance = 0;
    m_lastAttackerArmorFactor = 0;
    m_lastTargetHitChance = 0;
    m_lastTargetArmorFactor = 0;
    m_usingWaypoint = false;

    const PlayerBasicData* data = ObjectFactory::getPlayerBasicData(m_subtype);
    // An unknown class keeps the defaults above, with no abilities, items or level set, and still
    // counts as success.
    if (data == nullptr)
        return true;

    m_baseAttributes = data->m_baseAttributes;
    // All four action slots start as the class's basic ability.
    m_baseAction = m_leftAction = m_rightAction = m_alternateAction = data->m_basicAbility;
    m_baseAttributes.m_abilities[data->m_basicAbility].m_timerNr = -1;
    m_learnableAbilities = data->m_learnableAbilities;
    for (const std::string& subtype : data->m_startItems)
    {
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 0, 0);
        // insertItem returns 0 when nothing had room. Outside a region the item then stays with
        // the caller, so it is deleted here; inside a region it lies on the ground and is not
        // deleted.
        if (item != nullptr && insertItem(item, true, true) == 0 && getRegion() == nullptr)
            delete item;
    }

    m_baseAttributes.m_level = 1;
    m_baseAttributes.m_experience = 100;
    m_modifiedAttributes.m_maxHealth = m_baseAttributes.m_maxHealth;
    recalcAttributes();
    // Drops any mask bits set during setup, so a new player starts with no pending NetEvent data.
    m_netEventMask = 0;
    return true;
}

bool Player::destroy()
{
    World* world = World::getWorld();
    // A player in no party keeps m_fraction -1; a null party is skipped before the base object is
    // destroyed.
    Party* party = world != nullptr ? world->getParty(m_fraction) : nullptr;
    if (party != nullptr)
        party->removeMember(m_id);
    return Creature::destroy();
}

// ---------------------------------------------------------------- whole object and NetEvents

void Player::toString(CharConv* cv) const
{
    // After the Creature record come the level as one char, then the look, then a count and each
    // worn item (place as short, short form) from ARMOR to SHIELD2, then the waypoint count and
    // ids. fromString reads the same order.
    Creature::toString(cv);
    cv->writeChar(m_baseAttributes.m_level);
    m_look.toString(cv);
    // The items are counted in a first pass so the reader knows how many place and item pairs
    // follow.
    int count = 0;
    for (int place = Equipement::ARMOR; place <= Equipement::SHIELD2; ++place)
    {
        if (m_equipement->getItem(place) != nullptr)
            ++count;
    }
    cv->writeInt(count);
    for (int place = Equipement::ARMOR; place <= Equipement::SHIELD2; ++place)
    {
        Item* item = m_equipement->getItem(place);
        if (item == nullptr)
            continue;
        cv->writeShort(static_cast<short>(place));
        item->toString(cv);
    }
    cv->writeInt(static_cast<int>(m_waypoints.size()));
    cv->writeNewline();
    for (short id : m_waypoints)
        cv->writeShort(id);
}

void Player::fromString(CharConv* cv)
{
    Creature::fromString(cv);
    char level = 1;
    cv->readChar(level);
    m_baseAttributes.m_level = level;
    m_look.fromString(cv);
    m_emotionSet = m_look.m_emotionSet;
    int count = 0;
    cv->readInt(count);
    LOG_DEBUG("number of items: %i", count);
    // A bad count stops the read before any item, which leaves the waypoints unchanged.
    if (cv->failed() || count < 0 || count > Equipement::SHIELD2)
        return;
    for (int i = 0; i < count; ++i)
    {
        // An unknown item is skipped; the stream stays in step.
        if (!readWornItem(cv) && cv->failed())
            return;
    }
    int waypoints = 0;
    cv->readInt(waypoints);
    // The old waypoints are cleared only after the count is accepted; ids read before a stream
    // failure are kept.
    if (cv->failed() || waypoints < 0 || !cv->countFits(waypoints))
        return;
    m_waypoints.clear();
    for (int i = 0; i < waypoints && !cv->failed(); ++i)
    {
        short id = 0;
        cv->readShort(id);
        if (!cv->failed())
            m_waypoints.insert(id);
    }
}

namespace
{
/// Reads one placed item; null (the record read to its end) for a subtype that is not registered.
Item* readPlacedItem(CharConv* cv, short& position, bool complete)
{
    // complete selects the long item form, used by PLAYER_ITEM_SET events, or the short worn form
    // that toString writes. Gold needs no registered basic data to be accepted.
    cv->readShort(position);
    char type = 0;
    std::string subtype;
    int id = 0;
    if (!Item::readHead(cv, type, subtype, id))
        return nullptr;
    bool known = type == ITEM_GOLD_TYPE || ItemFactory::getItemBasicData(subtype) != nullptr;
    Item* item = known ? ItemFactory::createItem(type, subtype, id, 0, 0) : nullptr;
    if (item == nullptr)
    {
        LOG_ERROR("unknown item subtype %s (type %i) skipped", subtype.c_str(), type);
        // The scrap item reads the rest of the unknown record, so the stream stays aligned. The
        // caller tells this case apart from a broken stream by cv->failed().
        Item scrap(-1);
        scrap.m_type = type;
        if (complete)
            scrap.fromStringComplete(cv);
        else
            scrap.fromString(cv);
        return nullptr;
    }
    bool ok = complete ? item->fromStringComplete(cv) : item->fromString(cv);
    if (!ok)
    {
        delete item;
        return nullptr;
    }
    return item;
}
} // namespace

bool Player::readItem(CharConv* cv)
{
    short position = 0;
    Item* item = readPlacedItem(cv, position, true);
    if (item == nullptr)
        return false;
    // swapItem puts the new item at the place and hands back through the pointer what was there,
    // or null. That old item is what gets deleted.
    m_equipement->swapItem(item, position);
    delete item;
    return true;
}

bool Player::readWornItem(CharConv* cv)
{
    short position = 0;
    Item* item = readPlacedItem(cv, position, false);
    if (item == nullptr)
        return false;
    m_equipement->swapItem(item, position);
    delete item;
    return true;
}

// Writes the payload that processEvent reads. Waypoint and removal events carry everything in
// m_data. GOLD_STORED is a pseudo-place whose payload is the gold amount as an int.
bool Player::writeEvent(const NetEvent& event, CharConv* cv) const
{
    switch (event.m_type)
    {
        case NetEvent::PLAYER_WAYPOINT_LEARNED:
        case NetEvent::PLAYER_ITEM_REMOVED:
            return true;
        case NetEvent::PLAYER_WEAPON_SET:
            cv->writeChar(m_secondWeaponSet ? 1 : 0);
            return true;
        case NetEvent::PLAYER_ITEM_SET:
        {
            if (event.m_data == Equipement::GOLD_STORED)
            {
                cv->writeInt(m_equipement->getGold());
                return true;
            }
            Item* item = m_equipement->getItem(event.m_data);
            if (item == nullptr)
            {
                LOG_ERROR("no item at pos %i (player %i)", event.m_data, m_id);
                // An empty place yields false, so no item event is sent for it.
                return false;
            }
            cv->writeShort(static_cast<short>(event.m_data));
            item->toStringComplete(cv);
            return true;
        }
        default:
            return false;
    }
}

bool Player::processEvent(const NetEvent& event, CharConv* cv)
{
    switch (event.m_type)
    {
        case NetEvent::PLAYER_WAYPOINT_LEARNED:
            m_waypoints.insert(static_cast<short>(event.m_data));
            return true;
        case NetEvent::PLAYER_ITEM_REMOVED:
        {
            Item* item = nullptr;
            // Swapping in null empties the place, and the item handed back is freed.
            m_equipement->swapItem(item, event.m_data);
            delete item;
            return true;
        }
        case NetEvent::PLAYER_WEAPON_SET:
        {
            char second = 0;
            cv->readChar(second);
            if (cv->failed())
                return false;
            m_secondWeaponSet = second != 0;
            // Switching sets changes what getWeapon and getShield return, so the attributes are
            // computed again.
            recalcAttributes();
            return true;
        }
        case NetEvent::PLAYER_ITEM_SET:
            if (event.m_data == Equipement::GOLD_STORED)
            {
                int gold = 0;
                cv->readInt(gold);
                if (cv->failed())
                    return false;
                m_equipement->setGold(gold);
                return true;
            }
            // An unknown item subtype is skipped but still counts as applied; only a broken stream
            // makes this fail.
            return readItem(cv) || !cv->failed();
        default:
            return false;
    }
}

// Each mask bit set in event->m_data adds its block, always in this order: positions, points,
// waypoint, combat info. processNetEvent must read the same order, including the four floats.
void Player::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    Creature::writeNetEvent(event, cv);
    if (event->m_data & NETEVENT_POSITIONS)
    {
        cv->writeString(m_revivePosition.m_region);
        cv->writeString(m_revivePosition.m_location);
        cv->writeString(m_portalPosition.m_region);
        cv->writeString(m_portalPosition.m_location);
    }
    if (event->m_data & NETEVENT_POINTS)
    {
        cv->writeShort(m_attributePoints);
        cv->writeShort(m_skillPoints);
    }
    if (event->m_data & NETEVENT_WAYPOINT)
        cv->writeChar(m_usingWaypoint ? 1 : 0);
    if (event->m_data & NETEVENT_COMBAT_INFO)
    {
        m_lastAttackerName.toString(cv);
        m_lastTargetName.toString(cv);
        cv->writeFloat(m_lastTargetHitChance);
        cv->writeFloat(m_lastTargetArmorFactor);
        cv->writeFloat(m_lastAttackerBlockChance);
        cv->writeFloat(m_lastAttackerArmorFactor);
    }
}

void Player::processNetEvent(const NetEvent* event, CharConv* cv)
{
    Creature::processNetEvent(event, cv);
    // Stops if the Creature part failed. The blocks below do not check the stream between reads.
    if (cv->failed())
        return;
    if (event->m_data & NETEVENT_POSITIONS)
    {
        cv->readString(m_revivePosition.m_region);
        cv->readString(m_revivePosition.m_location);
        cv->readString(m_portalPosition.m_region);
        cv->readString(m_portalPosition.m_location);
    }
    if (event->m_data & NETEVENT_POINTS)
    {
        cv->readShort(m_attributePoints);
        cv->readShort(m_skillPoints);
    }
    if (event->m_data & NETEVENT_WAYPOINT)
    {
        char on = 0;
        cv->readChar(on);
        m_usingWaypoint = on != 0;
    }
    if (event->m_data & NETEVENT_COMBAT_INFO)
    {
        m_lastAttackerName.fromString(cv);
        m_lastTargetName.fromString(cv);
        cv->readFloat(m_lastTargetHitChance);
        cv->readFloat(m_lastTargetArmorFactor);
        cv->readFloat(m_lastAttackerBlockChance);
        cv->readFloat(m_lastAttackerArmorFactor);
    }
}

// ---------------------------------------------------------------- queries

Item* Player::getWeapon() const
{
    // The second weapon set uses WEAPON2 and SHIELD2; the first uses WEAPON and SHIELD.
    return m_equipement->getItem(m_secondWeaponSet ? Equipement::WEAPON2 : Equipement::WEAPON);
}

Item* Player::getShield() const
{
    return m_equipement->getItem(m_secondWeaponSet ? Equipement::SHIELD2 : Equipement::SHIELD);
}

int Player::getWeaponKind() const
{
    // Returns 0 when there is no weapon or the item has no weapon attribute, 1 for one-handed and
    // 2 for two-handed.
    Item* weapon = getWeapon();
    if (weapon == nullptr || !weapon->m_weaponAttribute)
        return 0;
    return weapon->m_weaponAttribute->m_twoHanded ? 2 : 1;
}

std::string Player::getActionPrefix() const
{
    // An item without a weapon attribute gives plain "#OneHand". A two-handed weapon of type
    // "sword" gives "#TwoHands#sword".
    Item* weapon = getWeapon();
    if (weapon == nullptr)
        return "#Unarmed";
    const WeaponAttribute* attribute = weapon->m_weaponAttribute.get();
    std::string prefix = attribute != nullptr && attribute->m_twoHanded ? "#TwoHands" : "#OneHand";
    if (attribute != nullptr)
        prefix += "#" + attribute->m_weaponType;
    return prefix;
}

std::string Player::getActionName() const
{
    return Creature::getActionName() + getActionPrefix();
}

bool Player::canAct() const
{
    // A player is held in place while a waypoint journey is running.
    return Creature::canAct() && !m_usingWaypoint;
}

bool Player::isPartyLeader() const
{
    Party* party = getParty();
    // Having no party counts as leading, so checkWaypoint below only reaches
    // getParty()->getLeader() when a party exists.
    return party == nullptr || party->getLeader() == m_id;
}

bool Player::checkRole(const std::string& role) const
{
    // Accepted roles are the empty role and "all", a gender (1 male, 2 female), the class subtype,
    // and "leader" or "non-leader"; any other role fails. A player without a party fails
    // "non-leader".
    if (role.empty() || role == "all")
        return true;
    if ((role == "male" && m_look.m_gender == 1) || (role == "female" && m_look.m_gender == 2))
        return true;
    if (role == m_subtype)
        return true;
    bool leader = isPartyLeader();
    return (role == "leader" && leader) || (role == "non-leader" && !leader);
}

bool Player::checkWaypoint(short id) const
{
    // A party member also counts the waypoints its leader knows.
    if (m_waypoints.count(id) != 0)
        return true;
    if (isPartyLeader())
        return false;
    World* world = World::getWorld();
    const Player* leader = world != nullptr ? world->getPlayer(getParty()->getLeader()) : nullptr;
    return leader != nullptr && leader->m_waypoints.count(id) != 0;
}

// ---------------------------------------------------------------- changes

void Player::setLook(const PlayerLook& look)
{
    m_look = look;
    m_emotionSet = look.m_emotionSet;
}

void Player::setAttributePoints(short points)
{
    // Setters mark their block in the net event mask, so the next writeNetEvent sends it.
    m_attributePoints = points;
    addToNetEventMask(NETEVENT_POINTS);
}

void Player::setSkillPoints(short points)
{
    m_skillPoints = points;
    addToNetEventMask(NETEVENT_POINTS);
}

void Player::setUsingWaypoint(bool on)
{
    m_usingWaypoint = on;
    addToNetEventMask(NETEVENT_WAYPOINT);
}

void Player::setRevivePosition(const RegionLocation& position)
{
    m_revivePosition = position;
    addToNetEventMask(NETEVENT_POSITIONS);
}

void Player::setPortalPosition(const RegionLocation& position)
{
    m_portalPosition = position;
    addToNetEventMask(NETEVENT_POSITIONS);
}

void Player::addWaypoint(short id, bool shareWithParty)
{
    // A waypoint already known returns here. This also ends the sharing, since each member is
    // called with shareWithParty false.
    if (!m_waypoints.insert(id).second)
        return;
    World* world = World::getWorld();
    if (world == nullptr)
        return;
    Party* party = getParty();
    if (shareWithParty && party != nullptr)
    {
        for (int member : party->getMembers())
        {
            Player* other = world->getPlayer(member);
            if (other != nullptr && other != this)
                other->addWaypoint(id, false);
        }
    }
    // Each member that newly learns the waypoint announces it for itself, but only on the server.
    if (world->isServer())
        world->insertNetEvent(NetEvent(NetEvent::PLAYER_WAYPOINT_LEARNED, id, m_id));
}

void Player::addMessage(const std::string& text)
{
    if (text.empty())
        return;
    // Only the first line of an empty list starts the timer: "Hello" gives 5 × 500 = 2500 ms.
    if (m_messages.empty())
        m_messageTimer = static_cast<float>(text.size()) * MESSAGE_TIME_PER_CHAR;
    else
        m_messages += "\n";
    m_messages += text;
    // More than MAX_MESSAGE_LINES - 1 newlines means more than 11 lines, so the oldest lines are
    // dropped until 11 remain. text is not empty, so begin()+1 stays inside the string.
    while (std::count(m_messages.begin() + 1, m_messages.end(), '\n') > MAX_MESSAGE_LINES - 1)
        m_messages.erase(0, m_messages.find('\n') + 1);
}

void Player::updateMessageTimer(float time)
{
    if (m_messages.empty())
        return;
    // When the timer runs out, the first line goes and the timer restarts from the new first
    // line's length. After "Hi" in "Hi\nGoodbye", 7 × 500 = 3500 ms; the overshoot is not carried
    // over.
    m_messageTimer -= time;
    if (m_messageTimer >= 0)
        return;
    size_t pos = m_messages.find('\n');
    if (pos == std::string::npos)
    {
        m_messages.clear();
        return;
    }
    m_messages.erase(0, pos + 1);
    size_t next = m_messages.find('\n');
    m_messageTimer = static_cast<float>(next == std::string::npos ? m_messages.size() : next) * MESSAGE_TIME_PER_CHAR;
}

bool Player::update(float time)
{
    Creature::update(time);
    // The camera fades with the same elapsed time as the creature.
    m_camera.update(time);
    return true;
}

void Player::revive()
{
    LOG_DEBUG("reviving");
    Region* region = getRegion();
    if (region != nullptr)
        region->changeObjectGroup(this, GROUP_PLAYER);
    // Health, commands, movement, paths, timers, status and immunity timers, and timed modifiers
    // all go back to a fresh state before the player becomes active again.
    m_dynAttributes.m_health = m_modifiedAttributes.m_maxHealth;
    m_action.m_type = "noaction";
    m_command.m_type = "noaction";
    m_command.m_speedFactor = 1;
    m_nextCommand.m_type = "noaction";
    setSpeed(Vector(0, 0), true);
    for (std::unique_ptr<PathfindInfo>& info : m_pathInfos)
        info.reset();
    for (int i = 0; i < NR_TIMERS; ++i)
    {
        m_timers[i] = 0;
        m_timerMaxima[i] = 0;
    }
    m_dynAttributes.m_lastAttacker = 0;
    m_dynAttributes.m_hitTime = 0;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        m_dynAttributes.m_statusTimer[i] = 0;
        m_dynAttributes.m_immunityTimer[i] = 0;
    }
    m_dynAttributes.m_timedMods.clear();
    // The clients' copies learn of the revival only from the host.
    setState(STATE_ACTIVE, true);
    addToNetEventMask(NETEVENT_HEALTH | NETEVENT_ACTION);
    // The current command is finished before the next one is cleared and its goal zeroed. The
    // no-action then starts with time 2000 and nothing elapsed.
    finishCommand(false, true);
    m_nextCommand.clear();
    m_nextCommand.m_goalX = 0;
    m_nextCommand.m_goalY = 0;
    m_action.m_time = 2000;
    m_action.m_elapsedTime = 0;
    recalcAttributes();
}

// ---------------------------------------------------------------- script values

int Player::getValue(const std::string& key)
{
    // For its own keys it pushes one value onto the Lua stack and returns 1. Other keys go to
    // Creature, and without a Lua state nothing is pushed.
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    if (key == "attribute_points")
    {
        scriptvalue::pushNumber(L, m_attributePoints);
        return 1;
    }
    if (key == "skill_points")
    {
        scriptvalue::pushNumber(L, m_skillPoints);
        return 1;
    }
    if (key == "gold")
    {
        scriptvalue::pushNumber(L, m_equipement->getGold());
        return 1;
    }
    return Creature::getValue(key);
}

bool Player::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    if (key == "attribute_points" || key == "skill_points")
    {
        // The new value is read from the stack top and popped. Points are set through the setters,
        // so their block is sent.
        short value = scriptvalue::toShort(L, -1);
        lua_pop(L, 1);
        if (key == "attribute_points")
            setAttributePoints(value);
        else
            setSkillPoints(value);
        return true;
    }
    if (key == "gold")
    {
        // Negative gold is stored as 0 (for example -20 becomes 0). The stored amount is announced
        // on the server and pushed back onto the stack.
        int gold = std::max(0, scriptvalue::toInt(L, -1));
        lua_pop(L, 1);
        m_equipement->setGold(gold);
        announce(NetEvent::PLAYER_ITEM_SET, Equipement::GOLD_STORED);
        scriptvalue::pushNumber(L, gold);
        return true;
    }
    return Creature::setValue(key);
}

// ---------------------------------------------------------------- helpers

void Player::playSound(const std::string& name) const
{
    // Outside a region no sound plays.
    Region* region = getRegion();
    if (region != nullptr)
        region->playSound(name, getPosition().m_x, getPosition().m_y, 1.0f);
}

void Player::announce(int type, int data) const
{
    World* world = World::getWorld();
    // Clients learn of the change only through the event the server inserts.
    if (world != nullptr && world->isServer())
        world->insertNetEvent(NetEvent(type, data, m_id));
}

void Player::registerCreator()
{
    // Item descriptions name the classes an item suits.
    ItemWorldLink link = Item::getWorldLink();
    // The list is built anew on each call from the classes the object factory holds at that time.
    link.playerClasses = []()
    {
        std::vector<PlayerClassTags> classes;
        for (const auto& entry : ObjectFactory::getPlayerClasses())
        {
            const PlayerBasicData& data = *entry.second;
            classes.push_back(PlayerClassTags{data.m_name, std::vector<std::string>(data.m_itemRequirementTags.begin(),
                                                                                    data.m_itemRequirementTags.end())});
        }
        return classes;
    };
    Item::setWorldLink(link);
    // The maker ignores its first argument and the monster data; the id and subtype are all a
    // player needs.
    ObjectFactory::setCreatureCreator("PLAYER",
                                      [](const std::string&, const std::string& subtype, int id,
                                         const MonsterBasicData*) -> WorldObject* { return new Player(id, subtype); });
}

void Player::unregisterCreator()
{
    // The link is copied, changed and set again, so its other fields stay as they are.
    ItemWorldLink link = Item::getWorldLink();
    link.playerClasses = nullptr;
    Item::setWorldLink(link);
}
