#ifndef VELMORA_SCRIPTWORLD_H
#define VELMORA_SCRIPTWORLD_H

namespace ScriptApi
{
/// Teleports, region events, relations, messages, translation, music, sound, the log and data reload.
void registerWorldFunctions();
} // namespace ScriptApi

#endif
