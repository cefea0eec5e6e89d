/*
 * Waypoint is a fixed 2.4 by 2.2 rectangle whose active flag records that a player has reached it.
 * The flag is saved and sent to clients through NETEVENT_ACTIVE. On the server, update checks
 * every player of its region, and each one within 10 units activates the waypoint and has the
 * region id added to its waypoints. Using it puts a player into travel selection. On a client, or
 * with no region, both update and reactOnUse do nothing.
 */
#include "waypoint.h"

#include "region.h"
#include "world.h"

namespace
{
bool isServer()
{
    World* world = World::getWorld();
    // With no world, the code counts as not running on the server.
    return world != nullptr && world->isServer();
}
} // namespace

Waypoint::Waypoint(int id) : FixedObject(id)
{
    Waypoint::init();
}

bool Waypoint::init()
{
    FixedObject::init();
    m_shape.m_type = Shape::RECT;
    m_shape.m_extent = Vector(2.4f, 2.2f);
    m_layer = LAYER_NORMAL;
    m_state = STATE_ACTIVE;
    m_subtype = "waypoint";
    m_interactionFlags = EXACT_PICKING | USABLE;
    m_active = false;
    return true;
}

void Waypoint::toString(CharConv* cv) const
{
    writeRecordWith(cv, m_active);
}

void Waypoint::fromString(CharConv* cv)
{
    readRecordWith(cv, m_active);
}

void Waypoint::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    writeNetEventWith(event, cv, NETEVENT_ACTIVE, m_active);
}

void Waypoint::processNetEvent(const NetEvent* event, CharConv* cv)
{
    processNetEventWith(event, cv, NETEVENT_ACTIVE, m_active);
}

bool Waypoint::update(float /*time*/)
{
    Region* region = getRegion();
    if (!isServer() || region == nullptr)
        return true;
    Shape reach = Shape::circle(m_shape.m_center, 10.0f);
    for (const auto& entry : region->getPlayers())
    {
        WorldObject* player = entry.second;
        if (!player->getShape()->intersects(reach))
            continue;
        // The net-event bit is set only on the first activation, so the change is sent once.
        if (!m_active)
            addToNetEventMask(NETEVENT_ACTIVE);
        m_active = true;
        // Called on every frame a player stays within reach, not just on arrival.
        player->addWaypoint(region->getId(), true);
    }
    return true;
}

void Waypoint::getFlags(std::set<std::string>& flags) const
{
    // Replaces the caller's set with the object's flags rather than adding to it.
    flags = m_flags;
    if (m_active)
        flags.insert("active");
}

bool Waypoint::reactOnUse(int userId)
{
    Region* region = getRegion();
    if (!isServer() || region == nullptr)
        return true;
    // Only players use objects, and a user stands in the waypoint's region.
    WorldObject* user = region->getObject(userId);
    // Only a user found in this region whose kind is player starts choosing a destination.
    if (user != nullptr && user->getTypeKind() == ObjectTypeName::KIND_PLAYER)
        user->setUsingWaypoint(true);
    return true;
}
