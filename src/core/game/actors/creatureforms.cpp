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

// Dying and dead count alike, so a change between those two states neither kills nor revives the
// creature.
bool isDeathState(int state)
{
    return state == GameObject::STATE_DIEING || state == GameObject::STATE_DEAD;
}
} // namespace

int Creature::timerCount(const CharConv* cv)
{
    // Converters of version 17 or later carry all timers, and older ones only the first two;
    // writer and reader must use the same version or every later field shifts.
    return cv->getVersion() >= 17 ? NR_TIMERS : 2;
}

void Creature::writeStatus(CharConv* cv) const
{
    // One bit per status with a running timer; a char has eight bits, so this format covers at
    // most eight statuses.
    char mask = 0;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_dynAttributes.m_statusTimer[i] > 0)
            mask |= static_cast<char>(1 << i);
    }
    cv->writeChar(mask);
    // Only the timers whose bit is set follow, in ascending index order, which is the order
    // readStatus expects; with timers 0 and 3 running, the mask is binary 1001 followed by two
    // floats.
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (mask & (1 << i))
            cv->writeFloat(m_dynAttributes.m_statusTimer[i]);
    }
}

bool Creature::readStatus(CharConv* cv)
{
    // Statuses whose bit is clear keep their current timer and are not zeroed.
    char mask = 0;
    cv->readChar(mask);
    for (int i = 0; i < NR_STATUS_EFFECTS && !cv->failed(); ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        float timer = 0;
        cv->readFloat(timer);
        // A timer is stored only if its own read succeeded.
        if (!cv->failed())
            m_dynAttributes.m_statusTimer[i] = timer;
    }
    return !cv->failed();
}

void Creature::writeAbilities(CharConv* cv, bool withRating) const
{
    // The count is written as a short and the entries in the map's key order, so the names come
    // out sorted.
    cv->writeShort(static_cast<short>(m_modifiedAttributes.m_abilities.size()));
    for (const auto& entry : m_modifiedAttributes.m_abilities)
    {
        cv->writeString(entry.first);
        cv->writeInt(entry.second.m_timerNr);
        cv->writeFloat(entry.second.m_time);
        cv->writeFloat(entry.second.m_timerValue);
        // The rating is carried only when asked for: the NetEvent form includes it, the text form
        // does not.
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
    // The count is checked before the target map is cleared, so a failed read or a rejected count
    // leaves the map untouched.
    if (!cv->countFits(count))
    {
        LOG_WARNING("invalid ability count %i for creature %i", count, m_id);
        return false;
    }
    // From here on, a failed read returns with only the entries read so far in the map.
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
        // A repeated name overwrites the earlier entry, so the last one wins.
        abilities[name] = ability;
    }
    return true;
}

void Creature::toString(CharConv* cv) const
{
    // Every field is written in the exact order fromString reads it; the number of timers depends
    // on the converter version.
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
    // Each early return leaves the fields read so far set and the rest unchanged.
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
    // The received maximum health becomes both the base and the modified value.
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
    // The speed is applied only if every read up to here succeeded.
    if (!cv->failed())
        setSpeed(speed, true);
}

/// The parts of a creature's NetEvent in their order on the wire: the mask bits that carry each,
/// how the host writes it and how a client reads it, side by side.
struct Creature::NetEventParts
{
    // Writers serialise one part from a const creature; readers either fill the creature or
    // collect values into the parts object.
    typedef void (*Write)(const Creature& c, CharConv* cv);
    /// Reads one part; false ends the reading of the event.
    typedef bool (*Read)(Creature& c, CharConv* cv, NetEventParts& read);
    struct Entry
    {
        /// The mask bits that carry the part; 0: always, a check between parts that writes nothing.
        int bits;
        Write write;
        Read read;
    };
    // The array order is the order on the wire, and writer and reader walk it alike.
    static const Entry ENTRIES[];

