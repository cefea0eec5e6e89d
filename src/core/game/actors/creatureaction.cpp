// Creature: choosing, starting and performing its actions.

#include "creature.h"

#include "dropitem.h"
#include "fraction.h"
#include "logger.h"
#include "random.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Attack speeds above this count as this.
constexpr short MAX_ATTACK_SPEED = 5000;
/// Layer mask of every layer a party member can stand in.
constexpr short ALL_LAYERS = 15;

bool isCharge(const std::string& type)
{
    return type == "charge" || type == "storm_charge";
}

const std::string& baseAbilityOf(const std::string& type)
{
    static const std::string none = "noaction";
    const AbilityInfo* info = Action::getActionInfo(type);
    return info != nullptr ? info->m_baseAbility : none;
}

Vector direction(const Vector& from, const Vector& to)
{
    Vector d = to - from;
    d.normalize();
    return d;
}
} // namespace

void Creature::calcAction()
{
    updateCommand();
    if (m_command.m_type == "noaction")
    {
        if (m_action.m_type != "noaction")
        {
            m_action.m_type = "noaction";
            addToNetEventMask(NETEVENT_ACTION);
        }
        return;
    }

    addToNetEventMask(NETEVENT_ACTION);
    Region* region = getRegion();
    const Vector& pos = getPosition();
    bool takeItem = m_command.m_type == "take_item";
    float range = takeItem ? 2.0f : m_command.m_range;
    Vector goal(m_command.m_goalX, m_command.m_goalY);
    m_action.m_goalX = goal.m_x;
    m_action.m_goalY = goal.m_y;
    float distance = goal.distanceTo(pos) - m_shape.m_radius;

    auto giveUp = [this]()
    {
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        finishCommand(false, true);
    };
    WorldObject* goalObject = nullptr;
    if (m_command.m_goalObjectId != 0 && !takeItem)
    {
        goalObject = region != nullptr ? region->getObject(m_command.m_goalObjectId) : nullptr;
        if (goalObject == nullptr || goalObject->getState() != STATE_ACTIVE)
        {
            giveUp();
            return;
        }
        goal = goalObject->getPosition();
        distance = m_shape.getDistance(*goalObject->getShape());
    }
    if (takeItem)
    {
        DropItem* item = region != nullptr ? region->getDropItem(m_command.m_goalObjectId) : nullptr;
        if (item == nullptr)
        {
            giveUp();
            return;
        }
        goal = item->getPosition();
        distance = goal.distanceTo(pos);
    }

    World* world = World::getWorld();
    if (isCharge(m_command.m_type) && (m_action.m_goalObjectId == 0 || range < distance) && region != nullptr &&
        world != nullptr)
    {
        Shape ahead = m_shape;
        ahead.m_center = pos + direction(pos, goal) * range;
        WorldObjectList found;
        region->getObjectsInShape(&ahead, &found, m_layer, GROUP_CREATURE, this);
        region->getObjectsOnLine(Line(pos, ahead.m_center), &found, m_layer, GROUP_CREATURE, this);
        WorldObject* victim = nullptr;
        for (WorldObject* object : found)
        {
            if (world->getRelation(m_fraction, object->getFraction()) == Fraction::HOSTILE)
            {
                victim = object;
                break;
            }
        }
        if (victim != nullptr)
        {
            m_action.m_goalObjectId = victim->getId();
            distance = victim->getPosition().distanceTo(pos);
        }
        else
        {
            range = 0;
            distance = 1;
        }
    }

    const AbilityInfo* info = Action::getActionInfo(m_command.m_type);
    bool berserk = m_dynAttributes.m_statusTimer[STATUS_BERSERK] > 0;
    if (info != nullptr && info->m_targetType != AbilityInfo::MELEE && info->m_baseAbility != "walk" && !berserk)
    {
        m_action.m_type = m_command.m_type;
        m_action.m_goalObjectId = m_command.m_goalObjectId;
        m_action.m_goalX = goal.m_x;
        m_action.m_goalY = goal.m_y;
    }
    else if (distance < range)
    {
        if (m_command.m_type == "walk")
        {
            m_action.m_type = "noaction";
            finishCommand(true, false);
        }
        else
        {
            m_action.m_type = m_command.m_type;
            m_action.m_goalObjectId = m_command.m_goalObjectId;
            m_action.m_goalX = goal.m_x;
            m_action.m_goalY = goal.m_y;
        }
    }
    else
    {
        m_action.m_type = "walk";
        m_action.m_goalX = goal.m_x;
        m_action.m_goalY = goal.m_y;
        if (isCharge(m_command.m_type))
            charge(goal);
        else
            moveTowards(goal.m_x, goal.m_y, goalObject);
        m_action.m_goalObjectId = m_command.m_goalObjectId;
    }

    if (m_action.m_type == "noaction")
        finishCommand(true, false);
}

