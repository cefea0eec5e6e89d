/*
 * Writes and reads a player look through a CharConv stream; fromString reads the fields in the
 * order toString writes them, so the two must change together.
 */
#include "gamedata.h"

#include "charconv.h"

void PlayerLook::toString(CharConv* cv) const
{
    cv->writeChar(static_cast<char>(m_gender));
    cv->writeString(m_renderInfo);
    cv->writeString(m_itemSuffix);
    cv->writeString(m_hair);
    cv->writeString(m_emotionSet);
}

void PlayerLook::fromString(CharConv* cv)
{
    char gender = 1;
    cv->readChar(gender);
    m_gender = gender;
    cv->readString(m_renderInfo);
    cv->readString(m_itemSuffix);
    // Streams of version 12 or older lack hair and emotion set; the look keeps its previous values
    // for them.
    if (cv->getVersion() > 12)
    {
        cv->readString(m_hair);
        cv->readString(m_emotionSet);
    }
}
