// What an ability does at the critical moment of its action.

#include "creature.h"
#include "dialogue.h"

#include "eventsystem.h"
#include "logger.h"
#include "objectfactory.h"
#include "projectile.h"
#include "random.h"
#include "region.h"
#include "world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace
{
/// atan(x) / HALF_PI maps a ratio to a share in [0, 1); the game's own value of pi / 2.
constexpr float HALF_PI = 1.57075f;
/// Arrows of the fan abilities fly this fast (units per ms) for a unit direction.
constexpr float FAN_SPEED_DIVISOR = 80.0f;

/// Creatures and players (group 3) in the air layer mask within the circle.
WorldObjectList livingAround(const Region& region, const Vector& center, float radius, WorldObject* omit)
{
    Shape circle = Shape::circle(center, radius);
    WorldObjectList found;
    region.getObjectsInShape(&circle, &found, GameObject::LAYER_AIR, WorldObject::GROUP_CREATURE, omit);
    return found;
}

Creature* toCreature(WorldObject* object)
{
    return object != nullptr && object->isCreature() ? object->asCreature() : nullptr;
}
} // namespace

void Creature::performActionCritPart(float goalX, float goalY, WorldObject* target)
{
    const AbilityInfo* info = Action::getActionInfo(m_action.m_type);
    Region* region = getRegion();
    World* world = World::getWorld();
    if (info == nullptr || region == nullptr || world == nullptr)
        return;

    Creature* targetCreature = toCreature(target);
    int targetId = targetCreature != nullptr ? targetCreature->getId() : 0;

    BaseAttributesMod baseMod;
    DynAttributesMod dynMod;
    calcAbilityMods(m_action.m_type, baseMod, dynMod);

    std::string projectileType = info->m_projectileType;
    if (projectileType == "arrow")
    {
        if (m_modifiedAttributes.m_specialFlags & BaseAttributes::WIND_ARROWS)
            projectileType = "wind_arrow";
        else if (m_modifiedAttributes.m_specialFlags & BaseAttributes::ICE_ARROWS)
            projectileType = "ice_arrow";
    }

    const Vector goal(goalX, goalY);
    const Vector pos = getPosition();

    // Launches one projectile of the type with a copy of the damage; null when the type is unknown.
    auto launch = [&](const Vector& at, bool abilitySetup, int goalId, const Vector* speed)
    {
        Projectile* projectile = ObjectFactory::createProjectile(projectileType);
        if (projectile == nullptr)
            return;
        projectile->setDamage(&m_damage);
        if (abilitySetup)
        {
            projectile->setProjectileFlags(projectile->getProjectileFlags() | info->m_projectileFlags);
            if (info->m_projectileCounter != 0)
                projectile->setCounter(static_cast<short>(info->m_projectileCounter));
            if (info->m_projectileRadius != 0)
                projectile->setRadius(info->m_projectileRadius);
        }
        if (goalId != 0)
            projectile->setGoalObject(goalId);
        if (speed != nullptr)
            projectile->setSpeed(*speed, true);
        if (!region->insertProjectile(projectile, at.m_x, at.m_y))
            delete projectile;
    };
    auto fan = [&](int count, float step, float radius, const Vector& aim)
    {
        for (int i = -(count / 2); i <= count / 2; ++i)
        {
            float a = step * i;
            Vector v(aim.m_x + a * aim.m_y, aim.m_y - a * aim.m_x);
            v.normalize();
            Vector speed = v * (1.0f / FAN_SPEED_DIVISOR);
            launch(pos + v * (1.05f * radius), false, 0, &speed);
        }
    };

    for (const std::string& name : info->m_effect.m_cppImplementation)
    {
        float radius = info->m_radius < 0 ? m_command.m_range + m_shape.m_radius : info->m_radius;
        Vector aim = goal - pos;
        aim.normalize();
        Vector front = pos + aim * (1.05f * radius);

        if (name == "dmg_at_target")
        {
            if (targetCreature != nullptr)
                targetCreature->takeDamage(&m_damage);
        }
        else if (name == "dmg_at_enemies_in_radius")
        {
            for (WorldObject* object : livingAround(*region, pos, radius, this))
                object->takeDamage(&m_damage);
        }
        else if (name == "dmg_at_enemies_around_target")
        {
            for (WorldObject* object : livingAround(*region, goal, radius, this))
                object->takeDamage(&m_damage);
        }
        else if (name == "basemod_at_self")
        {
            applyBaseAttributesMod(baseMod, true);
        }
        else if (name == "dynmod_at_self")
        {
            applyDynAttributesMod(dynMod);
        }
        else if (name == "basemod_at_target" || name == "dynmod_at_target")
        {
            if (targetCreature == nullptr)
                continue;
            if (name == "basemod_at_target")
                targetCreature->applyBaseAttributesMod(baseMod, true);
            else
                targetCreature->applyDynAttributesMod(dynMod);
        }
        else if (name == "basemod_at_allies_in_radius" || name == "basemod_at_enemies_in_radius" ||
                 name == "dynmod_at_allies_in_radius" || name == "dynmod_at_enemies_in_radius")
        {
            int relation = name.find("allies") != std::string::npos ? 1 : 2;
            bool base = name.compare(0, 7, "basemod") == 0;
            for (WorldObject* object : livingAround(*region, pos, radius, nullptr))
            {
                Creature* creature = toCreature(object);
                if (creature == nullptr || world->getCreatureRelation(m_fraction, creature) != relation)
                    continue;
                if (base)
                    creature->applyBaseAttributesMod(baseMod, true);
                else
                    creature->applyDynAttributesMod(dynMod);
            }
        }
        else if (name == "proj_at_target")
        {
            launch(goal, true, targetId, nullptr);
        }
        else if (name == "proj_fly_at_target")
        {
            Vector speed = aim * (info->m_projectileSpeed / 1000000);
            launch(front, true, targetId, &speed);
        }
        else if (name == "proj_at_self")
        {
            launch(pos, true, 0, nullptr);
        }
        else if (name == "proj_at_enemies_around_target" || name == "proj_at_enemies_in_radius")
        {
            Vector center = name == "proj_at_enemies_in_radius" ? pos : goal;
            for (WorldObject* object : livingAround(*region, center, radius, this))
            {
                if (world->getCreatureRelation(m_fraction, object) == 2)
                    launch(object->getPosition(), true, 0, nullptr);
            }
        }
        else if (name == "multishot")
        {
            fan(5, 0.15f, radius, aim);
        }
        else if (name == "volley_shot")
        {
            fan(7, 0.1f, radius, aim);
        }
        else if (name == "hammer_bash")
        {
            m_damage.m_multiplier[DAMAGE_PHYSICAL] *= 0.5f;
            for (WorldObject* object : livingAround(*region, goal, 1.5f, this))
            {
                if (object != target)
                    object->takeDamage(&m_damage);
            }
        }
        else if (name == "battle_cry")
        {
            baseMod.m_time = 10000;
            for (WorldObject* object : livingAround(*region, pos, radius, this))
            {
                Creature* creature = toCreature(object);
                if (creature == nullptr || world->getRelation(m_fraction, creature->getFraction()) != 2)
                    continue;
                baseMod.m_dwalkSpeed = static_cast<short>(-(creature->getBaseAttrMod().m_walkSpeed / 2));
                baseMod.m_dattackSpeed = static_cast<short>(-(creature->getBaseAttrMod().m_attackSpeed / 2));
                creature->applyBaseAttributesMod(baseMod, true);
            }
        }
        else if (name == "scare")
        {
            for (WorldObject* object : livingAround(*region, pos, radius, this))
            {
                Creature* victim = toCreature(object);
                if (victim == nullptr || world->getRelation(m_fraction, victim->getFraction()) != 2)
                    continue;
                float ratio = static_cast<float>(m_damage.m_taunt) / victim->getBaseAttrMod().m_willpower;
                float chance = std::atan(ratio) / HALF_PI;
                if (!(chance > Random::randomFloat()) || !(Random::randomFloat() < 0.5f))
                    continue;
                Vector away = victim->getPosition() - pos;
                away.rotate((Random::randomFloat() - 0.5f) * 3.14159f * 0.5f);
                away.normalize();
                away *= std::min(3 * ratio, 8.0f);
                Command flee;
                flee.m_type = "walk";
                flee.m_goalX = victim->getPosition().m_x + away.m_x;
                flee.m_goalY = victim->getPosition().m_y + away.m_y;
                victim->addCommand(flee, 5000);
            }
        }
        else if (name == "berserk")
        {
            m_dynAttributes.m_statusTimer[STATUS_BERSERK] = 15000;
            addToNetEventMask(NETEVENT_STATUS);
        }
        else if (name == "speak")
        {
            if (targetCreature != nullptr && m_dialogueId == 0 && targetCreature->getDialogueId() == 0 &&
                !targetCreature->hasScriptedCommand())
            {
                const Vector& own = getPosition();
                const Vector& other = targetCreature->getPosition();
                float angle = std::atan2(own.m_y - other.m_y, own.m_x - other.m_x);
                setAngle(angle + 3.14159f);
                if (Dialogue::startConversation(this, targetCreature) != nullptr)
                    targetCreature->setAngle(angle);
            }
        }
        else if (name == "use")
        {
            if (target != nullptr)
                target->reactOnUse(m_id);
        }
    }

    if (info->m_effect.m_luaImplementation != -2)
    {
        lua_State* L = EventSystem::getLuaState();
        if (L != nullptr)
        {
            EventSystem::ScriptRun run;
            EventSystem::setRegion(region);
            EventSystem::setDamage(&m_damage);
            EventSystem::setTrigger(nullptr);
            EventSystem::pushVector(L, goal);
            lua_setglobal(L, "goal");
            lua_pushnumber(L, target != nullptr ? target->getId() : 0);
            lua_setglobal(L, "target");
            lua_pushinteger(L, m_id);
            lua_setglobal(L, "self");
            lua_pushstring(L, projectileType.c_str());
            lua_setglobal(L, "projectile_type");
            lua_pushnumber(L, info->m_projectileSpeed);
            lua_setglobal(L, "projectile_speed");
            EventSystem::executeCodeReference(info->m_effect.m_luaImplementation);
            EventSystem::setDamage(nullptr);
        }
    }

    if ((checkAbility("monster_hunter") || checkAbility("monster_slayer")) && targetCreature != nullptr &&
        targetCreature->getDynAttr().m_health < 0)
    {
        BaseAttributesMod reward;
        reward.m_time = 10000;
        reward.m_dstrength = static_cast<short>(m_baseAttributes.m_strength / 20);
        if (checkAbility("monster_slayer"))
            reward.m_dattackSpeed = 100;
        applyBaseAttributesMod(reward, true);
    }
}
