#ifndef VELMORA_HELDKEYBOARD_H
#define VELMORA_HELDKEYBOARD_H

#include <OISKeyboard.h>

#include <functional>
#include <string>

/// A keyboard that reads the keys as the game does, for those who ask OIS's keyboard whether a key
/// is down (the developer tools' chords): a key counts as down while the test says so. OIS keeps a
/// key down whose release went to another window; the game has let go of it. Reading only: the
/// real keyboard is captured and sends the events.
class HeldKeyboard : public OIS::Keyboard
{
public:
    using KeyTest = std::function<bool(OIS::KeyCode)>;

    HeldKeyboard(OIS::Keyboard& keyboard, KeyTest held);

    bool isKeyDown(OIS::KeyCode key) const override { return m_held(key); }
    const std::string& getAsString(OIS::KeyCode key) override { return m_keyboard.getAsString(key); }
    void copyKeyStates(char keys[256]) const override;
    void setBuffered(bool /*buffered*/) override {}
    void capture() override {}
    OIS::Interface* queryInterface(OIS::Interface::IType /*type*/) override { return nullptr; }
    void _initialize() override {}

private:
    OIS::Keyboard& m_keyboard;
    KeyTest m_held;
};

#endif
