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
    std::string m_type;
    int m_objectId = 0;
    int m_dialogueId = 0;
    std::string m_luaVariables;
};

#endif
