// Creature: the text form and the NetEvent form, with the client's movement
// correction between two events.

#include "charconv.h"
#include "creature.h"
#include "logger.h"
#include "netevent.h"
#include "region.h"

#include <cmath>
#include <map>

namespace
{
/// A correction time at or below this moves the creature straight to its goal.
constexpr float MIN_CORRECTION_TIME = 0.001f;
/// A received speed at or below this length means the creature stands.
constexpr float MIN_MOVING_SPEED = 0.00001f;
/// Packets older than this (seconds) are logged.
constexpr float LOGGED_DELAY = 1000.0f;

bool isDeathState(int state)
{
    return state == GameObject::STATE_DIEING || state == GameObject::STATE_DEAD;
}
} // namespace

int Creature::timerCount(const CharConv* cv)
{
    return cv->getVersion() >= 17 ? NR_TIMERS : 2;
}

void Creature::writeStatus(CharConv* cv) const
{
    char mask = 0;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_dynAttributes.m_statusTimer[i] > 0)
            mask |= static_cast<char>(1 << i);
    }
    cv->writeChar(mask);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (mask & (1 << i))
            cv->writeFloat(m_dynAttributes.m_statusTimer[i]);
    }
}

bool Creature::readStatus(CharConv* cv)
{
    char mask = 0;
    cv->readChar(mask);
    for (int i = 0; i < NR_STATUS_EFFECTS && !cv->failed(); ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        float timer = 0;
        cv->readFloat(timer);
        if (!cv->failed())
            m_dynAttributes.m_statusTimer[i] = timer;
    }
    return !cv->failed();
}

void Creature::writeAbilities(CharConv* cv, bool withRating) const
{
    cv->writeShort(static_cast<short>(m_modifiedAttributes.m_abilities.size()));
    for (const auto& entry : m_modifiedAttributes.m_abilities)
    {
        cv->writeString(entry.first);
        cv->writeInt(entry.second.m_timerNr);
        cv->writeFloat(entry.second.m_time);
        cv->writeFloat(entry.second.m_timerValue);
        if (withRating)
            cv->writeFloat(entry.second.m_rating);
    }
}

bool Creature::readAbilities(CharConv* cv, bool withRating, std::map<std::string, CreatureAbility>& abilities) const
{
    short count = 0;
    cv->readShort(count);
    if (cv->failed())
        return false;
    if (!cv->countFits(count))
    {
        LOG_WARNING("invalid ability count %i for creature %i", count, m_id);
        return false;
    }
    abilities.clear();
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        CreatureAbility ability;
        cv->readString(name);
        cv->readInt(ability.m_timerNr);
        cv->readFloat(ability.m_time);
        cv->readFloat(ability.m_timerValue);
        if (withRating)
            cv->readFloat(ability.m_rating);
        if (cv->failed())
            return false;
        abilities[name] = ability;
    }
    return true;
}

void Creature::toString(CharConv* cv) const
{
    WorldObject::toString(cv);
    cv->writeString(m_refName);
    m_action.toString(cv);
    m_command.toString(cv);
    m_nextCommand.toString(cv);
    cv->writeFloat(m_dynAttributes.m_health);
    cv->writeFloat(m_modifiedAttributes.m_maxHealth);
    writeStatus(cv);
    cv->writeFloat(m_dynAttributes.m_hitTime);
    cv->writeInt(static_cast<int>(m_modifiedAttributes.m_specialFlags));
    cv->writeFloat(m_baseAttributes.m_stepLength);
    cv->writeShort(m_modifiedAttributes.m_walkSpeed);
    cv->writeShort(m_modifiedAttributes.m_attackSpeed);
    int timers = timerCount(cv);
    for (int i = 0; i < timers; ++i)
    {
        cv->writeFloat(m_timers[i]);
        cv->writeFloat(m_timerMaxima[i]);
    }
    writeAbilities(cv, false);
    cv->writeFloat(m_speed.m_x);
    cv->writeFloat(m_speed.m_y);
    cv->writeString(m_emotionSet);
}

