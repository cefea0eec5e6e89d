#ifndef VELMORA_EVENT_H
#define VELMORA_EVENT_H

#include <string>

/// A piece of Lua game logic run when a trigger of its name occurs: a
/// condition and an effect, each a compiled code reference.
class Event
{
public:
    Event() = default;
    /// A copy shares the code references: each copy holds a share, and the code
    /// lives as long as any holder (EventSystem::retainCodeReference).
    Event(const Event& other);
    Event& operator=(const Event& other);
    ~Event();

    /// Replaces this event's condition; copies keep the code they share.
    int setCondition(const std::string& lua);
    int setEffect(const std::string& lua);
    void setGettextDomain(const std::string& domain) { m_domain = domain; }
    const std::string& getGettextDomain() const { return m_domain; }

    bool getOnce() const { return m_once; }
    void setOnce(bool once) { m_once = once; }

    /// Runs the condition; no condition holds. Leaves the Lua stack as it was.
    bool checkCondition();
    /// Runs the effect in the event's text domain; false when it failed in Lua.
    /// Leaves the Lua stack as it was.
    bool doEffect();

    int getCondition() const { return m_condition; }
    int getEffect() const { return m_effect; }
    /// Made as a copy of another event.
    bool isShared() const { return m_shared; }

private:
    void release();

    int m_condition = -2;
    int m_effect = -2;
    bool m_once = false;
    bool m_shared = false;
    std::string m_domain = "velmora-events";
};

#endif
