// World: the game data it loads and releases.

#include "world.h"

#include "action.h"
#include "clientservices.h"
#include "dialogue.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "mapgenerator.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "quest.h"
#include "region.h"
#include "regiondata.h"
#include "templateloader.h"
#include "worldloader.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>

// Empty until setDataFileLister is called; loadKinds then reads no files, but it still writes the
// log lines and marks the editor components dirty.
World::DataFileLister World::s_dataFileLister;

namespace
{
/// One kind of data: its bit, log line, resource group and reader.
struct DataKind
{
    // The DATA_* bit that selects this kind; several kinds may share one bit.
    int bit;
    const char* message;
    // Glob pattern, matched with fnmatch against bare file names.
    const char* pattern;
    // Resource group passed to the lister; folderLister treats it as a subfolder of its root.
    const char* group;
    // Called once per listed file, in the order the lister returns them.
    std::function<void(const std::string&)> read;
    // Editor component marked dirty after the kind is handled, or null for none.
    const char* dirtyComponent;
};

// Handles the kinds in array order, so a later kind can rely on an earlier one of the same call
// being loaded. A kind whose bit is not in bits is skipped entirely.
void loadKinds(const DataKind* kinds, size_t count, int bits, const World::DataFileLister& lister)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DataKind& kind = kinds[i];
        if ((bits & kind.bit) == 0)
            continue;
        LOG_DEBUG("%s", kind.message);
        if (lister)
        {
            for (const std::string& file : lister(kind.group, kind.pattern))
                kind.read(file);
        }
        // Runs even when there is no lister or no file matched, so the editor refreshes whenever
        // the bit is set.
        if (kind.dirtyComponent != nullptr)
            ClientServices::get().markEditorComponentDirty(kind.dirtyComponent);
    }
}
} // namespace

void World::setDataFileLister(const DataFileLister& lister)
{
    s_dataFileLister = lister;
}

World::DataFileLister World::folderLister(const std::string& root)
{
    // Captures root by value, so the returned lister does not depend on the caller's string.
    return [root](const std::string& group, const std::string& pattern)
    {
        std::vector<std::string> files;
        std::string folder = root + "/" + group;
        DIR* dir = opendir(folder.c_str());
        // A missing group folder yields an empty list, not an error.
        if (dir == nullptr)
            return files;
        for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir))
        {
            // The '.' test skips "." and "..", along with every hidden file.
            if (entry->d_name[0] != '.' && fnmatch(pattern.c_str(), entry->d_name, 0) == 0)
                files.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
        // readdir order is unspecified; all paths share the same folder prefix, so sorting the
        // full paths orders them by file name.
        std::sort(files.begin(), files.end());
        return files;
    };
}

void World::loadApplicationData(int bits)
{
    // Releases the selected data before any of it is read again.
    ObjectFactory::cleanup(bits);
    // Both object entries use DATA_OBJECTS; the templates are read before the groups.
    const DataKind kinds[] = {
        {DATA_PLAYERCLASSES, "Loading player classes.", "*.xml", "playerclasses",
         [](const std::string& f) { ObjectLoader::loadPlayerData(f); }, nullptr},
        {DATA_OBJECTS, "Loading object templates.", "*.xml", "obj_templates",
         [](const std::string& f) { TemplateLoader::loadObjectTemplateData(f); }, nullptr},
        {DATA_OBJECTS, "Loading object groups.", "*.xml", "object_groups",
         [](const std::string& f) { TemplateLoader::loadObjectGroupData(f); }, nullptr},
    };
    loadKinds(kinds, sizeof(kinds) / sizeof(kinds[0]), bits, s_dataFileLister);
}

