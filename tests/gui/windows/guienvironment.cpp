#include "guienvironment.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
/// One connection to the X display (when there is one) for the whole test program, as the
/// game holds its window's. A server started without -noreset resets whenever its last client
/// leaves: without this connection, every short-lived one that the code under test opens and
/// closes would reset it, and the next one would meet the reset and find no display.
class DisplayHold
{
public:
    void open()
    {
        if (XDisplayName(nullptr)[0] == '\0')
            return;
        // Another program that left the server a moment ago may have started a reset: it ends soon.
        for (int attempt = 0; attempt < 100 && m_display == nullptr; ++attempt)
        {
            m_display = XOpenDisplay(nullptr);
            if (m_display == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_NE(m_display, nullptr) << "the X display " << XDisplayName(nullptr) << " does not answer";
    }

    void close()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

private:
    Display* m_display = nullptr;
};

/// CEGUI on the NullRenderer for the whole test program.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_display.open();
        startNullGui();
    }
    void TearDown() override
    {
        stopNullGui();
        m_display.close();
    }

private:
    DisplayHold m_display;
};

const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
