// EventSystem: the Lua state, its script runs, code references and context.

#include "eventsystem.h"

#include "event.h"
#include "logger.h"
#include "luasandbox.h"
#include "translatablestring.h"

#include <lua.hpp>

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

lua_State* EventSystem::s_luaState = nullptr;
// Raised by each successful init. Every code reference records the generation it was compiled in,
// and a mismatch marks it as belonging to a closed state.
unsigned EventSystem::s_generation = 0;
// How many engine calls that run Lua are open. init and cleanup refuse while it is above 0, and
// the end of the outermost run clears the context pointers.
int EventSystem::s_runDepth = 0;
Region* EventSystem::s_region = nullptr;
Trigger* EventSystem::s_trigger = nullptr;
Dialogue* EventSystem::s_dialogue = nullptr;
Damage* EventSystem::s_damage = nullptr;
BaseAttributesMod* EventSystem::s_baseMod = nullptr;
DynAttributesMod* EventSystem::s_dynMod = nullptr;
Event* EventSystem::s_event = nullptr;
CharConv* EventSystem::s_charConv = nullptr;
Item* EventSystem::s_item = nullptr;
// Whether s_item was placed in the world; an item that was not placed is deleted when the context
// lets go of it.
bool EventSystem::s_itemPlaced = false;
void (*EventSystem::s_itemDeleter)(Item*) = nullptr;
Vector (*EventSystem::s_locationLookup)(const Region*, const std::string&) = nullptr;
Shape (*EventSystem::s_areaLookup)(const Region*, const std::string&) = nullptr;
// Maps handle to compiled chunk. The handle -2 stands for no code and is never a key here.
std::map<int, EventSystem::CodeReference> EventSystem::s_codeReferences;

namespace
{
/// Set once the reference table is destroyed at program exit: records of other files (abilities, projectiles)
/// that are destroyed later must not touch it.
bool s_referencesGone = false;
struct ReferencesGuard
{
    ReferencesGuard() = default;
    ReferencesGuard(const ReferencesGuard&) = delete;
    ReferencesGuard& operator=(const ReferencesGuard&) = delete;
    ~ReferencesGuard() { s_referencesGone = true; }
};
// Defined after the table, so destroyed before it.
ReferencesGuard s_referencesGuard;
} // namespace
// Handles start at 1 and wrap back to 1 after INT_MAX.
int EventSystem::s_nextCodeReference = 1;
std::vector<std::string> EventSystem::s_domainStack;

namespace
{
// Run by init in every new state; private_vars and quests.private_vars name the same table.
const char* const GLOBALS_CHUNK = "private_vars = {}; quests = {private_vars = private_vars} ; playervars = {}; "
                                  "scriptobjectvar = {}; math.randomseed( os.time() );";

// Lua calls this for an error raised outside any protected call. It only logs, and Lua does not
// resume the failed call after it returns.
int panic(lua_State* L)
{
    const char* message = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    LOG_ERROR("unprotected lua error %s", message != nullptr ? message : "");
    return 0;
}
} // namespace

