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

// Both charge kinds count here, so either one is steered through charge() while walking, and
// either one has its damage recomputed when its command ends.
bool isCharge(const std::string& type)
{
    return Action::isType(type, "charge") || Action::isType(type, "storm_charge");
}

// The fallback is a function-local static, so the returned reference stays valid after the call
// even when the type has no ability info.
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

// The caller gets one of three results: an idle action when there is no command, a failed command
// when its goal is gone, or the action chosen by chooseActionToward. The net event is raised on
// the idle path only when the action actually changes to "noaction".
void Creature::calcAction()
{
    updateCommand();
    if (Action::isType(m_command.m_type, "noaction"))
    {
        if (!Action::isType(m_action.m_type, "noaction"))
        {
            m_action.m_type = "noaction";
            addToNetEventMask(NETEVENT_ACTION);
        }
        return;
    }

    // Any path below can change the action, so the event is raised before the goal is looked up.
    addToNetEventMask(NETEVENT_ACTION);
    CommandGoal aim;
    if (!findCommandGoal(aim))
    {
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        finishCommand(false, true);
        return;
    }
    if (isCharge(m_command.m_type))
        aimCharge(aim);
    chooseActionToward(aim);
    // chooseActionToward can also leave the action idle, for example when charge() finds no
    // direction to run in, and that ends the command as done.
    if (Action::isType(m_action.m_type, "noaction"))
        finishCommand(true, false);
}

// The distance is measured differently for each kind of goal. For a point it is centre to point
// minus the creature's radius. For a dropped item it is centre to item, with a fixed range of 2.
// For an object it is shape to shape. The result is false when the item or object cannot be found,
// or when the object is not STATE_ACTIVE.
bool Creature::findCommandGoal(CommandGoal& aim)
{
    Region* region = getRegion();
    const Vector& pos = getPosition();
    bool takeItem = Action::isType(m_command.m_type, "take_item");
    aim.range = takeItem ? 2.0f : m_command.m_range;
    aim.goal = Vector(m_command.m_goalX, m_command.m_goalY);
    // The action's goal coordinates take the command's raw point here, even when an item or object
    // position replaces aim.goal below.
    m_action.m_goalX = aim.goal.m_x;
    m_action.m_goalY = aim.goal.m_y;
    aim.distance = aim.goal.distanceTo(pos) - m_shape.m_radius;
    if (takeItem)
    {
        DropItem* item = region != nullptr ? region->getDropItem(m_command.m_goalObjectId) : nullptr;
        if (item == nullptr)
            return false;
        aim.goal = item->getPosition();
        aim.distance = aim.goal.distanceTo(pos);
    }
    else if (m_command.m_goalObjectId != 0)
    {
        aim.object = region != nullptr ? region->getObject(m_command.m_goalObjectId) : nullptr;
        if (aim.object == nullptr || aim.object->getState() != STATE_ACTIVE)
            return false;
        aim.goal = aim.object->getPosition();
        aim.distance = m_shape.getDistance(*aim.object->getShape());
    }
    return true;
}

// This runs only when the action has no goal object yet or the goal is out of range. It looks one
// range ahead along the line to the goal and takes the first hostile creature found as the
// action's goal object. Its centre distance then decides whether the charge is in reach.
void Creature::aimCharge(CommandGoal& aim)
{
    Region* region = getRegion();
    World* world = World::getWorld();
    if (!(m_action.m_goalObjectId == 0 || aim.range < aim.distance) || region == nullptr || world == nullptr)
        return;
    const Vector& pos = getPosition();
    Shape ahead = m_shape;
    // The search shape is the creature's own shape moved aim.range units toward the goal. The line
    // query also catches creatures between the creature and that spot.
    ahead.m_center = pos + direction(pos, aim.goal) * aim.range;
    WorldObjectList found;
    region->getObjectsInShape(&ahead, &found, m_layer, GROUP_CREATURE, this);
    region->getObjectsOnLine(Line(pos, ahead.m_center), &found, m_layer, GROUP_CREATURE, this);
    for (WorldObject* object : found)
    {
        if (world->getRelation(m_fraction, object->getFraction()) == Fraction::HOSTILE)
        {
            m_action.m_goalObjectId = object->getId();
            aim.distance = object->getPosition().distanceTo(pos);
            return;
        }
    }
    // Nobody on the way: the charge runs on.
    aim.range = 0;
    // A range of 0 with a distance of 1 can never pass the distance < range test. For a charge
    // command that is not fired from afar, this forces the walk branch, so charge() keeps running.
    aim.distance = 1;
}

