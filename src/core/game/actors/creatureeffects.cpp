// Creature: what an ability does at the critical moment of its action.

#include "creature.h"
#include "dialogue.h"

#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "objectfactory.h"
#include "projectile.h"
#include "random.h"
#include "region.h"
#include "world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace
{
/// Arrows of the fan abilities fly this fast (units per ms) for a unit direction.
constexpr float FAN_SPEED_DIVISOR = 80.0f;

/// Creatures and players (group 3) in the air layer mask within the circle.
WorldObjectList livingAround(const Region& region, const Vector& center, float radius, WorldObject* omit)
{
    // The omit argument goes to the region query as given; the damage and projectile effects pass
    // the caster so it is not among its own victims, while modifyAround passes null so the caster
    // itself can receive a modification meant for its own side.
    Shape circle = Shape::circle(center, radius);
    WorldObjectList found;
    region.getObjectsInShape(&circle, &found, GameObject::LAYER_AIR, WorldObject::GROUP_CREATURE, omit);
    return found;
}

Creature* toCreature(WorldObject* object)
{
    // Gives null both for a null object and for any object that is not a creature, so callers test
    // a single pointer.
    return object != nullptr && object->isCreature() ? object->asCreature() : nullptr;
}

/// What the built-in effects of one critical moment work on; they run in the ability's order.
struct EffectRun
{
    // The target is resolved to a creature once, and the caster's position is taken as pos at this
    // point, so an effect that moves the caster does not change pos for the effects after it. All
    // members but projectileType, goal, pos and the per-effect fields are references, so a run
    // must not outlive the locals of performActionCritPart that it refers to.
    EffectRun(Creature& self_, const AbilityInfo& info_, Region& region_, World& world_, Damage& damage_,
              BaseAttributesMod& baseMod_, DynAttributesMod& dynMod_, WorldObject* target_,
              const std::string& projectileType_, const Vector& goal_)
        : self(self_), info(info_), region(region_), world(world_), damage(damage_), baseMod(baseMod_), dynMod(dynMod_),
          target(target_), targetCreature(toCreature(target_)), projectileType(projectileType_), goal(goal_),
          pos(self_.getPosition())
    {
    }

    Creature& self;
    const AbilityInfo& info;
    Region& region;
    World& world;
    // The caster's own damage record, not a copy: a change one effect makes, such as hammerBash
    // halving the physical multiplier, is seen by every later effect of the run and stays on the
    // caster afterwards.
    Damage& damage;
    // Shared by all effects of the run; battleCry overwrites its time and speed deltas for each
    // victim, so effects after it see the last victim's values.
    BaseAttributesMod& baseMod;
    DynAttributesMod& dynMod;
    WorldObject* target;
    Creature* targetCreature;
    // A copy, so the arrow swap in performActionCritPart changes only this run and never the
    // ability info.
    std::string projectileType;
    Vector goal;
    Vector pos;
    // Of the effect in turn: its radius, the unit direction to the goal and the point in front.
    float radius = 0.0f;
    Vector aim;
    Vector front;
};

/// Launches one projectile of the run's type with a copy of the damage; nothing when the type is unknown.
void launch(EffectRun& run, const Vector& at, bool abilitySetup, int goalId, const Vector* speed)
{
    // Ownership of the new projectile stays here until the region accepts it.
    Projectile* projectile = ObjectFactory::createProjectile(run.projectileType);
    if (projectile == nullptr)
        return;
    projectile->setDamage(&run.damage);
    if (abilitySetup)
    {
        // The ability's flags are ORed onto the type's own flags, while counter and radius are
        // replaced only when the ability gives a nonzero value, so a zero in the data keeps the
        // type's default.
        projectile->setProjectileFlags(projectile->getProjectileFlags() | run.info.m_projectileFlags);
        if (run.info.m_projectileCounter != 0)
            projectile->setCounter(static_cast<short>(run.info.m_projectileCounter));
        if (run.info.m_projectileRadius != 0)
            projectile->setRadius(run.info.m_projectileRadius);
    }
    // A goal id of 0 means no goal object; targetIdOf yields 0 whenever the target is not a
    // creature.
    if (goalId != 0)
        projectile->setGoalObject(goalId);
    if (speed != nullptr)
        projectile->setSpeed(*speed, true);
    // On a failed insert the region has not taken the projectile, so it is freed here.
    if (!run.region.insertProjectile(projectile, at.m_x, at.m_y))
        delete projectile;
}

/// A fan of count arrows around the aim, step apart.
void fan(EffectRun& run, int count, float step)
{
    // The loop yields count arrows only for an odd count: for 5, i runs from -2 to 2, giving
    // offsets -0.3, -0.15, 0, 0.15 and 0.3 with step 0.15.
    for (int i = -(count / 2); i <= count / 2; ++i)
    {
        float a = step * i;
        // Adds a times the perpendicular (aim.y, -aim.x) to the unit aim, so after normalising,
        // the arrow turns by atan(a) from the aim; a = 0.3 turns it by about 16.7 degrees.
        Vector v(run.aim.m_x + a * run.aim.m_y, run.aim.m_y - a * run.aim.m_x);
        v.normalize();
        // Since v has unit length, every fan arrow flies at 1/80 = 0.0125 units per ms whatever
        // the ability's projectile speed.
        Vector speed = v * (1.0f / FAN_SPEED_DIVISOR);
        // Each arrow starts 1.05 radii out along its own direction, without the ability's
        // projectile setup and without a goal object.
        launch(run, run.pos + v * (1.05f * run.radius), false, 0, &speed);
    }
}

int targetIdOf(const EffectRun& run)
{
    // Used as the goal id for the projectile effects; 0 leaves the projectile without a goal
    // object.
    return run.targetCreature != nullptr ? run.targetCreature->getId() : 0;
}

void damageTarget(EffectRun& run)
{
    if (run.targetCreature != nullptr)
        run.targetCreature->takeDamage(&run.damage);
}

void damageAround(EffectRun& run, const Vector& center)
{
    // Hits every creature and player in the run's radius around the given point, with no relation
    // check, so allies in range are hit as well.
    for (WorldObject* object : livingAround(run.region, center, run.radius, &run.self))
        object->takeDamage(&run.damage);
}

/// The base or dynamic modification on every creature around of the relation (1 allied, 2 hostile).
void modifyAround(EffectRun& run, int relation, bool base)
{
    // The relation argument is compared directly with getCreatureRelation's result; objects that
    // are not creatures are skipped.
    for (WorldObject* object : livingAround(run.region, run.pos, run.radius, nullptr))
    {
        Creature* creature = toCreature(object);
        if (creature == nullptr || run.world.getCreatureRelation(run.self.getFraction(), creature) != relation)
            continue;
        if (base)
            creature->applyBaseAttributesMod(run.baseMod, true);
        else
            creature->applyDynAttributesMod(run.dynMod);
    }
}

/// A projectile on every enemy around the point.
void projectilesAtEnemies(EffectRun& run, const Vector& center)
{
    for (WorldObject* object : livingAround(run.region, center, run.radius, &run.self))
    {
        // Unlike modifyAround, this passes the object itself to getCreatureRelation without
        // checking that it is a creature; each hostile one gets a projectile placed at its
        // position, with the ability setup and no goal object.
        if (run.world.getCreatureRelation(run.self.getFraction(), object) == Fraction::HOSTILE)
            launch(run, object->getPosition(), true, 0, nullptr);
    }
}

/// Half the damage on everything around the goal but the target.
void hammerBash(EffectRun& run)
{
    // The physical multiplier is halved in place on the caster's damage record, e.g. 1.0 becomes
    // 0.5, and the radius is a fixed 1.5 rather than the ability's radius.
    run.damage.m_multiplier[DAMAGE_PHYSICAL] *= 0.5f;
    for (WorldObject* object : livingAround(run.region, run.goal, 1.5f, &run.self))
    {
        // The comparison uses the raw target pointer, so the target is left out even when it is
        // not a creature.
        if (object != run.target)
            object->takeDamage(&run.damage);
    }
}

/// Halves the walk and attack speed of every enemy around for ten seconds.
void battleCry(EffectRun& run)
{
    // Ten seconds in milliseconds.
    run.baseMod.m_time = 10000;
    for (WorldObject* object : livingAround(run.region, run.pos, run.radius, &run.self))
    {
        Creature* creature = toCreature(object);
        if (creature == nullptr ||
            run.world.getRelation(run.self.getFraction(), creature->getFraction()) != Fraction::HOSTILE)
            continue;
        // Each victim loses half of its own current walk and attack speed with integer division,
        // e.g. a walk speed of 2001 gives a delta of -1000. The deltas are stored into the shared
        // baseMod before it is applied.
        run.baseMod.m_dwalkSpeed = static_cast<short>(-(creature->getBaseAttrMod().m_walkSpeed / 2));
        run.baseMod.m_dattackSpeed = static_cast<short>(-(creature->getBaseAttrMod().m_attackSpeed / 2));
        creature->applyBaseAttributesMod(run.baseMod, true);
    }
}

/// Enemies around whose willpower the taunt overcomes may flee for five seconds.
void scare(EffectRun& run)
{
    for (WorldObject* object : livingAround(run.region, run.pos, run.radius, &run.self))
    {
        Creature* victim = toCreature(object);
        if (victim == nullptr ||
            run.world.getRelation(run.self.getFraction(), victim->getFraction()) != Fraction::HOSTILE)
            continue;
        // Taunt over willpower: a taunt of 30 against a willpower of 20 gives 1.5, which feeds
        // both the flee chance and the flee distance.
        float ratio = static_cast<float>(run.damage.m_taunt) / victim->getBaseAttrMod().m_willpower;
        float chance = strengthShare(ratio);
        // A victim flees only if it passes the strength-share chance and then a further one-in-two
        // draw.
        if (!(chance > Random::randomFloat()) || !(Random::randomFloat() < 0.5f))
            continue;
        Vector away = victim->getPosition() - run.pos;
        // The direction away from the caster is turned by the random value minus 0.5, times a
        // quarter turn; for a draw between 0 and 1 this means up to 45 degrees to either side.
        away.rotate((Random::randomFloat() - 0.5f) * 3.14159f * 0.5f);
        away.normalize();
        // The flee distance is three times the ratio, capped at 8: a ratio of 1.5 gives 4.5, and a
        // ratio of 4 or more gives 8.
        away *= std::min(3 * ratio, 8.0f);
        Command flee;
        flee.m_type = "walk";
        flee.m_goalX = victim->getPosition().m_x + away.m_x;
        flee.m_goalY = victim->getPosition().m_y + away.m_y;
        // The walk command is added with 5000 ms as its second argument.
        victim->addCommand(flee, 5000);
    }
}

void berserk(EffectRun& run)
{
    // 15 seconds of berserk; setting the status bit of the net event mask makes the next creature
    // event carry the status part, so clients learn of it.
    run.self.getDynAttr().m_statusTimer[STATUS_BERSERK] = 15000;
    run.self.addToNetEventMask(Creature::NETEVENT_STATUS);
}

/// Turns to the target and starts a conversation when neither talks yet.
void speak(EffectRun& run)
{
    Creature* partner = run.targetCreature;
    // Nothing happens without a creature target, when either side already has a dialogue, or when
    // the target has a scripted command.
    if (partner == nullptr || run.self.getDialogueId() != 0 || partner->getDialogueId() != 0 ||
        partner->hasScriptedCommand())
        return;
    const Vector& own = run.self.getPosition();
    const Vector& other = partner->getPosition();
    // The angle points from the target to the caster; the caster turns by half a turn to face the
    // target, and the target faces the caster only if the conversation starts. The caster turns
    // even when it does not.
    float angle = std::atan2(own.m_y - other.m_y, own.m_x - other.m_x);
    run.self.setAngle(angle + 3.14159f);
    if (Dialogue::startConversation(&run.self, partner) != nullptr)
        partner->setAngle(angle);
}

// Every built-in effect takes the whole run and returns nothing; captureless lambdas in the table
// convert to this pointer type.
typedef void (*Effect)(EffectRun& run);

/// The built-in effects with the names the ability data gives them; the data refers to them
/// by their index, resolved as it loads.
const std::vector<std::pair<std::string, Effect>>& effects()
{
    // Built once on first use. The index stored in the ability data is the position in this table,
    // so reordering or inserting entries changes which effect every stored index calls.
    static const std::vector<std::pair<std::string, Effect>> table = {
        {"dmg_at_target", &damageTarget},
        {"dmg_at_enemies_in_radius", [](EffectRun& run) { damageAround(run, run.pos); }},
        {"dmg_at_enemies_around_target", [](EffectRun& run) { damageAround(run, run.goal); }},
        {"basemod_at_self", [](EffectRun& run) { run.self.applyBaseAttributesMod(run.baseMod, true); }},
        {"dynmod_at_self", [](EffectRun& run) { run.self.applyDynAttributesMod(run.dynMod); }},
        {"basemod_at_target",
         [](EffectRun& run)
         {
             if (run.targetCreature != nullptr)
                 run.targetCreature->applyBaseAttributesMod(run.baseMod, true);
         }},
        {"dynmod_at_target",
         [](EffectRun& run)
         {
             if (run.targetCreature != nullptr)
                 run.targetCreature->applyDynAttributesMod(run.dynMod);
         }},
        {"basemod_at_allies_in_radius", [](EffectRun& run) { modifyAround(run, 1, true); }},
        {"basemod_at_enemies_in_radius", [](EffectRun& run) { modifyAround(run, 2, true); }},
        {"dynmod_at_allies_in_radius", [](EffectRun& run) { modifyAround(run, 1, false); }},
        {"dynmod_at_enemies_in_radius", [](EffectRun& run) { modifyAround(run, 2, false); }},
        {"proj_at_target", [](EffectRun& run) { launch(run, run.goal, true, targetIdOf(run), nullptr); }},
        {"proj_fly_at_target",
         [](EffectRun& run)
         {
             Vector speed = run.aim * (run.info.m_projectileSpeed / 1000000);
             launch(run, run.front, true, targetIdOf(run), &speed);
         }},
        {"proj_at_self", [](EffectRun& run) { launch(run, run.pos, true, 0, nullptr); }},
        {"proj_at_enemies_around_target", [](EffectRun& run) { projectilesAtEnemies(run, run.goal); }},
        {"proj_at_enemies_in_radius", [](EffectRun& run) { projectilesAtEnemies(run, run.pos); }},
        {"multishot", [](EffectRun& run) { fan(run, 5, 0.15f); }},
        {"volley_shot", [](EffectRun& run) { fan(run, 7, 0.1f); }},
        {"hammer_bash", &hammerBash},
        {"battle_cry", &battleCry},
        {"scare", &scare},
        {"berserk", &berserk},
        {"speak", &speak},
        {"use",
         [](EffectRun& run)
         {
             if (run.target != nullptr)
                 run.target->reactOnUse(run.self.getId());
         }},
    };
    return table;
}

/// The names of the effects, for the ability data as it loads.
std::vector<std::string> effectNames()
{
    // Names come out in table order, so name i matches effect i.
    std::vector<std::string> names;
    for (const auto& entry : effects())
        names.push_back(entry.first);
    return names;
}

// The call runs during this file's static initialisation so the names are registered with Action;
// the flag is kept only to make the call happen.
[[maybe_unused]] const bool EFFECT_NAMES_SET = Action::setCodeNames(Action::EFFECT_CODE, effectNames());
/// The ability's Lua effect, with the goal, target, caster and projectile as globals.
void runLuaEffect(EffectRun& run)
{
    // Without a Lua state the script part is skipped and nothing is reported.
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return;
    EventSystem::ScriptRun scriptRun;
    // Region, damage and trigger are set for the scripts before the globals are pushed and the
    // code reference runs.
    EventSystem::setRegion(&run.region);
    EventSystem::setDamage(&run.damage);
    EventSystem::setTrigger(nullptr);
    EventSystem::pushVector(L, run.goal);
    lua_setglobal(L, "goal");
    // The target id is pushed as a number, 0 when there is no target, while the caster's id is
    // pushed as an integer.
    lua_pushnumber(L, run.target != nullptr ? run.target->getId() : 0);
    lua_setglobal(L, "target");
    lua_pushinteger(L, run.self.getId());
    lua_setglobal(L, "self");
    lua_pushstring(L, run.projectileType.c_str());
    lua_setglobal(L, "projectile_type");
    lua_pushnumber(L, run.info.m_projectileSpeed);
    lua_setglobal(L, "projectile_speed");
    EventSystem::executeCodeReference(run.info.m_effect.m_luaImplementation);
    // Only the damage pointer is cleared after the call, so later scripts cannot reach this
    // caster's damage record; the region setting is left as it was.
    EventSystem::setDamage(nullptr);
}
} // namespace

