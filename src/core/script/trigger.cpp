/*
 * Builds the Lua text that fills the `trigger` table a script sees. The constructor starts it with
 * `trigger = {}`, and each addVariable appends one assignment line through append, which refuses
 * any name that is not a Lua identifier. Numbers are written as Lua number text and strings as
 * quoted literals from quoteLua. The names _id, _dialog and _dialogue also set the object and
 * dialogue ids. The destructor makes EventSystem forget this trigger as a context.
 */
#include "trigger.h"

#include "eventsystem.h"
#include "logger.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace
{
// Six significant digits; values Lua has no literal for as expressions.
std::string formatNumber(float f)
{
    if (std::isnan(f))
        return "(0/0)";
    if (std::isinf(f))
        return f > 0 ? "(1/0)" : "(-1/0)";
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point whatever the global locale is. The default
    // precision gives six significant digits, so 1234567.0f prints as 1.23457e+06.
    out.imbue(std::locale::classic());
    out << f;
    return out.str();
}

int truncateId(float value)
{
    // Written as a negated comparison so that NaN also gives 0. Values outside the int range would
    // make the cast undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}
} // namespace

Trigger::Trigger(const std::string& type) : m_type(type), m_luaVariables("trigger = {} \n") {}

Trigger::~Trigger()
{
    EventSystem::forgetContext(this);
}

bool Trigger::append(const std::string& name, const std::string& value)
{
    // The name is pasted into Lua text: anything but a name would break or change it.
    if (!EventSystem::isIdentifier(name))
    {
        LOG_ERROR("trigger variable name refused: %s", name.c_str());
        return false;
    }
    m_luaVariables += "trigger." + name + " = " + value + "\n";
    return true;
}

void Trigger::addVariable(const std::string& name, int value)
{
    // The ids are kept only when the assignment was accepted.
    if (!append(name, std::to_string(value)))
        return;
    if (name == "_id")
        m_objectId = value;
    else if (name == "_dialog" || name == "_dialogue")
        m_dialogueId = value;
}

void Trigger::addVariable(const std::string& name, bool value)
{
    append(name, value ? "true" : "false");
}

void Trigger::addVariable(const std::string& name, float value)
{
    if (!append(name, formatNumber(value)))
        return;
    if (name == "_id")
        m_objectId = truncateId(value);
    else if (name == "_dialog" || name == "_dialogue")
        m_dialogueId = truncateId(value);
}

void Trigger::addVariable(const std::string& name, const std::string& value)
{
    append(name, quoteLua(value));
}

void Trigger::addVariable(const std::string& name, const Vector& value)
{
    append(name, "{" + formatNumber(value.m_x) + "," + formatNumber(value.m_y) + "}");
}

std::string Trigger::quoteLua(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A newline becomes a backslash followed by a real newline, which Lua reads as a newline
        // inside the literal.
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
            // Lua reads up to three decimal digits in an escape. Byte 7 followed by '1' is written
            // \0071, which reads back as byte 7 and then '1'.
            std::snprintf(buf, sizeof(buf), "\\%03u", c);
            out += buf;
        }
        else
            out += static_cast<char>(c);
    }
    out += "\"";
    return out;
}
