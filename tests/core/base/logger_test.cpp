/*
 * Tests the logging path: LogDispatcher forwarding each line to sinks registered under names, and
 * the line's prefix of level, source file and qualified function. It also covers the cut of long
 * lines, level masks, replacement and removal of sinks, silence after cleanup, turning compiler
 * function signatures into qualified names, and LogThrottle holding back floods. The fixture
 * clears the dispatcher before each test and destroys the singleton after, so no sink carries over
 * to the next test.
 */
#include "logcapture.h"
#include "logger.h"
#include "stdstreamconv.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <streambuf>

namespace
{
// Gives three member signatures to log from: a plain void one and ones returning a pointer and a
// reference.
struct Probe
{
    void member() { LOG_ERROR("value %d", 7); }
    const char* name() const
    {
        LOG_ERROR("value %d", 7);
        return "";
    }
    const int& ref() const
    {
        LOG_ERROR("value %d", 7);
        return m_value;
    }
    int m_value = 0;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Stands in for the terminal: keeps what reaches standard output and, at its
// first character, what the log file held at that moment.
class StdoutCapture : public std::streambuf
{
public:
    explicit StdoutCapture(const std::string& logFile) : m_logFile(logFile) {}
    std::string m_text;
    std::string m_fileWhenStdoutWrote;
    bool m_seen = false;

protected:
    // overflow takes single characters and xsputn whole runs. Both call note first, so the file
    // snapshot is taken before any text is kept; an EOF adds nothing.
    int overflow(int c) override
    {
        if (c == EOF)
            return 0;
        note();
        m_text += static_cast<char>(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        note();
        m_text.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    void note()
    {
        // Only the first write takes a snapshot; later writes leave it as the file stood when
        // standard output was first reached.
        if (m_seen)
            return;
        m_seen = true;
        m_fileWhenStdoutWrote = readFile(m_logFile);
    }
    std::string m_logFile;
};

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override { LogDispatcher::getInstance().cleanup(); }
    void TearDown() override { LogDispatcher::destroyInstance(); }
    LogDispatcher& dispatcher() { return LogDispatcher::getInstance(); }
};
} // namespace

TEST_F(LoggerTest, MemberFunctionLineReachesFileBeforeStdout)
{
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder / "test.log";
    StdoutCapture capture(path);
    // std::cout writes into the capture from here on; the original buffer goes back before the
    // results are read.
    std::streambuf* original = std::cout.rdbuf(&capture);
    // Registered in the application's order; the dispatcher goes by name.
    dispatcher().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH));
    dispatcher().addLog("logfile", new FileLog(path, LOGLEVEL_ALL, Log::FLUSH));

    std::stringstream stream;
    StdStreamConv cv(&stream);
    // readBits on this converter is expected to log an error, giving a real library log line to
    // follow through both sinks.
    cv.readBits();

    // The sinks are released while cout still points at the capture, so the stdout sink's text
    // lands in it and not on the terminal.
    dispatcher().cleanup();
    std::cout.rdbuf(original);
    const std::string fileText = readFile(path);

    // A library file is named as src/core/<file>.cpp whatever folder holds it.
    const std::regex expected("\\[E\\] src/core/stdstreamconv\\.cpp:[1-9][0-9]* StdStreamConv::readBits > "
                              "readBits is  not supported by StdStreamConv\n");
    EXPECT_TRUE(std::regex_match(fileText, expected)) << fileText;
    EXPECT_EQ(fileText, capture.m_text);
    // The file must already have held the whole line when stdout got its first character, so the
    // file sink wrote first even though stdout was registered first.
    EXPECT_EQ(fileText, capture.m_fileWhenStdoutWrote);
}

TEST_F(LoggerTest, LineCarriesFileLineAndQualifiedFunction)
{
    std::ostringstream out;
    dispatcher().addLog("test", new StreamLog(out));
    Probe probe;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { probe.member(); }, " {anonymous}::Probe::member > value 7\n"},
        // The compiler's own names of functions that return a pointer or a reference.
        {[&] { probe.name(); }, " {anonymous}::Probe::name > value 7\n"},
        {[&] { probe.ref(); }, " {anonymous}::Probe::ref > value 7\n"},
    };
    for (const auto& c : cases)
    {
        // Clears the stream so each case checks only its own line.
        out.str("");
        c.first();
        const std::string line = out.str();
        // The line must start at position 0 with the error prefix and this file's path.
        EXPECT_EQ(0u, line.find("[E] tests/core/base/logger_test.cpp:"));
        EXPECT_NE(std::string::npos, line.find(c.second)) << line;
    }
}

