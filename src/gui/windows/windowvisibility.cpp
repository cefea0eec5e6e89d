/*
 * Shows and hides the GUI's windows from the bits of GuiState::shownWindows. Each widget is looked
 * up by name in the widget registry, and a missing one is skipped. Some windows do more as they
 * are shown: an update through the view's window lookup, a call from WindowCalls, activation or a
 * modal state. The start menu part runs on every apply, and the game screen part only on the game
 * sheet.
 */
#include "windowvisibility.h"

#include "document.h"
#include "widgetregistry.h"
#include "window.h"

#include <CEGUI/Window.h>

namespace
{
void setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget->isVisible() != visible)
        widget->setVisible(visible);
}

/// Visible exactly with the bit.
void showWith(const char* name, bool shown)
{
    // find rather than get: a widget that does not exist is skipped without raising.
    if (CEGUI::Window* widget = widgetregistry::find(name))
        setVisible(widget, shown);
}
} // namespace

void WindowVisibility::apply(const GuiState& gui, bool hasLocalPlayer) const
{
    applyStartMenu(gui.shownWindows);
    // On other sheets the game windows keep their visibility.
    if (gui.sheet == GuiState::GAME_SCREEN)
        applyGameScreen(gui.shownWindows, hasLocalPlayer);
}

void WindowVisibility::applyStartMenu(int shown) const
{
    if (CEGUI::Window* menu = widgetregistry::find("StartMenuRoot"))
    {
        // The menu stays up during character creation, but its savegame list shows only with the
        // start menu bit.
        bool menuShown = (shown & (SHOW_START_MENU | SHOW_CHAR_CREATE)) != 0;
        if (menuShown && m_calls.setSavegameListVisible)
            m_calls.setSavegameListVisible((shown & SHOW_START_MENU) != 0);
        setVisible(menu, menuShown);
    }
    showWith("CreditsWindow", (shown & SHOW_CREDITS) != 0);
    showUpdated("HostGameWindow", "HostGame", (shown & SHOW_HOST_GAME) != 0);
    showUpdated("JoinGameWindow", "JoinGame", (shown & SHOW_JOIN_GAME) != 0);
    if (CEGUI::Window* options = widgetregistry::find("OptionsWindow"))
    {
        bool optionsShown = (shown & SHOW_OPTIONS) != 0;
        // Each apply while the options are shown calls cancelKeyRequest before showing them.
        if (optionsShown && m_calls.cancelKeyRequest)
            m_calls.cancelKeyRequest();
        setVisible(options, optionsShown);
    }
    if (CEGUI::Window* create = widgetregistry::find("CharCreate"))
    {
        if (shown & SHOW_CHAR_CREATE)
        {
            // The class list is refilled only when the window goes from hidden to shown, while
            // activation happens on every apply.
            if (!create->isVisible() && m_calls.updateClassList)
                m_calls.updateClassList();
            setVisible(create, true);
            create->activate();
        }
        else
            setVisible(create, false);
    }
    if (CEGUI::Window* error = widgetregistry::find("ErrorDialogWindow"))
    {
        if (shown & SHOW_ERROR_DIALOG)
        {
            // The error dialog is refreshed on every apply while its bit is set, before it is
            // shown.
            update("errorDialog");
            setVisible(error, true);
            error->activate();
        }
        else
            setVisible(error, false);
    }
}

void WindowVisibility::applyGameScreen(int shown, bool hasLocalPlayer) const
{
    showWith("CharInfo", (shown & SHOW_CHAR_INFO) != 0);
    // These windows are updated silently, and only when they appear.
    showSilentlyUpdated("Inventory", "Inventory", (shown & SHOW_INVENTORY) != 0);
    showSilentlyUpdated("ControlPanel", "ControlPanel", (shown & SHOW_CONTROL_PANEL) != 0);
    showUpdated("QuestInfo", "QuestInfo", (shown & SHOW_QUEST_INFO) != 0);
    showWith("MinimapWindow", (shown & SHOW_MINIMAP) != 0);
    // resetTrade runs before the update, so the trade window opens on the first page of every
    // grid.
    showSilentlyUpdated("TradeWindow", "Trade", (shown & SHOW_TRADE) != 0, m_calls.resetTrade);
    showUpdated("WorldmapWindow", "Worldmap", (shown & SHOW_WORLDMAP) != 0);
    if (CEGUI::Window* saveExit = widgetregistry::find("SaveExitWindow"))
    {
        bool question = (shown & SHOW_SAVE_EXIT) != 0;
        setVisible(saveExit, question);
        // The dialog is modal exactly while it is shown.
        if (saveExit->getModalState() != question)
            saveExit->setModalState(question);
    }
    if (CEGUI::Window* chatline = widgetregistry::find("Chatline"))
    {
        if (shown & SHOW_CHAT_LINE)
        {
            // Typing goes to the line as soon as it opens.
            if (!chatline->isVisible())
            {
                chatline->setVisible(true);
                chatline->activate();
            }
        }
        else
        {
            setVisible(chatline, false);
            // Deactivated on every apply while its bit is clear.
            chatline->deactivate();
        }
    }
    showWith("PartyInfo", (shown & SHOW_PARTY_INFO) != 0);
    // The skill tree needs both its bit and a local player.
    showWith("Skilltree", (shown & SHOW_SKILLTREE) != 0 && hasLocalPlayer);
}

void WindowVisibility::showUpdated(const char* widget, const char* window, bool shown) const
{
    CEGUI::Window* root = widgetregistry::find(widget);
    if (root == nullptr)
        return;
    // Unlike showSilentlyUpdated, this updates on every apply while the bit is set, and always
    // before showing.
    if (shown)
        update(window);
    setVisible(root, shown);
}

void WindowVisibility::showSilentlyUpdated(const char* widget, const char* window, bool shown,
                                           const std::function<void()>& beforeShow) const
{
    CEGUI::Window* root = widgetregistry::find(widget);
    if (root == nullptr)
        return;
    if (!shown)
        setVisible(root, false);
    else if (!root->isVisible())
    {
        // Order when a window appears: the preparing call first, then visibility, then one silent
        // update.
        if (beforeShow)
            beforeShow();
        root->setVisible(true);
        update(window, true);
    }
}

void WindowVisibility::update(const char* window, bool silently) const
{
    // An empty lookup or an unknown key gives no window and nothing is updated.
    Window* target = m_windows ? m_windows(window) : nullptr;
    if (target == nullptr)
        return;
    if (silently)
        target->updateSilently();
    else
        target->update();
}
