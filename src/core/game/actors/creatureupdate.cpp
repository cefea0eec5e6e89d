// Creature: the frame step, its commands and its walking.

#include "creature.h"

#include "fraction.h"
#include "logger.h"
#include "pathfind.h"
#include "random.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/// Walkers farther than this (per coordinate) from a creature go straight; its fields cover about
/// this much.
constexpr float FAR_DISTANCE = 16.0f;
/// Speeds below this length count as standing.
constexpr float MIN_SPEED_LENGTH = 0.000001f;
/// The stuck counter gives up the command at this value.
constexpr float STUCK_LIMIT = 50.0f;
/// Age of a record that must be computed before it is read.
constexpr float STALE_AGE = std::numeric_limits<float>::max();
/// Creatures, players and fixed objects: what a walker bumps into.
constexpr short GROUP_LIVING_OR_FIXED = WorldObject::GROUP_CREATURE | WorldObject::GROUP_FIXED;

// Slots of m_pathInfos. getPathDirection picks one of four fields by the walker's layer and size;
// each leads other walkers to this creature. ownPathDirection uses the last slot for this
// creature's own walks.
enum PathRecord
{
    PATH_SMALL = 0,
    PATH_AIR = 1,
    PATH_MEDIUM = 2,
    PATH_BIG = 3,
    PATH_OWN = 4,
};

// Random choices of confusion are made only where the world is authoritative.
bool isServer()
{
    World* world = World::getWorld();
    return world != nullptr && world->isServer();
}

/// True when the goal of a record lies inside the square its grid covers.
bool goalInsideGrid(const PathfindInfo& info)
{
    // Half extent 16 with centre (100,100): a goal at (110,85) lies inside, one at (117,100) does
    // not.
    float h = info.getHalfExtent();
    return std::fabs(info.m_goal.m_x - info.m_center.m_x) < h && std::fabs(info.m_goal.m_y - info.m_center.m_y) < h;
}

/// Builds the obstacles and the wave of a record; false when the World cannot. With a walker the
/// goal first moves to the nearest point the walker reaches: a field to a goal hemmed in by
/// obstacles would lead through them.
bool computeField(PathfindInfo& info, const Vector* walker = nullptr)
{
    World* world = World::getWorld();
    // Fails without a world, with a goal outside the grid, or when the obstacle grid cannot be
    // built; the reachable point is looked up only after the obstacles exist.
    if (world == nullptr || !goalInsideGrid(info) || !world->buildBlockGrid(&info))
        return false;
    if (walker != nullptr)
        info.m_goal = info.nearestReachable(*walker, info.m_goal);
    return world->computePathField(&info);
}

/// Where a walker's own field leads it: the goal, or for a goal beyond the grid the point on the
/// way well inside it. The grid is centred within half a unit of the walker.
Vector aimWithinField(const PathfindInfo& info, const Vector& pos, const Vector& goal)
{
    // Half extent 16 gives reach 15. For a goal 40 units away along its longer axis, the aim is
    // 0.75 * 15 / 40 of the way there, 11.25 units ahead, well short of the grid edge.
    const Vector d = goal - pos;
    const float along = std::max(std::fabs(d.m_x), std::fabs(d.m_y));
    const float reach = info.getHalfExtent() - 1.0f;
    // A grid too small to hold any point on the way is not computed: the walk goes straight.
    if (along <= reach || reach <= 0.0f)
        return goal;
    return pos + d * (0.75f * reach / along);
}

Vector fieldDirection(const PathfindInfo& info, const Vector& pos)
{
    // Without a world, the unnormalised straight line to the field's goal comes back.
    Vector dir = info.m_goal - pos;
    World* world = World::getWorld();
    if (world != nullptr)
        world->pathDirection(&info, pos, dir);
    return dir;
}
} // namespace

