// Player: the commands, chat lines and console lines of its person. A command
// from a remote client is outside input: every id, name and amount is checked
// against what the player may do.

#include "action.h"
#include "clientcommand.h"
#include "dialogue.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "options.h"
#include "player.h"
#include "region.h"
#include "world.h"

#include <lua.hpp>

#include <algorithm>
#include <sstream>

namespace
{
/// The roll of the debug command that creates an item.
DropSlot debugDropSlot()
{
    DropSlot slot;
    slot.init(0.1f, 0.2f, 0.2f, 0.2f, 0, 20, -1, -1, 0.3f, 2000.0f);
    return slot;
}

/// The size class a trade place holds: 0 big, 1 medium, 2 small, 4 none.
int sizeOfTradePlace(int position)
{
    if (position >= Equipement::SMALL_ITEMS)
        return ITEM_SMALL;
    if (position >= Equipement::MEDIUM_ITEMS)
        return ITEM_MEDIUM;
    if (position >= Equipement::BIG_ITEMS)
        return ITEM_BIG;
    return 4;
}

/// Moves a player into a party: out of its old one, into the new one's members.
void joinParty(World* world, int playerId, Party* party)
{
    WorldObject* player = world->getPlayer(playerId);
    Party* old = player != nullptr ? player->getParty() : nullptr;
    if (old != nullptr && old != party)
        old->removeMember(playerId);
    party->addMember(playerId);
    if (player != nullptr)
        player->setFraction(static_cast<short>(party->getId()));
}
} // namespace

bool Player::acceptAction(const std::string& action) const
{
    if (action == "noaction" || checkAbility(action))
        return true;
    LOG_WARNING("player %i does not own the action %s", m_id, action.c_str());
    return false;
}

bool Player::onClientCommand(const ClientCommand& command, float delay)
{
    // The planned command is kept so that delay compensation runs only when this command actually
    // changed the plan.
    const Command before = m_nextCommand;
    switch (command.m_code)
    {
        case COMMAND_GAMEFIELD_CLICK:
        case COMMAND_GAMEFIELD_SHIFT_CLICK:
        case COMMAND_GAMEFIELD_RIGHT_CLICK:
            onGamefieldClick(command);
            break;
        case COMMAND_SAVE_EXIT:
            // Only the state changes here; nothing is saved in this method.
            m_state = STATE_QUIT;
            break;
        case COMMAND_SET_LEFT_ACTION:
            if (acceptAction(command.m_action))
            {
                m_leftAction = command.m_action;
                // Damages are recomputed for the left and right slots only; the alternate slot
                // gets its damage computed once it is swapped into the right slot.
                calcActionDamages();
            }
            break;
        case COMMAND_SET_RIGHT_ACTION:
            if (acceptAction(command.m_action))
            {
                m_rightAction = command.m_action;
                calcActionDamages();
            }
            break;
        case COMMAND_SET_ALTERNATE_ACTION:
            if (acceptAction(command.m_action))
                m_alternateAction = command.m_action;
            break;
        case COMMAND_SWAP_RIGHT_ALTERNATE_ACTION:
            // No acceptAction check is needed here, because both values already sit in the
            // player's own slots.
            std::swap(m_rightAction, m_alternateAction);
            calcActionDamages();
            break;
        case COMMAND_ITEM_CLICK:
        case COMMAND_ITEM_RIGHT_CLICK:
            useItem(command);
            break;
        case COMMAND_SWAP_WEAPON_SETS:
            // The second weapon set is used by useItem, which maps the WEAPON and SHIELD places to
            // WEAPON2 and SHIELD2 while this flag is set.
            m_secondWeaponSet = !m_secondWeaponSet;
            recalcAttributes();
            playSound("swap_equip");
            announce(NetEvent::PLAYER_WEAPON_SET, 0);
            break;
        case COMMAND_RAISE_ATTRIBUTE:
            // One attribute point is spent per command; with none left the command does nothing.
            if (m_attributePoints > 0)
            {
                --m_attributePoints;
                raiseAttribute(command.m_id);
            }
            break;
        case COMMAND_LEARN_ABILITY:
            if (m_skillPoints > 0 && checkAbilityLearnable(command.m_action))
            {
                --m_skillPoints;
                // Indexing by the action name adds the ability's entry when it is not there yet;
                // the skill point is spent only after checkAbilityLearnable has agreed.
                m_baseAttributes.m_abilities[command.m_action].m_time = 0;
                playSound("select_skill");
                recalcAttributes();
                addToNetEventMask(NETEVENT_POINTS | NETEVENT_ABILITIES);
            }
            break;
        case COMMAND_DROP:
            handleDrop(command);
            break;
        case COMMAND_DIALOGUE_ANSWER:
        case COMMAND_DIALOGUE_END:
        case COMMAND_DIALOGUE_TEXT_READ:
            handleDialogue(command);
            break;
        case COMMAND_PARTY_ACCEPT:
        case COMMAND_PARTY_REJECT:
        case COMMAND_PARTY_APPLY:
        case COMMAND_PARTY_KICK:
        case COMMAND_PARTY_PEACE:
        case COMMAND_PARTY_WAR:
        case COMMAND_PARTY_LEAVE:
            handleParty(command);
            break;
        case COMMAND_TRADE_SWAP_CURSOR:
        case COMMAND_TRADE_TAKE:
        case COMMAND_TRADE_SELL_CURSOR:
            handleTrade(command);
            break;
        case COMMAND_WAYPOINT_TRAVEL:
            handleWaypointTravel(command);
            break;
        case COMMAND_DEBUG:
            handleDebug(command);
            break;
        default:
            LOG_DEBUG("unknown command: %i", command.m_code);
            break;
    }
    // The delay is clamped to one second and scaled by 1000. For example, 0.2 becomes 200 and 2.5
    // becomes 1000. A non-positive delay, or a command that left the plan unchanged, skips
    // compensation.
    if (m_nextCommand != before && delay > 0)
        compensateDelay(std::min(delay, 1.0f) * 1000.0f);
    // Every command counts as handled, unknown codes included.
    return true;
}

