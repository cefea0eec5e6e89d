// Document: the buttons of the windows and the commands they send.

#include "clientcommand.h"
#include "document.h"
#include "gettext.h"
#include "logger.h"
#include "player.h"
#include "region.h"
#include "translatablestring.h"
#include "world.h"
#include "worldobject.h"

#include "action.h"
#include "creature.h"
#include "damage.h"

#include <sstream>

// Guard shared by the start, host and join buttons: true when a character is selected, otherwise
// it raises the modal warning for the view and logs which attempt was refused.
bool Document::checkCharacterSelected(const char* attempt)
{
    if (m_player != nullptr)
        return true;
    m_gui.warning = "Please select a character first!";
    LOG_DEBUG("Warning: Tried to %s a game without a selected char!", attempt);
    return false;
}

// True once the window was closed (m_quitAtEnd), so a start button pressed in the same frame as
// the close does nothing; the attempt only fills the log line.
bool Document::closeRequested(const char* attempt) const
{
    if (!m_quitAtEnd)
        return false;
    LOG_INFO("The window is closing: the game does not %s", attempt);
    return true;
}

// Single-player start. With no character selected and no savegame on disk, it opens the character
// creation instead and marks it so that createNewCharacter starts the game afterwards. Otherwise
// it needs a selected character and the hero's lock, and then only sets the state: the game runs
// as its own server from GAME_STATE_START.
void Document::onButtonStartSinglePlayer()
{
    if (closeRequested("start"))
        return;
    // A first game begins with the creation of its character.
    if (m_player == nullptr && !hasSavegames())
    {
        onButtonCreateNewChar();
        // Set after onButtonCreateNewChar, which clears this flag itself; in the reverse order the
        // request would be lost.
        m_startAfterCreation = true;
        return;
    }
    if (!checkCharacterSelected("start") || !claimHero())
        return;
    m_server = true;
    m_singlePlayer = true;
    m_gameState = GAME_STATE_START;
}

