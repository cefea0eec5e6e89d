/*
 * Parses an element's attributes once into a name-to-text map, then each getter looks one name up
 * and converts its text, writing the caller's default when the name is absent or the text fails
 * the conversion. Numbers are read by local helpers that report whether anything was read.
 */
#include "elementattributes.h"

#include <tinyxml.h>

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

void ElementAttributes::parse(const TiXmlElement* element)
{
    if (element == nullptr)
        return;
    // Cleared only after the null check. If a name appears twice, the later value overwrites the
    // earlier one.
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
    long long v = std::strtoll(begin, &end, 10);
    // No digits, as in "" or "abc", gives false. Text after the digits is ignored, so "12px" reads
    // as 12.
    if (end == begin)
        return false;
    value = static_cast<int>(static_cast<unsigned long long>(v));
    return true;
}

// Plain decimal numbers only, independent of the C locale: no "inf", "nan" or
// hexadecimal forms, and values outside the float range are refused.
bool toFloat(const std::string& text, float& value)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    // The sign is taken here because from_chars rejects a leading '+'. The digits that follow are
    // parsed unsigned and negated afterwards.
    if (p < end && (*p == '+' || *p == '-'))
        negative = (*p++ == '-');
    bool digit = p < end && std::isdigit(static_cast<unsigned char>(*p));
    // Accepts a leading point, so "-.5" gives 0.5, which is then negated to -0.5.
    bool fraction = p + 1 < end && *p == '.' && std::isdigit(static_cast<unsigned char>(p[1]));
    if (!digit && !fraction)
        return false;
    double v = 0.0;
    auto result = std::from_chars(p, end, v, std::chars_format::general);
    // "1e400" fails from_chars with out of range. "1e39" fits a double but exceeds FLT_MAX, so it
    // is refused.
    if (result.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
    value = static_cast<float>(negative ? -v : v);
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
    if (it == m_attributes.end() || !toFloat(it->second, value))
        value = def;
}

void ElementAttributes::getString(const std::string& name, std::string& value, const std::string& def) const
{
    auto it = m_attributes.find(name);
    value = (it == m_attributes.end()) ? def : it->second;
}

void ElementAttributes::getBool(const std::string& name, bool& value, bool def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        value = def;
    else if (it->second == "true")
        value = true;
    else if (it->second == "false")
        value = false;
    else
        value = def;
}
