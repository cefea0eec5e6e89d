// Creature: experience, levels, death and revival by script.

#include "creature.h"
#include "region.h"
#include "trigger.h"

// Only players gain experience; the amount is ignored for others. Any levels the new total reaches
// are granted at once.
void Creature::gainExperience(float amount)
{
    if (m_type.kind() != ObjectTypeName::KIND_PLAYER)
        return;
    m_dynAttributes.m_experience += amount;
    addToNetEventMask(NETEVENT_EXPERIENCE);
    gainPendingLevels();
}

// Only marks the level for the clients' NetEvents.
void Creature::gainLevel()
{
    addToNetEventMask(NETEVENT_LEVEL);
}

// Grants at most MAX_LEVELS_PER_CALL levels per call; the rest come on a later call, such as from
// checkReviveAndLevel. A threshold at or below zero, or NaN, grants none.
void Creature::gainPendingLevels()
{
    for (int i = 0; i < MAX_LEVELS_PER_CALL; ++i)
    {
        float threshold = m_baseAttributes.m_experience;
        float experience = m_dynAttributes.m_experience;
        if (!(threshold > 0) || !(experience > 0) || experience < threshold)
            return;
        gainLevel();
        // A level that leaves the threshold where it was would be granted again and again.
        if (!(m_baseAttributes.m_experience > threshold))
            return;
    }
}

// Flags and timed mods are cleared before recalcAttributes, so the attributes are rebuilt without
// them. Then the creature joins the dead group, starts the die action and sends a unit_die trigger
// to its region.
void Creature::die()
{
    clearFlags();
    m_dynAttributes.m_timedMods.clear();
    addToNetEventMask(NETEVENT_SPECIAL_FLAGS | NETEVENT_ABILITIES | NETEVENT_LEVEL | NETEVENT_HEALTH |
                      NETEVENT_ATTACK_WALK_SPEED);
    recalcAttributes();
    Region* region = getRegion();
    if (region != nullptr)
        region->changeObjectGroup(this, GROUP_DEAD);
    setState(STATE_DIEING, true);
    m_action.m_type = "die";
    m_action.m_time = getActionTime("die");
    m_action.m_elapsedTime = 0;
    addToNetEventMask(NETEVENT_SPECIAL_FLAGS | NETEVENT_STATUS | NETEVENT_ACTION);
    if (region != nullptr)
    {
        Trigger* trigger = new Trigger("unit_die");
        trigger->addVariable("unit", m_id);
        region->insertTrigger(trigger);
    }
}

void Creature::checkReviveAndLevel()
{
    // A creature with health above zero while dying or dead returns to the player or monster
    // group, becomes active and stands idle.
    if (m_dynAttributes.m_health > 0 && (m_state == STATE_DIEING || m_state == STATE_DEAD))
    {
        Region* region = getRegion();
        if (region != nullptr)
            region->changeObjectGroup(this,
                                      m_type.kind() == ObjectTypeName::KIND_PLAYER ? GROUP_PLAYER : GROUP_MONSTER);
        setState(STATE_ACTIVE, true);
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        addToNetEventMask(NETEVENT_ACTION | NETEVENT_STATE);
    }
    gainPendingLevels();
}
