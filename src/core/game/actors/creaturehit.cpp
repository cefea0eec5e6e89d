// Creature: where a hit lands: block, critical hit, resistances, armour, status
// effects, race rules, and what the region's scripts and players learn of it.

#include "creature.h"
#include "fraction.h"
#include "objectfactory.h"
#include "projectile.h"
#include "random.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Status effects shorter than this (ms) do not take hold.
constexpr float MIN_STATUS_TIME = 500.0f;
/// Ratio of a status power to a willpower of 0.
constexpr float NO_WILLPOWER_RATIO = 1000000.0f;
/// A hit that lowers the health makes the creature bleed at least this long (ms).
constexpr float MIN_HIT_TIME = 250.0f;
// Colour string handed to the floating "Miss" text that showBlock creates.
constexpr const char* HIT_TEXT_COLOUR = "FFFF5555";

// Base length in ms of each status effect, indexed by status number; inflictStatusEffects scales
// an entry by power over willpower, so the first entry, 15000, at a ratio of 0.5 lasts 7500.
const float STATUS_BASE_DURATION[NR_STATUS_EFFECTS] = {15000, 10000, 10000, 8000, 15000, 4000, 2500, 10000};

/// Roll of the damage spread: can reach the maximum.
float spreadRoll()
{
    // Dividing by MAX rather than MAX + 1 lets the share reach exactly 1, so min + share * (max -
    // min) can land on the maximum damage.
    return Random::rand() / static_cast<float>(Random::MAX);
}

float resistanceShare(const BaseAttributes& attr, int element)
{
    // The resistance is clamped to its cap first: resistance 80 with cap 50 lets (100 - 50) * 0.01
    // = 0.5 of the damage through.
    return (100 - std::min(attr.m_resistances[element], attr.m_resistancesCap[element])) * 0.01f;
}
} // namespace

float Creature::getStatusBaseDuration(int status)
{
    // An index outside 0 to NR_STATUS_EFFECTS - 1 gives 0 rather than a read past the table.
    return status >= 0 && status < NR_STATUS_EFFECTS ? STATUS_BASE_DURATION[status] : 0;
}

// Returns false when the hit is ignored: no record, not the server, a target that cannot act, the
// attacker hitting itself, or a fraction not hostile to this creature. Returns true for a judged
// hit, blocked or not. The block is rolled before any damage, and a block ends the hit after the
// combat figures are noted.
bool Creature::takeDamage(Damage* damage)
{
    if (damage == nullptr)
        return false;
    // The caller's record stays as it is: every target of an area, every critical
    // moment and every hit of a piercing projectile is judged by the same record.
    Damage d = *damage;
    // Hits are decided where the world is authoritative; a client learns them from its NetEvents.
    World* world = World::getWorld();
    if (world == nullptr || !world->isServer())
        return false;
    if (!canAct() || d.m_attacker == m_id ||
        world->getCreatureRelation(d.m_attackerFraction, this) != Fraction::HOSTILE)
        return false;

    Region* region = getRegion();
    float blockChance = 0;
    // blockChance stays 0 when the hit cannot be blocked, and that 0 still goes to
    // noteCombatFigures.
    bool blocked = rollBlock(d, blockChance);
    // The last attacker is recorded even for a blocked hit; berserk falls back on it when no
    // creature is near.
    m_dynAttributes.m_lastAttacker = d.m_attacker;
    // These abilities zero the status power only on the local copy, never on the caller's record.
    if (checkAbility("concentration"))
        d.m_statusPower[STATUS_CONFUSED] = 0;
    if (checkAbility("mental_wall"))
        d.m_statusPower[STATUS_BERSERK] = 0;

    // A crit chance of 0.25 succeeds when the roll is below 0.25. Only the physical multiplier
    // triples, so elemental damage is unchanged by a critical.
    bool critical = d.m_critChance > spreadRoll();
    if (critical)
        d.m_multiplier[DAMAGE_PHYSICAL] *= 3;
    // Stays 1 unless rollPhysicalLoss finds that armour applies.
    float armorFactor = 1;
    float loss = rollPhysicalLoss(d, armorFactor);

    // Without a region or a live attacker object, players learn no figures from the attacker and
    // no race reduction applies.
    WorldObject* attackerObject = region != nullptr ? region->getObject(d.m_attacker) : nullptr;
    noteCombatFigures(attackerObject, blockChance, armorFactor);
    // A blocked hit inflicts no loss, status, trigger or damage text, but the last attacker and
    // the combat figures are already set.
    if (blocked)
    {
        showBlock(d, region);
        return true;
    }
    for (int element : {DAMAGE_AIR, DAMAGE_ICE, DAMAGE_FIRE})
    {
        // Each element rolls its own spread: min 10, max 20 and a roll of 0.5 give 15, which a
        // resistance share of 0.5 turns into 7.5.
        float e = d.m_minDamage[element] + spreadRoll() * (d.m_maxDamage[element] - d.m_minDamage[element]);
        loss += e * d.m_multiplier[element] * resistanceShare(m_modifiedAttributes, element);
    }
    // Status effects are tried only after the block check, so a block also wards them off.
    inflictStatusEffects(d);
    // The race rules may set critical, which makes the damage text large.
    loss = applyRaceRules(d, dynamic_cast<Creature*>(attackerObject), loss, critical);
    sufferLoss(d, region, loss, critical);
    return true;
}

