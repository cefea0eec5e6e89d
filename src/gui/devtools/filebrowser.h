#ifndef VELMORA_FILEBROWSER_H
#define VELMORA_FILEBROWSER_H

#include <CEGUI/ForwardRefs.h>

#include <string>
#include <vector>

/// What a file browser chooses.
enum FileBrowserMode
{
    FILE_BROWSER_SAVE = 1,
    FILE_BROWSER_OPEN = 10,
    FILE_BROWSER_DIRECTORY = 20,
};

/// The developer tools' file dialog on the sheet "GameScreen": one folder of the
/// local file system in a list, folders first, to enter folders, go up, pick a
/// file or type a name. It does not act on its result: its owner subscribes to
/// the OK and Cancel buttons, asks for getSelectedPath and then calls
/// destroyWindow and deletes it. One browser at a time can be shown (the widget
/// names are fixed). File-system errors go to the log and leave it usable.
class FileBrowser
{
public:
    /// The names of a folder's entries: regular files, and everything else.
    struct Listing
    {
        std::vector<std::string> m_folders;
        std::vector<std::string> m_files;
    };
    /// The entries of a folder, each list in byte order; false when it cannot be read.
    static bool listFolder(const std::string& folder, Listing& listing);
    /// The result for a mode in a folder (ending with "/") with the name typed.
    static std::string resultPath(int mode, const std::string& folder, const std::string& name);

    FileBrowser() = default;
    virtual ~FileBrowser() = default;
    FileBrowser(const FileBrowser&) = delete;
    FileBrowser& operator=(const FileBrowser&) = delete;

    /// Builds the dialog listing the working folder. False when another browser is
    /// shown already: that one is brought forward and this one stays unbuilt.
    bool init(int mode, bool visible);
    /// The chosen path: in save mode the folder joined with the typed name; in open
    /// mode an existing regular file or ""; in directory mode the folder.
    virtual std::string getSelectedPath() const;
    virtual int getMode() const { return m_mode; }
    /// Shows the dialog in front of the other windows.
    void bringForward();
    /// Destroys the dialog's widgets; the owner calls it before deleting the browser.
    void destroyWindow();
    /// Refills the list from the current folder.
    void listDirectory();

    virtual bool onCloseClicked(const CEGUI::EventArgs& args);
    /// Enters the folder of the selected row.
    virtual bool onItemDoubleClicked(const CEGUI::EventArgs& args);
    /// Goes up one folder.
    virtual bool onPopDir(const CEGUI::EventArgs& args);
    /// A file's row puts its name into the name box, a folder's empties it.
    virtual bool onSelectionChanged(const CEGUI::EventArgs& args);

    CEGUI::Window* getOkButton() const { return m_ok; }
    CEGUI::Window* getCancelButton() const { return m_cancel; }
    /// The current folder, ending with "/".
    const std::string& getFolder() const { return m_folder; }
    /// Whether a browser's widgets exist.
    static bool isShown();

private:
    /// The dialog's widgets and handlers; raises CEGUI's exception when the layout fails.
    void build(bool visible);
    /// The name of the selected row; false when none is selected.
    bool selectedName(std::string& name) const;

    CEGUI::Window* m_ok = nullptr;
    CEGUI::Window* m_cancel = nullptr;
    CEGUI::Window* m_root = nullptr;
    CEGUI::Window* m_pathLabel = nullptr;
    CEGUI::MultiColumnList* m_list = nullptr;
    CEGUI::Window* m_nameBox = nullptr;
    int m_mode = 0;
    Listing m_listing;
    std::string m_folder;
};

#endif
