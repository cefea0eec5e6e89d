/*
 * Elapsed milliseconds, measured on the steady clock, as a float.
 */
#include "stopwatch.h"

float StopWatch::getTime() const
{
    std::chrono::duration<float, std::milli> elapsed = std::chrono::steady_clock::now() - m_start;
    return elapsed.count();
}
