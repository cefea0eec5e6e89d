#ifndef VELMORA_CREATURE_H
#define VELMORA_CREATURE_H

#include "action.h"
#include "attributes.h"
#include "command.h"
#include "damage.h"
#include "speaktext.h"
#include "worldobject.h"

#include <cmath>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

class Dialogue;
class Equipement;
class Item;
class World;
struct PathfindInfo;

/// A ratio of two strengths (attack to block, power to armour, power to willpower) as a
/// share in [0, 1): atan(ratio) over the game's own value of pi / 2.
inline float strengthShare(float ratio)
{
    return std::atan(ratio) / 1.57075f;
}

/// The living world object that players and monsters share: attributes,
/// abilities with their timers, the current action and commands, the damage of
/// the current action, status effects, speech, dialogue and trade.
class Creature : public WorldObject
{
public:
    /// Net-event mask bits of the parts a creature adds.
    enum NetEventDataBit
    {
        NETEVENT_TIMERS = 0x10,
        NETEVENT_COMMAND = 0x100,
        NETEVENT_ACTION = 0x200,
        NETEVENT_HEALTH = 0x400,
        NETEVENT_HIT_TIME = 0x800,
        NETEVENT_STATUS = 0x1000,
        NETEVENT_ATTACK_WALK_SPEED = 0x4000,
        NETEVENT_NEXT_COMMAND = 0x8000,
        NETEVENT_ABILITIES = 0x10000,
        NETEVENT_LEVEL = 0x20000,
        NETEVENT_SPECIAL_FLAGS = 0x40000,
        NETEVENT_EXPERIENCE = 0x80000,
        NETEVENT_TRADE = 0x100000,
        NETEVENT_DIALOGUE = 0x200000,
        NETEVENT_COMBAT_INFO = 0x800000,
        NETEVENT_SPEECH = 0x1000000,
        NETEVENT_REFNAME = 0x8000000,
    };

    /// Ability timers are numbered 1 to NR_TIMERS.
    static constexpr int NR_TIMERS = 9;
    /// Path records: small, airborne, medium and big walkers towards this creature, then its own.
    static constexpr int NR_PATH_INFOS = 5;
    /// How many levels one call may grant; experience from a script or savegame can be anything.
    static constexpr int MAX_LEVELS_PER_CALL = 100;

    explicit Creature(int id);
    ~Creature() override;

    // Operations of GameObject and WorldObject.
    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    /// Own name, else the reference name in the domain "velmora", else the world object's.
    TranslatableString getName() const override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    /// What the view shows: "die" when dead, an animation or "talk" while idle, else the action.
    std::string getActionName() const override;
    /// What the view shows without any action: "die" when dead, an animation, "talk" or "noaction".
    std::string getIdleActionName() const;
    float getActionPercent() const override;
    void getFlags(std::set<std::string>& flags) const override;
    int getValue(const std::string& key) override;
    bool setValue(const std::string& key) override;
    /// Never static: a creature moves.
    bool canHaveState(int state) const override { return state != STATE_STATIC; }
    bool init() override;
    bool destroy() override { return true; }
    /// Advances timers and status effects, then spends the frame's time on actions; always true.
    bool update(float time) override;
    /// Lands a hit; false when this creature cannot be hit by it. The record is not changed.
    bool takeDamage(Damage* damage) override;
    void clearFlags() override;
    Creature* asCreature() override { return this; }

