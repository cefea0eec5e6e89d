#include "zephclientnetwork.h"

#include "logger.h"
#include "platformhelper.h"
#include "random.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <ctime>

ZEPHClientNetwork::ZEPHClientNetwork(const std::string& bindHost)
    : m_hostUp(zephInitClient(bindHost.empty() ? nullptr : bindHost.c_str()) != 0)
{
    if (!m_hostUp)
        LOG_ERROR("could not create the client host");
}

ZEPHClientNetwork::~ZEPHClientNetwork()
{
    ZEPHClientNetwork::kill();
    m_server.clear();
}

void ZEPHClientNetwork::kill()
{
    // Always released, connected or not: a failed or lost connection must not keep its socket.
    if (m_hostUp)
        zephShutdown();
    m_hostUp = false;
}

void ZEPHClientNetwork::serverConnect(const std::string& hostName, int port)
{
    Random::srand(static_cast<unsigned int>(std::time(nullptr)));
    if (m_hostUp && zephConnect(hostName.c_str(), port))
    {
        m_server.setStatus(NET_CONNECTING);
        return;
    }
    LOG_DEBUG("error connecting to server");
    m_server.setStatus(NET_CONNECT_ERROR);
}

void ZEPHClientNetwork::serverDisconnect()
{
    LOG_DEBUG("closing connection");
    kill();
    PlatformHelper::sleep(10);
    m_server.setStatus(NET_DISCONNECTED);
}

void ZEPHClientNetwork::update()
{
    if (!m_hostUp)
        return;
    zephPollEach(
        [this](ZEPHRawPacket* record)
        {
            if (zephIsData(record))
            {
                m_server.push(new ZEPHNetworkPacket(record));
                return;
            }
            if (record->id == ZEPH_MSG_CONNECT)
            {
                LOG_DEBUG("connected to server");
                m_server.setStatus(NET_CONNECTED);
            }
            else if (record->id == ZEPH_MSG_DISCONNECT)
            {
                LOG_DEBUG("connection timed out");
                m_server.setStatus(NET_TIMEOUT);
            }
            zephPacketFree(record);
        });
}

void ZEPHClientNetwork::pushSlotMessage(NetworkPacket* data, int, int reliability)
{
    ZEPHRawPacket* raw = ZEPHNetworkPacket::prepareSend(data, reliability);
    if (raw != nullptr && m_hostUp)
        zephSendToServer(raw);
}

NetworkPacket* ZEPHClientNetwork::createPacket()
{
    return ZEPHNetworkPacket::create(m_version);
}

void ZEPHClientNetwork::deallocatePacket(NetworkPacket* packet)
{
    ZEPHNetworkPacket::release(packet);
}
