#ifndef VELMORA_SYSTEMCLIPBOARD_H
#define VELMORA_SYSTEMCLIPBOARD_H

#include <string>

/// The desktop's text clipboard: the X CLIPBOARD selection as UTF-8 text.
/// It keeps a display connection and a hidden window of its own, because the
/// render window's and the input devices' connections take every event of
/// their windows, selection requests included. Without a display the text
/// stays inside the process.
class SystemClipboard
{
public:
    enum class ReadResult
    {
        NoText,
        Text,
        TooLarge
    };

    /// display: the X display's name, or null for $DISPLAY; useDisplay
    /// false keeps the text inside the process.
    explicit SystemClipboard(bool useDisplay = true, const char* display = nullptr);
    ~SystemClipboard();
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    bool hasDisplay() const { return m_display != nullptr; }
    /// Takes the selection with this text; false when the X server refused.
    bool write(const std::string& text);
    /// The current owner's text, waiting at most the given time for it.
    ReadResult read(std::string& text, int waitMs = 100);
    /// Answers the other programs' requests for the text; once per frame.
    void processEvents();
    /// Whether this clipboard owns the selection.
    bool ownsSelection() const { return m_owner; }

private:
    void handleEvent(void* event);
    void answerRequest(void* event);

    void* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_clipboard = 0;
    unsigned long m_utf8 = 0;
    unsigned long m_targets = 0;
    unsigned long m_incr = 0;
    unsigned long m_property = 0;
    bool m_owner = false;
    std::string m_text;
};

#endif