void Creature::charge(const Vector& goal)
{
    float& factor = m_command.m_speedFactor;
    if (factor > 2)
    {
        factor = (factor + 2) * (m_command.m_type == "charge" ? 0.7f : 0.8f);
        calcActionDamages();
        setSpeed(direction(Vector(0, 0), getSpeed()) * std::sqrt(factor), true);
        return;
    }
    Vector dir = direction(getPosition(), goal);
    setSpeed(dir, true);
    if (dir.m_x == 0 && dir.m_y == 0)
    {
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        return;
    }
    factor += 2;
    setSpeed(dir * std::sqrt(factor), true);
}

void Creature::initAction()
{
    if (m_action.m_type == "noaction" && m_action.m_elapsedTime > 0)
        return;
    m_action.m_elapsedTime = 0;
    const float oldTime = m_action.m_time;
    const auto oldWeaponKind = m_action.m_weaponKind;
    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);

    if (m_dynAttributes.m_statusTimer[STATUS_MUTE] > 0 && info != nullptr &&
        (info->m_flags & AbilityInfo::MUTE_AFFECTED))
    {
        m_action.m_type = info->m_baseAbility;
        LOG_DEBUG("using Base Action due to mute");
    }

    int timer = getTimerNr(m_action.m_type);
    float timerValue = getTimerValue(m_action.m_type);
    if (checkAbility("endurance") && timerValue == 1.0f)
        timerValue *= 0.85f;
    static const char* const LIGHTNINGS[] = {"lightning",     "lightning_strike", "thunderstorm",
                                             "thunderstorm2", "chain_lightning",  "chain_lightning2"};
    if (checkAbility("ionisation") &&
        std::find(std::begin(LIGHTNINGS), std::end(LIGHTNINGS), m_action.m_type) != std::end(LIGHTNINGS))
        timerValue *= 0.8f;
    if (timer >= 1 && timer <= NR_TIMERS)
    {
        if (m_timers[timer - 1] > 0)
        {
            m_action.m_type = info != nullptr ? info->m_baseAbility : "noaction";
            info = Action::getActionInfo(m_action.m_type);
        }
        else
        {
            m_timers[timer - 1] = timerValue;
            m_timerMaxima[timer - 1] = timerValue;
            addToNetEventMask(NETEVENT_TIMERS);
        }
    }

    m_action.m_time = getActionTime(m_action.m_type);
    const std::string& base = baseAbilityOf(m_action.m_type);
    if (base == "walk")
    {
        // Integer division as the attribute is stored; a speed of 0 would divide by zero.
        int walkSpeed = std::max<int>(1, m_modifiedAttributes.m_walkSpeed);
        m_action.m_time = static_cast<float>(1000000 / walkSpeed);
        setSpeed(getSpeed() * (m_baseAttributes.m_stepLength / m_action.m_time), true);
    }
    else
    {
        setSpeed(Vector(0, 0), getSpeed().m_x != 0 || getSpeed().m_y != 0);
    }
    if (base == "attack" || base == "range_attack" || base == "holy_attack" || m_action.m_type == "magic_attack")
    {
        int attackSpeed = std::clamp<int>(m_modifiedAttributes.m_attackSpeed, 1, MAX_ATTACK_SPEED);
        m_action.m_time = m_action.m_time * 1000000 / attackSpeed;
    }

    bool selfTargeted = info != nullptr && info->m_targetType == AbilityInfo::SELF;
    if (!selfTargeted && m_action.m_type != "take_item" && m_action.m_type != "noaction")
        setAngle(std::atan2(m_action.m_goalY - getPosition().m_y, m_action.m_goalX - getPosition().m_x));
    if (base == "walk" && (getSpeed().m_x != 0 || getSpeed().m_y != 0))
        setAngle(std::atan2(getSpeed().m_y, getSpeed().m_x));

    m_action.m_weaponKind = getWeaponKind();
    // "noaction" restarted with the same record is what every client does by itself.
    if (m_action.m_type != "noaction" || m_action.m_time != oldTime || m_action.m_weaponKind != oldWeaponKind)
        addToNetEventMask(NETEVENT_ACTION);

    if (m_action.m_time <= 0)
    {
        finishCommand(false, true);
        m_action.m_type = "noaction";
    }
    if (m_action.m_type == "noaction" && m_command.m_type != "noaction")
        finishCommand(false, true);
}