// The base update runs first, then timers, then flame armour and status damage on the server tick.
// The loop then spends the frame's time on passes of the current state, and a pass that changes
// the state lets the new state spend what is left. Always returns true.
bool Creature::update(float time)
{
    WorldObject::update(time);

    // Only logs an action that ran past its own length; nothing is changed.
    if (m_action.m_elapsedTime > m_action.m_time)
        LOG_DEBUG("elapsed time %f all time %f", m_action.m_elapsedTime, m_action.m_time);

    // Timers run down before status effects are read, so an effect that just ended no longer slows
    // this frame.
    countDownTimers(time);
    World* world = World::getWorld();
    // Damage over time is applied only on the server, and only on frames where the world's
    // TIMER_500MS tick is set.
    bool serverTick = world != nullptr && world->isServer() && world->getTimerTick(World::TIMER_500MS);
    Region* region = getRegion();
    if (serverTick && (m_modifiedAttributes.m_specialFlags & BaseAttributes::FLAMEARMOR) && region != nullptr)
        burnNeighbours(*region);
    // Only an active creature is slowed or stopped by status; dying and dead creatures run at full
    // time.
    if (m_state == STATE_ACTIVE)
        time = sufferStatus(time, serverTick);

    while (time > 0)
    {
        float before = time;
        StatePass pass = STATE_PASS_RAN;
        if (m_state == STATE_ACTIVE)
        {
            pass = passActive(time);
        }
        else if (m_state == STATE_DIEING)
        {
            pass = passDying(time);
        }
        else if (m_state == STATE_DEAD)
        {
            // A dead creature plays its dead action and is marked destroyed once it stands at
            // noaction; it always spends the whole frame.
            performAction(time);
            if (Action::isType(m_action.m_type, "noaction"))
                setDestroyed(true);
            time = 0;
        }
        else
        {
            time = 0;
        }
        if (pass == STATE_PASS_STOP)
            break;
        // A pass that used no time would be repeated forever, unless it changed the state.
        if (pass == STATE_PASS_RAN && time >= before)
            break;
    }
    return true;
}

// Fire damage of 0.15 to 0.25 times magic power goes to every creature within one unit beyond this
// creature's radius, excluding itself: magic power 100 gives 15 to 25 before resistances. Each
// target's takeDamage decides hostility, and NOVISUALIZE hides the numbers.
void Creature::burnNeighbours(Region& region)
{
    Damage flames;
    flames.init();
    flames.m_attacker = m_id;
    flames.m_attackerFraction = m_fraction;
    flames.m_minDamage[DAMAGE_FIRE] = m_modifiedAttributes.m_magicPower * 500 * 0.0003f;
    flames.m_maxDamage[DAMAGE_FIRE] = m_modifiedAttributes.m_magicPower * 500 * 0.0005f;
    flames.m_multiplier[DAMAGE_FIRE] = 1;
    flames.m_specialFlags = Damage::NOVISUALIZE;
    Shape around = Shape::circle(getPosition(), m_shape.m_radius + 1);
    WorldObjectList found;
    region.getObjectsInShape(&around, &found, LAYER_AIR, GROUP_CREATURE, this);
    for (WorldObject* object : found)
        object->takeDamage(&flames);
}

float Creature::sufferStatus(float time, bool serverTick)
{
    DynAttributes& dyn = m_dynAttributes;
    const BaseAttributes& attr = m_modifiedAttributes;
    if (serverTick && dyn.m_statusTimer[STATUS_POISONED] > 0)
    {
        // Poison takes maxHealth * 500 / 90000 per tick, so 1800 max health loses 10.
        dyn.m_health -= attr.m_maxHealth * 500 / 90000;
        addToNetEventMask(NETEVENT_HEALTH);
    }
    if (serverTick && dyn.m_statusTimer[STATUS_BURNING] > 0)
    {
        // Resistance here is not clamped to its cap. Resistance 40 and max health 1800 lose 60 *
        // 500 * 1800 / 6000000 = 9 per tick.
        dyn.m_health -= (100 - attr.m_resistances[DAMAGE_FIRE]) * 500 * attr.m_maxHealth / 6000000;
        addToNetEventMask(NETEVENT_HEALTH);
    }
    // Frozen spends no time this frame; paralysis keeps 40 percent of it.
    if (dyn.m_statusTimer[STATUS_FROZEN] > 0)
        time = 0;
    if (dyn.m_statusTimer[STATUS_PARALYZED] > 0)
        time *= 0.4f;
    if (dyn.m_health <= 0)
        die();
    return time;
}