void Player::handleDrop(const ClientCommand& command)
{
    Region* region = getRegion();
    const int amount = command.m_number;
    // An amount of 0 means dropping the cursor item instead of gold.
    if (amount == 0)
    {
        if (m_equipement->getItem(Equipement::CURSOR_ITEM) == nullptr || region == nullptr)
            return;
        Item* item = nullptr;
        // Swapping a null pointer in takes the item off the cursor. If the region refuses the
        // drop, the same swap puts it back, so the item is never lost.
        m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
        if (!region->dropItem(item, getPosition().m_x, getPosition().m_y))
            m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
        return;
    }
    // Negative amounts and amounts above the purse are refused before any gold is made. With 500
    // gold, a drop of 600 does nothing.
    if (amount < 0 || amount > m_equipement->getGold() || region == nullptr)
        return;
    Item* gold = ItemFactory::createGold(amount, 0);
    if (gold == nullptr)
        return;
    // The region owns the gold only after a successful drop; on failure the object is deleted and
    // the purse stays untouched.
    if (!region->dropItem(gold, getPosition().m_x, getPosition().m_y))
    {
        delete gold;
        return;
    }
    // Gold leaves the purse only after the drop has succeeded.
    m_equipement->setGold(m_equipement->getGold() - amount);
}

void Player::handleDialogue(const ClientCommand& command)
{
    World* world = World::getWorld();
    // Dialogue commands take effect only on the server.
    if (world == nullptr || !world->isServer())
        return;
    Dialogue* dialogue = getDialogue();
    // A client's answer can cross the end of its dialogue on the way (the host closed it while
    // the answer travelled): such a late one is ignored quietly.
    const bool late = m_dialogueLeftTime >= 0.0 && world->getGameTime() - m_dialogueLeftTime <= LATE_DIALOGUE_COMMAND;
    switch (command.m_code)
    {
        case COMMAND_DIALOGUE_ANSWER:
            if (dialogue == nullptr)
            {
                if (!late)
                    LOG_WARNING("answer without dialogue");
                return;
            }
            // An answer id of -1 aborts the topic instead of choosing an answer.
            if (command.m_id == -1)
            {
                dialogue->changeTopic("abort");
                return;
            }
            // The dialogue is set in EventSystem for the duration of chooseAnswer, so scripts run
            // by the answer find it; it is cleared afterwards.
            EventSystem::setDialogue(dialogue);
            dialogue->chooseAnswer(m_id, command.m_id);
            EventSystem::setDialogue(nullptr);
            return;
        case COMMAND_DIALOGUE_END:
            if (dialogue != nullptr)
            {
                dialogue->changeTopic("end");
            }
            else if (m_tradePartner == m_id)
            {
                setTradePartner(0);
            }
            else if (!late)
            {
                LOG_WARNING("answer without dialogue");
            }
            return;
        default:
            // Id -1 reads every text, any other id the one shown.
            if (dialogue != nullptr)
                dialogue->skipText(m_id, command.m_id == -1);
            return;
    }
}

