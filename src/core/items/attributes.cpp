/*
 * Implements a creature's attribute records: lasting base attributes, additive modifiers to them,
 * one-off health and immunity changes, and the fast-changing state that holds running timed
 * modifiers. Lua scripts read and write fields through the key tables in the anonymous namespace,
 * and setters OR net-event bits into a caller's mask. XML output edits an existing element in
 * place. BaseAttributes::applyMod can record in an out-modifier the deltas that really landed
 * after the lower bounds, and removeMod subtracts exactly those, so removal must be given that
 * recorded modifier rather than the requested one. DynAttributes keeps each timed modifier with
 * its recorded deltas; updateTimedMods counts them down, calls removeMod, and reports whether the
 * caller must rebuild from the base instead.
 */
#include "attributes.h"

#include "eventsystem.h"
#include "scriptkeys.h"
#include "scriptvalue.h"
#include "xmlutil.h"

#include <algorithm>
#include <cmath>
#include <tinyxml.h>

namespace
{
// XML names of the immunity times of a DynAttributesMod, in status order.
const char* const s_immunityXmlNames[NR_STATUS_EFFECTS] = {
    "dstatus_blind_immune_time",   "dstatus_poison_immune_time", "dstatus_berserk_immune_time",
    "dstatus_confuse_immune_time", "dstatus_mute_immune_time",   "dstatus_paralyze_immune_time",
    "dstatus_frozen_immune_time",  "dstatus_burning_immune_time"};

/// A script never makes a speed or willpower 0: they are divisors of the creature rules.
template <auto Member, short Least> void storeAtLeast(lua_State* L, BaseAttributes& attributes)
{
    // Example with MIN_SPEED 200: a script value of 150 for walk_speed is stored as 200, and 350
    // is kept. The value is read from stack index -1 and left there; setValue pops it after the
    // store succeeds.
    attributes.*Member = std::max(scriptvalue::toShort(L, -1), Least);
}

using BaseKey = scriptkeys::Key<BaseAttributes>;

// Lookup table for BaseAttributes::getValue and setValue; each entry pairs a script key with a
// reader, a writer and optional net bits. Willpower, both speeds and max_health use custom writers
// that enforce a lower bound (max_health at least 1.0), while strength, dexterity and magic power
// accept any value. Step length, attack range, experience, abilities, flags and immunity have no
// key here, so scripts cannot reach them through this table.
const BaseKey BASE_KEYS[] = {
    scriptkeys::member<&BaseAttributes::m_strength>("strength", NET_ATTR_LEVEL),
    scriptkeys::member<&BaseAttributes::m_dexterity>("dexterity", NET_ATTR_LEVEL),
    {"willpower", &scriptkeys::pushMember<&BaseAttributes::m_willpower>,
     &storeAtLeast<&BaseAttributes::m_willpower, BaseAttributes::MIN_MAIN_ATTRIBUTE>, NET_ATTR_LEVEL},
    scriptkeys::member<&BaseAttributes::m_magicPower>("magic_power", NET_ATTR_LEVEL),
    scriptkeys::member<&BaseAttributes::m_block>("block"),
    scriptkeys::member<&BaseAttributes::m_attack>("attack"),
    scriptkeys::member<&BaseAttributes::m_power>("power"),
    scriptkeys::member<&BaseAttributes::m_armor>("armor"),
    {"attack_speed", &scriptkeys::pushMember<&BaseAttributes::m_attackSpeed>,
     &storeAtLeast<&BaseAttributes::m_attackSpeed, BaseAttributes::MIN_SPEED>, NET_ATTR_SPEED},
    {"walk_speed", &scriptkeys::pushMember<&BaseAttributes::m_walkSpeed>,
     &storeAtLeast<&BaseAttributes::m_walkSpeed, BaseAttributes::MIN_SPEED>, NET_ATTR_SPEED},
    scriptkeys::element<&BaseAttributes::m_resistances, DAMAGE_PHYSICAL>("resist_phys"),
    scriptkeys::element<&BaseAttributes::m_resistances, DAMAGE_AIR>("resist_air"),
    scriptkeys::element<&BaseAttributes::m_resistances, DAMAGE_ICE>("resist_ice"),
    scriptkeys::element<&BaseAttributes::m_resistances, DAMAGE_FIRE>("resist_fire"),
    scriptkeys::element<&BaseAttributes::m_resistancesCap, DAMAGE_PHYSICAL>("max_resist_phys"),
    scriptkeys::element<&BaseAttributes::m_resistancesCap, DAMAGE_AIR>("max_resist_air"),
    scriptkeys::element<&BaseAttributes::m_resistancesCap, DAMAGE_ICE>("max_resist_ice"),
    scriptkeys::element<&BaseAttributes::m_resistancesCap, DAMAGE_FIRE>("max_resist_fire"),
    scriptkeys::member<&BaseAttributes::m_level>("level", NET_ATTR_LEVEL),
    {"max_health", &scriptkeys::pushMember<&BaseAttributes::m_maxHealth>,
     [](lua_State* L, BaseAttributes& attributes)
     { attributes.m_maxHealth = std::max(scriptvalue::toFloat(L, -1), 1.0f); }},
};

// Scripts read the power modifier but do not set it.
const scriptkeys::Key<BaseAttributesMod> MOD_KEYS[] = {
    scriptkeys::member<&BaseAttributesMod::m_dstrength>("strength"),
    scriptkeys::member<&BaseAttributesMod::m_ddexterity>("dexterity"),
    scriptkeys::member<&BaseAttributesMod::m_dwillpower>("willpower"),
    scriptkeys::member<&BaseAttributesMod::m_dmagicPower>("magic_power"),
    scriptkeys::member<&BaseAttributesMod::m_dblock>("block"),
    scriptkeys::member<&BaseAttributesMod::m_dattack>("attack"),
    scriptkeys::readOnly<&BaseAttributesMod::m_dpower>("power"),
    scriptkeys::member<&BaseAttributesMod::m_darmor>("armor"),
    scriptkeys::member<&BaseAttributesMod::m_dattackSpeed>("attack_speed"),
    scriptkeys::member<&BaseAttributesMod::m_dwalkSpeed>("walk_speed"),
    scriptkeys::element<&BaseAttributesMod::m_dresistances, DAMAGE_PHYSICAL>("resist_phys"),
    scriptkeys::element<&BaseAttributesMod::m_dresistances, DAMAGE_AIR>("resist_air"),
    scriptkeys::element<&BaseAttributesMod::m_dresistances, DAMAGE_ICE>("resist_ice"),
    scriptkeys::element<&BaseAttributesMod::m_dresistances, DAMAGE_FIRE>("resist_fire"),
    scriptkeys::element<&BaseAttributesMod::m_dresistancesCap, DAMAGE_PHYSICAL>("max_resist_phys"),
    scriptkeys::element<&BaseAttributesMod::m_dresistancesCap, DAMAGE_AIR>("max_resist_air"),
    scriptkeys::element<&BaseAttributesMod::m_dresistancesCap, DAMAGE_ICE>("max_resist_ice"),
    scriptkeys::element<&BaseAttributesMod::m_dresistancesCap, DAMAGE_FIRE>("max_resist_fire"),
    scriptkeys::member<&BaseAttributesMod::m_time>("time"),
    scriptkeys::member<&BaseAttributesMod::m_dmaxHealth>("max_health"),
    scriptkeys::member<&BaseAttributesMod::m_flag>("flag"),
};

// Only health is keyed here; the eight immunity times go through the "_immune_time" branch of
// DynAttributesMod::getValue and setValue.
const scriptkeys::Key<DynAttributesMod> DYN_MOD_KEYS[] = {
    scriptkeys::member<&DynAttributesMod::m_dhealth>("health"),
};

// Writes raise NET_ATTR_HEALTH or NET_ATTR_EXPERIENCE. Status timers go through the "_time" branch
// of DynAttributes::getValue and setValue instead.
const scriptkeys::Key<DynAttributes> DYN_KEYS[] = {
    scriptkeys::member<&DynAttributes::m_health>("health", NET_ATTR_HEALTH),
    scriptkeys::member<&DynAttributes::m_experience>("experience", NET_ATTR_EXPERIENCE),
};

/// health keeps its share of the maximum; a maximum of 0 leaves it as it is.
// True for a whole or half number small enough that float sums of such numbers are exact.
bool isHalfStep(float value)
{
    // Examples: 2.5 doubles to 5, which equals its floor, so true; 0.3 doubles to 0.6 against a
    // floor of 0, so false. Values beyond the magnitude limit are false even when whole.
    return std::fabs(value) <= 4194304.0f && std::floor(value * 2.0f) == value * 2.0f;
}

// Scales health by the ratio of the maxima. Example: health 50, old max 100, new max 120 gives
// health 60. Health is not capped here.
void keepHealthShare(float& health, float oldMax, float newMax)
{
    if (oldMax != 0.0f)
        health = health * (newMax / oldMax);
}
} // namespace

