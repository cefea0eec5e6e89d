/*
 * Turns the world, NPC and quest XML files into World registrations, Dialogue topic lists and
 * trades, and quests. Each public load function hands one file to dataload::loadFile with a
 * walker. World files go through XMLUtil::walk to readWorldElement, and NPC and quest files go
 * through XMLUtil::findElements to readNPC and readQuest. A region is first vetted by its Settings
 * size, then registered, then filled by the RegionParts readers, which are looked up by child
 * element name; every Event element goes through loadEvent. The readers share one piece of state,
 * s_currentFile, which names the file in every warning; the World is fetched per call and may be
 * absent, and then World-bound records are dropped.
 */
#include "worldloader.h"

#include "dataloadutil.h"
#include "dialogue.h"
#include "elementattributes.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "npcdata.h"
#include "quest.h"
#include "regiondata.h"
#include "world.h"
#include "xmlutil.h"

#include <tinyxml.h>

#include <functional>
#include <map>
#include <memory>

using dataload::asElement;
using dataload::isComment;

// The file named in every warning of this loader; each of the three load functions passes it to
// dataload::loadFile together with the path.
std::string WorldLoader::s_currentFile;

namespace
{
// Reads one RGB triple into colour[0], colour[1] and colour[2], so colour must point to at least
// three floats. A missing channel alone falls back to def: <AmbientLight red="1"/> gives 1, 0.2,
// 0.2.
void readLight(const ElementAttributes& attr, float* colour, float def)
{
    attr.getFloat("red", colour[0], def);
    attr.getFloat("green", colour[1], def);
    attr.getFloat("blue", colour[2], def);
}

/// The text of an element whose first child is text, or null.
const char* firstText(TiXmlElement* element)
{
    // Only the very first child counts. In <Init><!-- note -->code</Init> the first child is a
    // comment, so the result is null and the code is not read.
    TiXmlNode* first = element->FirstChild();
    return first != nullptr && first->ToText() != nullptr ? first->Value() : nullptr;
}
} // namespace

// Shared by readList and by the region, NPC and quest readers, so every such warning names the
// file, the parent tag and the node's value, which for a stray text node is the text itself.
void WorldLoader::warnUnexpected(const char* parent, const TiXmlNode* node)
{
    LOG_WARNING("%s : unexpected element of <%s>: %s", s_currentFile.c_str(), parent, node->Value());
}

bool WorldLoader::loadRegionData(const std::string& path)
{
    // The lambda drops loadWorldNode's result, so the returned value reflects only loadFile and
    // never whether a Region was refused.
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadWorldNode(doc); });
}

bool WorldLoader::loadNPCData(const std::string& path)
{
    // Topics and trades go to the Dialogue registry, so they are stored even when no World exists.
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadNPC(doc); });
}

bool WorldLoader::loadQuestsData(const std::string& path)
{
    // Quests need a World: without one, readQuest builds each quest and then deletes it again.
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadQuestsNode(doc); });
}

namespace
{
/// Calls read for each child element of the list named expected; warns for anything else but comments.
void readList(TiXmlElement* list, std::initializer_list<const char*> expected,
              const std::function<void(TiXmlElement*, ElementAttributes&)>& read,
              const std::function<void(const TiXmlNode*)>& warn)
{
    // One attribute set is reused for every matching child and is refilled by parse before each
    // call of read.
    ElementAttributes attr;
    for (TiXmlNode* node = list->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        // asElement yields null for text, comments and other non-element nodes, so such a node can
        // only be skipped or warned about.
        TiXmlElement* child = asElement(node);
        bool known = false;
        for (const char* name : expected)
            known = known || (child != nullptr && child->ValueStr() == name);
        if (known)
        {
            attr.parse(child);
            read(child, attr);
        }
        else if (!isComment(node))
            warn(node);
    }
}
} // namespace

/// The readers of a region's child elements, by element name.
struct WorldLoader::RegionParts
{
    // Each reader gets the child element, its already parsed attributes and the region being
    // filled; the captureless lambdas in the table convert to this pointer type.
    typedef void (*Part)(TiXmlElement* child, ElementAttributes& attr, RegionData* data);

