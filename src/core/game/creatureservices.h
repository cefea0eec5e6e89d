#ifndef VELMORA_CREATURESERVICES_H
#define VELMORA_CREATURESERVICES_H

#include <functional>
#include <string>

class Creature;
class Damage;
class Region;
class TranslatableString;
struct Vector;

/// What creatures ask of the parts of the game around them: fraction relations,
/// what players see and hear of a hit, projectiles and the trade records. Each
/// entry starts with a plain default; the code that owns a service installs it.
struct CreatureServices
{
    /// Relation of a fraction id to the creature's fraction: 0 neutral, 1 allied, 2 hostile.
    /// Default: the rules that need no fraction or party table (hostile-to-all,
    /// neutral-to-all, same id allied, everything else neutral).
    std::function<int(short fraction, const Creature& creature)> relation;
    /// Shows a text floating at a position of the region. Default: nothing.
    std::function<void(Region& region, const TranslatableString& text, const Vector& position, short size,
                       const std::string& colour, float time, float rise)>
        floatingText;
    /// Shows a damage number. Default: nothing.
    std::function<void(Region& region, int damage, const Vector& position, short size)> damageText;
    /// Plays a one-shot sound at a position. Default: nothing.
    std::function<void(Region& region, const std::string& name, const Vector& position, float volume)> sound;
    /// Launches a standing projectile of the type with its own copy of the damage and the
    /// radius; false when the type is unknown. Default: false.
    std::function<bool(Region& region, const std::string& type, const Damage& damage, float radius,
                       const Vector& position)>
        projectile;
    /// Pay factor of the trade record of a trader's display name. Default: 1.
    std::function<float(const std::string& traderName)> payFactor;

    static CreatureServices& get();
    /// Back to the defaults.
    static void reset();

    /// The default relation rules.
    static int plainRelation(short a, short b);
};

#endif
