#include "regioncheck.h"
#include "world.h"

#include "clientnetwork.h"
#include "creature.h"
#include "creaturetestutil.h"
#include "fakeclientnetwork.h"
#include "fixedpacketclock.h"
#include "fraction.h"
#include "packetheader.h"
#include "quest.h"
#include "regiondata.h"
#include "servernetwork.h"
#include "worldtestutil.h"

#include <algorithm>
#include <memory>

using namespace worldtest;

namespace
{
/// One packet a World sent: slot, header and the body to read.
struct SentPacket
{
    int m_slot;
    PacketHeader m_header;
    std::vector<unsigned char> m_datagram;
};

/// A host network without sockets: clients connect, send and leave by the
/// test's calls, and every packet the World sends is kept.
class FakeServerNetwork : public ServerNetwork
{
public:
    explicit FakeServerNetwork(int slots) : ServerNetwork(slots) {}
    ~FakeServerNetwork() override { kill(); }

    int init(int) override { return 0; }
    void update() override {}
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    void pushSlotMessage(NetworkPacket* data, int slot, int) override
    {
        ZEPHRawPacket* raw = static_cast<ZEPHNetworkPacket*>(data)->getRawPacket();
        SentPacket sent;
        sent.m_slot = slot;
        sent.m_datagram.resize(zephPacketDatagramSize(raw));
        zephPacketToDatagram(raw, sent.m_datagram.data());
        ReceivedBody body(sent.m_datagram);
        sent.m_header.fromString(body.cv());
        m_sent.push_back(sent);
    }

    void connect(int slot)
    {
        m_slots[slot].reset(new NetworkSlot(this));
        m_newLogins.push_back(slot);
    }
    /// A packet from the slot's client: header, the body written by write, sent sendAge seconds ago.
    void receive(int slot, int content, short number, const std::function<void(CharConv&)>& write = nullptr,
                 int sendAge = 0)
    {
        ZEPHNetworkPacket out;
        out.writeInt(DATA_VERSION);
        PacketHeader(content, number).toString(&out);
        if (write)
            write(out);
        std::vector<unsigned char> datagram(zephPacketDatagramSize(out.getRawPacket()));
        zephPacketToDatagram(out.getRawPacket(), datagram.data());
        zephPacketFree(out.getRawPacket());
        unsigned int sendTime = static_cast<unsigned int>(packettest::NOW - sendAge);
        for (int i = 0; i < 4; ++i)
            datagram[5 + i] = static_cast<unsigned char>(sendTime >> (24 - 8 * i));
        ZEPHRawPacket* raw = zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size()));
        m_slots[slot]->push(new ZEPHNetworkPacket(raw));
    }
    void disconnect(int slot) { m_slots[slot]->setStatus(NET_DISCONNECTED); }

    /// The content types sent to a slot, in order.
    std::vector<int> contents(int slot) const
    {
        std::vector<int> types;
        for (const SentPacket& p : m_sent)
            if (p.m_slot == slot)
                types.push_back(p.m_header.m_content);
        return types;
    }
    const SentPacket* last(int slot, int content) const
    {
        const SentPacket* found = nullptr;
        for (const SentPacket& p : m_sent)
            if (p.m_slot == slot && p.m_header.m_content == content)
                found = &p;
        return found;
    }

    /// A sent packet opened for reading, standing after its header.
    class ReceivedBody
    {
    public:
        explicit ReceivedBody(const std::vector<unsigned char>& datagram)
        {
            m_raw = zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size()));
            m_packet.reset(new ZEPHNetworkPacket(m_raw));
        }
        ~ReceivedBody() { zephPacketFree(m_raw); }
        CharConv* cv() { return m_packet.get(); }

    private:
        ZEPHRawPacket* m_raw;
        std::unique_ptr<ZEPHNetworkPacket> m_packet;
    };

    std::vector<SentPacket> m_sent;
};

/// The NetEvents (type and id) sent to a slot, in order.
/// Type and id of every NetEvent sent to the slot; their data into datas when given.
std::vector<std::pair<int, int>> eventsTo(const FakeServerNetwork& network, int slot, std::vector<int>* datas = nullptr)
{
    std::vector<std::pair<int, int>> events;
    for (const SentPacket& p : network.m_sent)
    {
        if (p.m_slot != slot || p.m_header.m_content != PACKET_NET_EVENT)
            continue;
        FakeServerNetwork::ReceivedBody body(p.m_datagram);
        PacketHeader header;
        header.fromString(body.cv());
        char type = 0;
        int data = 0;
        int id = 0;
        body.cv()->readChar(type);
        body.cv()->readInt(data);
        body.cv()->readInt(id);
        events.emplace_back(type, id);
        if (datas != nullptr)
            datas->push_back(data);
    }
    return events;
}

std::function<void(CharConv&)> savegame(const std::string& name, const std::string& region = "start",
                                        const std::string& location = "gate")
{
    return [=](CharConv& cv) { writeSavegame(cv, name, RegionLocation{region, location}); };
}

std::function<void(CharConv&)> chat(const std::string& text)
{
    return [=](CharConv& cv) { TranslatableString(text, "").toString(&cv); };
}

