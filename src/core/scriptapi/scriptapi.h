#ifndef VELMORA_SCRIPTAPI_H
#define VELMORA_SCRIPTAPI_H

/// The game's script functions: the EventSystem members that reach the game,
/// registered as Lua globals. Each topic file registers its own functions.
namespace ScriptApi
{
/// Registers every script function. The engine keeps the list, so every later
/// Lua state (a data reload) gets them too; calling it again changes nothing.
void registerAll();

/// Object values, damage and modifier records, areas, projectiles, timed code.
void registerObjectFunctions();
/// Locations, areas, timers, triggers, cutscene, camera, lights, floating texts.
void registerPlaceFunctions();
/// Region name, current item, unit commands, music list, renderer statistics.
void registerUtilityFunctions();
/// Creation of objects and groups, deletion, commands, animations, flags and script object events.
void registerCreationFunctions();
/// The current item: creation, values, magic modifiers, players' equipment and dropping.
void registerItemFunctions();
/// Teleports, region events, relations, messages, translation, music, sound, the log and data reload.
void registerWorldFunctions();
} // namespace ScriptApi

#endif
