#ifndef VELMORA_REGIONLOCATION_H
#define VELMORA_REGIONLOCATION_H

#include <string>

/// A place to travel to: region name and location name.
struct RegionLocation
{
    std::string m_region;
    std::string m_location;
};

#endif
