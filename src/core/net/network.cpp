/*
 * Keeps each connection's received packets in a bounded queue. Push admits a packet only while
 * both caps hold, and pop hands the oldest to the caller. Clear or the destructor return the rest
 * to the owning network through the queue's deleter.
 */
#include "network.h"

#include "logger.h"

NetworkSlot::~NetworkSlot()
{
    if (m_unreportedDrops > 0)
        LOG_WARNING("receive queue: %li more packets dropped", m_unreportedDrops);
    clear();
}

bool NetworkSlot::push(NetworkPacket* packet)
{
    long bytes = packet->getLength();
    // Either cap refuses on its own: with 100 bytes left under the byte cap, a 200-byte packet is
    // dropped even when few packets are queued.
    if (size() >= MAX_QUEUED_PACKETS || m_queuedBytes + bytes > MAX_QUEUED_BYTES)
    {
        // A peer can send faster than the log should grow: one line per interval, with the count.
        ++m_unreportedDrops;
        const auto now = std::chrono::steady_clock::now();
        if (!m_dropReported || now - m_lastDropReport >= DROP_REPORT_INTERVAL)
        {
            LOG_WARNING("receive queue full (%i packets): %li packets dropped, the last of %li bytes", size(),
                        m_unreportedDrops, bytes);
            m_unreportedDrops = 0;
            m_lastDropReport = now;
            m_dropReported = true;
        }
        m_network->deallocatePacket(packet);
        return false;
    }
    m_queue.emplace_back(packet, Release{m_network});
    m_queuedBytes += bytes;
    return true;
}

NetworkPacket* NetworkSlot::pop()
{
    if (m_queue.empty())
        return nullptr;
    // release takes the packet out of the deleter's care, so popping the deque does not free it
    // and the caller now holds it.
    NetworkPacket* packet = m_queue.front().release();
    m_queue.pop_front();
    m_queuedBytes -= packet->getLength();
    return packet;
}

void NetworkSlot::clear()
{
    // Destroying each unique_ptr runs Release, which hands the packet to the network's
    // deallocatePacket.
    m_queue.clear();
    m_queuedBytes = 0;
}