/// A host World for up to three players with the start region 1 ("start",
/// location "gate") and region 2 ("cave", location "entry"), its own player
/// "host" placed at the gate.
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventSystem::init();
        registerTestPlayerClass();
        makeHost(3);
    }

    void TearDown() override
    {
        World::deleteWorld();
        Action::clearAbilityData();
        ObjectFactory::reset();
        EventSystem::cleanup();
    }

    void makeHost(int players)
    {
        // A host on any free port, then given a transport of the test's own.
        ASSERT_TRUE(World::createWorld(true, 0, true, players));
        World* host = World::getWorld();
        // What the game's scripts do for every player they hear of.
        EventSystem::doString("function addPlayer(id) end function initPlayerVars(id) end "
                              "function updatePlayerVars(id) end function writeSavegame() end");
        // Idle players stay idle for the whole test: their clients hear of nothing.
        creaturetest::addAbility("<Ability type=\"noaction\" time=\"1000000\"/>");
        m_world = host;
        m_network = new FakeServerNetwork(players);
        host->setNetwork(m_network);
        for (short id : {1, 2})
        {
            Region* region = new Region(16, 16, id, id == 1 ? "start" : "cave");
            region->addLocation(id == 1 ? "gate" : "entry", Vector(20.0f, 20.0f));
            host->insertRegion(id, std::unique_ptr<Region>(region));
            host->setRegionId(region->getName(), id);
        }
        host->setStartPosition("start", "gate");
        host->setWaypointInfo(WaypointInfo{"cave", 2, 0.25f, 0.75f});
        host->createFraction("goblins");
        PacketRoundTrip record;
        savegame("host")(record.out());
        host->handleSavegame(&record.in(), World::LOCAL_SLOT);
        host->update(20.0f);
        m_local = host->getLocalPlayer();
    }

    /// Connects a client on the slot and lets it send its savegame; two frames.
    Player* join(int slot, const std::string& name)
    {
        m_network->connect(slot);
        m_world->update(20.0f);
        m_network->receive(slot, PACKET_SAVEGAME, 1, savegame(name));
        m_world->update(20.0f);
        return m_world->getPlayerBySlot(slot);
    }

    void requestRegion(int slot, short region)
    {
        m_network->receive(slot, PACKET_DATA_REQUEST, 1,
                           [region](CharConv& cv)
                           {
                               DataRequest request;
                               request.m_kind = DataRequest::REGION;
                               request.m_id = region;
                               request.m_regionId = region;
                               request.toString(&cv);
                           });
        m_world->update(20.0f);
    }

    std::vector<std::vector<unsigned char>> sentTo(int slot) const
    {
        std::vector<std::vector<unsigned char>> sent;
        for (const SentPacket& p : m_network->m_sent)
            if (p.m_slot == slot)
                sent.push_back(p.m_datagram);
        return sent;
    }

    /// The client's own process: its World (the host's goes), its network and its savegame.
    World* startClient(const std::string& name, FakeClientNetwork*& network)
    {
        if (!World::createWorld(false, 0, true, 1))
            return nullptr;
        World* client = World::getWorld();
        EventSystem::doString("function addPlayer(id) end function initPlayerVars(id) end "
                              "function updatePlayerVars(id) end function writeSavegame() end");
        network = new FakeClientNetwork;
        client->setNetwork(network);
        PacketRoundTrip record;
        savegame(name)(record.out());
        client->handleSavegame(&record.in(), World::LOCAL_SLOT);
        return client;
    }

    World* m_world = nullptr;
    FakeServerNetwork* m_network = nullptr;
    Player* m_local = nullptr;
};
} // namespace

TEST_F(HostTest, AJoiningClientIsAcceptedAndPlaced)
{
    LogCapture log;
    Player* bob = join(0, "bob");
    ASSERT_NE(nullptr, bob);
    EXPECT_TRUE(log.contains("user login detected: 0"));
    EXPECT_TRUE(log.contains("got savegame from slot 0"));
    // In this order; the World's NetEvents of the frame (its party entry) follow.
    std::vector<int> contents = m_network->contents(0);
    contents.resize(6);
    EXPECT_EQ((std::vector<int>{PACKET_REGION_CHANGE, PACKET_PLAYER_ID, PACKET_PLAYER_DATA, PACKET_WORLD_MAP,
                                PACKET_PARTY, PACKET_FRACTION}),
              contents);
    EXPECT_EQ(1, m_network->last(0, PACKET_REGION_CHANGE)->m_header.m_number);
    {
        FakeServerNetwork::ReceivedBody body(m_network->last(0, PACKET_PLAYER_ID)->m_datagram);
        PacketHeader header;
        header.fromString(body.cv());
        int id = 0;
        int fraction = -1;
        body.cv()->readInt(id);
        body.cv()->readInt(fraction);
        EXPECT_EQ(bob->getId(), id);
        EXPECT_EQ(0, fraction);
    }
    // The newcomer hears of the host's player; the host's own slot gets nothing.
    EXPECT_EQ(1, m_network->last(0, PACKET_PLAYER_DATA)->m_header.m_number);
    EXPECT_EQ(0, m_network->last(0, PACKET_PARTY)->m_header.m_number);
    EXPECT_TRUE(m_network->contents(-1).empty());
    EXPECT_EQ(GameObject::STATE_REGION_DATA_WAITING, bob->getState());

    // The snapshot only for its own region, then placement and NetEvent 12.
    requestRegion(0, 2);
    EXPECT_EQ(nullptr, m_network->last(0, PACKET_REGION_DATA));
    EXPECT_TRUE(log.contains("region data request of slot 0 for region 2 ignored"));
    requestRegion(0, 1);
    ASSERT_NE(nullptr, m_network->last(0, PACKET_REGION_DATA));
    EXPECT_EQ(1, m_network->last(0, PACKET_REGION_DATA)->m_header.m_number);
    EXPECT_EQ(GameObject::STATE_REGION_DATA_COMPLETE, bob->getState());
    m_world->update(20.0f);
    EXPECT_EQ(GameObject::STATE_ACTIVE, bob->getState());
    EXPECT_EQ(bob, m_world->getRegion(1)->getObject(bob->getId()));
    std::vector<std::pair<int, int>> events = eventsTo(*m_network, 0);
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(),
                                      std::make_pair(static_cast<int>(NetEvent::PLAYER_CHANGED_REGION), bob->getId())));

    // A second client also hears of the first, and the first of the second.
    join(1, "carl");
    EXPECT_EQ(2, m_network->last(1, PACKET_PLAYER_DATA)->m_header.m_number);
    EXPECT_EQ(1, m_network->last(0, PACKET_PLAYER_DATA)->m_header.m_number);
}

