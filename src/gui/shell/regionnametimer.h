#ifndef VELMORA_REGIONNAMETIMER_H
#define VELMORA_REGIONNAMETIMER_H

/// When the name of the local player's region shows: from 500 to 3000 ms after the
/// player entered the region (or became another player), never while the minimap is
/// shown.
class RegionNameTimer
{
public:
    static constexpr float SHOW_FROM_MS = 500.0f;
    static constexpr float SHOW_UNTIL_MS = 3000.0f;

    /// Once per frame with the local player, its region and the frame time. True when
    /// the region changed: a track of the new region is to be chosen.
    bool update(int playerId, int regionId, float ms);
    bool isShown(bool minimapShown) const;
    float getElapsed() const { return m_elapsed; }

private:
    int m_playerId = 0;
    int m_regionId = -1;
    float m_elapsed = 0.0f;
};

#endif
