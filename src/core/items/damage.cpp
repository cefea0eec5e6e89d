/*
 * Holds one hit's damage record: per-element minimum and maximum damage with multipliers, attack,
 * power, critical chance, status powers, flags and an extra-damage race. toString and fromString
 * move the serialized fields through a CharConv stream in one fixed order. getValue and setValue
 * expose the fields to Lua by key, trying element damage keys, multiplier keys, status names and
 * then the key table, in that order. getDamageString turns the record into translated tooltip
 * lines, highlighting a line when its modifier bit is set. The free helpers map status and element
 * names to indices for these lookups and for other records.
 */
#include "damage.h"

#include "charconv.h"
#include "eventsystem.h"
#include "gettext.h"
#include "scriptkeys.h"
#include "scriptvalue.h"

#include <sstream>
#include <vector>

namespace
{
// Indexed by StatusEffect; the same untranslated names serve as script keys and as the text
// getStatusName translates.
const char* const s_statusNames[NR_STATUS_EFFECTS] = {"blind", "poisoned",  "berserk", "confused",
                                                      "mute",  "paralyzed", "frozen",  "burning"};
// Indexed by DamageType, like every per-element array in Damage.
const char* const s_damageTypeNames[NR_DAMAGE_TYPES] = {"Physical", "Air", "Ice", "Fire"};
const char* const s_resistanceNames[NR_DAMAGE_TYPES] = {"Physical resistance", "Air resistance", "Ice resistance",
                                                        "Fire resistance"};
// Script keys per element, in element order.
const char* const s_damageKeys[NR_DAMAGE_TYPES] = {"phys_dmg", "air_dmg", "ice_dmg", "fire_dmg"};
// Used by getValue and setValue; a key here reads or writes one entry of m_multiplier.
const char* const s_multiplierKeys[NR_DAMAGE_TYPES] = {"phys_mult", "air_mult", "ice_mult", "fire_mult"};
// Highlight bits of the magic modifier kinds, per element in element order.
const int s_damageModBits[NR_DAMAGE_TYPES] = {12, 15, 14, 13};
const int s_multiplierModBits[NR_DAMAGE_TYPES] = {16, 19, 18, 17};

// Every tooltip name goes through the "menu" translation context.
std::string translate(const char* text)
{
    return Gettext::translate(text, "menu");
}

/// Integer text of a number, truncated toward zero.
std::string intText(float value)
{
    // Example: 12.9 gives "12" and -3.7 gives "-3", so tooltip numbers never show fractions.
    std::ostringstream out;
    out << static_cast<long long>(value);
    return out.str();
}

} // namespace

// Builds each status name with the suffix appended and compares it to key: "frozen_time" with
// suffix "_time" gives 6, and "frozen" with the default "" suffix also gives 6.
int findStatusKey(const std::string& key, const char* suffix)
{
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (key == std::string(s_statusNames[i]) + suffix)
            return i;
    }
    return -1;
}

// keys must hold NR_DAMAGE_TYPES entries; "ice_dmg" in s_damageKeys gives 2.
int findElementKey(const char* const* keys, const std::string& key)
{
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        if (key == keys[i])
            return i;
    }
    return -1;
}

// Untranslated, unlike Damage::getStatusName.
const char* statusEffectName(int index)
{
    if (index < 0 || index >= NR_STATUS_EFFECTS)
        return "";
    return s_statusNames[index];
}

Damage::~Damage()
{
    EventSystem::forgetContext(this);
}

Damage::Damage()
{
    init();
}

void Damage::init()
{
    // Sets every element back to no damage with a neutral multiplier of 1.
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_minDamage[i] = 0;
        m_maxDamage[i] = 0;
        m_multiplier[i] = 1;
    }
    m_attack = 0;
    m_power = 0;
    m_attacker = 0;
    m_attackerFraction = 9999;
    m_critChance = 0;
    for (short& power : m_statusPower)
        power = 0;
    m_taunt = 0;
    // Most records are "norace" already: the creatures start every action with a fresh record.
    static const char NO_RACE[] = "norace";
    if (m_extraDamageRace.size() != sizeof NO_RACE - 1 ||
        std::char_traits<char>::compare(m_extraDamageRace.data(), NO_RACE, sizeof NO_RACE - 1) != 0)
        m_extraDamageRace = NO_RACE;
    m_specialFlags = 0;
}

