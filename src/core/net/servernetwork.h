#ifndef VELMORA_SERVERNETWORK_H
#define VELMORA_SERVERNETWORK_H

#include "network.h"

#include <deque>
#include <memory>
#include <vector>

/// The host's network: one slot per connected client, up to a fixed count.
/// Slot operations act only on a slot in range that exists and is connected (status 1).
class ServerNetwork : public Network
{
public:
    explicit ServerNetwork(int slotCount);
    ~ServerNetwork() override;

    /// Deletes every slot.
    void kill() override;
    int numberSlotMessages(int slot) override;
    void popSlotMessage(NetworkPacket*& data, int slot) override;
    /// 1 for a connected slot, -1 otherwise.
    int getSlotStatus(int slot) override;
    /// Changes only a connected slot: a slot that left status 1 keeps its status.
    void setSlotStatus(int status, int slot) override;

    /// Starts the host on the port: 0 on success, -1 on failure.
    virtual int init(int port) = 0;
    /// Deletes the slot and its queued packets.
    virtual void kickSlot(int slot);

    /// No slot: what a search or the logins give when there is none.
    static constexpr int NO_SLOT = -2;

    /// The oldest slot number that connected and was not yet taken, or NO_SLOT.
    int popNewLogin();

protected:
    /// The slot when it is in range, exists and is connected, else null.
    NetworkSlot* connectedSlot(int slot);
    /// First free entry in index order, or -1.
    int freeSlot() const;
    void deleteSlot(int slot);

    std::vector<std::unique_ptr<NetworkSlot>> m_slots;
    int m_slotCount;
    std::deque<int> m_newLogins;
};

#endif