// The writeToXML loops walk this table instead of 0..NR_DAMAGE_TYPES-1. The file order follows it,
// while the array index still comes from the element constant.
const int XML_ELEMENT_ORDER[NR_DAMAGE_TYPES] = {DAMAGE_PHYSICAL, DAMAGE_FIRE, DAMAGE_ICE, DAMAGE_AIR};

const char* elementXmlName(int element)
{
    // Indexed by the element constant, not by position in XML_ELEMENT_ORDER.
    static const char* const names[NR_DAMAGE_TYPES] = {"physical", "air", "ice", "fire"};
    // An out-of-range element yields an empty name instead of reading past the table.
    return element >= 0 && element < NR_DAMAGE_TYPES ? names[element] : "";
}

std::string elementAttribute(const char* prefix, int element)
{
    return prefix + std::string(elementXmlName(element));
}

const char* statusXmlStem(int status)
{
    // Indexed by status constant; separate from statusEffectName, which the script keys use.
    static const char* const stems[NR_STATUS_EFFECTS] = {"blind", "poison",   "berserk", "confuse",
                                                         "mute",  "paralyze", "frozen",  "burning"};
    // Out-of-range status values give an empty stem instead of reading past the table.
    return status >= 0 && status < NR_STATUS_EFFECTS ? stems[status] : "";
}

