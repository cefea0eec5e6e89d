// Document: game states, the frame step and the window rules.

#include "document.h"

#include "clientcommand.h"
#include "clientnetwork.h"
#include "logger.h"
#include "options.h"
#include "platformhelper.h"
#include "player.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
const double OPTIONS_SAVE_INTERVAL = 60000;
const double AUTOSAVE_INTERVAL = 60000;
/// A stuck shutdown skips the savegame after this long.
const float SHUTDOWN_LIMIT = 400;
/// A held button repeats after this long, or after the short time while the player is idle.
const float HOLD_REPEAT = 200;
const float HOLD_REPEAT_IDLE = 40;
/// Windows that stay during a dialogue or cutscene: save-and-exit, dialogue question, chat line.
const int DIALOGUE_WINDOWS = SHOW_SAVE_EXIT | SHOW_DIALOGUE_QUESTION | SHOW_CHAT_LINE;
const int TRADE_WINDOWS = SHOW_INVENTORY | SHOW_TRADE;
} // namespace

DocumentClock DocumentClock::system()
{
    DocumentClock clock;
    clock.now = []
    {
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(since).count();
    };
    clock.wait = [](float ms) { std::this_thread::sleep_for(std::chrono::duration<float, std::milli>(ms)); };
    return clock;
}

Document::Document(const DocumentClock& clock) : m_clock(clock)
{
    m_autosaveStart = m_clock.now();
    m_optionsSaveStart = m_autosaveStart;
}

Document::~Document() = default;

Player* Document::getLocalPlayer() const
{
    World* world = World::getWorld();
    if (world != nullptr)
        return world->getLocalPlayer();
    return m_player.get();
}

int Document::getConnectionStatus() const
{
    World* world = World::getWorld();
    if (m_server || world == nullptr || world->getNetwork() == nullptr)
        return 1;
    return world->getNetwork()->getSlotStatus(0);
}

void Document::showErrorDialog()
{
    m_gui.shownWindows = SHOW_ERROR_DIALOG;
    m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
}

void Document::update(float ms)
{
    World* world = World::getWorld();
    // The save-and-exit question pauses a single-player game; a hosted game runs on behind it.
    if (world != nullptr && !(m_singlePlayer && (m_gui.shownWindows & SHOW_SAVE_EXIT)))
        world->update(ms);

    double now = m_clock.now();
    if (now - m_optionsSaveStart > OPTIONS_SAVE_INTERVAL)
    {
        saveSettings();
        m_optionsSaveStart = now;
    }

    switch (m_gameState)
    {
        case GAME_STATE_START:
            startGame(m_server);
            break;
        case GAME_STATE_CONNECT:
        case GAME_STATE_RUNNING:
        {
            if (getConnectionStatus() == NET_VERSION_MISMATCH)
            {
                endRefusedJoin();
                break;
            }
            if (m_gameState == GAME_STATE_CONNECT)
            {
                int status = getConnectionStatus();
                if (status == 1)
                    loadSavegame();
                else if (status < 0)
                    showErrorDialog();
                // A failed load has left the game; the running work is for a game that goes on.
                if (m_gameState != GAME_STATE_CONNECT && m_gameState != GAME_STATE_RUNNING)
                    break;
            }
            updateContent(ms);
            if (m_clock.now() - m_autosaveStart > AUTOSAVE_INTERVAL)
            {
                m_autosaveStart = m_clock.now();
                writeSavegame(true);
            }
            // Every failed or lost connection ends the game; the World stays until the dialog is confirmed.
            if (getConnectionStatus() < 0)
            {
                m_gameState = GAME_STATE_NONE;
                showErrorDialog();
            }
            break;
        }
        case GAME_STATE_SHUTDOWN:
            // One frame to let the leave command go out; a stuck shutdown skips the savegame.
            updateContent(ms);
            m_shutdownTime += ms;
            m_gameState = m_shutdownTime > SHUTDOWN_LIMIT ? GAME_STATE_END : GAME_STATE_WRITE_SAVEGAME;
            break;
        case GAME_STATE_WRITE_SAVEGAME:
            writeSavegame(true);
            m_gameState = GAME_STATE_END;
            break;
        case GAME_STATE_END:
            World::deleteWorld();
            // The savegame was written for the last time: another copy may play the hero now.
            m_heroLock.release();
            if (m_quitAtEnd)
            {
                LOG_INFO("The game has ended after the close request: the program quits");
                m_gameState = GAME_STATE_QUIT;
                break;
            }
            m_gui.sheet = GuiState::MAIN_MENU;
            m_gui.shownWindows = m_joinRefusal.hostVersion.empty() ? SHOW_START_MENU : SHOW_JOIN_GAME;
            m_gameState = GAME_STATE_NONE;
            m_gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
            // The start menu shows the character as its savegame now holds it.
            if (!m_saveFile.empty())
                setSaveFile(std::filesystem::path(m_saveFile).filename().string());
            saveSettings();
            break;
        default:
            break;
    }
}

