#ifndef VELMORA_SPAWNPOINT_H
#define VELMORA_SPAWNPOINT_H

#include "worldobject.h"

/// An invisible marker that creates a monster group when a player first comes within 40 units.
class Spawnpoint : public WorldObject
{
public:
    Spawnpoint(const std::string& monsterGroup, int id);

    bool update(float time) override;
    bool init() override;

    const std::string& getMonsterGroup() const { return m_monsterGroup; }
    float getTimer() const { return m_timer; }

private:
    std::string m_monsterGroup;
    float m_timer = 0.0f;
    /// Added to the timer after each creation: large enough that it happens once.
    float m_respawnTime = 1.0e20f;
};

#endif