const char* immunityXmlName(int status)
{
    // Shares s_immunityXmlNames with DynAttributesMod::writeToXML, so both spell each name the
    // same way.
    return status >= 0 && status < NR_STATUS_EFFECTS ? s_immunityXmlNames[status] : "";
}

// The int delta is added as unsigned and the result is truncated to 16 bits, so it wraps instead
// of clamping. Example: 32767 + 1 comes back as -32768, and 10 + (-15) gives -5.
short addShort(short value, int delta)
{
    // Unsigned arithmetic: a delta near the int range must wrap, not overflow.
    return static_cast<short>(static_cast<unsigned short>(value + static_cast<unsigned int>(delta)));
}

std::string statusTimerKey(int status)
{
    // Built from statusEffectName plus "_time", the suffix that DynAttributes::getValue and
    // setValue pass to findStatusKey.
    return std::string(statusEffectName(status)) + "_time";
}

std::string immunityTimerKey(int status)
{
    // Built from statusEffectName plus "_immune_time", the suffix DynAttributesMod::getValue and
    // setValue pass to findStatusKey.
    return std::string(statusEffectName(status)) + "_immune_time";
}

// ---------------------------------------------------------------- BaseAttributes

void BaseAttributes::init()
{
    // A max of 0 makes keepHealthShare leave health alone, so the first applyMod on a fresh record
    // does not rescale health.
    m_maxHealth = 0;
    m_level = 1;
    m_armor = m_block = m_attack = m_power = 0;
    m_strength = m_dexterity = m_magicPower = m_willpower = 0;
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_resistances[i] = 0;
        m_resistancesCap[i] = 0;
    }
    m_experience = 100;
    m_walkSpeed = 0;
    m_stepLength = 1;
    m_attackSpeed = 0;
    m_abilities.clear();
    m_attackRange = 1;
    m_specialFlags = 0;
    m_immunity = 0;
}

int BaseAttributes::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    // The result counts the values pushed, 1 or 0. Without a Lua state, or for an unknown key,
    // nothing is pushed.
    return L != nullptr && scriptkeys::push(L, *this, BASE_KEYS, key) ? 1 : 0;
}

bool BaseAttributes::setValue(const std::string& key, int& netEventMask)
{
    lua_State* L = EventSystem::getLuaState();
    // The value to store is on top of the stack. It is popped only after a successful store; on an
    // unknown key or a missing state the stack is left as the caller gave it.
    const BaseKey* stored = L != nullptr ? scriptkeys::store(L, *this, BASE_KEYS, key) : nullptr;
    if (stored == nullptr)
        return false;
    // The bits come from the matched table entry; for example, a write to walk_speed adds
    // NET_ATTR_SPEED.
    netEventMask |= stored->netBits;
    scriptvalue::pop(L);
    return true;
}