// An engine call that runs Lua: the outermost one clears the context when it ends.
class EventSystem::Nesting
{
public:
    Nesting() { ++s_runDepth; }
    ~Nesting()
    {
        if (--s_runDepth == 0)
            resetContext();
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// Records the state and its stack top at construction. The destructor trims back only if that same
// state is still current and the stack grew: a top of 3 at the start and 5 at the end gives
// settop(3), while a smaller stack is left alone.
EventSystem::ScriptRun::ScriptRun() : m_state(s_luaState), m_top(s_luaState != nullptr ? lua_gettop(s_luaState) : 0)
{
    ++s_runDepth;
}

EventSystem::ScriptRun::~ScriptRun()
{
    if (m_state != nullptr && m_state == s_luaState && lua_gettop(m_state) > m_top)
        lua_settop(m_state, m_top);
    if (--s_runDepth == 0)
        resetContext();
}

// A function-local static, so registrations made from the constructors of other static objects
// find it already built.
std::vector<std::pair<std::string, lua_CFunction>>& EventSystem::functions()
{
    static std::vector<std::pair<std::string, lua_CFunction>> registered;
    return registered;
}

int EventSystem::callRegistered(lua_State* L)
{
    // The upvalue holds the function's index into functions(); an index past the end returns no
    // results.
    size_t index = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(1)));
    if (index >= functions().size())
        return 0;
    lua_CFunction function = functions()[index].second;
    // Native code never sees the memory limit of restricted text.
    size_t limit = LuaSandbox::liftMemoryLimit();
    int results = 0;
    // C++ exceptions are caught here so that none unwinds through the Lua interpreter; a function
    // that throws returns no values to Lua.
    try
    {
        results = function(L);
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("%s failed: %s", functions()[index].first.c_str(), e.what());
        results = 0;
    }
    catch (...)
    {
        LOG_ERROR("%s failed", functions()[index].first.c_str());
        results = 0;
    }
    LuaSandbox::restoreMemoryLimit(limit);
    return results;
}

// A name registered again keeps its index and gets the new function, so closures already bound in
// the state call the replacement. With no state yet, the global appears at the next init.
void EventSystem::registerFunction(const std::string& name, lua_CFunction function)
{
    auto& registered = functions();
    size_t index = 0;
    while (index < registered.size() && registered[index].first != name)
        ++index;
    if (index == registered.size())
        registered.emplace_back(name, function);
    else
        registered[index].second = function;
    if (s_luaState != nullptr)
    {
        lua_pushinteger(s_luaState, static_cast<lua_Integer>(index));
        lua_pushcclosure(s_luaState, callRegistered, 1);
        lua_setglobal(s_luaState, name.c_str());
    }
}

void EventSystem::closeState()
{
    // Closing the state frees all its registry slots. Handles in s_codeReferences stay until they
    // are cleared, and executeCodeReference refuses them because of their generation.
    if (s_luaState != nullptr)
        lua_close(s_luaState);
    s_luaState = nullptr;
}

void EventSystem::init()
{
    if (s_runDepth > 0)
    {
        LOG_ERROR("the Lua state cannot be replaced while a script runs");
        return;
    }
    // The old state is closed first; then a new one is created with the sandbox allocator, the
    // libraries are opened, LuaSandbox prepares it, every registered function is bound and
    // GLOBALS_CHUNK runs.
    closeState();
    registerSavegameFunctions();
    s_luaState = lua_newstate(LuaSandbox::allocate, nullptr);
    if (s_luaState == nullptr)
    {
        LOG_ERROR("could not create a Lua state");
        return;
    }
    // Only a state that was actually created counts, so handles from the closed state now fail the
    // generation check.
    ++s_generation;
    lua_atpanic(s_luaState, panic);
    // The standard libraries include the debug library; nothing stays on the stack.
    luaL_openlibs(s_luaState);
    lua_settop(s_luaState, 0);
    LuaSandbox::prepare(s_luaState);
    const auto& registered = functions();
    for (size_t i = 0; i < registered.size(); ++i)
    {
        lua_pushinteger(s_luaState, static_cast<lua_Integer>(i));
        lua_pushcclosure(s_luaState, callRegistered, 1);
        lua_setglobal(s_luaState, registered[i].first.c_str());
    }
    // These may still point into the scripts of the closed state.
    s_region = nullptr;
    s_trigger = nullptr;
    s_dialogue = nullptr;
    // Pushes the default text domain beneath everything that scripts push later.
    pushGettextDomain("velmora-events");
    doString(GLOBALS_CHUNK);
}

void EventSystem::cleanup()
{
    if (s_runDepth > 0)
    {
        LOG_ERROR("the Lua state cannot be closed while a script runs");
        return;
    }
    closeState();
}

// LUA_MULTRET leaves all of the chunk's results on the stack for the caller; for restricted code
// the Limits object exists exactly across the pcall.
int EventSystem::callProtected(bool restricted)
{
    if (!restricted)
        return lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
    LuaSandbox::Limits limits(s_luaState);
    return lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
}

