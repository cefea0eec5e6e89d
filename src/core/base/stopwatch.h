#ifndef VELMORA_STOPWATCH_H
#define VELMORA_STOPWATCH_H

#include <chrono>

/// Milliseconds since it was made or last reset.
class StopWatch
{
public:
    StopWatch() : m_start(std::chrono::steady_clock::now()) {}

    void reset() { m_start = std::chrono::steady_clock::now(); }
    float getTime() const;

private:
    std::chrono::steady_clock::time_point m_start;
};

#endif
