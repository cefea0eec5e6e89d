#ifndef VELMORA_DOCUMENT_H
#define VELMORA_DOCUMENT_H

#include "filelock.h"
#include "geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class Player;
struct ClientCommand;
struct PlayerLook;

/// Bits of GuiState::changeFlags: what the view must apply in its next update.
enum GuiChangeFlags
{
    GUI_CHANGE_SHEET = 0x2,
    GUI_CHANGE_SHOWN_WINDOWS = 0x4,
    /// The local player entered another region; the scene clears it once that region is built.
    GUI_CHANGE_REGION = 0x20,
    GUI_CHANGE_CHARACTER_PREVIEW = 0x40,
};

/// Bits of GuiState::shownWindows.
enum ShownWindows
{
    SHOW_INVENTORY = 0x1,
    SHOW_CHAR_INFO = 0x2,
    SHOW_SKILLTREE = 0x4,
    SHOW_CHAT_LINE = 0x10,
    SHOW_PARTY_INFO = 0x20,
    SHOW_START_MENU = 0x80,
    SHOW_CHAR_CREATE = 0x100,
    SHOW_QUEST_INFO = 0x200,
    SHOW_MINIMAP = 0x400,
    SHOW_DIALOGUE_QUESTION = 0x800,
    SHOW_TRADE = 0x1000,
    SHOW_OPTIONS = 0x2000,
    SHOW_HOST_GAME = 0x4000,
    SHOW_JOIN_GAME = 0x8000,
    SHOW_WORLDMAP = 0x10000,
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

/// Targets of key bindings; ranges start at the named value.
enum ShortkeyTarget
{
    SHORTKEY_INVENTORY = 1,
    SHORTKEY_CHARINFO = 2,
    SHORTKEY_SKILLTREE = 3,
    SHORTKEY_PARTY = 4,
    SHORTKEY_TOGGLE_CHAT = 5,
    SHORTKEY_OPEN_CHAT = 6,
    SHORTKEY_QUEST_INFO = 7,
    SHORTKEY_MINIMAP = 8,
    SHORTKEY_ITEM_LABELS = 9,
    SHORTKEY_ESCAPE = 19,
    SHORTKEY_SWAP_EQUIP = 20,
    SHORTKEY_OPTIONS = 21,
    SHORTKEY_SWAP_RIGHT_ACTION = 22,
    SHORTKEY_BELT = 30,
    SHORTKEY_LEFT_ABILITY = 100,
    SHORTKEY_RIGHT_ABILITY = 300,
    SHORTKEY_ABILITY_END = 500,
    SHORTKEY_DEBUG = 1000,
};

/// What the view shows and what the mouse is doing; the view applies a change
/// only when its flag is raised.
struct GuiState
{
    enum Sheet
    {
        MAIN_MENU = 1,
        GAME_SCREEN = 2,
    };

    bool leftButtonHeld = false;
    bool rightButtonHeld = false;
    bool middleButtonHeld = false;
    bool shiftHeld = false;
    bool showItemLabels = false;
    /// Object held as target while a button is down; 0 none.
    int clickTarget = 0;
    /// Item on the ground that the held left button was pressed on; 0 none.
    int clickItem = 0;
    /// Goal of repeated commands while a button is held.
    Vector groundPosition;
    /// Milliseconds since the last command of a held button.
    float leftButtonHoldTime = 0;
    float rightButtonHoldTime = 0;
    int sheet = MAIN_MENU;
    int shownWindows = 0;
    std::string hoveredAbility = "noaction";
    bool skilltreeRightSlot = false;
    bool skilltreeAlternateSlot = false;
    std::string hoveredName;
    int hoveredObject = 0;
    int hoveredItem = 0;
    int changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
    /// A modal warning the view shows and then clears; empty when none.
    std::string warning;
};

/// Time source of the document's timers: a millisecond clock and a blocking
/// wait. Tests hand in their own.
struct DocumentClock
{
    std::function<double()> now;
    std::function<void(float ms)> wait;

    /// The steady clock and a real sleep.
    static DocumentClock system();
};

/// The client's state between the GUI and the World: game state, GUI state,
/// the selected character and its savegame, and the character's key bindings.
/// Its handlers never touch widgets: they change the GuiState and raise its
/// change flags, or hand commands to the World.
class Document
{
public:
    /// At most this many key bindings are read from a savegame.
    static const int MAX_SAVED_SHORTKEYS = 1000;

    explicit Document(const DocumentClock& clock = DocumentClock::system());
    ~Document();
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
    /// The per-frame window rules and the repetition of held buttons.
    void updateContent(float ms);
    /// Creates the World and, on a client, connects.
    void startGame(bool server);

    /// The World's local player when a World exists, else the selected character; null when neither.
    Player* getLocalPlayer() const;
    /// The selected or created character outside a game.
    Player* getPlayer() const { return m_player.get(); }
    /// Changes whenever that character is replaced (read from a savegame, made anew or dropped):
    /// every character read outside a game has the id 0, so the id cannot tell them apart.
    int getCharacterNumber() const { return m_characterNumber; }

