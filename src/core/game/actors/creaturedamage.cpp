// Creature: the damage it deals, the modifiers its abilities hand out, and the
// rebuilding of its modified attributes.

#include "creature.h"
#include "eventsystem.h"
#include "fraction.h"

#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
/// Special-flag bits that the built-in base-modifier names set.
const std::pair<const char*, unsigned int> MOD_FLAG_NAMES[] = {
    {"flamesword", BaseAttributes::FIRESWORD | BaseAttributes::FLAMESWORD},
    {"firesword", BaseAttributes::FIRESWORD},
    {"flamearmor", BaseAttributes::FLAMEARMOR},
    {"crit_hits", BaseAttributes::CRIT_HITS},
    {"ice_arrows", BaseAttributes::ICE_ARROWS},
    {"frost_arrows", BaseAttributes::ICE_ARROWS | BaseAttributes::FROST_ARROWS},
    {"wind_arrows", BaseAttributes::WIND_ARROWS},
    {"storm_arrows", BaseAttributes::WIND_ARROWS | BaseAttributes::STORM_ARROWS},
    {"wind_walk", BaseAttributes::WIND_WALK},
    {"burning_rage", BaseAttributes::BURNING_RAGE},
    {"static_shield", BaseAttributes::STATIC_SHIELD},
};

/// The names of the game's damage kinds in the ability data, by Creature::DamageKind; the player's
/// weapons are the last (Player::calcBaseDamageKind).
const char* const DAMAGE_KIND_NAMES[] = {
    "attack",           "range_attack", "holy_attack",  "magic_attack",  "magic_attack_fire", "magic_attack_ice",
    "magic_attack_air", "charge",       "storm_charge", "small_numbers", "weapon_damage"};
// Only the count is checked here, so the order must be kept in step with Creature::DamageKind by
// hand.
static_assert(std::size(DAMAGE_KIND_NAMES) == Creature::NR_DAMAGE_KINDS, "a name for every damage kind");

/// Physical base attack kinds, from DAMAGE_KIND_ATTACK on: min and max damage from strength and
/// one other attribute.
struct PhysicalAttack
{
    // Each divisor splits the attribute with integer division before it is added. For example,
    // attack with strength 40 and dexterity 30 gives a minimum of 10 + 3 = 13 and a maximum of 13
    // + 3 = 16.
    int minStrDiv;
    int minOtherDiv;
    int maxStrDiv;
    int maxOtherDiv;
    bool willpower; ///< the other attribute is willpower, else dexterity
};

const PhysicalAttack PHYSICAL_ATTACKS[] = {
    {4, 10, 3, 8, false}, // attack
    {10, 6, 8, 4, false}, // range_attack
    {9, 6, 6, 3, true},   // holy_attack
};
static_assert(Creature::DAMAGE_KIND_ATTACK + std::size(PHYSICAL_ATTACKS) == Creature::DAMAGE_KIND_MAGIC_ATTACK,
              "the physical kinds come before the magic ones");

/// Magic base attack kinds, from DAMAGE_KIND_MAGIC_ATTACK on: one element from magic power and
/// willpower (divisor 0: not used).
struct MagicAttack
{
    // For example, magic_attack with magic power 60 and willpower 40 gives fire damage of 6 + 2 =
    // 8 up to 10 + 2 = 12.
    int element;
    int minMpDiv;
    int minWpDiv;
    int maxMpDiv;
    int maxWpDiv;
};

const MagicAttack MAGIC_ATTACKS[] = {
    {DAMAGE_FIRE, 10, 20, 6, 15}, // magic_attack
    {DAMAGE_FIRE, 6, 0, 3, 0},    // magic_attack_fire
    {DAMAGE_ICE, 5, 0, 4, 0},     // magic_attack_ice
    {DAMAGE_AIR, 8, 0, 2, 0},     // magic_attack_air
};
static_assert(Creature::DAMAGE_KIND_MAGIC_ATTACK + std::size(MAGIC_ATTACKS) == Creature::DAMAGE_KIND_CHARGE,
              "the magic kinds come before the modifiers");