Creature::StatePass Creature::passActive(float& time)
{
    if (m_dynAttributes.m_health <= 0)
    {
        die();
        // A kind whose death leaves it active would come back here forever.
        return m_state == STATE_ACTIVE ? STATE_PASS_STOP : STATE_PASS_CHANGED;
    }
    // An idle creature picks its next action before the frame's time is spent.
    if (Action::isType(m_action.m_type, "noaction"))
        startNextAction();
    performAction(time);
    // An action that ends exactly with the frame hands over at once: the next one starts at the
    // same moment either way, and the clients learn of the end and the start in one event.
    if (time <= 0 && Action::isType(m_action.m_type, "noaction") && m_state == STATE_ACTIVE &&
        m_dynAttributes.m_health > 0)
        startNextAction();
    return STATE_PASS_RAN;
}

// calcAction picks the action, initAction sets it up, and only then can calcDamage fill m_damage
// for the chosen type.
void Creature::startNextAction()
{
    calcAction();
    initAction();
    calcDamage(m_action.m_type, m_damage);
}

// Once the die action has ended, the creature becomes dead with a dead action of 1000 on the base
// layer, or 50 otherwise, and a unit_dead trigger goes to its region. CHANGED lets update spend
// the rest of the frame in the dead state.
Creature::StatePass Creature::passDying(float& time)
{
    performAction(time);
    if (!Action::isType(m_action.m_type, "noaction"))
        return STATE_PASS_RAN;
    setState(STATE_DEAD, true);
    m_action.m_type = "dead";
    m_action.m_time = (m_layer & LAYER_BASE) ? 1000 : 50;
    m_action.m_elapsedTime = 0;
    addToNetEventMask(NETEVENT_ACTION);
    Region* own = getRegion();
    if (own != nullptr)
    {
        Trigger* trigger = new Trigger("unit_dead");
        trigger->addVariable("unit", m_id);
        own->insertTrigger(trigger);
    }
    return STATE_PASS_CHANGED;
}

void Creature::countDownTimers(float time)
{
    if (!m_speakText.isEmpty())
    {
        // A frame longer than the time left clears the speech at once.
        if (time > m_speakText.m_time)
        {
            m_speakText.clear();
        }
        else
        {
            m_speakText.m_time -= time;
            m_speakText.m_elapsedTime += time;
        }
    }

    for (float& timer : m_timers)
        timer = std::max(0.0f, timer - time);
    for (std::unique_ptr<PathfindInfo>& info : m_pathInfos)
    {
        // A stale field is not aged further, so the exact STALE_AGE mark survives for the <
        // STALE_AGE checks.
        if (info && info->m_timer < STALE_AGE)
            info->m_timer += time;
    }

    DynAttributes& dyn = m_dynAttributes;
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (dyn.m_statusTimer[i] > 0)
        {
            dyn.m_statusTimer[i] -= time;
            if (dyn.m_statusTimer[i] < 0)
            {
                dyn.m_statusTimer[i] = 0;
                // Berserk and confusion rewrite m_command, so when either runs out the rewritten
                // command is dropped.
                if (i == STATUS_BERSERK || i == STATUS_CONFUSED)
                {
                    m_command.m_type = "noaction";
                    addToNetEventMask(NETEVENT_COMMAND);
                }
            }
        }
        dyn.m_immunityTimer[i] = std::max(0.0f, dyn.m_immunityTimer[i] - time);
    }
    dyn.m_hitTime = std::max(0.0f, dyn.m_hitTime - time);

    bool rebuild = false;
    for (auto it = dyn.m_timedMods.begin(); it != dyn.m_timedMods.end();)
    {
        it->m_mod.m_time -= time;
        if (it->m_mod.m_time > 0)
        {
            ++it;
            continue;
        }
        // The applied values are copied before erase invalidates the entry, and they carry the
        // timed mod's flag. Attributes are recalculated once, after the loop, if any removal asks
        // for it.
        BaseAttributesMod applied = it->m_applied;
        applied.m_flag = it->m_mod.m_flag;
        it = dyn.m_timedMods.erase(it);
        rebuild |= removeBaseAttributesMod(applied);
    }
    if (rebuild)
        recalcAttributes();
}

