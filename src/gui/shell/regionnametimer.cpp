/*
 * Times the display of the region name and restarts when the local player's region, or the player
 * itself, changes.
 */
#include "regionnametimer.h"

bool RegionNameTimer::update(int playerId, int regionId, float ms)
{
    m_elapsed += ms;
    const bool playerChanged = playerId != m_playerId;
    m_playerId = playerId;
    // A region change returns true; a player change only restarts the timer.
    if (regionId != m_regionId)
    {
        m_regionId = regionId;
        m_elapsed = 0.0f;
        return true;
    }
    if (playerChanged)
        m_elapsed = 0.0f;
    return false;
}

bool RegionNameTimer::isShown(bool minimapShown) const
{
    return m_elapsed > SHOW_FROM_MS && m_elapsed < SHOW_UNTIL_MS && !minimapShown;
}
