#ifndef VELMORA_SCRIPTAPI_H
#define VELMORA_SCRIPTAPI_H

namespace ScriptApi
{
/// Registers every script function of the game with the script engine.
void registerAll();
} // namespace ScriptApi

#endif