    // What reading learns beside the creature's own fields.
    Vector position;
    // processNetEvent seeds the angle and position with the creature's current values, so an event
    // without an action part keeps them.
    float angle = 0.0f;
    Vector speed;
    // Set only by readMovement, and only when the speed was read successfully and is long enough.
    bool moving = false;

    static void writeRefName(const Creature& c, CharConv* cv) { cv->writeString(c.m_refName); }
    static bool readRefName(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readString(c.m_refName);
        return true;
    }

    static void writeCommand(const Creature& c, CharConv* cv) { c.m_command.toString(cv); }
    static bool readCommand(Creature& c, CharConv* cv, NetEventParts&)
    {
        // The result of fromString is ignored here; a failure is caught by the notFailed entry or
        // by the final check in processNetEvent.
        c.m_command.fromString(cv);
        return true;
    }

    static void writeAction(const Creature& c, CharConv* cv)
    {
        c.m_action.toString(cv);
        // The position and angle follow the action; the reader keeps them in the parts object
        // rather than the shape, so the correction step decides how to use them.
        cv->writeFloat(c.m_shape.m_center.m_x);
        cv->writeFloat(c.m_shape.m_center.m_y);
        cv->writeFloat(c.m_shape.m_angle);
    }
    static bool readAction(Creature& c, CharConv* cv, NetEventParts& read)
    {
        c.m_action.fromString(cv);
        cv->readFloat(read.position.m_x);
        cv->readFloat(read.position.m_y);
        cv->readFloat(read.angle);
        return true;
    }

    static void writeHealth(const Creature& c, CharConv* cv) { cv->writeFloat(c.m_dynAttributes.m_health); }
    static bool readHealth(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readFloat(c.m_dynAttributes.m_health);
        return true;
    }

    static void writeMaxHealth(const Creature& c, CharConv* cv) { cv->writeFloat(c.m_modifiedAttributes.m_maxHealth); }
    static bool readMaxHealth(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readFloat(c.m_modifiedAttributes.m_maxHealth);
        return true;
    }

    static void writeHitTime(const Creature& c, CharConv* cv) { cv->writeFloat(c.m_dynAttributes.m_hitTime); }
    static bool readHitTime(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readFloat(c.m_dynAttributes.m_hitTime);
        return true;
    }

    static void writeStatus(const Creature& c, CharConv* cv) { c.writeStatus(cv); }
    static bool readStatus(Creature& c, CharConv* cv, NetEventParts&)
    {
        // The result is ignored; a failed read is caught by the later checks.
        c.readStatus(cv);
        return true;
    }

    static void writeTimers(const Creature& c, CharConv* cv)
    {
        // All timers are written first and then all maxima, unlike toString, which writes them in
        // pairs.
        int count = timerCount(cv);
        for (int i = 0; i < count; ++i)
            cv->writeFloat(c.m_timers[i]);
        for (int i = 0; i < count; ++i)
            cv->writeFloat(c.m_timerMaxima[i]);
    }
    static bool readTimers(Creature& c, CharConv* cv, NetEventParts&)
    {
        int count = timerCount(cv);
        for (int i = 0; i < count; ++i)
            cv->readFloat(c.m_timers[i]);
        for (int i = 0; i < count; ++i)
            cv->readFloat(c.m_timerMaxima[i]);
        return true;
    }

    // The entry with no bits runs on every event and stops the reading as soon as one of the parts
    // before it has failed.
    static bool notFailed(Creature&, CharConv* cv, NetEventParts&) { return !cv->failed(); }

    static void writeState(const Creature& c, CharConv* cv) { cv->writeChar(static_cast<char>(c.m_state)); }
    static bool readState(Creature& c, CharConv* cv, NetEventParts&)
    {
        char state = 0;
        cv->readChar(state);
        if (cv->failed())
            return false;
        // States from the region-waiting state up to the quit state are read but not applied.
        if (state >= STATE_REGION_DATA_WAITING && state <= STATE_QUIT)
            return true;
        if (!c.acceptsReadState(state))
            return true;
        // A change into dying or dead calls die(); a change out of them refiles the creature in
        // the player or monster group.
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
        // Every state that gets here is applied, whether or not the death checks above changed
        // anything.
        c.setState(state, true);
        return true;
    }