TEST_F(HostTest, BeyondMaxPlayersTheSavegameIsRefused)
{
    makeHost(2);
    LogCapture log;
    ASSERT_NE(nullptr, join(0, "bob"));
    EXPECT_EQ(nullptr, join(1, "carl"));
    EXPECT_TRUE(log.contains("Rejected Savegame from Slot 1"));
    EXPECT_EQ(std::vector<int>{PACKET_SAVEGAME_REJECTED}, m_network->contents(1));
    EXPECT_EQ(2u, m_world->getPlayersBySlot().size());
    EXPECT_TRUE(m_world->getPendingLogins().empty());

    // The refused client stays connected long enough to learn of it; what it sends meanwhile goes unread.
    m_network->receive(1, PACKET_SAVEGAME, 1, savegame("carl"));
    m_world->update(20.0f);
    EXPECT_EQ(NET_CONNECTED, m_network->getSlotStatus(1));
    EXPECT_EQ(0, m_network->numberSlotMessages(1));
    EXPECT_EQ(1, log.count("got savegame from slot 1"));
    for (int frame = 0; frame < 50; ++frame)
        m_world->update(20.0f);
    EXPECT_EQ(NET_CONNECT_ERROR, m_network->getSlotStatus(1));
    EXPECT_EQ(2u, m_world->getPlayersBySlot().size());
}

TEST_F(HostTest, PendingLogins)
{
    LogCapture log;
    m_network->connect(0);
    m_network->connect(1);
    m_world->update(20.0f);
    EXPECT_EQ((std::vector<int>{0, 1}), m_world->getPendingLogins());
    // Anything but a savegame first: the slot keeps waiting.
    m_network->receive(0, PACKET_CHAT, 1, chat("hi"));
    m_network->disconnect(1);
    m_world->update(20.0f);
    EXPECT_TRUE(log.contains("unknown type 212"));
    EXPECT_EQ(std::vector<int>{0}, m_world->getPendingLogins());
    m_network->receive(0, PACKET_SAVEGAME, 1, savegame("bob"));
    m_world->update(20.0f);
    EXPECT_TRUE(m_world->getPendingLogins().empty());
    EXPECT_NE(nullptr, m_world->getPlayerBySlot(0));
}

TEST_F(HostTest, ChatAndConsoleLines)
{
    Player* bob = join(0, "bob");
    join(1, "carl");
    m_network->receive(0, PACKET_CHAT, 5, chat("hello"));
    m_world->update(20.0f);
    EXPECT_EQ("<bob> hello", lastMessage(m_local));
    EXPECT_EQ("hello", bob->getSpeakText().m_text.getRawText());
    const SentPacket* message = m_network->last(1, PACKET_MESSAGE);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(5, message->m_header.m_number);
    FakeServerNetwork::ReceivedBody body(message->m_datagram);
    PacketHeader header;
    header.fromString(body.cv());
    TranslatableString text;
    ASSERT_TRUE(text.fromString(body.cv()));
    EXPECT_EQ("<bob> hello", text.getRawText());
    EXPECT_EQ(nullptr, m_network->last(0, PACKET_MESSAGE));

    // A client's "$" line is chat, never a command; the host's own runs (what it returns is
    // shown) and is not sent.
    const std::string line = "$return 'ran' .. 'here'";
    m_network->receive(0, PACKET_CHAT, 7, chat(line));
    m_world->update(20.0f);
    EXPECT_EQ("<bob> " + line, lastMessage(m_local));
    size_t sent = m_network->m_sent.size();
    m_world->handleMessage(TranslatableString(line, ""), World::LOCAL_SLOT);
    EXPECT_EQ("ranhere", lastMessage(m_local));
    EXPECT_EQ(sent, m_network->m_sent.size());

    // Incoming lines are capped in characters, not bytes.
    std::string umlauts;
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xA4";
    m_network->receive(0, PACKET_CHAT, 300, chat(umlauts));
    m_world->update(20.0f);
    EXPECT_EQ("<bob> " + umlauts.substr(0, 2 * World::MAX_CHAT_LENGTH), lastMessage(m_local));
}