void Player::handleParty(const ClientCommand& command)
{
    World* world = World::getWorld();
    if (world == nullptr)
        return;
    Party* own = getParty();
    const int id = command.m_id;
    const int code = command.m_code;
    // APPLY and LEAVE are open to any player; every other party command needs the leader.
    bool leaderOnly = code == COMMAND_PARTY_ACCEPT || code == COMMAND_PARTY_REJECT || code == COMMAND_PARTY_KICK ||
                      code == COMMAND_PARTY_PEACE || code == COMMAND_PARTY_WAR;
    // This also refuses leader commands from a player with no party, which is why the leader cases
    // below can use own without a null check.
    if (leaderOnly && (own == nullptr || own->getLeader() != m_id))
    {
        LOG_WARNING("party command %i of player %i, who does not lead its party", code, m_id);
        return;
    }
    // The target may be null; each case checks it only where it needs the object.
    WorldObject* target = world->getPlayer(id);
    switch (code)
    {
        case COMMAND_PARTY_ACCEPT:
            // Only a current candidate of the leader's own party can be accepted.
            if (target == nullptr || own->getCandidates().count(id) == 0)
            {
                LOG_WARNING("player %i is no candidate of party %i", id, own->getId());
                return;
            }
            own->removeCandidate(id);
            joinParty(world, id, own);
            if (Player* joined = dynamic_cast<Player*>(target))
                joined->m_candidateParty = -1;
            return;
        case COMMAND_PARTY_REJECT:
            // Rejecting needs no live target. The rejected player's application is reset only if
            // it pointed at this party.
            own->removeCandidate(id);
            if (Player* rejected = dynamic_cast<Player*>(target))
            {
                if (rejected->m_candidateParty == own->getId())
                    rejected->m_candidateParty = -1;
            }
            return;
        case COMMAND_PARTY_APPLY:
        {
            // Applying targets the party of the clicked player; applying to one's own party is
            // ignored.
            Party* party = target != nullptr ? target->getParty() : nullptr;
            if (party == nullptr || party == own)
                return;
            party->addCandidate(m_id);
            m_candidateParty = party->getId();
            return;
        }
        case COMMAND_PARTY_KICK:
        {
            // The leader cannot kick itself, and the id must be a member of the leader's party.
            if (id == m_id || own->getMembers().count(id) == 0)
            {
                LOG_WARNING("player %i is no other member of party %i", id, own->getId());
                return;
            }
            own->removeMember(id);
            // A kicked player is moved into an empty party, which also sets its fraction to that
            // party's id.
            Party* empty = world->getEmptyParty();
            if (empty != nullptr)
                joinParty(world, id, empty);
            return;
        }
        case COMMAND_PARTY_PEACE:
        case COMMAND_PARTY_WAR:
            if (target != nullptr && target->getFraction() != own->getId())
                own->setRelation(target->getFraction(), code == COMMAND_PARTY_PEACE ? 0 : 2);
            return;
        default:
            break;
    }
    // Leaving.
    if (world->getOnePartyFlag() || own == nullptr)
        return;
    // A sole member cannot leave its party; the command then only withdraws a pending application.
    if (own->getMembers().size() <= 1)
    {
        Party* applied = m_candidateParty >= 0 ? world->getParty(m_candidateParty) : nullptr;
        if (applied != nullptr)
            applied->removeCandidate(m_id);
        m_candidateParty = -1;
        return;
    }
    own->removeMember(m_id);
    Party* empty = world->getEmptyParty();
    if (empty != nullptr)
        joinParty(world, m_id, empty);
}