    static void writeAttackWalkSpeed(const Creature& c, CharConv* cv)
    {
        cv->writeShort(c.m_modifiedAttributes.m_walkSpeed);
        cv->writeShort(c.m_modifiedAttributes.m_attackSpeed);
    }
    static bool readAttackWalkSpeed(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readShort(c.m_modifiedAttributes.m_walkSpeed);
        cv->readShort(c.m_modifiedAttributes.m_attackSpeed);
        return true;
    }

    static void writeNextCommand(const Creature& c, CharConv* cv) { c.m_nextCommand.toString(cv); }
    static bool readNextCommand(Creature& c, CharConv* cv, NetEventParts&)
    {
        c.m_nextCommand.fromString(cv);
        return true;
    }

    static void writeAbilities(const Creature& c, CharConv* cv) { c.writeAbilities(cv, true); }
    static bool readAbilities(Creature& c, CharConv* cv, NetEventParts&)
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
            // operator[] creates a base entry for any ability the creature did not know yet.
            CreatureAbility& base = c.m_baseAttributes.m_abilities[entry.first];
            auto old = modified.find(entry.first);
            // An existing modified entry is kept with its other fields; an ability new to the
            // modified set starts as a copy of its base.
            CreatureAbility& ability = abilities[entry.first] = old != modified.end() ? old->second : base;
            // The received timer and rating values go into both the base and the modified entry.
            for (CreatureAbility* target : {&base, &ability})
            {
                target->m_timerNr = entry.second.m_timerNr;
                target->m_time = entry.second.m_time;
                target->m_timerValue = entry.second.m_timerValue;
                target->m_rating = entry.second.m_rating;
            }
        }
        // Abilities missing from the event drop out of the modified set, while their base entries
        // stay.
        modified.swap(abilities);
        return true;
    }

    static void writeSpecialFlags(const Creature& c, CharConv* cv)
    {
        cv->writeInt(static_cast<int>(c.m_modifiedAttributes.m_specialFlags));
    }
    static bool readSpecialFlags(Creature& c, CharConv* cv, NetEventParts&)
    {
        int flags = 0;
        cv->readInt(flags);
        if (!cv->failed())
            c.m_modifiedAttributes.m_specialFlags = static_cast<unsigned int>(flags);
        return true;
    }

    static void writeExperience(const Creature& c, CharConv* cv) { cv->writeFloat(c.m_dynAttributes.m_experience); }
    static bool readExperience(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readFloat(c.m_dynAttributes.m_experience);
        return true;
    }

    static void writeMovement(const Creature& c, CharConv* cv)
    {
        cv->writeFloat(c.m_speed.m_x);
        cv->writeFloat(c.m_speed.m_y);
    }
    static bool readMovement(Creature&, CharConv* cv, NetEventParts& read)
    {
        cv->readFloat(read.speed.m_x);
        cv->readFloat(read.speed.m_y);
        // A speed of length 0.00001 or less counts as standing.
        read.moving = !cv->failed() && read.speed.getLength() > MIN_MOVING_SPEED;
        return true;
    }

    static void writeLevel(const Creature& c, CharConv* cv)
    {
        const BaseAttributes& base = c.m_baseAttributes;
        cv->writeChar(base.m_level);
        cv->writeFloat(base.m_experience);
        cv->writeFloat(base.m_maxHealth);
        cv->writeShort(base.m_strength);
        cv->writeShort(base.m_dexterity);
        cv->writeShort(base.m_willpower);
        cv->writeShort(base.m_magicPower);
    }
    static bool readLevel(Creature& c, CharConv* cv, NetEventParts&)
    {
        BaseAttributes& base = c.m_baseAttributes;
        char level = 0;
        cv->readChar(level);
        // The level is read as a plain char and stored as a signed char.
        base.m_level = static_cast<signed char>(level);
        cv->readFloat(base.m_experience);
        cv->readFloat(base.m_maxHealth);
        cv->readShort(base.m_strength);
        cv->readShort(base.m_dexterity);
        cv->readShort(base.m_willpower);
        cv->readShort(base.m_magicPower);
        return true;
    }

    static void writeSpeech(const Creature& c, CharConv* cv)
    {
        const SpeakText& speech = c.m_speakText;
        speech.m_text.toString(cv);
        cv->writeString(speech.m_emotion);
        cv->writeFloat(speech.m_time);
        cv->writeChar(speech.m_inDialogue ? 1 : 0);
        cv->writeFloat(speech.m_elapsedTime);
        cv->writeString(c.m_emotionSet);
    }
    static bool readSpeech(Creature& c, CharConv* cv, NetEventParts&)
    {
        SpeakText& speech = c.m_speakText;
        // The speech is cleared first, so fields that the read leaves unset do not keep old
        // values.
        speech.clear();
        char flag = 0;
        speech.m_text.fromString(cv);
        cv->readString(speech.m_emotion);
        cv->readFloat(speech.m_time);
        cv->readChar(flag);
        cv->readFloat(speech.m_elapsedTime);
        cv->readString(c.m_emotionSet);
        speech.m_inDialogue = flag != 0;
        return true;
    }

    static void writeTrade(const Creature& c, CharConv* cv)
    {
        cv->writeInt(c.m_tradePartner);
        cv->writeFloat(c.m_tradePriceFactor);
    }
    static bool readTrade(Creature& c, CharConv* cv, NetEventParts&)
    {
        cv->readInt(c.m_tradePartner);
        cv->readFloat(c.m_tradePriceFactor);
        return true;
    }

    static void writeDialogue(const Creature& c, CharConv* cv) { cv->writeInt(c.m_dialogueId); }
    static bool readDialogue(Creature& c, CharConv* cv, NetEventParts&)
    {
        int id = 0;
        cv->readInt(id);
        if (!cv->failed())
            c.setDialogueId(id);
        return true;
    }
};