    // Operations Creature adds.
    /// Only players gain experience.
    virtual void gainExperience(float amount);
    /// Ends the current command and reports script commands to the region.
    virtual void finishCommand(bool success, bool dropRepeat);
    /// The damage of an action with the creature's attributes, abilities and flags.
    virtual void calcDamage(const std::string& action, Damage& damage);
    /// The two modifiers the current action's effects hand out.
    virtual void calcAbilityMods(const std::string& action, BaseAttributesMod& baseMod, DynAttributesMod& dynMod);
    /// 0 none, 1 one-handed, 2 two-handed.
    virtual int getWeaponKind() const { return 1; }
    /// Active and in no dialogue.
    virtual bool canAct() const;
    /// The reference name, else the untranslated name.
    virtual std::string getDisplayName() const;
    virtual void gainLevel();
    /// Rebuilds the modified attributes from the base attributes and the running modifiers.
    virtual void recalcAttributes();
    virtual void calcActionDamages() {}
    /// The damage kinds of the game's own code, in the order of the names the ability data's
    /// "Damage" parts are resolved against as they load.
    enum DamageKind
    {
        DAMAGE_KIND_ATTACK,
        DAMAGE_KIND_RANGE_ATTACK,
        DAMAGE_KIND_HOLY_ATTACK,
        DAMAGE_KIND_MAGIC_ATTACK,
        DAMAGE_KIND_MAGIC_ATTACK_FIRE,
        DAMAGE_KIND_MAGIC_ATTACK_ICE,
        DAMAGE_KIND_MAGIC_ATTACK_AIR,
        DAMAGE_KIND_CHARGE,
        DAMAGE_KIND_STORM_CHARGE,
        DAMAGE_KIND_SMALL_NUMBERS,
        DAMAGE_KIND_WEAPON,
        NR_DAMAGE_KINDS,
    };
    /// Adds the damage of one base attack kind by name ("attack", "magic_attack_fire", ...): a kind
    /// of creature may add names of its own. calcDamage calls it only for names the game has no
    /// code for; the game's own kinds go to calcBaseDamageKind.
    virtual void calcBaseDamage(const std::string& name, Damage& damage);
    /// Adds the damage of one base attack kind of the game's own (a DamageKind; others add nothing).
    virtual void calcBaseDamageKind(int kind, Damage& damage);
    /// Applies one named damage modifier ("charge", "storm_charge", "small_numbers").
    virtual void calcAbilityDamage(const std::string& name, Damage& damage);
    /// Applies one damage modifier of the game's own (a DamageKind; others change nothing).
    void calcAbilityDamageKind(int kind, Damage& damage);
    virtual void die();

    // Commands and movement.
    /// Queues a scripted command with a time limit (ms).
    virtual void addCommand(const Command& command, float time);
    /// Drops every scripted command, ending a running one.
    virtual void clearCommands();
    /// Picks the command to carry out: a queued scripted command, else the next command.
    virtual void updateCommand();
    /// Rewrites the command of a berserk or confused creature.
    void adjustCommandForStatus();
    /// The ability used as plain attack.
    std::string getBaseAttack() const;
    /// Sets the walking direction towards a point, or towards a target creature along its field.
    void moveTowards(float x, float y, WorldObject* target);
    /// The walking direction (not normalised) towards a point along the creature's own field, made
    /// anew for another point and when old. The field leads round the obstacles to the point, or to
    /// the nearest place the creature reaches; for a point beyond it, to a place on the way.
    Vector ownPathDirection(const Vector& goal);
    /// Direction (unit length or zero) for a walker of the size and layer at (x, y) towards this creature.
    Vector getPathDirection(float x, float y, short regionId, float size, short layer);
    /// Adjusts the speed of a walking creature to the objects in its way and the region's border
    /// before it moves t ms.
    void handleCollisions(float time);
    /// Removes the part of the speed that points into the obstacle; true when the speed changed.
    bool slideAlong(const Shape& obstacle);
    /// The direction at walking speed; (0, 0) for a direction too short to follow.
    Vector walkingSpeed(Vector direction) const;

    // Actions.
    /// Chooses the next action from the command, walking into range first.
    virtual void calcAction();
    /// Starts the chosen action: timers, fallbacks, walking and attack speed, facing.
    virtual void initAction();
    /// Advances the action by up to dt ms and lowers dt by the time used.
    virtual void performAction(float& dt);
    /// Applies the current action's effects at its critical moment (server only).
    virtual void performActionCritPart(float goalX, float goalY, WorldObject* target);
    /// Timer number of an ability for this creature; 0 when it does not own it.
    int getTimerNr(const std::string& action) const;
    /// Timer run time (ms) of an ability for this creature; 0 when it does not own it.
    float getTimerValue(const std::string& action) const;

