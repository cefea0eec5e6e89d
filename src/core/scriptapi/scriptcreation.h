#ifndef VELMORA_SCRIPTCREATION_H
#define VELMORA_SCRIPTCREATION_H

namespace ScriptApi
{
/// Creation of objects and groups, deletion, commands, animations, flags and script object events.
void registerCreationFunctions();
} // namespace ScriptApi

#endif