/// The names of the damage kinds the ability data may give, for its check as it loads.
std::vector<std::string> damageNames()
{
    return std::vector<std::string>(std::begin(DAMAGE_KIND_NAMES), std::end(DAMAGE_KIND_NAMES));
}

std::vector<std::string> modNames()
{
    std::vector<std::string> names;
    for (const auto& entry : MOD_FLAG_NAMES)
        names.push_back(entry.first);
    return names;
}

// The names are registered at static initialization, so ability data can refer to the built-in
// damage kinds and base modifiers by name. No names are registered for dynamic modifiers.
[[maybe_unused]] const bool CODE_NAMES_SET = Action::setCodeNames(Action::DAMAGE_CODE, damageNames()) &&
                                             Action::setCodeNames(Action::BASE_MOD_CODE, modNames()) &&
                                             Action::setCodeNames(Action::DYN_MOD_CODE, {});

/// Moves the physical multiplier onto the element that a weapon enchantment turned the damage into.
void foldPhysicalMultiplier(Damage& d, int element)
{
    // For example, a physical multiplier of 1.5 and a fire multiplier of 1.2 become 1 and 1.8.
    d.m_multiplier[element] *= d.m_multiplier[DAMAGE_PHYSICAL];
    d.m_multiplier[DAMAGE_PHYSICAL] = 1;
}

/// A weapon enchantment adds the physical damage, up to 4 and 6 times the magic power, as an element.
void addFromPhysical(Damage& d, int element, int magicPower)
{
    // For example, with a magic power of 10 and a minimum physical damage of 50, the element's
    // minimum gains min(40, 50) = 40.
    d.m_minDamage[element] += std::min(4.0f * magicPower, d.m_minDamage[DAMAGE_PHYSICAL]);
    d.m_maxDamage[element] += std::min(6.0f * magicPower, d.m_maxDamage[DAMAGE_PHYSICAL]);
}

void scalePhysical(Damage& d, float factor)
{
    d.m_minDamage[DAMAGE_PHYSICAL] *= factor;
    d.m_maxDamage[DAMAGE_PHYSICAL] *= factor;
}

void addStatusPower(Damage& d, int status, int amount)
{
    d.m_statusPower[status] = addShort(d.m_statusPower[status], amount);
}
} // namespace

// The creature's id is published as the Lua global "self" before the referenced code runs. With no
// Lua state, nothing happens.
void Creature::runAbilityCode(int code)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return;
    EventSystem::setRegion(getRegion());
    EventSystem::setTrigger(nullptr);
    lua_pushinteger(L, m_id);
    lua_setglobal(L, "self");
    EventSystem::executeCodeReference(code);
}

