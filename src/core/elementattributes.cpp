/*
 * Copies one XML element's attributes into a map from name to text, then reads them back as int,
 * short, float, string or bool. Each getter writes the caller's default when the attribute is
 * absent or does not parse. parse has to run first, because the getters only read the map.
 */
#include "elementattributes.h"

#include <tinyxml.h>

#include <cstdlib>

void ElementAttributes::parse(const TiXmlElement* element)
{
    // A null element leaves the map from the previous parse in place.
    if (element == nullptr)
        return;
    m_attributes.clear();
    for (const TiXmlAttribute* attr = element->FirstAttribute(); attr != nullptr; attr = attr->Next())
        m_attributes[attr->Name()] = attr->Value();
}

namespace
{
// Decimal conversion with atoi's rules; false when no digit was read.
bool toInt(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // As with atoi, leading spaces and a sign are accepted and reading stops at the first
    // non-digit: "12px" gives 12, while "px" gives false.
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin)
        return false;
    // On two's-complement ints only the low 32 bits are kept: 4294967297 becomes 1.
    value = static_cast<int>(static_cast<unsigned long long>(v));
    return true;
}
} // namespace

void ElementAttributes::getInt(const std::string& name, int& value, int def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end() || !toInt(it->second, value))
        value = def;
}

void ElementAttributes::getShort(const std::string& name, short& value, short def) const
{
    int v = 0;
    auto it = m_attributes.find(name);
    if (it == m_attributes.end() || !toInt(it->second, v))
        value = def;
    else
        value = static_cast<short>(static_cast<unsigned short>(static_cast<unsigned int>(v)));
}

void ElementAttributes::getFloat(const std::string& name, float& value, float def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
    {
        value = def;
        return;
    }
    const char* text = it->second.c_str();
    char* end = nullptr;
    // Forms such as "1.5e3" are accepted; "3m" gives 3, and text with no number gives def.
    double v = std::strtod(text, &end);
    if (end == text)
    {
        value = def;
        return;
    }
    value = static_cast<float>(v);
}

void ElementAttributes::getString(const std::string& name, std::string& value, const std::string& def) const
{
    auto it = m_attributes.find(name);
    value = (it == m_attributes.end()) ? def : it->second;
}

void ElementAttributes::getBool(const std::string& name, bool& value, bool def) const
{
    auto it = m_attributes.find(name);
    // Only exactly "true" or "false" is read; "1" or "True" gives def.
    if (it == m_attributes.end())
        value = def;
    else if (it->second == "true")
        value = true;
    else if (it->second == "false")
        value = false;
    else
        value = def;
}
