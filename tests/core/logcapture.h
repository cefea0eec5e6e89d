/*
 * Lets tests read log output: StreamLog aims a Log sink at a stream the caller owns, and
 * LogCapture registers one over its own string buffer under the name "capture" while it lives, so
 * that text, contains and count can search everything logged meanwhile.
 */
#ifndef VELMORA_LOGCAPTURE_H
#define VELMORA_LOGCAPTURE_H

#include "logger.h"

#include <ostream>
#include <sstream>
#include <string>

// A sink on any stream.
class StreamLog : public Log
{
public:
    explicit StreamLog(std::ostream& out, int mask = LOGLEVEL_ALL) : Log(mask, FLUSH) { m_stream = &out; }
};

// Collects every line logged while it lives.
class LogCapture
{
public:
    LogCapture() { LogDispatcher::getInstance().addLog("capture", new StreamLog(m_out)); }
    ~LogCapture() { LogDispatcher::getInstance().addLog("capture", nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_out.str(); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    /// How often part stands in the captured text.
    size_t count(const std::string& part) const
    {
        size_t n = 0;
        const std::string all = text();
        // Searching again from at + 1 rather than past the whole match counts overlapping matches,
        // so "aa" stands twice in "aaa".
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    }

private:
    std::ostringstream m_out;
};

#endif
