// Monster: construction, records, script values, death and rewards.

#include "monster.h"

#include "charconv.h"
#include "eventsystem.h"
#include "fraction.h"
#include "item.h"
#include "logger.h"
#include "netevent.h"
#include "objectfactory.h"
#include "options.h"
#include "player.h"
#include "region.h"
#include "scriptvalue.h"
#include "world.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Keys "ai_ability_rating:<ability>" read or write the rating of that ability in the modified
// attributes.
const std::string RATING_PREFIX = "ai_ability_rating:";

/// The AI ranges scripts reach by key.
const std::pair<const char*, float MonsterAIVars::*> RANGE_KEYS[] = {
    {"ai_sight_range", &MonsterAIVars::m_sightRange},
    {"ai_shoot_range", &MonsterAIVars::m_shootRange},
    {"ai_chase_distance", &MonsterAIVars::m_chaseRange},
    {"ai_warn_radius", &MonsterAIVars::m_warnRange},
};

/// Health and main attribute factors of the difficulties 1 (easy) to 4 (insane).
const float HEALTH_FACTORS[4] = {0.6f, 1.0f, 1.5f, 2.5f};
// Both tables are indexed through difficultyIndex, so difficulty 3 reads the third entry.
const float ATTRIBUTE_FACTORS[4] = {0.8f, 1.0f, 1.2f, 1.5f};

/// Index into the factor tables; a difficulty outside 1 to 4 counts as normal (2).
int difficultyIndex(int difficulty)
{
    // Difficulty 3 gives index 2; 0 or 7 fall back to normal and give index 1.
    return (difficulty >= 1 && difficulty <= 4 ? difficulty : 2) - 1;
}

int worldPlayerCount()
{
    World* world = World::getWorld();
    // Without a world the player count is 0, which the scaling formulas still accept.
    return world != nullptr ? static_cast<int>(world->getPlayers().size()) : 0;
}

/// Truncated toward zero; a result beyond the range of short stops at its end.
short scaled(short value, float factor)
{
    // 100 * 1.08 gives 108; -7 * 1.2 = -8.4 gives -8; 30000 * 1.5 = 45000 stops at SHRT_MAX.
    float result = std::trunc(value * factor);
    result = std::min(std::max(result, static_cast<float>(SHRT_MIN)), static_cast<float>(SHRT_MAX));
    return static_cast<short>(result);
}
} // namespace

Monster::Monster(int id, const MonsterBasicData& type) : Creature(id)
{
    m_chosenCommand.clear();

    m_baseAttributes = type.m_baseAttributes;
    m_type = type.m_type;
    m_subtype = type.m_subtype;
    m_race = type.m_race;
    World* world = World::getWorld();
    // Without a world the fraction is -1.
    m_fraction = world != nullptr ? world->getFractionId(type.m_fraction) : static_cast<short>(-1);
    for (int i = 0; i < 4; ++i)
        m_dropSlots[i] = type.m_dropSlots[i];
    m_ai = type.m_ai;
    m_shape.m_type = Shape::CIRCLE;
    m_shape.m_radius = type.m_radius;
    m_shape.m_angle = 0;
    m_layer = type.m_layer;
    m_emotionSet = type.m_emotionSet;

    m_dynAttributes.m_experience = 0;

    // Difficulty 3 with 2 players gives a health factor of 1.5 * (0.5 * 2 + 0.5) = 2.25 and an
    // attribute factor of (0.1 * 2 + 0.9) * 1.2 = 1.32; one player on normal gives 1.0 for both.
    int difficulty = Options::getInstance().getDifficulty();
    int players = worldPlayerCount();
    float health = healthFactor(difficulty, players);
    float attributes = attributeFactor(difficulty, players);
    m_baseAttributes.m_maxHealth *= health;
    m_baseAttributes.m_strength = scaled(m_baseAttributes.m_strength, attributes);
    m_baseAttributes.m_dexterity = scaled(m_baseAttributes.m_dexterity, attributes);
    m_baseAttributes.m_willpower = scaled(m_baseAttributes.m_willpower, attributes);
    m_baseAttributes.m_magicPower = scaled(m_baseAttributes.m_magicPower, attributes);
    // Health starts full at the scaled maximum, and the modified maximum is set before
    // recalcAttributes runs.
    m_modifiedAttributes.m_maxHealth = m_baseAttributes.m_maxHealth;
    m_dynAttributes.m_health = m_baseAttributes.m_maxHealth;

    // Runs after the scaling so the modified attributes start from the scaled base values.
    recalcAttributes();
    m_action.m_type = "noaction";

    // A monster with the "summoned" ability starts in that action with the matching command, so it
    // plays its appearance first.
    if (m_baseAttributes.m_abilities.count("summoned") != 0)
    {
        m_action.m_type = "summoned";
        // The entry's own time, or the ability table's when the entry has none.
        m_action.m_time = getActionTime("summoned");
        m_action.m_elapsedTime = 0;
        m_command.m_type = "summoned";
    }
}

