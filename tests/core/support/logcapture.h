/*
 * Collects what the logger writes while a test runs. StreamLog is a Log that writes to a stream it
 * is given. For its lifetime, LogCapture registers one StreamLog under the name "capture" with the
 * LogDispatcher, pointed at its own string buffer, and passes a null log under that name when it
 * goes. text, contains, count and lines all read that buffer.
 */
#ifndef VELMORA_LOGCAPTURE_H
#define VELMORA_LOGCAPTURE_H

#include "logger.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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
    explicit LogCapture(int mask = LOGLEVEL_ALL)
    {
        LogDispatcher::getInstance().addLog("capture", new StreamLog(m_out, mask));
    }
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
        // Each search starts one character past the last match, so overlapping matches count: "aa"
        // stands twice in "aaa".
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    }

    /// Each line as "<prefix><message>", e.g. "[W] Duplicate item data: sword".
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream in(m_out.str());
        std::string line;
        while (std::getline(in, line))
        {
            size_t sep = line.find(" > ");
            // Keeps the first four characters (the level prefix) and then the text after " > ". A
            // line without the separator gets its whole text after those four characters, so its
            // prefix appears twice.
            result.push_back(line.substr(0, 4) + (sep != std::string::npos ? line.substr(sep + 3) : line));
        }
        return result;
    }

private:
    std::ostringstream m_out;
};

#endif
