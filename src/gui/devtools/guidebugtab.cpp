/*
 * Inspects the widget under the mouse for the GUI debug tab. It loads its layout and finds its
 * labels once, at construction. Each frame, update writes the widget's name, type, pixel width and
 * height, and text into those labels.
 */
#include "guidebugtab.h"

#include "devtoolwindows.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <sstream>

namespace
{
/// A number as the standard stream writes it: six significant digits, no trailing zeros.
CEGUI::String number(float value)
{
    std::ostringstream text;
    text << value;
    // The std::string is copied into the CEGUI::String before the temporary it came from ends.
    return text.str().c_str();
}

void writeLabel(CEGUI::Window* label, const CEGUI::String& text)
{
    // Skips setText on frames where the text is unchanged, which is most frames while the mouse
    // stays on one widget.
    if (label->getText() != text)
        label->setText(text);
}
} // namespace

const CEGUI::String GuiDebugTab::WidgetTypeName = devtools::DebugWindowTypeName::GUI_DEBUG_TAB;

GuiDebugTab::GuiDebugTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("Gui");
    try
    {
        devtools::loadLayoutInto(this, "GuiDebugTab.layout");
        m_nameLabel = widgetregistry::get("windowUnderMouseStaticText");
        m_typeLabel = widgetregistry::get("typeStaticText");
        m_widthLabel = widgetregistry::get("xSizeLabel");
        m_heightLabel = widgetregistry::get("ySizeLabel");
        m_contents = widgetregistry::get("contentsTextbox");
    }
    catch (const CEGUI::Exception& e)
    {
        devtools::dropBrokenContents(this, e);
        // m_contents is set last in the try block, so a non-null value means all five labels were
        // found.
        m_contents = nullptr;
    }
}

void GuiDebugTab::update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* /*mouse*/)
{
    const CEGUI::Window* window = CEGUI::System::getSingleton().getDefaultGUIContext().getWindowContainingMouse();
    if (window == nullptr || m_contents == nullptr)
        return;
    writeLabel(m_nameLabel, window->getName());
    writeLabel(m_typeLabel, window->getType());
    // Only the pixel offset is shown: a width of 50% plus 10 px shows as 10.
    writeLabel(m_widthLabel, number(window->getWidth().d_offset));
    writeLabel(m_heightLabel, number(window->getHeight().d_offset));
    writeLabel(m_contents, window->getText());
}
