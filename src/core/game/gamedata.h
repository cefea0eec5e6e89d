#ifndef VELMORA_GAMEDATA_H
#define VELMORA_GAMEDATA_H

#include "attributes.h"

#include <list>
#include <map>
#include <string>

class CharConv;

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

#endif
