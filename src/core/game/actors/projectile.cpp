/*
 * Projectile is a game object built from its kind's registered data, and its implementation text
 * picks the starting state: flying, growing from radius 0 to the registered radius, or standing
 * still. update cuts the elapsed time into steps that never pass the end of the lifetime and hands
 * each step to the handler of the current state. The flying and growing handlers record hits in
 * m_hitObjects so that they pass over objects already struck. The handlers call doEffect, and they
 * call finish when time, hits or bounces run out. finish and doEffect create further projectiles
 * through createFollowUp. Damage, effects and follow-ups happen only on the server, while clients
 * receive state through toString/fromString and net events.
 */
#include "projectile.h"

#include "charconv.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "netevent.h"
#include "objectfactory.h"
#include "random.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <lua.hpp>

#include <algorithm>

namespace
{
// False when no world exists, so without a world every server-only branch below is skipped.
bool isServer()
{
    World* world = World::getWorld();
    return world != nullptr && world->isServer();
}

// Neutral when no world exists; the callers here act only on HOSTILE, so without a world no
// creature counts as an enemy.
int relation(short fraction, const WorldObject* object)
{
    World* world = World::getWorld();
    return world != nullptr ? world->getCreatureRelation(fraction, object) : Fraction::NEUTRAL;
}

} // namespace

// The implementation text is compared exactly; any text other than the grow and stationary ones
// keeps the flying state.
Projectile::Projectile(const ProjectileData& data, int id)
    : GameObject(id), m_flags(data.m_flags), m_lifetime(data.m_lifetime), m_critPercent(data.m_critPercent),
      // Runs and bounces are counted down to 0: fewer than one would never end them.
      m_counter(std::max(1, data.m_counter)), m_implementation(data.m_implementation)
{
    m_subtype = data.m_subtype;
    m_layer = LAYER_AIR;
    m_type = "PROJECTILE";
    setBaseType(PROJECTILE);
    m_state = FLYING;
    m_shape.m_type = Shape::CIRCLE;
    m_shape.m_radius = data.m_radius;
    m_shape.m_angle = 0.0f;
    // Growing kinds keep the registered radius as their target and start at 0; handleGrowing
    // widens the circle back to it over the lifetime.
    if (m_implementation == "grow" || m_implementation == "grow_effect_at_each")
    {
        m_maxRadius = data.m_radius;
        m_shape.m_radius = 0.0f;
        m_state = GROWING;
    }
    else if (m_implementation == "stationary")
    {
        m_state = STABLE;
    }
    else if (m_implementation == "stationary_multi_effect")
    {
        m_state = STABLE;
        // The registered lifetime is shared among the runs: 3000 ms with counter 3 gives runs of
        // 1000 ms, each restarted by handleStable until the counter is spent.
        m_lifetime = data.m_lifetime / m_counter;
    }
    // A new projectile has no pending net event bits.
    m_netEventMask = 0;
}

Projectile::~Projectile()
{
    EventSystem::forgetContext(this);
}

void Projectile::setDamage(const Damage* damage)
{
    // Null clears the damage but leaves the fraction as it was.
    if (damage == nullptr)
    {
        m_damage.reset();
        return;
    }
    m_damage.reset(new Damage(*damage));
    // Relation checks from here on use the attacker's fraction.
    m_fraction = damage->m_attackerFraction;
}

std::string Projectile::getActionName() const
{
    switch (m_state)
    {
        case FLYING:
            return "fly";
        case GROWING:
            return "grow";
        case STABLE:
            return "stable";
        default:
            return "noaction";
    }
}

float Projectile::getActionPercent() const
{
    // Share of the lifetime used: 250 of 1000 ms gives 0.25; a zero lifetime reports 1 rather than
    // dividing by zero.
    return m_lifetime != 0.0f ? m_timer / m_lifetime : 1.0f;
}

void Projectile::toString(CharConv* cv) const
{
    // The fields after the base part must stay in the order fromString reads them.
    GameObject::toString(cv);
    cv->writeShort(m_fraction);
    cv->writeFloat(m_timer);
    cv->writeFloat(m_lifetime);
    cv->writeFloat(m_speed.m_x);
    cv->writeFloat(m_speed.m_y);
    // Every Flag value fits in the one byte written here.
    cv->writeChar(static_cast<char>(m_flags));
    cv->writeFloat(m_maxRadius);
    cv->writeInt(m_goalObject);
    cv->writeString(m_implementation);
}

