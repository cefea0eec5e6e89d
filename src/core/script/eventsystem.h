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
///
/// Code references are handles owned by the engine: each names a compiled chunk
/// of the Lua state it was made in and counts its holders. A holder that copies
/// a handle calls retainCodeReference; every holder releases its share with
/// clearCodeReference. A handle from a closed state runs nothing (logged once)
/// and releasing it never touches the new state.
///
/// The script context (region, trigger, dialogue, event, item, damage, attribute
/// modifiers, savegame stream) is cleared when the outermost run ends. A caller
/// that sets the context once for several runs (a trigger's variables, then its
/// events) keeps a ScriptRun alive around them. The owner of an object that the
/// context may point to calls forgetContext from its destructor.
class EventSystem
{
public:
    /// Marks one outermost run: while alive, engine calls nest inside it and keep
    /// the context; when it ends, the Lua stack is back at the height it found and
    /// the context is cleared.
    class ScriptRun
    {
    public:
        ScriptRun();
        ~ScriptRun();
        ScriptRun(const ScriptRun&) = delete;
        ScriptRun& operator=(const ScriptRun&) = delete;

    private:
        lua_State* m_state;
        int m_top;
    };

    static void init();
    static void cleanup();

    static lua_State* getLuaState() { return s_luaState; }

    /// Adds a global function that every later init registers (and the live state
    /// at once). A C++ exception thrown by it is logged and stops at the boundary;
    /// the script then sees no results.
    static void registerFunction(const std::string& name, lua_CFunction function);

    static void doString(const char* lua);
    static void doFile(const char* file);

    /// Runs text that came from a peer or a savegame: no os, io, package, debug,
    /// loading of files or bytecode; only the base functions that cannot reach
    /// outside, copies of string (without patterns), table and math, and the
    /// listed globals of the main state (see LuaSandbox). Runs under an
    /// instruction and memory limit. Results stay on the stack as with doString;
    /// false when it did not compile or failed (reported like any Lua error).
    static bool doRestrictedString(const std::string& lua, const std::vector<std::string>& shared = {});
    /// Runs a developer's own text from a tool (the debug panel): the whole library, under
    /// the limits of a tool run (LuaSandbox::TOOL), so that a script that would never end or
    /// fill the memory is stopped and the game goes on. The name stands for the text in Lua's
    /// messages. False when it did not compile or failed, reported like any Lua error, with
    /// Lua's message in error.
    static bool doToolString(const std::string& lua, const std::string& name, std::string* error = nullptr);
    /// Compiles restricted text into a code reference; running it applies the limits.
    static int createRestrictedCodeReference(const std::string& lua, const std::vector<std::string>& shared = {});
    /// True for a Lua name: letters, digits and '_', not starting with a digit, no keyword.
    static bool isIdentifier(const std::string& name);

    /// Compiles without running; -2 when the text does not compile.
    static int createCodeReference(const std::string& lua);
    /// Runs stored code; -2 runs nothing and succeeds.
    static bool executeCodeReference(int ref);
    /// One more holder of the reference (a copy of the record that keeps it).
    static void retainCodeReference(int ref);
    /// Releases this holder's share and sets the variable to -2; the code goes with the last share.
    static void clearCodeReference(int& ref);

    static int reportErrors(lua_State* L, int status, const char* source = nullptr);

    /// Pops the top of the stack as text; "" when it is not a string or number.
    static std::string getReturnValue();
    static Vector getVector(lua_State* L, int index);
    static Shape getArea(lua_State* L, int index);
    static void pushVector(lua_State* L, const Vector& v);
    static void getTranslatableString(lua_State* L, TranslatableString& text, int index);

    /// The condition, then the effect when it holds; true when the effect ran without error.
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
    static void setEvent(Event* event) { s_event = event; }
    static Event* getEvent() { return s_event; }
    // Savegames and per-player script texts (scriptsavegame.cpp).
    /// Runs "writeSavegame();" with the stream as the scripts' savegame stream, then writes the end marker.
    static void writeSavegame(CharConv* cv);
    /// Replays the scripts' section of a savegame for the player; a client's lines (not
    /// local) run restricted to the player's variables. False when the section is malformed.
    static bool readSavegame(CharConv* cv, int playerId, bool local, bool server);
    /// The Lua text the scripts queued for the player; "" when none.
    static std::string getPlayerUpdateString(int playerId);
    static void clearPlayerUpdateString(int playerId);
    /// "writeString", "writeNewline" and "writeUpdateString".
    static void registerSavegameFunctions();

    static CharConv* getCharConv() { return s_charConv; }
    /// Replaces the current item; an unplaced one is deleted through the item deleter.
    static void setItem(Item* item);
    static Item* getItem() { return s_item; }
    static void setItemPlaced(bool placed) { s_itemPlaced = placed; }
    static bool getItemPlaced() { return s_itemPlaced; }

    /// Clears every context member that points to the object (call from its destructor).
    static void forgetContext(const void* dying);

    /// How the engine deletes an item it owns. The game installs it; without one
    /// (null) the engine deletes nothing and the item stays with its creator.
    static void setItemDeleter(void (*deleter)(Item*));

    /// How a place name in a position or area argument becomes a place of the
    /// context region. The game installs them; without them a name is no place.
    static void setPlaceLookup(Vector (*location)(const Region* region, const std::string& name),
                               Shape (*area)(const Region* region, const std::string& name));

    // Script functions that live with what they reach (the options) and are
    // registered there through registerFunction.

    /// Lua: getOption(string optionname)
    static int getOption(lua_State* L);
    /// Lua: setOption(string optionname, value)
    static int setOption(lua_State* L);

