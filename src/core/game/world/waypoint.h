#ifndef VELMORA_WAYPOINT_H
#define VELMORA_WAYPOINT_H

#include "fixedobject.h"

/// A travel point that players learn by walking up to it and use to travel.
class Waypoint : public FixedObject
{
public:
    enum NetEventDataBit
    {
        NETEVENT_ACTIVE = 0x10,
    };

    explicit Waypoint(int id);

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    /// Players within 10 units learn the waypoint (server only).
    bool update(float time) override;
    /// The object's flags, and "active" once a player reached it.
    void getFlags(std::set<std::string>& flags) const override;
    bool init() override;
    /// The user starts choosing where to travel (server only).
    bool reactOnUse(int userId) override;

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
};

#endif
