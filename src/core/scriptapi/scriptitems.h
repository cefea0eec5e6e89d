#ifndef VELMORA_SCRIPTITEMS_H
#define VELMORA_SCRIPTITEMS_H

namespace ScriptApi
{
/// The current item: creation, values, magic modifiers, players' equipment and dropping.
void registerItemFunctions();
} // namespace ScriptApi

#endif
