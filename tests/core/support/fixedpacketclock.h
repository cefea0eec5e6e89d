#ifndef VELMORA_FIXEDPACKETCLOCK_H
#define VELMORA_FIXEDPACKETCLOCK_H

#include "zephnetworkpacket.h"

#include <memory>
#include <utility>

namespace packettest
{
/// The time, in seconds, at which the clock of the test binaries that link
/// fixedpacketclock.cpp stands: their packets are sent and read at this time.
constexpr int NOW = 1000000;

/// While alive, packets take their send times and ages from a clock that stands
/// still at the time set; the clock before it comes back afterwards.
class FixedPacketClock
{
public:
    explicit FixedPacketClock(int seconds = NOW) : m_seconds(std::make_shared<int>(seconds))
    {
        m_previous = ZEPHNetworkPacket::setClock([seconds = m_seconds] { return *seconds; });
    }
    ~FixedPacketClock() { ZEPHNetworkPacket::setClock(std::move(m_previous)); }
    FixedPacketClock(const FixedPacketClock&) = delete;
    FixedPacketClock& operator=(const FixedPacketClock&) = delete;

    void set(int seconds) { *m_seconds = seconds; }
    void advance(int seconds) { *m_seconds += seconds; }

private:
    std::shared_ptr<int> m_seconds;
    ZEPHNetworkPacket::Clock m_previous;
};
} // namespace packettest

#endif