// There are three outcomes. The command's own action is taken when it can be fired from afar
// without a block, or when it is in reach and is not a walk. A walk command in reach has arrived
// and is finished. Anything else walks toward the goal. For example, a melee attack with range 1
// at distance 3 walks, and at distance 0.5 it attacks.
void Creature::chooseActionToward(const CommandGoal& aim)
{
    const AbilityInfo* info = Action::getActionInfo(m_command.m_type);
    bool berserk = m_dynAttributes.m_statusTimer[STATUS_BERSERK] > 0;
    bool fromAfar = info != nullptr && info->m_targetType != AbilityInfo::MELEE &&
                    !Action::isType(info->m_baseAbility, "walk") && !berserk;
    // A missile at the goal object would end in what stands fixed on its way: the creature walks on instead.
    const bool blocked =
        fromAfar && aim.object != nullptr && !info->m_projectileType.empty() && missileWayBlocked(aim.goal);
    const bool inReach = aim.distance < aim.range && !blocked;
    if ((fromAfar && !blocked) || (inReach && !Action::isType(m_command.m_type, "walk")))
    {
        m_action.m_type = m_command.m_type;
        m_action.m_goalObjectId = m_command.m_goalObjectId;
        m_action.m_goalX = aim.goal.m_x;
        m_action.m_goalY = aim.goal.m_y;
    }
    else if (inReach)
    {
        // Arrived.
        m_action.m_type = "noaction";
        finishCommand(true, false);
    }
    else
    {
        m_action.m_type = "walk";
        m_action.m_goalX = aim.goal.m_x;
        m_action.m_goalY = aim.goal.m_y;
        if (isCharge(m_command.m_type))
            charge(aim.goal);
        else
            moveTowards(aim.goal.m_x, aim.goal.m_y, aim.object);
        // This is set after moving so that the walk keeps the command's goal object; aimCharge's
        // choice is overwritten here.
        m_action.m_goalObjectId = m_command.m_goalObjectId;
    }
}

// Only fixed objects in the air layer count as blocking, and only when the region exists and the
// query reports success with a non-empty list.
bool Creature::missileWayBlocked(const Vector& to) const
{
    const Region* region = getRegion();
    WorldObjectList found;
    return region != nullptr && region->getObjectsOnLine(Line(getPosition(), to), &found, LAYER_AIR, GROUP_FIXED) &&
           !found.empty();
}

