#ifndef VELMORA_COMMAND_H
#define VELMORA_COMMAND_H

#include <string>

class CharConv;

/// What a creature is told to do: an ability type at a goal point or object.
struct Command
{
    enum Flags
    {
        REPEAT = 0x1,
        SECONDARY = 0x2,
    };

    Command() = default;

    /// Action, goal x and y, goal object, range and flags; the speed factor stays local.
    void toString(CharConv* cv) const;
    /// Sets the speed factor to 1; false (fields unchanged) when the stream failed.
    bool fromString(CharConv* cv);

    /// Back to "noaction" without goal, range 1, speed factor 1, no flags.
    void clear();

    /// Compares action, goal object and goal point; range and flags are not compared.
    bool operator!=(const Command& other) const;
    bool operator==(const Command& other) const { return !(*this != other); }
    /// True when toString would write the same bytes for both.
    bool sameRecord(const Command& other) const;

    std::string m_type = "noaction";
    float m_goalX = 0;
    float m_goalY = 0;
    int m_goalObjectId = 0;
    /// Distance at which the action may start.
    float m_range = 1.0f;
    /// Speed build-up of a charge; 1 by default.
    float m_speedFactor = 1.0f;
    unsigned char m_flags = 0;
};

#endif
