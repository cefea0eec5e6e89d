/*
 * Moves text between the desktop clipboard, held by a SystemClipboard, and the edit box that has
 * focus under the GUI root. copy and paste look up the focused window on each call and classify it
 * by its widget type name. They then read its selection through the matching CEGUI class. The
 * box's text changes only after the clipboard step has succeeded. getSingletonPtr returns the most
 * recently constructed instance.
 */
#include "clipboard.h"

#include "logger.h"
#include "systemclipboard.h"

#include <CEGUI/CEGUI.h>

namespace VLUtil
{
namespace
{
enum class BoxKind
{
    None,
    SingleLine,
    MultiLine
};

// No focused widget, or any other widget type, yields None, and copy and paste then return false.
BoxKind boxKind(const CEGUI::Window* window)
{
    if (window == nullptr)
        return BoxKind::None;
    const CEGUI::String& type = window->getType();
    if (type.find("/MultiLineEditbox") != CEGUI::String::npos)
        return BoxKind::MultiLine;
    if (type.find("/Editbox") != CEGUI::String::npos)
        return BoxKind::SingleLine;
    return BoxKind::None;
}

/// The edit box with the input focus: the active child of the current sheet.
CEGUI::Window* focusedWindow()
{
    CEGUI::Window* sheet = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
    return sheet == nullptr ? nullptr : sheet->getActiveChild();
}

struct Selection
{
    size_t start = 0;
    size_t length = 0;
    bool readOnly = false;
};

// The static casts rely on kind matching the window's real class, as boxKind derived it from the
// type name.
Selection selectionOf(CEGUI::Window* box, BoxKind kind)
{
    Selection selection;
    if (kind == BoxKind::MultiLine)
    {
        auto* multi = static_cast<CEGUI::MultiLineEditbox*>(box);
        selection.start = multi->getSelectionStartIndex();
        selection.length = multi->getSelectionLength();
        selection.readOnly = multi->isReadOnly();
    }
    else
    {
        auto* single = static_cast<CEGUI::Editbox*>(box);
        selection.start = single->getSelectionStartIndex();
        selection.length = single->getSelectionLength();
        selection.readOnly = single->isReadOnly();
    }
    return selection;
}

void removeSelection(CEGUI::Window* box, const Selection& selection)
{
    CEGUI::String text = box->getText();
    text.erase(selection.start, selection.length);
    box->setText(text);
}

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte
// character counts once.
size_t codePoints(const std::string& utf8)
{
    size_t count = 0;
    for (char c : utf8)
    {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}
} // namespace

Clipboard* Clipboard::s_instance = nullptr;

Clipboard::Clipboard(bool useDisplay, const char* display) : m_system(new SystemClipboard(useDisplay, display))
{
    s_instance = this;
    LOG_DEBUG("Clipboard costructor!");
}

Clipboard::~Clipboard()
{
    // A newer instance may already hold the pointer; it is cleared only while it still names this
    // one.
    if (s_instance == this)
        s_instance = nullptr;
}

bool Clipboard::copy(bool cut)
{
    LOG_DEBUG("Reached Clipboard copy; cut? %d", cut ? 1 : 0);
    CEGUI::Window* box = focusedWindow();
    BoxKind kind = boxKind(box);
    if (kind == BoxKind::None)
        return false;
    Selection selection = selectionOf(box, kind);
    // A read-only box can still be copied from, only not cut.
    if (cut && selection.readOnly)
        return false;
    const CEGUI::String& text = box->getText();
    // The start is clamped to the text length; an empty selection writes an empty text to the
    // clipboard.
    CEGUI::String selected = text.substr(std::min(selection.start, text.length()), selection.length);
    if (!_copyToClipboard(selected.c_str()))
        return false;
    // The selection leaves the box only once the clipboard holds it.
    if (cut)
        removeSelection(box, selection);
    return true;
}

bool Clipboard::paste()
{
    LOG_DEBUG("Reached clipboard paste...");
    // Reads before the box is checked, so a paste without an edit box still waits for the
    // clipboard's owner.
    std::string pasted = _readFromClipboard();
    LOG_DEBUG("Got clipboard text of %zu bytes", pasted.size());
    CEGUI::Window* box = focusedWindow();
    BoxKind kind = boxKind(box);
    if (kind == BoxKind::None)
        return false;
    Selection selection = selectionOf(box, kind);
    if (selection.readOnly)
        return false;
    // The selection is replaced: it is removed first, and the pasted text then goes in at its
    // start.
    if (selection.length > 0)
        removeSelection(box, selection);
    CEGUI::String inserted(reinterpret_cast<const CEGUI::utf8*>(pasted.c_str()));
    if (kind == BoxKind::MultiLine)
    {
        // The box keeps a line break of its own at the end; the text goes before it.
        CEGUI::String text = box->getText();
        if (!text.empty() && text[text.length() - 1] == '\n')
            text.erase(text.length() - 1);
        box->setText(text + inserted);
        return true;
    }
    LOG_DEBUG("Selection start idx: %zu", selection.start);
    auto* single = static_cast<CEGUI::Editbox*>(box);
    CEGUI::String text = box->getText();
    size_t at = std::min(selection.start, text.length());
    text.insert(at, inserted);
    single->setText(text);
    // The caret ends just after the pasted text: pasting "abc" at index 4 leaves it at 7.
    single->setCaretIndex(at + inserted.length());
    LOG_DEBUG("updated edit box contents");
    return true;
}

bool Clipboard::_copyToClipboard(const std::string& text)
{
    if (!m_system->write(text))
    {
        LOG_ERROR("Could not open clipboard");
        return false;
    }
    return true;
}

bool Clipboard::hasDisplay() const
{
    return m_system->hasDisplay();
}

std::string Clipboard::_readFromClipboard()
{
    std::string text;
    SystemClipboard::ReadResult result = m_system->read(text, m_pasteWaitMs);
    // An over-long text becomes the marker text, which paste inserts like any other text. Any
    // result other than Text gives an empty string, and paste still reports that as success.
    if (result == SystemClipboard::ReadResult::TooLarge ||
        (result == SystemClipboard::ReadResult::Text && codePoints(text) > MAX_PASTE_LENGTH))
        return "too much data!";
    return result == SystemClipboard::ReadResult::Text ? text : std::string();
}

void Clipboard::processEvents()
{
    m_system->processEvents();
}
} // namespace VLUtil