// NETEVENT_LEVEL appears twice: with that bit set, the maximum health is sent early and the base
// attribute block later, both in this order.
const Creature::NetEventParts::Entry Creature::NetEventParts::ENTRIES[] = {
    {NETEVENT_REFNAME, &writeRefName, &readRefName},
    {NETEVENT_COMMAND, &writeCommand, &readCommand},
    {NETEVENT_ACTION, &writeAction, &readAction},
    {NETEVENT_HEALTH, &writeHealth, &readHealth},
    {NETEVENT_LEVEL, &writeMaxHealth, &readMaxHealth},
    {NETEVENT_HIT_TIME, &writeHitTime, &readHitTime},
    {NETEVENT_STATUS, &writeStatus, &readStatus},
    {NETEVENT_TIMERS, &writeTimers, &readTimers},
    {0, nullptr, &notFailed},
    {NETEVENT_STATE, &writeState, &readState},
    {NETEVENT_ATTACK_WALK_SPEED, &writeAttackWalkSpeed, &readAttackWalkSpeed},
    {NETEVENT_NEXT_COMMAND, &writeNextCommand, &readNextCommand},
    {NETEVENT_ABILITIES, &writeAbilities, &readAbilities},
    {NETEVENT_SPECIAL_FLAGS, &writeSpecialFlags, &readSpecialFlags},
    {NETEVENT_EXPERIENCE, &writeExperience, &readExperience},
    {NETEVENT_SPEED, &writeMovement, &readMovement},
    {NETEVENT_LEVEL, &writeLevel, &readLevel},
    {NETEVENT_SPEECH, &writeSpeech, &readSpeech},
    {NETEVENT_TRADE, &writeTrade, &readTrade},
    {NETEVENT_DIALOGUE, &writeDialogue, &readDialogue},
};

