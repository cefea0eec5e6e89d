// Document: the game field, the keys and their bindings.

#include "clientcommand.h"
#include "document.h"
#include "fraction.h"
#include "options.h"
#include "player.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include "action.h"

namespace
{
/// Belt keys use the item places 3500 to 3509.
const int BELT_PLACE_OFFSET = 3470;
} // namespace

// A left click during a dialogue only marks its text read. Otherwise it stores the ground point
// for held-button repetition, resets the hold timer, releases the right button and holds the
// hovered object as target, then sends the left action, as a shift click when shift is held.
void Document::onLeftMouseButtonClick(float x, float y)
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    if (player == nullptr)
        return;
    if (player->getDialogueId() != 0)
    {
        sendCommand(COMMAND_DIALOGUE_TEXT_READ, 0);
        return;
    }
    m_gui.groundPosition = Vector(x, y);
    ClientCommand command(m_gui.shiftHeld ? COMMAND_GAMEFIELD_SHIFT_CLICK : COMMAND_GAMEFIELD_CLICK);
    command.m_goal = m_gui.groundPosition;
    command.m_action = player->getLeftAction();
    m_gui.leftButtonHoldTime = 0;
    m_gui.rightButtonHeld = false;
    m_gui.clickTarget = m_gui.hoveredObject;
    // A click on the own figure is a walk to the ground point.
    command.m_id = m_gui.hoveredObject == player->getId() ? 0 : m_gui.hoveredObject;
    // A ground item counts only when no other object was clicked, the own figure included (id 0);
    // the click then takes that item.
    m_gui.clickItem = command.m_id == 0 ? m_gui.hoveredItem : 0;
    if (m_gui.clickItem != 0)
    {
        command.m_action = "take_item";
        command.m_id = m_gui.clickItem;
    }
    sendCommand(command);
}

// Mirrors the left click for the right action, without the dialogue check and without items: the
// hovered object, the own figure included, is sent as it is, and the left button is released.
void Document::onRightMouseButtonClick(float x, float y)
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    if (player == nullptr)
        return;
    m_gui.groundPosition = Vector(x, y);
    ClientCommand command(COMMAND_GAMEFIELD_RIGHT_CLICK);
    command.m_goal = m_gui.groundPosition;
    command.m_action = player->getRightAction();
    m_gui.rightButtonHoldTime = 0;
    m_gui.leftButtonHeld = false;
    m_gui.clickTarget = m_gui.hoveredObject;
    m_gui.clickItem = 0;
    command.m_id = m_gui.hoveredObject;
    sendCommand(command);
}

// Nothing happens without a region, held target or hovered object. A held target still in the
// active state is kept; otherwise the hovered object takes its place only when it is a creature
// hostile to the player's fraction, so a held button passes on to the next enemy under the mouse.
void Document::updateHeldTarget()
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr || m_gui.clickTarget == 0 || m_gui.hoveredObject == 0)
        return;
    WorldObject* target = region->getObject(m_gui.clickTarget);
    if (target != nullptr && target->getState() == GameObject::STATE_ACTIVE)
        return;
    WorldObject* hovered = region->getObject(m_gui.hoveredObject);
    if (hovered != nullptr && hovered->isCreature() &&
        world->getCreatureRelation(player->getFraction(), hovered) == Fraction::HOSTILE)
        m_gui.clickTarget = m_gui.hoveredObject;
}

// Pitch and yaw follow the mouse only while the middle button is held; the zoom always applies.
// Example: dy 10 raises the pitch by 5, dz 100 the distance by 1.
void Document::onCameraMove(float dx, float dy, float dz)
{
    Player* player = getLocalPlayer();
    if (player == nullptr)
        return;
    if (!m_gui.middleButtonHeld)
    {
        dx = 0;
        dy = 0;
    }
    // At once; the camera clamps the values.
    PlayerCamera& camera = player->getCamera();
    camera.moveTo(camera.m_distance + dz * 0.01f, camera.m_pitch + dy * 0.5f, camera.m_yaw - dx * 0.5f, 0);
}

// Only the item-label key has a release action; every release reports true.
bool Document::onKeyRelease(int key)
{
    if (Options::getInstance().getShortkeyTarget(key) == SHORTKEY_ITEM_LABELS)
        m_gui.showItemLabels = false;
    return true;
}

// Clearing clickTarget and clickItem leaves updateHeldTarget nothing to hold.
void Document::releaseHeldInput()
{
    m_gui.leftButtonHeld = false;
    m_gui.rightButtonHeld = false;
    m_gui.middleButtonHeld = false;
    m_gui.shiftHeld = false;
    m_gui.showItemLabels = false;
    m_gui.clickTarget = 0;
    m_gui.clickItem = 0;
}

// Refused for keys Options reserves and for targets Options already binds to a key. A target keeps
// one binding of its own: the first entry with that target is erased before the new one is set,
// unless it sits under key 0; a binding already on the key is overwritten.
void Document::installShortkey(int key, int target)
{
    const Options& options = Options::getInstance();
    if (options.isKeyReserved(key) || options.getKeyForTarget(target) != 0)
        return;
    for (auto it = m_shortkeys.begin(); it != m_shortkeys.end(); ++it)
    {
        if (it->second == target)
        {
            if (it->first != 0)
                m_shortkeys.erase(it);
            break;
        }
    }
    m_shortkeys[key] = target;
}