void Creature::addCommand(const Command& command, float time)
{
    // When nothing scripted runs, the current command is finished first so that the queue takes
    // over on the next updateCommand.
    if (m_commandTime <= 0 && m_scriptCommands.empty())
        finishCommand(false, true);
    m_scriptCommands.emplace_back(command, time);
}

void Creature::clearCommands()
{
    // A running scripted command is ended before the queue and its time are dropped.
    if (hasScriptedCommand())
        finishCommand(false, true);
    m_scriptCommands.clear();
    m_commandTime = 0;
}

// Only an idle command is replaced. Scripted commands come first, and a REPEAT command stays at
// the front, so it returns each time the command falls idle. The player's next command is taken
// only when no scripted time is left and no cutscene runs. Status effects adjust the result
// afterwards.
void Creature::updateCommand()
{
    if (Action::isType(m_command.m_type, "noaction"))
    {
        Region* region = getRegion();
        bool cutscene = region != nullptr && region->getCutsceneMode();
        if (!m_scriptCommands.empty())
        {
            m_command = m_scriptCommands.front().first;
            m_commandTime = m_scriptCommands.front().second;
            if (!(m_command.m_flags & Command::REPEAT))
                m_scriptCommands.pop_front();
            addToNetEventMask(NETEVENT_COMMAND);
        }
        else if (m_commandTime <= 0 && !Action::isType(m_nextCommand.m_type, "noaction") && !cutscene)
        {
            m_command.m_type = m_nextCommand.m_type;
            m_command.m_goalX = m_nextCommand.m_goalX;
            m_command.m_goalY = m_nextCommand.m_goalY;
            m_command.m_goalObjectId = m_nextCommand.m_goalObjectId;
            m_command.m_range = m_nextCommand.m_range;
            m_command.m_speedFactor = 1.0f;
            m_nextCommand.m_type = "noaction";
            addToNetEventMask(NETEVENT_NEXT_COMMAND | NETEVENT_COMMAND);
        }
    }
    adjustCommandForStatus();
}

