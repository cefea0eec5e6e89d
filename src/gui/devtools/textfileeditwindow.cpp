/*
 * Holds one file's text in a multi-line edit box that fills the window, and ties it to the
 * textfile conversions. load reads and converts the file, and only then does trackChanges
 * subscribe to edits, so loading does not mark the window changed. An edit appends the mark to the
 * window title. save writes through textfile::writeFile; without a file it opens a FileBrowser
 * save dialog whose OK sets the file and saves, and the dialog's end is reported through the
 * callback from setOnSaveDialogEnded.
 */
#include "textfileeditwindow.h"

#include "devtoolwindows.h"
#include "filebrowser.h"
#include "logger.h"
#include "textfile.h"

#include <CEGUI/CEGUI.h>

#include <filesystem>

namespace
{
const char* const MODIFIED_MARK = " *";

CEGUI::String withoutMark(CEGUI::String title)
{
    // Removes every occurrence of the mark; 2 is its length.
    for (size_t at = title.find(MODIFIED_MARK); at != CEGUI::String::npos; at = title.find(MODIFIED_MARK))
        title.erase(at, 2);
    return title;
}
} // namespace

const CEGUI::String TextFileEditWindow::WidgetTypeName = devtools::DebugWindowTypeName::TEXT_FILE_EDIT_WINDOW;

TextFileEditWindow::TextFileEditWindow(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    m_editBox = static_cast<CEGUI::MultiLineEditbox*>(
        CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/MultiLineEditbox", name + "EditBox"));
    m_editBox->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    m_editBox->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    addChild(m_editBox);
    m_editBox->subscribeEvent(CEGUI::Window::EventCharacterKey,
                              CEGUI::Event::Subscriber(&TextFileEditWindow::onCharacterKey, this));
}

// The edit box and a save dialog's widgets go with the GUI; only the dialog object is ours.
TextFileEditWindow::~TextFileEditWindow() = default;

void TextFileEditWindow::setFile(const std::string& path)
{
    m_file = path;
    // Trailing separators go so that titleOf finds a name. For example, "scripts/" becomes
    // "scripts", while a lone "/" is kept.
    while (m_file.size() > 1 && (m_file.back() == '/' || m_file.back() == '\\'))
        m_file.pop_back();
    setText(devtools::toGuiText(textfile::titleOf(m_file)));
}

void TextFileEditWindow::trackChanges()
{
    // The old connection is dropped first, so repeated calls from load and saveAs never stack
    // handlers.
    if (m_textChanged.isValid())
        m_textChanged->disconnect();
    m_textChanged = m_editBox->subscribeEvent(CEGUI::Window::EventTextChanged,
                                              CEGUI::Event::Subscriber(&TextFileEditWindow::onTextEdited, this));
}

bool TextFileEditWindow::load(const std::string& path)
{
    setFile(path);
    std::error_code error;
    // The error_code form does not throw. An error counts as a missing file, which leaves the box
    // empty and still returns true.
    if (std::filesystem::exists(m_file, error))
    {
        std::string bytes;
        if (!textfile::readFile(m_file, bytes))
        {
            LOG_ERROR("can't read %s", m_file.c_str());
            return false;
        }
        if (!textfile::isUtf8(bytes))
        {
            LOG_ERROR("%s is no UTF-8 text", m_file.c_str());
            return false;
        }
        textfile::EditText edit = textfile::toEditText(bytes);
        m_finalNewline = edit.m_finalNewline;
        m_tabsMarked = edit.m_tabsMarked;
        m_editBox->setText(devtools::toGuiText(edit.m_text));
    }
    // Tracking starts after setText, so the loaded text does not count as an edit. The failure
    // returns above skip tracking altogether.
    trackChanges();
    return true;
}

std::string TextFileEditWindow::getFileText() const
{
    return textfile::toFileText(devtools::fromGuiText(m_editBox->getText()), m_finalNewline, m_tabsMarked);
}

bool TextFileEditWindow::save()
{
    if (m_file.empty())
    {
        saveAs();
        // True while a dialog is open, whether newly opened or brought forward. The write itself
        // happens later in onFileBrowserOk.
        return m_saveDialog != nullptr;
    }
    if (!m_modified)
        return true;
    if (!textfile::writeFile(m_file, getFileText()))
    {
        // A failed write keeps or restores the mark, so the title still shows that the text is
        // unsaved.
        if (getText().find(MODIFIED_MARK) == CEGUI::String::npos)
            setText(getText() + MODIFIED_MARK);
        return false;
    }
    setText(withoutMark(getText()));
    return true;
}

void TextFileEditWindow::saveAs()
{
    if (m_saveDialog != nullptr)
    {
        m_saveDialog->bringForward();
        return;
    }
    auto dialog = std::make_unique<FileBrowser>();
    // init fails while another file browser is open. The new dialog is then dropped, and save
    // reports false.
    if (!dialog->init(FILE_BROWSER_SAVE, true))
    {
        LOG_WARNING("another file browser is open");
        return;
    }
    m_saveDialog = std::move(dialog);
    m_saveDialog->getOkButton()->subscribeEvent(CEGUI::PushButton::EventClicked,
                                                CEGUI::Event::Subscriber(&TextFileEditWindow::onFileBrowserOk, this));
    m_saveDialog->getCancelButton()->subscribeEvent(
        CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&TextFileEditWindow::onFileBrowserCancel, this));
    trackChanges();
}

