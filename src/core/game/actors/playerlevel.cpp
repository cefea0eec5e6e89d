// Player: levels, attribute points, learnable abilities and the parts of the
// attribute and damage computations that its equipment adds.

#include "item.h"
#include "itemlist.h"
#include "player.h"
#include "world.h"

#include <algorithm>
#include <limits>

namespace
{
// Levels that grant a skill point are every multiple of 10, every multiple of 5 below 50, and 2, 3
// and 7. So 45 and 50 grant one, 55 does not, and 60 does.
bool skillPointAt(int level)
{
    return level % 10 == 0 || (level < 50 && level % 5 == 0) || level == 2 || level == 3 || level == 7;
}

/// points + add, saturating at the short range (savegames and data can hold any short).
short addPoints(short points, int add)
{
    // The sum is taken in int so a short plus a large add cannot wrap. For example, 32760 + 10
    // clamps to 32767, and -32768 + (-5) stays -32768.
    int sum = points + add;
    sum = std::max(sum, static_cast<int>(std::numeric_limits<short>::min()));
    return static_cast<short>(std::min(sum, static_cast<int>(std::numeric_limits<short>::max())));
}
} // namespace

// Raises the level by one, carries surplus experience over, computes the next threshold and grants
// points. Health is refilled from the modified maximum, so modified attributes must already be
// current.
void Player::gainLevel()
{
    Creature::gainLevel();
    // The level is kept in a signed char. At 127 it stays put, while attribute and skill points
    // are still granted.
    if (m_baseAttributes.m_level < std::numeric_limits<signed char>::max())
        ++m_baseAttributes.m_level;
    m_dynAttributes.m_health = m_modifiedAttributes.m_maxHealth;
    // Surplus experience carries over: with a threshold of 1000 and 1100 gathered, the new level
    // starts at 100. A negative result is floored at 0.
    m_dynAttributes.m_experience -= m_baseAttributes.m_experience;
    if (m_dynAttributes.m_experience < 0)
        m_dynAttributes.m_experience = 0;
    playSound("levelup");
    int level = m_baseAttributes.m_level;
    // The next threshold grows from the old one and the new level. Reaching level 5 from a 1000
    // threshold gives (1000 + 500) * 1.14 = 1710.
    m_baseAttributes.m_experience = (m_baseAttributes.m_experience + 100.0f * level) * 1.14f;
    m_attributePoints = addPoints(m_attributePoints, 5);
    if (skillPointAt(level))
        m_skillPoints = addPoints(m_skillPoints, 1);
    calcActionDamages();
    addToNetEventMask(NETEVENT_LEVEL | NETEVENT_EXPERIENCE | NETEVENT_HEALTH | NETEVENT_POINTS);
}

// Index 0 is strength, 1 dexterity, 2 magic power and 3 willpower. Any other index changes no
// attribute but still plays the sound, recalculates and sends the events.
void Player::raiseAttribute(int attribute)
{
    BaseAttributes& base = m_baseAttributes;
    switch (attribute)
    {
        case 0:
            base.m_strength = addPoints(base.m_strength, 1);
            // Each strength point adds 5 to the base maximum, the modified maximum and current
            // health, so current health keeps its distance below the maximum.
            base.m_maxHealth += 5;
            m_modifiedAttributes.m_maxHealth += 5;
            m_dynAttributes.m_health += 5;
            addToNetEventMask(NETEVENT_HEALTH);
            break;
        case 1:
            base.m_dexterity = addPoints(base.m_dexterity, 1);
            // The check runs after the raise, so attack speed grows by 10 per point only while
            // dexterity stays below 80; the step from 79 to 80 gives none.
            if (base.m_dexterity < 80)
                base.m_attackSpeed = addPoints(base.m_attackSpeed, 10);
            addToNetEventMask(NETEVENT_ATTACK_WALK_SPEED);
            break;
        case 2:
            base.m_magicPower = addPoints(base.m_magicPower, 1);
            break;
        case 3:
            base.m_willpower = addPoints(base.m_willpower, 1);
            break;
        default:
            break;
    }
    playSound("increase_attribute");
    recalcAttributes();
    addToNetEventMask(NETEVENT_POINTS | NETEVENT_LEVEL);
}

// An ability is learnable only if it is not yet owned and the first learnable entry of that type,
// in id order, has its level met and all its required abilities owned. Later entries of the same
// type are never consulted.
bool Player::checkAbilityLearnable(const std::string& type) const
{
    if (checkAbility(type))
        return false;
    for (const auto& entry : m_learnableAbilities)
    {
        const LearnableAbility& ability = entry.second;
        if (ability.m_type != type)
            continue;
        if (m_baseAttributes.m_level < ability.m_requiredLevel)
            return false;
        for (const std::string& required : ability.m_requiredAbilities)
        {
            if (!checkAbility(required))
                return false;
        }
        return true;
    }
    return false;
}