// The speed factor lives in the command, so it grows across successive walk steps of one charge.
// At factor 1, the first call aims at the goal and sets the factor to 3. Later calls keep the
// current heading and apply f = (f + 2) * 0.7, which gives 3.5, then 3.85, and so on toward about
// 4.67. For storm_charge the multiplier is 0.8, which tends toward 8. The speed is the unit
// direction times sqrt(f).
void Creature::charge(const Vector& goal)
{
    float& factor = m_command.m_speedFactor;
    if (factor > 2)
    {
        factor = (factor + 2) * (Action::isType(m_command.m_type, "charge") ? 0.7f : 0.8f);
        // The charge damages depend on m_command.m_speedFactor, so they are recomputed each time
        // it grows.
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

// This starts the current action. It applies mute and cooldown fallbacks, derives the duration
// from walk or attack speed, turns the creature to face its goal and ends the command when nothing
// can be done. An idle action that is already running is left alone, so standing still does not
// restart its timer every tick.
void Creature::initAction()
{
    if (Action::isType(m_action.m_type, "noaction") && m_action.m_elapsedTime > 0)
        return;
    m_action.m_elapsedTime = 0;
    const float oldTime = m_action.m_time;
    const auto oldWeaponKind = m_action.m_weaponKind;
    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);

    if (m_dynAttributes.m_statusTimer[STATUS_MUTE] > 0 && info != nullptr &&
        (info->m_flags & AbilityInfo::MUTE_AFFECTED))
    {
        // info is not looked up again here, so the cooldown fallback below still uses the muted
        // ability's own base ability.
        m_action.m_type = info->m_baseAbility;
        LOG_DEBUG("using Base Action due to mute");
    }

    int timer = getTimerNr(m_action.m_type);
    float timerValue = getTimerValue(m_action.m_type);
    // Endurance shortens only cooldowns of exactly 1.0, to 0.85. Ionisation multiplies the listed
    // lightning cooldowns by 0.8, and it applies to the value stored below.
    if (checkAbility("endurance") && timerValue == 1.0f)
        timerValue *= 0.85f;
    static const char* const LIGHTNINGS[] = {"lightning",     "lightning_strike", "thunderstorm",
                                             "thunderstorm2", "chain_lightning",  "chain_lightning2"};
    if (checkAbility("ionisation") &&
        std::find(std::begin(LIGHTNINGS), std::end(LIGHTNINGS), m_action.m_type) != std::end(LIGHTNINGS))
        timerValue *= 0.8f;
    // Timer numbers are 1-based, and 0 means the ability has no cooldown. When the cooldown is
    // still running, the base ability is used instead of waiting for it.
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
    if (Action::isType(base, "walk"))
    {
        // Integer division as the attribute is stored; a speed of 0 would divide by zero.
        int walkSpeed = std::max<int>(1, m_modifiedAttributes.m_walkSpeed);
        // The speed set while choosing the walk keeps its direction and is scaled per time unit.
        // For example, a walk speed of 2000 gives a time of 500, and a step length of 1 then
        // scales the speed by 0.002.
        m_action.m_time = static_cast<float>(1000000 / walkSpeed);
        setSpeed(getSpeed() * (m_baseAttributes.m_stepLength / m_action.m_time), true);
    }
    else
    {
        setSpeed(Vector(0, 0), getSpeed().m_x != 0 || getSpeed().m_y != 0);
    }
    if (Action::isType(base, "attack") || Action::isType(base, "range_attack") || Action::isType(base, "holy_attack") ||
        Action::isType(m_action.m_type, "magic_attack"))
    {
        int attackSpeed = std::clamp<int>(m_modifiedAttributes.m_attackSpeed, 1, MAX_ATTACK_SPEED);
        // A higher attack speed shortens the action. At a clamped speed of 2000, the time t
        // becomes t * 500. Clamping to at least 1 keeps the division defined.
        m_action.m_time = m_action.m_time * 1000000 / attackSpeed;
    }

    bool selfTargeted = info != nullptr && info->m_targetType == AbilityInfo::SELF;
    if (!selfTargeted && !Action::isType(m_action.m_type, "take_item") && !Action::isType(m_action.m_type, "noaction"))
        setAngle(std::atan2(m_action.m_goalY - getPosition().m_y, m_action.m_goalX - getPosition().m_x));
    // For a walk, the heading of the movement overrides the turn toward the goal made just above.
    if (Action::isType(base, "walk") && (getSpeed().m_x != 0 || getSpeed().m_y != 0))
        setAngle(std::atan2(getSpeed().m_y, getSpeed().m_x));

    m_action.m_weaponKind = getWeaponKind();
    // "noaction" restarted with the same record is what every client does by itself.
    if (!Action::isType(m_action.m_type, "noaction") || m_action.m_time != oldTime ||
        m_action.m_weaponKind != oldWeaponKind)
        addToNetEventMask(NETEVENT_ACTION);

    // An action with no duration cannot run, so the command is given up.
    if (m_action.m_time <= 0)
    {
        finishCommand(false, true);
        m_action.m_type = "noaction";
    }
    if (Action::isType(m_action.m_type, "noaction") && !Action::isType(m_command.m_type, "noaction"))
        finishCommand(false, true);
}

// Targets are chosen in priority order: the action's explicit goal object, then for melee the
// object at the goal point or else the first hostile on the line to it, then for party abilities
// the nearest ally. For take_item, only the party branch can yield a target.
WorldObject* Creature::chooseTarget(const AbilityInfo& info, Region& region, World& world, const Vector& goal)
{
    WorldObject* target = nullptr;
    bool takeItem = Action::isType(m_action.m_type, "take_item");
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
        // Allies are searched in a circle of radius 8 around the goal on all layers. The nearest
        // one wins, and the creature itself is the target when none is found.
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
    // This applies when an explicit goal object no longer exists. A melee action then falls back
    // to whatever stands at the goal point.
    if (target == nullptr && melee && !takeItem)
        target = region.getObjectAt(goal.m_x, goal.m_y, LAYER_AIR, GROUP_ALL);
    return target;
}

// dt is passed by reference. The part of it left after the action finishes is returned to the
// caller for the next action. An idle action with a command pending does nothing here, because
// calcAction has to pick the new action first.
void Creature::performAction(float& dt)
{
    if (Action::isType(m_action.m_type, "noaction") && !Action::isType(m_command.m_type, "noaction"))
        return;

    const ActionStep step = advanceAction(dt);
    if (Action::isType(m_action.m_type, "walk"))
    {
        handleCollisions(step.used);
        Vector next = getPosition() + getSpeed() * step.used;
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

    const float crit = criticalMoment(*info, step.from);
    Vector goal(m_action.m_goalX, m_action.m_goalY);
    World* world = World::getWorld();
    Region* region = getRegion();
    // The strike happens once, when this step's progress crosses the critical fraction. For
    // example, with a critical fraction of 0.5, a step from 0.4 to 0.6 strikes. Only the server
    // resolves it.
    if (step.from < crit && crit <= step.to && world != nullptr && world->isServer())
        strikeAtCriticalMoment(*info, region, *world, goal);
    if (step.finished)
        endAction(region, goal);
}

// Progress is returned as fractions of the action time. For example, with a time of 1000, an
// elapsed time of 800 and a dt of 300, the action finishes with 200 used, 100 left in dt, and a
// step running from 0.8 to 1. In the unfinished branch, a non-negative dt is below the remaining
// time, so m_time is positive when it is divided by.
Creature::ActionStep Creature::advanceAction(float& dt)
{
    ActionStep step;
    step.from = m_action.m_time > 0 ? m_action.m_elapsedTime / m_action.m_time : 0;
    step.finished = dt >= m_action.m_time - m_action.m_elapsedTime;
    if (step.finished)
    {
        step.used = std::max(0.0f, m_action.m_time - m_action.m_elapsedTime);
        dt -= step.used;
        step.to = 1;
    }
    else
    {
        m_action.m_elapsedTime += dt;
        step.used = dt;
        dt = 0;
        step.to = m_action.m_elapsedTime / m_action.m_time;
    }

    // The command time is counted down with dt as left after the step, not with the time the
    // action used.
    if (m_commandTime > 0)
    {
        // The scripts learn of the timed-out command while its time still counts as running.
        if (m_commandTime - dt <= 0)
            finishCommand(false, false);
        else
            m_commandTime -= dt;
    }
    return step;
}

float Creature::criticalMoment(const AbilityInfo& info, float from) const
{
    const std::string& type = m_action.m_type;
    // Blows of several hits strike later the further they are.
    if (Action::isType(type, "triple_shot") || Action::isType(type, "guided_triple_shot") ||
        Action::isType(type, "whirl_blow"))
    {
        if (from > 0.6f)
            return 0.9f;
        if (from > 0.3f)
            return 0.6f;
    }
    return info.m_criticalPercent;
}

// A blind creature loses its goal object and aims at a random point in a disc whose radius is half
// the distance to the goal. For example, a goal 10 away gives a disc of radius 5. The sample is
// redrawn until the offset lies inside the disc. A distance of 0 gives an offset of 0.
void Creature::strikeAtCriticalMoment(const AbilityInfo& info, Region* region, World& world, Vector& goal)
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

    WorldObject* target = region != nullptr ? chooseTarget(info, *region, world, goal) : nullptr;
    // The strike on a creature lands at its current position rather than at the goal point it was
    // aimed at.
    if (target != nullptr && target->isCreature())
        goal = target->getPosition();
    performActionCritPart(goal.m_x, goal.m_y, target);
}

// The command ends when the action that just finished was the command itself or its own base
// ability, other than a walk. A walk command also ends once the goal lies within one step length.
// Either way the action then goes back to idle.
void Creature::endAction(Region* region, const Vector& goal)
{
    float dist = goal.distanceTo(getPosition());
    if (m_action.m_goalObjectId != 0 && !Action::isType(m_action.m_type, "take_item") && region != nullptr)
    {
        WorldObject* object = region->getObject(m_action.m_goalObjectId);
        if (object != nullptr)
            dist = m_shape.getDistance(*object->getShape());
    }
    if (Action::isType(m_action.m_type, "walk") && region != nullptr)
        announceStep(*region);

    const std::string& type = m_action.m_type;
    bool sameAsCommand = (type == m_command.m_type || type == baseAbilityOf(type)) && !Action::isType(type, "walk");
    if (sameAsCommand || (Action::isType(m_command.m_type, "walk") && m_baseAttributes.m_stepLength > dist))
    {
        bool wasCharge = isCharge(m_command.m_type);
        if (!Action::isType(m_command.m_type, "noaction"))
        {
            addToNetEventMask(NETEVENT_COMMAND);
            finishCommand(true, false);
        }
        m_command.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        // The charge's speed factor is reset before the damages are recomputed, so they return to
        // their uncharged values.
        m_command.m_speedFactor = 1.0f;
        if (wasCharge)
            calcActionDamages();
    }
    // A creature standing idle restarts "noaction" the same way on every client.
    if (!Action::isType(m_action.m_type, "noaction"))
        addToNetEventMask(NETEVENT_ACTION);
    m_action.m_type = "noaction";
    m_action.m_elapsedTime = 0;
}

// Every finished walk step raises "unit_moved", and players additionally raise "player_moved".
void Creature::announceStep(Region& region) const
{
    Trigger* trigger = new Trigger("unit_moved");
    trigger->addVariable("unit", m_id);
    region.insertTrigger(trigger);
    if (m_type.kind() == ObjectTypeName::KIND_PLAYER)
    {
        trigger = new Trigger("player_moved");
        trigger->addVariable("player", m_id);
        region.insertTrigger(trigger);
    }
}

// 0 is returned for abilities the creature lacks. Its own timer number is used when it is set, and
// -1 means the ability data's number is used instead.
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

// The creature's own cooldown value is used only when its own timer number and value are both set,
// that is, not -1.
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