void Player::handleTrade(const ClientCommand& command)
{
    Creature* partner = getTradePartner();
    if (partner == nullptr)
        return;
    // A partner equal to this player means the trade is with its own stash.
    const bool self = partner == this;
    const int id = command.m_id;
    // The purse is copied so that partner calls can change the local value. It is written back at
    // the end only for trades with another creature.
    int gold = m_equipement->getGold();
    // A swap with an empty cursor counts as taking; selling, or swapping while holding an item,
    // counts as giving.
    const bool giving =
        command.m_code == COMMAND_TRADE_SELL_CURSOR ||
        (command.m_code == COMMAND_TRADE_SWAP_CURSOR && m_equipement->getItem(Equipement::CURSOR_ITEM) != nullptr);
    if (giving)
    {
        Item* item = nullptr;
        m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
        if (item != nullptr && !self)
        {
            partner->buyTradeItem(item, gold);
        }
        else if (item != nullptr)
        {
            // A stash place of the item's exact size swaps with it, and the former occupant comes
            // back in item. Otherwise the item goes to any free stash place, and item becomes null
            // on success.
            if (item->m_size == sizeOfTradePlace(id))
                m_stash->swapItem(item, id);
            else if (m_stash->insertItem(item, false, false, false) != 0)
                item = nullptr;
        }
        // Whatever is left in item goes back on the cursor, which the first swap emptied.
        m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
        delete item;
    }
    else
    {
        Item* item = nullptr;
        // The partner's place index is passed as a short.
        if (!self)
            partner->sellTradeItem(static_cast<short>(id), item, gold);
        else
            m_stash->swapItem(item, id);
        if (item != nullptr)
        {
            if (command.m_code == COMMAND_TRADE_TAKE)
            {
                // insertItem returns 0 when it finds no room. Inside a region it has already put
                // the item on the ground; outside one, the item is returned to where it came from.
                if (insertItem(item, true, true) == 0 && getRegion() == nullptr)
                {
                    // Outside a region nothing can lie on the ground: the item goes back.
                    if (self)
                        m_stash->swapItem(item, id);
                    else
                        m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
                    delete item;
                }
            }
            else
            {
                // A swap puts the taken item on the cursor.
                m_equipement->swapItem(item, Equipement::CURSOR_ITEM);
            }
        }
    }
    if (!self)
        m_equipement->setGold(gold);
}

void Player::handleWaypointTravel(const ClientCommand& command)
{
    World* world = World::getWorld();
    Region* region = getRegion();
    if (world == nullptr || !world->isServer())
        return;
    if (!m_usingWaypoint)
    {
        LOG_WARNING("player %i travels without using a waypoint", m_id);
        return;
    }
    // Waypoint use ends with any travel command, even one that then goes nowhere.
    setUsingWaypoint(false);
    if (region == nullptr)
        return;
    const int id = command.m_id;
    // The id -999 means a return through the portal position stored by openTownPortal; that
    // position is cleared once the teleport is queued.
    if (id == -999)
    {
        if (m_portalPosition.m_region.empty())
            return;
        region->insertPlayerTeleport(m_id, m_portalPosition);
        setPortalPosition(RegionLocation());
        finishCommand(true, true);
        return;
    }
    // Negative ids and the current region's own id are ignored.
    if (id < 0 || id == region->getId())
        return;
    auto entry = world->getWaypointInfos().find(static_cast<short>(id));
    // Ids above 0x7fff would wrap in the short cast onto another key, so they are refused even if
    // the lookup found an entry.
    if (id > 0x7fff || !checkWaypoint(static_cast<short>(id)) || entry == world->getWaypointInfos().end())
    {
        LOG_WARNING("player %i asked to travel to unknown waypoint %i", m_id, id);
        return;
    }
    region->insertPlayerTeleport(m_id, RegionLocation{entry->second.m_name, "WaypointLoc"});
    finishCommand(true, true);
}

void Player::handleDebug(const ClientCommand& command)
{
    World* world = World::getWorld();
    // Only the local player may run debug commands; with no world at all, they run.
    if (world != nullptr && world->getLocalPlayer() != this)
    {
        LOG_WARNING("debug command of remote player %i refused", m_id);
        return;
    }
    // Id 0 gains a level and id 3 creates an item; every other id does nothing.
    if (command.m_id == 0)
    {
        gainLevel();
        return;
    }
    if (command.m_id != 3)
        return;
    Item* item = ItemFactory::createItemFromDropSlot(debugDropSlot(), 1.0f);
    // An item that fits the equipment is done; otherwise it is dropped at the player's feet, or
    // deleted when that fails too.
    if (item == nullptr || m_equipement->insertItem(item, false, false, false) != 0)
        return;
    Region* region = getRegion();
    if (region == nullptr || !region->dropItem(item, getPosition().m_x, getPosition().m_y))
    {
        LOG_WARNING("no room for the item %s", item->m_subtype.c_str());
        delete item;
    }
}