// On success the compiled function is on top of the stack; on failure the error message is, which
// is the form reportErrors expects. Restricted text is refused when its first byte equals the
// first byte of LUA_SIGNATURE, the marker of precompiled chunks, and its loaded function gets the
// sandbox environment with the shared names.
int EventSystem::compile(const std::string& lua, bool restricted, const std::vector<std::string>& shared)
{
    if (restricted && !lua.empty() && lua[0] == LUA_SIGNATURE[0])
    {
        lua_pushliteral(s_luaState, "precompiled code is refused");
        return LUA_ERRSYNTAX;
    }
    // The text itself serves as the chunk name, so Lua's messages quote the code.
    int status = luaL_loadbuffer(s_luaState, lua.data(), lua.size(), lua.c_str());
    if (status == 0 && restricted)
        LuaSandbox::setEnvironment(s_luaState, shared);
    return status;
}

void EventSystem::doString(const char* lua)
{
    if (lua == nullptr)
        return;
    if (s_luaState == nullptr)
    {
        LOG_ERROR("no Lua state");
        return;
    }
    // Nesting makes the context reset when the outermost run ends.
    Nesting nesting;
    int status = luaL_loadstring(s_luaState, lua);
    if (status == 0)
        status = callProtected(false);
    // reportErrors does nothing for status 0; on an error it prints the whole string with line
    // numbers.
    reportErrors(s_luaState, status, lua);
}

void EventSystem::doFile(const char* file)
{
    if (file == nullptr)
        return;
    if (s_luaState == nullptr)
    {
        LOG_ERROR("no Lua state");
        return;
    }
    Nesting nesting;
    int status = luaL_loadfile(s_luaState, file);
    if (status == 0)
        status = callProtected(false);
    // Only the file name is reported, not the file's lines.
    if (status != 0)
    {
        std::string source = std::string("error in file of ") + file;
        reportErrors(s_luaState, status, source.c_str());
    }
}

bool EventSystem::doRestrictedString(const std::string& lua, const std::vector<std::string>& shared)
{
    if (s_luaState == nullptr)
    {
        LOG_ERROR("no Lua state");
        return false;
    }
    Nesting nesting;
    int status = compile(lua, true, shared);
    if (status == 0)
        status = callProtected(true);
    reportErrors(s_luaState, status, lua.c_str());
    return status == 0;
}

bool EventSystem::doToolString(const std::string& lua, const std::string& name, std::string* error)
{
    if (s_luaState == nullptr)
    {
        LOG_ERROR("no Lua state");
        if (error != nullptr)
            *error = "no Lua state";
        return false;
    }
    Nesting nesting;
    // Lua uses a chunk name that starts with "=" as it stands, so messages read as the name
    // followed by a line number.
    const std::string chunk = "=" + name;
    int status = luaL_loadbuffer(s_luaState, lua.data(), lua.size(), chunk.c_str());
    if (status == 0)
    {
        LuaSandbox::Limits limits(s_luaState, LuaSandbox::TOOL);
        status = lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
    }
    // The message is copied into *error before reportErrors pops it off the stack.
    if (status != 0 && error != nullptr)
    {
        const char* message = lua_gettop(s_luaState) > 0 ? lua_tostring(s_luaState, -1) : nullptr;
        *error = message != nullptr ? message : "(error object is not a string)";
    }
    reportErrors(s_luaState, status, lua.c_str());
    return status == 0;
}

