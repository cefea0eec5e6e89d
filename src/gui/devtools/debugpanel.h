#ifndef VELMORA_DEBUGPANEL_H
#define VELMORA_DEBUGPANEL_H

#include "keychord.h"

#include <CEGUI/ForwardRefs.h>

#include <functional>
#include <map>
#include <string>

class DebugTab;
namespace OIS
{
class Mouse;
}

/// The developer panel on the game sheet: a frame window with a tab control
/// whose tabs are developer tools. Created hidden at start-up, toggled with
/// Left Ctrl + D; every tab is updated each frame whether the panel shows or not.
/// One instance, registered by its constructor.
class DebugPanel
{
public:
    /// The tabs in the order of the tab control: window type and name of each.
    static const char* const TAB_TYPES[5];

    DebugPanel();
    virtual ~DebugPanel();
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    /// The single instance; null before it is made.
    static DebugPanel* getSingletonPtr();

    /// Builds the panel on the sheet "GameScreen"; shown only when visible is true.
    void init(bool visible);
    /// Once per frame: the chord, then every tab in the order of their names.
    void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse);
    /// Shows a hidden panel or hides a shown one, at most once per 500 ms.
    void toggleVisibility();
    bool isVisible() const;
    /// The frame's close button: hides the panel.
    virtual bool onClose(const CEGUI::EventArgs& args);
    /// Adds a tab under a name not taken yet; its window goes to the tab control.
    void addTab(const std::string& name, DebugTab* tab);
    bool hasTab(const std::string& name) const;

    /// The time in milliseconds that the toggle reads; OGRE's root timer by default,
    /// and again when the clock given is empty.
    void setClock(std::function<unsigned long()> clock);

private:
    void createPanel(bool visible);

    CEGUI::Window* m_frame = nullptr;
    CEGUI::Window* m_parent = nullptr;
    CEGUI::TabControl* m_tabControl = nullptr;
    /// The tabs are windows that CEGUI owns.
    std::map<std::string, DebugTab*> m_tabs;
    KeyChord m_chord{OIS::KC_LCONTROL, OIS::KC_D};
    std::function<unsigned long()> m_clock;
};

#endif
