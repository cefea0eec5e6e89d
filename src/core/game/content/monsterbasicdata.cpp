// MonsterBasicData: the XML form of a monster type.

#include "gamedata.h"

#include "xmlutil.h"

#include <tinyxml.h>

namespace
{
/// The child of that name, or a new one inserted after the anchor, which then becomes the anchor.
TiXmlElement* childOrNew(TiXmlElement* parent, const char* name, TiXmlNode*& anchor)
{
    // An existing child is returned as is and the anchor does not move, so a child created later
    // goes after the last child this chain created, or after the starting anchor when none was
    // created yet.
    TiXmlElement* child = parent->FirstChildElement(name);
    if (child != nullptr)
        return child;
    child = XMLUtil::insertChild(parent, anchor, TiXmlElement(name));
    anchor = child;
    return child;
}

void writeDropSlot(TiXmlElement* element, const DropSlot& slot)
{
    XMLUtil::setDoubleAttribute(element, "pbig", slot.m_pbig, 0);
    XMLUtil::setDoubleAttribute(element, "pmedium", slot.m_pmedium, 0);
    XMLUtil::setDoubleAttribute(element, "psmall", slot.m_psmall, 0);
    XMLUtil::setDoubleAttribute(element, "pgold", slot.m_pgold, 0);
    XMLUtil::setIntAttribute(element, "min_level", slot.m_minLevel);
    XMLUtil::setIntAttribute(element, "max_level", slot.m_maxLevel);
    // The loader's default gold amount is 1.
    const std::pair<const char*, int> gold[] = {{"min_gold", slot.m_minGold}, {"max_gold", slot.m_maxGold}};
    for (const auto& amount : gold)
    {
        // A gold amount of 1 is written by removing the attribute, so loading falls back to its
        // default of 1. For example, min_gold 1 leaves no attribute, and max_gold 5 writes
        // max_gold="5".
        if (amount.second == 1)
            element->RemoveAttribute(amount.first);
        else
            element->SetAttribute(amount.first, amount.second);
    }
    XMLUtil::setDoubleAttribute(element, "magic_prob", slot.m_magicProb, 0);
    XMLUtil::setDoubleAttribute(element, "magic_power", slot.m_magicPower, 0);
}

void writeDropSlots(TiXmlElement* element, const DropSlot (&slots)[4])
{
    // Existing Dropslot elements are reused in document order. With three existing elements and
    // two used slots, the first two are overwritten and the third is removed by the loop at the
    // end.
    TiXmlElement* next = element->FirstChildElement("Dropslot");
    TiXmlNode* previous = nullptr;
    for (const DropSlot& slot : slots)
    {
        // A slot with a negative max level writes nothing and takes no element, so the next used
        // slot takes the next existing element.
        if (slot.m_maxLevel < 0)
            continue;
        TiXmlElement* target = next;
        if (target == nullptr)
            target = XMLUtil::insertChild(element, previous, TiXmlElement("Dropslot"));
        else
            next = next->NextSiblingElement("Dropslot");
        writeDropSlot(target, slot);
        previous = target;
    }
    // Dropslot elements left over after the used slots are removed, so a monster with fewer slots
    // than before keeps no earlier ones.
    while (next != nullptr)
    {
        TiXmlElement* surplus = next;
        // The iterator moves on before RemoveChild, because TinyXML deletes the removed node.
        next = next->NextSiblingElement("Dropslot");
        element->RemoveChild(surplus);
    }
}
} // namespace

void MonsterAIVars::writeToXML(TiXmlNode* node) const
{
    // A null node or a non-element node returns without writing.
    TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    if (element == nullptr)
        return;
    XMLUtil::setDoubleAttribute(element, "ai_sight_range", m_sightRange, 12);
    // Shoot and action ranges use the sight range as their default, as the loader does when it
    // reads them.
    XMLUtil::setDoubleAttribute(element, "ai_shoot_range", m_shootRange, m_sightRange);
    XMLUtil::setDoubleAttribute(element, "ai_action_range", m_actionRange, m_sightRange);
    XMLUtil::setDoubleAttribute(element, "ai_randaction_prob", m_randomActionProb, 0);
    // The names the monster loader reads, so that a written type loads back unchanged.
    XMLUtil::setDoubleAttribute(element, "ai_chase_range", m_chaseRange, 20);
    XMLUtil::setDoubleAttribute(element, "ai_warn_range", m_warnRange, 4);
}

void MonsterBasicData::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    if (element == nullptr)
        return;

    GameObject::writeLayerAttribute(element, m_layer);
    element->SetAttribute("race", m_race.c_str());
    XMLUtil::setStringAttribute(element, "fraction", m_fraction, "MONSTER");
    element->SetAttribute("name", m_name.getRawText().c_str());

    // The first child this call creates goes after the graphic element, Mesh before RenderInfo,
    // when the monster has one.
    TiXmlNode* anchor = element->FirstChildElement("Mesh");
    if (anchor == nullptr)
        anchor = element->FirstChildElement("RenderInfo");

    // The calls run in this order so that any children they create follow one another as
    // Dropslots, BasicAttributes, Geometry, AI.
    writeDropSlots(childOrNew(element, "Dropslots", anchor), m_dropSlots);
    m_baseAttributes.writeToXML(childOrNew(element, "BasicAttributes", anchor));
    childOrNew(element, "Geometry", anchor)->SetDoubleAttribute("radius", m_radius);
    m_ai.writeToXML(childOrNew(element, "AI", anchor));
}
