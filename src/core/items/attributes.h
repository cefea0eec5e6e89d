#ifndef VELMORA_ATTRIBUTES_H
#define VELMORA_ATTRIBUTES_H

#include "damage.h"
#include "stopwatch.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class TiXmlNode;

/// Net-event bits of a creature that changes of its attribute records raise.
enum AttributeNetBits
{
    NET_ATTR_COMMAND = 0x100,
    NET_ATTR_ACTION = 0x200,
    NET_ATTR_HEALTH = 0x400,
    NET_ATTR_STATUS = 0x1000,
    NET_ATTR_SPEED = 0x4000,
    NET_ATTR_ABILITIES = 0x10000,
    NET_ATTR_LEVEL = 0x20000,
    NET_ATTR_FLAGS = 0x40000,
    NET_ATTR_EXPERIENCE = 0x80000,
};

/// A creature's entry for one ability.
struct CreatureAbility
{
    /// Ability timer (1 to 9) the ability starts; -1: the ability table's.
    int m_timerNr = -1;
    /// Duration in ms; 0: the ability table's.
    float m_time = 0;
    /// Timer run time in ms; counts only when m_timerNr and this are not -1.
    float m_timerValue = 0;
    float m_rating = 0;
    float m_allTargetRating = 0;
    /// Below 0: attack range plus own radius.
    float m_allTargetRatingRange = 0;
    float m_randomRating = 0;
};

class BaseAttributesMod;

/// The long-lived attributes of a creature with its ability table, special flags and immunities.
class BaseAttributes
{
public:
    enum SpecialFlags
    {
        FIRESWORD = 0x1,
        FLAMESWORD = 0x2,
        FLAMEARMOR = 0x4,
        CRIT_HITS = 0x20,
        ICE_ARROWS = 0x40,
        FROST_ARROWS = 0x80,
        WIND_ARROWS = 0x100,
        STORM_ARROWS = 0x200,
        WIND_WALK = 0x400,
        BURNING_RAGE = 0x800,
        STATIC_SHIELD = 0x1000,
        IGNORED_BY_AI = 0x4000000,
    };

    /// Lower bounds that applying a modifier keeps; speeds are also divisors.
    static constexpr short MIN_SPEED = 200;
    static constexpr short MIN_MAIN_ATTRIBUTE = 1;

    BaseAttributes() { init(); }

    /// max_health 0, level 1, every short 0, experience 100, step length and attack range 1, no abilities or flags.
    void init();

    /// Script read: pushes the value and returns 1, or 0 for an unknown key.
    int getValue(const std::string& key) const;
    /// Script write from the top of the Lua stack; ORs the key's net bit into netEventMask.
    bool setValue(const std::string& key, int& netEventMask);

    /// Writes the record into a "BasicAttributes" element in place.
    void writeToXML(TiXmlNode* node) const;

    /// Applies a modifier to these (modified) attributes; health keeps its share of the
    /// maximum. Returns the net bits raised. When applied is given it receives the deltas
    /// that were really applied (after the lower bounds), which removeMod takes back.
    /// The modifier's flag name is the caller's to set on the creature.
    int applyMod(const BaseAttributesMod& mod, float& health, BaseAttributesMod* applied = nullptr);

    /// Takes back the deltas recorded by applyMod. Returns true when flags, abilities,
    /// a max health change that cannot come back exactly (not whole or half numbers) or
    /// immunities were involved, so that the caller rebuilds the attributes from the base.
    bool removeMod(const BaseAttributesMod& applied, float& health, int& netEventMask);

    float m_maxHealth;
    signed char m_level;
    short m_armor;
    short m_block;
    short m_attack;
    short m_power;
    short m_strength;
    short m_dexterity;
    short m_magicPower;
    short m_willpower;
    short m_resistances[NR_DAMAGE_TYPES];
    short m_resistancesCap[NR_DAMAGE_TYPES];
    /// Player: needed for the next level; monster type: given by its death.
    float m_experience;
    short m_walkSpeed;
    float m_stepLength;
    short m_attackSpeed;
    std::map<std::string, CreatureAbility> m_abilities;
    float m_attackRange;
    unsigned int m_specialFlags;
    /// Bit 1 << i: lasting immunity against status effect i.
    unsigned char m_immunity;
};

/// Additive changes to a BaseAttributes, lasting (time 0) or timed (ms).
class BaseAttributesMod
{
public:
    BaseAttributesMod() { init(); }
    BaseAttributesMod(const BaseAttributesMod&) = default;
    BaseAttributesMod& operator=(const BaseAttributesMod&) = default;
    ~BaseAttributesMod();

