#ifndef VELMORA_SCRIPTOBJECT_H
#define VELMORA_SCRIPTOBJECT_H

#include "worldobject.h"

#include <map>
#include <memory>
#include <string>

class Event;
class Trigger;

/// The registered data of one script object type.
struct ScriptObjectData
{
    ScriptObjectData();
    ~ScriptObjectData();

    short m_layer = GameObject::LAYER_NORMAL;
    Shape m_shape;
    std::string m_renderInfo;
    std::multimap<std::string, std::unique_ptr<Event>> m_events;
    unsigned char m_interactionFlags = WorldObject::EXACT_PICKING | WorldObject::USABLE;
};

/// A world object driven by the game's scripts: free variables in the script
/// table scriptobjectvar[id], events bound to trigger names, a drift speed and
/// a render info of its own. It is no creature.
class ScriptObject : public WorldObject
{
public:
    explicit ScriptObject(int id);
    ~ScriptObject() override;

    /// The animation, then the drift (no grid bookkeeping, no net-event bit).
    bool update(float time) override;
    /// A known key, else scriptobjectvar[id][key]; always one value.
    int getValue(const std::string& key) override;
    /// "speed", a known key, or scriptobjectvar[id][key] = the value taken as an expression.
    bool setValue(const std::string& key) override;
    bool isCreature() const override { return false; }

    /// Takes over the event; several may share a trigger name.
    void addEvent(const std::string& trigger, Event* event);
    /// Runs the events bound to the trigger's name.
    void runEvents(Trigger* trigger);

    void setRenderInfo(const std::string& renderInfo) { m_renderInfo = renderInfo; }
    const std::string& getRenderInfo() const { return m_renderInfo; }
    size_t getEventCount() const { return m_events.size(); }
    const std::multimap<std::string, std::shared_ptr<Event>>& getEvents() const { return m_events; }

private:
    /// Pushes scriptobjectvar[id] (nil when missing).
    void pushVariables() const;

    std::string m_renderInfo;
    std::multimap<std::string, std::shared_ptr<Event>> m_events;
};

#endif