    static const std::map<std::string, Part>& byName()
    {
        // Built once, on first use, as a function-local static. loadRegion looks each child's tag
        // up here, so a new reader needs a new entry, and any tag missing from the table is
        // reported as unexpected.
        static const std::map<std::string, Part> parts = {
            {"Settings", &settings},
            {"Music", &music},
            {"ExitDirections", &exitDirections},
            {"Exits", &exits},
            {"Environments", &environments},
            {"ReviveLocation", [](TiXmlElement*, ElementAttributes& attr, RegionData* data)
             { attr.getString("location", data->m_reviveLocation, ""); }},
            {"WorldPosition", &worldPosition},
            {"Event", &event},
            {"NamedObjectGroups", &namedObjectGroups},
            {"ObjectGroups", &objectGroups},
            {"SpawnGroups", &spawnGroups},
            {"AmbientLight", [](TiXmlElement*, ElementAttributes& attr, RegionData* data)
             { readLight(attr, data->m_ambientLight, 0.2f); }},
            {"HeroLight", [](TiXmlElement*, ElementAttributes& attr, RegionData* data)
             { readLight(attr, data->m_heroLight, 1.0f); }},
            {"DirectionalLight", [](TiXmlElement*, ElementAttributes& attr, RegionData* data)
             { readLight(attr, data->m_directionalLight, 0.3f); }},
        };
        return parts;
    }

    /// Warns of an unexpected child of the parent element.
    static std::function<void(const TiXmlNode*)> warnIn(const char* parent)
    {
        // parent is kept as a raw pointer, and every caller passes a string literal that outlives
        // the returned function.
        return [parent](const TiXmlNode* node) { warnUnexpected(parent, node); };
    }

    static void settings(TiXmlElement*, ElementAttributes& attr, RegionData* data)
    {
        // 16 is both the starting value and getInt's default, so an absent dimx or dimy gives a
        // side of 16, provided 16 lies within the limits.
        int dimx = 16;
        int dimy = 16;
        attr.getInt("dimx", dimx, 16);
        attr.getInt("dimy", dimy, 16);
        // A side out of range leaves -1, which makes loadRegion refuse the region.
        using dataload::checkLimit;
        // The && stops at the first bad side, so a Settings element gives at most one limit
        // message; if either side fails, both sides become -1.
        bool fits =
            checkLimit(s_currentFile, "Settings", "dimx", dimx, dataload::MIN_REGION_SIDE, dataload::MAX_REGION_SIDE) &&
            checkLimit(s_currentFile, "Settings", "dimy", dimy, dataload::MIN_REGION_SIDE, dataload::MAX_REGION_SIDE);
        data->m_dimx = static_cast<short>(fits ? dimx : -1);
        data->m_dimy = static_cast<short>(fits ? dimy : -1);
        // The other settings are read even when the size was refused.
        attr.getString("region_template", data->m_regionTemplate, "");
        attr.getString("ground", data->m_ground, "");
        attr.getFloat("area_percent", data->m_areaPercent, 0.5f);
        attr.getFloat("complexity", data->m_complexity, 0.5f);
        attr.getInt("granularity", data->m_granularity, 8);
    }

    static void music(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        readList(
            child, {"Track"},
            [data](TiXmlElement*, ElementAttributes& a)
            {
                std::string source;
                a.getString("source", source, "");
                // A missing or empty source is skipped without a warning; tracks keep their file
                // order, and repeated tracks are kept.
                if (!source.empty())
                    data->m_music.push_back(source);
            },
            warnIn("Music"));
    }

    static void exitDirections(TiXmlElement*, ElementAttributes& attr, RegionData* data)
    {
        // Maps attribute names to slots of m_exitDirections: west 0, east 1, north 2, south 3.
        const std::pair<const char*, int> sides[] = {{"north", 2}, {"south", 3}, {"west", 0}, {"east", 1}};
        for (const auto& side : sides)
        {
            std::string open;
            attr.getString(side.first, open, "false");
            // Only the exact text "true" opens a side; "True", "1" or a missing attribute leave it
            // closed.
            data->m_exitDirections[side.second] = open == "true";
        }
    }

