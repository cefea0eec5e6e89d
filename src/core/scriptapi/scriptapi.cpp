#include "scriptapi.h"

#include "scriptcreation.h"
#include "scriptitems.h"
#include "scriptworld.h"

void ScriptApi::registerAll()
{
    registerCreationFunctions();
    registerItemFunctions();
    registerWorldFunctions();
}
