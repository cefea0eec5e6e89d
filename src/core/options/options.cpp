/*
 * Keeps the player's settings in one Options object and moves them between memory, an XML file and
 * Lua. The constructor registers the Lua functions getOption and setOption and binds the first set
 * of default keys. readFromFile parses the file with TinyXML and hands each child of the root
 * element to readElement, while writeToFile rebuilds the whole document from the current values.
 * Volumes and the language are not stored here: they are read and written through ClientServices
 * and Gettext, so a change takes effect at once. Scripts reach the same values through getLuaValue
 * and setLuaValue, which handle a few fixed names and send every other valid name to the debug
 * options.
 */
#include "options.h"

#include "clientservices.h"
#include "elementattributes.h"
#include "eventsystem.h"
#include "gettext.h"
#include "logger.h"
#include "regularfile.h"
#include "safefile.h"

#include <lua.hpp>
#include <tinyxml.h>
#include <unistd.h>

#include <charconv>
#include <cmath>

namespace
{
// OIS key codes.
const int RESERVED_KEYS[] = {1, 42, 15, 28, 14, 200, 208, 203, 205, 58, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Pairs of key code and target. setDefaultShortkeys applies them on every instance, and
// setToDefault adds SECOND_DEFAULT_KEYS on top, so a freshly constructed instance holds only this
// first set.
const std::pair<int, int> FIRST_DEFAULT_KEYS[] = {
    {1, 19}, {28, 6}, {15, 22}, {68, 21}, {2, 30}, {3, 31},  {4, 32},
    {5, 33}, {6, 34}, {7, 35},  {8, 36},  {9, 37}, {10, 38}, {11, 39},
};

const std::pair<int, int> SECOND_DEFAULT_KEYS[] = {
    {23, 1}, {46, 2}, {20, 3}, {25, 4}, {50, 8}, {48, 5}, {16, 7}, {17, 20}, {56, 9},
};

// Indexed by difficulty minus one, so difficulty 1 names the first entry and 4 the last;
// getLuaValue and setLuaValue convert through this table.
const char* const DIFFICULTY_NAMES[] = {"easy", "normal", "hard", "insane"};

// printf's "%g", but independent of the C locale.
std::string formatFloat(float value)
{
    // General format with six significant digits: 0.75f gives "0.75", 1.0f gives "1" and
    // 1234567.0f gives "1.23457e+06". The saved file always uses a decimal point, whatever the
    // locale, and 32 bytes hold the longest such text.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// TinyXML owns an element once it is linked, so nothing here deletes it; the element is returned
// so the caller can set its attributes.
TiXmlElement* addElement(TiXmlNode* parent, const char* name)
{
    TiXmlElement* element = new TiXmlElement(name);
    parent->LinkEndChild(element);
    return element;
}
} // namespace

Options& Options::getInstance()
{
    // Built on the first call, which also runs the constructor's Lua registrations.
    static Options instance;
    return instance;
}

Options::Options()
{
    // If a Lua state already exists, these become Lua globals at once; otherwise EventSystem::init
    // binds them when it creates the state.
    EventSystem::registerFunction("getOption", &EventSystem::getOption);
    EventSystem::registerFunction("setOption", &EventSystem::setOption);
    // Only the first key set is bound here, not SECOND_DEFAULT_KEYS; the volumes go straight to
    // ClientServices.
    setDefaultShortkeys();
    setMusicVolume(1.0f);
    setSoundVolume(1.0f);
}

// Writes the first default bindings over the existing map without clearing it, so other bindings
// survive. It also resets text speed, difficulty, m_ehlColor, the console flag, shadow mode and
// the default savegame.
void Options::setDefaultShortkeys()
{
    // The map is written directly instead of through setShortkey, so reserved keys such as code 1
    // still get their default bindings.
    for (const auto& binding : FIRST_DEFAULT_KEYS)
        m_shortkeys[binding.first] = binding.second;
    m_reservedKeys.insert(std::begin(RESERVED_KEYS), std::end(RESERVED_KEYS));
    m_textSpeed = 1.0f;
    m_difficulty = 2;
    m_ehlColor = "red";
    m_showConsoleWindow = true;
    m_shadowMode = 0;
    m_defaultSavegame.clear();
}

// Adds the nine bindings of the second set, whose key codes and targets do not overlap the first
// set, and also resets the network values, which setDefaultShortkeys leaves alone.
void Options::setToDefault()
{
    setDefaultShortkeys();
    for (const auto& binding : SECOND_DEFAULT_KEYS)
        m_shortkeys[binding.first] = binding.second;
    setSoundVolume(1.0f);
    setMusicVolume(1.0f);
    m_maxPlayers = 8;
    m_port = 5331;
    m_serverHost = "127.0.0.1";
}

// Frees the target from every other key first and then binds it, so a target ends up with exactly
// one key; whatever target the key had before is overwritten. Example: with {20→3},
// setShortkey(21, 3) leaves {21→3}.
bool Options::setShortkey(int key, int target)
{
    if (isKeyReserved(key))
        return false;
    for (auto it = m_shortkeys.begin(); it != m_shortkeys.end();)
    {
        if (it->second == target)
            it = m_shortkeys.erase(it);
        else
            ++it;
    }
    m_shortkeys[key] = target;
    return true;
}

int Options::getShortkeyTarget(int key) const
{
    auto it = m_shortkeys.find(key);
    // 0 stands for an unbound key.
    return it != m_shortkeys.end() ? it->second : 0;
}

int Options::getKeyForTarget(int target) const
{
    // std::map iterates in ascending key order, so the first match is the lowest key bound to the
    // target.
    for (const auto& binding : m_shortkeys)
    {
        if (binding.second == target)
            return binding.first;
    }
    return 0;
}

void Options::setLocale(const std::string& locale)
{
    // "#default#" follows the system's language, also after another one was chosen.
    Gettext::setLocale(locale == "#default#" ? nullptr : locale.c_str());
}

std::string Options::getLocale() const
{
    const std::string& locale = Gettext::getLocale();
    // Reports "#default#" whenever Gettext follows the system, so writeToFile stores that choice
    // rather than the language it resolved to.
    return locale.empty() || Gettext::followsSystem() ? "#default#" : locale;
}

void Options::setMusicVolume(float volume)
{
    ClientServices::get().setMusicVolume(volume);
}

float Options::getMusicVolume() const
{
    return ClientServices::get().getMusicVolume();
}

void Options::setSoundVolume(float volume)
{
    ClientServices::get().setSoundVolume(volume);
}

float Options::getSoundVolume() const
{
    return ClientServices::get().getSoundVolume();
}

bool Options::setDifficulty(int difficulty)
{
    // Out-of-range values are logged and m_difficulty keeps its value.
    if (difficulty < 1 || difficulty > 4)
    {
        LOG_WARNING("difficulty %i ignored: it must lie in 1 to 4", difficulty);
        return false;
    }
    m_difficulty = difficulty;
    return true;
}

std::string Options::getDebugOption(const std::string& name, const std::string& def) const
{
    auto it = m_debugOptions.find(name);
    return it != m_debugOptions.end() ? it->second : def;
}

namespace
{
// Accepts an ASCII subset of XML names: the first character must be a letter or underscore, and
// later ones may also be digits, '.' or '-'. "log.level-2" passes, while "2x", "a b", "a:b" and
// the empty name fail.
bool isXmlName(const std::string& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        char c = name[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

// The four names that getLuaValue and setLuaValue handle themselves instead of treating them as
// debug options.
bool isNamedLuaKey(const std::string& name)
{
    return name == "server_host" || name == "port" || name == "difficulty" || name == "text_speed";
}
} // namespace

// The name check lets writeToFile use every debug name as an attribute of the Debug element.
bool Options::setDebugOption(const std::string& name, const std::string& value)
{
    if (!isXmlName(name))
    {
        LOG_WARNING("debug option name refused: %s", name.c_str());
        return false;
    }
    m_debugOptions[name] = value;
    return true;
}

const std::vector<std::string>& Options::getVideoModes(const std::string& renderSystem) const
{
    // Returning a static empty vector keeps the reference valid for an unknown render system.
    static const std::vector<std::string> none;
    auto it = m_videoModes.find(renderSystem);
    return it != m_videoModes.end() ? it->second : none;
}

void Options::setVideoModes(const std::string& renderSystem, const std::vector<std::string>& modes)
{
    m_videoModes[renderSystem] = modes;
}

bool Options::isSaveFileName(const std::string& file)
{
    // Any "..", even one inside a name such as "a..b", is refused, as is any path with a directory
    // part.
    return !file.empty() && file.find('/') == std::string::npos && file.find("..") == std::string::npos;
}

// Each failure before the elements are read falls back to setToDefault and returns false. Once the
// root element checks out, every child is applied in file order and the result is true, even if
// readElement refused some of the values.
bool Options::readFromFile(const std::string& path)
{
    // Before the first game the file is not written yet: that is no fault.
    if (access(path.c_str(), F_OK) != 0)
    {
        LOG_INFO("no %s yet: the default settings", path.c_str());
        setToDefault();
        return false;
    }
    // A FIFO or device under the name would never answer.
    std::string content;
    std::string error;
    TiXmlDocument doc;
    if (!RegularFile::read(path, content, error))
    {
        LOG_WARNING("could not read %s: %s", path.c_str(), error.c_str());
        setToDefault();
        return false;
    }
    doc.Parse(content.c_str());
    if (doc.Error())
    {
        LOG_WARNING("could not read %s: %s", path.c_str(), doc.ErrorDesc());
        setToDefault();
        return false;
    }
    const TiXmlElement* root = doc.RootElement();
    // The root element must be named exactly "Options"; an empty document has no root element at
    // all.
    if (root == nullptr || root->ValueStr() != "Options")
    {
        LOG_WARNING("%s has no element Options at its root", path.c_str());
        setToDefault();
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
        readElement(element);
    return true;
}

// One ElementAttributes object is reused: it is parsed for the element and parsed again for each
// Shortkey child.
void Options::readElement(const TiXmlElement* element)
{
    // Every default is the current value: what the file leaves out stays as it is.
    ElementAttributes attr;
    attr.parse(element);
    const std::string& name = element->ValueStr();
    if (name == "Shortkeys")
    {
        for (const TiXmlElement* key = element->FirstChildElement("Shortkey"); key != nullptr;
             key = key->NextSiblingElement("Shortkey"))
        {
            // Reparsing for each child means the attributes of the Shortkeys element itself are
            // never read.
            attr.parse(key);
            int code = 0;
            int target = 0;
            attr.getInt("key", code, 0);
            attr.getInt("target", target, 0);
            // A missing attribute reads as 0 and drops the entry. Bindings are laid over the
            // current ones, and a reserved key is dropped without a log because setShortkey's
            // result is not checked.
            if (code != 0 && target != 0)
                setShortkey(code, target);
        }
    }
    else if (name == "Music" || name == "Sound")
    {
        bool music = name == "Music";
        float volume = 0.0f;
        // The current volume is the default, so a missing attribute just sets that volume again.
        attr.getFloat("volume", volume, music ? getMusicVolume() : getSoundVolume());
        if (music)
            setMusicVolume(volume);
        else
            setSoundVolume(volume);
    }
    else if (name == "Language")
    {
        std::string locale;
        // A missing locale becomes the empty string, which is passed on to Gettext like any other
        // value.
        attr.getString("locale", locale, "");
        setLocale(locale);
    }
    else if (name == "Gameplay")
    {
        int difficulty = 0;
        attr.getInt("difficulty", difficulty, m_difficulty);
        // Out-of-range values are logged by setDifficulty and the old difficulty stays.
        setDifficulty(difficulty);
        attr.getFloat("text_speed", m_textSpeed, m_textSpeed);
        int console = 0;
        attr.getInt("showConsoleWindow", console, m_showConsoleWindow ? 1 : 0);
        m_showConsoleWindow = console != 0;
    }
    else if (name == "Network")
    {
        attr.getString("host", m_serverHost, m_serverHost);
        attr.getInt("port", m_port, m_port);
        attr.getInt("max_players", m_maxPlayers, m_maxPlayers);
    }
    else if (name == "Graphic")
    {
        attr.getString("ehl_color", m_ehlColor, m_ehlColor);
        int grab = 0;
        attr.getInt("grabMouseWhenWindowed", grab, m_grabMouseWhenWindowed ? 1 : 0);
        m_grabMouseWhenWindowed = grab != 0;
        int shadow = 0;
        // The default of 0 lies outside 1 to 4, so a missing attribute, 0 or any other value keeps
        // m_shadowMode as it is.
        attr.getInt("shadowMode", shadow, 0);
        if (shadow >= 1 && shadow <= 4)
            m_shadowMode = shadow;
    }
    else if (name == "Debug")
    {
        // Every attribute is copied unchecked, adding or replacing entries; debug options the file
        // does not name are kept.
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            m_debugOptions[a->Name()] = a->Value();
    }
    else if (name == "Savegame")
    {
        std::string file;
        attr.getString("file", file, m_defaultSavegame);
        // An empty name clears the default savegame; any other value must be a bare file name.
        if (file.empty() || isSaveFileName(file))
            m_defaultSavegame = file;
        else
            LOG_WARNING("savegame file name ignored, it must be a file of the save folder: %s", file.c_str());
    }
    else
    {
        LOG_WARNING("unexpected element in options.xml: %s", name.c_str());
    }
}

// Builds the complete document from the current values each time, so an element that only the old
// file held is not written again.
bool Options::writeToFile(const std::string& path) const
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = addElement(&doc, "Options");

    TiXmlElement* shortkeys = addElement(root, "Shortkeys");
    for (const auto& binding : m_shortkeys)
    {
        TiXmlElement* key = addElement(shortkeys, "Shortkey");
        key->SetAttribute("key", binding.first);
        key->SetAttribute("target", binding.second);
    }

    TiXmlElement* gameplay = addElement(root, "Gameplay");
    gameplay->SetAttribute("difficulty", m_difficulty);
    // formatFloat keeps the number format independent of the C locale, so a decimal comma never
    // reaches the file.
    gameplay->SetAttribute("text_speed", formatFloat(m_textSpeed));
    gameplay->SetAttribute("showConsoleWindow", m_showConsoleWindow ? 1 : 0);

    addElement(root, "Music")->SetAttribute("volume", formatFloat(getMusicVolume()));
    addElement(root, "Sound")->SetAttribute("volume", formatFloat(getSoundVolume()));

    TiXmlElement* graphic = addElement(root, "Graphic");
    graphic->SetAttribute("ehl_color", m_ehlColor);
    graphic->SetAttribute("grabMouseWhenWindowed", m_grabMouseWhenWindowed ? 1 : 0);
    graphic->SetAttribute("display_mode", m_displayMode);
    graphic->SetAttribute("shadowMode", m_shadowMode);

    addElement(root, "Language")->SetAttribute("locale", getLocale());

    TiXmlElement* network = addElement(root, "Network");
    network->SetAttribute("host", m_serverHost);
    network->SetAttribute("port", m_port);
    network->SetAttribute("max_players", m_maxPlayers);

    addElement(root, "Savegame")->SetAttribute("file", m_defaultSavegame);

    // The Debug element is written only when there is at least one debug option.
    if (!m_debugOptions.empty())
    {
        TiXmlElement* debug = addElement(root, "Debug");
        for (const auto& option : m_debugOptions)
            debug->SetAttribute(option.first, option.second);
    }

    // TiXmlPrinter turns the document into one string, which SafeFile::write then stores.
    TiXmlPrinter printer;
    doc.Accept(&printer);
    if (!SafeFile::write(path, printer.Str()))
    {
        LOG_ERROR("could not write the options file %s", path.c_str());
        return false;
    }
    return true;
}

int Options::getLuaValue(const std::string& name) const
{
    // Uses the global Lua state and pushes nothing when there is none.
    return getLuaValue(EventSystem::getLuaState(), name);
}

// Returns how many values were pushed: 1 on success, and 0 for no state, an unknown name or a
// difficulty outside 1 to 4, which would otherwise index past DIFFICULTY_NAMES.
int Options::getLuaValue(lua_State* L, const std::string& name) const
{
    if (L == nullptr)
        return 0;
    if (name == "server_host")
        lua_pushstring(L, m_serverHost.c_str());
    else if (name == "port")
        lua_pushnumber(L, m_port);
    else if (name == "difficulty")
    {
        if (m_difficulty < 1 || m_difficulty > 4)
            return 0;
        lua_pushstring(L, DIFFICULTY_NAMES[m_difficulty - 1]);
    }
    else if (name == "text_speed")
        lua_pushnumber(L, m_textSpeed);
    else
    {
        auto it = m_debugOptions.find(name);
        if (it == m_debugOptions.end())
            return 0;
        lua_pushstring(L, it->second.c_str());
    }
    return 1;
}

bool Options::setLuaValue(const std::string& name)
{
    return setLuaValue(EventSystem::getLuaState(), name);
}

bool Options::setLuaValue(lua_State* L, const std::string& name)
{
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    // text holds for strings and numbers, and number also holds for numeric strings such as "42",
    // so a port may also arrive as text.
    bool text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER;
    bool number = lua_isnumber(L, -1) != 0;
    bool taken = false;
    if (name == "server_host")
    {
        if (text)
            m_serverHost = lua_tostring(L, -1);
        taken = text;
    }
    else if (name == "port")
    {
        // Truncates toward zero and refuses what does not fit an int: 5331.9 gives 5331, -0.5
        // gives 0 and 3e9 is refused. A non-number yields 0.0 with taken left false.
        double port = number ? std::trunc(lua_tonumber(L, -1)) : 0.0;
        taken = number && port >= -2147483648.0 && port <= 2147483647.0;
        if (taken)
            m_port = static_cast<int>(port);
    }
    else if (name == "difficulty")
    {
        // Matches the names exactly and case-sensitively: "hard" sets 3, while "Hard" is refused
        // and the old difficulty stays.
        std::string word = text ? lua_tostring(L, -1) : "";
        for (int i = 0; i < 4; ++i)
        {
            if (word == DIFFICULTY_NAMES[i])
            {
                m_difficulty = i + 1;
                taken = true;
            }
        }
    }
    else if (name == "text_speed")
    {
        if (number)
            m_textSpeed = static_cast<float>(lua_tonumber(L, -1));
        taken = number;
    }
    else if (text)
    {
        // Any other name becomes a debug option stored as text, and setDebugOption refuses names
        // that are not XML names.
        taken = setDebugOption(name, lua_tostring(L, -1));
    }
    // Exactly one value is popped, also when nothing took it, so callers can rely on the value
    // being gone.
    lua_pop(L, 1);
    return taken;
}

bool Options::isLuaKey(const std::string& name)
{
    // isXmlName also accepts the four named options, since each of them is a valid XML name.
    return isNamedLuaKey(name) || isXmlName(name);
}

int EventSystem::getOption(lua_State* L)
{
    // A number as the first argument also passes lua_isstring and is read as its text.
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getOption(string optionname)");
        return 0;
    }
    // Lua receives as many results as getLuaValue pushed, so an unknown option returns nothing,
    // which the calling script reads as nil.
    return Options::getInstance().getLuaValue(L, lua_tostring(L, 1));
}

int EventSystem::setOption(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !Options::isLuaKey(lua_tostring(L, 1)))
    {
        LOG_ERROR("Syntax: setOption(string optionname, value)");
        return 0;
    }
    std::string name = lua_tostring(L, 1);
    // Drops any further arguments so that the value is on top, where setLuaValue takes and pops
    // it; the script gets no result either way.
    lua_settop(L, 2);
    Options::getInstance().setLuaValue(L, name);
    return 0;
}
