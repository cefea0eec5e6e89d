#include "iconeditortab.h"

#include "devtoolwindows.h"

const CEGUI::String IconEditorTab::WidgetTypeName = devtools::DebugWindowTypeName::ICON_EDITOR_TAB;

IconEditorTab::IconEditorTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("IconEd");
    devtools::loadLayoutInto(this, "IconEditTab.layout");
}