WorldObject* Creature::chooseTarget(const AbilityInfo& info, Region& region, World& world, const Vector& goal)
{
    WorldObject* target = nullptr;
    bool takeItem = m_action.m_type == "take_item";
    bool melee = info.m_targetType == AbilityInfo::MELEE;
    if (m_action.m_goalObjectId != 0 && !takeItem)
    {
        target = region.getObject(m_action.m_goalObjectId);
    }
    else if (melee && !takeItem)
    {
        target = region.getObjectAt(goal.m_x, goal.m_y, LAYER_AIR, GROUP_ALL);
        if (target == nullptr)
        {
            WorldObjectList line;
            region.getObjectsOnLine(Line(getPosition(), goal), &line, LAYER_AIR, GROUP_ALL, this);
            for (WorldObject* object : line)
            {
                if (world.getCreatureRelation(m_fraction, object) == Fraction::HOSTILE)
                {
                    target = object;
                    break;
                }
            }
        }
    }
    else if (info.m_targetType == AbilityInfo::PARTY)
    {
        Shape around = Shape::circle(goal, 8);
        WorldObjectList found;
        region.getObjectsInShape(&around, &found, ALL_LAYERS, GROUP_CREATURE);
        float best = 10000;
        for (WorldObject* object : found)
        {
            float distance = object->getPosition().distanceTo(goal);
            if (world.getRelation(m_fraction, object->getFraction()) == Fraction::ALLIED && distance < best)
            {
                best = distance;
                target = object;
            }
        }
        if (target == nullptr)
            target = this;
    }
    if (target == nullptr && melee && !takeItem)
        target = region.getObjectAt(goal.m_x, goal.m_y, LAYER_AIR, GROUP_ALL);
    return target;
}

