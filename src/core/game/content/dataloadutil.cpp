/*
 * Helpers shared by the XML data loaders: they load a file while its path is the loader's current
 * file, refuse out-of-range numbers with a logged error, and read shapes, drop slots and layer
 * names from element attributes. The functions keep no state of their own; the current file name
 * belongs to the caller, and SourceScope restores it.
 */
#include "dataloadutil.h"

#include "elementattributes.h"
#include "gameobject.h"
#include "geometry.h"
#include "itemfactory.h"
#include "logger.h"
#include "xmlutil.h"

#include <tinyxml.h>

namespace dataload
{
bool loadFile(const std::string& path, std::string& currentFile, const std::function<void(TiXmlNode*)>& walk)
{
    TiXmlDocument doc;
    // On a load failure walk is never called and the current file is left unchanged.
    if (!XMLUtil::loadDocument(doc, path))
        return false;
    // The previous current file comes back when the scope ends, after the walk.
    SourceScope source(currentFile, path);
    walk(&doc);
    return true;
}

bool checkLimit(const std::string& file, const char* element, const char* attribute, int value, int low, int high)
{
    // Both bounds are inclusive: with 2 and 512, 512 passes and 513 is refused.
    if (value >= low && value <= high)
        return true;
    LOG_ERROR("%s: <%s> with %s=\"%i\" refused: it must be from %i to %i", file.c_str(), element, attribute, value, low,
              high);
    return false;
}

TiXmlElement* asElement(TiXmlNode* node)
{
    return node != nullptr ? node->ToElement() : nullptr;
}

bool isComment(const TiXmlNode* node)
{
    return node->Type() == TiXmlNode::TINYXML_COMMENT;
}

void readShape(const ElementAttributes& attributes, const char* typeAttribute, Shape& shape)
{
    std::string type;
    attributes.getString(typeAttribute, type, "CIRCLE");
    // Only the fields of the chosen kind are written; the others keep their values.
    if (type == "RECT")
    {
        shape.m_type = Shape::RECT;
        attributes.getFloat("extent_x", shape.m_extent.m_x, 0.0f);
        attributes.getFloat("extent_y", shape.m_extent.m_y, 0.0f);
    }
    else
    {
        shape.m_type = Shape::CIRCLE;
        attributes.getFloat("radius", shape.m_radius, 0.0f);
    }
}

void readDropSlots(TiXmlElement* element, DropSlot* slots)
{
    ElementAttributes attr;
    int index = 0;
    // Children past the fourth are ignored; fewer children leave the remaining slots untouched.
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr && index < 4;
         child = child->NextSiblingElement(), ++index)
    {
        DropSlot& slot = slots[index];
        attr.parse(child);
        attr.getFloat("pbig", slot.m_pbig, 0.0f);
        attr.getFloat("pmedium", slot.m_pmedium, 0.0f);
        attr.getFloat("psmall", slot.m_psmall, 0.0f);
        attr.getFloat("pgold", slot.m_pgold, 0.0f);
        // The chance of dropping nothing is what the four chances leave: 0.1, 0.2, 0.3 and 0.1
        // leave 0.3.
        slot.m_pnothing = 1.0f;
        slot.m_pnothing -= slot.m_pbig;
        slot.m_pnothing -= slot.m_pmedium;
        slot.m_pnothing -= slot.m_psmall;
        slot.m_pnothing -= slot.m_pgold;
        attr.getInt("min_level", slot.m_minLevel, 0);
        attr.getInt("max_level", slot.m_maxLevel, 0);
        attr.getInt("min_gold", slot.m_minGold, 1);
        attr.getInt("max_gold", slot.m_maxGold, 1);
        attr.getFloat("magic_prob", slot.m_magicProb, 0.0f);
        attr.getFloat("magic_power", slot.m_magicPower, 0.0f);
    }
}

bool layerByName(const std::string& name, bool noCollision, short& layer)
{
    // NOCOLLISION is accepted only when noCollision is true.
    if (name == "NORMAL")
        layer = GameObject::LAYER_NORMAL;
    else if (name == "BASE")
        layer = GameObject::LAYER_BASE;
    else if (name == "AIR")
        layer = GameObject::LAYER_AIR;
    else if (noCollision && name == "NOCOLLISION")
        layer = GameObject::LAYER_NOCOLLISION;
    else
        return false;
    return true;
}
} // namespace dataload
