// Linked into the test binaries whose tests make packets: for the whole run the
// packets' send times and ages come from a clock that stands at packettest::NOW,
// so no age depends on the wall clock.
#include "fixedpacketclock.h"

#include <gtest/gtest.h>

namespace
{
class FixedPacketClockEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_clock = std::make_unique<packettest::FixedPacketClock>(); }
    void TearDown() override { m_clock.reset(); }

private:
    std::unique_ptr<packettest::FixedPacketClock> m_clock;
};

[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new FixedPacketClockEnvironment);
} // namespace