    // Modifiers.
    /// Applies a modifier to the modified attributes; a timed one is kept until it runs out.
    void applyBaseAttributesMod(const BaseAttributesMod& mod, bool timed);
    /// Takes back the deltas a modifier applied; true when the caller must rebuild the attributes.
    bool removeBaseAttributesMod(const BaseAttributesMod& applied);
    void applyDynAttributesMod(const DynAttributesMod& mod);

    // Actions and abilities.
    /// Duration of an action for this creature; 0 (Debug line) when it cannot use it.
    float getActionTime(const std::string& action) const;
    /// True for "noaction" and the abilities of the modified attributes.
    bool checkAbility(const std::string& action) const;
    void setAction(const Action& action);
    bool hasScriptedCommand() const { return m_commandTime > 0 || !m_scriptCommands.empty(); }
    /// Remaining time of timer n over its full time; 0 outside 1..9 or without full time.
    float getTimerPercent(int n) const;

    // Dialogue, trade, speech.
    /// Leaving a dialogue (id 0) notes the game time for getDialogueLeftTime.
    void setDialogueId(int id);
    int getDialogueId() const override { return m_dialogueId; }
    /// The World's game time when the creature last left a dialogue; negative when it never did.
    double getDialogueLeftTime() const { return m_dialogueLeftTime; }
    /// The dialogue the creature takes part in; null when none or outside a region.
    Dialogue* getDialogue() const;
    void setTradePartner(int id);
    int getTradePartnerId() const { return m_tradePartner; }
    /// The creature traded with; null when none, outside a region, or not a creature.
    Creature* getTradePartner() const;
    void setTradePriceFactor(float factor) { m_tradePriceFactor = factor; }
    float getTradePriceFactor() const { return m_tradePriceFactor; }
    /// The trader gives the item at a position if the gold covers its price.
    void sellTradeItem(short position, Item*& bought, int& gold);
    /// The trader takes the offered item and pays for it.
    void buyTradeItem(Item*& offered, int& gold);
    int getLastSoldItemId() const { return m_lastSoldItem; }
    /// A text with the dialogue flag is not replaced by one without it.
    void setSpeakText(const SpeakText& text);
    void clearSpeakText();
    const SpeakText& getSpeakText() const { return m_speakText; }
    SpeakText& getSpeakText() { return m_speakText; }
    /// The image of the emotion in the creature's emotion set; "" when the set is unknown.
    std::string getEmotionImage(const std::string& emotion) const;

    /// Stores an attacking player's view of its last target when it changed.
    void setCombatInfo(float hitChance, float armorFactor, const TranslatableString& targetName);

    const Action& getAction() const { return m_action; }
    Action& getAction() { return m_action; }
    Command& getCommand() { return m_command; }
    const Command& getCommand() const { return m_command; }
    Command& getNextCommand() { return m_nextCommand; }
    std::list<std::pair<Command, float>>& getScriptCommands() { return m_scriptCommands; }
    void setCommandTime(float time) { m_commandTime = time; }
    BaseAttributes& getBaseAttr() { return m_baseAttributes; }
    const BaseAttributes& getBaseAttr() const { return m_baseAttributes; }
    BaseAttributes& getBaseAttrMod() { return m_modifiedAttributes; }
    const BaseAttributes& getBaseAttrMod() const { return m_modifiedAttributes; }
    DynAttributes& getDynAttr() { return m_dynAttributes; }
    const DynAttributes& getDynAttr() const { return m_dynAttributes; }
    Damage& getDamage() { return m_damage; }
    /// Timers 1 to 9; index 0 is timer 1.
    float* getTimers() { return m_timers; }
    float* getTimerMaxima() { return m_timerMaxima; }
    const std::string& getRefName() const { return m_refName; }
    void setRefName(const std::string& name);
    const std::string& getEmotionSet() const { return m_emotionSet; }
    void setEmotionSet(const std::string& name) { m_emotionSet = name; }
    Equipement* getEquipement() const { return m_equipement.get(); }
    /// Takes over the equipment (null removes it).
    void setEquipement(Equipement* equipement);
    PathfindInfo* getPathInfo(int i) const { return m_pathInfos[i].get(); }
    /// Takes over the record.
    void setPathInfo(int i, PathfindInfo* info);
    float getStuckCounter() const { return m_stuckCounter; }
    void setStuckCounter(float value) { m_stuckCounter = value; }

