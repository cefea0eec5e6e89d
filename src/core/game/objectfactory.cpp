/*
 * Keeps one registry of object data by subtype or name and builds world objects from it. Data
 * loaders fill it through the register calls. createObject then looks a subtype up: fixed objects,
 * script objects and treasures are built here, and any other type goes to the creature creator.
 * Template names starting with "$" are resolved per environment to a subtype or group. cleanup
 * empties all of it.
 */
#include "objectfactory.h"

#include "event.h"
#include "fixedobject.h"
#include "logger.h"
#include "projectile.h"
#include "scriptobject.h"
#include "treasure.h"
#include "waypoint.h"

namespace
{
// Every table of the factory; the unique_ptr maps own their records.
struct Registry
{
    // Subtype to type string ("FIXED_OBJECT", "SCRIPTOBJECT", "TREASURE", "PLAYER" or a creature
    // type), filled by the register calls; projectiles and groups get no entry here.
    std::map<std::string, std::string> types;
    std::map<std::string, ProjectileData> projectiles;
    std::map<std::string, FixedObjectData> fixedObjects;
    std::map<std::string, std::unique_ptr<ScriptObjectData>> scriptObjects;
    std::map<std::string, TreasureData> treasures;
    std::map<std::string, ObjectGroupTemplate> objectGroups;
    std::map<std::string, MonsterGroup> monsterGroups;
    std::map<std::string, std::unique_ptr<EmotionSet>> emotionSets;
    std::map<std::string, std::unique_ptr<PlayerBasicData>> playerClasses;
    /// Template name, then environment, to a subtype or group name.
    std::map<std::string, std::map<std::string, std::string>> objectTemplates;
    std::map<std::string, std::map<std::string, std::string>> groupTemplates;
    std::map<std::string, Shape> groupTemplateShapes;
    ObjectFactory::CreatureCreator creatureCreator;
};

// A function-local static, built on first use.
Registry& registry()
{
    static Registry r;
    return r;
}

// Null for a missing key, else a pointer into the map that stays valid until that entry is
// replaced or the map is cleared.
template <class Map> const typename Map::mapped_type* find(const Map& map, const std::string& key)
{
    auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

// A name that is empty or has no leading "$" is returned unchanged; otherwise it is looked up as a
// template. For example, after registerObjectTemplate("$tree", "meadow", "oak"), environment
// "meadow" gives "oak", while "desert" gives the missing value.
std::string resolve(const std::map<std::string, std::map<std::string, std::string>>& templates,
                    const std::string& environment, const std::string& name, const std::string& missing)
{
    if (name.empty() || name[0] != '$')
        return name;
    auto byName = templates.find(name);
    if (byName == templates.end())
        return missing;
    auto it = byName->second.find(environment);
    return it != byName->second.end() ? it->second : missing;
}
} // namespace

TranslatableString ObjectFactory::getObjectName(const std::string& subtype)
{
    return TranslatableString(subtype, "");
}

WorldObject* ObjectFactory::createObject(const std::string& type, const std::string& subtype, int id)
{
    Registry& r = registry();
    // "waypoint" is built before the table lookup, so it needs no registered data.
    if (type == "FIXED_OBJECT")
    {
        if (subtype == "waypoint")
            return new Waypoint(id);
        const FixedObjectData* data = find(r.fixedObjects, subtype);
        if (data != nullptr)
        {
            // The object is made static and takes the registered shape, with its angle then set to
            // 0 and its layer taken from the data.
            FixedObject* object = new FixedObject(id, subtype);
            object->setState(GameObject::STATE_STATIC);
            *object->getShape() = data->m_shape;
            object->setAngle(0.0f);
            object->setLayer(data->m_layer);
            return object;
        }
    }
    else if (type == "SCRIPTOBJECT")
    {
        auto it = r.scriptObjects.find(subtype);
        if (it != r.scriptObjects.end())
        {
            const ScriptObjectData& data = *it->second;
            ScriptObject* object = new ScriptObject(id);
            *object->getShape() = data.m_shape;
            object->setAngle(0.0f);
            object->setSubtype(subtype);
            object->setLayer(data.m_layer);
            object->setRenderInfo(data.m_renderInfo);
            object->setInteractionFlags(data.m_interactionFlags);
            for (const auto& event : data.m_events)
                object->addEvent(event.first, new Event(*event.second));
            return object;
        }
    }
    else if (type == "TREASURE")
    {
        const TreasureData* data = find(r.treasures, subtype);
        if (data != nullptr)
        {
            Treasure* object = new Treasure(id, *data);
            object->setSubtype(subtype);
            return object;
        }
    }
    else if (r.creatureCreator)
    {
        // Every type not handled above, such as players or monsters, goes to the creature creator;
        // a null from it falls through to the error below.
        WorldObject* object = r.creatureCreator(type, subtype, id);
        if (object != nullptr)
            return object;
    }
    // Reached for every unknown subtype of any type, and when no creature creator is set.
    LOG_ERROR("subtype not found: %s", subtype.c_str());
    return nullptr;
}

Projectile* ObjectFactory::createProjectile(const std::string& subtype, int id)
{
    const ProjectileData* data = getProjectileData(subtype);
    if (data == nullptr)
    {
        LOG_ERROR("subtype for projectile not found: %s", subtype.c_str());
        return nullptr;
    }
    return new Projectile(*data, id);
}

const ProjectileData* ObjectFactory::getProjectileData(const std::string& subtype)
{
    return find(registry().projectiles, subtype);
}

std::string ObjectFactory::getObjectType(const std::string& subtype)
{
    const std::string* type = find(registry().types, subtype);
    return type != nullptr ? *type : "NONE";
}

std::string ObjectFactory::resolveObjectTemplate(const std::string& environment, const std::string& generic)
{
    // A template with no entry for the environment resolves to "".
    return resolve(registry().objectTemplates, environment, generic, "");
}

std::string ObjectFactory::resolveGroupTemplate(const std::string& environment, const std::string& name)
{
    // Group templates resolve to "notype" when nothing is found.
    return resolve(registry().groupTemplates, environment, name, "notype");
}

const ObjectGroupTemplate* ObjectFactory::getObjectGroup(const std::string& name)
{
    return find(registry().objectGroups, name);
}

Shape ObjectFactory::getObjectGroupShape(const std::string& name)
{
    Registry& r = registry();
    std::string key = name;
    // Strips leading "$" one at a time and stops at the first key known as a group template or
    // template shape. For example, "$$camp" tries "$$camp", then "$camp", and would end as the
    // plain group "camp".
    while (!key.empty() && key[0] == '$')
    {
        if (r.groupTemplates.count(key) != 0 || r.groupTemplateShapes.count(key) != 0)
        {
            const Shape* shape = find(r.groupTemplateShapes, key);
            // A known template without a registered shape gives a default Shape.
            return shape != nullptr ? *shape : Shape();
        }
        key.erase(0, 1);
    }
    const ObjectGroupTemplate* group = getObjectGroup(key);
    if (group != nullptr)
        return group->m_shape;
    Shape missing;
    missing.m_center = Vector(-1.0f, -1.0f);
    return missing;
}

const MonsterGroup* ObjectFactory::getMonsterGroup(const std::string& name)
{
    return find(registry().monsterGroups, name);
}

const EmotionSet* ObjectFactory::getEmotionSet(const std::string& name)
{
    const std::unique_ptr<EmotionSet>* set = find(registry().emotionSets, name);
    return set != nullptr ? set->get() : nullptr;
}

bool ObjectFactory::registerEmotionSet(EmotionSet* set)
{
    // The set is owned from the start, so every early return deletes it.
    std::unique_ptr<EmotionSet> owned(set);
    if (set == nullptr)
        return false;
    auto& sets = registry().emotionSets;
    if (sets.count(set->m_name) != 0)
    {
        LOG_ERROR("Emotionset with name %s already exists", set->m_name.c_str());
        return false;
    }
    std::string name = set->m_name;
    sets[name] = std::move(owned);
    return true;
}

void ObjectFactory::registerProjectile(const ProjectileData& data)
{
    registry().projectiles[data.m_subtype] = data;
}

void ObjectFactory::registerFixedObject(const std::string& subtype, const FixedObjectData& data)
{
    registry().fixedObjects[subtype] = data;
    // Also records the subtype's type so that getObjectType answers "FIXED_OBJECT".
    registry().types[subtype] = "FIXED_OBJECT";
}

void ObjectFactory::registerScriptObject(const std::string& subtype, ScriptObjectData* data)
{
    registry().scriptObjects[subtype].reset(data);
    registry().types[subtype] = "SCRIPTOBJECT";
}

void ObjectFactory::registerTreasure(const TreasureData& data)
{
    registry().treasures[data.m_subtype] = data;
    registry().types[data.m_subtype] = "TREASURE";
}

void ObjectFactory::registerCreatureType(const std::string& subtype, const std::string& type)
{
    registry().types[subtype] = type;
}

void ObjectFactory::registerObjectGroup(const std::string& name, const ObjectGroupTemplate& group)
{
    registry().objectGroups[name] = group;
}

void ObjectFactory::registerMonsterGroup(const std::string& name, const MonsterGroup& group)
{
    registry().monsterGroups[name] = group;
}

void ObjectFactory::registerObjectTemplate(const std::string& name, const std::string& environment,
                                           const std::string& subtype)
{
    registry().objectTemplates[name][environment] = subtype;
}

void ObjectFactory::registerGroupTemplate(const std::string& name, const std::string& environment,
                                          const std::string& group)
{
    registry().groupTemplates[name][environment] = group;
}

void ObjectFactory::registerGroupTemplateShape(const std::string& name, const Shape& shape)
{
    registry().groupTemplateShapes[name] = shape;
}

void ObjectFactory::setCreatureCreator(const CreatureCreator& creator)
{
    registry().creatureCreator = creator;
}

void ObjectFactory::cleanup()
{
    Registry& r = registry();
    // The unique_ptr maps delete their records, so pointers from getEmotionSet or
    // getPlayerBasicData must not be used after this.
    r.types.clear();
    r.projectiles.clear();
    r.fixedObjects.clear();
    r.scriptObjects.clear();
    r.treasures.clear();
    r.objectGroups.clear();
    r.monsterGroups.clear();
    r.emotionSets.clear();
    r.playerClasses.clear();
    r.objectTemplates.clear();
    r.groupTemplates.clear();
    r.groupTemplateShapes.clear();
    r.creatureCreator = nullptr;
}

void ObjectFactory::registerPlayer(const std::string& subtype, PlayerBasicData* data)
{
    // A null record is ignored and nothing is registered.
    if (data == nullptr)
        return;
    Registry& r = registry();
    if (r.playerClasses.count(subtype) != 0)
        LOG_WARNING("Duplicate player type %s. Replacing data.", subtype.c_str());
    // reset deletes the record already held under the subtype, if any.
    r.playerClasses[subtype].reset(data);
    r.types[subtype] = "PLAYER";
}

const PlayerBasicData* ObjectFactory::getPlayerBasicData(const std::string& subtype)
{
    const std::unique_ptr<PlayerBasicData>* data = find(registry().playerClasses, subtype);
    return data != nullptr ? data->get() : nullptr;
}