    static void exits(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        readList(
            child, {"Exit"},
            [data](TiXmlElement* exitElement, ElementAttributes& a)
            {
                // Each exit starts as a circle. A Shape child may overwrite it through readShape,
                // and several Shape children are each read in turn into the same shape.
                RegionExit exit;
                exit.m_shape.m_type = Shape::CIRCLE;
                a.getString("name", exit.m_exitname, "");
                a.getString("destination_region", exit.m_destinationRegion, "");
                a.getString("destination_location", exit.m_destinationLocation, "");
                readList(
                    exitElement, {"Shape"},
                    [&exit](TiXmlElement*, ElementAttributes& s) { dataload::readShape(s, "shape", exit.m_shape); },
                    warnIn("Exit"));
                // The exit is kept even with an empty name or destination; nothing here checks
                // that the destination region exists.
                data->m_exits.push_back(exit);
            },
            warnIn("Exits"));
    }

    static void environments(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        readList(
            child, {"Environment"},
            [data](TiXmlElement*, ElementAttributes& a)
            {
                std::string name;
                float height = 0.0f;
                a.getString("name", name, "");
                a.getFloat("height", height, 0.0f);
                // Stored as (height, name) pairs in file order; a missing height gives 0.
                data->m_environments.push_back(std::make_pair(height, name));
            },
            warnIn("Environments"));
    }

    static void worldPosition(TiXmlElement*, ElementAttributes& attr, RegionData* data)
    {
        // Uses m_name and m_id, which readWorldElement sets before it calls loadRegion, so this
        // reader relies on that order.
        WaypointInfo info;
        info.m_name = data->m_name;
        info.m_id = data->m_id;
        attr.getFloat("world_x", info.m_worldX, 0.0f);
        attr.getFloat("world_y", info.m_worldY, 0.0f);
        // The waypoint flag goes to the region and the coordinates go only to the World; without a
        // World the coordinates are lost, but the flag is still set.
        attr.getBool("waypoint", data->m_waypoint, false);
        World* world = World::getWorld();
        if (world != nullptr)
            world->addWaypointInfo(data->m_id, info);
    }

    static void event(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        // Deleted here only when no World exists; otherwise it is handed to World::addEvent under
        // the region's name.
        Event* event = new Event;
        std::string trigger;
        loadEvent(child, event, trigger);
        // An event without a trigger is warned about but is still added, under the empty trigger.
        if (trigger.empty())
            LOG_WARNING("%s : Detected <Event> Tag without trigger", s_currentFile.c_str());
        World* world = World::getWorld();
        if (world != nullptr)
            world->addEvent(data->m_name, trigger, event);
        else
            delete event;
    }

    static void namedObjectGroups(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        // Both spellings of the element are accepted.
        readList(
            child, {"NamedObjectGroup", "NameObjectGroup"},
            [data](TiXmlElement*, ElementAttributes& a)
            {
                std::string name;
                std::string group;
                float angle = 0.0f;
                int priority = 0;
                a.getString("name", name, "");
                a.getString("object_group", group, "");
                a.getFloat("angle", angle, 0.0f);
                a.getInt("priority", priority, 0);
                // A nameless group is warned about and is still added with an empty name.
                if (name.empty())
                    LOG_WARNING("%s : <NamedObjectGroup> tag without name found (type is %s)", s_currentFile.c_str(),
                                group.c_str());
                // The angle attribute goes through dataload::toRadians before it is stored;
                // priority defaults to 0.
                data->addNamedObjectGroup(group, name, dataload::toRadians(angle), priority);
            },
            warnIn("NamedObjectGroups"));
    }

    static void objectGroups(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        readList(
            child, {"ObjectGroup"},
            [data](TiXmlElement*, ElementAttributes& a)
            {
                std::string group;
                std::string decoration;
                int priority = 0;
                int number = 1;
                float probability = 1.0f;
                a.getString("object_group", group, "");
                a.getInt("priority", priority, 0);
                a.getInt("number", number, 1);
                a.getFloat("probability", probability, 1.0f);
                // decoration is a text flag: only "true", the default, counts, and any other value
                // adds a group that is not decoration.
                a.getString("decoration", decoration, "true");
                // number must lie in 0..MAX_NUMBER; outside that range checkLimit reports it and
                // the whole entry is skipped, so number="-1" drops the group.
                if (dataload::checkLimit(s_currentFile, "ObjectGroup", "number", number, 0, dataload::MAX_NUMBER))
                    data->addObjectGroup(group, priority, number, probability, decoration == "true");
            },
            warnIn("ObjectGroups"));
    }