void Creature::adjustCommandForStatus()
{
    DynAttributes& dyn = m_dynAttributes;
    Region* region = getRegion();
    World* world = World::getWorld();
    // Berserk targets the nearest active hostile creature within 8 units, nearer than 1000. When
    // none is close, it falls back on the last attacker.
    if (dyn.m_statusTimer[STATUS_BERSERK] > 0 && region != nullptr && world != nullptr)
    {
        Shape around = Shape::circle(getPosition(), 8);
        WorldObjectList candidates;
        region->getObjectsInShape(&around, &candidates, LAYER_AIR, GROUP_CREATURE, this);
        if (candidates.empty())
        {
            WorldObject* attacker = region->getObject(dyn.m_lastAttacker);
            if (attacker != nullptr)
                candidates.push_back(attacker);
        }
        WorldObject* target = nullptr;
        float best = 1000;
        for (WorldObject* candidate : candidates)
        {
            if (candidate->getState() != STATE_ACTIVE ||
                world->getCreatureRelation(m_fraction, candidate) != Fraction::HOSTILE)
                continue;
            float distance = candidate->getPosition().distanceTo(getPosition());
            if (distance < best)
            {
                best = distance;
                target = candidate;
            }
        }
        if (target != nullptr)
        {
            dyn.m_berserkWatch.reset();
            m_command.m_type = getBaseAttack();
            m_command.m_goalObjectId = target->getId();
            m_command.m_goalX = target->getPosition().m_x;
            m_command.m_goalY = target->getPosition().m_y;
            // An attack range above 4 becomes 2: range 6 gives 2, while range 3 stays 3.
            m_command.m_range = m_modifiedAttributes.m_attackRange > 4 ? 2 : m_modifiedAttributes.m_attackRange;
        }
        else
        {
            m_command.m_type = "noaction";
            // After more than 1000 on the berserk watch without a target, berserk ends early.
            if (dyn.m_berserkWatch.getTime() > 1000)
            {
                dyn.m_statusTimer[STATUS_BERSERK] = 0;
                addToNetEventMask(NETEVENT_STATUS);
            }
        }
        addToNetEventMask(NETEVENT_COMMAND);
    }

    // On the server, the truncated draw of 0 to 3 is above 0 about two times in three, so
    // confusion strikes on roughly two commands of three.
    if (!Action::isType(m_command.m_type, "noaction") && dyn.m_statusTimer[STATUS_CONFUSED] > 0 && isServer() &&
        static_cast<int>(Random::randomFloat() * 3) > 0)
    {
        Vector goal(m_command.m_goalX, m_command.m_goalY);
        WorldObject* object = region != nullptr ? region->getObject(m_command.m_goalObjectId) : nullptr;
        if (object != nullptr)
            goal = object->getPosition();
        Vector d = goal - getPosition();
        // The turn spans (-0.5 to 0.5) * pi * 0.5, up to 45 degrees either side of the real goal.
        d.rotate((Random::randomFloat() - 0.5f) * 3.14159f * 0.5f);
        Vector newGoal = getPosition() + d;
        if (region != nullptr)
        {
            Shape around = Shape::circle(getPosition(), m_shape.m_radius);
            WorldObjectList near;
            region->getObjectsInShape(&around, &near, LAYER_AIR, GROUP_CREATURE | GROUP_FIXED, this);
            // Something touching the creature replaces the turned goal; the min keeps a draw of
            // exactly 1 inside the list.
            if (!near.empty())
            {
                size_t k = static_cast<size_t>(Random::randomFloat() * near.size());
                newGoal = near[std::min(k, near.size() - 1)]->getPosition();
            }
        }
        if (Random::randomFloat() < 0.3f)
        {
            if (Action::isType(m_command.m_type, "walk"))
            {
                m_command.m_type = getBaseAttack();
                m_command.m_range = m_modifiedAttributes.m_attackRange;
            }
            else
            {
                m_command.m_type = "walk";
                m_command.m_range = 2;
            }
        }
        m_command.m_goalX = newGoal.m_x;
        m_command.m_goalY = newGoal.m_y;
        // Clearing the object makes the command follow the new point rather than the old target.
        m_command.m_goalObjectId = 0;
        addToNetEventMask(NETEVENT_COMMAND);
    }
}

// Prefers "attack". Failing that, it takes the first ability in name order that is not in the list
// below, has timer 0 and targets melee or ranged. With no such ability it still returns "attack".
std::string Creature::getBaseAttack() const
{
    const std::map<std::string, CreatureAbility>& abilities = m_modifiedAttributes.m_abilities;
    if (abilities.count("attack") != 0)
        return "attack";
    static const char* const NOT_AN_ATTACK[] = {"noaction",  "die", "walk",  "dead",
                                                "take_item", "use", "speak", "trade"};
    for (const auto& entry : abilities)
    {
        if (std::find(std::begin(NOT_AN_ATTACK), std::end(NOT_AN_ATTACK), entry.first) != std::end(NOT_AN_ATTACK))
            continue;
        const AbilityInfo* info = Action::getActionInfo(entry.first);
        if (info != nullptr && info->m_timerNr == 0 &&
            (info->m_targetType == AbilityInfo::MELEE || info->m_targetType == AbilityInfo::RANGED))
            return entry.first;
    }
    return "attack";
}

