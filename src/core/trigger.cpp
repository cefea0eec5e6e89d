/*
 * Builds Lua source for one trigger. It starts by creating the table trigger and then appends one
 * assignment line per added variable, turning each value into a Lua literal. Variables named _id,
 * _dialog or _dialogue, passed as int or float, are also kept as the object and dialogue ids.
 * Strings are quoted by quoteLua, and vectors become a two-element table {x,y}.
 */
#include "trigger.h"

#include <cstdio>
#include <sstream>

namespace
{
std::string formatNumber(float f)
{
    // Uses the stream's default six significant digits: 2.5f gives 2.5 and 1234567.0f gives
    // 1.23457e+06.
    std::ostringstream out;
    out << f;
    return out.str();
}
} // namespace

Trigger::Trigger(const std::string& type) : m_type(type), m_luaVariables("trigger = {} \n") {}

void Trigger::addVariable(const std::string& name, int value)
{
    if (name == "_id")
        m_objectId = value;
    else if (name == "_dialog" || name == "_dialogue")
        m_dialogueId = value;
    // The name goes in unchanged after trigger., so it must be a valid Lua field name.
    m_luaVariables += "trigger." + name + " = " + std::to_string(value) + "\n";
}

void Trigger::addVariable(const std::string& name, bool value)
{
    m_luaVariables += "trigger." + name + " = " + (value ? "true" : "false") + "\n";
}

void Trigger::addVariable(const std::string& name, float value)
{
    // A float id is truncated toward zero, so 3.9 stores 3.
    if (name == "_id")
        m_objectId = static_cast<int>(value);
    else if (name == "_dialog" || name == "_dialogue")
        m_dialogueId = static_cast<int>(value);
    m_luaVariables += "trigger." + name + " = " + formatNumber(value) + "\n";
}

void Trigger::addVariable(const std::string& name, const std::string& value)
{
    m_luaVariables += "trigger." + name + " = " + quoteLua(value) + "\n";
}

void Trigger::addVariable(const std::string& name, const Vector& value)
{
    m_luaVariables += "trigger." + name + " = {" + formatNumber(value.m_x) + "," + formatNumber(value.m_y) + "}\n";
}

std::string Trigger::quoteLua(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Quote, backslash and newline get a leading backslash, and Lua reads a backslash before a
        // newline as a newline in the string. Bytes from 128 up are copied unchanged.
        if (c == '"' || c == '\\' || c == '\n')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\000";
        else if (c < 32 || c == 127)
        {
            // Three digits, so a following digit cannot join the escape.
            char buf[8];
            // A control byte becomes three decimal digits, so byte 7 gives \007.
            std::snprintf(buf, sizeof(buf), "\\%03u", c);
            out += buf;
        }
        else
            out += static_cast<char>(c);
    }
    out += "\"";
    return out;
}
