#ifndef VELMORA_GUITEARDOWN_H
#define VELMORA_GUITEARDOWN_H

#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

/// Leaves CEGUI without widgets, as the next test expects it.
inline void destroyAllWidgets()
{
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyAllWindows();
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    widgetregistry::clear();
}

#endif
