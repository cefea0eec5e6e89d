/*
 * Holds one process-wide CreatureServices, built with do-nothing defaults on the first call of
 * get. Code that owns a service overwrites its entry, and reset puts every entry back at once.
 */
#include "creatureservices.h"

#include "creature.h"
#include "fraction.h"

#include <algorithm>

namespace
{
CreatureServices makeDefaults()
{
    CreatureServices s;
    s.relation = [](short fraction, const Creature& creature)
    { return CreatureServices::plainRelation(fraction, creature.getFraction()); };
    s.floatingText = [](Region&, const TranslatableString&, const Vector&, short, const std::string&, float, float) {};
    s.damageText = [](Region&, int, const Vector&, short) {};
    s.sound = [](Region&, const std::string&, const Vector&, float) {};
    s.projectile = [](Region&, const std::string&, const Damage&, float, const Vector&) { return false; };
    s.payFactor = [](const std::string&) { return 1.0f; };
    return s;
}

CreatureServices& instance()
{
    static CreatureServices services = makeDefaults();
    return services;
}
} // namespace

CreatureServices& CreatureServices::get()
{
    return instance();
}

void CreatureServices::reset()
{
    instance() = makeDefaults();
}

// The checks run in order, so hostile-to-all wins over neutral-to-all: HOSTILE_TO_ALL against
// NEUTRAL_TO_ALL gives 2, and two equal ordinary ids give 1.
int CreatureServices::plainRelation(short a, short b)
{
    if (a == Fraction::HOSTILE_TO_ALL || b == Fraction::HOSTILE_TO_ALL)
        return 2;
    if (a == Fraction::NEUTRAL_TO_ALL || b == Fraction::NEUTRAL_TO_ALL)
        return 0;
    if (a == b)
        return 1;
    return 0;
}