void Projectile::fromString(CharConv* cv)
{
    GameObject::fromString(cv);
    short fraction = 0;
    float timer = 0.0f;
    float lifetime = 0.0f;
    Vector speed;
    char flags = 0;
    float maxRadius = 0.0f;
    int goal = 0;
    std::string implementation;
    cv->readShort(fraction);
    cv->readFloat(timer);
    cv->readFloat(lifetime);
    cv->readFloat(speed.m_x);
    cv->readFloat(speed.m_y);
    cv->readChar(flags);
    cv->readFloat(maxRadius);
    cv->readInt(goal);
    cv->readString(implementation);
    // Values are read into locals and stored only when every read succeeded, so a short buffer
    // leaves this class's fields as they were; the base part is already applied.
    if (cv->failed())
        return;
    m_fraction = fraction;
    m_timer = timer;
    m_lifetime = lifetime;
    setSpeed(speed, true);
    m_flags = static_cast<unsigned char>(flags);
    m_maxRadius = maxRadius;
    m_goalObject = goal;
    m_implementation = implementation;
}

void Projectile::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    // Only the groups whose bits are set are written, in the order position, goal, lifetime,
    // radius, and processNetEvent reads them back in that order.
    if (event->m_data & NETEVENT_POSITION)
    {
        cv->writeFloat(m_shape.m_center.m_x);
        cv->writeFloat(m_shape.m_center.m_y);
        cv->writeFloat(m_speed.m_x);
        cv->writeFloat(m_speed.m_y);
    }
    if (event->m_data & NETEVENT_GOAL)
        cv->writeInt(m_goalObject);
    if (event->m_data & NETEVENT_LIFETIME)
        cv->writeFloat(m_lifetime);
    if (event->m_data & NETEVENT_RADIUS)
    {
        cv->writeFloat(m_maxRadius);
        cv->writeFloat(m_shape.m_radius);
    }
}

void Projectile::processNetEvent(const NetEvent* event, CharConv* cv)
{
    // Each group is applied once its own reads succeed; at the first failed read the method
    // returns and keeps the groups applied before it.
    if (event->m_data & NETEVENT_POSITION)
    {
        Vector position;
        Vector speed;
        cv->readFloat(position.m_x);
        cv->readFloat(position.m_y);
        cv->readFloat(speed.m_x);
        cv->readFloat(speed.m_y);
        if (cv->failed())
            return;
        setPosition(position.m_x, position.m_y);
        setSpeed(speed, true);
    }
    if (event->m_data & NETEVENT_GOAL)
    {
        int goal = 0;
        cv->readInt(goal);
        if (cv->failed())
            return;
        m_goalObject = goal;
    }
    if (event->m_data & NETEVENT_LIFETIME)
    {
        float lifetime = 0.0f;
        cv->readFloat(lifetime);
        if (cv->failed())
            return;
        m_lifetime = lifetime;
        // A new lifetime starts a fresh run with the timer at 0.
        m_timer = 0.0f;
    }
    if (event->m_data & NETEVENT_RADIUS)
    {
        float maxRadius = 0.0f;
        float radius = 0.0f;
        cv->readFloat(maxRadius);
        cv->readFloat(radius);
        if (cv->failed())
            return;
        m_maxRadius = maxRadius;
        m_shape.m_radius = radius;
    }
}

