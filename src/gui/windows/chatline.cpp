/*
 * Runs the chat input. onTextAccepted hands the line to the Document, stores it at the front of a
 * history capped at HISTORY_SIZE and resets the position to the fresh line. onKeyDown moves that
 * position with the arrow keys, and showHistoryEntry puts the matching entry into the edit box.
 */
#include "chatline.h"

#include "document.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>

ChatLine::ChatLine(Document* document) : Window(document)
{
    auto* box = static_cast<CEGUI::Editbox*>(
        CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Editbox", "Chatline"));
    m_window = box;
    box->setPosition(CEGUI::UVector2(CEGUI::UDim(0.07f, 0), CEGUI::UDim(0.83f, 0)));
    box->setSize(CEGUI::USize(CEGUI::UDim(0.43f, 0), CEGUI::UDim(0.05f, 0)));
    noMultiClick(box);
    box->setMaxTextLength(World::MAX_CHAT_LENGTH);
    box->subscribeEvent(CEGUI::Editbox::EventTextAccepted, CEGUI::Event::Subscriber(&ChatLine::onTextAccepted, this));
    box->subscribeEvent(CEGUI::Window::EventKeyDown, CEGUI::Event::Subscriber(&ChatLine::onKeyDown, this));
    box->setText("");
    box->setAlwaysOnTop(true);
    widgetregistry::add(box);
}

bool ChatLine::onTextAccepted(const CEGUI::EventArgs&)
{
    const std::string text = m_window->getText().c_str();
    m_document->sendChatMessage(text);
    m_history.push_front(text);
    // The oldest entry drops off the back, so the deque never holds more than ten lines.
    if (m_history.size() > HISTORY_SIZE)
        m_history.pop_back();
    m_position = 0;
    m_window->setText("");
    return true;
}

bool ChatLine::onKeyDown(const CEGUI::EventArgs& args)
{
    switch (static_cast<const CEGUI::KeyEventArgs&>(args).scancode)
    {
        case CEGUI::Key::ArrowUp:
            // Stops at the oldest entry; with history "c", "b", "a", two Up presses give position
            // 2, which shows "b".
            if (m_position < m_history.size())
                ++m_position;
            break;
        case CEGUI::Key::ArrowDown:
            if (m_position > 0)
                --m_position;
            break;
        // False leaves every other key to the edit box.
        default:
            return false;
    }
    showHistoryEntry();
    return true;
}

void ChatLine::showHistoryEntry()
{
    std::string text;
    // Position 0 shows an empty line; the clamp keeps the index inside the deque.
    if (m_position > 0 && !m_history.empty())
        text = m_history[std::min(m_position, m_history.size()) - 1];
    auto* box = static_cast<CEGUI::Editbox*>(m_window);
    box->setText(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
    box->setCaretIndex(box->getText().length());
}
