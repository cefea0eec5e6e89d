// Monster: the choice of its own commands.

#include "monster.h"

#include "fraction.h"
#include "logger.h"
#include "random.h"
#include "region.h"
#include "world.h"

#include <algorithm>

namespace
{
/// Allies farther away than this do not count for party abilities.
const float ALLY_RADIUS = 12.0f;

Creature* toCreature(WorldObject* object)
{
    // Null for a null object or one that is not a creature.
    return object != nullptr && object->isCreature() ? object->asCreature() : nullptr;
}

/// Whether a search of the shape with that layer mask finds the object. Filtering the result of
/// a search of a larger circle about the same centre this way gives what a search of the shape
/// finds, in its order: that search looks at the same cells in the same order and more, and a
/// creature never reaches beyond the cells next to its own.
bool withinShape(const WorldObject* object, const Shape& shape, short layer)
{
    return (object->getLayer() & layer) != 0 && object->getShape()->intersects(shape);
}
} // namespace

void Monster::addCommand(const Command& command, float time)
{
    // Secondary commands queue at the back with no time; the AI step reads the front one.
    if (command.m_flags & Command::SECONDARY)
        m_secondaryCommands.push_back(command);
    else
        Creature::addCommand(command, time);
}

void Monster::clearCommands()
{
    Creature::clearCommands();
    // Clearing drops both the creature's commands and the secondary queue.
    m_secondaryCommands.clear();
}

bool Monster::usableWalk() const
{
    auto walk = m_modifiedAttributes.m_abilities.find("walk");
    // A negative rating turns walking off, which stops chasing and approaching.
    return walk != m_modifiedAttributes.m_abilities.end() && walk->second.m_rating >= 0;
}

void Monster::updateGuard(Region& region)
{
    m_guarding = false;
    // Only a guard command at the front of the queue sets a guard point; m_guarding stays false
    // otherwise.
    if (m_secondaryCommands.empty() || !Action::isType(m_secondaryCommands.front().m_type, "guard"))
        return;
    const Command& guard = m_secondaryCommands.front();
    m_guardRange = guard.m_range;
    if (guard.m_goalObjectId != 0)
    {
        WorldObject* object = region.getObject(guard.m_goalObjectId);
        if (object == nullptr)
        {
            // A guarded object that is gone removes the guard command, and the monster is not
            // guarding during this step.
            m_secondaryCommands.pop_front();
            return;
        }
        m_guardPoint = object->getPosition();
        // Tolerance is the object's outer radius plus the monster's radius plus 2: 1 and 0.5 give
        // 3.5.
        m_guardTolerance = object->getShape()->getOuterRadius() + m_shape.m_radius + 2;
    }
    else
    {
        m_guardPoint = Vector(guard.m_goalX, guard.m_goalY);
        m_guardTolerance = m_shape.m_radius + 2;
    }
    m_guarding = true;
}

void Monster::findEnemies(Region& region, const WorldObjectList& candidates)
{
    World* world = World::getWorld();
    // While the taunt timer runs the shoot range is halved, 10 becoming 5.
    float shootRange = m_aiTimer > 0 ? m_ai.m_shootRange * 0.5f : m_ai.m_shootRange;
    for (WorldObject* object : candidates)
    {
        Creature* candidate = toCreature(object);
        // Skipped are non-creatures, creatures flagged as ignored by the AI, those that cannot
        // act, and any that are not hostile.
        if (candidate == nullptr || (candidate->getBaseAttrMod().m_specialFlags & BaseAttributes::IGNORED_BY_AI) ||
            !candidate->canAct() || world->getCreatureRelation(m_fraction, candidate) != Fraction::HOSTILE)
            continue;
        float distance = m_shape.getDistance(*candidate->getShape());
        // Distances compare strictly, so an enemy exactly at the sight range is out of sight.
        if (!(distance < m_ai.m_sightRange))
            continue;
        m_enemiesInSight.emplace_back(candidate, distance);
        if (!(distance < shootRange))
            continue;

        m_inLine.clear();
        region.getObjectsOnLine(Line(m_shape.m_center, candidate->getPosition()), &m_inLine, LAYER_AIR,
                                GROUP_ALL & ~GROUP_DEAD, candidate);
        // The line of fire is free when every object on it is allied; an empty line is free.
        bool free = std::all_of(m_inLine.begin(), m_inLine.end(),
                                [&](WorldObject* blocker)
                                { return world->getCreatureRelation(m_fraction, blocker) == Fraction::ALLIED; });
        if (free)
            m_enemiesInRange.emplace_back(candidate, distance);
    }
}

