/*
 * Shows one folder of the local file system in a CEGUI dialog and turns the user's choice into a
 * path. init fixes the working folder and the mode. build loads the layout and wires the handlers,
 * and listDirectory fills the list through the static listFolder. The handlers change m_folder and
 * relist it. getSelectedPath passes the mode, the folder and the typed name to the static
 * resultPath, which does no GUI work. Widgets are found by fixed names in widgetregistry, and
 * isShown looks for the root's name. destroyWindow nulls every widget pointer, and the methods
 * that read the list check for that.
 */
#include "filebrowser.h"

#include "devtoolwindows.h"
#include "listitem.h"
#include "logger.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// The name the dialog's root is found by in widgetregistry; init and isShown use it to tell
// whether a browser exists.
const char* const ROOT = "FileBrowser";

/// The folder in folder form: its text ending with "/".
std::string folderForm(const fs::path& folder)
{
    // For example "/home/u" becomes "/home/u/", "/" stays "/", and an empty path becomes "/".
    std::string text = folder.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

/// A list row showing a file name as it is, with the name as its key.
ListItem* nameItem(const std::string& name)
{
    auto* item = new StrListItem(devtools::toGuiText(name), name, 0);
    // Without this, CEGUI would read markup such as "[colour=...]" in a file name as formatting
    // rather than show it.
    item->setTextParsingEnabled(false);
    return item;
}
} // namespace

bool FileBrowser::listFolder(const std::string& folder, Listing& listing)
{
    // Cleared first, so a folder that cannot be opened returns empty lists.
    listing = Listing();
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
    {
        LOG_ERROR("can't list %s: %s", folder.c_str(), error.message().c_str());
        return false;
    }
    // An increment error is checked at the top of the next pass, and the final return reports it
    // even if the iterator ended the loop first.
    for (fs::directory_iterator end; entries != end; entries.increment(error))
    {
        if (error)
        {
            LOG_ERROR("can't list %s: %s", folder.c_str(), error.message().c_str());
            break;
        }
        std::error_code entryError;
        // An entry whose status cannot be read counts as not a regular file, so it is listed with
        // the folders.
        bool file = entries->is_regular_file(entryError);
        if (entryError)
            LOG_WARNING("%s: %s", entries->path().c_str(), entryError.message().c_str());
        (file ? listing.m_files : listing.m_folders).push_back(entries->path().filename().string());
    }
    // Sorting is by bytes, so "Zeta" comes before "alpha".
    std::sort(listing.m_folders.begin(), listing.m_folders.end());
    std::sort(listing.m_files.begin(), listing.m_files.end());
    return !error;
}

std::string FileBrowser::resultPath(int mode, const std::string& folder, const std::string& name)
{
    // An empty name gives the folder itself.
    const fs::path target = name.empty() ? fs::path(folder) : fs::path(folder) / name;
    std::error_code error;
    switch (mode)
    {
        case FILE_BROWSER_SAVE:
            return folderForm(target);
        case FILE_BROWSER_OPEN:
            // A missing file is not an error here: is_regular_file is false and only real
            // failures, such as a denied permission, are logged.
            if (!name.empty() && fs::is_regular_file(target, error))
                return target.string();
            if (error)
                LOG_ERROR("%s: %s", target.c_str(), error.message().c_str());
            return "";
        case FILE_BROWSER_DIRECTORY:
            // The typed name is ignored in directory mode.
            return folder;
        default:
            // A mode outside the three gives no path.
            return "";
    }
}

bool FileBrowser::isShown()
{
    return widgetregistry::find(ROOT) != nullptr;
}

bool FileBrowser::init(int mode, bool visible)
{
    // The other browser comes forward, and this one keeps a null m_root, so its destroyWindow does
    // nothing.
    if (CEGUI::Window* shown = widgetregistry::find(ROOT))
    {
        shown->show();
        shown->activate();
        return false;
    }
    std::error_code error;
    m_folder = folderForm(fs::current_path(error));
    if (error)
    {
        LOG_ERROR("no working folder: %s", error.message().c_str());
        // Falls back to the file-system root so the dialog still opens.
        m_folder = "/";
    }
    // Set before build, which picks the title and button text by m_mode.
    m_mode = mode;
    // A layout that cannot be loaded leaves the tool without its dialog, the game goes on.
    try
    {
        build(visible);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("no file browser: %s", e.getMessage().c_str());
        // Removes the root if the layout loaded before the failure, and nulls the pointers so that
        // listDirectory and selectedName find no list.
        destroyWindow();
        return false;
    }
    // Runs after build because it needs m_list.
    listDirectory();
    return true;
}

