#ifndef VELMORA_TEMPLATELOADER_H
#define VELMORA_TEMPLATELOADER_H

#include <string>

class TiXmlElement;
class TiXmlNode;
struct TemplateChoices;

/// Reads the object-group and template files into the ObjectFactory.
class TemplateLoader
{
public:
    /// Each reads one file; false (with an Error) when it cannot be loaded or parsed.
    static bool loadObjectGroupData(const std::string& path);
    static bool loadObjectTemplateData(const std::string& path);

    /// Finds "ObjectGroup" elements at any depth.
    static bool loadObjectGroup(TiXmlNode* node);
    /// Finds "ObjectTemplate" and "ObjectGroupTemplate" elements at any depth.
    static bool loadObjectTemplate(TiXmlNode* node);

    static const std::string& getCurrentFile() { return s_currentFile; }

private:
    static void readObjectGroup(TiXmlElement* element);
    /// Reads an "ObjectTemplate" or "ObjectGroupTemplate" element; false for any other node.
    static bool readTemplate(TiXmlNode* node);
    /// An "Environment" element; its children of the element name add their names.
    static void readEnvironment(TiXmlElement* element, const char* childName, TemplateChoices& choices);
    static void warnUnexpected(const char* parent, const TiXmlNode* node);

    static std::string s_currentFile;
};

#endif