void BaseAttributes::writeToXML(TiXmlNode* node) const
{
    // Only an element node is edited; a null or non-element node leaves the document untouched.
    TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
    if (elem == nullptr)
        return;

    XMLUtil::setIntAttribute(elem, "armor", m_armor);
    XMLUtil::setIntAttribute(elem, "block", m_block);
    XMLUtil::setDoubleAttribute(elem, "max_health", m_maxHealth, 1);
    XMLUtil::setIntAttribute(elem, "attack", m_attack);
    XMLUtil::setIntAttribute(elem, "power", m_power);
    XMLUtil::setIntAttribute(elem, "strength", m_strength);
    XMLUtil::setIntAttribute(elem, "dexterity", m_dexterity);
    XMLUtil::setIntAttribute(elem, "willpower", m_willpower);
    XMLUtil::setIntAttribute(elem, "magic_power", m_magicPower);
    XMLUtil::setDoubleAttribute(elem, "walk_speed", m_walkSpeed, 2000);
    XMLUtil::setDoubleAttribute(elem, "attack_speed", m_attackSpeed, 1500);
    XMLUtil::setDoubleAttribute(elem, "step_length", m_stepLength, 1);
    XMLUtil::setDoubleAttribute(elem, "attack_range", m_attackRange, 1);
    XMLUtil::setDoubleAttribute(elem, "experience", m_experience, 0);
    elem->SetAttribute("level", m_level);
    // Resistances, then caps, each in XML_ELEMENT_ORDER. The names are built by elementAttribute
    // from the prefix and the element's name.
    for (int e : XML_ELEMENT_ORDER)
        XMLUtil::setIntAttribute(elem, elementAttribute("resistances_", e).c_str(), m_resistances[e]);
    for (int e : XML_ELEMENT_ORDER)
        XMLUtil::setDoubleAttribute(elem, elementAttribute("resistances_cap_", e).c_str(), m_resistancesCap[e], 50);

    // Abilities: reuse the child of the same type, insert the missing ones after the last.
    TiXmlNode* anchor = nullptr;
    // The anchor starts at the last existing Ability child, so new abilities go after the ones
    // already in the file.
    for (TiXmlElement* c = elem->FirstChildElement("Ability"); c != nullptr; c = c->NextSiblingElement("Ability"))
        anchor = c;
    std::set<TiXmlNode*> used;
    for (const auto& entry : m_abilities)
    {
        // Existing children are matched by their type attribute, so an ability already in the file
        // keeps its position. m_abilities is a std::map, and each insert advances the anchor, so
        // new children follow in name order.
        TiXmlElement* child = XMLUtil::findChild(elem, "Ability", "type", entry.first);
        if (child == nullptr)
        {
            child = XMLUtil::insertChild(elem, anchor, TiXmlElement("Ability"));
            anchor = child;
        }
        used.insert(child);
        const CreatureAbility& a = entry.second;
        XMLUtil::setStringAttribute(child, "type", entry.first, "");
        XMLUtil::setDoubleAttribute(child, "time", a.m_time, 0);
        // timer_nr is written only when set. The CreatureAbility default of -1 removes any stale
        // value from the file.
        if (a.m_timerNr != -1)
            child->SetAttribute("timer_nr", a.m_timerNr);
        else
            child->RemoveAttribute("timer_nr");
        XMLUtil::setDoubleAttribute(child, "timer_value", a.m_timerValue, -1);
        XMLUtil::setDoubleAttribute(child, "rating", a.m_rating, -1);
        XMLUtil::setDoubleAttribute(child, "all_target_rating", a.m_allTargetRating, 0);
        XMLUtil::setDoubleAttribute(child, "all_target_rating_radius", a.m_allTargetRatingRange, -1);
        XMLUtil::setDoubleAttribute(child, "random_rating", a.m_randomRating, 0.01);
    }
    TiXmlElement* next = nullptr;
    // next is read before RemoveChild, since c is gone after removal. Ability children that
    // matched no entry of m_abilities are deleted.
    for (TiXmlElement* c = elem->FirstChildElement("Ability"); c != nullptr; c = next)
    {
        next = c->NextSiblingElement("Ability");
        if (used.count(c) == 0)
            elem->RemoveChild(c);
    }
    // The anchor may have been an unused child that is gone now.
    anchor = nullptr;
    for (TiXmlElement* c = elem->FirstChildElement("Ability"); c != nullptr; c = c->NextSiblingElement("Ability"))
        anchor = c;

    // Immunity bits become status names. They are sorted because bit order follows the status
    // numbering, so new Immunity children are appended alphabetically after the last Ability.
    std::vector<std::string> immunities;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_immunity & (1 << i))
            immunities.push_back(statusEffectName(i));
    }
    std::sort(immunities.begin(), immunities.end());
    used.clear();
    for (const std::string& name : immunities)
    {
        TiXmlElement* child = XMLUtil::findChild(elem, "Immunity", "type", name);
        // Existing Immunity children are kept unchanged; only newly inserted ones get their type
        // set.
        if (child == nullptr)
        {
            child = XMLUtil::insertChild(elem, anchor, TiXmlElement("Immunity"));
            anchor = child;
            child->SetAttribute("type", name.c_str());
        }
        used.insert(child);
    }
    // next is reused from the Ability loop and is reassigned before each use. Immunity children
    // whose status bit is not set are deleted.
    for (TiXmlElement* c = elem->FirstChildElement("Immunity"); c != nullptr; c = next)
    {
        next = c->NextSiblingElement("Immunity");
        if (used.count(c) == 0)
            elem->RemoveChild(c);
    }
}