    const TranslatableString& getLastAttackerName() const { return m_lastAttackerName; }
    float getLastAttackerBlockChance() const { return m_lastAttackerBlockChance; }
    float getLastAttackerArmorFactor() const { return m_lastAttackerArmorFactor; }
    const TranslatableString& getLastTargetName() const { return m_lastTargetName; }
    float getLastTargetHitChance() const { return m_lastTargetHitChance; }
    float getLastTargetArmorFactor() const { return m_lastTargetArmorFactor; }

    /// Base duration (ms) of a status effect at power equal to willpower.
    static float getStatusBaseDuration(int status);

protected:
    /// The parts of a NetEvent in their order on the wire, each with its writer and reader
    /// (creatureforms.cpp).
    struct NetEventParts;
    /// A client moves its copy so that it reaches where the received movement ends with the
    /// action; delay is the packet's age (ms) when the event carries the action.
    void followReceivedMovement(const Vector& position, const Vector& speed, float delay);
    /// A client runs the received action on by the packet's age; an action that ended meanwhile
    /// leaves the creature where the event placed it.
    void catchUpReceivedAction(const Vector& position, float angle, bool moving, float delay);

    /// Number of ability timers a stream of the version carries.
    static int timerCount(const CharConv* cv);
    void writeStatus(CharConv* cv) const;
    /// Count, then name, timer number, time and timer value of each modified ability (and its rating).
    void writeAbilities(CharConv* cv, bool withRating) const;
    /// Reads what writeAbilities wrote into the map. False when the count is unreadable or does not
    /// fit the stream (the map unchanged), or when the stream ends early (the map holds the entries
    /// read before the end); otherwise the map holds exactly the entries read.
    bool readAbilities(CharConv* cv, bool withRating, std::map<std::string, CreatureAbility>& abilities) const;
    /// False when the stream failed.
    bool readStatus(CharConv* cv);
    /// After a script wrote a dynamic attribute: revival of a dead creature, then pending levels.
    void checkReviveAndLevel();
    /// Gains levels while the experience reaches the threshold; stops when a level does
    /// not raise the threshold, when it is not above 0, or after MAX_LEVELS_PER_CALL.
    void gainPendingLevels();
    /// Names count as the same when text and text domain agree.
    static bool sameName(const TranslatableString& a, const TranslatableString& b);
    /// Runs a damage or modifier implementation's Lua code with this creature as "self".
    void runAbilityCode(int code);
    /// The player's figures of the hit (block chance, armour factor, attacker) for its window, and the attacking
    /// player's for its own.
    void noteCombatFigures(WorldObject* attackerObject, float blockChance, float armorFactor);
    // The steps of takeDamage, in the order of their random rolls.
    /// Rolls whether the hit is blocked; the chance goes to blockChance (0 when it cannot be).
    bool rollBlock(const Damage& d, float& blockChance) const;
    /// Rolls the physical share of the loss after resistance, health and armor.
    float rollPhysicalLoss(const Damage& d, float& armorFactor);
    /// The "Miss" text and the block sound.
    void showBlock(const Damage& d, Region* region) const;
    /// The loss after the rules of races: an extra-damage race is hit thrice (a critical hit).
    float applyRaceRules(const Damage& d, const Creature* attacker, float loss, bool& critical) const;
    /// Takes the loss off the health and tells the region: trigger, shield, damage text.
    void sufferLoss(Damage& d, Region* region, float loss, bool critical);
    /// The status effects of the hit that overcome the willpower and no immunity holds off.
    void inflictStatusEffects(const Damage& damage);
    /// What the critical moment of the action acts on: its goal object; for melee what stands at the goal, else
    /// the first enemy on the way; for a party ability the ally nearest the goal, else the creature itself.
    WorldObject* chooseTarget(const AbilityInfo& info, Region& region, World& world, const Vector& goal);
    /// Runs the speech, ability, path, status and immunity timers and the timed modifications down by the frame.
    void countDownTimers(float time);
    /// The walking speed of a charge, which builds up while it runs.
    void charge(const Vector& goal);

