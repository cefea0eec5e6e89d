#include "network.h"

#include "logger.h"

NetworkSlot::~NetworkSlot()
{
    clear();
}

bool NetworkSlot::push(NetworkPacket* packet)
{
    long bytes = packet->getLength();
    if (size() >= MAX_QUEUED_PACKETS || m_queuedBytes + bytes > MAX_QUEUED_BYTES)
    {
        LOG_WARNING("receive queue full (%i packets), packet of %li bytes dropped", size(), bytes);
        m_network->deallocatePacket(packet);
        return false;
    }
    m_queue.push_back(packet);
    m_queuedBytes += bytes;
    return true;
}

NetworkPacket* NetworkSlot::pop()
{
    if (m_queue.empty())
        return nullptr;
    NetworkPacket* packet = m_queue.front();
    m_queue.pop_front();
    m_queuedBytes -= packet->getLength();
    return packet;
}

void NetworkSlot::clear()
{
    while (NetworkPacket* packet = pop())
        m_network->deallocatePacket(packet);
}