void Creature::performAction(float& dt)
{
    if (m_action.m_type == "noaction" && m_command.m_type != "noaction")
        return;

    float p0 = m_action.m_time > 0 ? m_action.m_elapsedTime / m_action.m_time : 0;
    float p1;
    float used;
    bool finished = dt >= m_action.m_time - m_action.m_elapsedTime;
    if (finished)
    {
        used = std::max(0.0f, m_action.m_time - m_action.m_elapsedTime);
        dt -= used;
        p1 = 1;
    }
    else
    {
        m_action.m_elapsedTime += dt;
        used = dt;
        dt = 0;
        p1 = m_action.m_elapsedTime / m_action.m_time;
    }

    if (m_commandTime > 0)
    {
        // The scripts learn of the timed-out command while its time still counts as running.
        if (m_commandTime - dt <= 0)
            finishCommand(false, false);
        else
            m_commandTime -= dt;
    }

    if (m_action.m_type == "walk")
    {
        handleCollisions(used);
        Vector next = getPosition() + getSpeed() * used;
        moveTo(next.m_x, next.m_y);
    }

    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);
    if (info == nullptr)
    {
        LOG_ERROR("action information missing for action %s", m_action.m_type.c_str());
        m_action.m_type = "noaction";
        finishCommand(false, true);
        return;
    }

    float crit = info->m_criticalPercent;
    if (m_action.m_type == "triple_shot" || m_action.m_type == "guided_triple_shot" || m_action.m_type == "whirl_blow")
    {
        if (p0 > 0.6f)
            crit = 0.9f;
        else if (p0 > 0.3f)
            crit = 0.6f;
    }

    Vector goal(m_action.m_goalX, m_action.m_goalY);
    World* world = World::getWorld();
    Region* region = getRegion();
    if (p0 < crit && crit <= p1 && world != nullptr && world->isServer())
    {
        if (m_dynAttributes.m_statusTimer[STATUS_BLIND] > 0)
        {
            m_action.m_goalObjectId = 0;
            float r = 0.5f * goal.distanceTo(getPosition());
            Vector offset;
            do
            {
                offset.m_x = r - Random::rand() * 2 * r / Random::MAX;
                offset.m_y = r - Random::rand() * 2 * r / Random::MAX;
            } while (offset.getLength() > r);
            goal += offset;
        }

        WorldObject* target = region != nullptr ? chooseTarget(*info, *region, *world, goal) : nullptr;
        if (target != nullptr && target->isCreature())
            goal = target->getPosition();
        performActionCritPart(goal.m_x, goal.m_y, target);
    }

    if (!finished)
        return;

    float dist = goal.distanceTo(getPosition());
    if (m_action.m_goalObjectId != 0 && m_action.m_type != "take_item" && region != nullptr)
    {
        WorldObject* object = region->getObject(m_action.m_goalObjectId);
        if (object != nullptr)
            dist = m_shape.getDistance(*object->getShape());
    }
    if (m_action.m_type == "walk" && region != nullptr)
    {
        Trigger* trigger = new Trigger("unit_moved");
        trigger->addVariable("unit", m_id);
        region->insertTrigger(trigger);
        if (m_type.kind() == ObjectTypeName::KIND_PLAYER)
        {
            trigger = new Trigger("player_moved");
            trigger->addVariable("player", m_id);
            region->insertTrigger(trigger);
        }
    }

    const std::string& type = m_action.m_type;
    bool sameAsCommand = (type == m_command.m_type || type == baseAbilityOf(type)) && type != "walk";
    if (sameAsCommand || (m_command.m_type == "walk" && m_baseAttributes.m_stepLength > dist))
    {
        bool wasCharge = isCharge(m_command.m_type);
        if (m_command.m_type != "noaction")
        {
            addToNetEventMask(NETEVENT_COMMAND);
            finishCommand(true, false);
        }
        m_command.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        m_command.m_speedFactor = 1.0f;
        if (wasCharge)
            calcActionDamages();
    }
    // A creature standing idle restarts "noaction" the same way on every client.
    if (m_action.m_type != "noaction")
        addToNetEventMask(NETEVENT_ACTION);
    m_action.m_type = "noaction";
    m_action.m_elapsedTime = 0;
}

int Creature::getTimerNr(const std::string& action) const
{
    auto own = m_baseAttributes.m_abilities.find(action);
    if (own == m_baseAttributes.m_abilities.end())
        return 0;
    if (own->second.m_timerNr != -1)
        return own->second.m_timerNr;
    const AbilityInfo* info = Action::getActionInfo(action);
    return info != nullptr ? info->m_timerNr : 0;
}

float Creature::getTimerValue(const std::string& action) const
{
    auto own = m_baseAttributes.m_abilities.find(action);
    if (own == m_baseAttributes.m_abilities.end())
        return 0;
    if (own->second.m_timerNr != -1 && own->second.m_timerValue != -1)
        return own->second.m_timerValue;
    const AbilityInfo* info = Action::getActionInfo(action);
    return info != nullptr ? info->m_timerValue : 0;
}
