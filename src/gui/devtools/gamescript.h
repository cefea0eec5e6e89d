#ifndef VELMORA_GAMESCRIPT_H
#define VELMORA_GAMESCRIPT_H

#include <string>

namespace devtools
{
/// What became of a tool's script.
struct ScriptResult
{
    enum Outcome
    {
        RAN,
        /// No game it could run in; the message says why (a Warning in the log).
        NOT_RUN,
        /// It did not compile, failed, or was stopped at the limits of a tool run; the message
        /// is Lua's (an Error in the log).
        FAILED,
    };
    Outcome outcome = NOT_RUN;
    std::string message;
};

/// Runs Lua code of a developer tool in the game's script state, with the local player's
/// region as the scripts' current region, under the limits of a tool run
/// (EventSystem::doToolString): a script that would never end is stopped and the game goes
/// on. The name stands for the code in Lua's messages. Only where the World is authoritative
/// (a single-player game or the host); elsewhere it is not run, with a log line.
ScriptResult runInGame(const std::string& lua, const std::string& name = "tool script");
} // namespace devtools

#endif
