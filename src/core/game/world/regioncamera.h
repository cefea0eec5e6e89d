#ifndef VELMORA_REGIONCAMERA_H
#define VELMORA_REGIONCAMERA_H

#include "geometry.h"

#include <list>

class CharConv;
class Region;

/// The cutscene camera of a region and the positions it travels to in turn.
/// Everything starts at 0 because snapshots send it as it is.
class RegionCamera
{
public:
    /// One place of the camera and how many milliseconds are left to reach it.
    struct Position
    {
        float m_distance = 0.0f;
        float m_theta = 0.0f;
        float m_phi = 0.0f;
        Vector m_position;
        float m_time = 0.0f;
    };

    explicit RegionCamera(Region* region) : m_region(region) {}

    /// Queues a position to reach in time milliseconds.
    void addPosition(const Position& position, float time);
    /// Moves towards the first queued position; raises "camera_move_complete"
    /// and "all_camera_moves_complete" as positions are reached.
    void update(float time);
    void toString(CharConv* cv) const;
    void fromString(CharConv* cv);

    const std::list<Position>& getPositions() const { return m_positions; }

    float m_distance = 0.0f;
    float m_theta = 0.0f;
    float m_phi = 0.0f;
    Vector m_position;

private:
    /// Tells the clients the camera has a new goal (server only).
    void announce();
    void takeValues(const Position& position);

    Region* m_region;
    std::list<Position> m_positions;
};

#endif