void Creature::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    WorldObject::writeNetEvent(event, cv);
    for (const NetEventParts::Entry& part : NetEventParts::ENTRIES)
    {
        // Entries without a writer, such as the check entry, add nothing to the event.
        if (part.write != nullptr && (event->m_data & part.bits) != 0)
            part.write(*this, cv);
    }
}

void Creature::processNetEvent(const NetEvent* event, CharConv* cv)
{
    WorldObject::processNetEvent(event, cv);
    if (cv->failed())
        return;
    int data = event->m_data;
    float delaySeconds = cv->getDelay();
    // The delay is compared in seconds, before the conversion below.
    if (delaySeconds > LOGGED_DELAY)
        LOG_DEBUG("got packet with delay %f %f", delaySeconds, delaySeconds);
    // The packet age comes in whole seconds; every time here is in milliseconds.
    float delay = delaySeconds * 1000.0f;

    NetEventParts read;
    // Seeds for parts the event may not carry.
    read.position = m_shape.m_center;
    read.angle = m_shape.m_angle;
    for (const NetEventParts::Entry& part : NetEventParts::ENTRIES)
    {
        // Entries without bits always run; a reader returning false ends processing before any
        // movement correction.
        if ((part.bits == 0 || (data & part.bits) != 0) && !part.read(*this, cv, read))
            return;
    }
    if (cv->failed())
        return;
    if (read.moving)
        followReceivedMovement(read.position, read.speed, (data & NETEVENT_ACTION) ? delay : 0);
    if (data & NETEVENT_ACTION)
        catchUpReceivedAction(read.position, read.angle, read.moving, delay);
}

void Creature::followReceivedMovement(const Vector& position, const Vector& speed, float delay)
{
    float remaining = m_action.m_time - m_action.m_elapsedTime;
    // The received position is carried forward to where the received speed would take it by the
    // end of the current action.
    Vector goal = position + speed * remaining;
    // Worked case: 200 ms left, 50 ms delay, so t = 150; received position (10,10) with speed
    // (0.01,0) gives goal (12,10), and from (11,10) the correcting speed is about 0.0067, under
    // four times 0.01, so it is kept.
    float t = remaining - delay;
    // With no time left to correct, the creature jumps straight to the goal.
    if (t <= MIN_CORRECTION_TIME)
    {
        moveTo(goal.m_x, goal.m_y, true);
        return;
    }
    Vector correcting = (goal - m_shape.m_center) * (1.0f / t);
    setSpeed(correcting, true);
    // A correction faster than four times the received speed is dropped: the creature is placed
    // where the received motion would put it t ms before the goal and moves on at the received
    // speed.
    if (correcting.getLength() > 4 * speed.getLength())
    {
        Vector place = goal - speed * t;
        moveTo(place.m_x, place.m_y, true);
        setSpeed(speed, true);
    }
}

void Creature::catchUpReceivedAction(const Vector& position, float angle, bool moving, float delay)
{
    // The action is advanced by the packet delay; once this runs past the action's length, the
    // action ends as noaction and elapsed time is reset.
    m_action.m_elapsedTime += delay;
    if (m_action.m_elapsedTime > m_action.m_time)
    {
        // A standing creature snaps to the sent position and angle; a moving one keeps the
        // movement correction.
        if (!moving)
        {
            moveTo(position.m_x, position.m_y);
            m_shape.m_angle = angle;
        }
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        return;
    }
    // Standing creatures that are still in an action are snapped to the sent place and angle.
    if (!moving && m_action.m_type != "noaction")
    {
        moveTo(position.m_x, position.m_y);
        m_shape.m_angle = angle;
    }
    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);
    // A walking creature that moves faces the direction of its current speed.
    if (info != nullptr && info->m_baseAbility == "walk" && moving)
        m_shape.m_angle = std::atan2(m_speed.m_y, m_speed.m_x);
}
