// A network peer driven line by line from standard input, for loopback tests
// that need one transport host per process.
//
//   netpeer server <slots>   listens on 127.0.0.1, a free port; prints "port <n>"
//   netpeer client <port>    connects to 127.0.0.1:<port>
//
// Commands (one per line):
//   server: send <slot> <reliability> <hex body> | kick <slot> | status <slot> <value> | quit
//   client: send <reliability> <hex body> | forge <id> | quit
// Output: the log lines, and "login <slot>", "recv <slot> <hex body>",
// "status <value>" (client, on every change), "getstatus <slot> <value>".
// End of input also quits; so does running for more than a minute.

#include "logger.h"
#include "stdinlines.h"
#include "zephclientnetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"
#include "zephservernetwork.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int BODY_OFFSET = 13; // message id and prefix

std::string toHex(const unsigned char* data, int length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < length; ++i)
    {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 0xF];
    }
    return hex;
}

std::vector<char> fromHex(const std::string& hex)
{
    std::vector<char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

std::string bodyHex(NetworkPacket* packet)
{
    int length = packet->getLength() - BODY_OFFSET;
    return length > 0 ? toHex(packet->getData() + BODY_OFFSET, length) : "";
}

void sendBody(Network& net, int slot, int reliability, const std::string& hex)
{
    NetworkPacket* packet = net.createPacket();
    std::vector<char> body = fromHex(hex);
    packet->writeBytes(body.data(), static_cast<int>(body.size()));
    net.pushSlotMessage(packet, slot, reliability);
    net.deallocatePacket(packet);
}

/// Prints "recv <slot> <hex body>" for each packet queued on the slot and releases it.
void printReceived(Network& net, int slot)
{
    NetworkPacket* packet;
    for (net.popSlotMessage(packet, slot); packet != nullptr; net.popSlotMessage(packet, slot))
    {
        std::cout << "recv " << slot << " " << bodyHex(packet) << std::endl;
        net.deallocatePacket(packet);
    }
}

/// Runs step every few milliseconds with the commands that arrived until one
/// returns false, input ends or a minute has passed.
template <typename Step> void run(Step step)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string pending;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<std::string> lines;
        bool open = readLines(pending, lines);
        if (!step(lines) || !open)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int runServer(int slots)
{
    ZEPHServerNetwork net(slots, "127.0.0.1");
    net.setVersion(DATA_VERSION);
    if (net.init(0) != 0)
        return 1;
    std::cout << "port " << net.getPort() << std::endl;
    run(
        [&](const std::vector<std::string>& commands)
        {
            for (const std::string& line : commands)
            {
                std::istringstream in(line);
                std::string command, hex;
                int slot = 0, value = 0;
                in >> command >> slot;
                if (command == "quit")
                    return false;
                if (command == "send" && in >> value >> hex)
                    sendBody(net, slot, value, hex);
                else if (command == "kick")
                    net.kickSlot(slot);
                else if (command == "status" && in >> value)
                    net.setSlotStatus(value, slot);
                if (command == "status" || command == "getstatus")
                    std::cout << "getstatus " << slot << " " << net.getSlotStatus(slot) << std::endl;
            }
            net.update();
            for (int slot; (slot = net.popNewLogin()) != -2;)
                std::cout << "login " << slot << std::endl;
            for (int slot = 0; slot < slots; ++slot)
                printReceived(net, slot);
            return true;
        });
    net.kill();
    return 0;
}

int runClient(int port)
{
    ZEPHClientNetwork net("127.0.0.1");
    net.setVersion(DATA_VERSION);
    net.serverConnect("127.0.0.1", port);
    int shown = -100;
    run(
        [&](const std::vector<std::string>& commands)
        {
            for (const std::string& line : commands)
            {
                std::istringstream in(line);
                std::string command, hex;
                int value = 0;
                in >> command;
                if (command == "quit")
                {
                    net.serverDisconnect();
                    return false;
                }
                if (command == "send" && in >> value >> hex)
                    sendBody(net, 0, value, hex);
                else if (command == "forge" && in >> value)
                {
                    // A datagram that claims a control id, as a hostile client could send.
                    NetworkPacket* packet = net.createPacket();
                    zephPacketSetId(static_cast<ZEPHNetworkPacket*>(packet)->getRawPacket(), value);
                    net.pushSlotMessage(packet, 0, 1);
                    net.deallocatePacket(packet);
                }
            }
            net.update();
            printReceived(net, 0);
            if (net.getSlotStatus(0) != shown)
            {
                shown = net.getSlotStatus(0);
                std::cout << "status " << shown << std::endl;
            }
            return true;
        });
    std::cout << "status " << net.getSlotStatus(0) << std::endl;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: netpeer server <slots> | netpeer client <port>" << std::endl;
        return 2;
    }
    LogDispatcher::getInstance().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH));
    std::string mode = argv[1];
    int value = std::atoi(argv[2]);
    int result = mode == "server" ? runServer(value) : mode == "client" ? runClient(value) : 2;
    LogDispatcher::destroyInstance();
    return result;
}
