/*
 * Each LOG_* line goes through logLine, which puts Error and Warning lines through the innermost
 * ThrottleScope. It then builds "file:line function > message" in a fixed buffer and hands it to
 * the LogDispatcher singleton. The dispatcher owns its sinks in a name-keyed map and passes every
 * line to each one. Each sink filters by its level mask and adds a one-letter prefix. Throttle
 * scopes form a stack through s_throttle and each scope's m_outer, so they must end in reverse
 * order of creation.
 */
#include "logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

LogDispatcher* LogDispatcher::s_instance = nullptr;

void Log::write(const char* line, int level)
{
    if (m_stream == nullptr || (level & m_mask) == 0)
        return;
    // A level with several bits set takes the prefix of its most severe bit.
    if (level & LOGLEVEL_ERROR)
        *m_stream << "[E] ";
    else if (level & LOGLEVEL_WARNING)
        *m_stream << "[W] ";
    else if (level & LOGLEVEL_INFO)
        *m_stream << "[I] ";
    else if (level & LOGLEVEL_DEBUG)
        *m_stream << "[D] ";
    *m_stream << line << "\n";
    if (m_options & FLUSH)
        m_stream->flush();
}

StdOutLog::StdOutLog(int mask, int options) : Log(mask, options)
{
    m_stream = &std::cout;
}

FileLog::FileLog(const std::string& filename, int mask, int options) : Log(mask, options)
{
    m_file = new std::ofstream(filename.c_str(), std::ios::out | std::ios::trunc);
    // A file that fails to open leaves m_stream null, so write returns at once.
    if (!m_file->is_open())
    {
        delete m_file;
        m_file = nullptr;
    }
    m_stream = m_file;
}

FileLog::~FileLog()
{
    if (m_file != nullptr)
        m_file->close();
    delete m_file;
}

LogDispatcher& LogDispatcher::getInstance()
{
    if (s_instance == nullptr)
        s_instance = new LogDispatcher();
    return *s_instance;
}

void LogDispatcher::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

LogDispatcher::~LogDispatcher()
{
    cleanup();
}

void LogDispatcher::addLog(const std::string& name, Log* log)
{
    auto it = m_logs.find(name);
    if (it != m_logs.end())
    {
        // Registering the same sink again must not delete it.
        if (it->second.get() == log)
            return;
        // Erasing destroys the old sink through its unique_ptr before any new one is stored.
        m_logs.erase(it);
    }
    // A null sink only removes the old one.
    if (log != nullptr)
        m_logs[name].reset(log);
}

void LogDispatcher::log(const char* line, int level)
{
    for (auto& entry : m_logs)
        entry.second->write(line, level);
}

void LogDispatcher::cleanup()
{
    m_logs.clear();
}

