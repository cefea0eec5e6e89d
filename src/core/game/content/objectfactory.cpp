/*
 * Keeps every record read from the data files in one function-local Registries object, keyed by
 * subtype or name, and builds game objects from those records. Registering a record hands it to a
 * registry. Replacing kinds delete the old record. Refusing kinds (groups, group templates,
 * monster groups, emotion sets) delete the new one. A shared types table maps each subtype to its
 * type name and, for fixed objects, caches the record's pointer, so createObjectOfSubtype needs a
 * single hash lookup. Creatures are built through installed CreatureCreator callbacks; other
 * objects are built directly from their records. cleanup and reset clear registries by bit mask
 * and must also clear the cached fixed pointers.
 */
#include "objectfactory.h"

#include "event.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "logger.h"
#include "projectile.h"
#include "scriptobject.h"
#include "treasure.h"
#include "waypoint.h"

#include <algorithm>

namespace
{
/// Releases the Lua effect of a projectile kind with the record.
struct ProjectileDataDeleter
{
    // Runs when a projectile record is replaced or cleared. It drops the record's Lua effect
    // reference in the EventSystem before deleting the record.
    void operator()(ProjectileData* data) const
    {
        if (data != nullptr)
            EventSystem::clearCodeReference(data->m_effectCode);
        delete data;
    }
};

// Ordered by name, so the map registries list their keys sorted without extra work.
template <class T> using Registry = std::map<std::string, std::unique_ptr<T>>;
/// For records a region's generation looks up once per object: hashed, listed sorted.
template <class T> using HashedRegistry = std::unordered_map<std::string, std::unique_ptr<T>>;

// Every registry of the process, reached only through registries().
struct Registries
{
    Registry<MonsterBasicData> monsters;
    Registry<MonsterGroup> monsterGroups;
    Registry<EmotionSet> emotionSets;
    HashedRegistry<FixedObjectData> fixedObjects;
    Registry<ScriptObjectData> scriptObjects;
    Registry<TreasureData> treasures;
    // Projectile records use their own deleter, so the map's erase and clear also release the Lua
    // effect code.
    std::map<std::string, std::unique_ptr<ProjectileData, ProjectileDataDeleter>> projectiles;
    Registry<PlayerBasicData> playerClasses;
    // Several looks per player class, kept in registration order under the class name.
    std::multimap<std::string, PlayerLook> playerLooks;
    Registry<ObjectGroup> objectGroups;
    Registry<ObjectGroupTemplate> objectGroupTemplates;
    HashedRegistry<ObjectTemplate> objectTemplates;
    /// A subtype's type name and, for a fixed object, its record: what creating one needs.
    struct Subtype
    {
        std::string type;
        const FixedObjectData* fixed = nullptr;
    };
    // Subtype to type name, filled by replace. The fixed pointer is kept equal to the fixedObjects
    // entry by linkFixedObject, and it is cleared whenever fixedObjects is cleared.
    std::unordered_map<std::string, Subtype> types;
    /// By creature type.
    std::map<std::string, ObjectFactory::CreatureCreator> creatureCreators;
};

Registries& registries()
{
    // A function-local static is built on first use, so registration may run before any other
    // setup.
    static Registries r;
    return r;
}

// Returns the record's raw pointer, or null for a missing key. Unlike operator[], it never inserts
// an entry.
template <class Map> auto find(const Map& map, const std::string& key) -> decltype(map.begin()->second.get())
{
    auto it = map.find(key);
    return it != map.end() ? it->second.get() : nullptr;
}

// Compared against both in linkFixedObject and in object creation, so the names must match the
// type given at registration.
const std::string FIXED_OBJECT = "FIXED_OBJECT";
const std::string WAYPOINT = "waypoint";

/// Points the subtype's entry at its fixed object record when it is one.
void linkFixedObject(const std::string& subtype)
{
    // A subtype registered under another type keeps a null fixed pointer even when a fixed object
    // record of that name exists.
    Registries& r = registries();
    auto it = r.types.find(subtype);
    if (it != r.types.end())
        it->second.fixed = it->second.type == FIXED_OBJECT ? find(r.fixedObjects, subtype) : nullptr;
}

/// Replaces the record of a key; the type name of a key stays with the kind that registered it first.
template <class Map, class T>
void replace(Map& map, const std::string& key, T* data, const char* type, const char* kind, bool silent)
{
    // The types entry is erased only when this same registry already held the key, so a key held
    // by another kind keeps its type. For example, monster "bat" then fixed object "bat" leaves
    // the type "MONSTER" with a null fixed pointer.
    Registries& r = registries();
    auto old = map.find(key);
    if (old != map.end())
    {
        if (!silent)
            LOG_WARNING("Duplicate %s type %s. Replacing data.", kind, key.c_str());
        if (type != nullptr)
            r.types.erase(key);
        // Erasing the old entry deletes the old record; for projectiles this goes through the
        // deleter.
        map.erase(old);
    }
    // The insert does not overwrite, so a type name from another kind survives. Object templates
    // pass a null type and never touch the types table.
    if (type != nullptr)
        r.types.insert(std::make_pair(key, Registries::Subtype{type, nullptr}));
    map[key].reset(data);
    // The link runs after the new record is stored, so the cached pointer never points at the
    // deleted old record.
    linkFixedObject(key);
}

/// Stores the record unless its key is taken; a refused record is deleted.
template <class T> bool refuseDuplicate(Registry<T>& map, const std::string& key, T* data, const char* kind)
{
    // The record is owned from the start, so a refused record is deleted when the function returns
    // false.
    std::unique_ptr<T> owned(data);
    if (map.count(key) != 0)
    {
        LOG_ERROR("%s with name %s already exists", kind, key.c_str());
        return false;
    }
    map[key] = std::move(owned);
    return true;
}

template <class Map>
const std::string& resolve(const Map& templates, const std::string& environment, const std::string& name,
                           std::string& scratch)
{
    // A name without a leading '$' is returned unchanged, with no lookup.
    if (name.empty() || name[0] != '$')
        return name;
    const auto* choices = find(templates, name);
    if (choices == nullptr)
        return scratch.assign(name, 1, std::string::npos);
    // The template record chooses a name for the environment. The returned reference belongs to
    // the registry.
    return choices->pickName(environment);
}

FixedObject* createFixedObject(const std::string& subtype, const FixedObjectData& data, int id)
{
    // Fixed objects are created static, with the record's shape copied in, angle 0 and the
    // record's layer.
    FixedObject* object = new FixedObject(id, subtype);
    object->setState(GameObject::STATE_STATIC);
    *object->getShape() = data.m_shape;
    object->setAngle(0.0f);
    object->setLayer(data.m_layer);
    return object;
}

/// Null when no creator is installed for the type.
WorldObject* createCreature(const std::string& type, const std::string& subtype, int id, const MonsterBasicData* data)
{
    // The type is passed on to the creator, so one creator can serve PLAYER, MONSTER and NPC.
    auto it = registries().creatureCreators.find(type);
    return it != registries().creatureCreators.end() ? it->second(type, subtype, id, data) : nullptr;
}

/// The names of a registry, sorted.
template <class Map> std::vector<std::string> keys(const Map& map)
{
    std::vector<std::string> result;
    for (const auto& entry : map)
        result.push_back(entry.first);
    // The sort makes the unordered registries list in the same order as the map ones.
    std::sort(result.begin(), result.end());
    return result;
}
} // namespace

