// EventSystem: the script functions of speech, dialogues and their topics.

#include "creature.h"
#include "dialogue.h"
#include "eventsystem.h"
#include "logger.h"
#include "options.h"
#include "party.h"
#include "player.h"
#include "region.h"
#include "scriptapi.h"
#include "speaktext.h"
#include "world.h"

#include <lua.hpp>

#include <string>

namespace
{
/// How long a text stays when the script gives no time.
float speechTime(const TranslatableString& text)
{
    // Length times 50, plus 800, scaled by the text speed option: 10 characters at speed 1.0 give
    // 1300.
    return (static_cast<float>(text.getLength()) * 50.0f + 800.0f) * Options::getInstance().getTextSpeed();
}

/// Text or a table of a translatable text.
bool isTextOrTranslation(lua_State* L, int index)
{
    return lua_isstring(L, index) || lua_istable(L, index);
}

TranslatableString textArgument(lua_State* L, int index)
{
    // Starts from an empty text in the EventSystem's gettext domain, which getTranslatableString
    // then fills from a string or a translation table.
    TranslatableString text("", EventSystem::getGettextDomain());
    EventSystem::getTranslatableString(L, text, index);
    return text;
}

std::string stringArgument(lua_State* L, int index)
{
    return lua_isstring(L, index) ? lua_tostring(L, index) : "";
}

/// The creature of the current region with the id; null when there is none.
Creature* regionCreature(int id)
{
    Region* region = EventSystem::getRegion();
    // A missing region gives null rather than failing, so callers only check the returned
    // creature.
    WorldObject* object = region != nullptr ? region->getObject(id) : nullptr;
    // Not every object of a creature type is a Creature.
    return object != nullptr && object->isCreature() ? dynamic_cast<Creature*>(object) : nullptr;
}

/// A stage command of the current dialogue.
void queueCommand(const std::string& speaker, const char* command, const std::string& parameter, float time)
{
    // The command word travels as the text of a speak entry with an empty domain; the parameter
    // takes the emotion slot and the time the duration. Every caller checks s_dialogue first.
    EventSystem::getDialogue()->speak(speaker, TranslatableString(command, ""), parameter, time);
}
} // namespace

int EventSystem::speak(lua_State* L)
{
    // Without a current dialogue the call returns before the arguments are checked, so no syntax
    // error is logged.
    if (s_dialogue == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isstring(L, 1) || !isTextOrTranslation(L, 2))
    {
        LOG_ERROR("Syntax: speak(string refname, string text [,string emotion [,float time]])");
        return 0;
    }
    TranslatableString text = textArgument(L, 2);
    std::string emotion = argc >= 3 ? stringArgument(L, 3) : "";
    // A missing time and a time of 0 both fall back to speechTime, so a script cannot ask for a
    // zero duration.
    float time = argc >= 4 && lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 0.0f;
    if (time == 0.0f)
        time = speechTime(text);
    s_dialogue->speak(lua_tostring(L, 1), text, emotion, time);
    return 0;
}

int EventSystem::unitSpeak(lua_State* L)
{
    int argc = lua_gettop(L);
    // Only a true number counts as an id; a string is a reference name resolved through the
    // current dialogue, which therefore matters only on that path.
    bool byId = argc >= 1 && lua_type(L, 1) == LUA_TNUMBER;
    if (argc < 2 || !(byId || lua_type(L, 1) == LUA_TSTRING) || !isTextOrTranslation(L, 2))
    {
        LOG_ERROR("Syntax: unitSpeak(( int id, string text [,string emotion [,float time]])");
        return 0;
    }
    int id = 0;
    if (byId)
    {
        id = static_cast<int>(lua_tointeger(L, 1));
    }
    else
    {
        if (s_dialogue == nullptr)
            return 0;
        id = s_dialogue->getSpeaker(lua_tostring(L, 1));
    }
    // Id 0 stands for no speaker, whether it was passed or came back from getSpeaker.
    if (id == 0)
        return 0;
    SpeakText text;
    text.m_text = textArgument(L, 2);
    text.m_emotion = argc >= 3 && lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
    float time = argc >= 4 && lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 0.0f;
    text.m_time = time != 0.0f ? time : speechTime(text.m_text);
    // The creature is found only after the text is built; an unknown id logs an error and drops
    // the text.
    Creature* creature = regionCreature(id);
    if (creature == nullptr)
    {
        LOG_ERROR("unitSpeak: no creature %i", id);
        return 0;
    }
    creature->setSpeakText(text);
    return 0;
}

int EventSystem::addQuestion(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 1 || !isTextOrTranslation(L, 1) || (argc >= 2 && !lua_isstring(L, 2)))
    {
        LOG_ERROR("Syntax: addQuestion(string text, string asked_player='main_player')");
        return 0;
    }
    // Without a second argument the question goes to "main_player".
    s_dialogue->addQuestion(textArgument(L, 1), argc >= 2 ? lua_tostring(L, 2) : "main_player");
    return 0;
}