void Document::onWindowClose()
{
    m_quitAtEnd = true;
    // Written at once in every state of the game: another request to end quits without the rest of its end.
    if (!saveGameInPlay())
        LOG_ERROR("The window closes: the game could not be saved since the last autosave");
    switch (m_gameState)
    {
        case GAME_STATE_RUNNING:
            leaveGame();
            break;
        case GAME_STATE_CONNECT:
            // The hero is not in the game yet: nothing to save, and the World leaves the host at once.
            m_gameState = GAME_STATE_END;
            break;
        case GAME_STATE_SHUTDOWN:
        case GAME_STATE_WRITE_SAVEGAME:
        case GAME_STATE_END:
        case GAME_STATE_QUIT:
            break;
        default:
            // A World outside a game state is one whose connection failed: its error dialog ends it.
            if (World::getWorld() != nullptr && m_gameState == GAME_STATE_NONE)
                onButtonErrorDialogConfirm();
            else
                m_gameState = GAME_STATE_QUIT;
            break;
    }
}

void Document::quitNow()
{
    m_quitAtEnd = true;
    if (hasGameInPlay())
    {
        if (writeSavegame(true))
            LOG_INFO("The program quits at once (game state %d): the game in play is saved to %s", m_gameState,
                     m_saveFile.c_str());
        else
            LOG_ERROR("The program quits at once (game state %d): the game in play could not be saved", m_gameState);
    }
    m_gameState = GAME_STATE_QUIT;
}

void Document::updateContent(float ms)
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    if (player == nullptr)
        return;
    int old = m_gui.shownWindows;
    bool trading = player->getTradePartnerId() != 0;

    // The control panel that the next rule adds does not count, or the two rules would
    // change the windows back and forth every frame.
    int withoutPanel = m_gui.shownWindows & ~SHOW_CONTROL_PANEL;
    if (trading && withoutPanel != SHOW_SAVE_EXIT && withoutPanel != TRADE_WINDOWS)
    {
        m_gui.shownWindows = TRADE_WINDOWS;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    }

    Region* region = player->getRegion();
    bool cutscene = region != nullptr && region->getCutsceneMode();
    if ((player->getDialogueId() != 0 && !trading) || cutscene)
    {
        if (m_gui.shownWindows & ~DIALOGUE_WINDOWS)
        {
            m_gui.shownWindows &= DIALOGUE_WINDOWS;
            m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        }
    }
    else if (!(m_gui.shownWindows & SHOW_CONTROL_PANEL))
    {
        m_gui.shownWindows |= SHOW_CONTROL_PANEL;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    }

    if (!trading && (old & SHOW_TRADE))
    {
        m_gui.shownWindows &= ~TRADE_WINDOWS;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    }

    if (player->isUsingWaypoint())
    {
        if ((m_gui.shownWindows & ~SHOW_CONTROL_PANEL) != SHOW_WORLDMAP)
        {
            m_gui.shownWindows = SHOW_WORLDMAP;
            m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        }
    }
    else if (old & SHOW_WORLDMAP)
    {
        m_gui.shownWindows &= ~SHOW_WORLDMAP;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    }

    repeatHeldButton(true, ms);
    repeatHeldButton(false, ms);
}