bool TextFileEditWindow::onFileBrowserOk(const CEGUI::EventArgs& /*args*/)
{
    if (m_saveDialog == nullptr)
        return true;
    // Now that the file is set, save writes the text instead of opening a dialog again.
    setFile(m_saveDialog->getSelectedPath());
    bool saved = save();
    endSaveDialog(saved);
    return true;
}

bool TextFileEditWindow::onFileBrowserCancel(const CEGUI::EventArgs& /*args*/)
{
    endSaveDialog(false);
    return true;
}

void TextFileEditWindow::endSaveDialog(bool saved)
{
    if (m_saveDialog == nullptr)
        return;
    // The widgets go before the object is released. The null check above makes a second end, such
    // as Cancel after OK, do nothing.
    m_saveDialog->destroyWindow();
    m_saveDialog.reset();
    // The owner may destroy this window now.
    if (m_saveDialogEnded)
        m_saveDialogEnded(*this, saved);
}

bool TextFileEditWindow::onTextEdited(const CEGUI::EventArgs& /*args*/)
{
    m_modified = true;
    // This setText changes the window's title, not the edit box's text, so it does not raise this
    // handler again.
    if (getText().find(MODIFIED_MARK) == CEGUI::String::npos)
        setText(getText() + MODIFIED_MARK);
    return true;
}

bool TextFileEditWindow::onCharacterKey(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    if (key.codepoint == '\t')
    {
        // A selection stays: the marker goes in front of it.
        size_t at = m_editBox->getSelectionStartIndex();
        const CEGUI::String tab = m_tabsMarked ? devtools::toGuiText(textfile::TAB_MARKER) : CEGUI::String("\t");
        // The key is consumed by returning true, so the box does not insert its own tab. The caret
        // moves from at to at + tab.length(), just past the insert.
        m_editBox->insertText(tab, at);
        m_editBox->setCaretIndex(at + tab.length());
        return true;
    }
    const std::pair<CEGUI::utf32, const char*> pairs[] = {{'(', ")"}, {'[', "]"}, {'{', "}"}};
    for (const auto& [open, close] : pairs)
    {
        if (key.codepoint == open)
        {
            // The edit box then types the opening one at the caret: the caret ends between the two.
            size_t at = m_editBox->getCaretIndex();
            // For example, with the caret at 4, ")" goes in at 4 and the caret goes back to 4.
            // Returning false lets the box type "(" there, giving "()" with the caret at 5.
            m_editBox->insertText(close, at);
            m_editBox->setCaretIndex(at);
            return false;
        }
    }
    return false;
}
