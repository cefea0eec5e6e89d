#include "fixedobject.h"

#include "charconv.h"
#include "netevent.h"

#include <tinyxml.h>

namespace
{
void readBool(CharConv* cv, bool& value)
{
    char c = 0;
    cv->readChar(c);
    if (!cv->failed())
        value = c != 0;
}

const ObjectTypeName& fixedObjectType()
{
    static const ObjectTypeName type("FIXED_OBJECT");
    return type;
}
} // namespace

void FixedObjectData::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    if (element == nullptr)
        return;
    GameObject::writeLayerAttribute(element, m_layer);

    TiXmlElement* geometry = element->FirstChildElement("Geometry");
    if (geometry == nullptr)
    {
        TiXmlElement fresh("Geometry");
        geometry = element->InsertEndChild(fresh)->ToElement();
    }
    if (m_shape.m_type == Shape::CIRCLE)
    {
        geometry->SetAttribute("shape", "CIRCLE");
        geometry->SetDoubleAttribute("radius", m_shape.m_radius);
        geometry->RemoveAttribute("extent_x");
        geometry->RemoveAttribute("extent_y");
    }
    else
    {
        geometry->SetAttribute("shape", "RECT");
        geometry->SetDoubleAttribute("extent_x", m_shape.m_extent.m_x);
        geometry->SetDoubleAttribute("extent_y", m_shape.m_extent.m_y);
        geometry->RemoveAttribute("radius");
    }
}

FixedObject::FixedObject(int id) : WorldObject(id)
{
    FixedObject::init();
}

FixedObject::FixedObject(int id, const std::string& subtype) : WorldObject(id, fixedObjectType(), subtype)
{
    FixedObject::init();
}

bool FixedObject::update(float /*time*/)
{
    return true;
}

bool FixedObject::init()
{
    if (m_type.kind() != ObjectTypeName::KIND_FIXED_OBJECT)
        m_type = fixedObjectType();
    m_state = STATE_STATIC;
    m_netEventMask = 0;
    return true;
}

void FixedObject::writeRecordWith(CharConv* cv, bool value) const
{
    WorldObject::toString(cv);
    cv->writeChar(value ? 1 : 0);
}

void FixedObject::readRecordWith(CharConv* cv, bool& value)
{
    WorldObject::fromString(cv);
    readBool(cv, value);
}

void FixedObject::writeNetEventWith(const NetEvent* event, CharConv* cv, int bit, bool value) const
{
    WorldObject::writeNetEvent(event, cv);
    if (event->m_data & bit)
        cv->writeChar(value ? 1 : 0);
}

void FixedObject::processNetEventWith(const NetEvent* event, CharConv* cv, int bit, bool& value)
{
    WorldObject::processNetEvent(event, cv);
    if (event->m_data & bit)
        readBool(cv, value);
}
