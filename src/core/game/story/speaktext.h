#ifndef VELMORA_SPEAKTEXT_H
#define VELMORA_SPEAKTEXT_H

#include "translatablestring.h"

#include <string>

/// One spoken text: shown above a creature, or queued by a dialogue.
struct SpeakText
{
    /// True when the untranslated text is empty.
    bool isEmpty() const { return m_text.getRawText().empty(); }
    /// Empties the text (and its cached translation) and clears the dialogue flag.
    void clear();
    /// Whether the untranslated text is the string.
    bool textEquals(const std::string& text) const { return m_text.getRawText() == text; }

    TranslatableString m_text;
    /// The emotion of a text, or the argument of a dialogue stage command.
    std::string m_emotion;
    /// Milliseconds the text stays.
    float m_time = 0;
    /// Milliseconds it has been shown.
    float m_elapsedTime = 0;
    std::string m_extra;
    /// Set on dialogue texts: such a text is not replaced by one without it.
    bool m_inDialogue = false;
};

#endif