bool Projectile::update(float time)
{
    // Elapsed times of 0.1 ms or less are ignored, and the loop below also leaves a remainder of
    // that size unspent.
    if (time <= 0.1f)
        return true;
    // A lifetime of zero or less ends the projectile on the first update long enough to count,
    // before any state handler runs.
    if (m_lifetime <= 0.0f && m_state != FINISHED)
    {
        // Without a lifetime there is nothing to wait for: a standing kind strikes once, then all end.
        if (m_state == STABLE)
            doEffect(nullptr);
        finish();
        return true;
    }
    float rest = time;
    while (rest > 0.1f)
    {
        // Each step stops at the end of the lifetime: lifetime 1000, timer 900 and time 250 give a
        // step of 100 that ends the run, leaving 150 for the next pass.
        float step = std::min(rest, m_lifetime - m_timer);
        // Setting the timer to the lifetime exactly makes the handlers' m_timer >= m_lifetime
        // tests hold without float rounding.
        if (step == m_lifetime - m_timer)
            m_timer = m_lifetime;
        else
            m_timer += step;
        rest -= step;
        // A step of zero or less means the run has ended and no handler restarted the timer;
        // update then returns false with time left over.
        if (step <= 0.0f)
            return false;
        switch (m_state)
        {
            case FLYING:
                handleFlying(step);
                break;
            case GROWING:
                handleGrowing(step);
                break;
            case STABLE:
                handleStable(step);
                break;
            case FINISHED:
                // Reached when a handler finished the projectile and also reset the timer, as a
                // non-piercing hit does, so time remains for another pass.
                m_destroyed = true;
                break;
            default:
                break;
        }
    }
    return true;
}

WorldObject* Projectile::getAttacker() const
{
    Region* region = getRegion();
    // The attacker is looked up by id on each call; it is null when there is no region, no damage
    // or attacker id 0.
    if (region == nullptr || m_damage == nullptr || m_damage->m_attacker == 0)
        return nullptr;
    return region->getObject(m_damage->m_attacker);
}

void Projectile::steer(float step, WorldObject* attacker)
{
    Region* region = getRegion();
    const Vector& p = m_shape.m_center;
    Vector v = m_speed;
    Vector aim;
    // A goal object set by id wins; otherwise the nearby hostile creatures are scored.
    WorldObject* goal = m_goalObject != 0 && region != nullptr ? region->getObject(m_goalObject) : nullptr;
    if (goal != nullptr)
    {
        aim = goal->getPosition() - p;
    }
    else
    {
        if (region == nullptr)
            return;
        Shape search = Shape::circle(p, 5.0f);
        WorldObjectList found;
        region->getObjectsInShape(&search, &found, m_layer, WorldObject::GROUP_CREATURE, attacker);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [this](WorldObject* object)
                                   { return relation(m_fraction, object) != Fraction::HOSTILE; }),
                    found.end());
        if (found.empty())
            return;
        Vector u = v;
        u.normalize();
        // Only a score under 75 can be chosen.
        float best = 5.0f * 5.0f * 3.0f;
        for (WorldObject* object : found)
        {
            Vector d = object->getPosition() - p;
            Vector dn = d;
            dn.normalize();
            // Lower is better: the squared distance minus four times the cosine between the
            // direction to the creature and the heading, so near creatures ahead win; one 3 units
            // ahead scores 9 - 4 = 5, one 2 units behind 4 + 4 = 8.
            float score = d * d - 4.0f * (dn * u);
            if (score < best)
            {
                best = score;
                aim = d;
            }
        }
    }
    float s = v.getLength();
    Vector a = aim;
    a.normalize();
    a *= s;
    // The blend weight grows with the step: 50 ms gives 0.3, so the new heading is 70% old and 30%
    // aim; steps of about 167 ms or more turn straight to the aim.
    float f = std::min(step * 0.3f / 50.0f, 1.0f);
    v = v * (1.0f - f) + a * f;
    // Scaling back to the old length s turns the projectile without changing its speed.
    v.normalize();
    v *= s;
    World* world = World::getWorld();
    // Position updates are queued only on ticks where the 200 ms timer fires, not on every
    // steering step.
    if (world != nullptr && world->getTimerTick(World::TIMER_200MS))
        addToNetEventMask(NETEVENT_POSITION);
    setSpeed(v, false);
}