    static void spawnGroups(TiXmlElement* child, ElementAttributes&, RegionData* data)
    {
        readList(
            child, {"SpawnGroup"},
            [data](TiXmlElement*, ElementAttributes& a)
            {
                std::string group;
                int number = 1;
                a.getInt("number", number, 1);
                a.getString("group_name", group, "");
                // An out-of-range count drops the entry; a missing group_name still adds a pair
                // with an empty name and the default count of 1.
                if (dataload::checkLimit(s_currentFile, "SpawnGroup", "number", number, 0, dataload::MAX_NUMBER))
                    data->m_spawnGroups.push_back(std::make_pair(group, number));
            },
            warnIn("SpawnGroup"));
    }
};

// Always true; refused regions show up only in the log.
bool WorldLoader::loadWorldNode(TiXmlNode* node)
{
    XMLUtil::walk(node, &readWorldElement);
    return true;
}

bool WorldLoader::readWorldElement(TiXmlNode* node)
{
    // Fetched per node. Without a World, a Region is parsed for its id and name only and then
    // discarded, and the World element is skipped.
    World* world = World::getWorld();
    TiXmlElement* element = asElement(node);
    // Returning true for Region and Fraction keeps walk out of their children, so an element
    // nested inside a Region is never read as a world element.
    if (element != nullptr && element->ValueStr() == "Region")
    {
        // The unique_ptr frees the region on every early return; ownership leaves only through
        // release, once the size check has passed.
        std::unique_ptr<RegionData> data(new RegionData);
        ElementAttributes attr;
        attr.parse(element);
        int id = -1;
        // A missing id gives -1, which is narrowed to short; nothing here rejects duplicate or
        // negative ids.
        attr.getInt("id", id, -1);
        attr.getString("name", data->m_name, "");
        data->m_id = static_cast<short>(id);
        if (world == nullptr)
            return true;
        // Refused before its parts are read: the size decides what a region costs.
        TiXmlElement* settings = element->FirstChildElement("Settings");
        if (settings != nullptr)
        {
            attr.parse(settings);
            RegionParts::settings(settings, attr, data.get());
        }
        if (data->m_dimx < 0 || data->m_dimy < 0)
        {
            LOG_ERROR("%s: region %s refused", s_currentFile.c_str(), data->m_name.c_str());
            return true;
        }
        // Released first, so the World is registered with the same object that loadRegion then
        // fills. loadRegion reads Settings a second time along with every other part, and its
        // result is not used here.
        RegionData* registered = data.release();
        world->registerRegionData(registered, registered->m_id);
        loadRegion(element, registered);
        return true;
    }
    if (element != nullptr && element->ValueStr() == "Fraction")
    {
        loadFraction(element);
        return true;
    }
    // Returns false, so walk goes on into this element's children and still finds the Region and
    // Fraction elements inside it. A missing start attribute keeps the World's current start
    // region or location.
    if (element != nullptr && element->ValueStr() == "World" && world != nullptr)
    {
        ElementAttributes attr;
        attr.parse(element);
        std::string region;
        std::string location;
        attr.getString("start_region", region, world->getStartRegion());
        attr.getString("start_location", location, world->getStartLocation());
        world->setStartPosition(region, location);
    }
    return false;
}

bool WorldLoader::loadRegion(TiXmlElement* element, RegionData* data)
{
    // FirstChildElement skips text and comments, so only elements reach the table or the warning.
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        ElementAttributes attr;
        attr.parse(child);
        auto part = RegionParts::byName().find(child->ValueStr());
        if (part != RegionParts::byName().end())
            part->second(child, attr, data);
        else
            warnUnexpected("Region", child);
    }
    // Settings may appear again among the children and reset the sides, so this reports the size
    // as it stands after every part has been read.
    return data->m_dimx >= 0 && data->m_dimy >= 0;
}