int BaseAttributes::applyMod(const BaseAttributesMod& mod, float& health, BaseAttributesMod* applied)
{
    // This snapshot serves both the health rescale and the recorded deltas below, so it must be
    // taken before any field changes.
    const BaseAttributes before = *this;
    int bits = 0;

    // Dexterity counts for attack speed only up to 80.
    int b = m_dexterity;
    // Examples: dexterity 50 with +10 adds 100 to attack speed; 70 with +20 adds only 100, for the
    // 10 points up to 80; 90 with +5 adds nothing. A decrease that stays under 80 lowers it by 10
    // per point.
    int d = mod.m_ddexterity;
    int attackSpeed = m_attackSpeed;
    if (b + d < 80)
        attackSpeed += 10 * d;
    else if (b < 80)
        attackSpeed += 10 * (80 - b);

    // Adds wrap through addShort. The lower bounds below are applied only after every add.
    m_armor = addShort(m_armor, mod.m_darmor);
    m_block = addShort(m_block, mod.m_dblock);
    m_strength = addShort(m_strength, mod.m_dstrength);
    m_dexterity = addShort(m_dexterity, mod.m_ddexterity);
    m_willpower = addShort(m_willpower, mod.m_dwillpower);
    m_magicPower = addShort(m_magicPower, mod.m_dmagicPower);
    m_walkSpeed = addShort(m_walkSpeed, mod.m_dwalkSpeed);

    m_maxHealth += mod.m_dmaxHealth;
    // Each point of requested strength change adds 5 max health. Example: dstrength 4 with
    // dmaxHealth 10 raises the maximum by 30. The requested strength delta is used, not the
    // bounded one.
    m_maxHealth += 5 * mod.m_dstrength;
    keepHealthShare(health, before.m_maxHealth, m_maxHealth);

    m_attack = addShort(m_attack, mod.m_dattack);
    m_power = addShort(m_power, mod.m_dpower);
    // The dexterity share computed above and the modifier's own attack speed delta land in one
    // add.
    m_attackSpeed = addShort(static_cast<short>(attackSpeed), mod.m_dattackSpeed);

    if (mod.m_dwalkSpeed != 0)
        bits |= NET_ATTR_SPEED;
    if (mod.m_dattackSpeed != 0 || mod.m_ddexterity != 0)
        bits |= NET_ATTR_SPEED;
    // Immunity changes raise no net bit in this method.
    if (mod.m_dmaxHealth != 0 || mod.m_dstrength != 0)
        bits |= NET_ATTR_LEVEL | NET_ATTR_HEALTH;

    // Bounds apply only to these six fields; armor, block, attack, power and the resistances may
    // go negative or wrap.
    m_strength = std::max<short>(m_strength, MIN_MAIN_ATTRIBUTE);
    m_dexterity = std::max<short>(m_dexterity, MIN_MAIN_ATTRIBUTE);
    m_willpower = std::max<short>(m_willpower, MIN_MAIN_ATTRIBUTE);
    m_magicPower = std::max<short>(m_magicPower, MIN_MAIN_ATTRIBUTE);
    m_walkSpeed = std::max<short>(m_walkSpeed, MIN_SPEED);
    m_attackSpeed = std::max<short>(m_attackSpeed, MIN_SPEED);

    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_resistances[i] = addShort(m_resistances[i], mod.m_dresistances[i]);
        m_resistancesCap[i] = addShort(m_resistancesCap[i], mod.m_dresistancesCap[i]);
    }

    for (const std::string& ability : mod.m_abilities)
    {
        // Creates a default CreatureAbility for a missing name and resets m_time for an existing
        // one. removeMod never deletes these entries, so any abilities in a modifier make it ask
        // for a rebuild.
        m_abilities[ability].m_time = 0;
        bits |= NET_ATTR_ABILITIES;
    }
    if (!mod.m_flag.empty())
        bits |= NET_ATTR_FLAGS;
    // Flags and immunity are OR'd in, so they cannot be taken back by subtraction.
    m_specialFlags |= mod.m_specialFlags;
    m_immunity |= mod.m_immunity;
    if (mod.m_specialFlags != 0)
        bits |= NET_ATTR_FLAGS;

    if (applied != nullptr)
    {
        // The deltas that really happened, bounds included: taking them back restores the
        // attributes exactly. Max health and attack speed hold their whole change.
        BaseAttributesMod& a = *applied;
        // Copying mod first keeps m_flag, m_abilities, m_specialFlags, m_immunity and m_time,
        // which removeMod and updateTimedMods read.
        a = mod;
        a.m_darmor = static_cast<short>(m_armor - before.m_armor);
        a.m_dblock = static_cast<short>(m_block - before.m_block);
        // Example: strength 3 with dstrength -5 gives -2, bounded to 1, so the recorded delta is
        // -2 and removing it restores 3.
        a.m_dstrength = static_cast<short>(m_strength - before.m_strength);
        a.m_ddexterity = static_cast<short>(m_dexterity - before.m_dexterity);
        a.m_dwillpower = static_cast<short>(m_willpower - before.m_willpower);
        a.m_dmagicPower = static_cast<short>(m_magicPower - before.m_magicPower);
        a.m_dwalkSpeed = static_cast<short>(m_walkSpeed - before.m_walkSpeed);
        a.m_dattackSpeed = static_cast<short>(m_attackSpeed - before.m_attackSpeed);
        a.m_dmaxHealth = m_maxHealth - before.m_maxHealth;
        a.m_dattack = static_cast<short>(m_attack - before.m_attack);
        a.m_dpower = static_cast<short>(m_power - before.m_power);
        for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        {
            a.m_dresistances[i] = static_cast<short>(m_resistances[i] - before.m_resistances[i]);
            a.m_dresistancesCap[i] = static_cast<short>(m_resistancesCap[i] - before.m_resistancesCap[i]);
        }
    }
    return bits;
}

