#ifndef VELMORA_KEYREPEAT_H
#define VELMORA_KEYREPEAT_H

#include <cstdint>

/// The game's own repetition of a character held down in the chat line: the
/// character comes again after the first delay, then at every interval, until
/// any key is released.
class KeyRepeat
{
public:
    static constexpr float FIRST_DELAY_MS = 400.0f;
    static constexpr float INTERVAL_MS = 60.0f;
    static constexpr uint32_t BACKSPACE = 8;

    /// A key came down with its character (0 none); only characters typed
    /// while the chat line is shown repeat.
    void press(uint32_t character, bool chatLineShown);
    void release();
    /// Advances the time after the frame's input was read: ms is the frame's
    /// time, of which a key pressed in this frame's input held none. The
    /// character to type again now, or 0.
    uint32_t update(float ms);

private:
    uint32_t m_character = 0;
    bool m_started = false;
    bool m_justPressed = false;
    float m_time = 0.0f;
};

#endif
