#include "keyrepeat.h"

void KeyRepeat::press(uint32_t character, bool chatLineShown)
{
    if (character == 0 || !chatLineShown)
        return;
    m_character = character;
    m_started = false;
    m_justPressed = true;
    m_time = 0.0f;
}

void KeyRepeat::release()
{
    m_character = 0;
    m_started = false;
}

uint32_t KeyRepeat::update(float ms)
{
    if (m_character == 0)
        return 0;
    if (m_justPressed)
    {
        m_justPressed = false;
        return 0;
    }
    m_time += ms;
    if (!m_started)
    {
        if (m_time < FIRST_DELAY_MS)
            return 0;
        m_started = true;
        m_time -= FIRST_DELAY_MS;
    }
    else
    {
        if (m_time < INTERVAL_MS)
            return 0;
        m_time -= INTERVAL_MS;
    }
    // The cadence holds over frames of uneven length; a long frame still
    // types one character, never a burst to catch up.
    if (m_time >= INTERVAL_MS)
        m_time = 0.0f;
    return m_character;
}
