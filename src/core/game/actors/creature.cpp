// Creature: construction, names, trade, speech and flags.

#include "creature.h"

#include "dialogue.h"
#include "item.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "npcdata.h"
#include "objectfactory.h"
#include "pathfind.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <cmath>

namespace
{
/// Flag names of the special-flag bits, as the view shows them.
const std::pair<unsigned int, const char*> SPECIAL_FLAG_NAMES[] = {
    {BaseAttributes::FIRESWORD, "firesword"},         {BaseAttributes::FLAMESWORD, "flamesword"},
    {BaseAttributes::FLAMEARMOR, "flamearmor"},       {BaseAttributes::CRIT_HITS, "critical_hits"},
    {BaseAttributes::ICE_ARROWS, "ice_arrows"},       {BaseAttributes::FROST_ARROWS, "frost_arrows"},
    {BaseAttributes::WIND_ARROWS, "wind_arrows"},     {BaseAttributes::STORM_ARROWS, "storm_arrows"},
    {BaseAttributes::WIND_WALK, "wind_walk"},         {BaseAttributes::BURNING_RAGE, "burning_rage"},
    {BaseAttributes::STATIC_SHIELD, "static_shield"},
};
} // namespace

// Runs init at once, so a new creature starts with no action, no command and zeroed timers; a
// false result from init is only logged.
Creature::Creature(int id) : WorldObject(id)
{
    if (!init())
        LOG_DEBUG("Creature::init() hat false zurückgeliefert");
}

Creature::~Creature()
{
    // Frees the path records and then the equipment here, before the WorldObject part is torn
    // down.
    for (std::unique_ptr<PathfindInfo>& info : m_pathInfos)
        info.reset();
    m_equipement.reset();
}

// Gives health from m_baseAttributes.m_maxHealth, so the base attributes must be filled in before
// this call for the creature to start at full health.
bool Creature::init()
{
    m_action = Action("noaction");
    m_command.clear();
    m_nextCommand.clear();
    m_dialogueId = 0;
    m_equipement.reset();
    m_interactionFlags = COLLISION_DETECTION | USABLE;
    setSpeed(Vector(0, 0), true);
    for (std::unique_ptr<PathfindInfo>& info : m_pathInfos)
        info.reset();
    m_stuckCounter = 0;
    // Timers are indexed from 0 here, while getTimerPercent numbers them from 1.
    for (int i = 0; i < NR_TIMERS; ++i)
    {
        m_timers[i] = 0;
        m_timerMaxima[i] = 0;
    }
    m_dynAttributes.init(m_baseAttributes.m_maxHealth);
    m_state = STATE_ACTIVE;
    m_commandTime = 0;
    // Any queued script commands are left in m_scriptCommands, so this call can still raise
    // command triggers if the creature is already in a region.
    finishCommand(true, true);
    m_action.m_elapsedTime = 0;
    // Gives the idle action a nonzero length, so getActionPercent does not divide by zero.
    m_action.m_time = 2000;
    m_modifiedAttributes.m_power = 1;
    m_modifiedAttributes.m_maxHealth = m_baseAttributes.m_maxHealth;
    // Cleared after setSpeed and finishCommand, so the bits they set are not sent out as changes
    // of a freshly initialised creature.
    m_netEventMask = 0;
    m_baseAttributes.m_experience = 1.0f;
    m_refName.clear();
    m_tradePartner = 0;
    m_lastSoldItem = 0;
    m_emotionSet.clear();
    return true;
}

// The reference name is used only when there is no own name and the subtype has no monster data;
// for example, an unnamed creature with reference name "guard" and no monster data shows "guard".
TranslatableString Creature::getName() const
{
    // The reference name is the scripts' key: a creature of a named type shows that name.
    if (m_name.getRawText().empty() && !m_refName.empty() && ObjectFactory::getMonsterData(m_subtype) == nullptr)
        return TranslatableString(m_refName, "velmora");
    return WorldObject::getName();
}

// buyTradeItem also uses this name as the key to look up the trade record.
std::string Creature::getDisplayName() const
{
    if (!m_refName.empty())
        return m_refName;
    return getName().getRawText();
}

void Creature::setRefName(const std::string& name)
{
    m_refName = name;
    // Marks the name for the next net event so clients get the new name.
    addToNetEventMask(NETEVENT_REFNAME);
}

bool Creature::canAct() const
{
    return m_state == STATE_ACTIVE && m_dialogueId == 0;
}

std::string Creature::getActionName() const
{
    // A dead creature always shows its idle animation ("die"), even if an action is still stored.
    if (m_state != STATE_DEAD && !Action::isType(m_action.m_type, "noaction"))
        return m_action.m_type;
    return getIdleActionName();
}

std::string Creature::getIdleActionName() const
{
    // Priority order: dead, then a running animation, then speech.
    if (m_state == STATE_DEAD)
        return "die";
    if (!m_animationName.empty())
        return m_animationName;
    return m_speakText.isEmpty() ? "noaction" : "talk";
}

