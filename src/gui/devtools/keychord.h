#ifndef VELMORA_KEYCHORD_H
#define VELMORA_KEYCHORD_H

#include <OISKeyboard.h>

/// A key chord that toggles a developer tool: both keys held, at most once per
/// REPEAT_MS, so that holding the chord down flips the tool every half second.
class KeyChord
{
public:
    static constexpr unsigned long REPEAT_MS = 500;

    KeyChord(OIS::KeyCode modifier, OIS::KeyCode key) : m_modifier(modifier), m_key(key) {}

    bool isHeld(const OIS::Keyboard& keyboard) const
    {
        return keyboard.isKeyDown(m_modifier) && keyboard.isKeyDown(m_key);
    }
    /// Whether a toggle at this time (milliseconds) is more than REPEAT_MS after the last one.
    bool mayToggle(unsigned long now) const { return now > m_lastToggle + REPEAT_MS; }
    void setToggled(unsigned long now) { m_lastToggle = now; }
    void reset() { m_lastToggle = 0; }

private:
    OIS::KeyCode m_modifier;
    OIS::KeyCode m_key;
    unsigned long m_lastToggle = 0;
};

#endif
