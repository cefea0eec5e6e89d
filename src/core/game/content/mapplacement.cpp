// MapGenerator: the placement steps: object groups, border walls, exits and spawn points.

#include "mapgenerator.h"

#include "logger.h"
#include "objectfactory.h"
#include "random.h"
#include "region.h"
#include "regiondata.h"
#include "spawnpoint.h"
#include "templatemap.h"
#include "waypoint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
/// Keeps the objects in the state they were created in.
const int STATE_KEEP = 30;

/// Creates the group in the region and notes it in the report.
void placeGroup(Region& region, MapReport* report, const std::string& name, const Vector& position, float angle,
                const std::string& groupName)
{
    // Every placed group passes through here, so the report lists the groups in placement order.
    region.createObjectGroup(name, position.m_x, position.m_y, angle, groupName, STATE_KEEP);
    if (report != nullptr)
        report->m_groups.push_back(MapReport::Group{name, position, angle, groupName});
}

/// The footprint of a registered group or group template; false, with an Error, for an unknown name.
bool lookUpShape(const std::string& name, Shape& shape)
{
    shape = ObjectFactory::getObjectGroupShape(name);
    // A negative centre x marks a name the factory does not know.
    if (shape.m_center.m_x >= 0)
        return true;
    LOG_ERROR("unknown object group %s", name.c_str());
    return false;
}

/// The centre of a base-map cell in world units.
Vector cellCentre(int i, int j)
{
    // Base-map cells are 8 world units wide: cell (2, 3) has its centre at (20, 28).
    return Vector(8.0f * i + 4.0f, 8.0f * j + 4.0f);
}

/// Reserves the free cells of the four by four block around the position's cell.
void reserveAround(BaseMap& baseMap, const Vector& position)
{
    // Truncation gives the cell, and the block runs from two cells before it to one after, clipped
    // to the map: position (20, 28) is cell (2, 3) and reserves i 0 to 3, j 1 to 4.
    int x = static_cast<int>(position.m_x * 0.125f);
    int y = static_cast<int>(position.m_y * 0.125f);
    for (int i = std::max(x - 2, 0); i < std::min(x + 2, baseMap.getXDim()); ++i)
    {
        for (int j = std::max(y - 2, 0); j < std::min(y + 2, baseMap.getYDim()); ++j)
        {
            if (baseMap(i, j) == basemap::FREE)
                baseMap(i, j) = basemap::RESERVED;
        }
    }
}

/// A quarter turn count in radians.
float quarterTurns(int turns)
{
    // Two turns give about 3.14159 radians.
    return static_cast<float>(turns * 3.14159 * 0.5);
}

// Indexed by SIDE_GROUP; the '$' names are looked up as group templates.
const char* const BORDER_GROUPS[6] = {"$border(side)",      "$border(corner)", "$border(twoside)",
                                      "$border(twocorner)", "$border(filled)", "$border(single_block)"};
const char* const BORDER_SUFFIXES[6] = {
    "", "(one_smallcorner)", "(two_smallcorner)", "(diag_smallcorner)", "(three_smallcorner)", "(four_smallcorner)"};
/// By the inside sides: group index and quarter turns.
const int SIDE_GROUP[16] = {4, 0, 0, 2, 0, 1, 1, 3, 0, 1, 1, 3, 2, 3, 3, 5};
// The side bits are west 8, east 4, north 2, south 1: only west inside (8) gives the side group at
// one quarter turn, west and north (10) the corner group at two, all four (15) the single block,
// none (0) the filled group.
const int SIDE_TURNS[16] = {0, 0, 2, 0, 3, 0, 3, 0, 1, 1, 2, 2, 1, 1, 3, 0};
/// By the small inside corners: suffix index and quarter turns.
const int CORNER_SUFFIX[16] = {0, 1, 1, 2, 1, 3, 2, 4, 1, 2, 3, 4, 2, 4, 4, 5};
// The corner bits are north-west 8, south-west 4, south-east 2, north-east 1, in the diagonal
// order createBorder uses.
const int CORNER_TURNS[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 3, 3, 3, 2, 2, 1, 0};
} // namespace