bool Projectile::bounce(const Vector& from)
{
    // Picks the hostile creature not yet hit that is nearest to from, at a squared distance under
    // 25, among those in a 5-unit circle around the centre, ignoring the attacker; it searches the
    // air layer whatever the projectile's own layer.
    Region* region = getRegion();
    float s = m_speed.getLength();
    WorldObject* aim = nullptr;
    if (region != nullptr)
    {
        Shape search = Shape::circle(m_shape.m_center, 5.0f);
        WorldObjectList found;
        region->getObjectsInShape(&search, &found, LAYER_AIR, WorldObject::GROUP_CREATURE, getAttacker());
        float best = 25.0f;
        for (WorldObject* object : found)
        {
            if (m_hitObjects.count(object->getId()) != 0 || relation(m_fraction, object) != Fraction::HOSTILE)
                continue;
            Vector d = object->getPosition() - from;
            float distance = d * d;
            if (distance < best)
            {
                best = distance;
                aim = object;
            }
        }
    }
    if (aim == nullptr)
        return false;
    Vector v = aim->getPosition() - from;
    v.normalize();
    // The speed keeps its length and only points at the new target.
    setSpeed(v * s, true);
    // The new flight gets a full lifetime.
    m_timer = 0.0f;
    // Each bounce of a BOUNCING projectile scales the damage multipliers by 0.7, so two bounces
    // leave 0.49; a bounce won by chance alone leaves them unchanged.
    if (isServer() && (m_flags & BOUNCING) && m_damage != nullptr)
    {
        for (float& multiplier : m_damage->m_multiplier)
            multiplier *= 0.7f;
    }
    return true;
}

void Projectile::handleFlying(float step)
{
    Region* region = getRegion();
    WorldObject* attacker = getAttacker();
    // Steering comes first, so the path below uses the new speed.
    if (m_implementation == "fly_guided")
        steer(step, attacker);

    Vector p = m_shape.m_center;
    // True when this step used up the lifetime.
    bool finishing = m_timer >= m_lifetime;
    Vector q = p + m_speed * step;

    WorldObject* hit = nullptr;
    if (region != nullptr)
    {
        WorldObjectList found;
        // First the creatures and fixed objects on the path from p to q; if there are none, the
        // creatures already overlapping the circle.
        region->getObjectsOnLine(Line(p, q), &found, m_layer, WorldObject::GROUP_CREATURE | WorldObject::GROUP_FIXED,
                                 attacker);
        if (found.empty())
            region->getObjectsInShape(&m_shape, &found, m_layer, WorldObject::GROUP_CREATURE, attacker);
        // The first object that is not allied and not yet hit is taken; unlike the other checks,
        // this one compares fractions directly.
        for (WorldObject* object : found)
        {
            World* world = World::getWorld();
            bool allied = world != nullptr && world->getRelation(m_fraction, object->getFraction()) == Fraction::ALLIED;
            if (!allied && m_hitObjects.count(object->getId()) == 0)
            {
                hit = object;
                break;
            }
        }
    }

    bool finished = false;
    if (hit != nullptr)
    {
        int hitId = hit->getId();
        bool creature = hit->isCreature();
        // The effect is applied only on the server, but every side records the hit.
        if (isServer())
            doEffect(hit);
        m_hitObjects.insert(hitId);
        // Without PIERCING a hit ends the flight.
        if (!(m_flags & PIERCING))
        {
            m_timer = 0.0f;
            finishing = true;
        }
        bool bouncing = (m_flags & BOUNCING) != 0;
        // PROB_BOUNCING adds a server-side chance of bouncing; the other uses of Random::rand here
        // divide it by 32768, which makes this about one in two.
        if ((m_flags & PROB_BOUNCING) && isServer() && Random::rand() < 16383.5f)
        {
            LOG_DEBUG("prob bounce");
            bouncing = true;
        }
        // Only creatures are bounced off; a fixed object stops a non-piercing projectile.
        if (creature && bouncing)
        {
            setState(FLYING, true);
            // A successful bounce keeps the projectile flying even after a non-piercing hit; with
            // no new target it finishes.
            finishing = !bounce(q);
            // Each bounce uses one count: a counter of 3 allows three bounces, and the third ends
            // the projectile.
            --m_counter;
            if (m_counter <= 0)
            {
                finish();
                finished = true;
            }
        }
    }
    // finished prevents a second finish call, which would create follow-ups again.
    if (finishing && !finished)
        finish();
    // The projectile moves to the step's end even when it has finished.
    setPosition(q.m_x, q.m_y);
}

void Projectile::handleGrowing(float step)
{
    // Growth is linear and reaches the target at the end of the lifetime: target 4, lifetime 1000
    // and a 250 ms step add 1.
    m_shape.m_radius += m_maxRadius * step / m_lifetime;
    Region* region = getRegion();
    if (isServer() && region != nullptr)
    {
        WorldObjectList found;
        region->getObjectsInShape(&m_shape, &found, m_layer, WorldObject::GROUP_CREATURE);
        for (WorldObject* object : found)
        {
            // Each hostile creature is struck once, as the circle reaches it.
            if (relation(m_fraction, object) != Fraction::HOSTILE || m_hitObjects.count(object->getId()) != 0)
                continue;
            m_hitObjects.insert(object->getId());
            doEffect(object);
        }
    }
    if (m_timer >= m_lifetime)
        finish();
}