bool BaseAttributes::removeMod(const BaseAttributesMod& applied, float& health, int& netEventMask)
{
    const BaseAttributesMod& a = applied;
    // The old maximum is taken before the subtraction, both for the health rescale and for the
    // exactness test at the end.
    float oldMax = m_maxHealth;

    // Lower bounds are not re-applied here, because the recorded deltas already include them.
    // Calling this with a requested modifier instead of the recorded one can leave fields off.
    m_armor = addShort(m_armor, -a.m_darmor);
    m_block = addShort(m_block, -a.m_dblock);
    m_strength = addShort(m_strength, -a.m_dstrength);
    m_dexterity = addShort(m_dexterity, -a.m_ddexterity);
    m_willpower = addShort(m_willpower, -a.m_dwillpower);
    m_magicPower = addShort(m_magicPower, -a.m_dmagicPower);
    m_walkSpeed = addShort(m_walkSpeed, -a.m_dwalkSpeed);
    m_attackSpeed = addShort(m_attackSpeed, -a.m_dattackSpeed);
    m_maxHealth -= a.m_dmaxHealth;
    keepHealthShare(health, oldMax, m_maxHealth);
    m_attack = addShort(m_attack, -a.m_dattack);
    m_power = addShort(m_power, -a.m_dpower);

    // The same bits applyMod raised for these deltas are raised again on removal.
    if (a.m_dwalkSpeed != 0 || a.m_dattackSpeed != 0 || a.m_ddexterity != 0)
        netEventMask |= NET_ATTR_SPEED;
    if (a.m_dmaxHealth != 0 || a.m_dstrength != 0)
        netEventMask |= NET_ATTR_LEVEL | NET_ATTR_HEALTH;

    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_resistances[i] = addShort(m_resistances[i], -a.m_dresistances[i]);
        m_resistancesCap[i] = addShort(m_resistancesCap[i], -a.m_dresistancesCap[i]);
    }

    bool rebuild = false;
    // Flags, abilities, special flags and immunity are not removed here at all; each only sets the
    // rebuild request.
    if (!a.m_flag.empty())
    {
        netEventMask |= NET_ATTR_FLAGS;
        rebuild = true;
    }
    if (!a.m_abilities.empty())
    {
        netEventMask |= NET_ATTR_ABILITIES;
        rebuild = true;
    }
    if (a.m_specialFlags != 0)
    {
        netEventMask |= NET_ATTR_FLAGS;
        rebuild = true;
    }
    if (a.m_immunity != 0)
        rebuild = true;
    // Only sums of whole and half numbers come back exactly; any other max health
    // change is rebuilt from the base.
    if (a.m_dmaxHealth != 0.0f && (!isHalfStep(a.m_dmaxHealth) || !isHalfStep(oldMax)))
        rebuild = true;
    return rebuild;
}

// ---------------------------------------------------------------- BaseAttributesMod

void BaseAttributesMod::init()
{
    // Every number is zeroed, and the abilities, flag and immunity are cleared.
    m_darmor = m_dblock = 0;
    m_dmaxHealth = 0;
    m_dattack = m_dpower = m_dstrength = m_ddexterity = m_dmagicPower = m_dwillpower = 0;
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        m_dresistances[i] = 0;
        m_dresistancesCap[i] = 0;
    }
    m_dwalkSpeed = m_dattackSpeed = 0;
    m_specialFlags = 0;
    m_time = 0;
    m_abilities.clear();
    m_flag.clear();
    m_immunity = 0;
}

int BaseAttributesMod::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    return L != nullptr && scriptkeys::push(L, *this, MOD_KEYS, key) ? 1 : 0;
}

bool BaseAttributesMod::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    // The value is popped only after a successful store; there is no net mask for modifier writes.
    if (L == nullptr || scriptkeys::store(L, *this, MOD_KEYS, key) == nullptr)
        return false;
    scriptvalue::pop(L);
    return true;
}