    /// Every number 0, no abilities, no flag.
    void init();

    int getValue(const std::string& key) const;
    bool setValue(const std::string& key);

    /// Writes the modifier attributes that item files read into the element.
    void writeToXML(TiXmlNode* node) const;

    bool operator==(const BaseAttributesMod& other) const;

    short m_darmor;
    short m_dblock;
    float m_dmaxHealth;
    short m_dattack;
    short m_dpower;
    short m_dstrength;
    short m_ddexterity;
    short m_dmagicPower;
    short m_dwillpower;
    short m_dresistances[NR_DAMAGE_TYPES];
    short m_dresistancesCap[NR_DAMAGE_TYPES];
    short m_dwalkSpeed;
    short m_dattackSpeed;
    unsigned int m_specialFlags;
    /// 0 lasting; above 0 the ms it has left.
    float m_time;
    std::set<std::string> m_abilities;
    /// Flag name set on the creature while the modifier applies; "" none.
    std::string m_flag;
    unsigned char m_immunity;
};

/// A change of health plus eight immunity times: a potion, an ability effect.
class DynAttributesMod
{
public:
    DynAttributesMod() { clear(); }
    DynAttributesMod(const DynAttributesMod&) = default;
    DynAttributesMod& operator=(const DynAttributesMod&) = default;
    ~DynAttributesMod();

    void clear();
    void set(float dhealth, const float immunityTimes[NR_STATUS_EFFECTS]);

    int getValue(const std::string& key) const;
    bool setValue(const std::string& key);

    void writeToXML(TiXmlNode* node) const;

    bool operator==(const DynAttributesMod& other) const;

    float m_dhealth;
    float m_dimmunityTime[NR_STATUS_EFFECTS];
};

/// A running timed modifier with the deltas that were really applied, so that
/// its end restores the attributes exactly.
struct TimedBaseMod
{
    BaseAttributesMod m_mod;
    BaseAttributesMod m_applied;
};

/// The fast-changing state of a creature.
class DynAttributes
{
public:
    DynAttributes() { init(0); }

    /// Health := maxHealth, no timed modifiers, every other number 0.
    void init(float maxHealth);

    int getValue(const std::string& key) const;
    bool setValue(const std::string& key, int& netEventMask);

    /// Applies a use-up or ability effect; health is capped at maxHealth.
    /// Returns the net bits; endCommand tells the caller to end the current
    /// command (berserk or confusion cured).
    int applyMod(const DynAttributesMod& mod, float maxHealth, bool* endCommand = nullptr);

    /// Keeps a timed modifier that was applied with applyMod (deltas in applied).
    void addTimedMod(const BaseAttributesMod& mod, const BaseAttributesMod& applied);

    /// Counts the timed modifiers down by dt ms and takes back each that ran out from the
    /// modified attributes (health from m_health). The flag names of the removed ones go
    /// into clearedFlags. Returns true when the caller must rebuild its modified attributes.
    bool updateTimedMods(float dt, BaseAttributes& modified, int& netEventMask, std::vector<std::string>* clearedFlags);

    float m_health;
    float m_experience;
    int m_lastAttacker;
    /// While above 0 the creature bleeds; ms.
    float m_hitTime;
    float m_statusTimer[NR_STATUS_EFFECTS];
    float m_immunityTimer[NR_STATUS_EFFECTS];
    /// In the order applied; m_mod.m_time holds the ms left. A creature that rebuilds its
    /// modified attributes re-applies each with applyMod(m_mod, health, &m_applied).
    std::list<TimedBaseMod> m_timedMods;
    /// Started when the record is made; the creature's berserk rule restarts and reads it.
    StopWatch m_berserkWatch;
};

/// Elements in the order that data files list them: Physical, Fire, Ice, Air.
extern const int XML_ELEMENT_ORDER[NR_DAMAGE_TYPES];
/// "physical", "air", "ice", "fire" by element.
const char* elementXmlName(int element);
/// An attribute name of data files: prefix and the element's name ("dresistances_fire").
std::string elementAttribute(const char* prefix, int element);
/// The status word of data files: "blind", "poison", "berserk", "confuse", "mute", "paralyze", "frozen", "burning".
const char* statusXmlStem(int status);
/// XML attribute of an immunity time of a DynAttributesMod ("dstatus_blind_immune_time" ...).
const char* immunityXmlName(int status);

/// value + delta with the int16 wrap-around of a stored attribute field.
short addShort(short value, int delta);

/// Script key of a status timer ("blind_time") or immunity timer ("blind_immune_time").
std::string statusTimerKey(int status);
std::string immunityTimerKey(int status);

#endif
