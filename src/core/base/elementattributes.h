#ifndef VELMORA_ELEMENTATTRIBUTES_H
#define VELMORA_ELEMENTATTRIBUTES_H

#include <map>
#include <string>

class TiXmlElement;

/// Typed reads of the attributes of one XML element, each with a default.
/// Never fails and never logs: a missing or malformed attribute gives the default.
class ElementAttributes
{
public:
    /// Takes in every attribute of the element; null keeps the attributes held before.
    void parse(const TiXmlElement* element);

    void getInt(const std::string& name, int& value, int def) const;
    void getShort(const std::string& name, short& value, short def) const;
    void getFloat(const std::string& name, float& value, float def) const;
    void getString(const std::string& name, std::string& value, const std::string& def) const;
    void getBool(const std::string& name, bool& value, bool def) const;

private:
    std::map<std::string, std::string> m_attributes;
};

#endif