void WorldLoader::loadFraction(TiXmlElement* element)
{
    World* world = World::getWorld();
    ElementAttributes attr;
    attr.parse(element);
    std::string type;
    attr.getString("type", type, "");
    // Nothing is done for a fraction without a type or when there is no World; its Relation
    // children are then not read either.
    if (type.empty() || world == nullptr)
        return;
    // Created before its relations are read, for use by setRelation; the fraction named on the
    // other side is not created here.
    world->createFraction(type);
    // Only Relation children are read; any other child is ignored without a warning.
    for (TiXmlElement* child = element->FirstChildElement("Relation"); child != nullptr;
         child = child->NextSiblingElement("Relation"))
    {
        attr.parse(child);
        std::string fraction;
        std::string relation;
        attr.getString("fraction", fraction, "");
        attr.getString("relation", relation, "");
        // Only ALLIED or HOSTILE in all upper case or all lower case are recognised; "Allied", a
        // typo or a missing relation all give NEUTRAL. The relation is set in one direction only,
        // from type towards fraction.
        int value = Fraction::NEUTRAL;
        if (relation == "ALLIED" || relation == "allied")
            value = Fraction::ALLIED;
        else if (relation == "HOSTILE" || relation == "hostile")
            value = Fraction::HOSTILE;
        world->setRelation(type, fraction, value);
    }
}

void WorldLoader::loadEvent(TiXmlElement* element, Event* event, std::string& trigger, const std::string* file)
{
    ElementAttributes attr;
    attr.parse(element);
    std::string once;
    // trigger is written even when the attribute is absent, so the caller always gets an empty
    // string rather than whatever it held before.
    attr.getString("trigger", trigger, "");
    attr.getString("once", once, "false");
    event->setOnce(once == "true");
    // Walks all nodes, not just elements, so stray text inside <Event> is warned about as well.
    for (TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        TiXmlElement* child = asElement(node);
        const char* text = child != nullptr ? firstText(child) : nullptr;
        if (child != nullptr && child->ValueStr() == "Condition")
        {
            // A Condition or Effect whose first child is not text is skipped silently; when there
            // are several, each is passed to the event in document order.
            if (text != nullptr)
                event->setCondition(text);
        }
        else if (child != nullptr && child->ValueStr() == "Effect")
        {
            if (text != nullptr)
                event->setEffect(text);
        }
        else if (!isComment(node))
            LOG_WARNING("%s : unexpected element of <Event>: %s", (file != nullptr ? *file : s_currentFile).c_str(),
                        node->Value());
    }
}

void WorldLoader::loadNPC(TiXmlNode* node)
{
    XMLUtil::findElements(node, "NPC", readNPC);
}

void WorldLoader::readNPC(TiXmlElement* element)
{
    ElementAttributes attr;
    attr.parse(element);
    std::string refname;
    attr.getString("refname", refname, "");
    // Without a refname, nothing of this NPC is read.
    if (refname.empty())
    {
        LOG_WARNING("%s: <NPC> tag without refname attribute found", s_currentFile.c_str());
        return;
    }
    // Taken once per NPC, so every topic uses the domain that is current when the NPC is read;
    // readQuest pushes the quest's domain before this runs.
    std::string domain = EventSystem::getGettextDomain();
    for (TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        TiXmlElement* child = asElement(node);
        if (child != nullptr && child->ValueStr() == "Topic")
        {
            attr.parse(child);
            std::string name;
            std::string startOption;
            // A Topic without a name is stored as "topic", and a later Topic with the same name
            // goes to the same TopicList through addTopic.
            attr.getString("name", name, "topic");
            attr.getString("start_option", startOption, "");
            Event* event = new Event;
            event->setGettextDomain(domain);
            std::string trigger;
            // The topic's trigger is read but not used.
            loadEvent(child, event, trigger);
            TopicList* topics = Dialogue::getTopicList(refname);
            topics->addTopic(name, event);
            // A topic named start_dialogue becomes a start topic even without start_option, and
            // then its option text is empty.
            if (!startOption.empty() || name == "start_dialogue")
                topics->addStartTopic(TranslatableString(startOption, domain), name);
        }
        else if (child != nullptr && child->ValueStr() == "Trade")
        {
            attr.parse(child);
            // getNPCTrade creates the record on first use, so a second Trade element for the same
            // refname reads into the same record and appends to its stock.
            NPCTrade* trade = Dialogue::getNPCTrade(refname);
            attr.getFloat("refresh_time", trade->m_refreshTime, 3600000.0f);
            attr.getFloat("price_factor", trade->m_priceFactor, 1.5f);
            attr.getFloat("pay_factor", trade->m_payFactor, 1.0f);
            // Every child element is a stock entry whatever its tag; the tag appears only in limit
            // messages.
            for (TiXmlElement* item = child->FirstChildElement(); item != nullptr; item = item->NextSiblingElement())
            {
                attr.parse(item);
                TradeStockEntry entry;
                attr.getString("subtype", entry.m_subtype, "");
                attr.getInt("number", entry.m_number, 1);
                attr.getInt("number_magical", entry.m_numberMagical, 0);
                attr.getFloat("min_enchant", entry.m_minEnchant, 0.0f);
                attr.getFloat("max_enchant", entry.m_maxEnchant, 0.0f);
                attr.getFloat("probability", entry.m_probability, 1.0f);
                const int most = dataload::MAX_NUMBER;
                // Both counts must lie in 0..MAX_NUMBER. The && skips the second check once the
                // first fails, so an entry gets at most one message before it is dropped.
                if (dataload::checkLimit(s_currentFile, item->Value(), "number", entry.m_number, 0, most) &&
                    dataload::checkLimit(s_currentFile, item->Value(), "number_magical", entry.m_numberMagical, 0,
                                         most))
                    trade->m_stock.push_back(entry);
            }
        }
        else if (!isComment(node))
            warnUnexpected("NPC", node);
    }
}

