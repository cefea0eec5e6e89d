#ifndef VELMORA_XMLUTIL_H
#define VELMORA_XMLUTIL_H

#include <functional>
#include <string>

class TiXmlElement;
class TiXmlNode;

/// Attribute helpers shared by the content editor's XML writers: an attribute
/// equal to its default is removed, any other value is set.
class XMLUtil
{
public:
    static void setStringAttribute(TiXmlElement* element, const char* name, const std::string& value,
                                   const std::string& def);
    /// Numbers compare with a relative and absolute tolerance of 1e-9.
    static void setDoubleAttribute(TiXmlElement* element, const char* name, double value, double def);
    /// Set when not 0, removed when 0.
    static void setIntAttribute(TiXmlElement* element, const char* name, int value);

    /// Inserts a copy of element after the child after; with no after before the first child
    /// (or as the only child). Returns the inserted copy.
    static TiXmlElement* insertChild(TiXmlNode* parent, TiXmlNode* after, const TiXmlElement& element);

    /// Calls found for every element of that name at any depth below and including node,
    /// in document order, but not for one inside another.
    static void findElements(TiXmlNode* node, const std::string& name, const std::function<void(TiXmlElement*)>& found);

    /// First child element of that name whose attribute attr equals value.
    static TiXmlElement* findChild(TiXmlNode* parent, const char* name, const char* attr, const std::string& value);
};

#endif
