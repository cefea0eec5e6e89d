/*
 * Spawnpoint checks each update for players of its region within 40 units of its centre. The first
 * time one is found while the timer is not positive, it asks the region to create its monster
 * group there. The timer then gets the huge respawn time added, so in practice the group is
 * created once.
 */
#include "spawnpoint.h"

#include "region.h"

Spawnpoint::Spawnpoint(const std::string& monsterGroup, int id) : WorldObject(id), m_monsterGroup(monsterGroup)
{
    Spawnpoint::init();
}

bool Spawnpoint::init()
{
    m_type = "FIXED_OBJECT";
    m_subtype = "spawnpoint";
    m_layer = LAYER_SPAWNPOINT;
    m_state = STATE_ACTIVE;
    m_timer = 0.0f;
    return true;
}

bool Spawnpoint::update(float time)
{
    Region* region = getRegion();
    if (region == nullptr)
        return true;
    Shape reach = Shape::circle(m_shape.m_center, 40.0f);
    WorldObjectList players;
    region->getObjectsInShape(&reach, &players, 15, GROUP_PLAYER);
    m_timer -= time;
    if (!players.empty() && m_timer <= 0.0f)
    {
        region->createMonsterGroup(m_monsterGroup, m_shape.m_center.m_x, m_shape.m_center.m_y, 3.0f);
        // The interval is added rather than assigned, so time already overdue counts against the
        // next wait.
        m_timer += m_respawnTime;
    }
    return true;
}
