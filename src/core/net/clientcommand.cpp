/*
 * Writes and reads a command's fields in one fixed order: the code as one byte, then the action,
 * the goal's x and y, the id, the number and the reserved short.
 */
#include "clientcommand.h"

#include "charconv.h"

void ClientCommand::toString(CharConv* cv) const
{
    cv->writeChar(static_cast<char>(m_code));
    cv->writeString(m_action);
    cv->writeFloat(m_goal.m_x);
    cv->writeFloat(m_goal.m_y);
    cv->writeInt(m_id);
    cv->writeInt(m_number);
    cv->writeShort(m_reserved);
}

bool ClientCommand::fromString(CharConv* cv)
{
    char code = 0;
    cv->readChar(code);
    // Read back as a signed char, so codes above 127 return as negatives.
    m_code = static_cast<signed char>(code);
    cv->readString(m_action);
    cv->readFloat(m_goal.m_x);
    cv->readFloat(m_goal.m_y);
    cv->readInt(m_id);
    cv->readInt(m_number);
    cv->readShort(m_reserved);
    return !cv->failed();
}
