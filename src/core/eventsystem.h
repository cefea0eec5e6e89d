#ifndef VELMORA_EVENTSYSTEM_H
#define VELMORA_EVENTSYSTEM_H

#include "geometry.h"

#include <map>
#include <string>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class BaseAttributesMod;
class CharConv;
class Damage;
class Dialogue;
class DynAttributesMod;
class Event;
class Item;
class Region;
class TranslatableString;
class Trigger;

/// Static facade over the game's one Lua state: runs texts and files, keeps
/// compiled code references, reports errors and holds the script context.
class EventSystem
{
public:
    static void init();
    static void cleanup();

    static lua_State* getLuaState() { return s_luaState; }

    /// Adds a global function that every later init registers.
    static void registerFunction(const std::string& name, lua_CFunction function);

    static void doString(const char* lua);
    static void doFile(const char* file);

    /// Compiles without running; -2 when the text does not compile.
    static int createCodeReference(const std::string& lua);
    /// Runs stored code; -2 runs nothing and succeeds.
    static bool executeCodeReference(int ref);
    /// Releases the reference and sets it to -2.
    static void clearCodeReference(int& ref);

    static int reportErrors(lua_State* L, int status, const char* source = nullptr);

    /// Pops the top of the stack as text; "" when it is not a string or number.
    static std::string getReturnValue();
    static Vector getVector(lua_State* L, int index);
    static void pushVector(lua_State* L, const Vector& v);
    static void getTranslatableString(lua_State* L, TranslatableString& text, int index);

    static bool executeEvent(Event* event);

    static void pushGettextDomain(const std::string& domain);
    static void popGettextDomain();
    static std::string getGettextDomain();

    static void setRegion(Region* region) { s_region = region; }
    static Region* getRegion() { return s_region; }
    static void setTrigger(Trigger* trigger) { s_trigger = trigger; }
    static Trigger* getTrigger() { return s_trigger; }
    static void setDialogue(Dialogue* dialogue) { s_dialogue = dialogue; }
    static Dialogue* getDialogue() { return s_dialogue; }
    static void setDamage(Damage* damage) { s_damage = damage; }
    static Damage* getDamage() { return s_damage; }
    static void setBaseMod(BaseAttributesMod* mod) { s_baseMod = mod; }
    static BaseAttributesMod* getBaseMod() { return s_baseMod; }
    static void setDynMod(DynAttributesMod* mod) { s_dynMod = mod; }
    static DynAttributesMod* getDynMod() { return s_dynMod; }
    static void setEvent(Event* event) { s_event = event; }
    static Event* getEvent() { return s_event; }
    static void setCharConv(CharConv* cv) { s_charConv = cv; }
    static CharConv* getCharConv() { return s_charConv; }
    static void setItem(Item* item);
    static Item* getItem() { return s_item; }
    static void setItemPlaced(bool placed) { s_itemPlaced = placed; }

private:
    static lua_State* s_luaState;
    static Region* s_region;
    static Trigger* s_trigger;
    static Dialogue* s_dialogue;
    static Damage* s_damage;
    static BaseAttributesMod* s_baseMod;
    static DynAttributesMod* s_dynMod;
    static Event* s_event;
    static CharConv* s_charConv;
    static Item* s_item;
    static bool s_itemPlaced;
    static std::map<int, std::string> s_codeSources;
    static std::map<int, std::string> s_playerUpdateCodes;
    static std::vector<std::string> s_domainStack;
    static std::map<std::string, lua_CFunction>& functions();
};

#endif
