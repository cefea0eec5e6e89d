// What an ability does at the critical moment of its action.

#include "creature.h"
#include "logger.h"

void Creature::performActionCritPart(float, float, WorldObject*) {}