// The field order here must match fromString exactly; attacker, attacker fraction and taunt are
// not written.
void Damage::toString(CharConv* cv) const
{
    for (float f : m_minDamage)
        cv->writeFloat(f);
    for (float f : m_maxDamage)
        cv->writeFloat(f);
    for (float f : m_multiplier)
        cv->writeFloat(f);
    cv->writeFloat(m_attack);
    cv->writeFloat(m_power);
    cv->writeFloat(m_critChance);
    for (short s : m_statusPower)
        cv->writeShort(s);
    cv->writeShort(m_specialFlags);
    cv->writeString(m_extraDamageRace);
}

bool Damage::fromString(CharConv* cv)
{
    // Read into a copy so that a truncated record leaves this one whole.
    Damage d(*this);
    for (float& f : d.m_minDamage)
        cv->readFloat(f);
    for (float& f : d.m_maxDamage)
        cv->readFloat(f);
    for (float& f : d.m_multiplier)
        cv->readFloat(f);
    cv->readFloat(d.m_attack);
    cv->readFloat(d.m_power);
    cv->readFloat(d.m_critChance);
    for (short& s : d.m_statusPower)
        cv->readShort(s);
    cv->readShort(d.m_specialFlags);
    cv->readString(d.m_extraDamageRace);
    // Failure is checked once after every read, so nothing from a partly read record reaches this
    // one.
    if (cv->failed())
        return false;
    *this = d;
    return true;
}

// Example: min 10, max 20, multiplier 1.5 becomes 15-30 with multiplier 1; a second call changes
// nothing.
void Damage::normalize()
{
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_minDamage[i] *= m_multiplier[i];
        m_maxDamage[i] *= m_multiplier[i];
        m_multiplier[i] = 1;
    }
}

// Adds the raw minimums; multipliers are not applied.
float Damage::getSumMinDamage() const
{
    float sum = 0;
    for (float f : m_minDamage)
        sum += f;
    return sum;
}

float Damage::getSumMaxDamage() const
{
    float sum = 0;
    for (float f : m_maxDamage)
        sum += f;
    return sum;
}

std::string Damage::getDamageTypeName(int type)
{
    if (type < 0 || type >= NR_DAMAGE_TYPES)
        return "";
    return translate(s_damageTypeNames[type]);
}

std::string Damage::getResistanceName(int type)
{
    if (type < 0 || type >= NR_DAMAGE_TYPES)
        return "";
    return translate(s_resistanceNames[type]);
}

std::string Damage::getStatusName(int status)
{
    if (status < 0 || status >= NR_STATUS_EFFECTS)
        return "";
    return translate(s_statusNames[status]);
}

namespace
{
// Looked up only after the element, multiplier and status keys fail to match; the four flag keys
// all read and write bits of m_specialFlags.
const scriptkeys::Key<Damage> SCRIPT_KEYS[] = {
    scriptkeys::member<&Damage::m_attack>("attack"),
    scriptkeys::member<&Damage::m_power>("power"),
    scriptkeys::member<&Damage::m_critChance>("crit_chance"),
    scriptkeys::member<&Damage::m_taunt>("taunt"),
    scriptkeys::member<&Damage::m_attacker>("attacker"),
    scriptkeys::flag<&Damage::m_specialFlags, Damage::UNBLOCKABLE, true>("blockable"),
    scriptkeys::flag<&Damage::m_specialFlags, Damage::IGNORE_ARMOR>("ignore_armor"),
    scriptkeys::flag<&Damage::m_specialFlags, Damage::NOVISUALIZE, true>("visualize"),
    scriptkeys::flag<&Damage::m_specialFlags, Damage::VISUALIZE_SMALL>("visualize_small"),
    scriptkeys::member<&Damage::m_extraDamageRace>("extra_dmg_race"),
};
} // namespace

// Example: "fire_dmg" pushes a vector of fire min and max, "fire_mult" pushes that multiplier,
// "poisoned" pushes the poison power.
int Damage::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    int i = findElementKey(s_damageKeys, key);
    if (i >= 0)
    {
        EventSystem::pushVector(L, Vector(m_minDamage[i], m_maxDamage[i]));
        return 1;
    }
    i = findElementKey(s_multiplierKeys, key);
    if (i >= 0)
    {
        scriptvalue::pushNumber(L, m_multiplier[i]);
        return 1;
    }
    i = findStatusKey(key);
    if (i >= 0)
    {
        scriptvalue::pushNumber(L, m_statusPower[i]);
        return 1;
    }
    return scriptkeys::push(L, *this, SCRIPT_KEYS, key) ? 1 : 0;
}

