/*
 * Writes and reads a game packet's header as one content byte followed by a short, in that order
 * on both sides.
 */
#include "packetheader.h"

#include "charconv.h"

void PacketHeader::toString(CharConv* cv) const
{
    cv->writeByte(static_cast<unsigned char>(m_content));
    cv->writeShort(m_number);
}

bool PacketHeader::fromString(CharConv* cv)
{
    unsigned char content = 0;
    cv->readByte(content);
    m_content = content;
    cv->readShort(m_number);
    return !cv->failed();
}