Vector Creature::ownPathDirection(const Vector& goal)
{
    // Players use quality 4 with a 129-cell grid and redo the field after 500; monsters use
    // quality 2 with a 65-cell grid and redo it after 1000.
    int quality = 4;
    float ageLimit = 500;
    if (m_type.kind() == ObjectTypeName::KIND_MONSTER)
    {
        quality = 2;
        ageLimit = 1000;
    }
    const Vector& pos = getPosition();
    std::unique_ptr<PathfindInfo>& info = m_pathInfos[PATH_OWN];
    if (!info)
    {
        info = std::make_unique<PathfindInfo>();
        info->create(32 * quality + 1);
        info->m_layer = LAYER_NORMAL;
        info->m_baseSize = 2 * m_shape.m_radius;
        info->m_quality = quality;
        info->m_id = m_id;
        info->m_timer = STALE_AGE;
    }
    // The field is rebuilt on a change of region, when the goal moves more than one unit, or when
    // the field is older than the limit; a new field starts stale, so it is always built on first
    // use.
    if (info->m_region != m_regionId || info->m_destination.distanceTo(goal) > 1.0f || info->m_timer > ageLimit)
    {
        info->m_region = m_regionId;
        info->m_destination = goal;
        const Vector aim = aimWithinField(*info, pos, goal);
        // Shifting the aim by the rounded offset puts the centre within half a unit of the walker.
        // Walker (10.3,5) with aim (20,5) gives 20 + floor(-9.2) = 10, so the centre is (10,5).
        info->m_center =
            Vector(aim.m_x + std::floor(pos.m_x - aim.m_x + 0.5f), aim.m_y + std::floor(pos.m_y - aim.m_y + 0.5f));
        info->m_goal = aim;
        info->m_timer = computeField(*info, &pos) ? 0 : STALE_AGE;
    }
    // A field that could not be computed is not read.
    return info->m_timer < STALE_AGE ? fieldDirection(*info, pos) : goal - pos;
}

// A creature target supplies a field leading to itself; any other goal uses this creature's own
// field.
void Creature::moveTowards(float x, float y, WorldObject* target)
{
    const Vector& pos = getPosition();
    Vector dir;
    Creature* creature = target != nullptr && target->isCreature() ? target->asCreature() : nullptr;
    if (creature != nullptr)
        dir = creature->getPathDirection(pos.m_x, pos.m_y, m_regionId, 2 * m_shape.m_radius, m_layer);
    else
        dir = ownPathDirection(Vector(x, y));

    if (dir.m_x != 0 || dir.m_y != 0)
        dir.normalize();

    auto stop = [this](bool success)
    {
        finishCommand(success, !success);
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        m_command.m_speedFactor = 1.0f;
        addToNetEventMask(NETEVENT_COMMAND | NETEVENT_ACTION);
    };
    // A zero direction, which includes a walker in another region, ends the command as a success.
    if (dir.m_x == 0 && dir.m_y == 0)
    {
        stop(true);
        return;
    }
    // The product of two vectors is their dot product here, so a negative value means the new
    // direction turns back against the current speed. Five turns in a row reach STUCK_LIMIT and
    // fail the command; a forward step drains the counter by 8.
    if (getSpeed() * dir < 0)
    {
        m_stuckCounter += 10;
        if (m_stuckCounter >= STUCK_LIMIT)
        {
            stop(false);
            return;
        }
    }
    else
    {
        m_stuckCounter = std::max(0.0f, m_stuckCounter - 8);
    }
    setSpeed(dir, true);
}

