/*
 * Keeps the game's ability table, filled from XML ability files, and the serialization of a
 * creature's current action. loadAbilityData hands each file's "Ability" elements to loadAbility,
 * which creates the owned entry in s_abilityInfo, records a raw pointer in s_abilityIndex and
 * reads its children; loadEffectImplementation resolves built-in code names against the lists
 * setCodeNames installed. Lookups such as getActionInfo, getName and getDescription then read the
 * table through the hashed index. setCodeNames must run before the files load, because names are
 * resolved only as they are read.
 */
#include "action.h"

#include "charconv.h"
#include "elementattributes.h"
#include "eventsystem.h"
#include "gettext.h"
#include "logger.h"
#include "xmlutil.h"

#include <algorithm>
#include <set>
#include <tinyxml.h>
#include <unordered_map>

// Owns the entries; s_abilityIndex and s_noActionInfo point into these objects, so they must be
// emptied together with this map, as clearAbilityData does.
std::map<std::string, std::unique_ptr<AbilityInfo>> Action::s_abilityInfo;

namespace
{
// Searched linearly by targetTypeByName; the values are the bits of AbilityInfo::TargetType.
const std::pair<const char*, int> s_targetTypes[] = {
    {"none", AbilityInfo::NONE},           {"melee", AbilityInfo::MELEE},    {"ranged", AbilityInfo::RANGED},
    {"self", AbilityInfo::SELF},           {"circle", AbilityInfo::CIRCLE},  {"party", AbilityInfo::PARTY},
    {"party_all", AbilityInfo::PARTY_ALL}, {"passive", AbilityInfo::PASSIVE}};

// Each name sets one bit of m_projectileFlags; a "Flag" whose name is not listed here sets
// nothing.
const std::pair<const char*, int> s_projectileFlags[] = {{"explodes", AbilityInfo::EXPLODES},
                                                         {"multi_explodes", AbilityInfo::MULTI_EXPLODES},
                                                         {"piercing", AbilityInfo::PIERCING},
                                                         {"bouncing", AbilityInfo::BOUNCING},
                                                         {"prob_bouncing", AbilityInfo::PROB_BOUNCING}};

/// Shortest action time: the action's progress is elapsed / time.
constexpr float MIN_ACTION_TIME = 1.0f;

/// The entries of the ability table by type, hashed: the actions look their entry up on every use.
std::unordered_map<std::string, AbilityInfo*> s_abilityIndex;
/// The entry of "noaction", what an idle creature looks up in every frame; null when not loaded.
AbilityInfo* s_noActionInfo = nullptr;
} // namespace

AbilityInfo::~AbilityInfo()
{
    EventSystem::clearCodeReference(m_effect.m_luaImplementation);
    EventSystem::clearCodeReference(m_damage.m_luaImplementation);
    EventSystem::clearCodeReference(m_baseModImplementation.m_luaImplementation);
    EventSystem::clearCodeReference(m_dynModImplementation.m_luaImplementation);
}

// The comparison is case-sensitive: "circle" gives 64, "Circle" gives -1.
int AbilityInfo::targetTypeByName(const std::string& name)
{
    for (const auto& t : s_targetTypes)
    {
        if (name == t.first)
            return t.second;
    }
    return -1;
}

// The write order (string, float, char, float) must match the read order in fromString; the weapon
// kind is narrowed to one char.
void Action::toString(CharConv* cv) const
{
    cv->writeString(m_type);
    cv->writeFloat(m_time);
    cv->writeChar(static_cast<char>(m_weaponKind));
    cv->writeFloat(m_elapsedTime);
}

// Everything is read into locals first, so a failed read leaves the action unchanged.
bool Action::fromString(CharConv* cv)
{
    std::string type;
    float time = 0;
    char weaponKind = 0;
    float elapsed = 0;
    cv->readString(type);
    cv->readFloat(time);
    cv->readChar(weaponKind);
    cv->readFloat(elapsed);
    if (cv->failed())
        return false;
    m_type = type;
    m_time = time;
    m_weaponKind = static_cast<signed char>(weaponKind);
    m_elapsedTime = elapsed;
    return true;
}

// "noaction" is served from the cached pointer without hashing; both paths give null until the
// type is loaded.
AbilityInfo* Action::getActionInfo(const std::string& type)
{
    if (isType(type, "noaction"))
        return s_noActionInfo;
    auto it = s_abilityIndex.find(type);
    return it != s_abilityIndex.end() ? it->second : nullptr;
}

