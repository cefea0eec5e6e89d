#include "speaktext.h"

void SpeakText::clear()
{
    m_text = TranslatableString();
    m_inDialogue = false;
}