void Monster::chaseTarget(Region& region)
{
    // Chasing is considered only with no enemy in sight and a remembered target.
    if (!m_enemiesInSight.empty() || m_aiTarget == 0)
        return;
    Creature* target = usableWalk() ? toCreature(region.getObject(m_aiTarget)) : nullptr;
    // The target must be active, outside any dialogue, hostile, and, while guarding, within the
    // guard range of the guard point.
    if (target != nullptr && target->getState() == STATE_ACTIVE && target->getDialogueId() == 0 &&
        (!m_guarding || (target->getPosition() - m_guardPoint).getLength() <= m_guardRange) &&
        World::getWorld()->getCreatureRelation(m_fraction, target) == Fraction::HOSTILE)
    {
        float distance = m_shape.getDistance(*target->getShape());
        if (distance < m_ai.m_chaseRange)
        {
            // A chased target becomes the only enemy in sight, so melee and circle abilities still
            // rate it.
            m_enemiesInSight.emplace_back(target, distance);
            return;
        }
    }
    // A target that fails any check is forgotten together with the taunt timer.
    m_aiTarget = 0;
    m_aiTimer = 0;
}

void Monster::findAllies(Region& region, const WorldObjectList* nearby)
{
    World* world = World::getWorld();
    Shape area = Shape::circle(m_shape.m_center, ALLY_RADIUS);
    WorldObjectList found;
    if (nearby == nullptr)
        region.getObjectsInShape(&area, &found, LAYER_AIR, GROUP_CREATURE);
    for (WorldObject* object : nearby != nullptr ? *nearby : found)
    {
        if (nearby != nullptr && !withinShape(object, area, LAYER_AIR))
            continue;
        Creature* ally = toCreature(object);
        if (ally == nullptr || world->getCreatureRelation(m_fraction, ally) != Fraction::ALLIED)
            continue;
        // The monster itself counts as an ally at distance 0.
        m_allies.emplace_back(ally, ally == this ? 0.0f : m_shape.getDistance(*ally->getShape()));
    }
}