// The damage starts cleared with the attacker set. The ability's built-in kinds and its Lua code
// add to it, and the creature's abilities, weapon enchantments and statuses then adjust the result
// in a fixed order.
void Creature::calcDamage(const std::string& action, Damage& d)
{
    d.init();
    d.m_attacker = m_id;
    d.m_attackerFraction = m_fraction;
    const AbilityInfo* info = Action::isType(action, "noaction") ? nullptr : Action::getActionInfo(action);
    if (info == nullptr)
        return;

    // The game's own kinds by the index they got at load; other names go to the kind of creature,
    // which may add kinds of its own.
    for (const CppCode& code : info->m_damage.m_cppImplementation)
    {
        // A negative index means the name is not a built-in kind, so the name is handed to the
        // overridable name-based versions.
        if (code.m_index >= 0)
        {
            calcBaseDamageKind(code.m_index, d);
            calcAbilityDamageKind(code.m_index, d);
        }
        else
        {
            calcBaseDamage(code.m_name, d);
            calcAbilityDamage(code.m_name, d);
        }
    }
    // -2 marks an ability that has no Lua code for this part. The damage pointer is exposed to the
    // script only while it runs.
    if (info->m_damage.m_luaImplementation != -2)
    {
        EventSystem::ScriptRun run;
        EventSystem::setDamage(&d);
        runAbilityCode(info->m_damage.m_luaImplementation);
        EventSystem::setDamage(nullptr);
    }

    const int mp = m_modifiedAttributes.m_magicPower;
    const unsigned int flags = m_modifiedAttributes.m_specialFlags;
    float* minDamage = d.m_minDamage;
    float* maxDamage = d.m_maxDamage;
    if (checkAbility("critical_strike"))
        d.m_critChance += 0.1f;
    if (checkAbility("chill"))
        d.m_multiplier[DAMAGE_ICE] *= 1.2f;
    if (checkAbility("inflame") && minDamage[DAMAGE_FIRE] > 0)
        addStatusPower(d, STATUS_BURNING, std::min(static_cast<int>(minDamage[DAMAGE_FIRE]), mp));
    // The physical part is cut to 75% before the fire part is capped by it. For example, magic
    // power 10 and a physical minimum of 20 give 15 physical and 15 fire. Ice damage is removed.
    if (flags & BaseAttributes::FIRESWORD)
    {
        scalePhysical(d, 0.75f);
        addFromPhysical(d, DAMAGE_FIRE, mp);
        minDamage[DAMAGE_ICE] = 0;
        maxDamage[DAMAGE_ICE] = 0;
        if (flags & BaseAttributes::FLAMESWORD)
            addStatusPower(d, STATUS_BURNING, 3 * mp);
        foldPhysicalMultiplier(d, DAMAGE_FIRE);
    }
    if (flags & BaseAttributes::CRIT_HITS)
        d.m_critChance += 0.2f;
    // Here the ice part is added before the physical part is halved. With magic power 10 and a
    // physical minimum of 20, that gives 20 ice and 10 physical. Fire damage is removed, including
    // any added by a fire sword above.
    if (flags & BaseAttributes::ICE_ARROWS)
    {
        addFromPhysical(d, DAMAGE_ICE, mp);
        scalePhysical(d, 0.5f);
        minDamage[DAMAGE_FIRE] = 0;
        maxDamage[DAMAGE_FIRE] = 0;
        if (flags & BaseAttributes::FROST_ARROWS)
            addStatusPower(d, STATUS_FROZEN, 3 * mp);
        foldPhysicalMultiplier(d, DAMAGE_ICE);
    }
    if (flags & BaseAttributes::WIND_ARROWS)
    {
        addFromPhysical(d, DAMAGE_AIR, mp);
        scalePhysical(d, 0.5f);
        if (flags & BaseAttributes::STORM_ARROWS)
        {
            d.m_multiplier[DAMAGE_AIR] *= 1.4f;
            addStatusPower(d, STATUS_PARALYZED, 2 * mp);
        }
        foldPhysicalMultiplier(d, DAMAGE_AIR);
    }
    if (m_dynAttributes.m_statusTimer[STATUS_BLIND] > 0)
    {
        d.m_critChance = 0;
        d.m_attack *= 0.5f;
    }
    if (m_dynAttributes.m_statusTimer[STATUS_CONFUSED] > 0)
        d.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    // This comes after the enchantments, so it applies to a physical multiplier they may have
    // reset to 1.
    if (flags & BaseAttributes::BURNING_RAGE)
        d.m_multiplier[DAMAGE_PHYSICAL] *= 1.5f;
}

void Creature::calcBaseDamage(const std::string& name, Damage& d)
{
    calcBaseDamageKind(Action::findCode(Action::DAMAGE_CODE, name).m_index, d);
}

