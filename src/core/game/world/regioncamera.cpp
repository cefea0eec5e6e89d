/*
 * Moves a region's camera through a queue of goal places and copies its state to and from a
 * CharConv stream. addPosition queues a goal with the milliseconds left to reach it. update eases
 * the current distance, angles and position towards the front goal, pops the goal on arrival and
 * raises triggers through the region. fromString replaces the whole state with a received one.
 * announce queues a CAMERA net event when a new goal becomes the front one, but only on the
 * server.
 */
#include "regioncamera.h"

#include "charconv.h"
#include "netevent.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

namespace
{
// Five floats in the order readPlace reads them back: distance, phi, theta, then x and y.
void writePlace(CharConv* cv, float distance, float phi, float theta, const Vector& position)
{
    cv->writeFloat(distance);
    cv->writeFloat(phi);
    cv->writeFloat(theta);
    cv->writeFloat(position.m_x);
    cv->writeFloat(position.m_y);
}

void readPlace(CharConv* cv, float& distance, float& phi, float& theta, Vector& position)
{
    cv->readFloat(distance);
    cv->readFloat(phi);
    cv->readFloat(theta);
    cv->readFloat(position.m_x);
    cv->readFloat(position.m_y);
}
} // namespace

void RegionCamera::announce()
{
    World* world = World::getWorld();
    if (m_region != nullptr && world != nullptr && world->isServer())
        m_region->insertNetEvent(NetEvent(NetEvent::CAMERA, 0, m_region->getId()));
}

void RegionCamera::takeValues(const Position& position)
{
    m_distance = position.m_distance;
    m_theta = position.m_theta;
    m_phi = position.m_phi;
    m_position = position.m_position;
}

void RegionCamera::addPosition(const Position& position, float time)
{
    // Only when the queue is empty does the new goal become the front one, so only then are
    // clients told.
    if (m_positions.empty())
        announce();
    m_positions.push_back(position);
    m_positions.back().m_time = time;
}

void RegionCamera::update(float time)
{
    if (m_positions.empty())
        return;
    Position& goal = m_positions.front();
    if (time < goal.m_time)
    {
        // Turn the short way round.
        if (m_phi - goal.m_phi > 180.0f)
            m_phi -= 360.0f;
        if (m_phi - goal.m_phi < -180.0f)
            m_phi += 360.0f;
        // Each step covers the fraction time/remaining of what is left, which keeps the motion
        // linear: with 100 ms left and steps of 25, a distance going from 0 to 8 reads 2, then 4.
        float f = time / goal.m_time;
        m_distance = f * goal.m_distance + (1.0f - f) * m_distance;
        m_phi = f * goal.m_phi + (1.0f - f) * m_phi;
        m_theta = f * goal.m_theta + (1.0f - f) * m_theta;
        m_position = goal.m_position * f + m_position * (1.0f - f);
        goal.m_time -= time;
        return;
    }

    // A goal queued with 0 ms is a jump rather than a move, so it raises no camera_move_complete.
    bool moved = goal.m_time != 0.0f;
    takeValues(goal);
    m_positions.pop_front();
    if (m_region == nullptr)
        return;
    if (moved)
        m_region->insertTrigger(new Trigger("camera_move_complete"));
    if (!m_positions.empty())
        announce();
    else
        m_region->insertTrigger(new Trigger("all_camera_moves_complete"));
}

void RegionCamera::toString(CharConv* cv) const
{
    writePlace(cv, m_distance, m_phi, m_theta, m_position);
    if (m_positions.empty())
    {
        cv->writeChar('0');
        return;
    }
    cv->writeChar('1');
    // Only the front goal and its remaining time are written; goals queued behind it are not.
    const Position& goal = m_positions.front();
    writePlace(cv, goal.m_distance, goal.m_phi, goal.m_theta, goal.m_position);
    cv->writeFloat(goal.m_time);
}

void RegionCamera::fromString(CharConv* cv)
{
    Position current;
    char more = '0';
    readPlace(cv, current.m_distance, current.m_phi, current.m_theta, current.m_position);
    cv->readChar(more);
    if (cv->failed())
        return;
    takeValues(current);
    // The record is the whole camera as the sender has it: the goal it sends replaces ours.
    m_positions.clear();
    if (more != '1')
        return;
    Position goal;
    readPlace(cv, goal.m_distance, goal.m_phi, goal.m_theta, goal.m_position);
    cv->readFloat(goal.m_time);
    if (cv->failed())
        return;
    // The delay is in whole seconds.
    float time = goal.m_time - cv->getDelay() * 1000.0f;
    if (time > 0.0f)
        addPosition(goal, time);
    else
        takeValues(goal);
}