void Player::recalcAttributes()
{
    // The creature part computes the modified attributes first. Equipment effects are then applied
    // on top: weapon first, then armour pieces, the active shield and jewellery.
    Creature::recalcAttributes();
    BaseAttributes& mod = m_modifiedAttributes;
    Item* weapon = getWeapon();
    if (weapon != nullptr)
    {
        if (weapon->m_equipEffect)
            applyBaseAttributesMod(*weapon->m_equipEffect, false);
        if (weapon->m_weaponAttribute)
        {
            mod.m_attackSpeed = addPoints(mod.m_attackSpeed, weapon->m_weaponAttribute->m_attackSpeed);
            // The weapon's range replaces the range rather than adding to it.
            mod.m_attackRange = weapon->m_weaponAttribute->m_attackRange;
            if (weapon->m_weaponAttribute->m_attackSpeed != 0)
                addToNetEventMask(NETEVENT_ATTACK_WALK_SPEED);
        }
    }
    // Only the shield of the active weapon set counts.
    const int shield = m_secondWeaponSet ? Equipement::SHIELD2 : Equipement::SHIELD;
    for (int place : {static_cast<int>(Equipement::ARMOR), static_cast<int>(Equipement::HELMET), shield,
                      static_cast<int>(Equipement::GLOVES), static_cast<int>(Equipement::RING_LEFT),
                      static_cast<int>(Equipement::RING_RIGHT), static_cast<int>(Equipement::AMULET)})
    {
        Item* item = m_equipement->getItem(place);
        if (item != nullptr && item->m_equipEffect)
            applyBaseAttributesMod(*item->m_equipEffect, false);
    }
    // Order matters: the evade and dexterity bonuses come first, and the block ability then adds
    // 40% of that sum, truncated. With block 10, dexterity 30 and both abilities: 10 + 10 = 20,
    // then + 7 = 27, then + 10 = 37.
    if (checkAbility("evade"))
        mod.m_block = addPoints(mod.m_block, mod.m_dexterity / 3);
    mod.m_block = addPoints(mod.m_block, mod.m_dexterity / 4);
    if (checkAbility("block"))
        mod.m_block = addPoints(mod.m_block, static_cast<int>(mod.m_block * 0.4f));
    // Damages depend on the attributes just computed, so they are refreshed last.
    calcActionDamages();
}

void Player::calcActionDamages()
{
    World* world = World::getWorld();
    // Damages are computed only for the object the World holds under this player's id; any other
    // player object is left unchanged.
    if (world == nullptr || world->getPlayer(m_id) != this)
        return;
    calcDamage(m_baseAction, m_baseDamage);
    calcDamage(m_leftAction, m_leftDamage);
    calcDamage(m_rightAction, m_rightDamage);
}

// Adds the weapon damage of every item in the place range, using the second set's weapon and
// shield when that set is active. Minimum and maximum damage, attack, power, crit chance and
// status powers add up; multipliers multiply; special flags are combined.
void Player::calcBaseDamageKind(int kind, Damage& damage)
{
    Creature::calcBaseDamageKind(kind, damage);
    if (kind != DAMAGE_KIND_WEAPON)
        return;
    int best = DAMAGE_FIRE;
    float bestValue = 0;
    for (int place = Equipement::ARMOR; place <= Equipement::AMULET; ++place)
    {
        int real = place;
        if (m_secondWeaponSet && place == Equipement::WEAPON)
            real = Equipement::WEAPON2;
        if (m_secondWeaponSet && place == Equipement::SHIELD)
            real = Equipement::SHIELD2;
        Item* item = m_equipement->getItem(real);
        if (item == nullptr || !item->m_weaponAttribute)
            continue;
        const Damage& add = item->m_weaponAttribute->m_damage;
        for (int e = 0; e < NR_DAMAGE_TYPES; ++e)
        {
            damage.m_minDamage[e] += add.m_minDamage[e];
            damage.m_maxDamage[e] += add.m_maxDamage[e];
            damage.m_multiplier[e] *= add.m_multiplier[e];
            // Only the main weapon picks the element: the one whose (min + max) * multiplier is
            // strictly largest. Ties keep the element found first, and a weapon with no positive
            // value leaves fire.
            if (place == Equipement::WEAPON)
            {
                float value = (add.m_minDamage[e] + add.m_maxDamage[e]) * add.m_multiplier[e];
                if (value > bestValue)
                {
                    bestValue = value;
                    best = e;
                }
            }
        }
        damage.m_attack += add.m_attack;
        damage.m_power += add.m_power;
        damage.m_critChance += add.m_critChance;
        for (int s = 0; s < NR_STATUS_EFFECTS; ++s)
            damage.m_statusPower[s] = static_cast<short>(damage.m_statusPower[s] + add.m_statusPower[s]);
        damage.m_specialFlags = static_cast<short>(damage.m_specialFlags | add.m_specialFlags);
    }
    if (m_subtype != "mage")
        return;
    // Mages move a share of fire damage to the chosen element. With magic power 60 and willpower
    // 40, the min share is 6 + 2 = 8 and the max share is 10 + 2 = 12. When the element is fire,
    // the two steps cancel out.
    const int m = m_modifiedAttributes.m_magicPower;
    const int w = m_modifiedAttributes.m_willpower;
    const float minShare = static_cast<float>(m / 10 + w / 20);
    const float maxShare = static_cast<float>(m / 6 + w / 15);
    damage.m_minDamage[DAMAGE_FIRE] -= minShare;
    damage.m_maxDamage[DAMAGE_FIRE] -= maxShare;
    damage.m_minDamage[best] += minShare;
    damage.m_maxDamage[best] += maxShare;
}

std::string Player::getLearnableAbility(int id) const
{
    auto it = m_learnableAbilities.find(id);
    // An unknown id gives an empty string.
    return it != m_learnableAbilities.end() ? it->second.m_type : "";
}

int Player::findLearnableAbility(const std::string& type) const
{
    // The map is ordered by id, so the first match is the lowest id.
    for (const auto& entry : m_learnableAbilities)
    {
        if (entry.second.m_type == type)
            return entry.first;
    }
    return -1;
}

// One entry per learnable ability of the type, in id order; the list is empty when there is none.
std::vector<int> Player::getRequiredLevels(const std::string& type) const
{
    std::vector<int> levels;
    for (const auto& entry : m_learnableAbilities)
    {
        if (entry.second.m_type == type)
            levels.push_back(entry.second.m_requiredLevel);
    }
    return levels;
}
