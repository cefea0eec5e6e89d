#ifndef VELMORA_CHATLINE_H
#define VELMORA_CHATLINE_H

#include "window.h"

#include <deque>
#include <string>

/// The chat input of the game screen: an edit box "Chatline" whose accepted
/// line goes to the Document (an empty one closes it). It keeps the ten most
/// recent lines; the up and down arrows walk through them. A line holds at most
/// World::MAX_CHAT_LENGTH characters.
class ChatLine : public Window
{
public:
    /// Lines remembered.
    static constexpr size_t HISTORY_SIZE = 10;

    explicit ChatLine(Document* document);

    void update() override {}
    void updateTranslation() override {}

    bool onTextAccepted(const CEGUI::EventArgs& args);
    /// Up and down walk the history; any other key is the edit box's.
    bool onKeyDown(const CEGUI::EventArgs& args);

    /// Most recent first.
    const std::deque<std::string>& getHistory() const { return m_history; }
    /// 0 the fresh line, n the n-th most recent entry.
    size_t getHistoryPosition() const { return m_position; }

private:
    /// Replaces the edit box's text by the entry at the position.
    void showHistoryEntry();

    std::deque<std::string> m_history;
    size_t m_position = 0;
};

#endif