// Physical kinds also add the attack and power values, and they reset the damage flags. Magic
// kinds zero the attack and make the hit unblockable and armour-ignoring. Any other kind adds
// nothing here.
void Creature::calcBaseDamageKind(int kind, Damage& d)
{
    const BaseAttributes& a = m_modifiedAttributes;
    const int str = a.m_strength;
    const int dex = a.m_dexterity;
    const int wp = a.m_willpower;
    const int mp = a.m_magicPower;
    if (kind >= DAMAGE_KIND_ATTACK && kind < DAMAGE_KIND_MAGIC_ATTACK)
    {
        const PhysicalAttack& attack = PHYSICAL_ATTACKS[kind - DAMAGE_KIND_ATTACK];
        const int other = attack.willpower ? wp : dex;
        d.m_minDamage[DAMAGE_PHYSICAL] += str / attack.minStrDiv;
        d.m_minDamage[DAMAGE_PHYSICAL] += other / attack.minOtherDiv;
        d.m_maxDamage[DAMAGE_PHYSICAL] += str / attack.maxStrDiv;
        d.m_maxDamage[DAMAGE_PHYSICAL] += other / attack.maxOtherDiv;
        d.m_attack += a.m_attack;
        d.m_attack += dex / 2;
        d.m_power += a.m_power;
        d.m_power += str / 2;
        d.m_specialFlags = 0;
    }
    else if (kind >= DAMAGE_KIND_MAGIC_ATTACK && kind < DAMAGE_KIND_CHARGE)
    {
        const MagicAttack& attack = MAGIC_ATTACKS[kind - DAMAGE_KIND_MAGIC_ATTACK];
        d.m_minDamage[attack.element] += mp / attack.minMpDiv;
        if (attack.minWpDiv != 0)
            d.m_minDamage[attack.element] += wp / attack.minWpDiv;
        d.m_maxDamage[attack.element] += mp / attack.maxMpDiv;
        if (attack.maxWpDiv != 0)
            d.m_maxDamage[attack.element] += wp / attack.maxWpDiv;
        d.m_attack = 0;
        d.m_specialFlags |= Damage::UNBLOCKABLE | Damage::IGNORE_ARMOR;
    }
}

void Creature::calcAbilityDamage(const std::string& name, Damage& d)
{
    calcAbilityDamageKind(Action::findCode(Action::DAMAGE_CODE, name).m_index, d);
}

void Creature::calcAbilityDamageKind(int kind, Damage& d)
{
    // The charge's grown speed factor scales the hit. For example, at 3.5 the physical multiplier
    // is multiplied by 3.5 and attack by 1.75. A storm charge with strength 50 also adds 50 * 3.5
    // * 0.2 = 35 paralysis power.
    const float f = m_command.m_speedFactor;
    if (kind == DAMAGE_KIND_CHARGE || kind == DAMAGE_KIND_STORM_CHARGE)
    {
        d.m_multiplier[DAMAGE_PHYSICAL] *= f;
        d.m_attack *= f * 0.5f;
        if (kind == DAMAGE_KIND_STORM_CHARGE)
            addStatusPower(d, STATUS_PARALYZED, static_cast<int>(m_modifiedAttributes.m_strength * f * 0.2f));
    }
    else if (kind == DAMAGE_KIND_SMALL_NUMBERS)
    {
        d.m_specialFlags |= Damage::VISUALIZE_SMALL;
    }
}

// Both modifiers are cleared first. The built-in flags are ORed in by index, and each Lua part
// then edits its modifier through the pointer exposed only while that part runs.
void Creature::calcAbilityMods(const std::string& action, BaseAttributesMod& baseMod, DynAttributesMod& dynMod)
{
    baseMod.init();
    dynMod.clear();
    const AbilityInfo* info = Action::getActionInfo(action);
    if (info == nullptr)
        return;
    for (const CppCode& code : info->m_baseModImplementation.m_cppImplementation)
    {
        if (code.m_index >= 0)
            baseMod.m_specialFlags |= MOD_FLAG_NAMES[code.m_index].second;
    }
    if (info->m_baseModImplementation.m_luaImplementation != -2)
    {
        EventSystem::ScriptRun run;
        EventSystem::setBaseMod(&baseMod);
        runAbilityCode(info->m_baseModImplementation.m_luaImplementation);
        EventSystem::setBaseMod(nullptr);
    }
    if (info->m_dynModImplementation.m_luaImplementation != -2)
    {
        EventSystem::ScriptRun run;
        EventSystem::setDynMod(&dynMod);
        runAbilityCode(info->m_dynModImplementation.m_luaImplementation);
        EventSystem::setDynMod(nullptr);
    }
}