void ObjectFactory::registerMonster(const std::string& subtype, MonsterBasicData* data, bool silent)
{
    replace(registries().monsters, subtype, data, "MONSTER", "Monster", silent);
}

void ObjectFactory::registerFixedObject(const std::string& subtype, FixedObjectData* data, bool silent)
{
    replace(registries().fixedObjects, subtype, data, "FIXED_OBJECT", "fixed object", silent);
}

void ObjectFactory::registerScriptObject(const std::string& subtype, ScriptObjectData* data)
{
    replace(registries().scriptObjects, subtype, data, "SCRIPTOBJECT", "scriptobject", false);
}

void ObjectFactory::registerTreasure(const std::string& subtype, TreasureData* data)
{
    replace(registries().treasures, subtype, data, "TREASURE", "treasure", false);
}

void ObjectFactory::registerProjectile(const std::string& subtype, ProjectileData* data)
{
    replace(registries().projectiles, subtype, data, "PROJECTILE", "missile", false);
}

void ObjectFactory::registerPlayer(const std::string& subtype, PlayerBasicData* data)
{
    replace(registries().playerClasses, subtype, data, "PLAYER", "player", false);
}

void ObjectFactory::registerObjectTemplate(const std::string& name, ObjectTemplate* data)
{
    replace(registries().objectTemplates, name, data, nullptr, "template", false);
}

