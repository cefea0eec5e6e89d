#ifndef VELMORA_LUASCRIPTTAB_H
#define VELMORA_LUASCRIPTTAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>

#include <memory>

class FileBrowser;
class TextFileEditWindow;

/// The debug panel's editor for the game's Lua scripts and other text files: a
/// File menu (New, Open, Save, Close, Run), one page per open file, a box that
/// shows the path of the selected page's file and a line that tells how the last
/// run ended. Run runs the page's text in the game.
class LuaScriptTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    static const CEGUI::String WidgetTypeName;

    LuaScriptTab(const CEGUI::String& type, const CEGUI::String& name);
    ~LuaScriptTab() override;

    void update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* /*mouse*/) override {}

    /// A new page without a file, marked as changed.
    virtual bool onNewFile(const CEGUI::EventArgs& args);
    /// Opens the file browser; a browser shown already comes forward instead.
    virtual bool onOpenFile(const CEGUI::EventArgs& args);
    /// Saves the selected page; nothing without one.
    virtual bool onSaveFile(const CEGUI::EventArgs& args);
    /// Saves the selected page and removes it. A page that gets a save dialog goes
    /// when the dialog ends; one whose write failed stays.
    virtual bool onCloseFile(const CEGUI::EventArgs& args);
    virtual bool onTabChanged(const CEGUI::EventArgs& args);
    virtual bool onFileBrowserOk(const CEGUI::EventArgs& args);
    virtual bool onFileBrowserCancel(const CEGUI::EventArgs& args);
    /// Runs the selected page's text in the game's script state, under the limits of a
    /// tool run; the status line says how it ended (an error in red).
    virtual bool onRunFile(const CEGUI::EventArgs& args);

    /// The page of the selected tab; null without pages.
    TextFileEditWindow* getSelectedPage() const;
    size_t getPageCount() const;

private:
    void createMenuBar();
    TextFileEditWindow* addPage();
    void removePage(TextFileEditWindow* page);
    void closeOpenDialog();
    void showPath();

    std::unique_ptr<FileBrowser> m_openDialog;
    CEGUI::Window* m_root = nullptr;
    CEGUI::Window* m_pathBox = nullptr;
    CEGUI::Window* m_runStatus = nullptr;
    CEGUI::Window* m_menuBar = nullptr;
    CEGUI::TabControl* m_fileTabs = nullptr;
};

#endif