void MapGenerator::reserveShapeArea(BaseMap& baseMap, const Shape& shape)
{
    Vector extent = shape.getAxisExtent();
    // The box is truncated at the low end and rounded up at the high end, so partly covered cells
    // count: centre (100, 60) with extent (12, 20) reserves i 11 to 13 and j 5 to 9.
    int i0 = static_cast<int>((shape.m_center.m_x - extent.m_x) * 0.125f);
    int i1 = static_cast<int>(std::ceil((shape.m_center.m_x + extent.m_x) * 0.125f));
    int j0 = static_cast<int>((shape.m_center.m_y - extent.m_y) * 0.125f);
    int j1 = static_cast<int>(std::ceil((shape.m_center.m_y + extent.m_y) * 0.125f));
    for (int i = std::max(i0, 0); i < std::min(i1, baseMap.getXDim()); ++i)
    {
        for (int j = std::max(j0, 0); j < std::min(j1, baseMap.getYDim()); ++j)
        {
            if (baseMap(i, j) == basemap::FREE)
                baseMap(i, j) = basemap::RESERVED;
        }
    }
}

bool MapGenerator::insertGroupTemplates(BaseMap& baseMap, Region& region, const RegionData& data, MapReport* report)
{
    TemplateMap templateMap(data.m_dimx, data.m_dimy);
    templateMap.init(baseMap);

    // Highest priority first; equal priorities from the last entry of the file to the first.
    for (auto it = data.m_namedObjectGroups.rbegin(); it != data.m_namedObjectGroups.rend(); ++it)
    {
        const RegionData::NamedObjectGroup& entry = it->second;
        Shape shape;
        // An unknown group name is skipped after its Error; only a failed placement ends the
        // attempt.
        if (!lookUpShape(entry.m_groupName, shape))
            continue;
        Vector position;
        if (!templateMap.findPlace(shape, position))
        {
            LOG_DEBUG("could not place template %s", entry.m_groupName.c_str());
            // Returning false makes createRegionFromSeed start another attempt with a new region
            // and base map.
            return false;
        }
        placeGroup(region, report, entry.m_groupName, position, shape.m_angle, entry.m_name);
        // Moved to the found place so that the reserved cells lie under the placed group and stay
        // out of the spawn points' FREE cells.
        shape.m_center = position;
        reserveShapeArea(baseMap, shape);
    }

    if (data.m_waypoint)
    {
        const std::string name = "waypoint_templ";
        Shape shape;
        // Without the group there is no place for the waypoint.
        if (!lookUpShape(name, shape))
            return false;
        Vector position;
        if (!templateMap.findPlace(shape, position))
        {
            LOG_DEBUG("could not place waypoint");
            return false;
        }
        placeGroup(region, report, name, position, 0.0f, "");
        shape.m_center = position;
        reserveShapeArea(baseMap, shape);
    }

    for (auto it = data.m_objectGroups.rbegin(); it != data.m_objectGroups.rend(); ++it)
    {
        const RegionData::ObjectGroupEntry& entry = it->second;
        Shape shape;
        if (!lookUpShape(entry.m_groupName, shape))
            continue;
        for (int n = 0; n < entry.m_number; ++n)
        {
            // Each try happens only with the entry's probability: number 3 at 0.5 places 1.5
            // groups on average, if room allows.
            if (Random::randomFloat() > entry.m_probability)
                continue;
            // A circle may take any angle; other shapes take one of four right-angle turns.
            if (shape.m_type == Shape::CIRCLE)
                shape.m_angle = static_cast<float>(Random::randomFloat() * 6.28318);
            else
                shape.m_angle = static_cast<float>(static_cast<int>(Random::randomFloat() * 4) * 90 * 3.14159 / 180);
            Vector position;
            if (!templateMap.findPlace(shape, position))
                break;
            placeGroup(region, report, entry.m_groupName, position, shape.m_angle, "");
            // Decorations leave their base-map cells free, so spawn points may still land under
            // them.
            if (!entry.m_decoration)
            {
                shape.m_center = position;
                reserveShapeArea(baseMap, shape);
            }
        }
    }
    return true;
}

