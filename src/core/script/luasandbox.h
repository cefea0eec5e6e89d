#ifndef VELMORA_LUASANDBOX_H
#define VELMORA_LUASANDBOX_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct lua_State;

/// The restricted environment for Lua text that comes from outside the game's
/// own files (peers, savegames). Such text sees only harmless base functions and
/// copies of the string, table and math libraries, plus the globals its caller
/// shares by name; it runs with an instruction-count limit, a memory limit and a
/// time limit. A developer's own text run from a tool keeps the whole library and
/// runs under limits of its own, large enough for any tool script: they only end
/// a script that would never end or fill the memory.
/// Used by EventSystem, which owns the one Lua state.
class LuaSandbox
{
public:
    /// Allocator of the Lua state: counts memory so that a restricted run can be limited.
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);
    /// Bytes the Lua state holds.
    static size_t getMemoryUsed() { return s_memoryUsed; }

    /// Takes the safe library functions of a freshly opened state; call before any script runs.
    static void prepare(lua_State* L);

    /// Gives the function on top of the stack an environment of its own: the safe
    /// functions, and the listed globals of the main state (read and assigned
    /// through; standard library names are never shared, and a shared global that
    /// holds a function cannot be replaced). Other assignments stay in the environment.
    static void setEnvironment(lua_State* L, const std::vector<std::string>& shared);

    /// Whose text runs, which sets its limits.
    enum Kind
    {
        /// Text from outside the game: the tight budget, and only the safe string methods.
        RESTRICTED,
        /// A developer's own text run from a tool: the large budget, the whole library.
        TOOL,
    };

    /// Budget of a tool run unless setLimits changes it: Lua instructions, bytes and milliseconds.
    static constexpr long TOOL_INSTRUCTIONS = 2000000000L;
    static constexpr size_t TOOL_MEMORY = size_t(512) << 20;
    static constexpr int TOOL_MILLISECONDS = 10000;

    /// While alive, Lua code on the state runs under the limits of the kind; for
    /// restricted text string methods reach only the safe string functions. Nested
    /// limits keep the outer ones.
    class Limits
    {
    public:
        explicit Limits(lua_State* L, Kind kind = RESTRICTED);
        ~Limits();
        Limits(const Limits&) = delete;
        Limits& operator=(const Limits&) = delete;

    private:
        lua_State* m_state;
        bool m_outer;
        bool m_restrictStrings;
    };

    /// Lifts the memory limit and returns it for restoreMemoryLimit. Native game
    /// functions called from restricted text must never see a Lua memory error,
    /// which would jump over their destructors. (Plain calls, not an object: a
    /// Lua error may jump over them too.)
    static size_t liftMemoryLimit();
    static void restoreMemoryLimit(size_t limit);

    /// Budget of a run of the kind: Lua instructions, bytes above what the state held
    /// alive at its start, and wall time.
    static void setLimits(long instructions, size_t memory, int milliseconds = 1000, Kind kind = RESTRICTED);

    /// The clock the time limit is measured with: the steady clock, or another
    /// one (tests) until the next call; an empty one restores the steady clock.
    /// Returns the clock that was set before.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static Clock setClock(Clock clock);

private:
    static size_t s_memoryUsed;
};

#endif
