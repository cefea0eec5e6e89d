#ifndef VELMORA_CHATAREA_H
#define VELMORA_CHATAREA_H

#include <string>

namespace CEGUI
{
class Window;
}

/// The area of the game screen that shows the player's recent chat and
/// system messages; it grows upward from the lower part of the screen.
class ChatArea
{
public:
    /// Creates the widget "ChatContent" on the sheet and registers it.
    explicit ChatArea(CEGUI::Window* sheet);

    /// Shows the messages (they come from peers: shown literally); hidden
    /// while empty or while a window covers the left side (shownWindows).
    /// True when the area is visible, which is when its messages age.
    bool update(const std::string& messages, int shownWindows);

    CEGUI::Window* getWidget() const { return m_widget; }

private:
    CEGUI::Window* m_widget = nullptr;
};

#endif
