/*
 * Manages a fixed array of client slots, where a null entry is free. Every per-slot call goes
 * through connectedSlot, so an index out of range, an empty entry or a slot whose status left 1
 * reads as no messages and status -1. Such a slot also ignores status changes and kicks.
 */
#include "servernetwork.h"

#include "logger.h"

ServerNetwork::ServerNetwork(int slotCount)
    : m_slots(slotCount > 0 ? slotCount : 0), m_slotCount(slotCount > 0 ? slotCount : 0)
{
    LOG_DEBUG("Max slots %d", m_slotCount);
}

ServerNetwork::~ServerNetwork()
{
    ServerNetwork::kill();
}

void ServerNetwork::kill()
{
    for (int i = 0; i < m_slotCount; ++i)
        deleteSlot(i);
}

NetworkSlot* ServerNetwork::connectedSlot(int slot)
{
    if (slot < 0 || slot >= m_slotCount || m_slots[slot] == nullptr || m_slots[slot]->getStatus() != NET_CONNECTED)
        return nullptr;
    return m_slots[slot].get();
}

int ServerNetwork::freeSlot() const
{
    for (int i = 0; i < m_slotCount; ++i)
        if (m_slots[i] == nullptr)
            return i;
    return -1;
}

void ServerNetwork::deleteSlot(int slot)
{
    // Resetting the owner destroys the slot, whose destructor returns its queued packets to the
    // network.
    m_slots[slot].reset();
}

int ServerNetwork::numberSlotMessages(int slot)
{
    NetworkSlot* s = connectedSlot(slot);
    return s != nullptr ? s->size() : 0;
}

void ServerNetwork::popSlotMessage(NetworkPacket*& data, int slot)
{
    NetworkSlot* s = connectedSlot(slot);
    data = s != nullptr ? s->pop() : nullptr;
}

int ServerNetwork::getSlotStatus(int slot)
{
    return connectedSlot(slot) != nullptr ? NET_CONNECTED : NET_CONNECT_ERROR;
}

void ServerNetwork::setSlotStatus(int status, int slot)
{
    NetworkSlot* s = connectedSlot(slot);
    if (s != nullptr)
        s->setStatus(status);
}

void ServerNetwork::kickSlot(int slot)
{
    if (connectedSlot(slot) != nullptr)
        deleteSlot(slot);
}

int ServerNetwork::popNewLogin()
{
    if (m_newLogins.empty())
        return NO_SLOT;
    int slot = m_newLogins.front();
    m_newLogins.pop_front();
    return slot;
}
