#ifndef VELMORA_ICONEDITORTAB_H
#define VELMORA_ICONEDITORTAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>

/// A tab that shows its layout and nothing more.
class IconEditorTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    static const CEGUI::String WidgetTypeName;

    IconEditorTab(const CEGUI::String& type, const CEGUI::String& name);

    void update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* /*mouse*/) override {}
};

#endif
