// Choosing, starting and performing a creature's actions.

#include "creature.h"
#include "logger.h"

void Creature::calcAction() {}

void Creature::initAction() {}

void Creature::performAction(float& dt)
{
    dt = 0;
}

int Creature::getTimerNr(const std::string&) const
{
    return 0;
}

float Creature::getTimerValue(const std::string&) const
{
    return 0;
}
