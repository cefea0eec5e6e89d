#ifndef VELMORA_GAMEDATA_H
#define VELMORA_GAMEDATA_H

#include "attributes.h"
#include "gameobject.h"
#include "geometry.h"
#include "itemfactory.h"
#include "translatablestring.h"

#include <list>
#include <map>
#include <string>
#include <unordered_map>

class CharConv;
class TiXmlNode;

/// Sets a drop slot to the values of a type that names no drops: chances 0,
/// levels and gold -1, magic power 1.
void clearDropSlot(DropSlot& slot);

/// One selectable look of a player class.
struct PlayerLook
{
    /// 1 male, 2 female.
    int m_gender = 1;
    std::string m_name;
    std::string m_renderInfo;
    std::string m_emotionSet;
    std::string m_hair;
    std::string m_itemSuffix;

    /// Gender as one char, render info, item suffix, then hair and emotion set; the name is not written.
    void toString(CharConv* cv) const;
    /// Hair and emotion set only from streams newer than version 12.
    void fromString(CharConv* cv);
};

/// How a monster type's AI sees and reacts.
struct MonsterAIVars
{
    float m_sightRange = 12.0f;
    float m_shootRange = 12.0f;
    float m_actionRange = 12.0f;
    float m_randomActionProb = 0.0f;
    float m_chaseRange = 20.0f;
    float m_warnRange = 4.0f;

    /// Writes the ranges into an "AI" element in place.
    void writeToXML(TiXmlNode* node) const;
};

/// The record of one monster type.
struct MonsterBasicData
{
    MonsterBasicData();

    /// Writes the type into its "Monster" element in place, in the words the monster
    /// loader reads; children it lacks are inserted after the "Mesh" or "RenderInfo" child.
    void writeToXML(TiXmlNode* node) const;

    BaseAttributes m_baseAttributes;
    std::string m_type;
    std::string m_subtype;
    std::string m_race;
    std::string m_fraction;
    DropSlot m_dropSlots[4];
    MonsterAIVars m_ai;
    float m_radius = 0.0f;
    short m_layer = GameObject::LAYER_NORMAL;
    TranslatableString m_name;
    std::string m_emotionSet;
};

/// Monster types spawned together: each entry rolls number times with its chance.
struct MonsterGroup
{
    struct SubGroup
    {
        std::string m_subtype;
        int m_number = 1;
        float m_prob = 1.0f;
    };

    std::list<SubGroup> m_subgroups;
};

/// One entry of a player class's skill tree.
struct LearnableAbility
{
    std::string m_type;
    float m_skilltreePosX = 0.0f;
    float m_skilltreePosY = 0.0f;
    int m_id = 0;
    int m_skilltreeTab = 0;
    std::string m_image;
    short m_requiredLevel = 0;
    std::list<std::string> m_requiredAbilities;
};

/// The record of one player class; its looks are kept apart (ObjectFactory::getPlayerLooks).
struct PlayerBasicData
{
    BaseAttributes m_baseAttributes;
    std::string m_subtype;
    std::string m_name;
    /// The ability a new player of the class has on its action slots.
    std::string m_basicAbility;
    /// Keyed by id: 0, 1, 2 ... in file order.
    std::map<int, LearnableAbility> m_learnableAbilities;
    std::string m_tabNames[3];
    std::list<std::string> m_itemRequirementTags;
    /// Item subtypes a new player of the class receives.
    std::list<std::string> m_startItems;
};

/// One object of an object group, relative to the group's centre.
struct GroupObject
{
    std::string m_subtype;
    /// A name under which scripts find the object; may be empty.
    std::string m_name;
    Vector m_center;
    /// Radians.
    float m_angle = 0.0f;
    float m_probability = 1.0f;
    /// A random angle instead of m_angle.
    bool m_probAngle = false;
    float m_height = 0.0f;
};

/// Objects, locations and areas placed together, relative to the group's centre (0, 0).
struct ObjectGroup
{
    void addObject(const GroupObject& object) { m_objects.push_back(object); }
    /// A later location of the same name replaces the earlier one.
    void addLocation(const std::string& name, const Vector& position) { m_locations[name] = position; }
    /// The first area of a name stays.
    void addArea(const std::string& name, const Shape& area) { m_areas.insert(std::make_pair(name, area)); }

    Shape m_shape;
    Vector m_waypointPosition;
    std::list<GroupObject> m_objects;
    std::map<std::string, Vector> m_locations;
    std::map<std::string, Shape> m_areas;
};

/// The concrete names a template stands for, by environment.
struct TemplateChoices
{
    /// Appends the name to the environment's list, creating the entry.
    void addObject(const std::string& environment, const std::string& name)
    {
        m_environments[environment].push_back(name);
    }
    /// A random name of the environment's list; an environment "a#b" not listed
    /// is tried as "a", then the default environment. Empty when nothing fits.
    const std::string& pickName(const std::string& environment) const;

    /// Hashed: a region's generation picks a name for every object it places.
    std::unordered_map<std::string, std::vector<std::string>> m_environments;
    std::string m_defaultEnvironment;
};

/// Object subtypes that stand in for one '$' name, by environment.
struct ObjectTemplate : TemplateChoices
{
    std::string m_type;
};

/// Object groups that stand in for one '$' name, by environment, with their common footprint.
struct ObjectGroupTemplate : TemplateChoices
{
    Shape m_shape;
};

#endif