bool ObjectFactory::registerObjectGroup(const std::string& name, ObjectGroup* data)
{
    return refuseDuplicate(registries().objectGroups, name, data, "Object group template");
}

bool ObjectFactory::registerObjectGroupTemplate(const std::string& name, ObjectGroupTemplate* data)
{
    return refuseDuplicate(registries().objectGroupTemplates, name, data, "Object template");
}

bool ObjectFactory::registerMonsterGroup(const std::string& name, MonsterGroup* data)
{
    return refuseDuplicate(registries().monsterGroups, name, data, "Monster group");
}

bool ObjectFactory::registerEmotionSet(EmotionSet* set)
{
    if (set == nullptr)
        return false;
    // The name is copied first, because refuseDuplicate takes ownership of the set and deletes it
    // when the name is taken.
    std::string name = set->m_name;
    return refuseDuplicate(registries().emotionSets, name, set, "Emotionset");
}

void ObjectFactory::registerPlayerLook(const std::string& playerClass, const PlayerLook& look)
{
    // A multimap inserts after the equal keys already there.
    registries().playerLooks.insert(std::make_pair(playerClass, look));
}

void ObjectFactory::removePlayerLooks(const std::string& playerClass)
{
    registries().playerLooks.erase(playerClass);
}

void ObjectFactory::setCreatureCreator(const std::string& type, const CreatureCreator& creator)
{
    // An empty std::function removes the entry, so createCreature returns null for that type.
    if (creator)
        registries().creatureCreators[type] = creator;
    else
        registries().creatureCreators.erase(type);
}

void ObjectFactory::setCreatureCreator(const CreatureCreator& creator)
{
    for (const char* type : {"PLAYER", "MONSTER", "NPC"})
        setCreatureCreator(type, creator);
}

const MonsterBasicData* ObjectFactory::getMonsterData(const std::string& subtype)
{
    // Lookups with find never insert, so a misspelt subtype adds no empty entry.
    const MonsterBasicData* data = find(registries().monsters, subtype);
    if (data == nullptr)
        LOG_ERROR("subtype not found: %s", subtype.c_str());
    return data;
}

const FixedObjectData* ObjectFactory::getFixedObjectData(const std::string& subtype)
{
    const FixedObjectData* data = find(registries().fixedObjects, subtype);
    if (data == nullptr)
        LOG_ERROR("subtype not found: %s", subtype.c_str());
    return data;
}

const PlayerBasicData* ObjectFactory::getPlayerBasicData(const std::string& subtype)
{
    return find(registries().playerClasses, subtype);
}

const ProjectileData* ObjectFactory::getProjectileData(const std::string& subtype)
{
    return find(registries().projectiles, subtype);
}

const EmotionSet* ObjectFactory::getEmotionSet(const std::string& name)
{
    return find(registries().emotionSets, name);
}

const MonsterGroup* ObjectFactory::getMonsterGroup(const std::string& name)
{
    return find(registries().monsterGroups, name);
}

const ObjectGroup* ObjectFactory::getObjectGroup(const std::string& name)
{
    return find(registries().objectGroups, name);
}

const std::string& ObjectFactory::getObjectType(const std::string& subtype)
{
    static const std::string none = "NONE";
    auto it = registries().types.find(subtype);
    // The returned reference is the registry's own string and stays valid while the entry stays.
    // Unknown subtypes get the static "NONE".
    return it != registries().types.end() ? it->second.type : none;
}

TranslatableString ObjectFactory::getObjectName(const std::string& subtype)
{
    const MonsterBasicData* monster = find(registries().monsters, subtype);
    if (monster != nullptr)
        return monster->m_name;
    // Any subtype that is not a monster gets its own name with an empty domain.
    return TranslatableString(subtype, "");
}

