/*
 * Writes a Command field by field through a CharConv and reads it back in the same order: type,
 * goal x, goal y, goal object, range, then flags as one char. fromString reads into a fresh
 * Command and assigns it only when the stream did not fail, so a broken record leaves the command
 * as it was. Equality looks at the action and goal only; sameRecord adds range and flags.
 */
#include "command.h"

#include "charconv.h"

void Command::toString(CharConv* cv) const
{
    cv->writeString(m_type);
    cv->writeFloat(m_goalX);
    cv->writeFloat(m_goalY);
    cv->writeInt(m_goalObjectId);
    cv->writeFloat(m_range);
    // The flags fit in one char because they are an unsigned char, so 0x3 is read back as 0x3.
    cv->writeChar(static_cast<char>(m_flags));
}

bool Command::fromString(CharConv* cv)
{
    // The record is read into a default Command, so the speed factor is 1 after a successful read.
    Command read;
    char flags = 0;
    cv->readString(read.m_type);
    cv->readFloat(read.m_goalX);
    cv->readFloat(read.m_goalY);
    cv->readInt(read.m_goalObjectId);
    cv->readFloat(read.m_range);
    cv->readChar(flags);
    if (cv->failed())
        return false;
    read.m_flags = static_cast<unsigned char>(flags);
    *this = read;
    return true;
}

void Command::clear()
{
    *this = Command();
}

bool Command::sameRecord(const Command& other) const
{
    // The speed factor is not compared because it is never written.
    return *this == other && m_range == other.m_range && m_flags == other.m_flags;
}

bool Command::operator!=(const Command& other) const
{
    return m_type != other.m_type || m_goalObjectId != other.m_goalObjectId || m_goalX != other.m_goalX ||
           m_goalY != other.m_goalY;
}