// For example, "fireball" gives "fireball" once loaded and "noaction" before.
std::string Action::getActionType(const std::string& name)
{
    return getActionInfo(name) != nullptr ? name : "noaction";
}

std::string Action::getName(const std::string& type)
{
    return translateInfoText(type, &AbilityInfo::m_name);
}

std::string Action::getDescription(const std::string& type)
{
    return translateInfoText(type, &AbilityInfo::m_description);
}

// The member pointer picks which string of the entry is translated, so both public getters share
// the lookup and the Warning.
std::string Action::translateInfoText(const std::string& type, std::string AbilityInfo::*text)
{
    AbilityInfo* info = getActionInfo(type);
    if (info == nullptr)
    {
        LOG_WARNING("unknown action: %s", type.c_str());
        return "";
    }
    return Gettext::translate(info->*text, "velmora");
}

namespace
{
/// The names of the game's built-in code, by part; none installed for a part its library lacks.
std::vector<std::string>& codeNames(Action::CodePart part)
{
    // One name list per part, indexed by the part, so part must be below NR_CODE_PARTS.
    static std::vector<std::string> names[Action::NR_CODE_PARTS];
    return names[part];
}

bool& codeNamesInstalled(Action::CodePart part)
{
    // Tells an installed empty list apart from a part that never had names installed; only
    // installed parts are resolved and warned about.
    static bool installed[Action::NR_CODE_PARTS] = {};
    return installed[part];
}

/// The names without code already named in a Warning for the file being loaded.
std::set<std::string>& warnedNames()
{
    static std::set<std::string> names;
    return names;
}
} // namespace

std::string Action::s_loadingFile;

// Replaces any earlier list; entries already loaded keep the indices they resolved at load time.
bool Action::setCodeNames(CodePart part, const std::vector<std::string>& names)
{
    codeNames(part) = names;
    codeNamesInstalled(part) = true;
    return true;
}

CppCode Action::findCode(CodePart part, const std::string& name)
{
    const std::vector<std::string>& names = codeNames(part);
    auto it = std::find(names.begin(), names.end(), name);
    // The index is the position in the installed list: with {"heal","burn"}, "burn" gives 1 and
    // "freeze" gives -1; for duplicate names the first one wins.
    return CppCode{name, it != names.end() ? static_cast<int>(it - names.begin()) : -1};
}

bool Action::loadAbilityData(const std::string& file)
{
    TiXmlDocument doc(file.c_str());
    if (!doc.LoadFile())
    {
        LOG_DEBUG("Failed to load file %s", file.c_str());
        return false;
    }
    // The file name is kept only while this file loads, and the warned set is emptied so each file
    // reports its own unknown names.
    s_loadingFile = file;
    warnedNames().clear();
    XMLUtil::findElements(&doc, "Ability", &Action::loadAbility);
    s_loadingFile.clear();
    return true;
}

