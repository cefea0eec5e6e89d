/*
 * A debug tab labelled "IconEd" that fills itself from IconEditTab.layout and does nothing each
 * frame; if the layout fails, the tab stays empty.
 */
#include "iconeditortab.h"

#include "devtoolwindows.h"

#include <CEGUI/Exceptions.h>

const CEGUI::String IconEditorTab::WidgetTypeName = devtools::DebugWindowTypeName::ICON_EDITOR_TAB;

IconEditorTab::IconEditorTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("IconEd");
    try
    {
        devtools::loadLayoutInto(this, "IconEditTab.layout");
    }
    catch (const CEGUI::Exception& e)
    {
        devtools::dropBrokenContents(this, e);
    }
}