void MapGenerator::getBorderGroup(int sides, int corners, std::string& name, float& angle)
{
    int group = SIDE_GROUP[sides & 15];
    int suffix = CORNER_SUFFIX[corners & 15];
    float sideAngle = quarterTurns(SIDE_TURNS[sides & 15]);
    float cornerAngle = quarterTurns(CORNER_TURNS[corners & 15]);
    const std::string groupName = BORDER_GROUPS[group];
    angle = sideAngle;
    // A filled cell with small corners takes a name of its own, turned by the corners: no sides
    // and only the north-west corner (8) give $border(one_smallcorner) at three quarter turns.
    if (groupName == "$border(filled)" && suffix != 0)
    {
        name = std::string("$border") + BORDER_SUFFIXES[suffix];
        angle = cornerAngle;
    }
    else if (groupName == "$border(side)" && suffix == 1)
    {
        // With one small corner, right or left follows from whether the corner's turn matches the
        // side's: west inside (8) with the south-east corner (2) has one turn each, hence
        // right_smallcorner.
        name = cornerAngle == sideAngle ? "$border(side)(right_smallcorner)" : "$border(side)(left_smallcorner)";
    }
    else
    {
        // Otherwise the suffix is appended, e.g. $border(corner)(one_smallcorner); suffix 0 is
        // empty.
        name = groupName + BORDER_SUFFIXES[suffix];
    }
}