void FileBrowser::build(bool visible)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_root = manager.loadLayoutFromFile("FileBrowser.layout");
    widgetregistry::add(m_root);
    widgetregistry::get("GameScreen")->addChild(m_root);
    m_root->setVisible(visible);
    if (visible)
        m_root->activate();

    m_ok = widgetregistry::get("Ok");
    m_cancel = widgetregistry::get("Cancel");
    widgetregistry::get("PopDir")->subscribeEvent(CEGUI::PushButton::EventClicked,
                                                  CEGUI::Event::Subscriber(&FileBrowser::onPopDir, this));
    m_root->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
                           CEGUI::Event::Subscriber(&FileBrowser::onCloseClicked, this));
    const std::pair<int, const char*> texts[] = {{FILE_BROWSER_SAVE, "Save - Select filename"},
                                                 {FILE_BROWSER_OPEN, "Open - Select file"},
                                                 {FILE_BROWSER_DIRECTORY, "Select directory"}};
    const char* const buttons[] = {"Save", "Open", "Select"};
    // A mode that is none of the three keeps the title and button text of the layout.
    for (size_t i = 0; i < 3; ++i)
    {
        if (texts[i].first == m_mode)
        {
            m_root->setText(texts[i].second);
            m_ok->setText(buttons[i]);
        }
    }

    m_pathLabel = widgetregistry::get("CurrentPath");
    m_pathLabel->setText(devtools::toGuiText(m_folder));
    m_nameBox = widgetregistry::get("FileName");
    m_list = static_cast<CEGUI::MultiColumnList*>(widgetregistry::get("Browser"));
    m_list->subscribeEvent(CEGUI::MultiColumnList::EventSelectionChanged,
                           CEGUI::Event::Subscriber(&FileBrowser::onSelectionChanged, this));
    m_list->subscribeEvent(CEGUI::Window::EventMouseDoubleClick,
                           CEGUI::Event::Subscriber(&FileBrowser::onItemDoubleClicked, this));
    // Column 0 holds the names that selectedName reads back; column 1 holds the kind. They take
    // 80% and 20% of the width.
    m_list->addColumn("", 0, CEGUI::UDim(0.8f, 0));
    m_list->addColumn("Type", 1, CEGUI::UDim(0.2f, 0));
    // A click selects one whole row, so the first selected item of any column gives the row.
    m_list->setSelectionMode(CEGUI::MultiColumnList::RowSingle);
}

void FileBrowser::bringForward()
{
    if (m_root == nullptr)
        return;
    m_root->show();
    m_root->activate();
}

void FileBrowser::destroyWindow()
{
    if (m_root == nullptr)
        return;
    // CEGUI destroys the root's children with it, which covers every widget pointer nulled below.
    CEGUI::WindowManager::getSingleton().destroyWindow(m_root);
    m_root = nullptr;
    m_ok = m_cancel = m_pathLabel = m_nameBox = nullptr;
    m_list = nullptr;
}

void FileBrowser::listDirectory()
{
    if (m_list == nullptr)
        return;
    m_list->resetList();
    // Its result is not checked: on a failed read, the list shows whatever was read before the
    // failure, possibly nothing.
    listFolder(m_folder, m_listing);
    // Folders come first, then files, each group in listFolder's sorted order.
    const std::pair<const std::vector<std::string>*, const char*> groups[] = {{&m_listing.m_folders, "Directory"},
                                                                              {&m_listing.m_files, "File"}};
    for (const auto& [names, kind] : groups)
    {
        for (const std::string& name : *names)
        {
            unsigned int row = m_list->addRow();
            m_list->setItem(nameItem(name), 0, row);
            m_list->setItem(new ListItem(kind, 0), 1, row);
        }
    }
}

bool FileBrowser::selectedName(std::string& name) const
{
    const CEGUI::ListboxItem* selected = m_list != nullptr ? m_list->getFirstSelectedItem() : nullptr;
    if (selected == nullptr)
        return false;
    unsigned int row = m_list->getItemRowIndex(selected);
    // Only column 0 holds StrListItem rows, so a null here means no name.
    const auto* item = dynamic_cast<const StrListItem*>(m_list->getItemAtGridReference(CEGUI::MCLGridRef(row, 0)));
    if (item == nullptr)
        return false;
    name = item->m_data;
    return true;
}

bool FileBrowser::onCloseClicked(const CEGUI::EventArgs& /*args*/)
{
    // Handles the event without hiding or destroying the dialog; it stays until its owner calls
    // destroyWindow.
    return true;
}

bool FileBrowser::onSelectionChanged(const CEGUI::EventArgs& /*args*/)
{
    std::string name;
    if (!selectedName(name))
        return true;
    std::error_code error;
    // A folder, or a path whose status fails, empties the name box rather than keeping a stale
    // name.
    bool file = fs::is_regular_file(fs::path(m_folder) / name, error);
    if (error)
        LOG_ERROR("%s%s: %s", m_folder.c_str(), name.c_str(), error.message().c_str());
    m_nameBox->setText(file ? devtools::toGuiText(name) : CEGUI::String());
    return true;
}

bool FileBrowser::onItemDoubleClicked(const CEGUI::EventArgs& /*args*/)
{
    std::string name;
    if (!selectedName(name))
        return true;
    const fs::path entered = fs::path(m_folder) / name;
    std::error_code error;
    // Only folders are entered: a file, or anything gone or unreadable, leaves the folder as it is.
    if (fs::is_directory(entered, error))
    {
        m_folder = folderForm(entered);
        m_pathLabel->setText(devtools::toGuiText(m_folder));
    }
    else if (error)
        LOG_ERROR("%s: %s", entered.c_str(), error.message().c_str());
    // The list is refilled even when nothing was entered, so entries that changed on disk show up.
    listDirectory();
    return true;
}

bool FileBrowser::onPopDir(const CEGUI::EventArgs& /*args*/)
{
    // m_folder ends with "/", so the first parent_path only drops that. For example "/a/b/" gives
    // "/a/b", then "/a", then "/a/". At "/" there is no relative part, and the folder stays "/".
    const fs::path folder = fs::path(m_folder).parent_path();
    if (folder.has_relative_path())
        m_folder = folderForm(folder.parent_path());
    m_pathLabel->setText(devtools::toGuiText(m_folder));
    listDirectory();
    return true;
}

std::string FileBrowser::getSelectedPath() const
{
    // Without a name box, for example after destroyWindow, the name is empty.
    const std::string name = m_nameBox != nullptr ? devtools::fromGuiText(m_nameBox->getText()) : "";
    return resultPath(m_mode, m_folder, name);
}