void Creature::fromString(CharConv* cv)
{
    WorldObject::fromString(cv);
    if (cv->failed())
        return;
    cv->readString(m_refName);
    if (!m_action.fromString(cv) || !m_command.fromString(cv) || !m_nextCommand.fromString(cv))
        return;
    float health = 0;
    float maxHealth = 0;
    cv->readFloat(health);
    cv->readFloat(maxHealth);
    if (cv->failed())
        return;
    m_dynAttributes.m_health = health;
    m_modifiedAttributes.m_maxHealth = maxHealth;
    m_baseAttributes.m_maxHealth = maxHealth;
    if (!readStatus(cv))
        return;
    int specialFlags = 0;
    cv->readFloat(m_dynAttributes.m_hitTime);
    cv->readInt(specialFlags);
    cv->readFloat(m_baseAttributes.m_stepLength);
    cv->readShort(m_modifiedAttributes.m_walkSpeed);
    cv->readShort(m_modifiedAttributes.m_attackSpeed);
    if (cv->failed())
        return;
    m_modifiedAttributes.m_specialFlags = static_cast<unsigned int>(specialFlags);
    int timers = timerCount(cv);
    for (int i = 0; i < timers; ++i)
    {
        cv->readFloat(m_timers[i]);
        cv->readFloat(m_timerMaxima[i]);
    }
    if (!readAbilities(cv, false, m_modifiedAttributes.m_abilities))
        return;
    Vector speed;
    cv->readFloat(speed.m_x);
    cv->readFloat(speed.m_y);
    cv->readString(m_emotionSet);
    if (!cv->failed())
        setSpeed(speed, true);
}

void Creature::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    WorldObject::writeNetEvent(event, cv);
    int data = event->m_data;
    if (data & NETEVENT_REFNAME)
        cv->writeString(m_refName);
    if (data & NETEVENT_COMMAND)
        m_command.toString(cv);
    if (data & NETEVENT_ACTION)
    {
        m_action.toString(cv);
        cv->writeFloat(m_shape.m_center.m_x);
        cv->writeFloat(m_shape.m_center.m_y);
        cv->writeFloat(m_shape.m_angle);
    }
    if (data & NETEVENT_HEALTH)
        cv->writeFloat(m_dynAttributes.m_health);
    if (data & NETEVENT_LEVEL)
        cv->writeFloat(m_modifiedAttributes.m_maxHealth);
    if (data & NETEVENT_HIT_TIME)
        cv->writeFloat(m_dynAttributes.m_hitTime);
    if (data & NETEVENT_STATUS)
        writeStatus(cv);
    if (data & NETEVENT_TIMERS)
    {
        int timers = timerCount(cv);
        for (int i = 0; i < timers; ++i)
            cv->writeFloat(m_timers[i]);
        for (int i = 0; i < timers; ++i)
            cv->writeFloat(m_timerMaxima[i]);
    }
    if (data & NETEVENT_STATE)
        cv->writeChar(static_cast<char>(m_state));
    if (data & NETEVENT_ATTACK_WALK_SPEED)
    {
        cv->writeShort(m_modifiedAttributes.m_walkSpeed);
        cv->writeShort(m_modifiedAttributes.m_attackSpeed);
    }
    if (data & NETEVENT_NEXT_COMMAND)
        m_nextCommand.toString(cv);
    if (data & NETEVENT_ABILITIES)
        writeAbilities(cv, true);
    if (data & NETEVENT_SPECIAL_FLAGS)
        cv->writeInt(static_cast<int>(m_modifiedAttributes.m_specialFlags));
    if (data & NETEVENT_EXPERIENCE)
        cv->writeFloat(m_dynAttributes.m_experience);
    if (data & NETEVENT_SPEED)
    {
        cv->writeFloat(m_speed.m_x);
        cv->writeFloat(m_speed.m_y);
    }
    if (data & NETEVENT_LEVEL)
    {
        cv->writeChar(m_baseAttributes.m_level);
        cv->writeFloat(m_baseAttributes.m_experience);
        cv->writeFloat(m_baseAttributes.m_maxHealth);
        cv->writeShort(m_baseAttributes.m_strength);
        cv->writeShort(m_baseAttributes.m_dexterity);
        cv->writeShort(m_baseAttributes.m_willpower);
        cv->writeShort(m_baseAttributes.m_magicPower);
    }
    if (data & NETEVENT_SPEECH)
    {
        m_speakText.m_text.toString(cv);
        cv->writeString(m_speakText.m_emotion);
        cv->writeFloat(m_speakText.m_time);
        cv->writeChar(m_speakText.m_inDialogue ? 1 : 0);
        cv->writeFloat(m_speakText.m_elapsedTime);
        cv->writeString(m_emotionSet);
    }
    if (data & NETEVENT_TRADE)
    {
        cv->writeInt(m_tradePartner);
        cv->writeFloat(m_tradePriceFactor);
    }
    if (data & NETEVENT_DIALOGUE)
        cv->writeInt(m_dialogueId);
}

/// What reading a NetEvent learns beside the creature's own fields, and a reader per part.
struct Creature::NetEventRead
{
    /// Reads one part; false ends the reading of the event.
    typedef bool (*Part)(Creature& c, CharConv* cv, NetEventRead& read);
    struct Entry
    {
        /// The mask bits that carry the part; 0: always, a check between parts.
        int bits;
        Part read;
    };
    static const Entry PARTS[];

    Vector position;
    float angle = 0.0f;
    Vector speed;
    bool moving = false;