// A Lua name that is not a reserved word: "_x1" passes, while "1x", "a-b", "" and "end" fail.
bool EventSystem::isIdentifier(const std::string& name)
{
    static const char* const KEYWORDS[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                           "for", "function", "if",     "in",   "local",  "nil",   "not",
                                           "or",  "repeat",   "return", "then", "true",   "until", "while"};
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
    {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    for (const char* keyword : KEYWORDS)
    {
        if (name == keyword)
            return false;
    }
    return true;
}

// Compiles the text, moves the function from the stack into the registry and files it under a
// fresh handle with one holder. It returns -2 after a compile error, which has then been reported
// and popped.
int EventSystem::storeCodeReference(const std::string& lua, bool restricted, const std::vector<std::string>& shared)
{
    if (s_luaState == nullptr)
    {
        LOG_ERROR("no Lua state");
        return -2;
    }
    int status = compile(lua, restricted, shared);
    if (status != 0)
    {
        reportErrors(s_luaState, status, lua.c_str());
        return -2;
    }
    // Handles are never reused while one is held, so a stale one cannot name new code.
    while (s_codeReferences.count(s_nextCodeReference) != 0)
        s_nextCodeReference = s_nextCodeReference == INT_MAX ? 1 : s_nextCodeReference + 1;
    // Example: with next at 5, handle 5 held and 6 free, the loop stops at 6, the handle is 6 and
    // next becomes 7.
    int handle = s_nextCodeReference;
    s_nextCodeReference = handle == INT_MAX ? 1 : handle + 1;
    // luaL_ref pops the compiled function and returns its registry slot.
    int slot = luaL_ref(s_luaState, LUA_REGISTRYINDEX);
    s_codeReferences[handle] = CodeReference{slot, s_generation, 1, restricted, false, lua};
    return handle;
}

int EventSystem::createCodeReference(const std::string& lua)
{
    return storeCodeReference(lua, false, {});
}

int EventSystem::createRestrictedCodeReference(const std::string& lua, const std::vector<std::string>& shared)
{
    return storeCodeReference(lua, true, shared);
}

// The handle -2 runs nothing and counts as success. On success the chunk's results stay on the
// stack for the caller (checkCondition reads the top) until a surrounding ScriptRun trims them.
bool EventSystem::executeCodeReference(int ref)
{
    if (ref == -2)
        return true;
    auto it = s_codeReferences.find(ref);
    if (it == s_codeReferences.end())
    {
        LOG_ERROR("unknown code reference %i", ref);
        return false;
    }
    CodeReference& code = it->second;
    if (s_luaState == nullptr || code.generation != s_generation)
    {
        // A stale handle is logged only on its first use.
        if (!code.staleReported)
            LOG_ERROR("code reference %i belongs to a closed Lua state", ref);
        code.staleReported = true;
        return false;
    }
    Nesting nesting;
    lua_rawgeti(s_luaState, LUA_REGISTRYINDEX, code.slot);
    int status = callProtected(code.restricted);
    if (status == 0)
        return true;
    // The code may have released its own reference while it ran.
    it = s_codeReferences.find(ref);
    std::string source = it != s_codeReferences.end() ? it->second.source : std::string();
    // The raw source goes to stdout, then reportErrors prints it again with line numbers.
    std::fputs(source.c_str(), stdout);
    reportErrors(s_luaState, status, source.c_str());
    return false;
}

void EventSystem::retainCodeReference(int ref)
{
    // Unknown handles, -2 among them, are ignored.
    auto it = s_codeReferences.find(ref);
    if (it != s_codeReferences.end())
        ++it->second.holders;
}

// Always leaves ref at -2, so clearing twice is harmless; the registry slot is freed only when the
// last holder lets go.
void EventSystem::clearCodeReference(int& ref)
{
    if (ref == -2)
        return;
    // Once the table is gone, the handle is only forgotten.
    if (s_referencesGone)
    {
        ref = -2;
        return;
    }
    auto it = s_codeReferences.find(ref);
    if (it != s_codeReferences.end() && --it->second.holders <= 0)
    {
        // A slot of a closed state is not ours to free in the new one.
        if (s_luaState != nullptr && it->second.generation == s_generation)
            luaL_unref(s_luaState, LUA_REGISTRYINDEX, it->second.slot);
        s_codeReferences.erase(it);
    }
    ref = -2;
}

// Takes the error object from the top of the stack: a string or number is logged as it is,
// anything else as the placeholder, and the object is popped either way. The source is then
// printed with numbered lines, so "a=1\nb=" gives "  1 a=1" and "  2 b=". The status is returned
// unchanged.
int EventSystem::reportErrors(lua_State* L, int status, const char* source)
{
    if (status == 0)
        return status;
    const char* message = "(error object is not a string)";
    bool hasMessage = L != nullptr && lua_gettop(L) > 0;
    if (hasMessage && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER))
        message = lua_tostring(L, -1);
    LOG_ERROR("lua error %s \n", message);
    if (hasMessage)
        lua_pop(L, 1);
    if (source != nullptr)
    {
        int line = 1;
        const char* start = source;
        for (;;)
        {
            const char* end = std::strchr(start, '\n');
            int length = static_cast<int>(end != nullptr ? end - start : std::strlen(start));
            std::printf("%3i %.*s\n", line++, length, start);
            if (end == nullptr)
                break;
            start = end + 1;
        }
    }
    std::fflush(stdout);
    return status;
}