void Projectile::handleStable(float step)
{
    // Fires when this step crosses the critPercent share of the run: with lifetime 1000 and
    // critPercent 0.5, a step from 400 to 600 ms gives 0.4 < 0.5 ≤ 0.6.
    if ((m_timer - step) / m_lifetime < m_critPercent && m_critPercent <= m_timer / m_lifetime)
        doEffect(nullptr);
    // At the end of a run the server uses one count and restarts the timer, or finishes the
    // projectile when no count is left.
    if (m_timer >= m_lifetime && isServer())
    {
        --m_counter;
        if (m_counter > 0)
            m_timer = 0.0f;
        else
            finish();
    }
}

Projectile* Projectile::createFollowUp(const std::string& subtype, const Vector& position, bool withSpeed)
{
    Region* region = getRegion();
    if (region == nullptr)
        return nullptr;
    // Id 0 gives the new projectile a fresh id.
    Projectile* projectile = ObjectFactory::createProjectile(subtype, 0);
    if (projectile == nullptr)
        return nullptr;
    // setDamage copies the damage and takes the attacker's fraction from it; without damage the
    // fraction is copied directly.
    projectile->setDamage(m_damage.get());
    if (m_damage == nullptr)
        projectile->m_fraction = m_fraction;
    if (withSpeed)
        projectile->setSpeed(m_speed, true);
    // When the region refuses it, the new projectile is deleted here and null is returned.
    if (!region->insertProjectile(projectile, position.m_x, position.m_y))
    {
        delete projectile;
        return nullptr;
    }
    return projectile;
}

void Projectile::finish()
{
    // The state changes on every side; follow-ups are made only on the server and only for a
    // registered kind.
    setState(FINISHED, true);
    const ProjectileData* data = ObjectFactory::getProjectileData(m_subtype);
    if (data == nullptr || !isServer())
        return;
    // EXPLODES takes precedence: one projectile of the follow-up type appears at the centre with
    // this speed and inherits MULTI_EXPLODES, and no fragments are made here.
    if (m_flags & EXPLODES)
    {
        Projectile* next = createFollowUp(data->m_newProjectileType, m_shape.m_center, true);
        if (next != nullptr && (m_flags & MULTI_EXPLODES))
            next->m_flags |= MULTI_EXPLODES;
        return;
    }
    if (!(m_flags & MULTI_EXPLODES))
        return;

    // Fragment offsets are the heading scaled to the radius and turned by 45, 135, 225 and 315
    // degrees (0.785 rad plus steps of 1.571): radius 2 places them 2 units out on the four
    // diagonals.
    Vector d = m_speed;
    d.normalize();
    d *= m_shape.m_radius;
    // Fragments carry half the multipliers; without damage this copy stays unused.
    Damage halved;
    if (m_damage != nullptr)
    {
        halved = *m_damage;
        for (float& multiplier : halved.m_multiplier)
            multiplier *= 0.5f;
    }
    float angle = 0.7853975f;
    for (int i = 0; i < 4; ++i, angle += 1.570795f)
    {
        Vector offset = d;
        offset.rotate(angle);
        Vector position = m_shape.m_center + offset;
        // Fragments are of this projectile's own kind and start without speed.
        Projectile* fragment = createFollowUp(m_subtype, position, false);
        if (fragment == nullptr)
            continue;
        // Replaces the full copy that createFollowUp gave with the halved one.
        fragment->setDamage(m_damage != nullptr ? &halved : nullptr);
        // m_maxRadius is the growth target of growing kinds.
        fragment->m_maxRadius = 1.0f;
        // A fragment never breaks up again.
        fragment->m_flags &= static_cast<unsigned char>(~MULTI_EXPLODES);
    }
}