// Only numeric deltas and the flag are written; abilities, special flags, immunity and time are
// left out.
void BaseAttributesMod::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
    if (elem == nullptr)
        return;
    XMLUtil::setIntAttribute(elem, "darmor", m_darmor);
    XMLUtil::setIntAttribute(elem, "dblock", m_dblock);
    XMLUtil::setDoubleAttribute(elem, "dmax_health", m_dmaxHealth, 0);
    XMLUtil::setIntAttribute(elem, "dattack", m_dattack);
    XMLUtil::setIntAttribute(elem, "dpower", m_dpower);
    XMLUtil::setIntAttribute(elem, "dstrength", m_dstrength);
    XMLUtil::setIntAttribute(elem, "ddexterity", m_ddexterity);
    XMLUtil::setIntAttribute(elem, "dwillpower", m_dwillpower);
    XMLUtil::setIntAttribute(elem, "dmagic_power", m_dmagicPower);
    XMLUtil::setStringAttribute(elem, "flag", m_flag, "");
    XMLUtil::setIntAttribute(elem, "dwalk_speed", m_dwalkSpeed);
    XMLUtil::setIntAttribute(elem, "dattack_speed", m_dattackSpeed);
    for (int e : XML_ELEMENT_ORDER)
        XMLUtil::setIntAttribute(elem, elementAttribute("dresistances_", e).c_str(), m_dresistances[e]);
    for (int e : XML_ELEMENT_ORDER)
        XMLUtil::setIntAttribute(elem, elementAttribute("dresistances_cap_", e).c_str(), m_dresistancesCap[e]);
}

bool BaseAttributesMod::operator==(const BaseAttributesMod& o) const
{
    // Exact comparison of every field, floats and m_time included. The same modifier at two
    // different remaining times therefore compares unequal.
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
    {
        if (m_dresistances[i] != o.m_dresistances[i] || m_dresistancesCap[i] != o.m_dresistancesCap[i])
            return false;
    }
    return m_darmor == o.m_darmor && m_dblock == o.m_dblock && m_dmaxHealth == o.m_dmaxHealth &&
           m_dattack == o.m_dattack && m_dpower == o.m_dpower && m_dstrength == o.m_dstrength &&
           m_ddexterity == o.m_ddexterity && m_dmagicPower == o.m_dmagicPower && m_dwillpower == o.m_dwillpower &&
           m_dwalkSpeed == o.m_dwalkSpeed && m_dattackSpeed == o.m_dattackSpeed && m_specialFlags == o.m_specialFlags &&
           m_time == o.m_time && m_abilities == o.m_abilities && m_flag == o.m_flag && m_immunity == o.m_immunity;
}

// ---------------------------------------------------------------- DynAttributesMod

void DynAttributesMod::clear()
{
    m_dhealth = 0;
    for (float& t : m_dimmunityTime)
        t = 0;
}

// Exactly NR_STATUS_EFFECTS times are copied, so immunityTimes must hold at least that many.
void DynAttributesMod::set(float dhealth, const float immunityTimes[NR_STATUS_EFFECTS])
{
    m_dhealth = dhealth;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        m_dimmunityTime[i] = immunityTimes[i];
}

int DynAttributesMod::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    // Immunity-time keys are tried before the key table, and the index from findStatusKey selects
    // the array slot.
    int i = findStatusKey(key, "_immune_time");
    if (i >= 0)
    {
        scriptvalue::pushNumber(L, m_dimmunityTime[i]);
        return 1;
    }
    return scriptkeys::push(L, *this, DYN_MOD_KEYS, key) ? 1 : 0;
}

bool DynAttributesMod::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    int i = findStatusKey(key, "_immune_time");
    // Any number, negative included, is stored. DynAttributes::applyMod ignores times of 0 or
    // less.
    if (i >= 0)
        m_dimmunityTime[i] = scriptvalue::toFloat(L, -1);
    else if (scriptkeys::store(L, *this, DYN_MOD_KEYS, key) == nullptr)
        return false;
    scriptvalue::pop(L);
    return true;
}

void DynAttributesMod::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
    if (elem == nullptr)
        return;
    // The dhealth attribute is written first, then the eight immunity times in status order under
    // the names from s_immunityXmlNames.
    XMLUtil::setDoubleAttribute(elem, "dhealth", m_dhealth, 0);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        XMLUtil::setDoubleAttribute(elem, s_immunityXmlNames[i], m_dimmunityTime[i], 0);
}

bool DynAttributesMod::operator==(const DynAttributesMod& o) const
{
    // Exact float comparison of health and all eight immunity times.
    return m_dhealth == o.m_dhealth &&
           std::equal(m_dimmunityTime, m_dimmunityTime + NR_STATUS_EFFECTS, o.m_dimmunityTime);
}