Monster::~Monster() = default;

WorldObject* Monster::create(const std::string& type, const std::string& /*subtype*/, int id,
                             const MonsterBasicData* data)
{
    // The subtype is ignored; other types or a missing type record yield null, and the monster is
    // allocated with new.
    if (type != "MONSTER" || data == nullptr)
        return nullptr;
    return new Monster(id, *data);
}

void Monster::registerCreator()
{
    ObjectFactory::setCreatureCreator("MONSTER", &Monster::create);
}

float Monster::healthFactor(int difficulty, int players)
{
    // Each player adds 0.5 to a base of 0.5: on hard with 3 players, 1.5 * 2.0 = 3.0.
    return HEALTH_FACTORS[difficultyIndex(difficulty)] * (0.5f * players + 0.5f);
}

float Monster::attributeFactor(int difficulty, int players)
{
    return (0.1f * players + 0.9f) * ATTRIBUTE_FACTORS[difficultyIndex(difficulty)];
}

float Monster::dropMultiplier(int players)
{
    // 1 player gives 1.0, 3 players give 1.8, and 0 players give 0.6.
    return 1.0f + 0.4f * (players - 1);
}

float Monster::experienceShare(float amount, int levelGap)
{
    // A member up to 5 levels below, or any level above, gets the full amount; at a gap of 6 the
    // whole gap counts, 0.9^6 is about 0.53, so the share drops from the full amount to about half
    // between gaps 5 and 6.
    if (levelGap <= 5)
        return amount;
    return amount * std::pow(0.9f, static_cast<float>(levelGap));
}

// Resets the AI target, timers, state and the creature lists, besides the type, shape and layer.
bool Monster::init()
{
    m_type = "MONSTER";
    m_shape.m_type = Shape::CIRCLE;
    m_shape.m_radius = 0.5f;
    m_shape.m_angle = 0;
    m_layer = LAYER_NORMAL;
    m_aiTarget = 0;
    m_baseAttributes.m_stepLength = 0.5f;
    m_aiState = AI_ACTIVE;
    m_aiTimer = 0;
    m_idleTimer = 0;
    m_action.m_type = "noaction";
    m_netEventMask = 0;
    m_enemiesInSight.clear();
    m_enemiesInRange.clear();
    m_allies.clear();
    return true;
}

bool Monster::update(float time)
{
    // The timers may end below zero; every check on them tests for a value above 0.
    if (m_aiTimer > 0)
        m_aiTimer -= time;
    if (m_idleTimer > 0)
        m_idleTimer -= time;
    return Creature::update(time);
}

// The order here must match readAIVars: six ranges and chances, target, timer, state.
void Monster::writeAIVars(CharConv* cv) const
{
    cv->writeFloat(m_ai.m_sightRange);
    cv->writeFloat(m_ai.m_shootRange);
    cv->writeFloat(m_ai.m_actionRange);
    cv->writeFloat(m_ai.m_randomActionProb);
    cv->writeFloat(m_ai.m_chaseRange);
    cv->writeFloat(m_ai.m_warnRange);
    cv->writeInt(m_aiTarget);
    cv->writeFloat(m_aiTimer);
    cv->writeInt(m_aiState);
}