bool Document::onKeyPress(int key)
{
    // Options' fixed bindings come first; a key they do not bind falls back to the character's own
    // bindings, where target 0 counts as unbound.
    int target = Options::getInstance().getShortkeyTarget(key);
    Player* player = getLocalPlayer();

    // While the skill tree is open and the mouse rests on an ability the player owns, a key
    // without a fixed binding binds that ability instead of acting. Passive, unknown and
    // "noaction"-based abilities go to the right range.
    if ((m_gui.shownWindows & SHOW_SKILLTREE) && target == 0 && m_gui.hoveredAbility != "noaction" &&
        player != nullptr && player->checkAbility(m_gui.hoveredAbility))
    {
        AbilityInfo* info = Action::getActionInfo(m_gui.hoveredAbility);
        bool right = m_gui.skilltreeRightSlot || info == nullptr || info->m_targetType == AbilityInfo::PASSIVE ||
                     info->m_baseAbility == "noaction";
        int number = player->findLearnableAbility(m_gui.hoveredAbility);
        // A negative index means the ability is not learnable, and the key stays unbound. Example:
        // index 4 for the right button gives target 304.
        if (number < 0)
            return false;
        installShortkey(key, number + (right ? SHORTKEY_RIGHT_ABILITY : SHORTKEY_LEFT_ABILITY));
        return true;
    }

    if (target == 0)
    {
        auto it = m_shortkeys.find(key);
        if (it == m_shortkeys.end() || it->second == 0)
            return false;
        target = it->second;
    }

    switch (target)
    {
        case SHORTKEY_INVENTORY:
            onButtonInventoryClicked();
            return true;
        case SHORTKEY_CHARINFO:
            onButtonCharInfoClicked();
            return true;
        case SHORTKEY_SKILLTREE:
            onButtonSkilltreeClicked(false, false);
            return true;
        case SHORTKEY_PARTY:
            onButtonPartyClicked();
            return true;
        // The chat line belongs to the game screen: on the start menu these keys change nothing,
        // so that its windows stay as escape expects them.
        case SHORTKEY_TOGGLE_CHAT:
            if (m_gui.sheet == GuiState::GAME_SCREEN)
                onButtonOpenChatClicked();
            return true;
        case SHORTKEY_OPEN_CHAT:
            if (m_gui.sheet == GuiState::GAME_SCREEN && !(m_gui.shownWindows & SHOW_CHAT_LINE))
            {
                m_gui.shownWindows |= SHOW_CHAT_LINE;
                m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
            }
            return true;
        case SHORTKEY_QUEST_INFO:
            onButtonQuestInfoClicked();
            return true;
        case SHORTKEY_MINIMAP:
            onButtonMinimapClicked();
            return true;
        case SHORTKEY_ITEM_LABELS:
            m_gui.showItemLabels = true;
            return true;
        case SHORTKEY_ESCAPE:
            escape();
            return true;
        case SHORTKEY_SWAP_EQUIP:
            onSwapEquip();
            return true;
        case SHORTKEY_OPTIONS:
            onButtonOptionsClicked();
            return true;
        case SHORTKEY_SWAP_RIGHT_ACTION:
            onSwapRightAction();
            return true;
        default:
            break;
    }
    if (target >= SHORTKEY_BELT && target < SHORTKEY_BELT + 10)
    {
        // Belt targets 30 to 39 plus 3470 give the item places 3500 to 3509, which are
        // right-clicked.
        onItemRightClick(static_cast<short>(target + BELT_PLACE_OFFSET));
        return true;
    }
    // Targets 100 to 299 set the left action and 300 to 499 the right, by learnable index: 304
    // sets index 4 on the right. The key counts as handled even when no ability is found there.
    if (target >= SHORTKEY_LEFT_ABILITY && target < SHORTKEY_ABILITY_END)
    {
        bool right = target >= SHORTKEY_RIGHT_ABILITY;
        std::string ability;
        if (player != nullptr)
            ability = player->getLearnableAbility(target - (right ? SHORTKEY_RIGHT_ABILITY : SHORTKEY_LEFT_ABILITY));
        if (!ability.empty())
        {
            if (right)
                setRightAction(ability);
            else
                setLeftAction(ability);
        }
        return true;
    }
    if (target >= SHORTKEY_DEBUG && target < SHORTKEY_DEBUG + 10)
    {
        // Targets 1000 to 1009 send the debug numbers 0 to 9.
        onDebugCommand(target - SHORTKEY_DEBUG);
        return true;
    }
    return false;
}

// With nothing, only the control panel or only the start menu shown, escape asks to save and exit
// (outside a game, it quits). Otherwise it closes the first open of world map, trade and dialogue
// question through their own handlers; anything else falls back to the start menu when a
// start-menu window is open or the main-menu sheet is shown, else to the control panel.
void Document::escape()
{
    int shown = m_gui.shownWindows;
    if (shown == 0 || shown == SHOW_CONTROL_PANEL || shown == SHOW_START_MENU)
        onButtonSaveExitClicked();
    else if (shown & SHOW_WORLDMAP)
        onButtonWorldmapClicked();
    else if (shown & SHOW_TRADE)
        onButtonCloseTrade();
    else if (shown & SHOW_DIALOGUE_QUESTION)
        onAnswerClicked(-1);
    else
    {
        // The start menu's own windows (options, credits) close to the start menu.
        bool startMenu =
            (shown & (SHOW_CHAR_CREATE | SHOW_HOST_GAME | SHOW_JOIN_GAME)) != 0 || m_gui.sheet == GuiState::MAIN_MENU;
        m_gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        m_gui.shownWindows = startMenu ? SHOW_START_MENU : SHOW_CONTROL_PANEL;
    }
}
