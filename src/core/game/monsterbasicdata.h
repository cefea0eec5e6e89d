#ifndef VELMORA_MONSTERBASICDATA_H
#define VELMORA_MONSTERBASICDATA_H

#include "attributes.h"
#include "gameobject.h"
#include "itemfactory.h"
#include "translatablestring.h"

#include <string>

class TiXmlNode;

/// How a monster type's AI sees and reacts.
struct MonsterAIVars
{
    float m_sightRange = 12.0f;
    float m_shootRange = 12.0f;
    /// Kept and written; the AI does not use it.
    float m_actionRange = 12.0f;
    /// Kept and written; the AI does not use it.
    float m_randomActionProb = 0.0f;
    float m_chaseRange = 20.0f;
    float m_warnRange = 4.0f;

    /// Writes the ranges into an "AI" element in place.
    void writeToXML(TiXmlNode* node) const;
};

/// The record of one monster type.
struct MonsterBasicData
{
    /// Every drop slot unused: chances 0, levels and gold -1, magic power 1.
    MonsterBasicData();

    /// Writes the type into its "Monster" element in place; children it lacks are
    /// inserted after the "Mesh" or "RenderInfo" child.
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

#endif