    // The steps of calcAction.
    /// Where the command leads and how near the creature must come.
    struct CommandGoal
    {
        Vector goal;
        /// From the creature's edge (the item's position from its centre).
        float distance = 0;
        float range = 0;
        /// The command's goal object, null for a point or an item.
        WorldObject* object = nullptr;
    };
    /// The goal of the command: its point, item or object; false when the item or object is gone or inactive.
    bool findCommandGoal(CommandGoal& aim);
    /// A charge aims at the first enemy ahead within its range; without one it runs on.
    void aimCharge(CommandGoal& aim);
    /// The command's own action when it can act from here, else a step toward the goal.
    void chooseActionToward(const CommandGoal& aim);
    /// Something fixed stands on the straight way from the creature to the point: a missile flying there ends in it.
    bool missileWayBlocked(const Vector& to) const;

    // The steps of performAction.
    /// The share of the action done before (from) and after (to) a frame step.
    struct ActionStep
    {
        float from = 0;
        float to = 0;
        /// The time (ms) the action took of the frame.
        float used = 0;
        bool finished = false;
    };
    /// Runs the action's and the command's time on by dt, which keeps what is left of it.
    ActionStep advanceAction(float& dt);
    /// The share of the action at which it strikes.
    float criticalMoment(const AbilityInfo& info, float from) const;
    /// The strike: a blind creature's goal goes astray, the target is chosen and hit.
    void strikeAtCriticalMoment(const AbilityInfo& info, Region* region, World& world, Vector& goal);
    /// The end of the action: a step's triggers, the command done when it was reached, then no action.
    void endAction(Region* region, const Vector& goal);
    /// The triggers of a finished step.
    void announceStep(Region& region) const;

    // The steps of update.
    /// What one pass of the frame's loop did: used time, changed the state (the next pass follows at
    /// once), or ends the frame.
    enum StatePass
    {
        STATE_PASS_RAN,
        STATE_PASS_CHANGED,
        STATE_PASS_STOP,
    };
    /// The flame armour's fire on the creatures around.
    void burnNeighbours(Region& region);
    /// Poison and burning take health on the server's tick; frozen stops the frame, paralysed slows
    /// it. Returns the frame time left to act.
    float sufferStatus(float time, bool serverTick);
    /// An active creature: dies at no health, else acts on and starts the next action.
    StatePass passActive(float& time);
    /// Chooses, starts and rates the damage of the next action.
    void startNextAction();
    /// A dying creature ends its dying action and becomes dead.
    StatePass passDying(float& time);
    /// A "static_shield" projectile with the counter-discharge around the creature; nothing without that kind.
    void dischargeStaticShield(Region& region);

    Action m_action;
    Command m_command;
    Command m_nextCommand;
    std::list<std::pair<Command, float>> m_scriptCommands;
    SpeakText m_speakText;
    int m_tradePartner = 0;
    float m_tradePriceFactor = 1.0f;
    /// Id of the item this trader sold last (bought back at full price); 0 none.
    int m_lastSoldItem = 0;
    std::string m_refName;
    float m_commandTime = 0;
    BaseAttributes m_baseAttributes;
    BaseAttributes m_modifiedAttributes;
    DynAttributes m_dynAttributes;
    Damage m_damage;
    int m_dialogueId = 0;
    double m_dialogueLeftTime = -1.0;
    float m_timers[NR_TIMERS] = {};
    float m_timerMaxima[NR_TIMERS] = {};
    std::string m_emotionSet;
    std::unique_ptr<Equipement> m_equipement;
    TranslatableString m_lastAttackerName;
    float m_lastAttackerBlockChance = 0;
    float m_lastAttackerArmorFactor = 1;
    TranslatableString m_lastTargetName;
    float m_lastTargetHitChance = 0;
    float m_lastTargetArmorFactor = 1;
    std::unique_ptr<PathfindInfo> m_pathInfos[NR_PATH_INFOS];
    float m_stuckCounter = 0;
};

#endif
