#ifndef VELMORA_MAPGENERATOR_H
#define VELMORA_MAPGENERATOR_H

#include "basemap.h"
#include "geometry.h"
#include "matrix2d.h"

#include <string>
#include <vector>

class Region;
class RegionData;

/// What a generation did beyond the region itself, for tools and tests.
struct MapReport
{
    /// One call of Region::createObjectGroup.
    struct Group
    {
        std::string m_name;
        Vector m_position;
        float m_angle = 0.0f;
        /// The name the placed group is known by; empty for most.
        std::string m_groupName;
    };

    /// The base map of the last attempt as it stood at the end.
    BaseMap m_baseMap = BaseMap(0, 0);
    /// The groups of the last attempt, in the order they were placed.
    std::vector<Group> m_groups;
    int m_attempts = 0;
};

/// Builds a region from its region data: the same data, region id and world
/// seed give the same region. Holds no state between calls.
class MapGenerator
{
public:
    /// The direction steps on the base map, in the order west, east, north, south.
    static const int DIRECTION_STEPS[4][2];
    static const char* const DIRECTION_NAMES[4];

    /// A new region owned by the caller, generated with the World's seed
    /// (0 without a World); null when the data is unusable or ten attempts failed.
    static Region* createRegion(const RegionData& data, MapReport* report = nullptr);
    static Region* createRegionFromSeed(const RegionData& data, int worldSeed, MapReport* report = nullptr);

    /// False, with an Error naming the region, for data no region can be generated from.
    static bool checkRegionData(const RegionData& data);

    /// Takes the heap a generation of the region needs from the system now (reserveHeap), so
    /// that the first one does not take its pages one fault at a time: the data loading calls it
    /// for every region.
    static void prepareHeap(const RegionData& data);

    /// Adds value noise of octaves from the start size down to 1 to the grid
    /// (rows along x), then normalises it to [0, 1]; with the ramp the outer
    /// cells rise to 1 over up to five cells.
    static void createFractalNoise(Matrix2d<float>& grid, int startSize, float persistence, bool edgeRamp);

    /// Grows the walkable area from the lowest noise until it holds the
    /// data's share of the map, then surrounds it with border cells.
    static void createBaseMap(BaseMap& baseMap, const RegionData& data);
    /// The growth and the border rings of createBaseMap over a noise grid of the base map's size.
    static void fillBaseMap(BaseMap& baseMap, const Matrix2d<float>& noise, float areaPercent);

    // The placement steps of a generated region, in their order.
    /// Named groups, the waypoint group and random groups; false when a named group or the waypoint group finds no
    /// place.
    static bool insertGroupTemplates(BaseMap& baseMap, Region& region, const RegionData& data,
                                     MapReport* report = nullptr);
    /// Openings of the open sides and a wall group on every closed border cell.
    static void createBorder(BaseMap& baseMap, Region& region, const RegionData& data, MapReport* report = nullptr);
    /// The exits of the data and the waypoint; the base map is null for a region made from a template.
    static void createExits(BaseMap* baseMap, Region& region, const RegionData& data);
    static void createSpawnpoints(BaseMap& baseMap, Region& region, const RegionData& data);

    /// Free base-map cells under the placed shape's box become reserved.
    static void reserveShapeArea(BaseMap& baseMap, const Shape& shape);

    /// The wall group template and its angle for a border cell with the
    /// inside sides (bits: west, east, north, south neighbour) and the small
    /// inside corners (bits: north-west, south-west, south-east, north-east).
    static void getBorderGroup(int sides, int corners, std::string& name, float& angle);
};

#endif
