/*
 * Helpers for TinyXML trees: attribute setters that drop a default value, child insertion and
 * lookup, a depth-first walk without recursion, and a file loader. findElements runs on walk and
 * stops going deeper at each match. loadDocument reads the whole file and turns CR and CRLF line
 * ends into LF. It then measures the nesting with elementDepth on the raw text, so a file nested
 * too deep is refused before the parser sees it.
 */
#include "xmlutil.h"

#include "logger.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <tinyxml.h>
#include <vector>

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
    // With def 1000, 1000.0000005 differs by 5e-7, which is under 1e-6, so the attribute is
    // removed. For a negative def, only the absolute 1e-9 applies.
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
    // The result is null when no node was inserted.
    return inserted != nullptr ? inserted->ToElement() : nullptr;
}

TiXmlElement* XMLUtil::findChild(TiXmlNode* parent, const char* name, const char* attr, const std::string& value)
{
    for (TiXmlElement* child = parent->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
    {
        const char* text = child->Attribute(attr);
        // Elements that lack attr are passed over and never compared.
        if (text != nullptr && value == text)
            return child;
    }
    return nullptr;
}

void XMLUtil::findElements(TiXmlNode* node, const std::string& name, const std::function<void(TiXmlElement*)>& found)
{
    walk(node,
         [&](TiXmlNode* visited)
         {
             TiXmlElement* element = visited->ToElement();
             if (element == nullptr || element->ValueStr() != name)
                 return false;
             found(element);
             // Returning true keeps walk from going below a match, so an element of that name
             // inside another is not reported.
             return true;
         });
}

void XMLUtil::walk(TiXmlNode* node, const std::function<bool(TiXmlNode*)>& visit)
{
    std::vector<TiXmlNode*> pending{node};
    while (!pending.empty())
    {
        TiXmlNode* next = pending.back();
        pending.pop_back();
        // A null node is skipped, so walk on nullptr visits nothing.
        if (next == nullptr || visit(next))
            continue;
        // Pushed last child first, so that the first is visited first.
        for (TiXmlNode* child = next->LastChild(); child != nullptr; child = child->PreviousSibling())
            pending.push_back(child);
    }
}

int XMLUtil::elementDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    size_t at = 0;
    auto skipPast = [&](const char* end)
    {
        size_t found = text.find(end, at);
        // With no end marker, the scan jumps to the end of the text, so an unclosed comment ends
        // it.
        at = found == std::string::npos ? text.size() : found + std::char_traits<char>::length(end);
    };
    while ((at = text.find('<', at)) != std::string::npos)
    {
        // Comments, CDATA, processing instructions and declarations hold no elements and may
        // contain '<', so each is skipped whole.
        if (text.compare(at, 4, "<!--") == 0)
            skipPast("-->");
        else if (text.compare(at, 9, "<![CDATA[") == 0)
            skipPast("]]>");
        else if (text.compare(at, 2, "<?") == 0)
            skipPast("?>");
        else if (text.compare(at, 2, "<!") == 0)
            skipPast(">");
        else if (text.compare(at, 2, "</") == 0)
        {
            // Depth never goes below zero, so stray end tags cannot cancel later start tags.
            depth = depth > 0 ? depth - 1 : 0;
            skipPast(">");
        }
        else
        {
            // A start tag: up to its '>' outside quoted values; "/>" closes it at once.
            char quote = 0;
            size_t end = at + 1;
            for (; end < text.size(); ++end)
            {
                char c = text[end];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            // A tag ending in "/>" does not deepen the count, but one cut off by the end of the
            // text does. "<a><b/><c>" gives 2.
            if (end >= text.size() || text[end - 1] != '/')
                deepest = std::max(deepest, ++depth);
            at = end;
        }
    }
    return deepest;
}

bool XMLUtil::loadDocument(TiXmlDocument& doc, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    // If the file did not open, the copy above reads nothing, and the check comes after it.
    if (!file.is_open() || file.bad())
    {
        LOG_ERROR("Failed to load file %s", path.c_str());
        return false;
    }
    // As the parser reads a file: every line ends in a line feed.
    std::string text = content.str();
    size_t cr = 0;
    // A CR before an LF is dropped and a lone CR becomes LF, so "a\r\nb\rc" becomes "a\nb\nc".
    while ((cr = text.find('\r', cr)) != std::string::npos)
    {
        if (cr + 1 < text.size() && text[cr + 1] == '\n')
            text.erase(cr, 1);
        else
            text[cr] = '\n';
    }
    int depth = elementDepth(text);
    if (depth > MAX_DEPTH)
    {
        LOG_ERROR("%s: elements nested %i deep, more than %i", path.c_str(), depth, MAX_DEPTH);
        return false;
    }
    doc.SetValue(path);
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error())
    {
        LOG_ERROR("Failed to load file %s", path.c_str());
        return false;
    }
    return true;
}
