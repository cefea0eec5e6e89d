/*
 * Tracks the game and GUI state that the front end reads. update saves the options on a timer and
 * steps the shutdown sequence SHUTDOWN, WRITE_SAVEGAME, END, NONE, one state per call. The button
 * handlers enter that sequence and set GUI window bits, with change flags marking what changed.
 * Options live at one fixed path under the user directory, and save files live in the save
 * directory.
 */
#include "document.h"

#include "logger.h"
#include "options.h"
#include "platformhelper.h"
#include "world.h"

namespace
{
const float OPTIONS_SAVE_INTERVAL = 60000;
}

Document::Document() = default;

void Document::update(float ms)
{
    // The timer is reset only after a save, so options are written at most once per call and then
    // again after another full interval.
    if (m_optionsSaveTimer.getTime() > OPTIONS_SAVE_INTERVAL)
    {
        saveSettings();
        m_optionsSaveTimer.reset();
    }
    if (m_gameState == GAME_STATE_SHUTDOWN)
    {
        // One frame to let the leave command go out; a stuck shutdown skips the savegame.
        m_shutdownTime += ms;
        // With ms = 16 the time is 16, under 400, so the next call writes the savegame; a single
        // call with ms = 500 goes straight to END.
        m_gameState = m_shutdownTime > 400 ? GAME_STATE_END : GAME_STATE_WRITE_SAVEGAME;
    }
    else if (m_gameState == GAME_STATE_WRITE_SAVEGAME)
        m_gameState = GAME_STATE_END;
    else if (m_gameState == GAME_STATE_END)
    {
        // END removes the World, returns to the main menu with its start menu showing, and saves
        // the options once more.
        World::deleteWorld();
        m_gui.sheet = GuiState::MAIN_MENU;
        m_gui.shownWindows = SHOW_START_MENU;
        m_gameState = GAME_STATE_NONE;
        m_gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
        saveSettings();
    }
}

void Document::onStartScreenClick()
{
    if (m_gui.shownWindows == 0)
    {
        m_gui.shownWindows = SHOW_START_MENU;
        m_gui.changeFlags = GUI_CHANGE_SHOWN_WINDOWS;
    }
    if (m_gui.shownWindows == SHOW_CREDITS)
    {
        m_gui.shownWindows = SHOW_START_MENU;
        m_gui.changeFlags = GUI_CHANGE_SHOWN_WINDOWS;
    }
}

void Document::onButtonSaveExitConfirm()
{
    m_shutdownTime = 0;
    // Confirming again while already shutting down goes straight to END; resetting the time gives
    // each shutdown its full 400 allowance.
    m_gameState = m_gameState == GAME_STATE_SHUTDOWN ? GAME_STATE_END : GAME_STATE_SHUTDOWN;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gui.shownWindows = SHOW_CONTROL_PANEL;
}

void Document::onButtonSaveExitAbort()
{
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gui.shownWindows = SHOW_CONTROL_PANEL;
}

void Document::onButtonErrorDialogConfirm()
{
    // Only the error dialog bit is cleared, so any other shown windows stay; update then carries
    // the game through shutdown.
    m_gui.shownWindows &= ~SHOW_ERROR_DIALOG;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gameState = GAME_STATE_SHUTDOWN;
}

void Document::setSaveFile(const std::string& name)
{
    // "./save/x.sav" and "x.sav" both name a file in the save folder.
    std::string file = name;
    const std::string prefix = "./save/";
    if (file.compare(0, prefix.size(), prefix) == 0)
        file = file.substr(prefix.size());
    // A name refused by Options leaves no save file set, rather than keeping the previous one.
    if (!Options::isSaveFileName(file))
    {
        LOG_WARNING("Could not load file %s", name.c_str());
        m_saveFile.clear();
        return;
    }
    m_saveFile = PlatformHelper::getBaseDirectory() + PlatformHelper::getSaveDirectory() + "/" + file;
}

std::string Document::getOptionsPath()
{
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName() + "/options.xml";
}

// Returns whatever the Options writer reports; update ignores that result.
bool Document::saveSettings() const
{
    return Options::getInstance().writeToFile(getOptionsPath());
}

bool Document::loadSettings()
{
    return Options::getInstance().readFromFile(getOptionsPath());
}