// Writes blockChance only when both attack and block are positive, so the caller must start it at
// 0. Blindness halves block before the share is taken, and a draw of Random::randomFloat below the
// chance blocks.
bool Creature::rollBlock(const Damage& d, float& blockChance) const
{
    if (d.m_specialFlags & Damage::UNBLOCKABLE)
        return false;
    float block = m_modifiedAttributes.m_block;
    if (m_dynAttributes.m_statusTimer[STATUS_BLIND] > 0)
        block *= 0.5f;
    if (d.m_attack <= 0 || block <= 0)
        return false;
    blockChance = 1 - strengthShare(d.m_attack / block);
    return blockChance > Random::randomFloat();
}

// Physical damage goes through the spread, then the multiplier, then resistance, then steadfast,
// then armour. Steadfast with max health 100 and health 40 multiplies by 1 - 60 * 0.5 / 100 = 0.7,
// and at zero health by 0.5. armorFactor is written only when armour applies to a positive loss.
float Creature::rollPhysicalLoss(const Damage& d, float& armorFactor)
{
    const BaseAttributes& attr = m_modifiedAttributes;
    float physical = d.m_minDamage[DAMAGE_PHYSICAL] +
                     spreadRoll() * (d.m_maxDamage[DAMAGE_PHYSICAL] - d.m_minDamage[DAMAGE_PHYSICAL]);
    physical *= d.m_multiplier[DAMAGE_PHYSICAL];
    physical *= resistanceShare(attr, DAMAGE_PHYSICAL);
    if (checkAbility("steadfast") && attr.m_maxHealth > 0)
        physical *= 1 - (attr.m_maxHealth - m_dynAttributes.m_health) * 0.5f / attr.m_maxHealth;
    if (attr.m_armor > 0 && !(d.m_specialFlags & Damage::IGNORE_ARMOR) && physical > 0)
    {
        armorFactor = strengthShare(d.m_power / attr.m_armor);
        physical *= armorFactor;
    }
    return physical;
}

void Creature::showBlock(const Damage& d, Region* region) const
{
    if (region == nullptr)
        return;
    // Small visualisation gives size 1; anything else is shown at size 2.
    short size = (d.m_specialFlags & Damage::VISUALIZE_SMALL) ? 1 : 2;
    const Vector& at = getPosition();
    region->createFloatingText(TranslatableString("Miss", "menu"), at.m_x, at.m_y, size, HIT_TEXT_COLOUR, 1000, 0.1f);
    region->playSound("block", at.m_x, at.m_y, 1.0f);
}

// A record whose extra-damage race matches this creature's race triples the loss and counts as
// critical, so 20 becomes 60; an empty race never matches. An undead, demon or elemental attacker
// is cut to two thirds by the matching ability, so 60 becomes 40. Both rules can apply to one hit.
float Creature::applyRaceRules(const Damage& d, const Creature* attacker, float loss, bool& critical) const
{
    if (!m_race.empty() && d.m_extraDamageRace == m_race)
    {
        loss *= 3;
        critical = true;
    }
    if (attacker != nullptr && !attacker->getRace().empty())
    {
        const std::string& race = attacker->getRace();
        if ((race == "undead" && checkAbility("dmgreduce_undead")) ||
            (race == "demon" && checkAbility("dmgreduce_demon")) ||
            (race == "elemental" && checkAbility("dmgreduce_elemental")))
            loss *= 2.0f / 3.0f;
    }
    return loss;
}