TEST(ChatLine, IsCutAfterItsLastWholeCharacter)
{
    const std::string euro = "\xE2\x82\xAC";
    const std::string a199(World::MAX_CHAT_LENGTH - 1, 'a');
    const struct
    {
        std::string line;
        std::string cut;
    } cases[] = {
        {"", ""},
        {std::string(World::MAX_CHAT_LENGTH, 'a'), std::string(World::MAX_CHAT_LENGTH, 'a')},
        {std::string(World::MAX_CHAT_LENGTH + 50, 'a'), std::string(World::MAX_CHAT_LENGTH, 'a')},
        {a199 + euro + "b", a199 + euro},
        {a199 + "b" + euro, a199 + "b"},
        // A stray continuation byte counts with the character before it.
        {a199 + "b\x82", a199 + "b\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(World::cutChatLine(c.line), c.cut) << c.line.size();
}

TEST_F(HostTest, CommandsAndTheirDelay)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    m_world->update(20.0f);
    ASSERT_EQ(m_world->getRegion(1), bob->getRegion());
    // A walk of 4 s that a late command starts at once, shortened by the delay.
    creaturetest::addAbility("<Ability type=\"walk\" target_type=\"none\" time=\"4000\"/>");
    bob->getBaseAttr().m_abilities["walk"] = CreatureAbility();
    bob->recalcAttributes();
    LogCapture log;
    auto send = [&](int age, const Vector& goal)
    {
        ClientCommand command(COMMAND_GAMEFIELD_CLICK);
        command.m_action = "walk";
        command.m_goal = goal;
        m_network->receive(
            0, PACKET_CLIENT_COMMAND, 1, [&](CharConv& cv) { command.toString(&cv); }, age);
        m_world->update(20.0f);
    };
    // In time: planned, to start when the idle action ends.
    send(0, Vector(40.0f, 20.0f));
    EXPECT_EQ("walk", bob->getNextCommand().m_type);
    EXPECT_EQ(40.0f, bob->getNextCommand().m_goalX);
    EXPECT_EQ("noaction", bob->getAction().m_type);
    // A forged or ancient send time is logged and compensates for one second at most.
    bob->stopAction();
    send(5000, Vector(20.0f, 40.0f));
    EXPECT_TRUE(log.contains("got packet with delay"));
    EXPECT_EQ(40.0f, bob->getCommand().m_goalY);
    EXPECT_EQ("walk", bob->getAction().m_type);
    EXPECT_FLOAT_EQ(4000.0f - 1000.0f, bob->getAction().m_time);
    m_world->handleCommand(ClientCommand(COMMAND_PARTY_LEAVE), 5);
    EXPECT_TRUE(log.contains("no player in slot 5"));
}

TEST_F(HostTest, PlayersChangeRegionsAndLeaveDuringAFightWithAgedPackets)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    Player* carl = join(1, "carl");
    requestRegion(1, 1);
    creaturetest::addAbility("<Ability type=\"walk\" target_type=\"none\" time=\"4000\"/>");
    for (Player* player : {bob, carl})
    {
        player->getBaseAttr().m_abilities["walk"] = CreatureAbility();
        player->recalcAttributes();
    }
    // A goblin at the cave's entry, found by every search there as its AI and arrows would.
    Region* cave = m_world->getRegion(2);
    ASSERT_TRUE(cave->insertObject(new creaturetest::TestCreature(World::newObjectId(), "MONSTER"), 24.0f, 20.0f));
    auto near = [cave]()
    {
        Shape around = circle(20.0f, 20.0f, 8.0f);
        WorldObjectList found;
        cave->getObjectsInShape(&around, &found, 0xFF, WorldObject::GROUP_ALL);
        std::vector<int> ids;
        for (WorldObject* object : found)
            ids.push_back(object->getId());
        return ids;
    };
    const std::vector<int> goblin = near();
    ASSERT_EQ(1u, goblin.size());
    // Every command left the client a second before it arrives.
    auto walk = [&](int slot, const Vector& goal)
    {
        ClientCommand command(COMMAND_GAMEFIELD_CLICK);
        command.m_action = "walk";
        command.m_goal = goal;
        m_network->receive(
            slot, PACKET_CLIENT_COMMAND, 1, [&](CharConv& cv) { command.toString(&cv); }, 1);
        m_world->update(20.0f);
    };
    auto sound = [&]()
    {
        EXPECT_TRUE(regioncheck::isConsistent(*m_world->getRegion(1)));
        EXPECT_TRUE(regioncheck::isConsistent(*cave));
    };

    // Both walk in the start region; the host sends them to the cave while they do.
    for (Player* player : {bob, carl})
        player->stopAction();
    walk(0, Vector(40.0f, 20.0f));
    walk(1, Vector(40.0f, 30.0f));
    ASSERT_EQ("walk", bob->getAction().m_type);
    for (Player* player : {bob, carl})
        ASSERT_TRUE(m_world->insertPlayerIntoRegion(player, 2, "entry"));
    ASSERT_EQ(GameObject::STATE_REGION_DATA_WAITING, bob->getState());

    // Their aged commands wait: nothing of them reaches the cave before its data is sent.
    walk(0, Vector(20.0f, 40.0f));
    walk(1, Vector(30.0f, 40.0f));
    EXPECT_EQ(goblin, near());
    EXPECT_EQ(nullptr, cave->getObject(bob->getId()));
    sound();

    // Carl leaves while he waits; bob arrives, and his command takes effect there.
    m_network->disconnect(1);
    m_world->update(20.0f);
    ASSERT_EQ(nullptr, m_world->getPlayerBySlot(1));
    requestRegion(0, 2);
    m_world->update(20.0f);
    ASSERT_EQ(bob, cave->getObject(bob->getId()));
    EXPECT_EQ("walk", bob->getNextCommand().m_type);
    EXPECT_EQ(40.0f, bob->getNextCommand().m_goalY);
    sound();

    // He leaves in the middle of the next aged command: the searches find only the goblin.
    walk(0, Vector(24.0f, 24.0f));
    m_network->disconnect(0);
    m_world->update(20.0f);
    ASSERT_EQ(nullptr, m_world->getPlayerBySlot(0));
    EXPECT_EQ(goblin, near());
    sound();
}

