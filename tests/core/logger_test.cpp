/*
 * Checks the layout of a logged line: a StringLog writes into a local buffer, a member function
 * logs an error, and the line must start with the level tag and source path and carry the
 * namespace-qualified function name.
 */
#include "logger.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class StringLog : public Log
{
public:
    explicit StringLog(std::ostringstream& out, int mask = LOGLEVEL_ALL) : Log(mask, FLUSH) { m_stream = &out; }
};

struct Probe
{
    void member() { LOG_ERROR("value %d", 7); }
};
} // namespace

TEST(LoggerTest, LineCarriesFileLineAndQualifiedFunction)
{
    std::ostringstream out;
    LogDispatcher::getInstance().addLog("test", new StringLog(out));
    Probe().member();
    LogDispatcher::getInstance().cleanup();
    const std::string line = out.str();
    EXPECT_EQ(0u, line.find("[E] tests/core/logger_test.cpp:"));
    EXPECT_NE(std::string::npos, line.find(" {anonymous}::Probe::member > value 7\n")) << line;
}
