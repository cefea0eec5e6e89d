#ifndef VELMORA_TRIGGER_H
#define VELMORA_TRIGGER_H

#include "geometry.h"

#include <string>

/// One occurrence of a named happening in a region, with the variables that
/// scripts see as fields of the Lua table `trigger`.
class Trigger
{
public:
    explicit Trigger(const std::string& type);
    ~Trigger();
    Trigger(const Trigger&) = default;
    Trigger& operator=(const Trigger&) = default;

    /// Each appends the assignment of one field of the Lua table `trigger`; a
    /// name that is not a Lua name is refused with an Error.

    void addVariable(const std::string& name, int value);
    void addVariable(const std::string& name, bool value);
    void addVariable(const std::string& name, float value);
    void addVariable(const std::string& name, const std::string& value);
    void addVariable(const std::string& name, const char* value) { addVariable(name, std::string(value)); }
    void addVariable(const std::string& name, const Vector& value);

    const std::string& getType() const { return m_type; }
    int getObjectId() const { return m_objectId; }
    int getDialogueId() const { return m_dialogueId; }
    const std::string& getLuaVariables() const { return m_luaVariables; }

    /// A Lua string literal of the text, escaped like string.format's %q.
    static std::string quoteLua(const std::string& text);

private:
    bool append(const std::string& name, const std::string& value);

    std::string m_type;
    int m_objectId = 0;
    int m_dialogueId = 0;
    std::string m_luaVariables;
};

#endif
