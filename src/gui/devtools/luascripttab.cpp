/*
 * The Lua tab edits script files in pages and runs them in the game. Its layout holds a menu bar,
 * a tab control of TextFileEditWindow pages, a path box and a run status label. The File menu's
 * handlers create, open, save, close and run the selected page. Opening goes through a FileBrowser
 * that the tab owns, one at a time. The path box follows the selected page through showPath, which
 * runs after each page change. A failed build nulls the widget pointers, so getPageCount returns 0
 * and the page handlers find no page.
 */
#include "luascripttab.h"

#include "devtoolwindows.h"
#include "filebrowser.h"
#include "gamescript.h"
#include "logger.h"
#include "textfileeditwindow.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <filesystem>

namespace
{
const char* const FILE_TABS = "luaScriptTab/FileTabControl";
const char* const PATH_BOX = "luaScriptTab/fileDirectoryEditBox";
const char* const MENU_BAR = "luaScriptTab/MenuBar";
const char* const RUN_STATUS = "luaScriptTab/RunStatus";
} // namespace

const CEGUI::String LuaScriptTab::WidgetTypeName = devtools::DebugWindowTypeName::LUA_SCRIPT_TAB;

LuaScriptTab::LuaScriptTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("Lua");
    // Without its widgets the tab stays empty: no menu calls its handlers.
    try
    {
        m_root = devtools::loadLayoutInto(this, "LuaScriptTab.layout");
        m_fileTabs = static_cast<CEGUI::TabControl*>(widgetregistry::get(FILE_TABS));
        m_pathBox = widgetregistry::get(PATH_BOX);
        // A starting text only: showPath overwrites it with the selected page's file once a page
        // is added or the tab changes.
        m_pathBox->setText("./data/lua/debug.lua");
        m_runStatus = widgetregistry::get(RUN_STATUS);
        createMenuBar();
        m_fileTabs->subscribeEvent(CEGUI::TabControl::EventSelectionChanged,
                                   CEGUI::Event::Subscriber(&LuaScriptTab::onTabChanged, this));
    }
    catch (const CEGUI::Exception& e)
    {
        devtools::dropBrokenContents(this, e);
        m_root = m_pathBox = m_menuBar = m_runStatus = nullptr;
        m_fileTabs = nullptr;
    }
}

LuaScriptTab::~LuaScriptTab() = default;

void LuaScriptTab::createMenuBar()
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_menuBar = widgetregistry::get(MENU_BAR);
    CEGUI::Window* file = manager.createWindow("TaharezLook/MenuItem", "luaScriptTab/MenuBar/FileItem");
    file->setText("File");
    m_menuBar->addChild(file);
    CEGUI::Window* popup = manager.createWindow("TaharezLook/PopupMenu", "luaScriptTab/MenuBar/FilePopup");
    using Handler = bool (LuaScriptTab::*)(const CEGUI::EventArgs&);
    const std::tuple<const char*, const char*, Handler> items[] = {
        {"luaScriptTab/MenuBar/FileItemNew", "New", &LuaScriptTab::onNewFile},
        {"luaScriptTab/MenuBar/FileItemOpen", "Open", &LuaScriptTab::onOpenFile},
        {"luaScriptTab/MenuBar/FileItemSave", "Save", &LuaScriptTab::onSaveFile},
        {"luaScriptTab/MenuBar/FileItemClose", "Close", &LuaScriptTab::onCloseFile},
        {"luaScriptTab/MenuBar/FileItemRun", "Run", &LuaScriptTab::onRunFile},
    };
    for (const auto& [itemName, text, handler] : items)
    {
        CEGUI::Window* item = manager.createWindow("TaharezLook/MenuItem", itemName);
        item->setText(text);
        item->subscribeEvent(CEGUI::MenuItem::EventClicked, CEGUI::Event::Subscriber(handler, this));
        popup->addChild(item);
    }
    // A popup menu added to a menu item becomes its popup.
    file->addChild(popup);
    widgetregistry::add(m_menuBar);
}

TextFileEditWindow* LuaScriptTab::addPage()
{
    // CEGUI names the page: several pages may show one file.
    auto* page = static_cast<TextFileEditWindow*>(
        CEGUI::WindowManager::getSingleton().createWindow(devtools::DebugWindowTypeName::TEXT_FILE_EDIT_WINDOW, ""));
    page->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    page->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    m_fileTabs->addTab(page);
    // Selecting the new page makes it the one showPath and the menu handlers act on.
    m_fileTabs->setSelectedTab(page->getName());
    return page;
}

void LuaScriptTab::removePage(TextFileEditWindow* page)
{
    // The tab is removed before the page is destroyed, and then showPath follows whichever tab is
    // selected now.
    m_fileTabs->removeTab(page->getName());
    CEGUI::WindowManager::getSingleton().destroyWindow(page);
    showPath();
}

size_t LuaScriptTab::getPageCount() const
{
    return m_fileTabs != nullptr ? m_fileTabs->getTabCount() : 0;
}

