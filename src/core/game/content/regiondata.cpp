/*
 * Builds the priority-keyed object-group maps and the trigger-keyed event map of a RegionData;
 * being multimaps, they keep every entry, with equal keys in the order they were added.
 */
#include "regiondata.h"

#include "event.h"

RegionData::RegionData() = default;

// Defined here, where event.h makes Event a complete type, so the unique_ptr<Event> entries of
// m_events can be destroyed.
RegionData::~RegionData() = default;

void RegionData::addObjectGroup(const std::string& groupName, int priority, int number, float probability,
                                bool decoration)
{
    ObjectGroupEntry entry;
    entry.m_groupName = groupName;
    entry.m_number = number;
    entry.m_probability = probability;
    entry.m_decoration = decoration;
    m_objectGroups.insert(std::make_pair(priority, entry));
}

void RegionData::addNamedObjectGroup(const std::string& groupName, const std::string& name, float angle, int priority)
{
    NamedObjectGroup entry;
    entry.m_groupName = groupName;
    entry.m_name = name;
    entry.m_angle = angle;
    m_namedObjectGroups.insert(std::make_pair(priority, entry));
}

void RegionData::addEvent(const std::string& trigger, Event* event)
{
    m_events.insert(std::make_pair(trigger, std::unique_ptr<Event>(event)));
}