const PlayerLook* ObjectFactory::getPlayerLook(const std::string& playerClass, const std::string& name)
{
    auto range = registries().playerLooks.equal_range(playerClass);
    // Looks are scanned in registration order, so the first look with the name wins when several
    // share it.
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second.m_name == name)
            return &it->second;
    }
    return nullptr;
}

void ObjectFactory::getPlayerLooks(const std::string& playerClass, std::list<PlayerLook>& looks)
{
    auto range = registries().playerLooks.equal_range(playerClass);
    for (auto it = range.first; it != range.second; ++it)
        looks.push_back(it->second);
}

Shape ObjectFactory::getObjectGroupShape(const std::string& name)
{
    std::string key = name;
    // Leading '$' characters are stripped one at a time, with the group templates tried at each
    // step. For "$$cave", the templates "$$cave" and "$cave" are tried, then the group "cave".
    while (!key.empty() && key[0] == '$')
    {
        const ObjectGroupTemplate* choices = find(registries().objectGroupTemplates, key);
        if (choices != nullptr)
            return choices->m_shape;
        key.erase(0, 1);
    }
    const ObjectGroup* group = find(registries().objectGroups, key);
    if (group != nullptr)
        return group->m_shape;
    Shape unknown;
    // A centre of (-1, -1) marks an unknown group for callers; the rest of the shape keeps Shape's
    // defaults.
    unknown.m_center = Vector(-1.0f, -1.0f);
    return unknown;
}

std::string ObjectFactory::resolveObjectTemplate(const std::string& environment, const std::string& name)
{
    // The result is copied into the returned string before scratch goes out of scope.
    std::string scratch;
    return resolve(registries().objectTemplates, environment, name, scratch);
}

const std::string& ObjectFactory::resolveObjectTemplate(const std::string& environment, const std::string& name,
                                                        std::string& scratch)
{
    return resolve(registries().objectTemplates, environment, name, scratch);
}

std::string ObjectFactory::resolveGroupTemplate(const std::string& environment, const std::string& name)
{
    std::string scratch;
    return resolve(registries().objectGroupTemplates, environment, name, scratch);
}

const std::map<std::string, std::unique_ptr<MonsterBasicData>>& ObjectFactory::getMonsterDataMap()
{
    return registries().monsters;
}

const std::map<std::string, std::unique_ptr<PlayerBasicData>>& ObjectFactory::getPlayerClasses()
{
    return registries().playerClasses;
}

std::map<std::string, std::string> ObjectFactory::getObjectTypes()
{
    std::map<std::string, std::string> types;
    // The copy is an ordered map, so callers see subtypes sorted.
    for (const auto& entry : registries().types)
        types.emplace(entry.first, entry.second.type);
    return types;
}

std::vector<std::string> ObjectFactory::getRegisteredNames(const std::string& kind)
{
    Registries& r = registries();
    // Each kind name selects one registry; any other string gives an empty list.
    if (kind == "monsters")
        return keys(r.monsters);
    if (kind == "monster groups")
        return keys(r.monsterGroups);
    if (kind == "emotion sets")
        return keys(r.emotionSets);
    if (kind == "fixed objects")
        return keys(r.fixedObjects);
    if (kind == "script objects")
        return keys(r.scriptObjects);
    if (kind == "treasures")
        return keys(r.treasures);
    if (kind == "projectiles")
        return keys(r.projectiles);
    if (kind == "player classes")
        return keys(r.playerClasses);
    if (kind == "object groups")
        return keys(r.objectGroups);
    if (kind == "object group templates")
        return keys(r.objectGroupTemplates);
    if (kind == "object templates")
        return keys(r.objectTemplates);
    return {};
}

