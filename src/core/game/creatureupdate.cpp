// The frame step of a creature, its commands and its walking.

#include "creature.h"
#include "logger.h"

// Runs the WorldObject step and always reports true.
bool Creature::update(float time)
{
    WorldObject::update(time);
    return true;
}

void Creature::addCommand(const Command& command, float time)
{
    // Commands pile up in order, each with its time, until clearCommands empties the list.
    m_scriptCommands.emplace_back(command, time);
}

void Creature::clearCommands()
{
    m_scriptCommands.clear();
}

void Creature::updateCommand() {}

void Creature::adjustCommandForStatus() {}

std::string Creature::getBaseAttack() const
{
    return "attack";
}

void Creature::moveTowards(float, float, WorldObject*) {}

Vector Creature::getPathDirection(float, float, short, float, short)
{
    // Always the zero vector, whatever the arguments.
    return Vector(0, 0);
}

void Creature::handleCollisions(float) {}

bool Creature::slideAlong(const Shape&)
{
    return false;
}
