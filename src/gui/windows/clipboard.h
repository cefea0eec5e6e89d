#ifndef VELMORA_CLIPBOARD_H
#define VELMORA_CLIPBOARD_H

#include <memory>
#include <string>

class SystemClipboard;

namespace VLUtil
{
/// Copy, cut and paste between the focused edit box of the current GUI sheet
/// and the desktop's clipboard. A single instance.
class Clipboard
{
public:
    /// Texts longer than this many characters are never pasted.
    static const size_t MAX_PASTE_LENGTH = 500;

    /// display: the X display's name, or null for $DISPLAY; useDisplay
    /// false keeps the text inside the process.
    explicit Clipboard(bool useDisplay = true, const char* display = nullptr);
    virtual ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    static Clipboard* getSingletonPtr() { return s_instance; }

    /// The focused edit box's selection onto the clipboard; with cut the
    /// selection then leaves the box. False without an edit box, for a cut
    /// from a read-only box, or when the clipboard refused the text.
    virtual bool copy(bool cut);
    virtual bool cut() { return copy(true); }
    /// The clipboard's text into the focused edit box in place of its
    /// selection; true when the box changed.
    virtual bool paste();

    bool _copyToClipboard(const std::string& text);
    /// The clipboard's text ("too much data!" in place of a long text), or
    /// an empty text.
    std::string _readFromClipboard();
    /// How long a paste waits for the clipboard's owner to answer.
    void setPasteWait(int ms) { m_pasteWaitMs = ms; }
    /// False when the clipboard could not reach the X display and keeps its text inside the game.
    bool hasDisplay() const;

    /// Answers the other programs' requests for the text; once per frame.
    void processEvents();

private:
    static Clipboard* s_instance;
    std::unique_ptr<SystemClipboard> m_system;
    int m_pasteWaitMs = 100;
};
} // namespace VLUtil

#endif
