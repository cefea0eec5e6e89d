// Player: the savegame record of a character. A record may come from a client,
// so the reader checks every count and range and stops at the first fault.

#include "charconv.h"
#include "eventsystem.h"
#include "itemlist.h"
#include "logger.h"
#include "objectfactory.h"
#include "player.h"
#include "world.h"

#include <string>

namespace
{
/// The oldest record version the reader takes.
constexpr int OLDEST_VERSION = 1;
/// More ability entries than this are a malformed record.
constexpr int MAX_ABILITIES = 1000;
/// More script lines than this are a malformed record.
constexpr int MAX_SCRIPT_LINES = 100000;

// The Lua event system keeps the script variables only for a player in a running World with a
// nonzero id and a live Lua state. Otherwise the player stores them itself as plain lines.
bool scriptsOwnSection(int playerId)
{
    return World::getWorld() != nullptr && playerId != 0 && EventSystem::getLuaState() != nullptr;
}

/// Reads one value and checks it; false when the stream failed or the value is out of range.
template <typename T>
bool readChecked(CharConv* cv, T& value, long long low, long long high, const char* what, bool isCount = false)
{
    // Reads into a copy so the target keeps its old value when the read fails or the value is out
    // of range. Counts must also pass the stream's countFits.
    T read = value;
    cv->readValue(read);
    if (cv->failed() || static_cast<long long>(read) < low || static_cast<long long>(read) > high ||
        (isCount && !cv->countFits(static_cast<int>(read))))
    {
        LOG_ERROR("savegame: bad %s", what);
        return false;
    }
    value = read;
    return true;
}

// Like readChecked, but with no range check and no log entry.
template <typename T> bool readValue(CharConv* cv, T& value)
{
    T read = value;
    cv->readValue(read);
    if (cv->failed())
        return false;
    value = read;
    return true;
}
} // namespace

// Writes the record in exactly the field order fromSavegame reads. A change on one side must be
// mirrored on the other, and new fields must be gated by version there.
void Player::toSavegame(CharConv* cv) const
{
    const BaseAttributes& base = m_baseAttributes;
    // The records inside (look, items) write by the stream's version.
    cv->setVersion(DATA_VERSION);
    cv->writeInt(DATA_VERSION);
    cv->writeString(m_subtype);
    cv->writeString(getName().getRawText());
    m_look.toString(cv);
    cv->writeNewline();
    cv->writeChar(base.m_level);
    cv->writeFloat(base.m_maxHealth);
    cv->writeNewline();
    cv->writeShort(base.m_armor);
    cv->writeShort(base.m_attack);
    cv->writeShort(base.m_power);
    cv->writeShort(base.m_strength);
    cv->writeShort(base.m_dexterity);
    cv->writeShort(base.m_magicPower);
    cv->writeShort(base.m_willpower);
    cv->writeNewline();
    cv->writeShort(m_attributePoints);
    cv->writeShort(m_skillPoints);
    cv->writeNewline();
    cv->writeShort(base.m_walkSpeed);
    cv->writeShort(base.m_attackSpeed);
    cv->writeFloat(base.m_attackRange);
    cv->writeNewline();
    for (short resistance : base.m_resistances)
        cv->writeShort(resistance);
    cv->writeNewline();
    cv->writeFloat(base.m_experience);
    cv->writeFloat(m_dynAttributes.m_experience);
    cv->writeNewline();
    // The count is written as a short, while the reader refuses counts above MAX_ABILITIES.
    cv->writeShort(static_cast<short>(base.m_abilities.size()));
    cv->writeNewline();
    for (const auto& entry : base.m_abilities)
    {
        cv->writeString(entry.first);
        cv->writeInt(entry.second.m_timerNr);
        cv->writeFloat(entry.second.m_time);
        cv->writeFloat(entry.second.m_timerValue);
        cv->writeNewline();
    }
    cv->writeString(m_baseAction);
    cv->writeString(m_leftAction);
    cv->writeString(m_rightAction);
    cv->writeString(m_alternateAction);
    cv->writeNewline();
    cv->writeString(m_revivePosition.m_region);
    cv->writeString(m_revivePosition.m_location);
    cv->writeNewline();
    m_equipement->toStringComplete(cv);
    cv->writeNewline();
    // The weapon set flag comes before the stash, matching readers of version 19 and later.
    cv->writeChar(m_secondWeaponSet ? 1 : 0);
    m_stash->toStringComplete(cv);
    cv->writeNewline();
    writeScriptSection(cv);
    cv->writeInt(static_cast<int>(m_waypoints.size()));
    cv->writeNewline();
    for (short id : m_waypoints)
        cv->writeShort(id);
}

// Either the event system writes the whole section, or each stored line is written after marker 1
// and the section ends with marker 0.
void Player::writeScriptSection(CharConv* cv) const
{
    if (scriptsOwnSection(m_id))
    {
        EventSystem::writeSavegame(cv);
        cv->writeNewline();
        return;
    }
    for (const std::string& line : m_scriptVariables)
    {
        cv->writeChar(1);
        cv->writeString(line);
        cv->writeNewline();
    }
    cv->writeChar(0);
}

std::unique_ptr<Player> Player::readCharacter(CharConv* cv)
{
    std::unique_ptr<Player> player(new Player(0, ""));
    // A running World hands every new object an id; this character belongs to none yet.
    player->setId(0);
    // On any refusal the partly filled player is dropped and null is returned.
    if (!player->fromSavegame(cv, false))
        return nullptr;
    return player;
}