// Always pops the top value; a string or number gives its text, and anything else gives an empty
// string.
std::string EventSystem::getReturnValue()
{
    if (s_luaState == nullptr || lua_gettop(s_luaState) == 0)
        return "";
    std::string result;
    if (lua_isstring(s_luaState, -1))
        result = lua_tostring(s_luaState, -1);
    lua_pop(s_luaState, 1);
    return result;
}

namespace
{
// Turns a negative relative index into an absolute one so that later pushes do not shift it: with
// 4 values on the stack, -1 becomes 4. Pseudo-indices at or below LUA_REGISTRYINDEX stay as they
// are.
int absoluteIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// A missing or non-numeric entry reads as 0, and the stack is left as it was.
float numberAt(lua_State* L, int table, int key)
{
    lua_rawgeti(L, table, key);
    float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}
} // namespace

// Reads a table {x, y}, or a location name looked up in the current region; anything else gives a
// default Vector.
Vector EventSystem::getVector(lua_State* L, int index)
{
    index = absoluteIndex(L, index);
    if (lua_istable(L, index))
        return Vector(numberAt(L, index, 1), numberAt(L, index, 2));
    if (lua_type(L, index) == LUA_TSTRING && s_region != nullptr && s_locationLookup != nullptr)
        return s_locationLookup(s_region, lua_tostring(L, index));
    return Vector();
}

// A string names an area of the current region; with no region or no lookup it gives the default
// circle. A table is {"circle", center, radius} or {"rect", center, extent}, and center and extent
// are read as getVector reads them, so they may be location names too. Any other input is logged
// and gives the default circle.
Shape EventSystem::getArea(lua_State* L, int index)
{
    index = absoluteIndex(L, index);
    Shape area;
    area.m_type = Shape::CIRCLE;
    if (lua_isstring(L, index))
    {
        if (s_region != nullptr && s_areaLookup != nullptr)
            return s_areaLookup(s_region, lua_tostring(L, index));
        return area;
    }
    if (!lua_istable(L, index))
    {
        LOG_ERROR("getArea: ungueltige Eingabe fuer Area");
        return area;
    }
    lua_rawgeti(L, index, 1);
    std::string type = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    if (type != "circle" && type != "rect")
    {
        LOG_ERROR("getArea: ungueltige Typ fuer Area (muss circle oder rect sein)");
        return area;
    }
    lua_rawgeti(L, index, 2);
    area.m_center = getVector(L, -1);
    lua_pop(L, 1);
    if (type == "circle")
    {
        area.m_radius = numberAt(L, index, 3);
    }
    else
    {
        area.m_type = Shape::RECT;
        lua_rawgeti(L, index, 3);
        area.m_extent = getVector(L, -1);
        lua_pop(L, 1);
    }
    return area;
}

// Leaves one table {x, y} on the stack, the form that getVector reads.
void EventSystem::pushVector(lua_State* L, const Vector& v)
{
    lua_newtable(L);
    lua_pushnumber(L, v.m_x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v.m_y);
    lua_rawseti(L, -2, 2);
}