float Creature::getActionPercent() const
{
    // Just under 1, so the view holds the dying action at its end.
    if (m_state == STATE_DEAD)
        return 0.999999f;
    if (Action::isType(m_action.m_type, "noaction"))
    {
        if (!m_animationName.empty())
            return m_animationDuration > 0 ? m_animationTime / m_animationDuration : 0;
        if (!m_speakText.isEmpty())
            return std::fmod(m_speakText.m_elapsedTime, 1000.0f) / 1000.0f;
    }
    return m_action.m_time > 0 ? m_action.m_elapsedTime / m_action.m_time : 0;
}

void Creature::setEquipement(Equipement* equipement)
{
    // Takes ownership and deletes the previous equipment; null simply removes it.
    m_equipement.reset(equipement);
}

void Creature::setPathInfo(int i, PathfindInfo* info)
{
    // An index out of range still deletes the record, so the caller never keeps ownership.
    if (i >= 0 && i < NR_PATH_INFOS)
        m_pathInfos[i].reset(info);
    else
        delete info;
}

void Creature::finishCommand(bool success, bool dropRepeat)
{
    // Triggers are raised only while a scripted command is running or queued and the current
    // command is a real one.
    if (hasScriptedCommand() && !Action::isType(m_command.m_type, "noaction"))
    {
        m_commandTime = 0;
        Region* region = getRegion();
        if (region != nullptr)
        {
            Trigger* trigger = new Trigger("command_complete");
            trigger->addVariable("unit", m_id);
            trigger->addVariable("command", m_command.m_type);
            trigger->addVariable("success", success);
            // True when no further script command is waiting at this point, before a repeating
            // command is dropped.
            trigger->addVariable("last_command", m_scriptCommands.empty());
            region->insertTrigger(trigger);
        }
        // A REPEAT command stays at the front of the queue unless the caller asks to drop it; it
        // is popped even without a region.
        if (dropRepeat && (m_command.m_flags & Command::REPEAT) && !m_scriptCommands.empty())
            m_scriptCommands.pop_front();
        if (m_scriptCommands.empty() && region != nullptr)
        {
            Trigger* trigger = new Trigger("all_commands_complete");
            trigger->addVariable("unit", m_id);
            trigger->addVariable("command", m_command.m_type);
            trigger->addVariable("success", success);
            region->insertTrigger(trigger);
        }
    }
    m_command.clear();
    m_commandTime = 0;
    addToNetEventMask(NETEVENT_COMMAND);
}

float Creature::getActionTime(const std::string& action) const
{
    // A time set on the creature's own ability takes precedence over the shared action info; a
    // result of 0 means the creature cannot use the action or the info is missing.
    auto own = m_modifiedAttributes.m_abilities.find(action);
    if (own == m_modifiedAttributes.m_abilities.end())
    {
        LOG_DEBUG("creature %s cant use action %s", m_subtype.c_str(), action.c_str());
        return 0;
    }
    if (own->second.m_time != 0)
        return own->second.m_time;
    const AbilityInfo* info = Action::getActionInfo(action);
    if (info == nullptr)
    {
        LOG_DEBUG("Information for action %s missing ", action.c_str());
        return 0;
    }
    return info->m_time;
}

bool Creature::checkAbility(const std::string& action) const
{
    return Action::isType(action, "noaction") || m_modifiedAttributes.m_abilities.count(action) != 0;
}

void Creature::setAction(const Action& action)
{
    m_action = action;
    addToNetEventMask(NETEVENT_ACTION);
}

float Creature::getTimerPercent(int n) const
{
    // n counts from 1; for example, timer 3 with 1500 ms left of 6000 ms gives 0.25.
    if (n < 1 || n > NR_TIMERS || m_timerMaxima[n - 1] == 0)
        return 0;
    return m_timers[n - 1] / m_timerMaxima[n - 1];
}

void Creature::setDialogueId(int id)
{
    // Setting the same id again sends no event and does not touch the leave time.
    if (id == m_dialogueId)
        return;
    if (id == 0)
    {
        const World* world = World::getWorld();
        // Without a world the leave time is 0, not the "never left" value of -1.
        m_dialogueLeftTime = world != nullptr ? world->getGameTime() : 0.0;
    }
    m_dialogueId = id;
    addToNetEventMask(NETEVENT_DIALOGUE);
    // Entering a dialogue cancels the running action and the command.
    if (id != 0)
    {
        m_action.m_type = "noaction";
        m_action.m_elapsedTime = 0;
        finishCommand(true, true);
    }
}

Dialogue* Creature::getDialogue() const
{
    Region* region = getRegion();
    return region != nullptr && m_dialogueId != 0 ? region->getDialogue(m_dialogueId) : nullptr;
}

void Creature::setTradePartner(int id)
{
    m_tradePartner = id;
    // A new partner ends the buy-back of the last sold item.
    m_lastSoldItem = 0;
    addToNetEventMask(NETEVENT_TRADE);
}

Creature* Creature::getTradePartner() const
{
    if (m_tradePartner == 0)
        return nullptr;
    Region* region = getRegion();
    if (region == nullptr)
        return nullptr;
    // The result is null when the id names an object that is not a creature.
    return dynamic_cast<Creature*>(region->getObject(m_tradePartner));
}

