#ifndef VELMORA_ACTION_H
#define VELMORA_ACTION_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CharConv;
class TiXmlElement;

/// A piece of built-in code the ability data names, with its index in the game's table of
/// that part (-1: the game has no code of that name).
struct CppCode
{
    std::string m_name;
    int m_index = -1;
};

/// The effects of one part of an ability: built-in kinds by name and one piece of Lua code.
struct AbilityImplementation
{
    std::list<CppCode> m_cppImplementation;
    /// Code reference of the scripting facade; -2 none.
    int m_luaImplementation = -2;
};

/// One entry of the ability table, keyed by the ability type name.
class AbilityInfo
{
public:
    enum TargetType
    {
        NONE = 0,
        MELEE = 1,
        RANGED = 2,
        PASSIVE = 4,
        SELF = 8,
        PARTY = 16,
        PARTY_ALL = 32,
        CIRCLE = 64,
    };

    enum Flags
    {
        MUTE_AFFECTED = 0x1,
    };

    enum ProjectileFlags
    {
        EXPLODES = 0x1,
        MULTI_EXPLODES = 0x2,
        PIERCING = 0x4,
        BOUNCING = 0x8,
        PROB_BOUNCING = 0x10,
    };

    AbilityInfo() = default;
    AbilityInfo(const AbilityInfo&) = delete;
    AbilityInfo& operator=(const AbilityInfo&) = delete;
    /// Releases the four Lua code references.
    ~AbilityInfo();

    /// The value of a target type name of the ability files; -1 for an unknown name.
    static int targetTypeByName(const std::string& name);

    /// Ability timer (1 to 9) started by the ability; 0 none.
    int m_timerNr = 0;
    /// Duration of the action in ms.
    float m_time = 0;
    float m_timerValue = 0;
    /// Performed instead when the ability cannot be used.
    std::string m_baseAbility = "noaction";
    /// Share of the action's time at which the effect takes place.
    float m_criticalPercent = 0;
    int m_targetType = NONE;
    unsigned char m_flags = 0;
    std::string m_name;
    std::string m_description;
    float m_radius = 0;
    std::string m_projectileType;
    float m_projectileSpeed = 0;
    unsigned char m_projectileFlags = 0;
    int m_projectileCounter = 0;
    float m_projectileRadius = 0;
    AbilityImplementation m_effect;
    AbilityImplementation m_damage;
    AbilityImplementation m_baseModImplementation;
    AbilityImplementation m_dynModImplementation;
};

/// A creature's current action; also home of the ability table.
class Action
{
public:
    explicit Action(const std::string& type = "noaction") : m_type(type) {}

    /// Type, time, weapon kind (8 bits) and elapsed time; the goal is not part of it.
    void toString(CharConv* cv) const;
    bool fromString(CharConv* cv);

    /// Whether a type is the given name, the length compared first: the creatures compare their
    /// action and command types with names several times a frame.
    template <size_t N> static bool isType(const std::string& type, const char (&name)[N])
    {
        return type.size() == N - 1 && std::char_traits<char>::compare(type.data(), name, N - 1) == 0;
    }

    /// The table entry of a type, or null.
    static AbilityInfo* getActionInfo(const std::string& type);
    /// The name itself when it is in the table, else "noaction".
    static std::string getActionType(const std::string& name);
    /// Translated display name and description; "" with a Warning for an unknown type.
    static std::string getName(const std::string& type);
    static std::string getDescription(const std::string& type);

    /// Loads one ability file; false (Debug line) when it cannot be read.
    static bool loadAbilityData(const std::string& file);
    /// Reads one "Ability" element into the table; a type already there is kept.
    static void loadAbility(TiXmlElement* element);
    /// The parts of an ability whose built-in code the game names.
    enum CodePart
    {
        EFFECT_CODE,
        DAMAGE_CODE,
        BASE_MOD_CODE,
        DYN_MOD_CODE,
        NR_CODE_PARTS,
    };
    /// Installs the names of the game's built-in code of a part, in the order of its table: the
    /// names the ability data gives are resolved to these indices as it loads (a part without
    /// installed names keeps index -1 and gets no Warning). Returns true.
    static bool setCodeNames(CodePart part, const std::vector<std::string>& names);
    /// The name with its index among the part's names (-1 when the part has no code of that name).
    static CppCode findCode(CodePart part, const std::string& name);
    /// Reads the "CppImplementation" and "LuaImplementation" children of the element; always true.
    /// Names of a part with installed names are resolved; one without code gets a Warning naming the
    /// file, once per file.
    static bool loadEffectImplementation(TiXmlElement* element, AbilityImplementation& implementation,
                                         CodePart part = NR_CODE_PARTS);
    /// Releases the Lua code of every entry and empties the table.
    static void clearAbilityData();

    static const std::map<std::string, std::unique_ptr<AbilityInfo>>& getAbilityTable() { return s_abilityInfo; }

    std::string m_type;
    float m_elapsedTime = 0;
    float m_time = 0;
    /// 0 none, 1 one-handed, 2 two-handed.
    int m_weaponKind = 0;
    float m_goalX = 0;
    float m_goalY = 0;
    int m_goalObjectId = 0;

private:
    static std::string translateInfoText(const std::string& type, std::string AbilityInfo::*text);

    static std::map<std::string, std::unique_ptr<AbilityInfo>> s_abilityInfo;
    /// The file loadAbilityData reads, for the Warnings.
    static std::string s_loadingFile;
};

#endif
