#ifndef VELMORA_DAMAGE_H
#define VELMORA_DAMAGE_H

#include <bitset>
#include <string>

class CharConv;

/// Elements of a hit, in the one order every per-element array uses.
enum DamageType
{
    DAMAGE_PHYSICAL = 0,
    DAMAGE_AIR = 1,
    DAMAGE_ICE = 2,
    DAMAGE_FIRE = 3,
};
constexpr int NR_DAMAGE_TYPES = 4;

/// Status effects, in the order of status powers, status timers and immunities.
enum StatusEffect
{
    STATUS_BLIND = 0,
    STATUS_POISONED = 1,
    STATUS_BERSERK = 2,
    STATUS_CONFUSED = 3,
    STATUS_MUTE = 4,
    STATUS_PARALYZED = 5,
    STATUS_FROZEN = 6,
    STATUS_BURNING = 7,
};
constexpr int NR_STATUS_EFFECTS = 8;

/// The status names used by scripts and files ("blind" ... "burning"); "" outside 0..7.
const char* statusEffectName(int index);
/// The status whose name followed by suffix is key ("blind_time" with "_time"); -1 for none.
int findStatusKey(const std::string& key, const char* suffix = "");
/// The element whose entry in keys (one per element, in element order) is key; -1 for none.
int findElementKey(const char* const* keys, const std::string& key);

/// Colour tag of plain tooltip text: a highlighted line ends with it.
constexpr const char* TOOLTIP_BASE_COLOUR = "[colour='FF2F2F2F']";

/// The bits of an item's magic-modifier set.
typedef std::bitset<32> ModifierBits;

/// Everything one hit carries from the attacker to the target.
class Damage
{
public:
    enum Flags
    {
        UNBLOCKABLE = 0x1,
        IGNORE_ARMOR = 0x2,
        NOVISUALIZE = 0x4,
        VISUALIZE_SMALL = 0x8,
    };

    /// What getDamageString shows.
    enum TextMode
    {
        TEXT_DAMAGE = 0,  ///< element damage, multipliers of damaging elements, status powers
        TEXT_ABILITY = 1, ///< adds attack, power and critical chance
        TEXT_ITEM = 2,    ///< as TEXT_ABILITY, also the multipliers of elements without damage
    };

    Damage();
    Damage(const Damage&) = default;
    Damage& operator=(const Damage&) = default;
    /// Scripts may point at a damage record: it leaves the script context when it dies.
    ~Damage();

    /// All damages 0, multipliers 1, fraction 9999, race "norace", everything else 0.
    void init();

    /// Damages, multipliers, attack, power, critical chance, status powers,
    /// flags and race. Attacker, attacker fraction and taunt are not part of it.
    void toString(CharConv* cv) const;
    /// Leaves attacker, attacker fraction and taunt as they were; false when the stream failed.
    bool fromString(CharConv* cv);

    /// Folds each multiplier into min and max damage and sets it to 1.
    void normalize();

    float getSumMinDamage() const;
    float getSumMaxDamage() const;

    /// Translated names; "" for an index out of range.
    static std::string getDamageTypeName(int type);
    static std::string getResistanceName(int type);
    static std::string getStatusName(int status);

    /// Script access by key over the Lua state: pushes one value and returns 1, or 0 for an unknown key.
    int getValue(const std::string& key) const;
    /// Takes the value on top of the Lua stack; false (stack untouched) for an unknown key.
    bool setValue(const std::string& key);

    /// Tooltip text of the damage, lines separated by "\n". A line whose
    /// modifier bit is set in mods starts with highlight and ends with the base colour.
    std::string getDamageString(int mode = TEXT_DAMAGE, const std::string& highlight = TOOLTIP_BASE_COLOUR,
                                const ModifierBits* mods = nullptr) const;

    bool operator==(const Damage& other) const;
    bool operator!=(const Damage& other) const { return !(*this == other); }

    float m_minDamage[NR_DAMAGE_TYPES];
    float m_maxDamage[NR_DAMAGE_TYPES];
    float m_multiplier[NR_DAMAGE_TYPES];
    float m_attack;
    float m_power;
    int m_attacker;
    short m_attackerFraction;
    /// Share of critical hits, 0.1 is 10 percent.
    float m_critChance;
    short m_statusPower[NR_STATUS_EFFECTS];
    short m_taunt;
    /// The race that takes extra damage; "norace" for none.
    std::string m_extraDamageRace;
    short m_specialFlags;
};

#endif