TEST_F(HostTest, ForgedPacketsOfOneClientLogAFewLinesAndACount)
{
    join(0, "bob");
    requestRegion(0, 1);
    join(1, "carl");
    requestRegion(1, 1);
    auto forge = [&](int slot, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_network->receive(slot, PACKET_CLIENT_COMMAND, 1,
                               [](CharConv& cv) { ClientCommand(COMMAND_DIALOGUE_ANSWER).toString(&cv); });
        }
        m_world->update(20.0f);
    };
    LogCapture log;
    forge(0, 197);
    const size_t limit = logging::LogThrottle::LINES_PER_INTERVAL;
    EXPECT_EQ(limit, log.count("answer without dialogue"));
    // Another client's lines are its own.
    forge(1, 1);
    EXPECT_EQ(limit + 1, log.count("answer without dialogue"));

    // After the interval of game time, the next line goes out with the count of those held back.
    for (int frame = 0; frame * 100.0 < logging::LogThrottle::INTERVAL; ++frame)
        m_world->update(100.0f);
    forge(0, 1);
    EXPECT_TRUE(log.contains("slot 0: 192 more lines held back"));
    EXPECT_EQ(limit + 2, log.count("answer without dialogue"));
    // A client that leaves has its count reported.
    forge(0, 10);
    m_network->disconnect(0);
    m_world->update(20.0f);
    EXPECT_TRUE(log.contains("slot 0: 6 more lines held back"));
    EXPECT_FALSE(log.contains("slot 1:"));
}

TEST_F(HostTest, ALostClientLeavesAndTheOthersHearOfIt)
{
    Player* bob = join(0, "bob");
    join(1, "carl");
    requestRegion(0, 1);
    m_world->update(20.0f);
    int id = bob->getId();
    m_world->getParty(1)->addCandidate(id);
    m_network->disconnect(0);
    LogCapture log;
    m_world->update(20.0f);
    EXPECT_TRUE(log.contains("player " + std::to_string(id) + " has quit"));
    EXPECT_EQ(nullptr, m_world->getPlayer(id));
    EXPECT_EQ(nullptr, m_world->getRegion(1)->getObject(id));
    EXPECT_EQ(0u, m_world->getParty(0)->getMembers().count(id));
    EXPECT_TRUE(m_world->getParty(1)->getCandidates().empty());
    std::vector<std::pair<int, int>> toCarl = eventsTo(*m_network, 1);
    ASSERT_FALSE(toCarl.empty());
    EXPECT_EQ(std::make_pair(static_cast<int>(NetEvent::PLAYER_LEFT), id), toCarl.back());
}

TEST_F(HostTest, PlacementFallsBackToTheStart)
{
    struct Case
    {
        const char* name;
        short region;
        std::string location;
        bool result;
        short placedIn;
    };
    const Case cases[] = {
        {"a region without data sends the player to the start", 7, "entry", true, 1},
        {"a location the region lacks sends it to the start location", 2, "nowhere", true, 1},
        {"a known region and location", 2, "entry", true, 2},
        {"a region whose data cannot be generated sends the player to the start", 5, "entry", true, 1},
    };
    RegionData* mine = new RegionData;
    mine->m_name = "mine";
    m_world->registerRegionData(mine, 5);
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.result, m_world->insertPlayerIntoRegion(m_local, c.region, c.location)) << c.name;
        m_world->update(20.0f);
        m_world->update(20.0f);
        EXPECT_EQ(c.placedIn, m_local->getRegionId()) << c.name;
        EXPECT_EQ(m_local, m_world->getRegion(c.placedIn)->getObject(m_local->getId())) << c.name;
        EXPECT_EQ(GameObject::STATE_ACTIVE, m_local->getState()) << c.name;
        if (c.placedIn == 1)
        {
            EXPECT_EQ("start", m_local->getRevivePosition().m_region) << c.name;
            EXPECT_EQ("gate", m_local->getRevivePosition().m_location) << c.name;
        }
    }

    EXPECT_EQ(nullptr, m_world->getRegion(5));

    // Without data for the start region itself: false, nobody placed, no endless retry.
    Region* start = m_world->removeRegion(1);
    start->removeObject(m_local);
    delete start;
    EXPECT_FALSE(m_world->insertPlayerIntoRegion(m_local, 7, "entry"));
}