// Reads a record written by toSavegame and stops at the first bad or out-of-range value. Fields
// added in later versions take defaults for older records. On failure the player is left partly
// filled.
bool Player::fromSavegame(CharConv* cv, bool local)
{
    int version = 0;
    if (!readChecked(cv, version, OLDEST_VERSION, DATA_VERSION, "version"))
        return false;
    // Nested records such as look, equipment and stash are parsed by this version, so it must be
    // set before they are read.
    cv->setVersion(version);
    std::string subtype;
    // The class must be known before init() runs for it.
    if (!readValue(cv, subtype) || ObjectFactory::getPlayerBasicData(subtype) == nullptr)
    {
        LOG_ERROR("savegame: unknown player class %s", subtype.c_str());
        return false;
    }
    m_subtype = subtype;
    init();

    std::string name;
    if (!readValue(cv, name))
        return false;
    setName(TranslatableString(name, ""));
    PlayerLook look = m_look;
    look.fromString(cv);
    // The gender must be 1 or 2.
    if (cv->failed() || (look.m_gender != 1 && look.m_gender != 2))
    {
        LOG_ERROR("savegame: bad look");
        return false;
    }
    setLook(look);

    BaseAttributes& base = m_baseAttributes;
    char level = 1;
    if (!readChecked(cv, level, 1, 127, "level") || !readValue(cv, base.m_maxHealth))
        return false;
    base.m_level = level;
    // Current health starts at the stored maximum.
    m_dynAttributes.m_health = base.m_maxHealth;
    if (!readValue(cv, base.m_armor) || !readValue(cv, base.m_attack))
        return false;
    // Records older than version 10 carry no power, so 20 is used.
    base.m_power = 20;
    if (version >= 10 && !readValue(cv, base.m_power))
        return false;
    for (short* value : {&base.m_strength, &base.m_dexterity, &base.m_magicPower, &base.m_willpower})
    {
        if (!readValue(cv, *value))
            return false;
    }
    if (!readChecked(cv, m_attributePoints, 0, 0x7fff, "attribute points") ||
        !readChecked(cv, m_skillPoints, 0, 0x7fff, "skill points") || !readValue(cv, base.m_walkSpeed) ||
        !readValue(cv, base.m_attackSpeed) || !readValue(cv, base.m_attackRange))
        return false;
    for (short& resistance : base.m_resistances)
    {
        if (!readValue(cv, resistance))
            return false;
    }
    if (!readValue(cv, base.m_experience) || !readValue(cv, m_dynAttributes.m_experience))
        return false;

    short abilities = 0;
    if (!readChecked(cv, abilities, 0, MAX_ABILITIES, "ability count", true))
        return false;
    base.m_abilities.clear();
    for (int i = 0; i < abilities; ++i)
    {
        std::string type;
        CreatureAbility ability;
        if (!readValue(cv, type) || !readChecked(cv, ability.m_timerNr, -1, NR_TIMERS, "timer number") ||
            !readValue(cv, ability.m_time) || !readValue(cv, ability.m_timerValue))
            return false;
        // Entries of the same type share one map entry, so the last one read wins.
        CreatureAbility& entry = base.m_abilities[type];
        entry.m_timerNr = ability.m_timerNr;
        entry.m_time = ability.m_time;
        entry.m_timerValue = ability.m_timerValue;
    }
    if (!readValue(cv, m_baseAction) || !readValue(cv, m_leftAction) || !readValue(cv, m_rightAction))
        return false;
    // Records before version 20 have no alternate action, so the right action is copied into it.
    m_alternateAction = m_rightAction;
    if (version >= 20 && !readValue(cv, m_alternateAction))
        return false;
    if (!readValue(cv, m_revivePosition.m_region) || !readValue(cv, m_revivePosition.m_location))
        return false;
    if (!m_equipement->fromStringComplete(cv))
    {
        LOG_ERROR("savegame: bad equipment");
        return false;
    }
    m_secondWeaponSet = false;
    if (version >= 19)
    {
        char second = 0;
        if (!readValue(cv, second))
            return false;
        m_secondWeaponSet = second != 0;
    }
    if (version >= 15 && !m_stash->fromStringComplete(cv))
    {
        LOG_ERROR("savegame: bad stash");
        return false;
    }
    // Attributes are recomputed only once equipment and the weapon set are known, so equipment
    // effects apply on top of the restored base.
    m_modifiedAttributes.m_maxHealth = base.m_maxHealth;
    recalcAttributes();

    // The order matches the writer: script section first, then waypoints.
    if (!readScriptSection(cv, local))
        return false;
    int waypoints = 0;
    if (!readChecked(cv, waypoints, 0, 0x7fff, "waypoint count", true))
        return false;
    m_waypoints.clear();
    for (int i = 0; i < waypoints; ++i)
    {
        short id = 0;
        if (!readValue(cv, id))
            return false;
        m_waypoints.insert(id);
    }
    return true;
}

// Mirrors writeScriptSection. Marker 0 ends the section; marker 1 comes before a line and
// continues; any other marker's line is kept and then ends the section. Reading fails once more
// than MAX_SCRIPT_LINES lines have been kept.
bool Player::readScriptSection(CharConv* cv, bool local)
{
    // A player held in the World hands the section to the event system, passing the World's server
    // flag.
    if (scriptsOwnSection(m_id))
        return EventSystem::readSavegame(cv, m_id, local, World::getWorld()->isServer());
    m_scriptVariables.clear();
    for (int count = 0;; ++count)
    {
        char marker = 0;
        if (!readValue(cv, marker) || count > MAX_SCRIPT_LINES)
        {
            LOG_ERROR("savegame: script section ends early");
            return false;
        }
        if (marker == 0)
            return true;
        std::string line;
        if (!readValue(cv, line))
            return false;
        m_scriptVariables.push_back(line);
        if (marker != 1)
            return true;
    }
}