// Reads the value on top of the Lua stack and pops it only after storing it; for an unknown key
// the value stays, so a caller can offer it to another record.
bool Damage::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    int i = findElementKey(s_damageKeys, key);
    if (i >= 0)
        scriptvalue::toPair(L, -1, m_minDamage[i], m_maxDamage[i]);
    else if ((i = findElementKey(s_multiplierKeys, key)) >= 0)
        m_multiplier[i] = scriptvalue::toFloat(L, -1);
    else if ((i = findStatusKey(key)) >= 0)
        m_statusPower[i] = scriptvalue::toShort(L, -1);
    else if (scriptkeys::store(L, *this, SCRIPT_KEYS, key) == nullptr)
        return false;
    scriptvalue::pop(L);
    return true;
}

// Lines come in a fixed order: element damage, element multipliers, attack, power and critical
// chance for ability and item modes, then status powers.
std::string Damage::getDamageString(int mode, const std::string& highlight, const ModifierBits* mods) const
{
    std::vector<std::string> lines;
    auto add = [&](const std::string& text, bool lit)
    {
        if (lit)
            lines.push_back(highlight + text + TOOLTIP_BASE_COLOUR);
        else
            lines.push_back(text);
    };
    // With no modifier set, no line is lit by a bit.
    auto modBit = [mods](int bit) { return mods != nullptr && mods->test(bit); };

    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        // Elements whose maximum is 0 or less get no damage line.
        if (m_maxDamage[i] > 0)
        {
            add(getDamageTypeName(i) + ": " + intText(m_minDamage[i]) + "-" + intText(m_maxDamage[i]),
                modBit(s_damageModBits[i]));
        }
    }

    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        // A multiplier of exactly 1 is never shown; outside TEXT_ITEM, an element without damage
        // hides its multiplier too.
        if (m_multiplier[i] == 1.0f || (m_maxDamage[i] <= 0 && mode != TEXT_ITEM))
            continue;
        std::string text = getDamageTypeName(i);
        // Example: 1.25 gives "Fire: +25% damage" and 0.5 gives "Fire: -50% damage".
        if (m_multiplier[i] > 1.0f)
            text += ": +" + intText((m_multiplier[i] - 1.0f) * 100.0f) + "% " + translate("damage");
        else
            text += ": -" + intText((1.0f - m_multiplier[i]) * 100.0f) + "% " + translate("damage");
        add(text, modBit(s_multiplierModBits[i]));
    }

    if (mode == TEXT_ABILITY || mode == TEXT_ITEM)
    {
        if (m_attack > 0)
        {
            // An unblockable attack shows a fixed text in place of its number.
            if (m_specialFlags & UNBLOCKABLE)
                add(translate("can not be blocked"), modBit(22));
            else
                add(translate("Attack") + ": " + intText(m_attack), modBit(22));
        }
        if (m_power > 0)
        {
            if (m_specialFlags & IGNORE_ARMOR)
                add(translate("ignores armor"), modBit(23));
            else
                add(translate("Power") + ": " + intText(m_power) + "\n", modBit(23));
        }
        if (m_critChance > 0)
            add(translate("Chance for critical hit") + ": " + intText(m_critChance * 100.0f) + "%", true);
    }

    // Status powers are listed in every mode.
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_statusPower[i] > 0)
            add(getStatusName(i) + ": " + intText(m_statusPower[i]), true);
    }

    std::string text;
    // Joined with "\n" between lines and none after the last; an empty record gives "".
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i > 0)
            text += "\n";
        text += lines[i];
    }
    return text;
}

// Compares every field, including the ones toString leaves out; floats must be exactly equal.
bool Damage::operator==(const Damage& o) const
{
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        if (m_minDamage[i] != o.m_minDamage[i] || m_maxDamage[i] != o.m_maxDamage[i] ||
            m_multiplier[i] != o.m_multiplier[i])
            return false;
    }
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_statusPower[i] != o.m_statusPower[i])
            return false;
    }
    return m_attack == o.m_attack && m_power == o.m_power && m_attacker == o.m_attacker &&
           m_attackerFraction == o.m_attackerFraction && m_critChance == o.m_critChance && m_taunt == o.m_taunt &&
           m_extraDamageRace == o.m_extraDamageRace && m_specialFlags == o.m_specialFlags;
}