TEST_F(HostTest, AClientWorldBuildsItselfFromWhatTheHostSent)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    m_world->update(20.0f);
    m_world->getParty(0)->setRelation(3, 2);
    m_world->update(20.0f);
    int bobId = bob->getId();
    int hostId = m_local->getId();
    std::vector<std::vector<unsigned char>> received = sentTo(0);

    // The client's own process: its World, its savegame, then the host's packets.
    FakeClientNetwork* network = nullptr;
    World* client = startClient("bob", network);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(std::vector<int>{PACKET_SAVEGAME}, network->m_sent);
    Player* local = client->getLocalPlayer();
    for (const std::vector<unsigned char>& datagram : received)
        network->feed(datagram);
    client->update(20.0f);

    EXPECT_EQ(bobId, local->getId());
    EXPECT_EQ(local, client->getPlayer(bobId));
    EXPECT_EQ(local, client->getPlayerBySlot(World::LOCAL_SLOT));
    ASSERT_NE(nullptr, client->getPlayer(hostId));
    EXPECT_EQ("host", client->getPlayer(hostId)->getOwnName().getRawText());
    EXPECT_EQ(2, client->getRegionId("cave"));
    ASSERT_EQ(1u, client->getWaypointInfos().size());
    EXPECT_EQ(0.75f, client->getWaypointInfos().at(2).m_worldY);
    ASSERT_NE(nullptr, client->getFraction(10001));
    EXPECT_EQ("goblins", client->getFraction(10001)->getName());
    EXPECT_EQ((std::set<int>{hostId, bobId}), client->getParty(0)->getMembers());
    EXPECT_EQ(2, client->getParty(0)->getRelation(3));

    // The snapshot built the region with the host in it; NetEvent 12 placed the local player.
    Region* region = client->getRegion(1);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ("start", region->getName());
    EXPECT_EQ(client->getPlayer(hostId), region->getObject(hostId));
    EXPECT_EQ(local, region->getObject(bobId));
    EXPECT_EQ(GameObject::STATE_ACTIVE, local->getState());
    EXPECT_TRUE(regioncheck::isConsistent(*region));

    // NetEvents of one packet are read until the first that cannot be applied.
    PacketRoundTrip events;
    PacketHeader(PACKET_NET_EVENT, 3).toString(&events.out());
    for (const NetEvent& event : {NetEvent(NetEvent::MUSIC_LIST, 0, 1), NetEvent(NetEvent::OBJECT_CHANGED, 4, 999),
                                  NetEvent(NetEvent::CUTSCENE_MODE, 1, 1)})
    {
        events.out().writeChar(static_cast<char>(event.m_type));
        events.out().writeInt(event.m_data);
        events.out().writeInt(event.m_id);
        if (event.m_type == NetEvent::MUSIC_LIST)
        {
            events.out().writeShort(1);
            events.out().writeString("battle.ogg");
        }
    }
    LogCapture log;
    network->feed(events);
    client->update(20.0f);
    EXPECT_EQ(std::list<std::string>{"battle.ogg"}, region->getMusicList());
    EXPECT_FALSE(region->getCutsceneMode());
    // An object the client lacks (one of a type it could not make) is named once, not at every change.
    PacketRoundTrip missing;
    PacketHeader(PACKET_NET_EVENT, 1).toString(&missing.out());
    missing.out().writeChar(static_cast<char>(NetEvent::OBJECT_CHANGED));
    missing.out().writeInt(4);
    missing.out().writeInt(999);
    for (int i = 0; i < 3; ++i)
    {
        network->feed(missing);
        client->update(20.0f);
    }
    EXPECT_EQ(1u, log.count("object 999 for event does not exist")) << log.text();

    // Region change: the player leaves its copy and asks for the new region's snapshot.
    PacketRoundTrip change;
    PacketHeader(PACKET_REGION_CHANGE, 2).toString(&change.out());
    network->feed(change);
    client->update(20.0f);
    EXPECT_EQ(nullptr, region->getObject(bobId));
    EXPECT_EQ(GameObject::STATE_ENTER_REGION, local->getState());
    client->update(20.0f);
    EXPECT_EQ(GameObject::STATE_REGION_DATA_WAITING, local->getState());
    EXPECT_EQ(PACKET_DATA_REQUEST, network->m_sent.back());
    // In the next region it is named again.
    network->feed(missing);
    client->update(20.0f);
    EXPECT_EQ(2u, log.count("object 999 for event does not exist")) << log.text();

    // A lost connection: the local player is leaving.
    network->setSlotStatus(NET_TIMEOUT, 0);
    client->update(20.0f);
    EXPECT_EQ(GameObject::STATE_QUIT, local->getState());
}

// A faulty or hostile host names its own player static in the snapshot it sends. The client refuses
// that state: the player stays the World's, in the region's objects, and a second snapshot and the
// end of the World delete nothing of it.
TEST_F(HostTest, AClientRefusesAStaticPlayerInTheHostsRecords)
{
    Player* bob = join(0, "bob");
    ASSERT_NE(nullptr, bob);
    m_local->setState(GameObject::STATE_STATIC);
    requestRegion(0, 1);
    int hostId = m_local->getId();
    std::vector<std::vector<unsigned char>> received = sentTo(0);
    const SentPacket* snapshot = m_network->last(0, PACKET_REGION_DATA);
    ASSERT_NE(nullptr, snapshot);
    std::vector<unsigned char> again = snapshot->m_datagram;

    FakeClientNetwork* network = nullptr;
    World* client = startClient("bob", network);
    ASSERT_NE(nullptr, client);
    LogCapture log(LOGLEVEL_WARNING);
    for (const std::vector<unsigned char>& datagram : received)
        network->feed(datagram);
    client->update(20.0f);
    Player* host = client->getPlayer(hostId);
    ASSERT_NE(nullptr, host);
    Region* region = client->getRegion(1);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(host, region->getObject(hostId));
    EXPECT_FALSE(region->isOwned(host));
    EXPECT_TRUE(region->getStaticObjects().empty());
    EXPECT_NE(GameObject::STATE_STATIC, host->getState());
    // Its record in the snapshot says so once.
    EXPECT_EQ(1u, log.count("cannot be in state 10")) << log.text();
    EXPECT_TRUE(regioncheck::isConsistent(*client));

    network->feed(again);
    client->update(20.0f);
    EXPECT_EQ(host, region->getObject(hostId));
    EXPECT_EQ(host, client->getPlayer(hostId));
    EXPECT_TRUE(regioncheck::isConsistent(*client));
}

