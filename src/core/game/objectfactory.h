#ifndef VELMORA_OBJECTFACTORY_H
#define VELMORA_OBJECTFACTORY_H

#include "emotionset.h"
#include "gamedata.h"
#include "geometry.h"
#include "translatablestring.h"

#include <functional>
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

/// A template of objects, locations and areas placed together, relative to its centre (0, 0).
struct ObjectGroupTemplate
{
    struct Entry
    {
        std::string m_subtype;
        /// A name under which scripts find the object; may be empty.
        std::string m_name;
        Vector m_center;
        /// Radians.
        float m_angle = 0.0f;
        float m_probability = 1.0f;
        bool m_randomAngle = false;
        float m_height = 0.0f;
    };

    Shape m_shape;
    std::vector<Entry> m_objects;
    std::map<std::string, Vector> m_locations;
    std::map<std::string, Shape> m_areas;
};

/// Monsters created together around a point.
struct MonsterGroup
{
    struct Entry
    {
        std::string m_subtype;
        float m_probability = 1.0f;
        int m_number = 1;
    };

    std::vector<Entry> m_entries;
};

/// Registries of the object data read from the data files and creation of
/// objects by type and subtype. Creatures are made by the creator their kinds
/// register.
class ObjectFactory
{
public:
    /// Makes a creature ("PLAYER", "MONSTER", "NPC") of a subtype; null when it cannot.
    typedef std::function<WorldObject*(const std::string& type, const std::string& subtype, int id)> CreatureCreator;

    /// The display name of a subtype: the subtype itself, untranslated.
    static TranslatableString getObjectName(const std::string& subtype);

    /// A new object, in no region; id 0 takes a fresh id. Null (with an Error) for an unknown subtype.
    static WorldObject* createObject(const std::string& type, const std::string& subtype, int id = 0);
    /// A new projectile of the registered kind; null (with an Error) for an unknown one.
    static Projectile* createProjectile(const std::string& subtype, int id = 0);
    static const ProjectileData* getProjectileData(const std::string& subtype);
    /// "NONE" for a subtype that is not registered.
    static std::string getObjectType(const std::string& subtype);
    /// The subtype to create for a generic type in an environment; generic types
    /// starting with "$" are templates. "" when none is found, "notype" for nothing.
    static std::string resolveObjectTemplate(const std::string& environment, const std::string& generic);
    /// The object group to create for a group template in an environment.
    static std::string resolveGroupTemplate(const std::string& environment, const std::string& name);
    static const ObjectGroupTemplate* getObjectGroup(const std::string& name);
    /// The footprint of an object group or group template; centre (-1, -1) for a name that is neither.
    static Shape getObjectGroupShape(const std::string& name);
    static const MonsterGroup* getMonsterGroup(const std::string& name);
    /// The registered emotion set of that name, or null.
    static const EmotionSet* getEmotionSet(const std::string& name);

    // Registration; each replaces an entry of the same name.
    static void registerProjectile(const ProjectileData& data);
    static void registerFixedObject(const std::string& subtype, const FixedObjectData& data);
    static void registerScriptObject(const std::string& subtype, ScriptObjectData* data);
    static void registerTreasure(const TreasureData& data);
    /// A creature subtype and its type.
    static void registerCreatureType(const std::string& subtype, const std::string& type);
    static void registerObjectGroup(const std::string& name, const ObjectGroupTemplate& group);
    static void registerMonsterGroup(const std::string& name, const MonsterGroup& group);
    /// The subtype a template stands for in an environment.
    static void registerObjectTemplate(const std::string& name, const std::string& environment,
                                       const std::string& subtype);
    static void registerGroupTemplate(const std::string& name, const std::string& environment,
                                      const std::string& group);
    /// The footprint that every group a template stands for shares.
    static void registerGroupTemplateShape(const std::string& name, const Shape& shape);
    /// Takes over the set; a name already registered is refused with an Error (the set is deleted).
    static bool registerEmotionSet(EmotionSet* set);
    static void setCreatureCreator(const CreatureCreator& creator);
    /// Takes over the record of a player class, replacing one of the same subtype.
    static void registerPlayer(const std::string& subtype, PlayerBasicData* data);
    /// Null for a class that is not registered.
    static const PlayerBasicData* getPlayerBasicData(const std::string& subtype);
    /// Forgets every registered record and the creature creator.
    static void cleanup();
};

#endif