bool World::loadGameData()
{
    // cleanupGameData leaves m_dataReloadBits alone, so both steps see the same bits. For the
    // script engine this means cleanup, then init, then the lua files load into the new engine.
    cleanupGameData();
    int bits = m_dataReloadBits;
    if (bits & DATA_SCRIPT_ENGINE)
        EventSystem::init();

    EventSystem::pushGettextDomain("velmora");
    const DataKind common[] = {
        {DATA_LUA, "Loading lua files.", "*.lua", "lua", [](const std::string& f) { EventSystem::doFile(f.c_str()); },
         nullptr},
        {DATA_ABILITIES, "Loading ability data.", "*.xml", "abilities",
         [](const std::string& f) { Action::loadAbilityData(f); }, nullptr},
        {DATA_MONSTERS, "Loading monster data.", "*.xml", "monsters",
         [](const std::string& f) { ObjectLoader::loadMonsterData(f); }, "MonsterEditor"},
        {DATA_PROJECTILES, "Loading missile data.", "*.xml", "projectiles",
         [](const std::string& f) { ObjectLoader::loadProjectileData(f); }, nullptr},
        {DATA_OBJECTS, "Loading fixed object data.", "*.xml", "objects",
         [](const std::string& f) { ObjectLoader::loadObjectData(f); }, "FixedObjectEditor"},
    };
    loadKinds(common, sizeof(common) / sizeof(common[0]), bits, s_dataFileLister);
    EventSystem::popGettextDomain();

    // Only the server reads world, NPC and quest files; cleanupGameData likewise keeps a client's
    // fractions and quests.
    if (m_server)
    {
        // The world, NPC and quest texts are in the game's domain; the entry is popped again below.
        EventSystem::pushGettextDomain("velmora");
        const DataKind world[] = {
            {DATA_EVENTS, "Loading region data.", "*.xml", "world",
             [](const std::string& f) { WorldLoader::loadRegionData(f); }, nullptr},
            {DATA_EVENTS, "Loading npc data.", "*.xml", "npc",
             [](const std::string& f) { WorldLoader::loadNPCData(f); }, nullptr},
            {DATA_EVENTS, "Loading quest data.", "*.xml", "quests",
             [](const std::string& f) { WorldLoader::loadQuestsData(f); }, nullptr},
        };
        loadKinds(world, sizeof(world) / sizeof(world[0]), bits, s_dataFileLister);
        // The heap the largest region needs is taken while the data loads, not when the region is made.
        for (const auto& entry : m_regionData)
            MapGenerator::prepareHeap(*entry.second);
        if (bits & DATA_EVENTS)
        {
            for (auto& entry : m_regions)
            {
                RegionData* data = getRegionData(entry.first);
                if (data == nullptr)
                    LOG_ERROR("No data for region %i", entry.first);
                // Runs even when the data is missing, with a null pointer, after the Error line.
                entry.second->setEventsFromData(data);
            }
        }
        EventSystem::popGettextDomain();
    }
    ClientServices::get().markEditorComponentDirty("FOEditor");
    // Clearing the bits here means a second call without addDataReloadBits releases and loads
    // nothing. The result is always true.
    m_dataReloadBits = 0;
    return true;
}

void World::cleanupGameData()
{
    int bits = m_dataReloadBits;
    // The region ids are cleared on the client too; setWorldMap or the loaders must enter them
    // again.
    if (bits & DATA_EVENTS)
    {
        for (auto& entry : m_regions)
            entry.second->deleteDataEvents();
        m_regionData.clear();
        m_regionIds.clear();
        // The fractions and quests of a client come from its server and stay.
        if (m_server)
        {
            m_fractions.clear();
            m_quests.clear();
        }
        Dialogue::cleanupNPCData();
    }
    // Called with every bit set, so each selected object kind is released in one place.
    ObjectFactory::cleanupObjectData(bits);
    if (bits & DATA_ABILITIES)
        Action::clearAbilityData();
    if (bits & DATA_SCRIPT_ENGINE)
        EventSystem::cleanup();
}

void World::addEvent(const std::string& regionName, const std::string& trigger, Event* event)
{
    // Looks the region up by name, so its id must already be entered in m_regionIds; otherwise the
    // event is dropped.
    auto id = m_regionIds.find(regionName);
    RegionData* data = id != m_regionIds.end() ? getRegionData(id->second) : nullptr;
    if (data == nullptr)
    {
        LOG_ERROR("no data for region %s", regionName.c_str());
        delete event;
        return;
    }
    data->addEvent(trigger, event);
}

bool World::addQuest(const std::string& tableName, Quest* quest)
{
    // Ownership is taken before the checks, so a refused quest is deleted on return; a null quest
    // is refused as well.
    std::unique_ptr<Quest> owned(quest);
    if (quest == nullptr || m_quests.count(tableName) != 0)
        return false;
    m_quests[tableName] = std::move(owned);
    return true;
}

Quest* World::getQuest(const std::string& tableName) const
{
    auto it = m_quests.find(tableName);
    return it != m_quests.end() ? it->second.get() : nullptr;
}

void World::addWaypointInfo(short id, const WaypointInfo& info)
{
    // std::map::insert leaves an existing entry alone, unlike setWaypointInfo, which overwrites
    // it.
    m_waypointInfos.insert(std::make_pair(id, info));
}