void Document::repeatHeldButton(bool left, float ms)
{
    bool held = left ? m_gui.leftButtonHeld : m_gui.rightButtonHeld;
    float& time = left ? m_gui.leftButtonHoldTime : m_gui.rightButtonHoldTime;
    if (!held)
        return;
    time += ms;
    Player* player = getLocalPlayer();
    if (player == nullptr)
        return;
    // The action itself: the name the view shows carries the weapon's animation suffix.
    bool idle = player->getAction().m_type == "noaction";
    if (time < HOLD_REPEAT && !(time >= HOLD_REPEAT_IDLE && idle))
        return;
    updateHeldTarget();
    ClientCommand command;
    if (left)
    {
        command.m_code = m_gui.shiftHeld ? COMMAND_GAMEFIELD_SHIFT_CLICK : COMMAND_GAMEFIELD_CLICK;
        command.m_action = player->getLeftAction();
    }
    else
    {
        command.m_code = COMMAND_GAMEFIELD_RIGHT_CLICK;
        command.m_action = player->getRightAction();
    }
    command.m_goal = m_gui.groundPosition;
    command.m_id = m_gui.clickTarget;
    // A press on an item repeats its pickup while the item lies there: a walk to the ground
    // would take over from the way to it.
    if (left && m_gui.clickItem != 0)
    {
        const Region* region = player->getRegion();
        if (region != nullptr && region->getDropItem(m_gui.clickItem) != nullptr)
        {
            command.m_action = "take_item";
            command.m_id = m_gui.clickItem;
        }
        else
        {
            m_gui.clickItem = 0;
        }
    }
    time = 0;
    sendCommand(command);
}

void Document::endRefusedJoin()
{
    World* world = World::getWorld();
    const ClientNetwork* network = world != nullptr ? dynamic_cast<ClientNetwork*>(world->getNetwork()) : nullptr;
    const protocolversion::PeerVersion host =
        network != nullptr ? network->getHostVersion() : protocolversion::PeerVersion();
    const protocolversion::PeerVersion own = protocolversion::own();
    m_joinRefusal = JoinRefusal{protocolversion::describe(host, own), protocolversion::describe(own, host)};
    m_gameState = GAME_STATE_END;
}

void Document::startGame(bool server)
{
    m_joinRefusal = JoinRefusal();
    m_server = server;
    const Options& options = Options::getInstance();
    int players = m_singlePlayer ? 1 : options.getMaxNumberOfPlayers();
    World::createWorld(m_server, options.getPort(), true, players);
    World* world = World::getWorld();
    if (!m_server && world != nullptr)
    {
        ClientNetwork* network = dynamic_cast<ClientNetwork*>(world->getNetwork());
        if (network != nullptr)
            network->serverConnect(options.getServerHost(), options.getPort());
    }
    m_gameState = GAME_STATE_CONNECT;
}

void Document::sendCommand(const ClientCommand& command) const
{
    World* world = World::getWorld();
    if (world != nullptr)
        world->handleCommand(command, World::LOCAL_SLOT, 0);
}

void Document::sendCommand(int code, int id, const std::string& action) const
{
    ClientCommand command(code);
    command.m_id = id;
    command.m_action = action;
    sendCommand(command);
}

std::string Document::getOptionsPath()
{
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName() + "/options.xml";
}

bool Document::saveSettings() const
{
    return Options::getInstance().writeToFile(getOptionsPath());
}

bool Document::loadSettings()
{
    return Options::getInstance().readFromFile(getOptionsPath());
}
