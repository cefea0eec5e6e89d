#include "clientcommand.h"
#include "packetheader.h"
#include "stdstreamconv.h"
#include "translatablestring.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace
{
ClientCommand sampleCommand()
{
    ClientCommand c(COMMAND_GAMEFIELD_CLICK);
    c.m_action = "fire ball";
    c.m_goal = Vector(1234.5f, -87.25f);
    c.m_id = 4711;
    return c;
}
} // namespace

// A header and a command through the savegame text form.
static void BM_ClientCommandTextWriteRead(benchmark::State& state)
{
    const ClientCommand command = sampleCommand();
    for (auto _ : state)
    {
        std::stringstream stream;
        StdStreamConv cv(&stream);
        PacketHeader(PACKET_CLIENT_COMMAND, 1).toString(&cv);
        command.toString(&cv);
        PacketHeader header;
        ClientCommand back;
        header.fromString(&cv);
        back.fromString(&cv);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ClientCommandTextWriteRead);

// Writing the same into an outgoing packet (allocation of the buffer included).
static void BM_ClientCommandPacketWrite(benchmark::State& state)
{
    const ClientCommand command = sampleCommand();
    for (auto _ : state)
    {
        ZEPHNetworkPacket packet;
        packet.writeInt(DATA_VERSION);
        PacketHeader(PACKET_CLIENT_COMMAND, 1).toString(&packet);
        command.toString(&packet);
        benchmark::DoNotOptimize(packet.getRawPacket()->position);
        zephPacketFree(packet.getRawPacket());
    }
}
BENCHMARK(BM_ClientCommandPacketWrite);

// Filling in the arguments of a text (the cache is dropped every round).
static void BM_TranslatableStringArguments(benchmark::State& state)
{
    TranslatableString text;
    text.setDomain("velmora-bench-without-catalogue");
    for (auto _ : state)
    {
        text.setTextWithArgs("$1 hits $2 for $3 damage ($$)", {"Goblin", "Ann", "12"});
        benchmark::DoNotOptimize(text.getTranslation());
    }
}
BENCHMARK(BM_TranslatableStringArguments);
