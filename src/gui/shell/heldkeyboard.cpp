/*
 * Wraps the real keyboard under its vendor, ID and creator, unbuffered; every key state, including
 * each of copyKeyStates' 256 entries, comes from the held-key test.
 */
#include "heldkeyboard.h"

#include <utility>

HeldKeyboard::HeldKeyboard(OIS::Keyboard& keyboard, KeyTest held)
    : OIS::Keyboard(keyboard.vendor(), false, keyboard.getID(), keyboard.getCreator()), m_keyboard(keyboard),
      m_held(std::move(held))
{
}

void HeldKeyboard::copyKeyStates(char keys[256]) const
{
    for (int key = 0; key < 256; ++key)
        keys[key] = isKeyDown(static_cast<OIS::KeyCode>(key)) ? 1 : 0;
}
