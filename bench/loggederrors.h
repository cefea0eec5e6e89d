#ifndef VELMORA_LOGGEDERRORS_H
#define VELMORA_LOGGEDERRORS_H

// Keeps the Error lines logged while it lives: a benchmark whose figures would include error
// handling reports an error instead (the smoke run of ./test.sh fails on it).

#include "logger.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace bench
{
class LoggedErrors
{
public:
    LoggedErrors() { LogDispatcher::getInstance().addLog("benchmark errors", new Sink(m_lines)); }
    ~LoggedErrors() { LogDispatcher::getInstance().addLog("benchmark errors", nullptr); }
    LoggedErrors(const LoggedErrors&) = delete;
    LoggedErrors& operator=(const LoggedErrors&) = delete;

    /// Marks the run as failed, with the first error, when any was logged.
    void check(benchmark::State& state) const
    {
        const std::string lines = m_lines.str();
        if (lines.empty())
            return;
        const long count = std::count(lines.begin(), lines.end(), '\n');
        const std::string message = "the benchmark's world logged " + std::to_string(count) +
                                    " errors, the first: " + lines.substr(0, lines.find('\n'));
        state.SkipWithError(message.c_str());
    }

private:
    class Sink : public Log
    {
    public:
        explicit Sink(std::ostream& out) : Log(LOGLEVEL_ERROR, 0) { m_stream = &out; }
    };

    std::ostringstream m_lines;
};
} // namespace bench

#endif