TextFileEditWindow* LuaScriptTab::getSelectedPage() const
{
    if (getPageCount() == 0)
        return nullptr;
    // A tab whose content is not a TextFileEditWindow gives null.
    return dynamic_cast<TextFileEditWindow*>(m_fileTabs->getTabContentsAtIndex(m_fileTabs->getSelectedTabIndex()));
}

void LuaScriptTab::showPath()
{
    TextFileEditWindow* page = getSelectedPage();
    m_pathBox->setText(devtools::toGuiText(page != nullptr ? page->getFile() : ""));
}

bool LuaScriptTab::onNewFile(const CEGUI::EventArgs& args)
{
    addPage()->onTextEdited(args);
    showPath();
    return true;
}

bool LuaScriptTab::onOpenFile(const CEGUI::EventArgs& /*args*/)
{
    // A second Open brings the existing dialog forward rather than making another one.
    if (m_openDialog != nullptr)
    {
        m_openDialog->bringForward();
        return true;
    }
    auto dialog = std::make_unique<FileBrowser>();
    // A page's save dialog shown already comes forward instead.
    if (!dialog->init(FILE_BROWSER_OPEN, true))
        return true;
    // Kept only after a successful init; a dialog that failed is deleted here while still unbuilt.
    m_openDialog = std::move(dialog);
    m_openDialog->getOkButton()->subscribeEvent(CEGUI::PushButton::EventClicked,
                                                CEGUI::Event::Subscriber(&LuaScriptTab::onFileBrowserOk, this));
    m_openDialog->getCancelButton()->subscribeEvent(CEGUI::PushButton::EventClicked,
                                                    CEGUI::Event::Subscriber(&LuaScriptTab::onFileBrowserCancel, this));
    return true;
}

bool LuaScriptTab::onFileBrowserOk(const CEGUI::EventArgs& /*args*/)
{
    if (m_openDialog == nullptr)
        return true;
    // Only open mode makes a page; an empty path leaves the pages as they are.
    if (m_openDialog->getMode() == FILE_BROWSER_OPEN)
    {
        const std::string path = m_openDialog->getSelectedPath();
        if (path.empty())
            LOG_WARNING("no file chosen to open");
        else
        {
            addPage()->load(path);
            showPath();
        }
    }
    // The dialog closes after OK whether or not a page was made.
    closeOpenDialog();
    return true;
}

bool LuaScriptTab::onFileBrowserCancel(const CEGUI::EventArgs& /*args*/)
{
    closeOpenDialog();
    return true;
}

void LuaScriptTab::closeOpenDialog()
{
    if (m_openDialog == nullptr)
        return;
    // destroyWindow goes before deleting the browser, as FileBrowser requires.
    m_openDialog->destroyWindow();
    m_openDialog.reset();
}

bool LuaScriptTab::onSaveFile(const CEGUI::EventArgs& /*args*/)
{
    if (TextFileEditWindow* page = getSelectedPage())
        page->save();
    return true;
}

bool LuaScriptTab::onCloseFile(const CEGUI::EventArgs& /*args*/)
{
    TextFileEditWindow* page = getSelectedPage();
    if (page == nullptr)
        return true;
    bool saved = page->close();
    if (page->hasSaveDialog())
    {
        // The page goes when its save dialog ends: saved, or declined with Cancel.
        page->setOnSaveDialogEnded(
            [this](TextFileEditWindow& ended, bool written)
            {
                if (written || ended.getFile().empty())
                    removePage(&ended);
            });
        return true;
    }
    // With no save dialog, the page goes only when close returned true; otherwise it stays open.
    if (saved)
        removePage(page);
    return true;
}

bool LuaScriptTab::onTabChanged(const CEGUI::EventArgs& /*args*/)
{
    showPath();
    return true;
}

bool LuaScriptTab::onRunFile(const CEGUI::EventArgs& /*args*/)
{
    TextFileEditWindow* page = getSelectedPage();
    if (page == nullptr)
        return true;
    const std::string file = page->getFile();
    // Lua's messages name the file without its folder, e.g. "./data/lua/debug.lua" gives
    // "debug.lua"; a page with no file is "new script".
    const std::string name = file.empty() ? "new script" : std::filesystem::path(file).filename().string();
    const devtools::ScriptResult result = devtools::runInGame(page->getFileText(), name);
    std::string status;
    // CEGUI colours are AARRGGBB: opaque white by default, and opaque red (FFFF5050) for failures.
    const char* colour = "FFFFFFFF";
    switch (result.outcome)
    {
        case devtools::ScriptResult::RAN:
            status = "Ran " + name;
            break;
        case devtools::ScriptResult::NOT_RUN:
            status = "Not run: " + result.message;
            break;
        case devtools::ScriptResult::FAILED:
            status = "Error: " + result.message;
            colour = "FFFF5050";
            break;
    }
    // The same colour goes on all four corners, e.g. "tl:FFFF5050 tr:FFFF5050 bl:FFFF5050
    // br:FFFF5050", so the text is one flat colour.
    m_runStatus->setProperty("TextColours",
                             std::string("tl:") + colour + " tr:" + colour + " bl:" + colour + " br:" + colour);
    // Read as UTF-8, so file names and Lua messages keep their characters.
    m_runStatus->setText(devtools::toGuiText(status));
    return true;
}