    /// The versions of the last join that failed because the host runs another protocol version,
    /// as a message shows them (protocolversion::describe); empty host version when none. The join
    /// window shows it; a new join forgets it.
    struct JoinRefusal
    {
        std::string hostVersion;
        std::string ownVersion;
    };
    const JoinRefusal& getJoinRefusal() const { return m_joinRefusal; }

    // Start menu (documentgui.cpp).
    void onButtonStartSinglePlayer();
    void onButtonHostGame();
    void onButtonJoinGame();
    void onButtonStartHostGame();
    void onButtonStartJoinGame();
    void onStartScreenClick();
    void onButtonCreateNewChar();
    void onButtonCredits();

    // Windows (documentgui.cpp).
    bool canToggleWindows() const;
    /// The tooltip of an ability: name, description, required levels, timer and damage.
    std::string getAbilityDescription(const std::string& ability) const;
    void onButtonInventoryClicked();
    void onButtonCharInfoClicked();
    void onButtonPartyClicked();
    void onButtonQuestInfoClicked();
    void onButtonMinimapClicked();
    void onButtonSkilltreeClicked(bool rightSlot, bool alternateSlot);
    void onButtonOptionsClicked();
    void onButtonWorldmapClicked();
    void onButtonOpenChatClicked();
    void onButtonErrorDialogConfirm();
    /// The save-and-exit question; with no game running it quits.
    void onButtonSaveExitClicked();
    void onButtonSaveExitAbort();
    void onButtonSaveExitConfirm();
    /// The window is closing. A game ends as "Save and exit" ends it (the savegame written, the
    /// leave command sent, the World deleted) and then the program quits; a savegame that cannot
    /// be written does not hold the close. The savegame of a hero in the game is written at the close
    /// itself, whatever the game's end still has to do. A hero not yet in the game is not saved;
    /// outside a game the program quits at once.
    void onWindowClose();
    /// The program quits without the rest of the game's end (another request to end, an end that takes
    /// too long): the savegame of a hero still in the game is written first.
    void quitNow();
    /// A savegame was written since the first request to end.
    bool savedSinceEndRequest() const { return m_savedSinceEndRequest; }
    /// A hero is in a game whose savegame the game's end would write (running, ending, or in the dialog
    /// of a lost connection; not while connecting, not outside a game).
    bool hasGameInPlay() const;
    /// The program ends without the game's end (its display is gone): writes the savegame of a game in
    /// play as its end would. True when written or when there is nothing to write.
    bool saveGameInPlay();
    /// An empty text hides the chat line; any other goes to the World.
    void sendChatMessage(const std::string& text);

    // Commands for the local player (documentgui.cpp).
    void onTakeItem(int id);
    void setLeftAction(const std::string& ability);
    void setRightAction(const std::string& ability);
    void onItemLeftClick(short place);
    void onItemRightClick(short place);
    void onSwapEquip();
    void onIncreaseAttribute(short index);
    void onLearnAbility(const std::string& ability);
    void onSwapRightAction();
    void onDropCursorItem();
    void onDropGold(int amount);
    void onAnswerClicked(int answer);
    void onButtonPartyAccept(int id);
    void onButtonPartyReject(int id);
    void onButtonPartyApply(int id);
    void onButtonKickMember(int id);
    void onButtonPartyPeace(int id);
    void onButtonPartyWar(int id);
    void onButtonPartyLeave();
    void onTradeItemLeftClick(short place);
    void onTradeItemRightClick(short place);
    void onButtonCloseTrade();
    void onTradeWindowClick();
    void onWaypointTravel(int regionId);
    void onButtonSkipDialogue(bool all);
    void onDebugCommand(int number);

    // Game field and keys (documentinput.cpp).
    void onLeftMouseButtonClick(float x, float y);
    void onRightMouseButtonClick(float x, float y);
    /// Keeps the held target while it lives, else switches to a hostile creature under the mouse.
    void updateHeldTarget();
    void onCameraMove(float dx, float dy, float dz);
    /// True when the key is bound, whatever the binding then did.
    bool onKeyPress(int key);
    bool onKeyRelease(int key);
    /// Nothing counts as held any more: the keys and buttons the view lost track of (their
    /// releases went to another window) and the targets they held.
    void releaseHeldInput();
    /// Binds a key to a target; refused for reserved keys and targets the options bind.
    void installShortkey(int key, int target);
    /// Removes the key's own binding, if it has one.
    void removeShortkey(int key) { m_shortkeys.erase(key); }
    const std::map<int, int>& getShortkeys() const { return m_shortkeys; }