void Creature::performActionCritPart(float goalX, float goalY, WorldObject* target)
{
    // If the ability info, region or world is missing, nothing happens, not even the monster
    // hunter reward.
    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);
    Region* region = getRegion();
    World* world = World::getWorld();
    if (info == nullptr || region == nullptr || world == nullptr)
        return;

    BaseAttributesMod baseMod;
    DynAttributesMod dynMod;
    // The modifications are worked out again on every call from the action type.
    calcAbilityMods(m_action.m_type, baseMod, dynMod);
    EffectRun effectRun(*this, *info, *region, *world, m_damage, baseMod, dynMod, target, info->m_projectileType,
                        Vector(goalX, goalY));
    Creature* targetCreature = effectRun.targetCreature;
    // Only arrows are replaced; when both flags are set, wind arrows win over ice arrows.
    if (effectRun.projectileType == "arrow")
    {
        if (m_modifiedAttributes.m_specialFlags & BaseAttributes::WIND_ARROWS)
            effectRun.projectileType = "wind_arrow";
        else if (m_modifiedAttributes.m_specialFlags & BaseAttributes::ICE_ARROWS)
            effectRun.projectileType = "ice_arrow";
    }

    for (const CppCode& code : info->m_effect.m_cppImplementation)
    {
        // A negative index marks an effect name that did not resolve, so it is skipped.
        if (code.m_index < 0)
            continue;
        // A negative radius in the info means the command range plus the caster's own shape
        // radius, e.g. a range of 2 and a radius of 0.5 give 2.5; radius, aim and front are set
        // again before each effect.
        effectRun.radius = info->m_radius < 0 ? m_command.m_range + m_shape.m_radius : info->m_radius;
        effectRun.aim = effectRun.goal - effectRun.pos;
        effectRun.aim.normalize();
        // Front lies 1.05 radii from the caster towards the goal.
        effectRun.front = effectRun.pos + effectRun.aim * (1.05f * effectRun.radius);
        effects()[code.m_index].second(effectRun);
    }
    // The value -2 marks an ability without a Lua effect.
    if (info->m_effect.m_luaImplementation != -2)
        runLuaEffect(effectRun);

    // The target creature was resolved before the effects ran, so the check sees its health after
    // all of them; health below 0 earns the reward.
    if ((checkAbility("monster_hunter") || checkAbility("monster_slayer")) && targetCreature != nullptr &&
        targetCreature->getDynAttr().m_health < 0)
    {
        BaseAttributesMod reward;
        reward.m_time = 10000;
        // A tenth-second reward of strength/20, e.g. 5 for a base strength of 100, for ten
        // seconds; monster_slayer adds 100 attack speed on top.
        reward.m_dstrength = static_cast<short>(m_baseAttributes.m_strength / 20);
        if (checkAbility("monster_slayer"))
            reward.m_dattackSpeed = 100;
        applyBaseAttributesMod(reward, true);
    }
}
