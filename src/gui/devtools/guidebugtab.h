#ifndef VELMORA_GUIDEBUGTAB_H
#define VELMORA_GUIDEBUGTAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>

/// The GUI inspector: each frame it shows the name, the type, the pixel part of
/// the size and the text of the widget under the mouse.
class GuiDebugTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    static const CEGUI::String WidgetTypeName;

    GuiDebugTab(const CEGUI::String& type, const CEGUI::String& name);

    void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse) override;

private:
    CEGUI::Window* m_nameLabel = nullptr;
    CEGUI::Window* m_typeLabel = nullptr;
    CEGUI::Window* m_widthLabel = nullptr;
    CEGUI::Window* m_heightLabel = nullptr;
    /// Null when the tab could not be built.
    CEGUI::Window* m_contents = nullptr;
};

#endif