    // Savegames (documentsave.cpp).
    /// The savegame path below the save folder; "" before any was chosen.
    const std::string& getSaveFile() const { return m_saveFile; }
    /// Chooses the savegame of that name below the save folder and reads its character.
    void setSaveFile(const std::string& name);
    /// Loads the selected savegame into the World.
    void loadSavegame();
    /// Writes the current character; false (Error line, old file kept) on failure. A record that
    /// cannot be written shows SAVE_FAILED_WARNING, once until a write succeeds again.
    bool writeSavegame(bool withShortkeys);
    static constexpr const char* SAVE_FAILED_WARNING =
        "The game could not be saved!\nCheck the save folder and the free disk space.";
    static constexpr const char* HERO_IN_PLAY_WARNING = "This hero is in play in another copy of the program.";
    /// The savegame's hero is in play in another copy of the program on this user folder (or in
    /// another Document): it is not opened a second time.
    bool isHeroInPlayElsewhere(const std::string& saveFile) const;
    /// Names the character being created and writes its file; false for a taken name or one
    /// that SaveNames::isValidHeroName refuses. When the creation was opened by the single-player
    /// button, the game starts with the new character.
    bool createNewCharacter(const std::string& name);
    /// Replaces the character being created by a new one of the class, dressed in the look.
    void createNewPlayer(const std::string& playerClass, const PlayerLook& look);
    /// The save folder holds a savegame file.
    static bool hasSavegames();
    /// The full path of a savegame file name.
    static std::string getSavePath(const std::string& file);

    /// The options file in the user folder.
    static std::string getOptionsPath();
    bool saveSettings() const;
    bool loadSettings();

    /// DataReloadBits waiting to be carried out by the application, with the World's own request.
    int getDataReloadRequest() const { return m_dataReloadRequest; }
    void requestDataReload(int bits) { m_dataReloadRequest |= bits; }
    void clearDataReloadRequest() { m_dataReloadRequest = 0; }

private:
    /// Hands a command to the World for the local player; nothing without a World.
    void sendCommand(const ClientCommand& command) const;
    void sendCommand(int code, int id = 0, const std::string& action = "") const;
    /// Toggles a window when windows may be toggled; the others are cleared when it became shown.
    bool toggleWindow(int window, int clearWhenShown);
    /// Repeats a held button's command when its time has come.
    void repeatHeldButton(bool left, float ms);
    /// The network status of a client's connection, 1 on a server.
    int getConnectionStatus() const;
    void showErrorDialog();
    /// The host and this client run other protocol versions: the game ends at once, without a
    /// savegame (nothing was played), and the join window says why.
    void endRefusedJoin();
    /// Writes the character of a running game before it is left; true when written or nothing
    /// was to be written.
    bool saveBeforeLeaving();
    /// Sends the leave command and goes on to the shutdown (or the end, during a shutdown).
    void leaveGame();
    /// The record of the character, with or without the key bindings, as written after the "0".
    bool buildSavegame(std::string& record, bool withShortkeys) const;
    /// Writes a built record to the savegame; false, with the warning unless it was shown, when it fails.
    bool writeSavegameRecord(const std::string& record);
    /// Reads the key bindings that follow the player record.
    void readShortkeys(class CharConv* cv);
    void escape();
    /// False with the warning when no character is selected; attempt names the button in the log.
    bool checkCharacterSelected(const char* attempt);
    /// The local player owns the ability and it may go to the button.
    bool mayUseAction(const std::string& ability, bool left) const;
    /// Takes the lock of the selected savegame's hero for the game about to start; false, with
    /// HERO_IN_PLAY_WARNING, when another copy of the program plays that hero.
    bool claimHero();
    /// Whether the window was closed (a close wins over a start in the same frame); logs that the
    /// game does not start, host or join (the attempt).
    bool closeRequested(const char* attempt) const;
    /// False, with HERO_IN_PLAY_WARNING, when another copy of the program plays the selected hero.
    bool checkHeroFree();
    /// Tells that the selected hero is in play elsewhere; false.
    bool refuseHeroInPlay();
    /// Replaces the selected or created character.
    void setCharacter(std::unique_ptr<Player> player);

    DocumentClock m_clock;
    std::map<int, int> m_shortkeys;
    GuiState m_gui;
    std::string m_saveFile;
    int m_gameState = GAME_STATE_NONE;
    bool m_server = false;
    bool m_singlePlayer = true;
    std::unique_ptr<Player> m_player;
    int m_characterNumber = 0;
    /// Held from the start of a game to its end: the hero's savegame is this copy's.
    FileLock m_heroLock;
    /// The character creation was opened to start a single-player game.
    bool m_startAfterCreation = false;
    /// The window was closed: the game's end leads to the program's.
    bool m_quitAtEnd = false;
    bool m_savedSinceEndRequest = false;
    double m_autosaveStart = 0;
    double m_optionsSaveStart = 0;
    float m_shutdownTime = 0;
    int m_dataReloadRequest = 0;
    /// The last savegame write failed and the player was told.
    bool m_saveFailed = false;
    JoinRefusal m_joinRefusal;
};

#endif