void Creature::sellTradeItem(short position, Item*& bought, int& gold)
{
    if (m_equipement == nullptr)
        return;
    Item* item = nullptr;
    // Swapping in null takes the item out of its slot; on too little gold it is swapped back, and
    // bought and gold stay unchanged.
    m_equipement->swapItem(item, position);
    if (item == nullptr)
        return;
    if (gold < item->m_price)
    {
        m_equipement->swapItem(item, position);
        return;
    }
    bought = item;
    gold -= item->m_price;
    if (m_tradePriceFactor > 0)
        item->m_price = Item::boundPrice((item->m_price + 0.999) / m_tradePriceFactor);
    Region* region = getRegion();
    if (region != nullptr)
        region->insertNetEvent(NetEvent(NetEvent::CREATURE_ITEM_REMOVED, position, m_id));
    m_lastSoldItem = item->m_id;
}

void Creature::buyTradeItem(Item*& offered, int& gold)
{
    if (offered == nullptr || m_equipement == nullptr)
        return;
    int payment;
    if (m_lastSoldItem != 0 && offered->m_id == m_lastSoldItem)
    {
        // Buying back the item just sold reverses the sale's division, so price 50 at factor 2
        // pays 100.
        payment = Item::boundPrice(static_cast<double>(offered->m_price) * m_tradePriceFactor);
    }
    else
    {
        // The trade record of the trader's display name says what it pays; without one, the full price.
        std::string trader = getDisplayName();
        float payFactor = Dialogue::hasNPCTrade(trader) ? Dialogue::getNPCTrade(trader)->m_payFactor : 1.0f;
        // At least 1 gold for any other item.
        payment = std::max(1, Item::boundPrice(static_cast<double>(offered->m_price) * payFactor));
    }
    gold = Item::boundGold(static_cast<double>(gold) + payment);
    // The trader marks the item up by its factor for resale.
    offered->m_price = Item::boundPrice(static_cast<double>(m_tradePriceFactor) * offered->m_price);
    short position = m_equipement->insertItem(offered);
    if (position == Equipement::NONE)
    {
        // An item that does not fit is destroyed; either way offered is set to null, so ownership
        // always passes to the trader.
        delete offered;
    }
    else
    {
        Region* region = getRegion();
        if (region != nullptr)
            region->insertNetEvent(NetEvent(NetEvent::CREATURE_ITEM_SET, position, m_id));
    }
    offered = nullptr;
}

void Creature::setSpeakText(const SpeakText& text)
{
    // Speech from a dialogue is not replaced by other speech while it is still showing.
    if (!m_speakText.isEmpty() && m_speakText.m_inDialogue && !text.m_inDialogue)
        return;
    m_speakText = text;
    m_speakText.m_elapsedTime = 0;
    addToNetEventMask(NETEVENT_SPEECH);
}

void Creature::clearSpeakText()
{
    addToNetEventMask(NETEVENT_SPEECH);
    // The mask is marked even when no text was showing.
    m_speakText.clear();
}

std::string Creature::getEmotionImage(const std::string& emotion) const
{
    const EmotionSet* set = ObjectFactory::getEmotionSet(m_emotionSet);
    return set != nullptr ? set->getImage(emotion) : std::string();
}

void Creature::getFlags(std::set<std::string>& flags) const
{
    WorldObject::getFlags(flags);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
    {
        if (m_dynAttributes.m_statusTimer[i] > 0)
            flags.insert(statusEffectName(i));
    }
    if (m_dynAttributes.m_hitTime > 0)
        flags.insert("bleed");
    // Each special-flag bit set in the modified attributes adds its name from the table.
    for (const auto& entry : SPECIAL_FLAG_NAMES)
    {
        if (m_modifiedAttributes.m_specialFlags & entry.first)
            flags.insert(entry.second);
    }
}

void Creature::clearFlags()
{
    WorldObject::clearFlags();
    // The hit time is left as it is, so "bleed" can still be reported after clearing.
    for (float& timer : m_dynAttributes.m_statusTimer)
        timer = 0;
    m_modifiedAttributes.m_specialFlags = 0;
}

bool Creature::sameName(const TranslatableString& a, const TranslatableString& b)
{
    return a.getRawText() == b.getRawText() && a.getDomain() == b.getDomain();
}

void Creature::setCombatInfo(float hitChance, float armorFactor, const TranslatableString& targetName)
{
    // Changes of 0.01 or less with the same target name send nothing; for example, a hit chance
    // going from 0.500 to 0.505 keeps the stored figures.
    if (std::fabs(hitChance - m_lastTargetHitChance) <= 0.01f &&
        std::fabs(armorFactor - m_lastTargetArmorFactor) <= 0.01f && sameName(targetName, m_lastTargetName))
        return;
    m_lastTargetHitChance = hitChance;
    m_lastTargetArmorFactor = armorFactor;
    m_lastTargetName = targetName;
    addToNetEventMask(NETEVENT_COMBAT_INFO);
}