// Reads into locals and copies them only when no read failed, so a cut-short record leaves the
// current AI values as they were.
void Monster::readAIVars(CharConv* cv)
{
    MonsterAIVars ai;
    int target = 0;
    float timer = 0;
    int state = AI_ACTIVE;
    cv->readFloat(ai.m_sightRange);
    cv->readFloat(ai.m_shootRange);
    cv->readFloat(ai.m_actionRange);
    cv->readFloat(ai.m_randomActionProb);
    cv->readFloat(ai.m_chaseRange);
    cv->readFloat(ai.m_warnRange);
    cv->readInt(target);
    cv->readFloat(timer);
    cv->readInt(state);
    if (cv->failed())
    {
        LOG_WARNING("monster %i: AI values cut short", m_id);
        return;
    }
    m_ai = ai;
    m_aiTarget = target;
    m_aiTimer = timer;
    m_aiState = state;
}

void Monster::toString(CharConv* cv) const
{
    // The saved record is the creature's record followed by the AI values.
    Creature::toString(cv);
    writeAIVars(cv);
}

void Monster::fromString(CharConv* cv)
{
    Creature::fromString(cv);
    // After a failed creature part the AI part is not read, which would misread the stream.
    if (!cv->failed())
        readAIVars(cv);
}

void Monster::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    Creature::writeNetEvent(event, cv);
    // The AI values travel only with the NETEVENT_AI bit, and processNetEvent tests the same bit
    // to stay in step.
    if (event->m_data & NETEVENT_AI)
        writeAIVars(cv);
}

void Monster::processNetEvent(const NetEvent* event, CharConv* cv)
{
    Creature::processNetEvent(event, cv);
    if ((event->m_data & NETEVENT_AI) && !cv->failed())
        readAIVars(cv);
}

int Monster::getValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    if (key == "ai_state")
    {
        // Any other state pushes nothing and returns 0 without asking Creature.
        if (m_aiState != AI_ACTIVE && m_aiState != AI_INACTIVE)
            return 0;
        scriptvalue::pushString(L, m_aiState == AI_ACTIVE ? "active" : "inactive");
        return 1;
    }
    // Only the four ranges in RANGE_KEYS are reachable; the action range and random action chance
    // are not.
    for (const auto& range : RANGE_KEYS)
    {
        if (key == range.first)
        {
            scriptvalue::pushNumber(L, m_ai.*range.second);
            return 1;
        }
    }
    if (key.compare(0, RATING_PREFIX.size(), RATING_PREFIX) == 0)
    {
        std::string ability = key.substr(RATING_PREFIX.size());
        LOG_DEBUG("ability %s", ability.c_str());
        auto it = m_modifiedAttributes.m_abilities.find(ability);
        // An unknown ability falls through to Creature::getValue with the full key.
        if (it != m_modifiedAttributes.m_abilities.end())
        {
            scriptvalue::pushNumber(L, it->second.m_rating);
            return 1;
        }
    }
    return Creature::getValue(key);
}

bool Monster::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    if (key == "ai_state")
    {
        std::string state = scriptvalue::toString(L, -1);
        // A state other than the two names returns false with the value still on the stack.
        if (state != "active" && state != "inactive")
        {
            LOG_WARNING("ai_state must be active or inactive, not %s", state.c_str());
            return false;
        }
        scriptvalue::pop(L);
        m_aiState = state == "active" ? AI_ACTIVE : AI_INACTIVE;
        addToNetEventMask(NETEVENT_AI);
        return true;
    }
    for (const auto& range : RANGE_KEYS)
    {
        if (key == range.first)
        {
            m_ai.*range.second = scriptvalue::toFloat(L, -1);
            scriptvalue::pop(L);
            addToNetEventMask(NETEVENT_AI);
            return true;
        }
    }
    if (key.compare(0, RATING_PREFIX.size(), RATING_PREFIX) == 0)
    {
        std::string ability = key.substr(RATING_PREFIX.size());
        LOG_DEBUG("ability %s", ability.c_str());
        auto it = m_modifiedAttributes.m_abilities.find(ability);
        if (it != m_modifiedAttributes.m_abilities.end())
        {
            it->second.m_rating = scriptvalue::toFloat(L, -1);
            scriptvalue::pop(L);
            // Rating changes mark both the abilities and the AI values for sending.
            addToNetEventMask(NETEVENT_ABILITIES | NETEVENT_AI);
            return true;
        }
    }
    return Creature::setValue(key);
}