void Monster::updateCommand()
{
    // A scripted command is run by the creature's handling, without the AI.
    if (hasScriptedCommand())
    {
        Creature::updateCommand();
        return;
    }
    Region* region = getRegion();
    // No decision is made during a cutscene or a dialogue.
    if (region == nullptr || World::getWorld() == nullptr || region->getCutsceneMode() || m_dialogueId != 0)
        return;
    // A confused monster with a command only has its command adjusted for the status.
    if (!Action::isType(m_command.m_type, "noaction") && m_dynAttributes.m_statusTimer[STATUS_CONFUSED] > 0)
    {
        adjustCommandForStatus();
        return;
    }

    m_enemiesInSight.clear();
    m_enemiesInRange.clear();
    m_allies.clear();

    // The creatures in sight and the allies come from one search of the larger circle.
    Shape sight = Shape::circle(m_shape.m_center, m_ai.m_sightRange);
    WorldObjectList& candidates = m_candidates;
    WorldObjectList& nearby = m_nearby;
    candidates.clear();
    nearby.clear();
    // A negative sight range skips the shared search, and findAllies then searches on its own.
    const bool shared = m_ai.m_sightRange >= 0.0f;
    if (shared)
    {
        // Sight 8 searches a circle of 12, then keeps for the candidates only those the circle of
        // 8 would find.
        Shape around = Shape::circle(m_shape.m_center, std::max(m_ai.m_sightRange, ALLY_RADIUS));
        region->getObjectsInShape(&around, &nearby, LAYER_NORMAL, GROUP_CREATURE);
        for (WorldObject* object : nearby)
        {
            if (withinShape(object, sight, LAYER_NORMAL))
                candidates.push_back(object);
        }
    }
    else
    {
        region->getObjectsInShape(&sight, &candidates, LAYER_NORMAL, GROUP_CREATURE);
    }

    updateGuard(*region);

    // While taunted, the target is the only candidate when it is still in the region; it must
    // still pass the checks of findEnemies.
    if (m_aiTimer > 0 && m_aiTarget != 0)
    {
        Creature* target = toCreature(region->getObject(m_aiTarget));
        if (target != nullptr)
            candidates.assign(1, target);
    }

    findEnemies(*region, candidates);
    chaseTarget(*region);
    findAllies(*region, shared ? &nearby : nullptr);

    // A chosen command needs a rating above 0, so with no ability rated the monster stays without
    // a chosen command.
    m_chosenCommand.m_type = "noaction";
    m_bestRating = 0;
    evalCommands();

    // An inactive monster still rates its abilities but keeps its command; the status adjustment
    // still runs.
    if (m_aiState == AI_ACTIVE)
    {
        const Command before = m_command;
        if (m_bestRating > 0)
        {
            // Only the goal fields are copied; the flags of the current command remain.
            m_command.m_type = m_chosenCommand.m_type;
            m_command.m_goalX = m_chosenCommand.m_goalX;
            m_command.m_goalY = m_chosenCommand.m_goalY;
            m_command.m_goalObjectId = m_chosenCommand.m_goalObjectId;
            m_command.m_range = m_chosenCommand.m_range;
            // The AI decides again at every step; the clients hear of the command only when it changes.
            if (!m_command.sameRecord(before))
                addToNetEventMask(NETEVENT_COMMAND);
        }
        else if (!m_secondaryCommands.empty())
        {
            const Command& secondary = m_secondaryCommands.front();
            if (!Action::isType(secondary.m_type, "guard"))
            {
                // A non-guard secondary command becomes the command with its SECONDARY flag, so
                // finishCommand removes it from the queue.
                m_command = secondary;
                if (!m_command.sameRecord(before))
                    addToNetEventMask(NETEVENT_COMMAND);
            }
            // A guard command that took the place of a removed one waits for the next step's tolerance.
            else if (m_guarding && (m_shape.m_center - m_guardPoint).getLength() > m_guardTolerance)
            {
                // A monster outside the guard tolerance walks back to within 2 of the guard point;
                // without the SECONDARY flag, finishing the walk keeps the guard command queued.
                m_command = secondary;
                m_command.m_type = "walk";
                m_command.m_range = 2;
                m_command.m_flags &= ~Command::SECONDARY;
            }
        }
    }
    adjustCommandForStatus();
}

void Monster::calcAction()
{
    // Only a plain idle monster waits: a target to chase (a hit or an alarm sets one), a scripted or
    // secondary command or a status that steers it (confusion, berserk) decides at once.
    const float* status = m_dynAttributes.m_statusTimer;
    const bool plainIdle = Action::isType(m_command.m_type, "noaction") && m_aiTarget == 0 &&
                           m_secondaryCommands.empty() && !hasScriptedCommand() && status[STATUS_CONFUSED] <= 0 &&
                           status[STATUS_BERSERK] <= 0;
    if (plainIdle && m_idleTimer > 0)
        return;
    Creature::calcAction();
    const bool stillIdle = Action::isType(m_command.m_type, "noaction") &&
                           Action::isType(m_action.m_type, "noaction") && m_aiTarget == 0 &&
                           m_secondaryCommands.empty() && !hasScriptedCommand();
    // An idle monster thus looks again at most once per IDLE_LOOK_INTERVAL; any work resets the
    // wait to 0.
    m_idleTimer = stillIdle ? IDLE_LOOK_INTERVAL : 0.0f;
}

