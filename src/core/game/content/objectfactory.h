#ifndef VELMORA_OBJECTFACTORY_H
#define VELMORA_OBJECTFACTORY_H

#include "emotionset.h"
#include "gamedata.h"
#include "geometry.h"
#include "translatablestring.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Projectile;
class WorldObject;
struct FixedObjectData;
struct ProjectileData;
struct ScriptObjectData;
struct TreasureData;

/// The process-wide registries of the records read from the data files, and
/// the creation of game objects from them by type and subtype.
class ObjectFactory
{
public:
    /// Makes a creature: "PLAYER" (data null, the subtype is the player class)
    /// or "MONSTER" and "NPC" (data the registered monster type). Null when it cannot.
    typedef std::function<WorldObject*(const std::string& type, const std::string& subtype, int id,
                                       const MonsterBasicData* data)>
        CreatureCreator;

    // Registration: the registry takes over the record. Replacing kinds log a
    // Warning and delete the old record; refusing kinds log an Error, delete
    // the new record and return false.
    static void registerMonster(const std::string& subtype, MonsterBasicData* data, bool silent = false);
    static void registerFixedObject(const std::string& subtype, FixedObjectData* data, bool silent = false);
    static void registerScriptObject(const std::string& subtype, ScriptObjectData* data);
    static void registerTreasure(const std::string& subtype, TreasureData* data);
    static void registerProjectile(const std::string& subtype, ProjectileData* data);
    static void registerPlayer(const std::string& subtype, PlayerBasicData* data);
    static void registerObjectTemplate(const std::string& name, ObjectTemplate* data);
    static bool registerObjectGroup(const std::string& name, ObjectGroup* data);
    static bool registerObjectGroupTemplate(const std::string& name, ObjectGroupTemplate* data);
    static bool registerMonsterGroup(const std::string& name, MonsterGroup* data);
    /// Registered under the set's own name.
    static bool registerEmotionSet(EmotionSet* set);
    /// Added after the looks the class has already.
    static void registerPlayerLook(const std::string& playerClass, const PlayerLook& look);
    /// Forgets the looks of a class (before the class is read again).
    static void removePlayerLooks(const std::string& playerClass);
    /// The creator of one creature type ("PLAYER", "MONSTER" or "NPC"); null removes it.
    static void setCreatureCreator(const std::string& type, const CreatureCreator& creator);
    /// The same creator for all three creature types.
    static void setCreatureCreator(const CreatureCreator& creator);

    // Lookups; none creates entries.
    /// Null after an Error "subtype not found: %s".
    static const MonsterBasicData* getMonsterData(const std::string& subtype);
    /// Null after an Error "subtype not found: %s".
    static const FixedObjectData* getFixedObjectData(const std::string& subtype);
    static const PlayerBasicData* getPlayerBasicData(const std::string& subtype);
    static const ProjectileData* getProjectileData(const std::string& subtype);
    static const EmotionSet* getEmotionSet(const std::string& name);
    static const MonsterGroup* getMonsterGroup(const std::string& name);
    static const ObjectGroup* getObjectGroup(const std::string& name);
    /// "NONE" for a subtype that was never registered.
    static const std::string& getObjectType(const std::string& subtype);
    /// A monster type's display name; for any other subtype the subtype itself, untranslated.
    static TranslatableString getObjectName(const std::string& subtype);
    /// The first look of the class with that name, or null.
    static const PlayerLook* getPlayerLook(const std::string& playerClass, const std::string& name);
    /// Appends the class's looks in registration order.
    static void getPlayerLooks(const std::string& playerClass, std::list<PlayerLook>& looks);
    /// The footprint of an object group or '$' group template; an unknown
    /// group gives a circle of radius 0 centred at (-1, -1).
    static Shape getObjectGroupShape(const std::string& name);
    /// The object subtype a name stands for in an environment: a plain name
    /// itself, a '$' template one of its environment's subtypes ("" when it
    /// lists none; "notype" means nothing is placed), an unknown '$' name
    /// without its '$'.
    static std::string resolveObjectTemplate(const std::string& environment, const std::string& name);
    /// The same without a copy: the result is name, a registry's own string (valid until the
    /// registry changes) or scratch.
    static const std::string& resolveObjectTemplate(const std::string& environment, const std::string& name,
                                                    std::string& scratch);
    /// The same for object groups and '$' group templates.
    static std::string resolveGroupTemplate(const std::string& environment, const std::string& name);

    // Whole registries, for listing.
    static const std::map<std::string, std::unique_ptr<MonsterBasicData>>& getMonsterDataMap();
    static const std::map<std::string, std::unique_ptr<PlayerBasicData>>& getPlayerClasses();
    /// Every registered subtype with its type name.
    static std::map<std::string, std::string> getObjectTypes();
    static std::vector<std::string> getRegisteredNames(const std::string& kind);

    /// A new object, in no region; id 0 takes a fresh id. Null for an unknown
    /// type, and with an Error for an unknown subtype.
    static WorldObject* createObject(const std::string& type, const std::string& subtype, int id = 0);
    /// The same for the type the subtype was registered with, found in the same lookup as the
    /// subtype's record; type points at that type's name, "NONE" for an unknown subtype.
    static WorldObject* createObjectOfSubtype(const std::string& subtype, const std::string*& type, int id = 0);
    /// A new projectile of the registered kind; null (with an Error) for an unknown one.
    static Projectile* createProjectile(const std::string& subtype, int id = 0);

    /// Deletes the records the data reload bits select: 0x2 monsters, monster
    /// groups and emotion sets, 0x4 fixed objects, script objects and treasures,
    /// 0x10 projectiles. Type names stay.
    static void cleanupObjectData(int bits);
    /// cleanupObjectData, then with 0x4 templates and object groups, with 0x1 player classes.
    static void cleanup(int bits = 0x0FFFFFFF);
    /// Forgets every record, type name and look and the creature creator.
    static void reset();
};

#endif
