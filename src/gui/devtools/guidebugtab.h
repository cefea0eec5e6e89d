#ifndef VELMORA_GUIDEBUGTAB_H
#define VELMORA_GUIDEBUGTAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>

/// The GUI inspector: each frame it shows the name, the type, the pixel part of
/// the size and the text of the widget under the mouse.
class GuiDebugTab : public CEGUI::Window, public DebugTab
{
public:
    static const CEGUI::String WidgetTypeName;

    GuiDebugTab(const CEGUI::String& type, const CEGUI::String& name);

    void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse) override;

private:
    CEGUI::Window* m_nameLabel;
    CEGUI::Window* m_typeLabel;
    CEGUI::Window* m_widthLabel;
    CEGUI::Window* m_heightLabel;
    CEGUI::Window* m_contents;
};

#endif
