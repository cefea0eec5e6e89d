#ifndef VELMORA_STUBINPUT_H
#define VELMORA_STUBINPUT_H

// A keyboard and a mouse without a device: keys held and mouse movement as a test says.

#include <OISKeyboard.h>
#include <OISMouse.h>

#include <set>
#include <string>

class StubKeyboard : public OIS::Keyboard
{
public:
    StubKeyboard() : OIS::Keyboard("stub", false, 0, nullptr) {}
    bool isKeyDown(OIS::KeyCode key) const override { return m_down.count(key) != 0; }
    const std::string& getAsString(OIS::KeyCode /*key*/) override { return m_name; }
    void copyKeyStates(char keys[256]) const override
    {
        for (int i = 0; i < 256; ++i)
            keys[i] = isKeyDown(static_cast<OIS::KeyCode>(i)) ? 1 : 0;
    }
    void setBuffered(bool /*buffered*/) override {}
    void capture() override {}
    OIS::Interface* queryInterface(OIS::Interface::IType /*type*/) override { return nullptr; }
    void _initialize() override {}

    std::set<OIS::KeyCode> m_down;

private:
    std::string m_name;
};

class StubMouse : public OIS::Mouse
{
public:
    StubMouse() : OIS::Mouse("stub", false, 0, nullptr) {}
    /// The movement of the next frame in pixels.
    void move(int dx, int dy)
    {
        mState.X.rel = dx;
        mState.Y.rel = dy;
    }
    void setBuffered(bool /*buffered*/) override {}
    void capture() override {}
    OIS::Interface* queryInterface(OIS::Interface::IType /*type*/) override { return nullptr; }
    void _initialize() override {}
};

#endif
