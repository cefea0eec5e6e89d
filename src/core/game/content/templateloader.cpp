/*
 * Parses the object-group and template XML files and hands each group or template it builds to the
 * ObjectFactory's registries. Both file entry points go through dataload::loadFile, which is given
 * s_currentFile so that warnUnexpected can name the file being read. An ObjectGroup collects a
 * shape, a waypoint, and named objects, locations and areas. An ObjectTemplate or
 * ObjectGroupTemplate collects, for each Environment, the names of its choices. Each built record
 * is held in a unique_ptr and released only into the registering call, so it is freed if anything
 * throws before then.
 */
#include "templateloader.h"

#include "dataloadutil.h"
#include "elementattributes.h"
#include "gamedata.h"
#include "logger.h"
#include "objectfactory.h"
#include "xmlutil.h"

#include <tinyxml.h>

#include <memory>

using dataload::asElement;

std::string TemplateLoader::s_currentFile;

void TemplateLoader::warnUnexpected(const char* parent, const TiXmlNode* node)
{
    LOG_WARNING("%s : unexpected element of <%s>: %s", s_currentFile.c_str(), parent, node->Value());
}

bool TemplateLoader::loadObjectGroupData(const std::string& path)
{
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadObjectGroup(doc); });
}

bool TemplateLoader::loadObjectTemplateData(const std::string& path)
{
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadObjectTemplate(doc); });
}

bool TemplateLoader::loadObjectGroup(TiXmlNode* node)
{
    // findElements calls readObjectGroup for each match. The result is true whatever the elements
    // hold, because bad children only produce warnings.
    XMLUtil::findElements(node, "ObjectGroup", readObjectGroup);
    return true;
}

void TemplateLoader::readObjectGroup(TiXmlElement* element)
{
    std::unique_ptr<ObjectGroup> group(new ObjectGroup);
    // This one ElementAttributes is parsed again for each child and item before its values are
    // read, so every read below refers to the element parsed last.
    ElementAttributes attr;
    attr.parse(element);
    std::string name;
    // A group without a name is still built and registered, under "".
    attr.getString("name", name, "");

    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& kind = child->ValueStr();
        attr.parse(child);
        if (kind == "Shape")
        {
            float angle = 0.0f;
            dataload::readShape(attr, "type", group->m_shape);
            attr.getFloat("angle", angle, 0.0f);
            // The file gives the angle to toRadians before it is stored on the shape.
            group->m_shape.m_angle = dataload::toRadians(angle);
        }
        else if (kind == "WayPoint")
        {
            attr.getFloat("pos_x", group->m_waypointPosition.m_x, 0.0f);
            attr.getFloat("pos_y", group->m_waypointPosition.m_y, 0.0f);
        }
        else if (kind == "ObjectContent" || kind == "Locations" || kind == "Areas")
        {
            // Each container accepts exactly one item element name. For example, a "Location"
            // inside "Areas" fails the check below and is skipped with a warning.
            const char* itemName = kind == "ObjectContent" ? "Object" : kind == "Locations" ? "Location" : "Area";
            for (TiXmlElement* item = child->FirstChildElement(); item != nullptr; item = item->NextSiblingElement())
            {
                if (item->ValueStr() != itemName)
                {
                    warnUnexpected(kind.c_str(), item);
                    continue;
                }
                attr.parse(item);
                if (kind == "ObjectContent")
                {
                    GroupObject object;
                    float angle = 0.0f;
                    std::string probAngle;
                    attr.getFloat("center_x", object.m_center.m_x, 0.0f);
                    attr.getFloat("center_y", object.m_center.m_y, 0.0f);
                    attr.getString("subtype", object.m_subtype, "");
                    attr.getString("name", object.m_name, "");
                    attr.getFloat("angle", angle, 0.0f);
                    // When the attribute is absent, the probability defaults to 1.
                    attr.getFloat("probability", object.m_probability, 1.0f);
                    attr.getString("prob_angle", probAngle, "false");
                    attr.getFloat("height", object.m_height, 0.0f);
                    object.m_angle = dataload::toRadians(angle);
                    // Only the exact string "true" sets the flag; "True" or "1" leave it false.
                    object.m_probAngle = probAngle == "true";
                    group->addObject(object);
                }
                else if (kind == "Locations")
                {
                    Vector position;
                    std::string locationName;
                    attr.getFloat("pos_x", position.m_x, 0.0f);
                    attr.getFloat("pos_y", position.m_y, 0.0f);
                    attr.getString("name", locationName, "");
                    group->addLocation(locationName, position);
                }
                else
                {
                    Shape area;
                    float angle = 0.0f;
                    std::string areaName;
                    attr.getFloat("center_x", area.m_center.m_x, 0.0f);
                    attr.getFloat("center_y", area.m_center.m_y, 0.0f);
                    dataload::readShape(attr, "type", area);
                    attr.getFloat("angle", angle, 0.0f);
                    attr.getString("name", areaName, "");
                    area.m_angle = dataload::toRadians(angle);
                    group->addArea(areaName, area);
                }
            }
        }
        else
            warnUnexpected("ObjectGroup", child);
    }
    // Ownership passes to the factory only after every child has been read. The group is
    // registered even when some children were skipped.
    ObjectFactory::registerObjectGroup(name, group.release());
}

