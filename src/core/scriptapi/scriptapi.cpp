#include "scriptapi.h"

namespace ScriptApi
{
void registerAll()
{
    // One line per topic file.
    registerUtilityFunctions();
    registerObjectFunctions();
    registerPlaceFunctions();
    registerCreationFunctions();
    registerItemFunctions();
    registerWorldFunctions();
}
} // namespace ScriptApi