void Monster::evalCommands()
{
    // With no enemy in sight nothing is rated, not even self or party abilities.
    if (m_enemiesInSight.empty())
        return;
    for (const auto& ability : m_modifiedAttributes.m_abilities)
        evalCommand(ability.first);
}

void Monster::evalCommand(const std::string& name)
{
    auto entry = m_modifiedAttributes.m_abilities.find(name);
    // An ability with a negative rating is never chosen.
    if (entry == m_modifiedAttributes.m_abilities.end() || entry->second.m_rating < 0)
        return;
    const CreatureAbility& e = entry->second;
    const AbilityInfo* info = Action::getActionInfo(name);
    if (info == nullptr)
    {
        LOG_DEBUG("unknown action %s", name.c_str());
        return;
    }

    int targetType = info->m_targetType;
    bool approach = false;
    CreatureDistList self;
    const CreatureDistList* targets = nullptr;
    switch (targetType)
    {
        case AbilityInfo::MELEE:
        case AbilityInfo::CIRCLE:
            targets = &m_enemiesInSight;
            break;
        case AbilityInfo::RANGED:
            targets = &m_enemiesInRange;
            // A ranged ability with no free line but enemies in sight becomes an approach: a walk
            // toward the target.
            if (m_enemiesInRange.empty() && !m_enemiesInSight.empty() && usableWalk())
            {
                approach = true;
                targets = &m_enemiesInSight;
            }
            break;
        case AbilityInfo::SELF:
            self.emplace_back(this, 0.0f);
            targets = &self;
            break;
        case AbilityInfo::PARTY:
        case AbilityInfo::PARTY_ALL:
            targets = &m_allies;
            break;
        default:
            return;
    }

    int timer = getTimerNr(name);
    // An ability whose timer is still running is skipped; a timer number outside 1 to NR_TIMERS
    // blocks nothing.
    if (timer >= 1 && timer <= NR_TIMERS && m_timers[timer - 1] != 0)
        return;

    bool melee = targetType == AbilityInfo::MELEE;
    bool nearOnly = melee || targetType == AbilityInfo::CIRCLE || approach;
    float attackRange = m_baseAttributes.m_attackRange;
    for (const auto& target : *targets)
    {
        Creature* c = target.first;
        float d = target.second;
        // While guarding, near-only abilities skip targets farther from the guard point than the
        // guard range; ranged and party abilities do not.
        if (m_guarding && nearOnly && (c->getPosition() - m_guardPoint).getLength() > m_guardRange)
            continue;

        float rating = e.m_rating + Random::randomFloat() * e.m_randomRating;
        if (e.m_allTargetRating > 0)
        {
            float radius = e.m_allTargetRatingRange;
            // A negative range means the attack range plus the monster's radius.
            if (radius < 0)
                radius = attackRange + m_shape.m_radius;
            Shape area = Shape::circle(targetType == AbilityInfo::RANGED ? c->getPosition() : m_shape.m_center, radius);
            // The target itself counts when it lies in the area: a bonus of 2 with three targets
            // inside adds 6.
            for (const auto& other : *targets)
            {
                if (other.first->getShape()->intersects(area))
                    rating += e.m_allTargetRating;
            }
        }
        if (melee || approach)
            rating = rating * 3 / (std::max(d - attackRange, 0.0f) + 3);

        // Only a strictly higher rating replaces the choice, so on a tie the ability and target
        // rated first stay.
        if (rating > m_bestRating)
        {
            m_bestRating = rating;
            m_chosenCommand.m_type = approach ? "walk" : name;
            m_chosenCommand.m_goalX = c->getPosition().m_x;
            m_chosenCommand.m_goalY = c->getPosition().m_y;
            m_chosenCommand.m_goalObjectId = c->getId();
            // An approach walks to within the monster's radius, melee uses the attack range, and
            // every other ability uses 20.
            m_chosenCommand.m_range = approach ? m_shape.m_radius : (melee ? attackRange : 20.0f);
        }
    }
}