int EventSystem::addAnswer(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !isTextOrTranslation(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: addAnswer(string text, string topic)");
        return 0;
    }
    s_dialogue->addAnswer(textArgument(L, 1), lua_tostring(L, 2));
    return 0;
}

int EventSystem::setSpeakerEmotion(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: setSpeakerEmotion(string refname, string emotion)");
        return 0;
    }
    // The emotion is queued as a dialogue step with time 0, not applied to the speaker at once.
    queueCommand(lua_tostring(L, 1), "#emotion#", lua_tostring(L, 2), 0);
    return 0;
}

int EventSystem::setSpeakerAnimation(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2) || !lua_isnumber(L, 3) ||
        (argc >= 4 && !lua_isboolean(L, 4)))
    {
        LOG_ERROR("Syntax: setSpeakerAnimation(string refname, string animation, float time, [bool repeat = false])");
        return 0;
    }
    // A fourth argument must be a boolean, and a true one selects the repeating animation command.
    bool repeat = argc >= 4 && lua_toboolean(L, 4);
    if (repeat)
        LOG_DEBUG("repeat");
    queueCommand(lua_tostring(L, 1), repeat ? "#animation_r#" : "#animation#", lua_tostring(L, 2),
                 static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int EventSystem::setSpeakerPosition(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: setSpeakerPosition(string refname, string position)");
        return 0;
    }
    queueCommand(lua_tostring(L, 1), "#position#", lua_tostring(L, 2), 0);
    return 0;
}

int EventSystem::changeTopic(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: changeTopic(string topic)");
        return 0;
    }
    // The topic change is queued with no speaker and a time of 500, so it takes effect in turn
    // with the speech queued before it.
    queueCommand("", "#change_topic#", lua_tostring(L, 1), 500);
    return 0;
}

int EventSystem::jumpTopic(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: jumpTopic(string topic)");
        return 0;
    }
    // Queued like changeTopic, but under the jump command.
    queueCommand("", "#jump_topic#", lua_tostring(L, 1), 500);
    return 0;
}

int EventSystem::createDialogue(lua_State* /*L*/)
{
    // No arguments are read; the new dialogue belongs to the current region and is tagged
    // "global".
    if (s_region == nullptr)
        return 0;
    Dialogue* dialogue = new Dialogue(s_region->getId(), "global", 0);
    int id = dialogue->getId();
    s_region->insertDialogue(dialogue);
    // The current dialogue is looked up again by id from the region after the insert, so it is the
    // one the region holds under that id.
    s_dialogue = s_region->getDialogue(id);
    return 0;
}

int EventSystem::setTopicBase(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: setTopicBase(string text)");
        return 0;
    }
    s_dialogue->setTopicBase(lua_tostring(L, 1));
    return 0;
}

int EventSystem::addSpeaker(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    int argc = lua_gettop(L);
    // A nil speaker is ignored quietly, so a script may pass an id lookup that found nothing
    // without an error being logged.
    if (argc >= 1 && lua_isnil(L, 1))
        return 0;
    if (argc < 1 || !lua_isnumber(L, 1) || (argc >= 2 && !lua_isstring(L, 2)) || (argc >= 3 && !lua_isboolean(L, 3)))
    {
        LOG_ERROR("Syntax: addSpeaker(int speaker, string refname, [bool force])");
        return 0;
    }
    // Force is on unless a third argument is given, and then it follows that boolean.
    bool force = argc < 3 || lua_toboolean(L, 3);
    s_dialogue->addSpeaker(static_cast<int>(lua_tonumber(L, 1)), argc >= 2 ? lua_tostring(L, 2) : "", force);
    return 0;
}

int EventSystem::addSpeakerInDialogue(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc >= 1 && lua_isnil(L, 1))
        return 0;
    if (argc < 1 || !lua_isnumber(L, 1) || (argc >= 2 && !lua_isstring(L, 2)))
    {
        LOG_ERROR("Syntax: addSpeakerInDialog(int speaker, string refname)");
        return 0;
    }
    // The numeric speaker id is sent as text in the speaker field, 42 becoming "42", and the step
    // is queued rather than done at once.
    queueCommand(std::to_string(static_cast<int>(lua_tonumber(L, 1))), "#add_speaker#",
                 argc >= 2 ? lua_tostring(L, 2) : "", 500);
    return 0;
}

int EventSystem::removeSpeaker(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    // lua_isstring also accepts a number, so a unit id is passed on as its text.
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: removeSpeaker(int unitid)");
        return 0;
    }
    queueCommand(lua_tostring(L, 1), "#remove_speaker#", "", 500);
    return 0;
}