    // Script functions of the script interface library (scriptapi), which
    // registers them. Each logs its usage text on wrong arguments.

    // Objects, values and areas.
    static int timedExecute(lua_State* L);
    /// Also registered as get.
    static int getObjectValue(lua_State* L);
    /// Also registered as set.
    static int setObjectValue(lua_State* L);
    static int moveObject(lua_State* L);
    static int objectIsInRegion(lua_State* L);
    static int getDamageValue(lua_State* L);
    static int setDamageValue(lua_State* L);
    static int getBaseModValue(lua_State* L);
    static int setBaseModValue(lua_State* L);
    static int getDynModValue(lua_State* L);
    static int setDynModValue(lua_State* L);
    static int createProjectile(lua_State* L);
    /// Also registered as objectIsInArea.
    static int unitIsInArea(lua_State* L);
    static int pointIsInArea(lua_State* L);
    static int setObjectNameRef(lua_State* L);
    static int getObjectByNameRef(lua_State* L);

    // Places, timers, triggers, camera and light.
    static int createFloatingText(lua_State* L);
    static int addLocation(lua_State* L);
    static int setLocation(lua_State* L);
    static int getLocation(lua_State* L);
    static int addArea(lua_State* L);
    static int startTimer(lua_State* L);
    static int insertTrigger(lua_State* L);
    static int addTriggerVariable(lua_State* L);
    static int setCutsceneMode(lua_State* L);
    static int addCameraPosition(lua_State* L);
    static int setLight(lua_State* L);

    // Region, item, command and renderer utilities.
    static int getRegion(lua_State* L);
    static int deleteItem(lua_State* L);
    static int clearUnitCommands(lua_State* L);
    static int clearMusicList(lua_State* L);
    static int clearOgreStatistics(lua_State* L);
    static int getOgreStatistics(lua_State* L);

    // Creation, commands and script objects.
    static int createObject(lua_State* L);
    static int createScriptObject(lua_State* L);
    static int deleteObject(lua_State* L);
    static int createObjectGroup(lua_State* L);
    static int createMonsterGroup(lua_State* L);
    static int getObjectAt(lua_State* L);
    static int getObjectsInArea(lua_State* L);
    static int addUnitCommand(lua_State* L);
    static int setUnitAction(lua_State* L);
    static int setObjectAnimation(lua_State* L);
    static int setScriptObjectFlag(lua_State* L);
    static int getScriptObjectFlag(lua_State* L);
    static int createScriptObjectEvent(lua_State* L);

    // Items.
    static int dropItem(lua_State* L);
    static int createItem(lua_State* L);
    static int createRandomItem(lua_State* L);
    static int getItemValue(lua_State* L);
    static int setItemValue(lua_State* L);
    static int addItemMagicMods(lua_State* L);
    static int searchPlayerItem(lua_State* L);
    static int getPlayerItem(lua_State* L);
    static int removePlayerItem(lua_State* L);
    static int insertPlayerItem(lua_State* L);
    static int getInventoryPosition(lua_State* L);

    // World, relations, messages, sound and data reload.
    static int teleportPlayer(lua_State* L);
    static int createEvent(lua_State* L);
    static int addCondition(lua_State* L);
    static int addEffect(lua_State* L);
    static int getRelation(lua_State* L);
    static int setRelation(lua_State* L);
    static int printMessage(lua_State* L);
    static int translate(lua_State* L);
    static int addMusic(lua_State* L);
    static int playSound(lua_State* L);
    static int writeLog(lua_State* L);
    static int reloadData(lua_State* L);

    // Speech and dialogue: most queue an entry that the current dialogue plays in turn.
    static int speak(lua_State* L);
    static int unitSpeak(lua_State* L);
    static int addQuestion(lua_State* L);
    static int addAnswer(lua_State* L);
    static int setSpeakerEmotion(lua_State* L);
    static int setSpeakerAnimation(lua_State* L);
    static int setSpeakerPosition(lua_State* L);
    static int changeTopic(lua_State* L);
    static int jumpTopic(lua_State* L);
    /// Also registered as createDialog.
    static int createDialogue(lua_State* L);
    static int setTopicBase(lua_State* L);
    static int addSpeaker(lua_State* L);
    /// Also registered as addSpeakerInDialog.
    static int addSpeakerInDialogue(lua_State* L);
    static int removeSpeaker(lua_State* L);
    static int getSpeaker(lua_State* L);
    static int setDialogueActive(lua_State* L);
    static int setCurrentDialogue(lua_State* L);
    /// Also registered as executeInDialog.
    static int executeInDialogue(lua_State* L);
    static int setRefName(lua_State* L);
    static int getRolePlayers(lua_State* L);

private:
    struct CodeReference
    {
        int slot;            // the Lua registry slot
        unsigned generation; // the state it was made in
        int holders;
        bool restricted;
        bool staleReported;
        std::string source;
    };

    class Nesting;

    static int compile(const std::string& lua, bool restricted, const std::vector<std::string>& shared);
    static int storeCodeReference(const std::string& lua, bool restricted, const std::vector<std::string>& shared);
    static int callProtected(bool restricted);
    static int callRegistered(lua_State* L);
    static void resetContext();
    static void closeState();

    static lua_State* s_luaState;
    static unsigned s_generation;
    static int s_runDepth;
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
    static void (*s_itemDeleter)(Item*);
    static Vector (*s_locationLookup)(const Region*, const std::string&);
    static Shape (*s_areaLookup)(const Region*, const std::string&);
    static std::map<int, CodeReference> s_codeReferences;
    static int s_nextCodeReference;
    static std::vector<std::string> s_domainStack;
    static std::vector<std::pair<std::string, lua_CFunction>>& functions();
};

#endif