    static bool refName(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readString(c.m_refName);
        return true;
    }
    static bool command(Creature& c, CharConv* cv, NetEventRead&)
    {
        c.m_command.fromString(cv);
        return true;
    }
    static bool action(Creature& c, CharConv* cv, NetEventRead& read)
    {
        c.m_action.fromString(cv);
        cv->readFloat(read.position.m_x);
        cv->readFloat(read.position.m_y);
        cv->readFloat(read.angle);
        return true;
    }
    static bool health(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readFloat(c.m_dynAttributes.m_health);
        return true;
    }
    static bool maxHealth(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readFloat(c.m_modifiedAttributes.m_maxHealth);
        return true;
    }
    static bool hitTime(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readFloat(c.m_dynAttributes.m_hitTime);
        return true;
    }
    static bool status(Creature& c, CharConv* cv, NetEventRead&)
    {
        c.readStatus(cv);
        return true;
    }
    static bool timers(Creature& c, CharConv* cv, NetEventRead&)
    {
        int count = timerCount(cv);
        for (int i = 0; i < count; ++i)
            cv->readFloat(c.m_timers[i]);
        for (int i = 0; i < count; ++i)
            cv->readFloat(c.m_timerMaxima[i]);
        return true;
    }
    static bool notFailed(Creature&, CharConv* cv, NetEventRead&) { return !cv->failed(); }
    static bool state(Creature& c, CharConv* cv, NetEventRead&)
    {
        char state = 0;
        cv->readChar(state);
        if (cv->failed())
            return false;
        if (state >= STATE_REGION_DATA_WAITING && state <= STATE_QUIT)
            return true;
        if (isDeathState(state) && !isDeathState(c.m_state))
        {
            c.die();
        }
        else if (!isDeathState(state) && isDeathState(c.m_state))
        {
            // Back among the living: the grid must file it where searches look.
            Region* region = c.getRegion();
            if (region != nullptr)
                region->changeObjectGroup(&c, c.m_type.kind() == ObjectTypeName::KIND_PLAYER ? GROUP_PLAYER
                                                                                             : GROUP_MONSTER);
        }
        c.setState(state, true);
        return true;
    }
    static bool attackWalkSpeed(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readShort(c.m_modifiedAttributes.m_walkSpeed);
        cv->readShort(c.m_modifiedAttributes.m_attackSpeed);
        return true;
    }
    static bool nextCommand(Creature& c, CharConv* cv, NetEventRead&)
    {
        c.m_nextCommand.fromString(cv);
        return true;
    }
    static bool abilities(Creature& c, CharConv* cv, NetEventRead&)
    {
        std::map<std::string, CreatureAbility> read;
        if (!c.readAbilities(cv, true, read))
            return false;
        // The server sent the abilities as its modifiers left them: rebuilding them from the
        // base here would undo the modifiers on this side.
        std::map<std::string, CreatureAbility>& modified = c.m_modifiedAttributes.m_abilities;
        std::map<std::string, CreatureAbility> abilities;
        for (const auto& entry : read)
        {
            CreatureAbility& base = c.m_baseAttributes.m_abilities[entry.first];
            auto old = modified.find(entry.first);
            CreatureAbility& ability = abilities[entry.first] = old != modified.end() ? old->second : base;
            for (CreatureAbility* target : {&base, &ability})
            {
                target->m_timerNr = entry.second.m_timerNr;
                target->m_time = entry.second.m_time;
                target->m_timerValue = entry.second.m_timerValue;
                target->m_rating = entry.second.m_rating;
            }
        }
        modified.swap(abilities);
        return true;
    }
    static bool specialFlags(Creature& c, CharConv* cv, NetEventRead&)
    {
        int flags = 0;
        cv->readInt(flags);
        if (!cv->failed())
            c.m_modifiedAttributes.m_specialFlags = static_cast<unsigned int>(flags);
        return true;
    }
    static bool experience(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readFloat(c.m_dynAttributes.m_experience);
        return true;
    }
    static bool movement(Creature&, CharConv* cv, NetEventRead& read)
    {
        cv->readFloat(read.speed.m_x);
        cv->readFloat(read.speed.m_y);
        read.moving = !cv->failed() && read.speed.getLength() > MIN_MOVING_SPEED;
        return true;
    }
    static bool level(Creature& c, CharConv* cv, NetEventRead&)
    {
        char level = 0;
        cv->readChar(level);
        c.m_baseAttributes.m_level = static_cast<signed char>(level);
        cv->readFloat(c.m_baseAttributes.m_experience);
        cv->readFloat(c.m_baseAttributes.m_maxHealth);
        cv->readShort(c.m_baseAttributes.m_strength);
        cv->readShort(c.m_baseAttributes.m_dexterity);
        cv->readShort(c.m_baseAttributes.m_willpower);
        cv->readShort(c.m_baseAttributes.m_magicPower);
        return true;
    }
    static bool speech(Creature& c, CharConv* cv, NetEventRead&)
    {
        c.m_speakText.clear();
        char flag = 0;
        c.m_speakText.m_text.fromString(cv);
        cv->readString(c.m_speakText.m_emotion);
        cv->readFloat(c.m_speakText.m_time);
        cv->readChar(flag);
        cv->readFloat(c.m_speakText.m_elapsedTime);
        cv->readString(c.m_emotionSet);
        c.m_speakText.m_inDialogue = flag != 0;
        return true;
    }
    static bool trade(Creature& c, CharConv* cv, NetEventRead&)
    {
        cv->readInt(c.m_tradePartner);
        cv->readFloat(c.m_tradePriceFactor);
        return true;
    }
    static bool dialogue(Creature& c, CharConv* cv, NetEventRead&)
    {
        int id = 0;
        cv->readInt(id);
        if (!cv->failed())
            c.setDialogueId(id);
        return true;
    }
};