// Gives a walker at (x,y) its direction towards this creature. The grid sizes 128 / quality + 1
// come to 129, 65 or 33 cells. A walker more than FAR_DISTANCE away on either axis goes straight.
// A stale or outdated field is rebuilt around this creature's current position.
Vector Creature::getPathDirection(float x, float y, short regionId, float size, short layer)
{
    int index = PATH_AIR;
    int quality = 1;
    if (layer & LAYER_BASE)
    {
        if (size > 2)
        {
            index = PATH_BIG;
            quality = 4;
        }
        else if (size > 1)
        {
            index = PATH_MEDIUM;
            quality = 2;
        }
        else
        {
            index = PATH_SMALL;
        }
    }

    const Vector& own = getPosition();
    Vector walker(x, y);
    Vector straight = own - walker;
    straight.normalize();
    bool far = std::fabs(x - own.m_x) > FAR_DISTANCE || std::fabs(y - own.m_y) > FAR_DISTANCE;

    std::unique_ptr<PathfindInfo>& info = m_pathInfos[index];
    bool recompute = false;
    bool fresh = false;
    if (!info)
    {
        info = std::make_unique<PathfindInfo>();
        info->create(128 / quality + 1);
        info->m_layer = index == PATH_AIR ? LAYER_AIR : LAYER_NORMAL;
        info->m_region = m_regionId;
        info->m_baseSize = static_cast<float>(quality);
        info->m_quality = 4;
        info->m_id = m_id;
        info->m_goal = own;
        info->m_center = own;
        info->m_timer = 0;
        fresh = computeField(*info);
        if (!fresh)
            info->m_timer = STALE_AGE;
    }
    else
    {
        if (info->m_region != m_regionId)
        {
            info->m_region = m_regionId;
            recompute = true;
        }
        float moved = own.distanceTo(info->m_goal);
        // A medium field with baseSize 2, whose goal the creature left 3 units ago, is rebuilt for
        // a walker 10 away (2.5 < 3) but kept for one 14 away (3.5 > 3).
        if (!far && moved > info->m_baseSize && 0.25f * walker.distanceTo(info->m_goal) < moved)
            recompute = true;
    }
    // A walker in another region gets a zero vector, which moveTowards treats as arrival; a field
    // created above is kept.
    if (regionId != m_regionId)
        return Vector(0, 0);

    if (fresh)
        return far ? straight : fieldDirection(*info, walker);
    // Fields older than 500 are rebuilt only for near walkers; a far walker goes straight and
    // leaves the field as it is.
    if (info->m_timer > 500 || recompute)
    {
        if (far)
            return straight;
        info->m_goal = own;
        info->m_center = own;
        if (!computeField(*info))
        {
            info->m_timer = STALE_AGE;
            return straight;
        }
        info->m_timer = 0;
        return fieldDirection(*info, walker);
    }
    return far ? straight : fieldDirection(*info, walker);
}

