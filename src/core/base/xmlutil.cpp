#include "xmlutil.h"

#include <cmath>
#include <tinyxml.h>

void XMLUtil::setStringAttribute(TiXmlElement* element, const char* name, const std::string& value,
                                 const std::string& def)
{
    if (value == def)
        element->RemoveAttribute(name);
    else
        element->SetAttribute(name, value.c_str());
}

void XMLUtil::setDoubleAttribute(TiXmlElement* element, const char* name, double value, double def)
{
    double d = std::fabs(value - def);
    if (d > def * 1e-9 && d > 1e-9)
        element->SetDoubleAttribute(name, value);
    else
        element->RemoveAttribute(name);
}

void XMLUtil::setIntAttribute(TiXmlElement* element, const char* name, int value)
{
    if (value != 0)
        element->SetAttribute(name, value);
    else
        element->RemoveAttribute(name);
}

TiXmlElement* XMLUtil::insertChild(TiXmlNode* parent, TiXmlNode* after, const TiXmlElement& element)
{
    TiXmlNode* inserted = nullptr;
    if (after != nullptr)
        inserted = parent->InsertAfterChild(after, element);
    else if (parent->FirstChild() != nullptr)
        inserted = parent->InsertBeforeChild(parent->FirstChild(), element);
    else
        inserted = parent->InsertEndChild(element);
    return inserted != nullptr ? inserted->ToElement() : nullptr;
}

TiXmlElement* XMLUtil::findChild(TiXmlNode* parent, const char* name, const char* attr, const std::string& value)
{
    for (TiXmlElement* child = parent->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
    {
        const char* text = child->Attribute(attr);
        if (text != nullptr && value == text)
            return child;
    }
    return nullptr;
}

void XMLUtil::findElements(TiXmlNode* node, const std::string& name, const std::function<void(TiXmlElement*)>& found)
{
    TiXmlElement* element = node->ToElement();
    if (element != nullptr && element->ValueStr() == name)
    {
        found(element);
        return;
    }
    for (TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        findElements(child, name, found);
}