// The order in which writeNetEvent writes the parts.
const Creature::NetEventRead::Entry Creature::NetEventRead::PARTS[] = {
    {NETEVENT_REFNAME, &refName},
    {NETEVENT_COMMAND, &command},
    {NETEVENT_ACTION, &action},
    {NETEVENT_HEALTH, &health},
    {NETEVENT_LEVEL, &maxHealth},
    {NETEVENT_HIT_TIME, &hitTime},
    {NETEVENT_STATUS, &status},
    {NETEVENT_TIMERS, &timers},
    {0, &notFailed},
    {NETEVENT_STATE, &state},
    {NETEVENT_ATTACK_WALK_SPEED, &attackWalkSpeed},
    {NETEVENT_NEXT_COMMAND, &nextCommand},
    {NETEVENT_ABILITIES, &abilities},
    {NETEVENT_SPECIAL_FLAGS, &specialFlags},
    {NETEVENT_EXPERIENCE, &experience},
    {NETEVENT_SPEED, &movement},
    {NETEVENT_LEVEL, &level},
    {NETEVENT_SPEECH, &speech},
    {NETEVENT_TRADE, &trade},
    {NETEVENT_DIALOGUE, &dialogue},
};

void Creature::processNetEvent(const NetEvent* event, CharConv* cv)
{
    WorldObject::processNetEvent(event, cv);
    if (cv->failed())
        return;
    int data = event->m_data;
    float delaySeconds = cv->getDelay();
    if (delaySeconds > LOGGED_DELAY)
        LOG_DEBUG("got packet with delay %f %f", delaySeconds, delaySeconds);
    // The packet age comes in whole seconds; every time here is in milliseconds.
    float delay = delaySeconds * 1000.0f;

    NetEventRead read;
    read.position = m_shape.m_center;
    read.angle = m_shape.m_angle;
    for (const NetEventRead::Entry& part : NetEventRead::PARTS)
    {
        if ((part.bits == 0 || (data & part.bits) != 0) && !part.read(*this, cv, read))
            return;
    }
    if (cv->failed())
        return;
    const Vector& eventPosition = read.position;
    const float eventAngle = read.angle;
    const Vector& receivedSpeed = read.speed;
    const bool moving = read.moving;

    if (moving)
    {
        float remaining = m_action.m_time - m_action.m_elapsedTime;
        Vector goal = eventPosition + receivedSpeed * remaining;
        float t = remaining;
        if (data & NETEVENT_ACTION)
            t -= delay;
        if (t <= MIN_CORRECTION_TIME)
        {
            moveTo(goal.m_x, goal.m_y, true);
        }
        else
        {
            Vector speed = (goal - m_shape.m_center) * (1.0f / t);
            setSpeed(speed, true);
            if (speed.getLength() > 4 * receivedSpeed.getLength())
            {
                Vector place = goal - receivedSpeed * t;
                moveTo(place.m_x, place.m_y, true);
                setSpeed(receivedSpeed, true);
            }
        }
    }

    if (data & NETEVENT_ACTION)
    {
        m_action.m_elapsedTime += delay;
        if (m_action.m_elapsedTime > m_action.m_time)
        {
            if (!moving)
            {
                moveTo(eventPosition.m_x, eventPosition.m_y);
                m_shape.m_angle = eventAngle;
            }
            m_action.m_type = "noaction";
            m_action.m_elapsedTime = 0;
        }
        else
        {
            if (!moving && m_action.m_type != "noaction")
            {
                moveTo(eventPosition.m_x, eventPosition.m_y);
                m_shape.m_angle = eventAngle;
            }
            const AbilityInfo* info = Action::getActionInfo(m_action.m_type);
            if (info != nullptr && info->m_baseAbility == "walk" && moving)
                m_shape.m_angle = std::atan2(m_speed.m_y, m_speed.m_x);
        }
    }
}