int EventSystem::getSpeaker(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: int getSpeaker(string refname)");
        return 0;
    }
    lua_pushinteger(L, s_dialogue->getSpeaker(lua_tostring(L, 1)));
    return 1;
}

int EventSystem::setDialogueActive(lua_State* L)
{
    // The argument is checked even without a dialogue; a valid call with no dialogue does nothing.
    if (lua_gettop(L) < 1 || !lua_isboolean(L, 1))
    {
        LOG_ERROR("Syntax: setDialogueActive(true | false)");
        return 0;
    }
    if (s_dialogue != nullptr)
        s_dialogue->setActive(lua_toboolean(L, 1) != 0);
    return 0;
}

int EventSystem::setCurrentDialogue(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isnumber(L, 1))
    {
        LOG_ERROR("Syntax: setCurrentDialogue(int objectid)");
        return 0;
    }
    // An id that names no creature leaves the current dialogue unchanged.
    Creature* creature = regionCreature(static_cast<int>(lua_tointeger(L, 1)));
    if (creature != nullptr)
        s_dialogue = creature->getDialogue();
    return 0;
}

int EventSystem::executeInDialogue(lua_State* L)
{
    if (s_dialogue == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: executeInDialog(luacode)");
        return 0;
    }
    // The Lua code is not run here but queued as a dialogue step, to run when the dialogue reaches
    // it.
    queueCommand("", "#execute#", lua_tostring(L, 1), 500);
    return 0;
}

int EventSystem::setRefName(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: setRefName(int id, string name)");
        return 0;
    }
    Creature* creature = regionCreature(static_cast<int>(lua_tointeger(L, 1)));
    if (creature != nullptr)
        creature->setRefName(lua_tostring(L, 2));
    return 0;
}

int EventSystem::getRolePlayers(lua_State* L)
{
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getRolePlayers(string role)");
        return 0;
    }
    std::string role = lua_tostring(L, 1);
    // The table is pushed once the role is read; without a world or party 0 it comes back empty.
    lua_newtable(L);
    World* world = World::getWorld();
    Party* party = world != nullptr ? world->getParty(0) : nullptr;
    if (party == nullptr)
        return 1;
    int index = 1;
    for (int id : party->getMembers())
    {
        // Member ids without a player object, or whose player fails the role check, are skipped;
        // the kept ids fill keys 1..n.
        Player* player = world->getPlayer(id);
        if (player == nullptr || !player->checkRole(role))
            continue;
        lua_pushinteger(L, id);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

void ScriptApi::registerDialogueFunctions()
{
    EventSystem::registerFunction("speak", &EventSystem::speak);
    EventSystem::registerFunction("unitSpeak", &EventSystem::unitSpeak);
    EventSystem::registerFunction("addQuestion", &EventSystem::addQuestion);
    EventSystem::registerFunction("addAnswer", &EventSystem::addAnswer);
    EventSystem::registerFunction("setSpeakerEmotion", &EventSystem::setSpeakerEmotion);
    EventSystem::registerFunction("setSpeakerAnimation", &EventSystem::setSpeakerAnimation);
    EventSystem::registerFunction("setSpeakerPosition", &EventSystem::setSpeakerPosition);
    EventSystem::registerFunction("changeTopic", &EventSystem::changeTopic);
    EventSystem::registerFunction("jumpTopic", &EventSystem::jumpTopic);
    // createDialog, addSpeakerInDialog and executeInDialog are second names for the same
    // functions.
    EventSystem::registerFunction("createDialog", &EventSystem::createDialogue);
    EventSystem::registerFunction("createDialogue", &EventSystem::createDialogue);
    EventSystem::registerFunction("setTopicBase", &EventSystem::setTopicBase);
    EventSystem::registerFunction("addSpeaker", &EventSystem::addSpeaker);
    EventSystem::registerFunction("addSpeakerInDialogue", &EventSystem::addSpeakerInDialogue);
    EventSystem::registerFunction("addSpeakerInDialog", &EventSystem::addSpeakerInDialogue);
    EventSystem::registerFunction("removeSpeaker", &EventSystem::removeSpeaker);
    EventSystem::registerFunction("getSpeaker", &EventSystem::getSpeaker);
    EventSystem::registerFunction("setDialogueActive", &EventSystem::setDialogueActive);
    EventSystem::registerFunction("setCurrentDialogue", &EventSystem::setCurrentDialogue);
    EventSystem::registerFunction("executeInDialog", &EventSystem::executeInDialogue);
    EventSystem::registerFunction("executeInDialogue", &EventSystem::executeInDialogue);
    EventSystem::registerFunction("setRefName", &EventSystem::setRefName);
    EventSystem::registerFunction("getRolePlayers", &EventSystem::getRolePlayers);
}