bool Monster::takeDamage(Damage* damage)
{
    // Nothing changes when the creature part did not take the damage.
    if (!Creature::takeDamage(damage))
        return false;
    // While a taunt timer runs, a monster with a target keeps it; otherwise the attacker becomes
    // the target, and allies are alarmed only when the monster had no target before.
    if (m_aiTimer <= 0 || m_aiTarget == 0)
    {
        if (m_aiTarget == 0)
            alarmAllies(damage->m_attacker);
        m_aiTarget = damage->m_attacker;
    }
    float taunt = damage->m_taunt;
    float willpower = m_modifiedAttributes.m_willpower;
    if (taunt > 0 && taunt > willpower)
    {
        // A monster without willpower resists like one with willpower 1.
        float divisor = std::max(willpower, 1.0f);
        // Taunt 30 against willpower 10 gives 20 / 10 * 3000 = 6000; the max keeps a weaker taunt
        // from shortening a running timer.
        m_aiTimer = std::max(m_aiTimer, (taunt - willpower) / divisor * 3000.0f);
    }
    return true;
}

void Monster::alarmAllies(int attacker)
{
    Region* region = getRegion();
    World* world = World::getWorld();
    if (region == nullptr || world == nullptr)
        return;
    Shape area = Shape::circle(m_shape.m_center, m_ai.m_warnRange);
    WorldObjectList found;
    // Only monsters in the warn radius are searched, this monster excluded, and the relation is
    // judged from this monster's fraction.
    region->getObjectsInShape(&area, &found, LAYER_NORMAL, GROUP_MONSTER, this);
    for (WorldObject* object : found)
    {
        Monster* ally = dynamic_cast<Monster*>(object);
        if (ally != nullptr && ally->m_aiTarget == 0 &&
            world->getCreatureRelation(m_fraction, ally) == Fraction::ALLIED)
            ally->m_aiTarget = attacker;
    }
}

void Monster::finishCommand(bool success, bool dropRepeat)
{
    // A finished secondary command leaves the list unless it repeats and dropRepeat is false.
    if ((m_command.m_flags & Command::SECONDARY) && (dropRepeat || !(m_command.m_flags & Command::REPEAT)) &&
        !m_secondaryCommands.empty())
        m_secondaryCommands.pop_front();
    Creature::finishCommand(success, dropRepeat);
}

void Monster::die()
{
    World* world = World::getWorld();
    // Rewards are given only where the world is the server, before the creature part of dying.
    if (world != nullptr && world->isServer())
        rewardKill();
    Creature::die();
}

void Monster::rewardKill()
{
    Region* region = getRegion();
    World* world = World::getWorld();
    if (region == nullptr)
        return;

    // The reward is the type's base experience, not the dynamic value the constructor sets to 0.
    float experience = m_baseAttributes.m_experience;
    Creature* killer = dynamic_cast<Creature*>(region->getObject(m_dynAttributes.m_lastAttacker));
    // The killer is the last attacker; it must still be in this region and active.
    if (killer != nullptr && killer->getState() == STATE_ACTIVE)
    {
        // Only a player killer gains experience itself, but any killer's fraction is looked up as
        // a party.
        if (killer->getTypeKind() == ObjectTypeName::KIND_PLAYER)
            killer->gainExperience(experience);
        Party* party = world->getParty(killer->getFraction());
        if (party != nullptr)
        {
            for (int id : party->getMembers())
            {
                if (id == killer->getId())
                    continue;
                // Only the members standing in this region share.
                Player* member = world->getPlayer(id);
                if (member == nullptr || region->getObject(id) != member ||
                    member->getShape()->getDistance(m_shape) >= EXPERIENCE_SHARE_DISTANCE)
                    continue;
                // A positive gap means the member is below the monster; 15 against 8 gives 7 and
                // 0.9^7 of the experience.
                int gap = m_baseAttributes.m_level - member->getBaseAttr().m_level;
                member->gainExperience(experienceShare(experience, gap));
            }
        }
    }

    // The drops fall even when no killer is found.
    float multiplier = dropMultiplier(worldPlayerCount());
    for (const DropSlot& slot : m_dropSlots)
    {
        Item* item = ItemFactory::createItemFromDropSlot(slot, multiplier);
        if (item != nullptr && !region->dropItem(item, m_shape.m_center.m_x, m_shape.m_center.m_y))
        {
            LOG_WARNING("no place to drop item %s of monster %i", item->m_subtype.c_str(), m_id);
            // An item the region cannot place is deleted here.
            delete item;
        }
    }
}