// The modified attributes are rebuilt from the base ones while keeping the health ratio. For
// example, 50 of 100 health becomes 60 when the new maximum is 120, and a maximum of 0 counts as
// full health. Experience and step length survive the reset. Timed modifiers are then reapplied,
// and what each one applied is recorded again.
void Creature::recalcAttributes()
{
    BaseAttributes& mod = m_modifiedAttributes;
    float& health = m_dynAttributes.m_health;
    float ratio = mod.m_maxHealth != 0 ? health / mod.m_maxHealth : 1.0f;

    float experience = mod.m_experience;
    float stepLength = mod.m_stepLength;
    mod = m_baseAttributes;
    mod.m_experience = experience;
    mod.m_stepLength = stepLength;
    health = mod.m_maxHealth * ratio;

    for (TimedBaseMod& timed : m_dynAttributes.m_timedMods)
    {
        addToNetEventMask(mod.applyMod(timed.m_mod, health, &timed.m_applied));
        if (!timed.m_mod.m_flag.empty())
            setFlag(timed.m_mod.m_flag);
    }

    // resist_ice raises both ice and air resistance by 20. resist_air raises both resistances and
    // both caps by 10.
    if (checkAbility("resist_ice"))
    {
        mod.m_resistances[DAMAGE_ICE] = addShort(mod.m_resistances[DAMAGE_ICE], 20);
        mod.m_resistances[DAMAGE_AIR] = addShort(mod.m_resistances[DAMAGE_AIR], 20);
    }
    if (checkAbility("resist_air"))
    {
        for (int element : {DAMAGE_ICE, DAMAGE_AIR})
        {
            mod.m_resistances[element] = addShort(mod.m_resistances[element], 10);
            mod.m_resistancesCap[element] = addShort(mod.m_resistancesCap[element], 10);
        }
    }
}

// Only a timed modifier with a non-zero time is stored along with what it actually applied, so
// that it can be taken off later. Only that path recomputes the action damages.
void Creature::applyBaseAttributesMod(const BaseAttributesMod& mod, bool timed)
{
    BaseAttributesMod applied;
    addToNetEventMask(m_modifiedAttributes.applyMod(mod, m_dynAttributes.m_health, &applied));
    if (!mod.m_flag.empty())
        setFlag(mod.m_flag);
    if (timed && mod.m_time != 0)
    {
        m_dynAttributes.addTimedMod(mod, applied);
        calcActionDamages();
    }
}

// The flag is cleared and the damages are recomputed. The result is removeMod's answer, passed
// back to the caller.
bool Creature::removeBaseAttributesMod(const BaseAttributesMod& applied)
{
    int bits = 0;
    bool rebuild = m_modifiedAttributes.removeMod(applied, m_dynAttributes.m_health, bits);
    addToNetEventMask(bits);
    if (!applied.m_flag.empty())
        setFlag(applied.m_flag, false);
    calcActionDamages();
    return rebuild;
}

// A dynamic modifier may ask to end the current command, which is then finished as done.
void Creature::applyDynAttributesMod(const DynAttributesMod& mod)
{
    bool endCommand = false;
    addToNetEventMask(m_dynAttributes.applyMod(mod, m_modifiedAttributes.m_maxHealth, &endCommand));
    if (endCommand)
        finishCommand(true, false);
}