WorldObject* ObjectFactory::createObject(const std::string& type, const std::string& subtype, int id)
{
    // Compared as strings, which looks at the length first: a region's generation makes thousands.
    static const std::string PLAYER = "PLAYER", MONSTER = "MONSTER", NPC = "NPC", SCRIPTOBJECT = "SCRIPTOBJECT",
                             TREASURE = "TREASURE";
    Registries& r = registries();
    if (type == PLAYER)
        return createCreature(type, subtype, id, nullptr);
    else if (type == MONSTER || type == NPC)
    {
        const MonsterBasicData* monster = find(r.monsters, subtype);
        if (monster != nullptr)
            return createCreature(type, subtype, id, monster);
    }
    else if (type == FIXED_OBJECT)
    {
        // The waypoint subtype needs no registered record.
        if (subtype == WAYPOINT)
            return new Waypoint(id);
        const FixedObjectData* fixed = find(r.fixedObjects, subtype);
        if (fixed != nullptr)
            return createFixedObject(subtype, *fixed, id);
    }
    else if (type == SCRIPTOBJECT)
    {
        const ScriptObjectData* script = find(r.scriptObjects, subtype);
        if (script != nullptr)
        {
            ScriptObject* object = new ScriptObject(id);
            *object->getShape() = script->m_shape;
            object->setAngle(0.0f);
            object->setSubtype(subtype);
            object->setLayer(script->m_layer);
            object->setRenderInfo(script->m_renderInfo);
            object->setInteractionFlags(script->m_interactionFlags);
            // Each event is copied, so every script object owns its own events and the record's
            // stay intact.
            for (const auto& event : script->m_events)
                object->addEvent(event.first, new Event(*event.second));
            return object;
        }
    }
    else if (type == TREASURE)
    {
        const TreasureData* treasure = find(r.treasures, subtype);
        if (treasure != nullptr)
        {
            Treasure* object = new Treasure(id, *treasure);
            object->setSubtype(subtype);
            return object;
        }
    }
    else
        return nullptr;
    LOG_ERROR("subtype not found: %s", subtype.c_str());
    return nullptr;
}

WorldObject* ObjectFactory::createObjectOfSubtype(const std::string& subtype, const std::string*& type, int id)
{
    static const std::string none = "NONE";
    const Registries& r = registries();
    auto it = r.types.find(subtype);
    if (it == r.types.end())
    {
        type = &none;
        return nullptr;
    }
    type = &it->second.type;
    // Cached fixed records are built directly, skipping createObject's second lookup. The waypoint
    // is excluded so that it still becomes a Waypoint.
    if (it->second.fixed != nullptr && subtype != WAYPOINT)
        return createFixedObject(subtype, *it->second.fixed, id);
    return createObject(it->second.type, subtype, id);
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

void ObjectFactory::cleanupObjectData(int bits)
{
    Registries& r = registries();
    // Bit 0x2 selects monsters with their groups and emotion sets, 0x4 the placed object kinds,
    // and 0x10 projectiles. Other bits do nothing here.
    if (bits & 0x2)
    {
        r.monsters.clear();
        r.monsterGroups.clear();
        r.emotionSets.clear();
    }
    if (bits & 0x4)
    {
        r.fixedObjects.clear();
        r.scriptObjects.clear();
        r.treasures.clear();
        // The cached fixed pointers must be nulled with the records, otherwise
        // createObjectOfSubtype would use deleted records.
        for (auto& entry : r.types)
            entry.second.fixed = nullptr;
    }
    if (bits & 0x10)
        r.projectiles.clear();
    // insert keeps existing entries, so this only adds a PLAYER type name for a registered class
    // that has none.
    for (const auto& entry : r.playerClasses)
        r.types.insert(std::make_pair(entry.first, Registries::Subtype{"PLAYER", nullptr}));
}

void ObjectFactory::cleanup(int bits)
{
    // Object data is cleared first, so the types table already holds no fixed pointer when
    // templates and groups go.
    cleanupObjectData(bits);
    Registries& r = registries();
    if (bits & 0x4)
    {
        r.objectTemplates.clear();
        r.objectGroups.clear();
        r.objectGroupTemplates.clear();
    }
    if (bits & 0x1)
        r.playerClasses.clear();
}

void ObjectFactory::reset()
{
    // The default mask selects every bit used here, so all records are deleted before the tables
    // and creators are cleared.
    cleanup();
    Registries& r = registries();
    r.playerLooks.clear();
    r.types.clear();
    r.creatureCreators.clear();
}