// The domain is the top of the domain stack. A table holds the message at [0] and arguments from
// [1] up to MAX_ARGUMENTS, stopping at the first entry that is not a string, so {[0]=m, "a", "b",
// nil, "d"} yields the arguments "a" and "b".
void EventSystem::getTranslatableString(lua_State* L, TranslatableString& text, int index)
{
    index = absoluteIndex(L, index);
    text.setDomain(getGettextDomain());
    if (lua_isstring(L, index))
    {
        text.setTextWithArgs(lua_tostring(L, index), {});
        return;
    }
    if (!lua_istable(L, index))
    {
        LOG_ERROR("ungueltige Eingabe fuer TranslatableString");
        text.setTextWithArgs("", {});
        return;
    }
    std::string message;
    lua_rawgeti(L, index, 0);
    if (lua_isstring(L, -1))
        message = lua_tostring(L, -1);
    lua_pop(L, 1);
    std::vector<std::string> args;
    for (int i = 1; i <= TranslatableString::MAX_ARGUMENTS; ++i)
    {
        lua_rawgeti(L, index, i);
        bool present = lua_isstring(L, -1);
        if (present)
            args.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
        if (!present)
            break;
    }
    text.setTextWithArgs(message, args);
}

bool EventSystem::executeEvent(Event* event)
{
    if (event == nullptr)
        return false;
    // Condition and effect share one context.
    ScriptRun run;
    // A failed effect counts as not run, so a once event stays for the next trigger.
    return event->checkCondition() && event->doEffect();
}

void EventSystem::pushGettextDomain(const std::string& domain)
{
    // doEffect pushes an event's domain and pops it again around each effect.
    s_domainStack.push_back(domain);
}

void EventSystem::popGettextDomain()
{
    // Popping an empty stack does nothing, and getGettextDomain then returns an empty string.
    if (!s_domainStack.empty())
        s_domainStack.pop_back();
}

std::string EventSystem::getGettextDomain()
{
    return s_domainStack.empty() ? "" : s_domainStack.back();
}

// Setting the current item again does nothing. A previous item that was not placed is deleted
// through s_itemDeleter, or left alone when no deleter is set, and s_item is cleared before the
// call so the deleter never sees that item as current.
void EventSystem::setItem(Item* item)
{
    if (item == s_item)
        return;
    if (!s_itemPlaced && s_item != nullptr)
    {
        Item* old = s_item;
        s_item = nullptr;
        if (s_itemDeleter != nullptr)
            s_itemDeleter(old);
    }
    s_item = item;
}

void EventSystem::resetContext()
{
    s_region = nullptr;
    s_trigger = nullptr;
    s_dialogue = nullptr;
    s_damage = nullptr;
    s_baseMod = nullptr;
    s_dynMod = nullptr;
    s_event = nullptr;
    s_charConv = nullptr;
    // setItem(nullptr) deletes an item that was not placed before the flag is reset.
    setItem(nullptr);
    s_itemPlaced = false;
}

namespace
{
template <typename T> void forget(T*& member, const void* dying)
{
    if (member == dying)
        member = nullptr;
}
} // namespace

// Called by objects that are being destroyed, such as an Event in its destructor. A matching item
// is only forgotten, not deleted, because it is already being destroyed.
void EventSystem::forgetContext(const void* dying)
{
    if (dying == nullptr)
        return;
    forget(s_region, dying);
    forget(s_trigger, dying);
    forget(s_dialogue, dying);
    forget(s_damage, dying);
    forget(s_baseMod, dying);
    forget(s_dynMod, dying);
    forget(s_event, dying);
    forget(s_charConv, dying);
    if (s_item == dying)
    {
        s_item = nullptr;
        s_itemPlaced = false;
    }
}

void EventSystem::setItemDeleter(void (*deleter)(Item*))
{
    s_itemDeleter = deleter;
}

// With null lookups, names passed to getVector and getArea resolve to default values.
void EventSystem::setPlaceLookup(Vector (*location)(const Region*, const std::string&),
                                 Shape (*area)(const Region*, const std::string&))
{
    s_locationLookup = location;
    s_areaLookup = area;
}
