#ifndef VELMORA_TEXTFILEEDITWINDOW_H
#define VELMORA_TEXTFILEEDITWINDOW_H

#include <CEGUI/Window.h>

#include <functional>
#include <memory>
#include <string>

class FileBrowser;

/// Edits one text file in a multi-line edit box: tabs show as three middle dots,
/// Tab and opening brackets get typing help, the title (the file's name) gets
/// " *" while the text has unsaved changes, and saving asks for a name through a
/// save dialog while the window has no file.
class TextFileEditWindow : public CEGUI::Window
{
public:
    static const CEGUI::String WidgetTypeName;

    TextFileEditWindow(const CEGUI::String& type, const CEGUI::String& name);
    ~TextFileEditWindow() override;

    /// The file becomes the path (a trailing "/" dropped); the title its name.
    void setFile(const std::string& path);
    /// Loads the file when it exists and tracks changes from then on; false when it
    /// cannot be read or is no UTF-8 text: the window then stays empty and untracked.
    bool load(const std::string& path);
    /// Writes a changed text to the file, or opens the save dialog without a file.
    /// False when the write failed (the title keeps its " *") or no dialog could open.
    bool save();
    /// Opens the save dialog; while another file browser shows, that one comes forward.
    void saveAs();
    /// Saves as save does, before the window goes.
    bool close() { return save(); }
    const std::string& getFile() const { return m_file; }
    bool isModified() const { return m_modified; }
    CEGUI::MultiLineEditbox* getEditBox() const { return m_editBox; }
    /// The text as the file gets it.
    std::string getFileText() const;
    bool hasSaveDialog() const { return m_saveDialog != nullptr; }
    /// Called when the save dialog ends, with whether the text was saved.
    void setOnSaveDialogEnded(std::function<void(TextFileEditWindow&, bool)> ended)
    {
        m_saveDialogEnded = std::move(ended);
    }

    /// Marks the text changed: " *" joins the title once.
    virtual bool onTextEdited(const CEGUI::EventArgs& args);
    /// Tab inserts the tab marker; an opening bracket gets its closing one.
    virtual bool onCharacterKey(const CEGUI::EventArgs& args);
    virtual bool onFileBrowserOk(const CEGUI::EventArgs& args);
    virtual bool onFileBrowserCancel(const CEGUI::EventArgs& args);

private:
    void trackChanges();
    void endSaveDialog(bool saved);

    CEGUI::Event::Connection m_textChanged;
    std::string m_file;
    CEGUI::MultiLineEditbox* m_editBox = nullptr;
    bool m_modified = false;
    std::unique_ptr<FileBrowser> m_saveDialog;
    bool m_finalNewline = true;
    bool m_tabsMarked = true;
    std::function<void(TextFileEditWindow&, bool)> m_saveDialogEnded;
};

#endif