bool TemplateLoader::loadObjectTemplate(TiXmlNode* node)
{
    // walk hands each node to readTemplate, which returns true only for the template elements it
    // has read.
    XMLUtil::walk(node, &readTemplate);
    return true;
}

bool TemplateLoader::readTemplate(TiXmlNode* node)
{
    TiXmlElement* element = asElement(node);
    // asElement gives null for text, comments and other non-element nodes, so both flags stay
    // false and the node is rejected.
    bool objectTemplate = element != nullptr && element->ValueStr() == "ObjectTemplate";
    bool groupTemplate = element != nullptr && element->ValueStr() == "ObjectGroupTemplate";
    if (!objectTemplate && !groupTemplate)
        return false;

    ElementAttributes attr;
    attr.parse(element);
    std::string name;
    if (objectTemplate)
    {
        std::unique_ptr<ObjectTemplate> choices(new ObjectTemplate);
        // Only object templates carry a "type". Group templates read just their name.
        attr.getString("type", choices->m_type, "");
        attr.getString("name", name, "");
        for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            if (child->ValueStr() == "Environment")
                readEnvironment(child, "Object", *choices);
            else
                warnUnexpected("ObjectTemplate", child);
        }
        ObjectFactory::registerObjectTemplate(name, choices.release());
        return true;
    }

    std::unique_ptr<ObjectGroupTemplate> choices(new ObjectGroupTemplate);
    attr.getString("name", name, "");
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        // Unlike in ObjectTemplate, children here that are neither Environment nor Shape are
        // skipped without a warning.
        if (child->ValueStr() == "Environment")
            readEnvironment(child, "ObjectGroup", *choices);
        else if (child->ValueStr() == "Shape")
        {
            // Reusing attr here is harmless, because the template's name was already copied out of
            // it.
            attr.parse(child);
            float angle = 0.0f;
            dataload::readShape(attr, "type", choices->m_shape);
            attr.getFloat("angle", angle, 0.0f);
            choices->m_shape.m_angle = dataload::toRadians(angle);
        }
    }
    ObjectFactory::registerObjectGroupTemplate(name, choices.release());
    return true;
}

void TemplateLoader::readEnvironment(TiXmlElement* element, const char* childName, TemplateChoices& choices)
{
    ElementAttributes attr;
    attr.parse(element);
    std::string environment;
    std::string isDefault;
    attr.getString("name", environment, "");
    attr.getString("default", isDefault, "false");
    // operator[] creates an empty entry, so an Environment with no matching children still appears
    // in m_environments.
    choices.m_environments[environment];
    if (isDefault == "true")
        choices.m_defaultEnvironment = environment;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        // childName is "Object" for object templates and "ObjectGroup" for group templates. Any
        // other child is warned about and skipped.
        if (child->ValueStr() != childName)
        {
            warnUnexpected("Environment", child);
            continue;
        }
        attr.parse(child);
        std::string name;
        attr.getString("name", name, "");
        // The choice is filed under the environment's name, which is "" when the Environment has
        // no name attribute.
        choices.addObject(environment, name);
    }
}
