/*
 * Keeps one panel in a file-level pointer, builds its frame, tab control and the tabs named in
 * TAB_TYPES under the "GameScreen" window, and forwards each frame's input to the chord and then
 * to every tab. Tabs are CEGUI windows created by type name: a window that is not also a DebugTab
 * is destroyed, and one whose creation throws is logged and left out. Toggling goes through
 * devtools::toggleFrame with the chord and the clock's time; setClock can replace that clock.
 * Until a tab exists update does nothing, so a failed init leaves the panel inert.
 */
#include "debugpanel.h"

#include "debugtab.h"
#include "devtoolwindows.h"
#include "guitext.h"
#include "logger.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreRoot.h>
#include <OgreTimer.h>

namespace
{
// Set by each constructor and cleared only by the destructor of the panel it points at, so a later
// panel replaces an earlier one.
DebugPanel* s_instance = nullptr;

unsigned long rootMilliseconds()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    // Without a root the time is always 0.
    return root != nullptr ? root->getTimer()->getMilliseconds() : 0;
}

} // namespace

// Each entry is both the window type to create and the name the tab is kept under.
const char* const DebugPanel::TAB_TYPES[5] = {"GuiDebugTab", "LuaScriptTab", "IconEditorTab", "BenchmarkTab",
                                              "DebugCamera"};

DebugPanel::DebugPanel() : m_clock(rootMilliseconds)
{
    s_instance = this;
}

DebugPanel::~DebugPanel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void DebugPanel::setClock(std::function<unsigned long()> clock)
{
    // An empty function falls back to the root timer, so toggleVisibility never calls an empty
    // std::function, which would throw.
    m_clock = clock ? std::move(clock) : rootMilliseconds;
}

DebugPanel* DebugPanel::getSingletonPtr()
{
    return s_instance;
}

void DebugPanel::init(bool visible)
{
    m_parent = widgetregistry::find("GameScreen");
    m_chord.reset();
    if (m_parent == nullptr)
    {
        LOG_ERROR("no game screen for the debug panel");
        return;
    }
    createPanel(visible);
}

void DebugPanel::createPanel(bool visible)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_frame = manager.createWindow("TaharezLook/FrameWindow", "DebugPanel");
    m_frame->setPosition(CEGUI::UVector2(relativeDim(0.1f), relativeDim(0.1f)));
    m_frame->setSize(CEGUI::USize(relativeDim(0.6f), relativeDim(0.6f)));
    m_frame->setText("Debug Panel");
    m_parent->addChild(m_frame);
    m_frame->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
                            CEGUI::Event::Subscriber(&DebugPanel::onClose, this));

    m_tabControl =
        static_cast<CEGUI::TabControl*>(manager.createWindow("TaharezLook/TabControl", "DebugPanelTabControl"));
    m_tabControl->setPosition(CEGUI::UVector2(relativeDim(0.03f), relativeDim(0.06f)));
    m_tabControl->setSize(CEGUI::USize(relativeDim(0.95f), relativeDim(0.9f)));
    m_frame->addChild(m_tabControl);

    for (const char* type : TAB_TYPES)
    {
        // A tool that cannot be built (a missing layout, say) is left out; the others work.
        try
        {
            CEGUI::Window* window = manager.createWindow(type, type);
            auto* tab = dynamic_cast<DebugTab*>(window);
            if (tab == nullptr)
            {
                LOG_ERROR("window type %s is no debug tab", type);
                // The window is destroyed here because it never enters the tab map or the tab
                // control.
                manager.destroyWindow(window);
                continue;
            }
            window->setPosition(CEGUI::UVector2(relativeDim(0), relativeDim(0)));
            window->setSize(CEGUI::USize(relativeDim(1), relativeDim(1)));
            addTab(type, tab);
        }
        catch (const std::exception& e)
        {
            // CEGUI's exceptions derive from std::exception, so a type that cannot be created
            // lands here.
            LOG_ERROR("debug tab %s not built: %s", type, e.what());
        }
    }
    widgetregistry::add(m_frame);
    if (!visible)
        m_frame->hide();
}

void DebugPanel::update(OIS::Keyboard* keyboard, OIS::Mouse* mouse)
{
    // Without tabs even the chord is not read.
    if (m_tabs.empty())
        return;
    if (keyboard != nullptr && m_chord.isHeld(*keyboard))
        toggleVisibility();
    // The map runs in name order, not in the order of TAB_TYPES: BenchmarkTab, DebugCamera,
    // GuiDebugTab, IconEditorTab, LuaScriptTab.
    for (auto& [name, tab] : m_tabs)
        tab->update(keyboard, mouse);
}

void DebugPanel::toggleVisibility()
{
    devtools::toggleFrame(m_frame, m_chord, m_clock());
}

bool DebugPanel::isVisible() const
{
    // False before the frame exists.
    return m_frame != nullptr && m_frame->isVisible();
}

bool DebugPanel::onClose(const CEGUI::EventArgs& /*args*/)
{
    m_frame->hide();
    return true;
}

void DebugPanel::addTab(const std::string& name, DebugTab* tab)
{
    // A duplicate name is ignored, and the first tab under it stays.
    if (hasTab(name) || tab == nullptr)
        return;
    // A tab that is no window cannot be put into the tab control, so it is not kept at all.
    auto* window = dynamic_cast<CEGUI::Window*>(tab);
    if (window == nullptr)
        return;
    m_tabs[name] = tab;
    // Added before init, a tab is updated but not shown, since there is no tab control yet.
    if (m_tabControl != nullptr)
        m_tabControl->addTab(window);
    // The tab control's pages hang below a part of its own, which the registry passes over.
    widgetregistry::add(window);
}

bool DebugPanel::hasTab(const std::string& name) const
{
    return m_tabs.count(name) != 0;
}