// The host's id for the local player is taken here by another: the local player keeps its own id
// and stays the World's and the local one.
TEST_F(HostTest, ALocalPlayerWhoseHostIdIsTakenKeepsItsOwn)
{
    FakeClientNetwork* network = nullptr;
    World* client = startClient("bob", network);
    ASSERT_NE(nullptr, client);
    Player* local = client->getLocalPlayer();
    const int ownId = local->getId();
    const int hostId = ownId + 1000;
    ASSERT_NE(nullptr, client->insertPlayer(std::unique_ptr<Player>(worldtest::newPlayer(hostId)), World::NO_SLOT));

    LogCapture log;
    PacketRoundTrip packet;
    PacketHeader(PACKET_PLAYER_ID, 1).toString(&packet.out());
    packet.out().writeInt(hostId);
    packet.out().writeInt(3);
    network->feed(packet);
    client->update(20.0f);
    EXPECT_EQ(ownId, local->getId());
    EXPECT_EQ(local, client->getLocalPlayer());
    EXPECT_EQ(local, client->getPlayerBySlot(World::LOCAL_SLOT));
    EXPECT_EQ(local, client->getPlayer(ownId));
    EXPECT_EQ(3, local->getFraction());
    EXPECT_TRUE(log.contains("refused")) << log.text();
}

TEST_F(HostTest, QuestsReachAJoiningClient)
{
    Quest* quest = new Quest(TranslatableString("Rats", "velmora"), "rats");
    quest->setInit("rats.started = true");
    // Runs on the client restricted: the quest's table is there, the os library is not.
    quest->setDescription("if os == nil and not rats.started then return 'Go' end return 'no'");
    quest->init();
    ASSERT_TRUE(m_world->addQuest("rats", quest));
    join(0, "bob");
    std::vector<int> contents = m_network->contents(0);
    auto questAt = std::find(contents.begin(), contents.end(), static_cast<int>(PACKET_QUEST));
    ASSERT_NE(contents.end(), questAt);
    EXPECT_EQ(PACKET_PARTY, *(questAt - 1));
    EXPECT_EQ(PACKET_FRACTION, *(questAt + 1));
    std::vector<std::vector<unsigned char>> received = sentTo(0);
    FakeClientNetwork* network = nullptr;
    World* client = startClient("bob", network);
    ASSERT_NE(nullptr, client);
    for (const std::vector<unsigned char>& datagram : received)
        network->feed(datagram);
    client->update(20.0f);
    Quest* copy = client->getQuest("rats");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("Rats", copy->getName().getRawText());
    // The client has the table but not the init code.
    EXPECT_EQ(0, copy->getState());
    EXPECT_EQ("Go", copy->getDescription());

    // Cut or unsafe records are refused whole; the client goes on.
    struct Case
    {
        std::string table;
        bool withDescription;
        const char* log;
    };
    for (const Case& c :
         {Case{"wolves", false, "quest wolves ends early"}, Case{"x = 1; os.exit() --", true, "quest record refused"},
          Case{"", true, "quest record refused"}})
    {
        LogCapture log;
        PacketRoundTrip packet;
        PacketHeader(PACKET_QUEST, 1).toString(&packet.out());
        TranslatableString("Wolves", "").toString(&packet.out());
        packet.out().writeString(c.table);
        if (c.withDescription)
            packet.out().writeString("return 'x'");
        network->feed(packet);
        client->update(20.0f);
        EXPECT_TRUE(log.contains(c.log)) << c.table;
        EXPECT_EQ(1u, client->getQuests().size()) << c.table;
    }
    // A record cut inside the name.
    PacketRoundTrip cut;
    PacketHeader(PACKET_QUEST, 1).toString(&cut.out());
    cut.out().writeInt(1000);
    network->feed(cut);
    client->update(20.0f);
    EXPECT_EQ(1u, client->getQuests().size());
    EXPECT_EQ(client, World::getWorld());
}

TEST_F(HostTest, ScriptTextFromTheHostReachesOnlyTheQuestTables)
{
    FakeClientNetwork* network = nullptr;
    World* client = startClient("bob", network);
    ASSERT_NE(nullptr, client);
    EventSystem::doString("rats = {started = false}; quests.rats = rats; secret = 1");
    for (const char* text : {"quests.rats.started = true; quests.rats.kills = 3 ", "secret = 2", "os.exit()"})
    {
        PacketRoundTrip packet;
        PacketHeader(PACKET_SCRIPT, 1).toString(&packet.out());
        packet.out().writeString(text);
        network->feed(packet);
    }
    client->update(20.0f);
    EventSystem::doString("return tostring(rats.started) .. ' ' .. rats.kills .. ' ' .. secret");
    EXPECT_EQ("true 3 1", EventSystem::getReturnValue());
    EXPECT_EQ(client, World::getWorld());
}