namespace logging
{
namespace
{
bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// Where the name ends: at the parameter list, the first '(' outside template brackets. An
/// operator's symbol ("operator<", "operator()", "operator bool") belongs to the name;
/// operatorWord then points at the word.
const char* nameEnd(const char* pretty, const char*& operatorWord)
{
    int angle = 0;
    for (const char* end = pretty; *end != '\0'; ++end)
    {
        // Angle depth keeps a '(' inside template arguments, as in "Foo<void(int)>::bar(int)",
        // from being taken as the parameter list.
        if (*end == '<')
            ++angle;
        else if (*end == '>')
            --angle;
        else if (*end == '(' && angle <= 0)
            return end;
        else if (angle <= 0 && std::strncmp(end, "operator", 8) == 0 && !isIdentifierChar(end[8]) &&
                 (end == pretty || !isIdentifierChar(end[-1])))
        {
            operatorWord = end;
            end += 8;
            // For "operator()" the empty brackets belong to the name, so the search for the
            // parameter list starts after them.
            if (end[0] == '(' && end[1] == ')')
                end += 2;
            while (*end != '\0' && *end != '(')
                ++end;
            return end;
        }
    }
    return pretty + std::strlen(pretty);
}

/// Where the name begins: after the return type, whose last character outside template brackets
/// is a blank, or the sign of a pointer or reference glued to the name ("const char *Probe::name").
const char* nameBegin(const char* pretty, const char* from)
{
    int angle = 0;
    // Walks back from the name's end: for "void Foo::bar(int) const" it stops at the blank after
    // "void", giving "Foo::bar".
    for (const char* p = from; p > pretty; --p)
    {
        char c = p[-1];
        if (c == '>')
            ++angle;
        else if (c == '<')
            --angle;
        else if ((c == ' ' || c == '*' || c == '&') && angle <= 0)
            return p;
    }
    return pretty;
}
} // namespace

void qualifiedName(const char* pretty, char* out, size_t n)
{
    if (n == 0)
        return;
    // clang names an anonymous namespace "(anonymous namespace)", gcc "{anonymous}": the lines of both read alike.
    static const char clangAnonymous[] = "(anonymous namespace)";
    if (std::strstr(pretty, clangAnonymous) != nullptr)
    {
        std::string alike(pretty);
        for (size_t at = alike.find(clangAnonymous); at != std::string::npos; at = alike.find(clangAnonymous, at))
            alike.replace(at, sizeof(clangAnonymous) - 1, "{anonymous}");
        qualifiedName(alike.c_str(), out, n);
        return;
    }
    const char* operatorWord = nullptr;
    const char* end = nameEnd(pretty, operatorWord);
    // For an operator the backward search starts at the word itself, so the blank in "operator
    // bool" is not taken as the start.
    const char* begin = nameBegin(pretty, operatorWord != nullptr ? operatorWord : end);
    size_t len = static_cast<size_t>(end - begin);
    // Truncates to fit: with n = 200 at most 199 characters are kept, plus the terminator.
    if (len >= n)
        len = n - 1;
    std::memcpy(out, begin, len);
    out[len] = '\0';
}

namespace
{
ThrottleScope* s_throttle = nullptr;
}

bool LogThrottle::admit(double now)
{
    // A clock that runs backwards also starts a new interval. With 5 lines per 10000 ms, a sixth
    // line before start + 10000 is held back.
    if (!m_started || now - m_start >= INTERVAL || now < m_start)
    {
        m_started = true;
        m_start = now;
        m_lines = 0;
    }
    if (m_lines < LINES_PER_INTERVAL)
    {
        ++m_lines;
        return true;
    }
    ++m_heldBack;
    return false;
}

long LogThrottle::takeHeldBack()
{
    long count = m_heldBack;
    m_heldBack = 0;
    return count;
}

ThrottleScope::ThrottleScope(LogThrottle& throttle, double now, const std::string& source)
    : m_throttle(throttle), m_now(now), m_source(source), m_outer(s_throttle)
{
    s_throttle = this;
}

ThrottleScope::~ThrottleScope()
{
    s_throttle = m_outer;
}

void ThrottleScope::reportHeldBack(LogThrottle& throttle, const std::string& source)
{
    long count = throttle.takeHeldBack();
    if (count <= 0)
        return;
    // The count itself is never held back.
    ThrottleScope* scope = s_throttle;
    // With s_throttle cleared, the count line skips the throttle, and logLine cannot call
    // reportHeldBack again from inside it.
    s_throttle = nullptr;
    LOG_WARNING("%s: %li more lines held back", source.c_str(), count);
    s_throttle = scope;
}

void logLine(int level, const char* file, int line, const char* prettyFunction, const char* format, ...)
{
    ThrottleScope* scope = s_throttle;
    // Only exactly LOGLEVEL_ERROR or LOGLEVEL_WARNING is throttled; a combined level passes.
    if (scope != nullptr && (level == LOGLEVEL_ERROR || level == LOGLEVEL_WARNING))
    {
        if (!scope->m_throttle.admit(scope->m_now))
            return;
        // The held-back count is logged before this admitted line, so it appears just ahead of it.
        ThrottleScope::reportHeldBack(scope->m_throttle, scope->m_source);
    }

    char function[200];
    qualifiedName(prettyFunction, function, sizeof(function));
    char buffer[500];
    int prefix = std::snprintf(buffer, sizeof(buffer), "%s:%i %s > ", file, line, function);
    if (prefix < 0)
        return;
    // snprintf returns the length it wanted. A prefix that fills the 500-byte buffer leaves no
    // room, so the message is dropped and the cut prefix is sent.
    if (static_cast<size_t>(prefix) < sizeof(buffer))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer + prefix, sizeof(buffer) - prefix, format, args);
        va_end(args);
    }
    LogDispatcher::getInstance().log(buffer, level);
}
} // namespace logging
