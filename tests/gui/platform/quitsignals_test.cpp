/*
 * Tests the quit-signal handlers: install is expected to catch SIGINT, SIGTERM and SIGHUP and to
 * ignore SIGPIPE, take returns and resets the count of caught signals together with the last one
 * caught, and uninstall is expected to put back what was there before. The fixture saves all four
 * dispositions around each test and drains any leftover count.
 */
#include "quitsignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// With SIGPIPE, which install ignores.
const int TOUCHED[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

/// Each test finds the signals as the process had them and leaves them so.
class QuitSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four is the length of TOUCHED; m_found keeps one saved action per entry, in the same
        // order.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(sigaction(TOUCHED[i], nullptr, &m_found[i]), 0);
        // Clears a count left by earlier tests, so a test's first take sees only its own raises.
        quitsignals::take();
    }
    void TearDown() override
    {
        // Uninstall runs first, so the saved actions are restored last and override whatever
        // uninstall put back.
        quitsignals::uninstall();
        for (int i = 0; i < 4; ++i)
            sigaction(TOUCHED[i], &m_found[i], nullptr);
    }
    // Reads the current handler without changing it, because the new action passed is null.
    static void (*handlerOf(int signal))(int)
    {
        struct sigaction action = {};
        sigaction(signal, nullptr, &action);
        return action.sa_handler;
    }

    struct sigaction m_found[4] = {};
};
} // namespace

TEST_F(QuitSignalsTest, TheHandlersCountEachSignalForTheFrameLoopAndGoWithUninstall)
{
    // Every signal starts at SIG_DFL, so the final check expects uninstall to bring back exactly
    // that.
    for (int signal : TOUCHED)
        std::signal(signal, SIG_DFL);
    quitsignals::install();
    for (int signal : SIGNALS)
        EXPECT_NE(handlerOf(signal), SIG_DFL) << quitsignals::name(signal);
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);

    // raise returns only after the handler has run, so take already sees the signal.
    std::raise(SIGTERM);
    quitsignals::Taken taken = quitsignals::take();
    EXPECT_EQ(taken.count, 1);
    EXPECT_STREQ(quitsignals::name(taken.signal), "SIGTERM");

    // Two raises between takes give a count of 2, and the signal reported is the later one,
    // SIGHUP.
    std::raise(SIGINT);
    std::raise(SIGHUP);
    taken = quitsignals::take();
    EXPECT_EQ(taken.count, 2);
    EXPECT_STREQ(quitsignals::name(taken.signal), "SIGHUP");
    EXPECT_EQ(quitsignals::take().count, 0);

    quitsignals::uninstall();
    for (int signal : TOUCHED)
        EXPECT_EQ(handlerOf(signal), SIG_DFL) << signal;
}

TEST_F(QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    // As under nohup (SIGHUP) or in a background job (SIGINT).
    for (int ignored : {SIGHUP, SIGINT})
    {
        SCOPED_TRACE(quitsignals::name(ignored));
        // Only the signal under test starts ignored; the others start at the default.
        for (int signal : SIGNALS)
            std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        quitsignals::install();
        EXPECT_EQ(handlerOf(ignored), SIG_IGN);
        // An ignored signal reaches no handler, so it adds nothing to the count while SIGTERM
        // still does.
        std::raise(ignored);
        EXPECT_EQ(quitsignals::take().count, 0);
        std::raise(SIGTERM);
        EXPECT_EQ(quitsignals::take().count, 1);
        quitsignals::uninstall();
        EXPECT_EQ(handlerOf(ignored), SIG_IGN);
    }
}