TEST_F(LoggerTest, LongLineIsCutAt499Characters)
{
    std::ostringstream out;
    dispatcher().addLog("test", new StreamLog(out));
    const std::string message(600, 'x');
    LOG_WARNING("%s", message.c_str());
    const std::string text = out.str();
    ASSERT_EQ(0u, text.find("[W] "));
    ASSERT_EQ('\n', text.back());
    // 600 characters go in. After dropping the four-character "[W] " prefix and the newline,
    // exactly 499 remain, all of them still 'x'.
    const std::string line = text.substr(4, text.size() - 5);
    EXPECT_EQ(499u, line.size());
    EXPECT_EQ('x', line.back());
}

TEST_F(LoggerTest, PrefixesAndMasks)
{
    struct Case
    {
        int mask;
        int level;
        const char* expected;
    };
    // With the mask LOGLEVEL_ERROR only the error line passes; with LOGLEVEL_ALL each level gets
    // its own prefix.
    const Case cases[] = {
        {LOGLEVEL_ALL, LOGLEVEL_ERROR, "[E] line\n"},
        {LOGLEVEL_ALL, LOGLEVEL_WARNING, "[W] line\n"},
        {LOGLEVEL_ALL, LOGLEVEL_INFO, "[I] line\n"},
        {LOGLEVEL_ALL, LOGLEVEL_DEBUG, "[D] line\n"},
        {LOGLEVEL_ERROR, LOGLEVEL_WARNING, ""},
        {LOGLEVEL_ERROR, LOGLEVEL_INFO, ""},
        {LOGLEVEL_ERROR, LOGLEVEL_DEBUG, ""},
        {LOGLEVEL_ERROR, LOGLEVEL_ERROR, "[E] line\n"},
        // several bits: the first prefix in order wins
        {LOGLEVEL_ALL, LOGLEVEL_INFO | LOGLEVEL_WARNING, "[W] line\n"},
        // a bit shared with the mask but no level bit: no prefix
        {0x2, 0x2, "line\n"},
    };
    for (const Case& c : cases)
    {
        std::ostringstream out;
        StreamLog log(out, c.mask);
        log.write("line", c.level);
        EXPECT_EQ(c.expected, out.str()) << "mask " << c.mask << " level " << c.level;
    }
}

TEST_F(LoggerTest, SinkUnderTheSameNameReplacesTheOld)
{
    std::ostringstream first;
    std::ostringstream second;
    dispatcher().addLog("stdout", new StreamLog(first));
    dispatcher().addLog("stdout", new StreamLog(second));
    dispatcher().log("hello", LOGLEVEL_INFO);
    EXPECT_EQ("", first.str());
    EXPECT_EQ("[I] hello\n", second.str());

    // registering the very same sink again keeps it alive
    Log* same = new StreamLog(second);
    dispatcher().addLog("again", same);
    dispatcher().addLog("again", same);
    dispatcher().log("x", LOGLEVEL_INFO);
    EXPECT_EQ("[I] hello\n[I] x\n[I] x\n", second.str());

    // a null sink removes the one under its name
    dispatcher().addLog("again", nullptr);
    // "y" appears once: after the removal only the "stdout" sink still writes to that stream.
    dispatcher().log("y", LOGLEVEL_INFO);
    EXPECT_EQ("[I] hello\n[I] x\n[I] x\n[I] y\n", second.str());
}

TEST_F(LoggerTest, UnopenableFileStaysSilentAndOthersStillWrite)
{
    std::ostringstream out;
    // This file cannot be opened; the dispatcher must still reach the stream sink registered after
    // it.
    dispatcher().addLog("logfile", new FileLog("/nonexistent-dir/velmora.log", LOGLEVEL_ALL, Log::FLUSH));
    dispatcher().addLog("test", new StreamLog(out));
    dispatcher().log("still here", LOGLEVEL_ERROR);
    EXPECT_EQ("[E] still here\n", out.str());
}

