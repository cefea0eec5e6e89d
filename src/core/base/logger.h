#ifndef VELMORA_LOGGER_H
#define VELMORA_LOGGER_H

#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

enum LogLevel
{
    LOGLEVEL_ERROR = 0x1,
    LOGLEVEL_WARNING = 0x10,
    LOGLEVEL_INFO = 0x100,
    LOGLEVEL_DEBUG = 0x1000,
    LOGLEVEL_ALL = 0x1111,
};

/// A log sink: writes each accepted line with its level prefix.
class Log
{
public:
    enum Options
    {
        FLUSH = 0x4,
    };

    Log(int mask, int options) : m_mask(mask), m_options(options) {}
    virtual ~Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(const char* line, int level);

protected:
    int m_mask;
    int m_options;
    std::ostream* m_stream = nullptr;
};

class StdOutLog : public Log
{
public:
    StdOutLog(int mask, int options);
};

/// Truncates the file; a file that cannot be opened leaves the sink silent.
class FileLog : public Log
{
public:
    FileLog(const std::string& filename, int mask, int options);
    ~FileLog() override;

private:
    std::ofstream* m_file = nullptr;
};

/// Process-wide logger: hands each line to every sink in name order.
class LogDispatcher
{
public:
    static LogDispatcher& getInstance();
    /// Deletes the instance; a later getInstance creates a new, empty one.
    static void destroyInstance();

    /// Takes ownership; a sink already under that name is deleted (null only removes it).
    void addLog(const std::string& name, Log* log);
    void log(const char* line, int level);
    void cleanup();

private:
    LogDispatcher() = default;
    ~LogDispatcher();

    std::map<std::string, std::unique_ptr<Log>> m_logs;
    static LogDispatcher* s_instance;
};

namespace logging
{
/// Formats "<file>:<line> <function> > <message>" into a 500-character buffer and dispatches it.
void logLine(int level, const char* file, int line, const char* prettyFunction, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

/// "void Foo::bar(int) const" -> "Foo::bar"; writes into out (size n).
void qualifiedName(const char* prettyFunction, char* out, size_t n);

/// The Error and Warning lines of one source that can repeat without end (a remote peer's
/// packets): a few per interval go out, the rest are counted and reported with the next one.
class LogThrottle
{
public:
    static constexpr int LINES_PER_INTERVAL = 5;
    /// In the milliseconds of the caller's clock.
    static constexpr double INTERVAL = 10000.0;

    /// Whether a line at the time may go out; else it is counted as held back.
    bool admit(double now);
    /// The lines held back since the last call; zero afterwards.
    long takeHeldBack();

private:
    double m_start = 0.0;
    bool m_started = false;
    int m_lines = 0;
    long m_heldBack = 0;
};

/// While it lives, the Error and Warning lines logged go through the throttle at the time given;
/// a line that goes out after some were held back is preceded by their count. Scopes nest: the
/// innermost counts.
class ThrottleScope
{
public:
    ThrottleScope(LogThrottle& throttle, double now, const std::string& source);
    ~ThrottleScope();
    ThrottleScope(const ThrottleScope&) = delete;
    ThrottleScope& operator=(const ThrottleScope&) = delete;

    /// Logs the count of the lines the throttle holds back, if any.
    static void reportHeldBack(LogThrottle& throttle, const std::string& source);

private:
    friend void logLine(int, const char*, int, const char*, const char*, ...);
    LogThrottle& m_throttle;
    double m_now;
    std::string m_source;
    ThrottleScope* m_outer;
};
} // namespace logging

// The message format must be a literal: outside text only ever goes in as a "%s" argument.
#define LOG_ERROR(...) ::logging::logLine(LOGLEVEL_ERROR, __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
#define LOG_WARNING(...) ::logging::logLine(LOGLEVEL_WARNING, __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
#define LOG_INFO(...) ::logging::logLine(LOGLEVEL_INFO, __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
#define LOG_DEBUG(...) ::logging::logLine(LOGLEVEL_DEBUG, __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

#endif