// ---------------------------------------------------------------- DynAttributes

void DynAttributes::init(float maxHealth)
{
    // The default constructor passes 0, so a new record starts with 0 health until init is called
    // with a maximum.
    m_health = maxHealth;
    m_experience = 0;
    m_lastAttacker = 0;
    m_hitTime = 0;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        m_statusTimer[i] = 0;
        m_immunityTimer[i] = 0;
    }
    // Drops timed modifiers without calling removeMod, so deltas they left in a BaseAttributes
    // stay there. m_berserkWatch is not touched.
    m_timedMods.clear();
}

int DynAttributes::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    // Status-timer keys are tried before the key table, and the index from findStatusKey selects
    // the array slot.
    int i = findStatusKey(key, "_time");
    if (i >= 0)
    {
        scriptvalue::pushNumber(L, m_statusTimer[i]);
        return 1;
    }
    return scriptkeys::push(L, *this, DYN_KEYS, key) ? 1 : 0;
}

bool DynAttributes::setValue(const std::string& key, int& netEventMask)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    int i = findStatusKey(key, "_time");
    if (i >= 0)
    {
        // Any write to a status timer raises NET_ATTR_STATUS, even when the value is unchanged.
        m_statusTimer[i] = scriptvalue::toFloat(L, -1);
        netEventMask |= NET_ATTR_STATUS;
    }
    else if (const scriptkeys::Key<DynAttributes>* stored = scriptkeys::store(L, *this, DYN_KEYS, key))
        netEventMask |= stored->netBits;
    else
        return false;
    scriptvalue::pop(L);
    return true;
}

int DynAttributes::applyMod(const DynAttributesMod& mod, float maxHealth, bool* endCommand)
{
    int bits = 0;
    if (endCommand != nullptr)
        *endCommand = false;
    // Health is capped above at maxHealth but has no lower bound here. Example: health 90, max
    // 100, dhealth +30 gives 100.
    m_health += mod.m_dhealth;
    if (m_health > maxHealth)
        m_health = maxHealth;
    // The bit is raised for any nonzero dhealth, even when the cap absorbs the whole change.
    if (mod.m_dhealth != 0)
        bits |= NET_ATTR_HEALTH;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        // Only positive times act. Each keeps the longer of the running and new immunity and
        // clears the status; for example, a running 3000 against a new 2000 stays 3000.
        if (mod.m_dimmunityTime[i] <= 0)
            continue;
        m_immunityTimer[i] = std::max(m_immunityTimer[i], mod.m_dimmunityTime[i]);
        m_statusTimer[i] = 0;
        // Curing berserk or confusion ends the current command and raises both the command and
        // action bits.
        if (i == STATUS_BERSERK || i == STATUS_CONFUSED)
        {
            if (endCommand != nullptr)
                *endCommand = true;
            bits |= NET_ATTR_COMMAND | NET_ATTR_ACTION;
        }
        bits |= NET_ATTR_STATUS;
    }
    return bits;
}

void DynAttributes::addTimedMod(const BaseAttributesMod& mod, const BaseAttributesMod& applied)
{
    // Appends, so m_timedMods stays in application order.
    m_timedMods.push_back(TimedBaseMod{mod, applied});
}

bool DynAttributes::updateTimedMods(float dt, BaseAttributes& modified, int& netEventMask,
                                    std::vector<std::string>* clearedFlags)
{
    bool rebuild = false;
    for (auto it = m_timedMods.begin(); it != m_timedMods.end();)
    {
        // A modifier ends once its time is no longer above 0. One added with m_time 0 ends on the
        // first update, since 0 - dt is not above 0.
        it->m_mod.m_time -= dt;
        if (it->m_mod.m_time > 0)
        {
            ++it;
            continue;
        }
        // m_health is passed, so this record's health is rescaled. Rebuild requests from all
        // expired modifiers are OR'd together.
        rebuild |= modified.removeMod(it->m_applied, m_health, netEventMask);
        if (clearedFlags != nullptr && !it->m_mod.m_flag.empty())
            clearedFlags->push_back(it->m_mod.m_flag);
        // erase returns the next element, so the loop neither skips nor revisits entries while
        // removing.
        it = m_timedMods.erase(it);
    }
    return rebuild;
}

BaseAttributesMod::~BaseAttributesMod()
{
    // Runs for every copy, including the m_mod and m_applied members of TimedBaseMod entries
    // erased by updateTimedMods.
    EventSystem::forgetContext(this);
}

DynAttributesMod::~DynAttributesMod()
{
    // Runs for every copy of an immunity and health change, each passing its own address to
    // EventSystem::forgetContext.
    EventSystem::forgetContext(this);
}
