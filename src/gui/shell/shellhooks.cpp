/*
 * Returns the single ShellHooks, created on the first call.
 */
#include "shellhooks.h"

ShellHooks& ShellHooks::get()
{
    static ShellHooks hooks;
    return hooks;
}