void MapGenerator::createBorder(BaseMap& baseMap, Region& region, const RegionData& data, MapReport* report)
{
    const int w = baseMap.getXDim();
    const int h = baseMap.getYDim();

    // The extreme inside cell of each direction; ties are drawn with equal chance.
    std::pair<int, int> best[4] = {{1000, 0}, {-1000, 0}, {0, 1000}, {0, -1000}};
    // The start values lie beyond any map side, so the first inside cell wins each direction. A
    // larger projection onto the step means further out: west projects to -i, so the smallest i
    // wins.
    int ties[4] = {1, 1, 1, 1};
    for (int i = 0; i < w; ++i)
    {
        for (int j = 0; j < h; ++j)
        {
            if (!basemap::isInside(baseMap(i, j)))
                continue;
            for (int d = 0; d < 4; ++d)
            {
                const int* step = DIRECTION_STEPS[d];
                int projection = step[0] * i + step[1] * j;
                int bestProjection = step[0] * best[d].first + step[1] * best[d].second;
                if (bestProjection < projection)
                {
                    best[d] = std::make_pair(i, j);
                    ties[d] = 1;
                    bestProjection = projection;
                }
                // After a new best this branch runs at once and sets the count to 2; the k-th
                // equal cell then replaces the kept one when randi(k) returns 0.
                if (bestProjection == projection)
                {
                    if (Random::randi(ties[d]) == 0)
                        best[d] = std::make_pair(i, j);
                    ++ties[d];
                }
            }
        }
    }

    // Open sides: a corridor from the extreme cell straight out through the wall.
    for (int d = 0; d < 4; ++d)
    {
        if (!data.m_exitDirections[d])
            continue;
        const int* step = DIRECTION_STEPS[d];
        int i = best[d].first;
        int j = best[d].second;
        // entry_ is the extreme inside cell and exit_ the next cell outwards; the corridor from
        // there to the map edge is reserved, so its wall cells get no wall group.
        region.addLocation(std::string("entry_") + DIRECTION_NAMES[d], cellCentre(i, j));
        if (baseMap.contains(i, j))
            baseMap(i, j) = basemap::RESERVED;
        i += step[0];
        j += step[1];
        region.addLocation(std::string("exit_") + DIRECTION_NAMES[d], cellCentre(i, j));
        for (; baseMap.contains(i, j); i += step[0], j += step[1])
            baseMap(i, j) = basemap::RESERVED;
    }

    auto inside = [&baseMap](int i, int j) { return baseMap.contains(i, j) && basemap::isInside(baseMap(i, j)); };
    auto isBorder = [&baseMap](int i, int j) { return baseMap.contains(i, j) && baseMap(i, j) == basemap::BORDER; };
    // j is the outer loop, so the walls enter the report row by row.
    for (int j = 0; j < h; ++j)
    {
        for (int i = 0; i < w; ++i)
        {
            if (baseMap(i, j) != basemap::BORDER)
                continue;
            int sides = 0;
            bool open = false;
            const int order[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (int n = 0; n < 4; ++n)
            {
                int ni = i + order[n][0];
                int nj = j + order[n][1];
                if (inside(ni, nj))
                    sides |= 8 >> n;
                if (baseMap.contains(ni, nj) && baseMap(ni, nj) == basemap::OUTSIDE)
                    open = true;
            }
            // A wall cell next to the empty outside shows its back: nothing stands there.
            if (open)
                continue;
            // A small corner: the diagonal is inside while both cells beside it are wall.
            const int diagonals[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            int corners = 0;
            for (int n = 0; n < 4; ++n)
            {
                int di = diagonals[n][0];
                int dj = diagonals[n][1];
                if (inside(i + di, j + dj) && isBorder(i + di, j) && isBorder(i, j + dj))
                    corners |= 8 >> n;
            }
            std::string name;
            float angle = 0.0f;
            getBorderGroup(sides, corners, name, angle);
            placeGroup(region, report, name, cellCentre(i, j), angle, "");
        }
    }
}

void MapGenerator::createExits(BaseMap* baseMap, Region& region, const RegionData& data)
{
    for (const RegionExit& exit : data.m_exits)
    {
        region.addExit(exit);
        // On a generated map the block around each exit's location is reserved, keeping spawn
        // points away from it.
        if (baseMap != nullptr)
            reserveAround(*baseMap, region.getLocation(exit.m_exitname));
    }
    if (!data.m_waypoint)
        return;
    Vector position = region.getLocation("WaypointLoc");
    Waypoint* waypoint = new Waypoint(0);
    // A waypoint off the map stays in the region, in no cell.
    if (!region.insertObject(waypoint, position.m_x, position.m_y, 0.0f) &&
        region.getObject(waypoint->getId()) != waypoint)
    {
        // The waypoint is deleted only when the region neither inserted it nor holds it under its
        // id.
        LOG_ERROR("could not insert the waypoint of region %s", data.m_name.c_str());
        delete waypoint;
    }
    region.setWaypointLocation(position);
    if (baseMap != nullptr)
        reserveAround(*baseMap, position);
}

void MapGenerator::createSpawnpoints(BaseMap& baseMap, Region& region, const RegionData& data)
{
    // Collected after groups, walls and exits have reserved their cells, so only the cells still
    // FREE are candidates.
    std::vector<std::pair<int, int>> freeCells;
    for (int i = 0; i < baseMap.getXDim(); ++i)
    {
        for (int j = 0; j < baseMap.getYDim(); ++j)
        {
            if (baseMap(i, j) == basemap::FREE)
                freeCells.push_back(std::make_pair(i, j));
        }
    }
    for (const auto& group : data.m_spawnGroups)
    {
        for (int n = 0; n < group.second; ++n)
        {
            // Running out of cells ends all remaining groups, not only this one.
            if (freeCells.empty())
                return;
            // The clamp bounds the index by the last entry whatever randi returns.
            int idx =
                std::min(Random::randi(static_cast<int>(freeCells.size())), static_cast<int>(freeCells.size()) - 1);
            Vector position = cellCentre(freeCells[idx].first, freeCells[idx].second);
            Spawnpoint* spawnpoint = new Spawnpoint(group.first, 0);
            if (!region.insertObject(spawnpoint, position.m_x, position.m_y, 0.0f) &&
                region.getObject(spawnpoint->getId()) != spawnpoint)
                delete spawnpoint;
            // Swap and pop removes the used cell in constant time, so no two spawn points share a
            // cell; the changed order does not matter since picks are random.
            freeCells[idx] = freeCells.back();
            freeCells.pop_back();
        }
    }
}
