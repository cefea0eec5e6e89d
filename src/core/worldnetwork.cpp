/*
 * World's login and player updates, each with an empty body.
 */
#include "world.h"

void World::acceptLogins() {}

void World::updateLogins() {}

void World::updatePlayers() {}