void Player::compensateDelay(float delay)
{
    // Compensation runs only when the player is idle or the delay exceeds the time the current
    // action has run. With 400 elapsed and a delay of 300, nothing changes.
    if (!(m_action.m_type == "noaction" || delay > m_action.m_elapsedTime))
        return;
    if (m_action.m_type == "walk")
    {
        // A walk is set back by the distance covered so far, so the restarted step begins where
        // the old one did.
        Vector back = getPosition() - m_speed * m_action.m_elapsedTime;
        moveTo(back.m_x, back.m_y, true);
    }
    const int timer = getTimerNr(m_action.m_type);
    // Timer numbers are 1-based; the current action's timer and its maximum are zeroed.
    if (timer >= 1 && timer <= NR_TIMERS)
    {
        m_timers[timer - 1] = 0;
        m_timerMaxima[timer - 1] = 0;
    }
    addToNetEventMask(NETEVENT_ACTION);

    // The action is rebuilt from the command and restarted, then its damage is recalculated.
    calcAction();
    initAction();
    calcDamage(m_action.m_type, m_damage);
    const float t = m_action.m_time;
    if (!(t > 0))
        return;
    // The action is shortened by the delay, but never below half its time. For example, with t =
    // 800 and delay = 300, f = max(500, 400)/800 = 0.625 and the time becomes 500; a delay of 600
    // gives f = 0.5 and a time of 400.
    const float f = std::max(t - delay, 0.5f * t) / t;
    if (m_action.m_type == "walk")
        setSpeed(m_speed * (1.0f / f), true);
    m_action.m_time = t * f;
}

void Player::stopAction()
{
    // The current and planned commands are cleared together, so nothing restarts on the next
    // update.
    m_command.clear();
    m_nextCommand.clear();
    m_action.m_type = "noaction";
    m_action.m_elapsedTime = 0;
    setSpeed(Vector(0, 0), true);
    addToNetEventMask(Creature::NETEVENT_ACTION | Creature::NETEVENT_COMMAND);
}

void Player::speak(const TranslatableString& line)
{
    // No new line starts while one is still shown or a dialogue is open.
    if (!getSpeakText().isEmpty() || getDialogueId() != 0)
        return;
    SpeakText text;
    text.m_text = line;
    // The display time grows with text length: 20 characters at text speed 1 give (20 + 10) * 100
    // = 3000.
    text.m_time = static_cast<float>(line.getLength() + 10) * 100.0f * Options::getInstance().getTextSpeed();
    setSpeakText(text);
}

void Player::runConsoleCommand(const std::string& command)
{
    std::istringstream words(command);
    std::string word;
    words >> word;
    // The form is item <subtype> <power>, and it runs without Lua; a missing power reads as 0.
    if (word == "item")
    {
        std::string subtype;
        int power = 0;
        words >> subtype >> power;
        Item* item =
            ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, static_cast<float>(power), 0);
        // On 0 inside a region, insertItem has already dropped or deleted the item; outside a
        // region nothing holds it, so it is deleted here.
        if (item != nullptr && insertItem(item, false, true) == 0 && getRegion() == nullptr)
            delete item;
        return;
    }
    EventSystem::ScriptRun run;
    // The region and the cleared trigger are set before any script runs in this method.
    EventSystem::setRegion(getRegion());
    EventSystem::setTrigger(nullptr);
    const std::string id = std::to_string(m_id);
    if (word == "get")
    {
        std::string key;
        words >> key;
        // The get and set forms are built as Lua calls that carry this player's id.
        EventSystem::doString(("return getObjectValue(" + id + ", \"" + key + "\")").c_str());
        std::string result = EventSystem::getReturnValue();
        // An empty result prints nothing.
        if (!result.empty())
            addMessage(result);
        return;
    }
    if (word == "set")
    {
        std::string key;
        std::string value;
        words >> key >> value;
        EventSystem::doString(("setObjectValue(" + id + ", \"" + key + "\", " + value + ")").c_str());
        return;
    }
    lua_State* L = EventSystem::getLuaState();
    // The stack top is recorded before running, so only values left by this chunk are shown; each
    // non-empty string among them becomes a message.
    int top = L != nullptr ? lua_gettop(L) : 0;
    EventSystem::doString(command.c_str());
    if (L == nullptr)
        return;
    for (int i = top + 1; i <= lua_gettop(L); ++i)
    {
        if (lua_type(L, i) == LUA_TSTRING && lua_objlen(L, i) > 0)
            addMessage(lua_tostring(L, i));
    }
}

void Player::runScriptUpdate()
{
    // Queued script text runs before updatePlayerVars on each call.
    std::string pending = takeScriptText();
    if (!pending.empty())
        EventSystem::doString(pending.c_str());
    EventSystem::doString(("updatePlayerVars(" + std::to_string(m_id) + ");").c_str());
}

std::string Player::takeScriptText()
{
    // The text is read and then cleared, so each queued text runs only once.
    std::string text = EventSystem::getPlayerUpdateString(m_id);
    EventSystem::clearPlayerUpdateString(m_id);
    return text;
}