TEST_F(LoggerTest, NothingIsWrittenAfterCleanup)
{
    std::ostringstream out;
    dispatcher().addLog("test", new StreamLog(out));
    dispatcher().cleanup();
    dispatcher().log("gone", LOGLEVEL_ERROR);
    EXPECT_EQ("", out.str());
}

// qualifiedName drops return types, qualifiers, parameter lists, template bindings and lambda
// suffixes, and writes the qualified name into a buffer of the given size.
TEST(LoggerNameTest, QualifiedNameFromPrettyFunction)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ServerNetwork::ServerNetwork(int)", "ServerNetwork::ServerNetwork"},
        {"virtual void Region::update(float)", "Region::update"},
        {"static bool EventSystem::doString(const char*)", "EventSystem::doString"},
        {"std::map<int, std::string> World::getNames() const", "World::getNames"},
        {"void Foo<T>::bar() [with T = int]", "Foo<T>::bar"},
        {"bool Item::operator<(const Item&) const", "Item::operator<"},
        {"Vector Vector::operator-(const Vector&) const", "Vector::operator-"},
        {"void Probe::operator()(int)", "Probe::operator()"},
        {"Probe::operator bool() const", "Probe::operator bool"},
        {"int main(int, char**)", "main"},
        {"{anonymous}::helper()::<lambda(int)>", "{anonymous}::helper"},
        // clang's name of an anonymous namespace.
        {"void (anonymous namespace)::Probe::member()", "{anonymous}::Probe::member"},
        // A pointer or a reference returned: clang glues the sign to the name, gcc to the type.
        {"const char *Probe::name() const", "Probe::name"},
        {"const char* Probe::name() const", "Probe::name"},
        {"const int &Probe::ref() const", "Probe::ref"},
        {"int &&Probe::take()", "Probe::take"},
        {"const char **Probe::names()", "Probe::names"},
        {"std::vector<int *> &Probe::list()", "Probe::list"},
        {"Probe *(anonymous namespace)::make()", "{anonymous}::make"},
        {"Item &Item::operator=(const Item &)", "Item::operator="},
        {"Vector *Vector::operator&()", "Vector::operator&"},
        {"bool Item::operator&&(const Item &) const", "Item::operator&&"},
        {"int *&Probe::slot()", "Probe::slot"},
    };
    for (const auto& c : cases)
    {
        char out[200];
        logging::qualifiedName(c.first, out, sizeof(out));
        EXPECT_STREQ(c.second, out) << c.first;
    }
    // A five-byte buffer holds four characters and the terminating zero, so the name is cut to
    // "Regi".
    char small[5];
    logging::qualifiedName("void Region::update(float)", small, sizeof(small));
    EXPECT_STREQ("Regi", small);
}

// Inside a ThrottleScope at time 500 for "peer 3", only LINES_PER_INTERVAL error lines pass and
// the seven beyond are counted. A scope at the start of the next interval first reports that count
// as a warning, then its own line.
TEST(LogThrottleTest, AFewLinesPerIntervalThenACount)
{
    LogCapture log;
    logging::LogThrottle throttle;
    const int limit = logging::LogThrottle::LINES_PER_INTERVAL;
    {
        logging::ThrottleScope scope(throttle, 500.0, "peer 3");
        for (int i = 0; i < limit + 7; ++i)
            LOG_ERROR("forged %i", i);
        // Lines of lower levels are never held back.
        LOG_DEBUG("still here");
    }
    EXPECT_EQ(static_cast<size_t>(limit), log.count("forged"));
    EXPECT_TRUE(log.contains("still here"));
    // Outside the scope nothing is held back.
    LOG_WARNING("free line");
    EXPECT_TRUE(log.contains("free line"));
    {
        logging::ThrottleScope scope(throttle, 500.0 + logging::LogThrottle::INTERVAL, "peer 3");
        LOG_WARNING("next interval");
    }
    std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("[W] peer 3: 7 more lines held back", lines[lines.size() - 2]);
    EXPECT_EQ("[W] next interval", lines.back());
    // A clock that went back starts a new interval.
    logging::ThrottleScope scope(throttle, 0.0, "peer 3");
    LOG_ERROR("earlier");
    EXPECT_TRUE(log.contains("earlier"));
}
