#ifndef VELMORA_REGIONDATA_H
#define VELMORA_REGIONDATA_H

#include "region.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Event;

/// One region as the world files describe it: size, how the map generator
/// builds it, its exits, object and spawn groups, environments, events,
/// lights and music.
class RegionData
{
public:
    /// One entry of the object groups placed by the map generator.
    struct ObjectGroupEntry
    {
        std::string m_groupName;
        int m_number = 0;
        float m_probability = 0.0f;
        bool m_decoration = false;
    };

    /// An object group placed under a name of its own.
    struct NamedObjectGroup
    {
        std::string m_groupName;
        /// The name under which the placed group's locations and areas are known.
        std::string m_name;
        /// Radians.
        float m_angle = 0.0f;
    };

    RegionData();
    ~RegionData();

    RegionData(const RegionData&) = delete;
    RegionData& operator=(const RegionData&) = delete;

    /// Inserts the entry under its priority.
    void addObjectGroup(const std::string& groupName, int priority, int number, float probability, bool decoration);
    /// Inserts the entry under its priority.
    void addNamedObjectGroup(const std::string& groupName, const std::string& name, float angle, int priority);
    /// Takes over the event.
    void addEvent(const std::string& trigger, Event* event);

    short m_id = -1;
    std::string m_name;
    short m_dimx = 0;
    short m_dimy = 0;
    float m_areaPercent = 0.0f;
    float m_complexity = 0.0f;
    int m_granularity = 0;
    /// West, east, north, south.
    bool m_exitDirections[4] = {false, false, false, false};
    std::list<RegionExit> m_exits;
    std::multimap<int, ObjectGroupEntry> m_objectGroups;
    /// By priority; equal priorities in the order they were added.
    std::multimap<int, NamedObjectGroup> m_namedObjectGroups;
    /// Height threshold and environment name.
    std::list<std::pair<float, std::string>> m_environments;
    /// Monster group name and number.
    std::list<std::pair<std::string, int>> m_spawnGroups;
    std::string m_reviveLocation;
    std::multimap<std::string, std::unique_ptr<Event>> m_events;
    std::string m_ground;
    std::string m_regionTemplate;
    float m_ambientLight[3] = {0.2f, 0.2f, 0.2f};
    float m_heroLight[3] = {1.0f, 1.0f, 1.0f};
    float m_directionalLight[3] = {0.3f, 0.3f, 0.3f};
    bool m_waypoint = false;
    std::list<std::string> m_music;
};

#endif
