#ifndef VELMORA_XMLUTIL_H
#define VELMORA_XMLUTIL_H

#include <functional>
#include <string>

class TiXmlDocument;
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

    /// Visits node and the nodes below it in document order, without recursion; the nodes below
    /// one for which visit returns true are skipped.
    static void walk(TiXmlNode* node, const std::function<bool(TiXmlNode*)>& visit);

    /// The deepest nesting of elements a file may have.
    static constexpr int MAX_DEPTH = 64;
    /// How deep elements nest in the XML text (comments, declarations and quoted values skipped).
    static int elementDepth(const std::string& text);
    /// Reads and parses the file; false, with an Error naming the file, when it cannot be read or
    /// parsed, or nests elements deeper than MAX_DEPTH (the parser and its readers would
    /// exhaust the stack).
    static bool loadDocument(TiXmlDocument& doc, const std::string& path);
};

#endif