void Creature::handleCollisions(float time)
{
    if (getSpeed().getLength() < MIN_SPEED_LENGTH)
        return;
    Region* region = getRegion();
    if (region == nullptr)
        return;

    // The region's border stops a walker as an obstacle does: it slides along it. The region would
    // refuse the step, and a walk that goes nowhere without being stopped would never end. The
    // whole body stays inside, where the ground is; a body over the border may only come back.
    const Vector& pos = getPosition();
    Vector next = pos + getSpeed() * time;
    const float radius = m_shape.getOuterRadius();
    // The region spans 4 * dimX by 4 * dimY. With radius 0.5 and dimX 10, so an end of 40, a step
    // from 39.2 to 39.6 along x would put the edge at 40.1, so the x speed is zeroed while y is
    // kept.
    const Vector end(4.0f * region->getDimX(), 4.0f * region->getDimY());
    auto outward = [radius](float from, float to, float limit)
    { return (to > from && to + radius > limit) || (to < from && to - radius < 0.0f); };
    Vector inside = getSpeed();
    if (outward(pos.m_x, next.m_x, end.m_x))
        inside.m_x = 0;
    if (outward(pos.m_y, next.m_y, end.m_y))
        inside.m_y = 0;
    if (inside.m_x != getSpeed().m_x || inside.m_y != getSpeed().m_y)
        setSpeed(walkingSpeed(inside), true);

    // The first probe, 5 percent wider than the body, catches obstacles before contact.
    Shape probe = Shape::circle(getPosition() + getSpeed() * time, 1.05f * m_shape.m_radius);
    WorldObjectList found;
    if (getSpeed().getLength() > MIN_SPEED_LENGTH)
        region->getObjectsInShape(&probe, &found, m_layer, GROUP_LIVING_OR_FIXED, this);

    for (WorldObject* object : found)
    {
        // Touching the command's target object stops the walk without ending the command.
        if (object->getId() == m_command.m_goalObjectId)
        {
            setSpeed(Vector(0, 0), true);
            break;
        }
        // A charge takes the first obstacle it meets as its target and stops at it.
        if (Action::isType(m_command.m_type, "charge") || Action::isType(m_command.m_type, "storm_charge"))
        {
            m_command.m_goalObjectId = object->getId();
            setSpeed(Vector(0, 0), true);
            return;
        }
        slideAlong(*object->getShape());
    }

    // A second probe at the exact radius checks the slid speed; any obstacle it still pushes into
    // stops the creature.
    if (!found.empty() && getSpeed().getLength() > MIN_SPEED_LENGTH)
    {
        probe.m_center = getPosition() + getSpeed() * time;
        probe.m_radius = m_shape.m_radius;
        found.clear();
        region->getObjectsInShape(&probe, &found, m_layer, GROUP_LIVING_OR_FIXED, this);
        for (WorldObject* object : found)
        {
            if (slideAlong(*object->getShape()))
            {
                setSpeed(Vector(0, 0), true);
                break;
            }
        }
    }
    // A slide along an object must not lead over the border either.
    next = pos + getSpeed() * time;
    if (getSpeed().getLength() > MIN_SPEED_LENGTH &&
        (outward(pos.m_x, next.m_x, end.m_x) || outward(pos.m_y, next.m_y, end.m_y)))
        setSpeed(Vector(0, 0), true);

    // Standing still adds 15, so four standing frames reach STUCK_LIMIT unless moveTowards drains
    // the counter.
    if (getSpeed().getLength() <= MIN_SPEED_LENGTH)
    {
        m_stuckCounter += 15;
        if (m_stuckCounter >= STUCK_LIMIT)
            finishCommand(false, true);
    }
}

// Removes the part of the speed that points into the obstacle and returns true; a speed already
// moving away returns false unchanged. Speed (1,-1) against normal (0,1) has a dot product of -1
// and becomes (1,0), then rescaled to walking speed.
bool Creature::slideAlong(const Shape& obstacle)
{
    const Vector& pos = getPosition();
    Vector p = obstacle.projectionOnBorder(pos);
    // On the border itself the normal is taken from the centre, so it is never zero.
    if (pos.distanceTo(p) < 0.0001f)
        p = obstacle.m_center;
    Vector n = pos - p;
    // When the creature is inside the shape, the normal is reversed so it still points away from
    // the obstacle.
    if (p.distanceTo(obstacle.m_center) > pos.distanceTo(obstacle.m_center))
        n = p - pos;

    Vector speed = getSpeed();
    float along = speed * n;
    if (along >= 0)
        return false;
    speed -= n * (along / (n * n));
    setSpeed(walkingSpeed(speed), true);
    return true;
}

Vector Creature::walkingSpeed(Vector direction) const
{
    // A zero direction or an action time of zero or less gives a standstill. Otherwise step 2 over
    // action time 1000 gives a speed of 0.002.
    if (direction.getLength() < MIN_SPEED_LENGTH || m_action.m_time <= 0)
        return Vector(0, 0);
    direction.normalize();
    return direction * (m_baseAttributes.m_stepLength / m_action.m_time);
}