void Projectile::doEffect(WorldObject* target)
{
    const ProjectileData* data = ObjectFactory::getProjectileData(m_subtype);
    Region* region = getRegion();
    // Runs only on the server, for a registered kind, in a region; isServer also means
    // World::getWorld is not null below.
    if (!isServer() || data == nullptr || region == nullptr)
        return;
    World* world = World::getWorld();

    // Each hit works on its own copy: the target may change what it is given.
    auto strike = [this](WorldObject* object)
    {
        if (m_damage == nullptr)
            return;
        Damage damage = *m_damage;
        object->takeDamage(&damage);
    };

    for (const std::string& effect : data->m_effects)
    {
        // Strikes the given target or, for null, the first creature in the shape that is not
        // allied; a target that is not a creature gets nothing.
        if (effect == "dmg_at_target")
        {
            WorldObject* object = target;
            if (object == nullptr)
            {
                WorldObjectList found;
                region->getObjectsInShape(&m_shape, &found, m_layer, WorldObject::GROUP_CREATURE);
                for (WorldObject* candidate : found)
                {
                    if (world->getRelation(m_fraction, candidate->getFraction()) != Fraction::ALLIED)
                    {
                        object = candidate;
                        break;
                    }
                }
            }
            if (object != nullptr && object->isCreature())
                strike(object);
        }
        else if (effect == "dmg_at_enemies_in_radius")
        {
            // Strikes every creature overlapping the shape, with no relation check.
            WorldObjectList found;
            region->getObjectsInShape(&m_shape, &found, m_layer, WorldObject::GROUP_CREATURE);
            std::vector<int> ids;
            for (WorldObject* object : found)
                ids.push_back(object->getId());
            // A hit may change the region: look each one up again.
            for (int id : ids)
            {
                WorldObject* object = region->getObject(id);
                if (object != nullptr)
                    strike(object);
            }
        }
        else if (effect == "create_projectile")
        {
            // Creates a follow-up of the kind's new type at the centre, with this speed.
            createFollowUp(data->m_newProjectileType, m_shape.m_center, true);
        }
        else if (effect == "thunderstorm")
        {
            // Up to three random points in the circle are tried; the first point with a hostile
            // creature within 2 units gets a follow-up at that creature's position, without speed.
            float r = m_shape.m_radius;
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                Vector offset;
                do
                {
                    // A roll from 0 to 32767 maps onto (-r, r]; points of the square that lie
                    // outside the circle are drawn again, so the offset is uniform in the disc.
                    offset.m_x = (1.0f - 2.0f * Random::rand() / 32768.0f) * r;
                    offset.m_y = (1.0f - 2.0f * Random::rand() / 32768.0f) * r;
                } while (offset.getLength() > r);
                Shape search = Shape::circle(m_shape.m_center + offset, 2.0f);
                WorldObjectList found;
                region->getObjectsInShape(&search, &found, m_layer, WorldObject::GROUP_CREATURE);
                auto hostile = std::find_if(found.begin(), found.end(),
                                            [this](WorldObject* object)
                                            { return relation(m_fraction, object) == Fraction::HOSTILE; });
                if (hostile != found.end())
                {
                    createFollowUp(data->m_newProjectileType, (*hostile)->getPosition(), false);
                    break;
                }
            }
        }
    }

    // -2 marks a kind with no script; otherwise the script sees the region, no trigger, the
    // damage, and the globals projectile_position, target (the goal object's id) and
    // projectile_speed.
    if (data->m_effectCode != -2)
    {
        EventSystem::ScriptRun run;
        lua_State* L = EventSystem::getLuaState();
        EventSystem::setRegion(region);
        EventSystem::setTrigger(nullptr);
        EventSystem::setDamage(m_damage.get());
        if (L != nullptr)
        {
            EventSystem::pushVector(L, m_shape.m_center);
            lua_setglobal(L, "projectile_position");
            lua_pushnumber(L, m_goalObject);
            lua_setglobal(L, "target");
            EventSystem::pushVector(L, m_speed);
            lua_setglobal(L, "projectile_speed");
        }
        EventSystem::executeCodeReference(data->m_effectCode);
        // Clearing the damage afterwards leaves the event system no pointer into this projectile's
        // damage.
        EventSystem::setDamage(nullptr);
    }
}

void Projectile::setRadius(float radius)
{
    // Growing kinds take the radius as their growth target, and all others as their shape's
    // current radius.
    if (m_implementation == "grow" || m_implementation == "grow_effect_at_each")
        m_maxRadius = radius;
    else
        m_shape.m_radius = radius;
}
