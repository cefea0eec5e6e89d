// Generates one region headless and prints what the map generator made: the
// base map as text, the placed object groups, the named locations, the
// exits, the waypoint and the spawn points. The same options give the same
// output on every run.
//
//   mapgen [--seed <world seed>] [--id <region id>] [--dim <dimx> <dimy>]
//          [--area <area_percent>] [--complexity <c>] [--granularity <g>]
//          [--exits <w|e|n|s letters>] [--template <object group>]
//
// The region is a sample with a named camp, a waypoint, random rocks and
// trees and two spawn groups; the options change its settings. Exit code 1
// when the region could not be generated, 2 on a bad option.

#include "logger.h"
#include "mapgenerator.h"
#include "mapsample.h"
#include "objectfactory.h"
#include "region.h"
#include "regiondata.h"
#include "spawnpoint.h"
#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace
{
/// Errors and warnings go to standard error, apart from the printed region.
class ErrorLog : public Log
{
public:
    ErrorLog() : Log(LOGLEVEL_ERROR | LOGLEVEL_WARNING, FLUSH) { m_stream = &std::cerr; }
};

bool parseOptions(int argc, char** argv, RegionData& data, int& seed)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string option = argv[i];
        int values = option == "--dim" ? 2 : 1;
        if (i + values >= argc)
            return false;
        const char* value = argv[i + 1];
        if (option == "--seed")
            seed = std::atoi(value);
        else if (option == "--id")
            data.m_id = static_cast<short>(std::atoi(value));
        else if (option == "--dim")
        {
            data.m_dimx = static_cast<short>(std::atoi(value));
            data.m_dimy = static_cast<short>(std::atoi(argv[i + 2]));
        }
        else if (option == "--area")
            data.m_areaPercent = static_cast<float>(std::atof(value));
        else if (option == "--complexity")
            data.m_complexity = static_cast<float>(std::atof(value));
        else if (option == "--granularity")
            data.m_granularity = std::atoi(value);
        else if (option == "--exits")
        {
            const char letters[4] = {'w', 'e', 'n', 's'};
            for (int d = 0; d < 4; ++d)
                data.m_exitDirections[d] = std::strchr(value, letters[d]) != nullptr;
        }
        else if (option == "--template")
            data.m_regionTemplate = value;
        else
            return false;
        i += values;
    }
    return true;
}

void printReport(const Region& region, const MapReport& report, int seed)
{
    std::printf("region %s id %i seed %i: %i x %i cells, attempt %i\n", region.getName().c_str(), region.getId(), seed,
                region.getDimX(), region.getDimY(), report.m_attempts);
    std::printf("base map (one line per y; ' ' outside, '.' free, '+' reserved, '#' border):\n%s",
                basemap::toText(report.m_baseMap).c_str());
    std::printf("groups:\n");
    for (const MapReport::Group& group : report.m_groups)
        std::printf("  %s at (%.2f, %.2f) angle %.5f%s%s\n", group.m_name.c_str(), group.m_position.m_x,
                    group.m_position.m_y, group.m_angle, group.m_groupName.empty() ? "" : " as ",
                    group.m_groupName.c_str());
    std::printf("locations:\n");
    for (const auto& location : region.getLocations())
        std::printf("  %s (%.2f, %.2f)\n", location.first.c_str(), location.second.m_x, location.second.m_y);
    std::printf("exits:\n");
    for (const RegionExit& exit : region.getExits())
        std::printf("  %s at (%.2f, %.2f) to %s:%s\n", exit.m_exitname.c_str(), exit.m_shape.m_center.m_x,
                    exit.m_shape.m_center.m_y, exit.m_destinationRegion.c_str(), exit.m_destinationLocation.c_str());
    std::printf("waypoint: (%.2f, %.2f)\n", region.getWaypointLocation().m_x, region.getWaypointLocation().m_y);
    std::printf("spawn points:\n");
    auto showSpawnpoint = [](const WorldObject* object)
    {
        const Spawnpoint* spawnpoint = dynamic_cast<const Spawnpoint*>(object);
        if (spawnpoint != nullptr)
            std::printf("  %s at (%.2f, %.2f)\n", spawnpoint->getMonsterGroup().c_str(),
                        spawnpoint->getShape()->m_center.m_x, spawnpoint->getShape()->m_center.m_y);
    };
    for (const auto& entry : region.getObjects())
        showSpawnpoint(entry.second);
    for (const auto& entry : region.getStaticObjects())
        showSpawnpoint(entry.second.get());
}
} // namespace

int main(int argc, char** argv)
{
    RegionData data;
    mapsample::fillData(data, 64);
    int seed = 0;
    if (!parseOptions(argc, argv, data, seed))
    {
        std::fprintf(stderr, "usage: mapgen [--seed n] [--id n] [--dim x y] [--area p] [--complexity c] "
                             "[--granularity g] [--exits wens] [--template group]\n");
        return 2;
    }
    LogDispatcher::getInstance().addLog("stderr", new ErrorLog);
    mapsample::registerContent();
    World::createWorld(true, 0, true, 1);
    MapReport report;
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, seed, &report));
    bool generated = region != nullptr;
    if (generated)
        printReport(*region, report, seed);
    else
        std::fprintf(stderr, "no region: the data was refused or %i attempts found no place for a group\n",
                     report.m_attempts);
    region.reset();
    World::deleteWorld();
    ObjectFactory::cleanup();
    return generated ? 0 : 1;
}
