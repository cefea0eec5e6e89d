#ifndef VELMORA_DOCUMENT_H
#define VELMORA_DOCUMENT_H

#include "stopwatch.h"

#include <string>

/// Bits of GuiState::changeFlags: what the view must apply in its next update.
enum GuiChangeFlags
{
    GUI_CHANGE_SHEET = 0x2,
    GUI_CHANGE_SHOWN_WINDOWS = 0x4,
    GUI_CHANGE_CHARACTER_PREVIEW = 0x40,
};

/// Bits of GuiState::shownWindows.
enum ShownWindows
{
    SHOW_CHAR_INFO = 0x2,
    SHOW_CHAT_LINE = 0x10,
    SHOW_PARTY_INFO = 0x20,
    SHOW_START_MENU = 0x80,
    SHOW_CHAR_CREATE = 0x100,
    SHOW_QUEST_INFO = 0x200,
    SHOW_OPTIONS = 0x2000,
    SHOW_HOST_GAME = 0x4000,
    SHOW_JOIN_GAME = 0x8000,
    SHOW_ERROR_DIALOG = 0x20000,
    SHOW_SAVE_EXIT = 0x40000,
    SHOW_CREDITS = 0x80000,
    SHOW_CONTROL_PANEL = 0x100000,
};

enum GameState
{
    GAME_STATE_NONE = 0,
    GAME_STATE_START = 1,
    GAME_STATE_CONNECT = 2,
    GAME_STATE_RUNNING = 3,
    GAME_STATE_SHUTDOWN = 4,
    GAME_STATE_END = 5,
    GAME_STATE_WRITE_SAVEGAME = 8,
    GAME_STATE_QUIT = 9,
};

/// What the view shows; the view applies a change only when its flag is raised.
struct GuiState
{
    enum Sheet
    {
        MAIN_MENU = 1,
        GAME_SCREEN = 2,
    };

    int sheet = MAIN_MENU;
    int shownWindows = 0;
    int changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
    std::string hoveredAbility = "noaction";
};

/// The client's state between the GUI and the World: game state, GUI state,
/// the savegame path and the data reload requests.
class Document
{
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int getGameState() const { return m_gameState; }
    void setGameState(int state) { m_gameState = state; }
    bool isServer() const { return m_server; }
    void setServer(bool server) { m_server = server; }
    bool isSinglePlayer() const { return m_singlePlayer; }
    void setSinglePlayer(bool singlePlayer) { m_singlePlayer = singlePlayer; }

    GuiState& getGuiState() { return m_gui; }
    const GuiState& getGuiState() const { return m_gui; }

    /// Once per frame with the frame time in milliseconds.
    void update(float ms);

    /// The start screen was clicked (or the data finished loading): shows the
    /// start menu when nothing is shown yet, and leaves the credits.
    void onStartScreenClick();

    /// The save-and-exit question: confirming ends the game, aborting returns to the control panel.
    void onButtonSaveExitConfirm();
    void onButtonSaveExitAbort();
    /// The network error was acknowledged: the game ends.
    void onButtonErrorDialogConfirm();

    /// The savegame path below the save folder; "" before any was chosen.
    const std::string& getSaveFile() const { return m_saveFile; }
    /// Chooses the savegame of that name below the save folder.
    void setSaveFile(const std::string& name);

    /// The options file in the user folder.
    static std::string getOptionsPath();
    bool saveSettings() const;
    bool loadSettings();

    /// DataReloadBits waiting to be carried out by the application; scripts add to them.
    int getDataReloadRequest() const { return m_dataReloadRequest; }
    void requestDataReload(int bits) { m_dataReloadRequest |= bits; }
    void clearDataReloadRequest() { m_dataReloadRequest = 0; }

private:
    GuiState m_gui;
    std::string m_saveFile;
    int m_gameState = GAME_STATE_NONE;
    bool m_server = false;
    bool m_singlePlayer = true;
    int m_dataReloadRequest = 0;
    float m_shutdownTime = 0;
    StopWatch m_optionsSaveTimer;
};

#endif