TEST_F(HostTest, RegionChangesOfARemotePlayer)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    m_world->update(20.0f);
    ASSERT_EQ(GameObject::STATE_ACTIVE, bob->getState());

    // Moved while it waits for its data: one 210 only, the later location wins.
    m_world->insertPlayerIntoRegion(bob, 2, "nowhere");
    m_world->insertPlayerIntoRegion(bob, 2, "entry");
    std::vector<int> contents = m_network->contents(0);
    // The join's and this move's.
    EXPECT_EQ(2, std::count(contents.begin(), contents.end(), static_cast<int>(PACKET_REGION_CHANGE)));
    EXPECT_EQ(nullptr, m_world->getRegion(1)->getObject(bob->getId()));
    requestRegion(0, 2);
    // Placed at the location remembered, whatever location the placing call names.
    m_world->update(20.0f);
    EXPECT_EQ(bob, m_world->getRegion(2)->getObject(bob->getId()));
    EXPECT_LT(bob->getPosition().distanceTo(Vector(20.0f, 20.0f)), 2.0f);
}

TEST_F(HostTest, PlayerChangesReachEveryClientRegionEventsOnlyTheRegion)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    Player* carl = join(1, "carl");
    m_world->insertPlayerIntoRegion(carl, 2, "entry");
    requestRegion(1, 2);
    m_world->update(20.0f);
    ASSERT_EQ(m_world->getRegion(2), carl->getRegion());
    ASSERT_EQ(m_world->getRegion(1), bob->getRegion());

    Region* start = m_world->getRegion(1);
    TestObject* monster = new TestObject(900, "MONSTER");
    start->insertObject(monster, 30.0f, 30.0f);
    m_world->update(20.0f);
    m_network->m_sent.clear();
    start->insertNetEvent(NetEvent(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_STATE, 900));
    m_local->setState(GameObject::STATE_ACTIVE, true);
    m_world->update(20.0f);

    std::pair<int, int> hostChanged(NetEvent::OBJECT_CHANGED, m_local->getId());
    std::pair<int, int> monsterChanged(NetEvent::OBJECT_CHANGED, 900);
    std::vector<std::pair<int, int>> toBob = eventsTo(*m_network, 0);
    std::vector<std::pair<int, int>> toCarl = eventsTo(*m_network, 1);
    EXPECT_EQ((std::vector<std::pair<int, int>>{hostChanged, monsterChanged}), toBob);
    EXPECT_EQ((std::vector<std::pair<int, int>>{hostChanged}), toCarl);
}

TEST_F(HostTest, APlayersCombatFiguresReachOnlyItsOwnClient)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    join(1, "carl");
    requestRegion(1, 1);
    // Placed, then idle: the players' own changes are sent before the cases.
    m_world->update(20.0f);
    m_world->update(20.0f);
    const int combat = Creature::NETEVENT_COMBAT_INFO;
    const int state = GameObject::NETEVENT_STATE;
    const std::pair<int, int> bobChanged(NetEvent::OBJECT_CHANGED, bob->getId());
    const struct
    {
        int mask;
        std::vector<int> toCarl;
    } cases[] = {{combat, {}}, {combat | state, {state}}, {state, {state}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        m_network->m_sent.clear();
        bob->addToNetEventMask(c.mask);
        m_world->update(20.0f);
        std::vector<int> toBob;
        std::vector<int> toCarl;
        EXPECT_EQ((std::vector<std::pair<int, int>>{bobChanged}), eventsTo(*m_network, 0, &toBob));
        EXPECT_EQ(std::vector<int>{c.mask}, toBob);
        eventsTo(*m_network, 1, &toCarl);
        EXPECT_EQ(c.toCarl, toCarl);
    }
}

TEST_F(HostTest, DataRequestsForSingleThings)
{
    Player* bob = join(0, "bob");
    requestRegion(0, 1);
    m_world->update(20.0f);
    ASSERT_EQ(GameObject::STATE_ACTIVE, bob->getState());
    Region* start = m_world->getRegion(1);
    start->insertObject(new TestObject(900, "MONSTER"), 30.0f, 30.0f);
    m_world->update(20.0f);

    struct Case
    {
        int kind;
        int expectedType;
    };
    // The kind travels as one byte and is read unsigned: 128 is a projectile.
    const Case cases[] = {
        {DataRequest::OBJECT, NetEvent::OBJECT_CREATED},
        {DataRequest::PROJECTILE, NetEvent::PROJECTILE_CREATED},
        {DataRequest::DROPITEM, NetEvent::DROPITEM_CREATED},
        {200, 0},
    };
    for (const Case& c : cases)
    {
        PacketRoundTrip packet;
        DataRequest request;
        request.m_kind = c.kind;
        request.m_id = 900;
        request.m_regionId = 1;
        request.toString(&packet.out());
        DataRequest read;
        ASSERT_TRUE(read.fromString(&packet.in()));
        EXPECT_EQ(c.kind, read.m_kind);

        start->getNetEvents().clear();
        m_world->handleDataRequest(read, 0);
        std::vector<int> types;
        for (const NetEvent& event : start->getNetEvents())
            types.push_back(event.m_type);
        EXPECT_EQ(c.expectedType == 0 ? std::vector<int>{} : std::vector<int>{c.expectedType}, types) << c.kind;
    }
    // A placed player is sent no snapshot; a slot without player nothing.
    LogCapture log;
    m_world->handleDataRequest(DataRequest{DataRequest::REGION, 1, 1}, 0);
    EXPECT_TRUE(log.contains("region data request of slot 0 for region 1 ignored"));
    m_world->handleDataRequest(DataRequest{DataRequest::OBJECT, 900, 1}, 2);
    EXPECT_TRUE(log.contains("got request from an empty slot 2"));
}