// Health falls by the loss, and die follows at zero or below. A hit on a static shield can answer
// with a discharge. A unit_hit trigger carries the defender, attacker and loss, and the base class
// then sees the local copy of the record.
void Creature::sufferLoss(Damage& d, Region* region, float loss, bool critical)
{
    const BaseAttributes& attr = m_modifiedAttributes;
    DynAttributes& dyn = m_dynAttributes;
    dyn.m_health -= loss;
    if (loss > 0)
    {
        // Hit time only grows: a longer pending hit time is kept.
        dyn.m_hitTime = std::max(dyn.m_hitTime, MIN_HIT_TIME);
        addToNetEventMask(NETEVENT_HEALTH | NETEVENT_HIT_TIME);
    }
    if (dyn.m_health <= 0)
        die();

    // The discharge needs a loss above 2 percent of max health; with max health 500, that means
    // more than 10.
    if (region != nullptr && (attr.m_specialFlags & BaseAttributes::STATIC_SHIELD) && loss > attr.m_maxHealth * 0.02f)
        dischargeStaticShield(*region);

    if (region != nullptr)
    {
        Trigger* trigger = new Trigger("unit_hit");
        trigger->addVariable("defender", m_id);
        trigger->addVariable("attacker", d.m_attacker);
        trigger->addVariable("damage", loss);
        region->insertTrigger(trigger);
    }
    WorldObject::takeDamage(&d);

    if (region != nullptr && loss > 0.5f && !(d.m_specialFlags & Damage::NOVISUALIZE))
    {
        short size = ((d.m_specialFlags & Damage::VISUALIZE_SMALL) && !critical) ? 1 : 2;
        // Scripts can make any damage: the number shown stays an int.
        int shown = static_cast<int>(std::min(loss + 0.5f, 2.0e9f));
        region->createDamageText(shown, getPosition().m_x, getPosition().m_y, size);
    }
}

// For a player defender, the attacker's name, block chance and armour factor are stored, and
// NETEVENT_COMBAT_INFO is sent only when one differs by more than 0.01 or the name changes, so
// equal hits send nothing. A player attacker learns its hit chance: a block chance of 0.25 gives
// 0.75.
void Creature::noteCombatFigures(WorldObject* attackerObject, float blockChance, float armorFactor)
{
    if (attackerObject != nullptr && m_type.kind() == ObjectTypeName::KIND_PLAYER)
    {
        TranslatableString name = attackerObject->getName();
        if (std::fabs(m_lastAttackerBlockChance - blockChance) > 0.01f ||
            std::fabs(m_lastAttackerArmorFactor - armorFactor) > 0.01f || !sameName(name, m_lastAttackerName))
        {
            m_lastAttackerBlockChance = blockChance;
            m_lastAttackerName = name;
            m_lastAttackerArmorFactor = armorFactor;
            addToNetEventMask(NETEVENT_COMBAT_INFO);
        }
    }
    Creature* attacker = dynamic_cast<Creature*>(attackerObject);
    if (attacker != nullptr && attacker->getTypeKind() == ObjectTypeName::KIND_PLAYER)
        attacker->setCombatInfo(1 - blockChance, armorFactor, getName());
}

// Skips a status with no power, an immunity bit or a running immunity timer. Willpower 0 gives a
// huge ratio, so the duration is very long. A ratio under 500 divided by the base never takes
// hold: a base of 2500 needs more than 0.2. A new duration replaces the timer only when it is
// longer than the time left.
void Creature::inflictStatusEffects(const Damage& d)
{
    const BaseAttributes& attr = m_modifiedAttributes;
    DynAttributes& dyn = m_dynAttributes;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (d.m_statusPower[i] <= 0 || (attr.m_immunity & (1 << i)) || dyn.m_immunityTimer[i] != 0)
            continue;
        float ratio =
            attr.m_willpower != 0 ? static_cast<float>(d.m_statusPower[i]) / attr.m_willpower : NO_WILLPOWER_RATIO;
        float chance = strengthShare(ratio);
        // The negated comparison also skips a chance that is NaN.
        if (!(chance > Random::randomFloat()))
            continue;
        float time = STATUS_BASE_DURATION[i] * ratio;
        if (time > dyn.m_statusTimer[i] && time > MIN_STATUS_TIME)
        {
            dyn.m_statusTimer[i] = time;
            addToNetEventMask(NETEVENT_STATUS);
        }
    }
}

void Creature::dischargeStaticShield(Region& region)
{
    // When the factory gives no projectile, the shield does nothing.
    Projectile* projectile = ObjectFactory::createProjectile("static_shield");
    if (projectile == nullptr)
        return;
    const BaseAttributes& attr = m_modifiedAttributes;
    Damage discharge;
    // Air damage of 20 to 30 percent of magic power, plus paralysis as strong as the magic power:
    // a magic power of 100 gives 20 to 30 damage.
    discharge.m_minDamage[DAMAGE_AIR] = attr.m_magicPower * 0.2f;
    discharge.m_maxDamage[DAMAGE_AIR] = attr.m_magicPower * 0.3f;
    discharge.m_multiplier[DAMAGE_AIR] = 1;
    discharge.m_statusPower[STATUS_PARALYZED] = attr.m_magicPower;
    discharge.m_attackerFraction = m_fraction;
    discharge.m_attacker = 0;
    projectile->setDamage(&discharge);
    // The radius is one unit beyond the creature, so the projectile reaches whatever touches it.
    projectile->getShape()->m_radius = m_shape.m_radius + 1;
    // The projectile is deleted here only when the region refuses it.
    if (!region.insertProjectile(projectile, getPosition().m_x, getPosition().m_y))
        delete projectile;
}