void Action::loadAbility(TiXmlElement* element)
{
    ElementAttributes a;
    a.parse(element);
    std::string type;
    a.getString("type", type, "");
    // The first definition of a type wins; later ones are skipped with a Warning, not merged.
    if (s_abilityInfo.count(type) != 0)
    {
        LOG_WARNING("Ability info for %s already exists", type.c_str());
        return;
    }
    // The entry lives on the heap, so the pointer stored in the index stays valid when the map
    // grows.
    std::unique_ptr<AbilityInfo>& slot = s_abilityInfo[type];
    slot = std::make_unique<AbilityInfo>();
    s_abilityIndex[type] = slot.get();
    if (isType(type, "noaction"))
        s_noActionInfo = slot.get();
    AbilityInfo& info = *slot;
    info.m_projectileType.clear();

    a.getString("name", info.m_name, "");
    a.getString("description", info.m_description, "");
    a.getString("base_ability", info.m_baseAbility, "noaction");
    a.getFloat("time", info.m_time, 1);
    a.getInt("timer_nr", info.m_timerNr, 0);
    a.getFloat("timer_value", info.m_timerValue, 0);
    a.getFloat("critical_percent", info.m_criticalPercent, 0);
    a.getFloat("radius", info.m_radius, 0);
    std::string targetType;
    a.getString("target_type", targetType, "none");

    // On an unknown name an Error is logged and m_targetType keeps its default NONE.
    int target = AbilityInfo::targetTypeByName(targetType);
    if (target < 0)
        LOG_ERROR("invalid target type for ability %s", type.c_str());
    else
        info.m_targetType = target;

    // The negated test also catches NaN: a time of 0.5 or NaN becomes 1.
    if (!(info.m_time >= MIN_ACTION_TIME))
    {
        LOG_WARNING("invalid time for ability %s, using %g", type.c_str(), static_cast<double>(MIN_ACTION_TIME));
        info.m_time = MIN_ACTION_TIME;
    }

    // "mute_affected" is the only Flag name that sets a bit; other names are ignored.
    info.m_flags = 0;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& name = child->ValueStr();
        a.parse(child);
        if (name == "Flag")
        {
            std::string flag;
            a.getString("name", flag, "");
            if (flag == "mute_affected")
                info.m_flags |= AbilityInfo::MUTE_AFFECTED;
        }
        else if (name == "Effect")
            loadEffectImplementation(child, info.m_effect, EFFECT_CODE);
        else if (name == "Damage")
            loadEffectImplementation(child, info.m_damage, DAMAGE_CODE);
        else if (name == "BaseAttributesMod")
            loadEffectImplementation(child, info.m_baseModImplementation, BASE_MOD_CODE);
        else if (name == "DynAttributesMod")
            loadEffectImplementation(child, info.m_dynModImplementation, DYN_MOD_CODE);
        else if (name == "Projectile")
        {
            a.getString("type", info.m_projectileType, "");
            a.getInt("counter", info.m_projectileCounter, 0);
            a.getFloat("speed", info.m_projectileSpeed, 0);
            a.getFloat("radius", info.m_projectileRadius, 0);
            // The flags are reset for each Projectile element, so a second Projectile element
            // replaces the first one's flags.
            info.m_projectileFlags = 0;
            for (TiXmlElement* f = child->FirstChildElement("Flag"); f != nullptr; f = f->NextSiblingElement("Flag"))
            {
                const char* flag = f->Attribute("name");
                for (const auto& p : s_projectileFlags)
                {
                    if (flag != nullptr && std::string(flag) == p.first)
                        info.m_projectileFlags |= p.second;
                }
            }
        }
        else
            LOG_DEBUG("unexpected element of <Ability>: %s", name.c_str());
    }
}

// With the default part NR_CODE_PARTS, names are stored unresolved with index -1 and no Warning is
// given.
bool Action::loadEffectImplementation(TiXmlElement* element, AbilityImplementation& implementation, CodePart part)
{
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        if (child->ValueStr() == "CppImplementation")
        {
            const char* type = child->Attribute("type");
            // A missing "type" attribute gives an empty name.
            CppCode code{type != nullptr ? type : "", -1};
            if (part != NR_CODE_PARTS && codeNamesInstalled(part))
            {
                code = findCode(part, code.m_name);
                // The key is the part number followed by the name, such as "1burn" for "burn" in
                // DAMAGE_CODE; insert reports a new key only once, so each name warns once per
                // part and file.
                if (code.m_index < 0 && warnedNames().insert(std::to_string(part) + code.m_name).second)
                    LOG_WARNING("%s: no built-in code is named \"%s\"",
                                s_loadingFile.empty() ? "ability data" : s_loadingFile.c_str(), code.m_name.c_str());
            }
            // Unresolved names are still appended with index -1, in document order.
            implementation.m_cppImplementation.push_back(code);
        }
        else if (child->ValueStr() == "LuaImplementation")
        {
            // Only text that is the element's first child counts; a LuaImplementation without it
            // leaves the previous reference in place.
            const TiXmlText* text = child->FirstChild() != nullptr ? child->FirstChild()->ToText() : nullptr;
            if (text != nullptr)
            {
                // A second piece of code replaces the first; its reference is released.
                EventSystem::clearCodeReference(implementation.m_luaImplementation);
                implementation.m_luaImplementation = EventSystem::createCodeReference(text->ValueStr());
            }
        }
    }
    return true;
}

void Action::clearAbilityData()
{
    // The index and the cached pointer are dropped before the entries they point to are destroyed;
    // destroying each entry releases its Lua references through ~AbilityInfo.
    s_abilityIndex.clear();
    s_noActionInfo = nullptr;
    s_abilityInfo.clear();
}