void WorldLoader::loadQuestsNode(TiXmlNode* node)
{
    XMLUtil::findElements(node, "Quest", readQuest);
}

void WorldLoader::readQuest(TiXmlElement* element)
{
    ElementAttributes attr;
    attr.parse(element);
    std::string tableName;
    std::string name;
    std::string domain;
    attr.getString("table_name", tableName, "");
    attr.getString("name", name, "");
    // The domain defaults to the one that is current when the quest is read.
    attr.getString("domain", domain, EventSystem::getGettextDomain());
    // The table name becomes Lua code: anything but a plain name could run as code.
    if (!EventSystem::isIdentifier(tableName))
    {
        LOG_WARNING("%s : quest table name '%s' is not a Lua name; quest skipped", s_currentFile.c_str(),
                    tableName.c_str());
        return;
    }
    // No return lies between this push and popGettextDomain, so the two always stay paired.
    EventSystem::pushGettextDomain(domain);
    Quest* quest = new Quest(TranslatableString(name, domain), tableName);
    quest->setDomain(domain);
    // Runs before the duplicate check, so the NPC topics, region events and fractions of a quest
    // that is later deleted still take effect.
    loadQuest(element, quest);
    // A quest the World refuses must not run its init code on the table of the quest it keeps.
    World* world = World::getWorld();
    // The first quest loaded under a table name is kept, and its init runs before the World holds
    // it.
    if (world != nullptr && world->getQuest(tableName) == nullptr)
    {
        quest->init();
        world->addQuest(tableName, quest);
    }
    else
        delete quest;
    EventSystem::popGettextDomain();
}

void WorldLoader::loadQuest(TiXmlElement* element, Quest* quest)
{
    World* world = World::getWorld();
    ElementAttributes attr;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        // Only child elements are visited, so text and comments between them are neither read nor
        // warned about.
        const std::string& kind = child->ValueStr();
        const char* text = firstText(child);
        // Init and Description take only text that is the element's first child.
        if (kind == "Init")
        {
            if (text != nullptr)
                quest->setInit(text);
        }
        else if (kind == "Description")
        {
            if (text != nullptr)
                quest->setDescription(text);
        }
        else if (kind == "NPC")
            readNPC(child);
        else if (kind == "Region")
        {
            attr.parse(child);
            std::string region;
            // A missing region name still adds the events, under the empty name.
            attr.getString("name", region, "");
            for (TiXmlNode* node = child->FirstChild(); node != nullptr; node = node->NextSibling())
            {
                TiXmlElement* eventElement = asElement(node);
                if (eventElement != nullptr && eventElement->ValueStr() == "Event")
                {
                    Event* event = new Event;
                    // Events inside a quest take the quest's gettext domain; events read from
                    // region files get no domain set here.
                    event->setGettextDomain(quest->getDomain());
                    std::string trigger;
                    loadEvent(eventElement, event, trigger);
                    if (trigger.empty())
                        LOG_WARNING("%s : Detected <Event> Tag without trigger", s_currentFile.c_str());
                    if (world != nullptr)
                        world->addEvent(region, trigger, event);
                    else
                        delete event;
                }
                else if (!isComment(node))
                    warnUnexpected("Region", node);
            }
        }
        else if (kind == "Fraction")
            loadFraction(child);
        else
            warnUnexpected("Quest", child);
    }
}