// Only shows the host window in place of the start menu; checkHeroFree refuses a hero in play
// elsewhere, while the lock itself is taken by claimHero when the host window's start button is
// pressed.
void Document::onButtonHostGame()
{
    LOG_DEBUG("Host Game");
    if (!checkCharacterSelected("host") || !checkHeroFree())
        return;
    m_gui.shownWindows = (m_gui.shownWindows & ~SHOW_START_MENU) | SHOW_HOST_GAME;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

void Document::onButtonJoinGame()
{
    if (!checkCharacterSelected("join") || !checkHeroFree())
        return;
    // The refusal of an earlier join is forgotten here, so the join window opens without an old
    // version mismatch.
    m_joinRefusal = JoinRefusal();
    m_gui.shownWindows = (m_gui.shownWindows & ~SHOW_START_MENU) | SHOW_JOIN_GAME;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

// The host window's start, as a multiplayer server. claimHero comes after the close check, so a
// closing window never takes the hero's lock.
void Document::onButtonStartHostGame()
{
    LOG_DEBUG("start multiplayer game");
    if (closeRequested("host") || !claimHero())
        return;
    m_server = true;
    m_singlePlayer = false;
    m_gameState = GAME_STATE_START;
}

// As the host start, but as a client of another host.
void Document::onButtonStartJoinGame()
{
    if (closeRequested("join") || !claimHero())
        return;
    m_server = false;
    m_singlePlayer = false;
    m_gameState = GAME_STATE_START;
}

// A click on the bare start screen or on the credits brings up the start menu; with any other set
// of windows the click changes nothing.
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

// Opens the character creation alone: the selected character and its savegame name are dropped,
// and the preview flag asks the view to rebuild the preview. m_startAfterCreation is cleared so an
// earlier single-player request does not carry over.
void Document::onButtonCreateNewChar()
{
    // The new character has no savegame yet: its preview must not become another hero's portrait.
    setCharacter(nullptr);
    m_saveFile.clear();
    m_startAfterCreation = false;
    m_gui.shownWindows = SHOW_CHAR_CREATE;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS | GUI_CHANGE_CHARACTER_PREVIEW;
}

void Document::onButtonCredits()
{
    m_gui.shownWindows = SHOW_CREDITS;
    m_gui.changeFlags = GUI_CHANGE_SHOWN_WINDOWS;
}

// Windows may be toggled only in a running or ending game, with no dialogue question, trade or
// save-and-exit window open, and, when the local player has a region, outside a cutscene and
// outside a dialogue that region holds. A player without a region passes the region checks.
bool Document::canToggleWindows() const
{
    if (m_gameState != GAME_STATE_RUNNING && m_gameState != GAME_STATE_SHUTDOWN)
        return false;
    if (m_gui.shownWindows & (SHOW_DIALOGUE_QUESTION | SHOW_TRADE | SHOW_SAVE_EXIT))
        return false;
    Player* player = getLocalPlayer();
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region != nullptr)
    {
        if (region->getCutsceneMode())
            return false;
        // A dialogue id whose dialogue the region no longer has does not block.
        if (player->getDialogueId() != 0 && region->getDialogue(player->getDialogueId()) != nullptr)
            return false;
    }
    return true;
}

// XOR flips the window's bit; only when it became shown are the clearWhenShown bits removed, so
// closing a window never touches the others. Example: shownWindows 0x4 (skill tree), toggling 0x1
// (inventory) with 0x4 to clear gives 0x5 and then 0x1. Nothing changes when canToggleWindows
// refuses.
bool Document::toggleWindow(int window, int clearWhenShown)
{
    if (!canToggleWindows())
        return false;
    m_gui.shownWindows ^= window;
    if (m_gui.shownWindows & window)
        m_gui.shownWindows &= ~clearWhenShown;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    return true;
}

// Opening the inventory closes the skill tree. When the toggle closed the inventory instead, an
// item still held on the cursor is dropped, so no item stays on the cursor with its window gone.
void Document::onButtonInventoryClicked()
{
    if (!toggleWindow(SHOW_INVENTORY, SHOW_SKILLTREE) || (m_gui.shownWindows & SHOW_INVENTORY))
        return;
    Player* player = getLocalPlayer();
    if (player != nullptr && player->hasCursorItem())
        onDropCursorItem();
}

void Document::onButtonCharInfoClicked()
{
    // Character info, party and quest info share one place: opening any of the three clears the
    // other two.
    toggleWindow(SHOW_CHAR_INFO, SHOW_PARTY_INFO | SHOW_QUEST_INFO);
}

void Document::onButtonPartyClicked()
{
    toggleWindow(SHOW_PARTY_INFO, SHOW_CHAR_INFO | SHOW_QUEST_INFO);
}

void Document::onButtonQuestInfoClicked()
{
    toggleWindow(SHOW_QUEST_INFO, SHOW_CHAR_INFO | SHOW_PARTY_INFO);
}

void Document::onButtonMinimapClicked()
{
    toggleWindow(SHOW_MINIMAP, 0);
}

// The slot flags record which button the skill tree was opened for, and only while it is shown;
// closing it resets both to false. onKeyPress and setRightAction read them.
void Document::onButtonSkilltreeClicked(bool rightSlot, bool alternateSlot)
{
    if (!toggleWindow(SHOW_SKILLTREE, SHOW_INVENTORY))
        return;
    bool shown = (m_gui.shownWindows & SHOW_SKILLTREE) != 0;
    m_gui.skilltreeRightSlot = shown && rightSlot;
    m_gui.skilltreeAlternateSlot = shown && alternateSlot;
}

// On the main menu the options always toggle; on the game screen only while windows may be
// toggled. No other window is cleared.
void Document::onButtonOptionsClicked()
{
    if (!canToggleWindows() && m_gui.sheet == GuiState::GAME_SCREEN)
        return;
    m_gui.shownWindows ^= SHOW_OPTIONS;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

// Same guard as the options. Closing the map while the player uses a waypoint only sends the
// travel command with -1: the shown bit stays set and no change flag is raised here.
void Document::onButtonWorldmapClicked()
{
    if (!canToggleWindows() && m_gui.sheet == GuiState::GAME_SCREEN)
        return;
    Player* player = getLocalPlayer();
    if (m_gui.shownWindows & SHOW_WORLDMAP)
    {
        if (player != nullptr && player->isUsingWaypoint())
        {
            // Leaving the waypoint closes the map through the waypoint flag.
            sendCommand(COMMAND_WAYPOINT_TRAVEL, -1);
            return;
        }
        m_gui.shownWindows &= ~SHOW_WORLDMAP;
    }
    else
        m_gui.shownWindows |= SHOW_WORLDMAP;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

// Toggles the chat line without any guard; onKeyPress limits its chat keys to the game screen.
void Document::onButtonOpenChatClicked()
{
    m_gui.shownWindows ^= SHOW_CHAT_LINE;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

// Confirming the error dialog ends the game by moving the state to GAME_STATE_SHUTDOWN.
void Document::onButtonErrorDialogConfirm()
{
    m_gui.shownWindows &= ~SHOW_ERROR_DIALOG;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gameState = GAME_STATE_SHUTDOWN;
}

// Shows the save-and-exit question alone, replacing every other window. Outside a game
// (GAME_STATE_NONE) nothing is asked: the options are saved and the state goes straight to
// GAME_STATE_QUIT, though the question window is still set.
void Document::onButtonSaveExitClicked()
{
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gui.shownWindows = SHOW_SAVE_EXIT;
    if (m_gameState == GAME_STATE_NONE)
    {
        saveSettings();
        m_gameState = GAME_STATE_QUIT;
    }
}

// Abort returns to the control panel alone, whatever was shown before the question.
void Document::onButtonSaveExitAbort()
{
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gui.shownWindows = SHOW_CONTROL_PANEL;
}

void Document::onButtonSaveExitConfirm()
{
    // Written first: a character that cannot be saved stays in the game, and the player is told.
    if (!saveBeforeLeaving())
    {
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        m_gui.shownWindows = SHOW_CONTROL_PANEL;
        return;
    }
    leaveGame();
}

// Resets the shutdown timer and moves the state on: from GAME_STATE_SHUTDOWN to GAME_STATE_END,
// from any other state to GAME_STATE_SHUTDOWN. Without a World the leave command is not sent, but
// the state still moves.
void Document::leaveGame()
{
    m_shutdownTime = 0;
    m_gameState = m_gameState == GAME_STATE_SHUTDOWN ? GAME_STATE_END : GAME_STATE_SHUTDOWN;
    sendCommand(COMMAND_SAVE_EXIT);
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    m_gui.shownWindows = SHOW_CONTROL_PANEL;
}

// A non-empty line goes to the World as a message of the local slot, cut by World::cutChatLine;
// without a World it is dropped and the chat line stays shown.
void Document::sendChatMessage(const std::string& text)
{
    if (text.empty())
    {
        m_gui.shownWindows &= ~SHOW_CHAT_LINE;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        return;
    }
    World* world = World::getWorld();
    if (world != nullptr)
        world->handleMessage(TranslatableString(World::cutChatLine(text), ""), World::LOCAL_SLOT);
}

// The same command a left click on a ground item sends: the id with the take action.
void Document::onTakeItem(int id)
{
    sendCommand(COMMAND_GAMEFIELD_CLICK, id, "take_item");
}

// Reads the World's local player, not getLocalPlayer, so outside a game nothing qualifies. Unknown
// abilities, abilities the player lacks and passive ones are refused; the left button also refuses
// abilities whose base ability is "noaction".
bool Document::mayUseAction(const std::string& ability, bool left) const
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    AbilityInfo* info = Action::getActionInfo(ability);
    if (player == nullptr || info == nullptr || !player->checkAbility(ability))
        return false;
    // Only abilities derived from a base ability go to the left button.
    return info->m_targetType != AbilityInfo::PASSIVE && !(left && info->m_baseAbility == "noaction");
}

void Document::setLeftAction(const std::string& ability)
{
    if (!mayUseAction(ability, true))
        return;
    // The held left button is released, so its repetition does not go on once the action changes.
    m_gui.leftButtonHeld = false;
    sendCommand(COMMAND_SET_LEFT_ACTION, 0, ability);
}

void Document::setRightAction(const std::string& ability)
{
    if (!mayUseAction(ability, false))
        return;
    m_gui.rightButtonHeld = false;
    // The right ability goes to the alternate slot when the skill tree was opened for that slot.
    sendCommand(m_gui.skilltreeAlternateSlot ? COMMAND_SET_ALTERNATE_ACTION : COMMAND_SET_RIGHT_ACTION, 0, ability);
}

void Document::onItemLeftClick(short place)
{
    sendCommand(COMMAND_ITEM_CLICK, place);
}

void Document::onItemRightClick(short place)
{
    sendCommand(COMMAND_ITEM_RIGHT_CLICK, place);
}

void Document::onSwapEquip()
{
    sendCommand(COMMAND_SWAP_WEAPON_SETS);
}

void Document::onIncreaseAttribute(short index)
{
    sendCommand(COMMAND_RAISE_ATTRIBUTE, index);
}

void Document::onLearnAbility(const std::string& ability)
{
    sendCommand(COMMAND_LEARN_ABILITY, 0, ability);
}

void Document::onSwapRightAction()
{
    sendCommand(COMMAND_SWAP_RIGHT_ALTERNATE_ACTION);
}

void Document::onDropCursorItem()
{
    sendCommand(COMMAND_DROP);
}

// COMMAND_DROP with m_id 1 carries a gold amount in m_number; onDropCursorItem sends the same code
// with id 0.
void Document::onDropGold(int amount)
{
    ClientCommand command(COMMAND_DROP);
    command.m_id = 1;
    command.m_number = amount;
    sendCommand(command);
}

void Document::onAnswerClicked(int answer)
{
    // escape sends -1 here to leave a dialogue question.
    sendCommand(COMMAND_DIALOGUE_ANSWER, answer, "speak_answer");
}

void Document::onButtonPartyAccept(int id)
{
    sendCommand(COMMAND_PARTY_ACCEPT, id);
}

void Document::onButtonPartyReject(int id)
{
    sendCommand(COMMAND_PARTY_REJECT, id);
}

void Document::onButtonPartyApply(int id)
{
    sendCommand(COMMAND_PARTY_APPLY, id);
}

void Document::onButtonKickMember(int id)
{
    sendCommand(COMMAND_PARTY_KICK, id);
}

void Document::onButtonPartyPeace(int id)
{
    sendCommand(COMMAND_PARTY_PEACE, id);
}

void Document::onButtonPartyWar(int id)
{
    sendCommand(COMMAND_PARTY_WAR, id);
}

void Document::onButtonPartyLeave()
{
    sendCommand(COMMAND_PARTY_LEAVE);
}

void Document::onTradeItemLeftClick(short place)
{
    sendCommand(COMMAND_TRADE_SWAP_CURSOR, place);
}

void Document::onTradeItemRightClick(short place)
{
    sendCommand(COMMAND_TRADE_TAKE, place);
}

void Document::onButtonCloseTrade()
{
    sendCommand(COMMAND_DIALOGUE_END);
}

void Document::onTradeWindowClick()
{
    sendCommand(COMMAND_TRADE_SELL_CURSOR);
}

// The travel command goes out only while the local player uses a waypoint.
void Document::onWaypointTravel(int regionId)
{
    Player* player = getLocalPlayer();
    if (player != nullptr && player->isUsingWaypoint())
        sendCommand(COMMAND_WAYPOINT_TRAVEL, regionId);
}

void Document::onButtonSkipDialogue(bool all)
{
    // -1 when all texts are to be skipped, 0 for one, as a left click during a dialogue sends.
    sendCommand(COMMAND_DIALOGUE_TEXT_READ, all ? -1 : 0);
}

void Document::onDebugCommand(int number)
{
    sendCommand(COMMAND_DEBUG, number);
}

// Builds the tooltip line by line: name and description, the required levels only while the player
// lacks the ability, the timer number and cast delay when the ability has a timer, and the damage
// for melee, ranged and circle abilities. Empty without a local player in the World.
std::string Document::getAbilityDescription(const std::string& ability) const
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    if (player == nullptr)
        return "";
    AbilityInfo* info = Action::getActionInfo(ability);
    if (info == nullptr)
        return "no information on ability " + ability;
    std::ostringstream text;
    text << Action::getName(ability) << "\n" << Action::getDescription(ability);
    if (!player->checkAbility(ability))
        for (int level : player->getRequiredLevels(ability))
            text << "\n" << Gettext::translate("Required level", "menu") << ": " << level;
    if (info->m_timerNr != 0)
    {
        text << "\n" << Gettext::translate("Timer", "menu") << " " << info->m_timerNr;
        text << "\n"
             << Gettext::translate("Cast delay", "menu") << ": " << static_cast<int>(info->m_timerValue) * 0.001
             << " s";
    }
    int target = info->m_targetType;
    if (target == AbilityInfo::MELEE || target == AbilityInfo::RANGED || target == AbilityInfo::CIRCLE)
    {
        Damage damage;
        player->calcDamage(ability, damage);
        std::string line = damage.getDamageString();
        // An empty damage string adds no line.
        if (!line.empty())
            text << "\n" << line;
    }
    return text.str();
}
