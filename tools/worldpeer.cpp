// A headless game World on 127.0.0.1, driven line by line from standard
// input, for tests that need a host and its clients in processes of their own.
//
//   worldpeer host <max players>     a host with its own player "host"; prints "port <n>"
//   worldpeer client <port> <name>   joins the host with a player of that name
//
// Both run one start region (id 1, "start", location "gate") and update the
// World every 20 ms. Commands: "chat <text>" | "forge <region>" (client: asks
// for the snapshot of a region not its own) | "rawchat <text>" (client: sends the
// line without running "$" lines as its own console) | "quit". Output: the log lines,
// "message <text>" for every line the local player is shown, "placed <region>"
// when the local player stands in a region, "status <value>" (client, on every
// change of its connection). SIGTERM ends the process as "quit" does; end of
// input, or a minute, ends it too.
//
//   worldpeer host <max players> <data folder> <character> [<seed>]
//   worldpeer client <port> <character> <data folder>
//
// The real game on a data folder: a Document starts the game as the start menu
// does, with the character's savegame (a new warrior when there is none). A host
// given a seed makes every region from it (the same forest every run) and prints
// "seed <n>"; else the World seeds from the time of day. Commands:
// "chat <text>" | "play" (the character plays the goblin quest, tools/playthrough.h)
// | "exit <from> <to> <x> <y>" (where the play finds that exit) | "inventory" |
// "save" | "quit" (save and exit, as the menu does). Output: "port <n>" (host),
// "status <value>" (client), "placed <region name>" on every region change, "exit
// <from> <to> <x> <y>" for every exit of a region the host made, "member <name>
// <party id>" (host) for every player and "party <id> <members>" for the own
// player on every change, "phase <name>" and the play's other lines, "quest <state>
// <kills>" on every change, "inventory <items and gold>" after each phase and when
// asked, "saved <ok>" and "ended". The game runs at twice real speed (a 20 ms frame
// every 10 ms), for at most ten minutes.
//
// VELMORA_REPORTED_VERSION=<n> in the environment makes the peer report that protocol
// version, as a peer of another build would.

#include "clientnetwork.h"
#include "document.h"
#include "eventsystem.h"
#include "logger.h"
#include "objectfactory.h"
#include "options.h"
#include "packetheader.h"
#include "player.h"
#include "playthrough.h"
#include "protocolversion.h"
#include "region.h"
#include "scriptapi.h"
#include "stdinlines.h"
#include "stdstreamconv.h"
#include "world.h"
#include "worldobject.h"
#include "zephservernetwork.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
volatile std::sig_atomic_t s_terminated = 0;

/// The class of the tool's players: no abilities, no items.
const char* const PEER_CLASS = "peer";

void registerPeerClass()
{
    PlayerBasicData* data = new PlayerBasicData;
    data->m_subtype = PEER_CLASS;
    data->m_name = PEER_CLASS;
    data->m_basicAbility = "noaction";
    ObjectFactory::registerPlayer(PEER_CLASS, data);
}

/// Prints the lines the local player was shown since the last call as "message <line>".
class MessageWatch
{
public:
    void update(const Player* player)
    {
        std::vector<std::string> now = lines(player != nullptr ? player->getMessages() : "");
        // The list drops old lines at its front and adds new ones at its end.
        size_t kept = std::min(m_shown.size(), now.size());
        while (kept > 0 && !std::equal(m_shown.end() - kept, m_shown.end(), now.begin()))
            --kept;
        for (size_t i = kept; i < now.size(); ++i)
            std::cout << "message " << now[i] << std::endl;
        m_shown = now;
    }

private:
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    std::vector<std::string> m_shown;
};

/// The start region every peer holds: the host plays in it, a client gets its copy from the host.
void addStartRegion(World* world)
{
    world->setStartPosition("start", "gate");
    world->setRegionId("start", 1);
    if (!world->isServer())
        return;
    Region* region = new Region(16, 16, 1, "start");
    region->addLocation("gate", Vector(20.0f, 20.0f));
    world->insertRegion(1, std::unique_ptr<Region>(region));
}

/// A region data request as a client that asks for a region not its own would send.
void forgeRequest(World* world, short region)
{
    Network* network = world->getNetwork();
    NetworkPacket* packet = network->createPacket();
    PacketHeader(PACKET_DATA_REQUEST, 1).toString(packet);
    DataRequest request;
    request.m_kind = DataRequest::REGION;
    request.m_id = region;
    request.m_regionId = region;
    request.toString(packet);
    network->pushSlotMessage(packet, 0, NET_RELIABLE);
    network->deallocatePacket(packet);
}

/// A chat line sent as it stands, as a client that skips its own console would.
void sendRawChat(World* world, const std::string& text)
{
    Network* network = world->getNetwork();
    NetworkPacket* packet = network->createPacket();
    TranslatableString line(text, "");
    PacketHeader(PACKET_CHAT, static_cast<short>(line.getLength())).toString(packet);
    line.toString(packet);
    network->pushSlotMessage(packet, 0, NET_RELIABLE);
    network->deallocatePacket(packet);
}

/// Hands the World the savegame of a new character of that name as the local player's.
void handSavegame(World* world, const std::string& name)
{
    Player character(0, PEER_CLASS);
    character.setName(TranslatableString(name, ""));
    std::stringstream record;
    StdStreamConv out(&record);
    character.toSavegame(&out);
    StdStreamConv in(&record);
    world->handleSavegame(&in, -1);
}

/// Updates the World every 20 ms and runs the commands until quit, end of input, SIGTERM or a minute.
void run(World* world, const std::string& name)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string pending;
    int shownStatus = -100;
    bool placed = false;
    MessageWatch messages;
    while (std::chrono::steady_clock::now() < deadline && s_terminated == 0)
    {
        std::vector<std::string> lines;
        bool open = readLines(pending, lines);
        for (const std::string& line : lines)
        {
            if (line == "quit")
                return;
            if (line.compare(0, 5, "chat ") == 0)
                world->handleMessage(TranslatableString(line.substr(5), ""), World::LOCAL_SLOT);
            if (line.compare(0, 6, "forge ") == 0 && !world->isServer())
                forgeRequest(world, static_cast<short>(std::atoi(line.c_str() + 6)));
            if (line.compare(0, 8, "rawchat ") == 0 && !world->isServer())
                sendRawChat(world, line.substr(8));
        }
        if (!open)
            return;
        world->update(20.0f);
        if (!world->isServer())
        {
            int status = world->getNetwork()->getSlotStatus(0);
            if (status != shownStatus)
            {
                shownStatus = status;
                std::cout << "status " << status << std::endl;
            }
            // The savegame goes to the host once connected.
            if (status == NET_CONNECTED && world->getLocalPlayer() == nullptr)
                handSavegame(world, name);
        }
        Player* local = world->getLocalPlayer();
        messages.update(local);
        if (!placed && local != nullptr && local->getState() == GameObject::STATE_ACTIVE &&
            local->getRegion() != nullptr)
        {
            placed = true;
            std::cout << "placed " << local->getRegionId() << std::endl;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// What the game mode shows of the local player when it changes.
class GameWatch
{
public:
    void update(World* world)
    {
        Player* me = PlayThrough::localPlayer();
        if (me == nullptr)
            return;
        Region* region = me->getRegion();
        if (region != nullptr && me->getState() == GameObject::STATE_ACTIVE)
            show(m_region, region->getName(), "placed ");
        show(m_quest, std::to_string(PlayThrough::questState()) + " " + std::to_string(PlayThrough::questKills()),
             "quest ");
        Party* party = me->getParty();
        if (party != nullptr)
            show(m_party, std::to_string(party->getId()) + " " + std::to_string(party->getMembers().size()), "party ");
        if (!world->isServer())
            return;
        for (const auto& entry : world->getPlayers())
        {
            Party* of = entry.second->getParty();
            show(m_members[entry.first],
                 entry.second->getOwnName().getRawText() + " " + std::to_string(of != nullptr ? of->getId() : -1),
                 "member ");
        }
        for (const auto& entry : world->getRegions())
        {
            Region* made = entry.second.get();
            if (!m_exitsShown.insert(made->getName()).second)
                continue;
            for (const RegionExit& exit : made->getExits())
            {
                Vector at = made->getLocation(exit.m_exitname);
                std::cout << "exit " << made->getName() << " " << exit.m_destinationRegion << " " << at.m_x << " "
                          << at.m_y << std::endl;
            }
        }
    }

private:
    static void show(std::string& shown, const std::string& now, const char* what)
    {
        if (shown == now)
            return;
        shown = now;
        std::cout << what << now << std::endl;
    }

    std::string m_region;
    std::string m_quest;
    std::string m_party;
    std::map<int, std::string> m_members;
    std::set<std::string> m_exitsShown;
};

/// The real game through a Document until quit, SIGTERM, end of input or ten minutes.
int runGame(bool host, int port, int maxPlayers, const std::string& data, const std::string& character, int seed)
{
    if (!PlayThrough::loadApplicationData(data))
        return 1;
    Options& options = Options::getInstance();
    options.setPort(host ? 0 : port);
    options.setServerHost("127.0.0.1");
    options.setMaxNumberOfPlayers(maxPlayers);
    PlayThrough::makeSaveFolder();

    Document document;
    if (std::ifstream(Document::getSavePath(character + ".sav")).is_open())
        document.setSaveFile(character + ".sav");
    if (document.getPlayer() == nullptr)
    {
        if (!PlayThrough::createCharacter(document, character))
            return 1;
    }
    document.setSinglePlayer(false);
    if (host)
        document.onButtonStartHostGame();
    else
        document.onButtonStartJoinGame();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::unique_ptr<PlayThrough> play;
    std::vector<std::pair<std::string, Vector>> exits;
    GameWatch watch;
    std::string pending;
    int shownStatus = -100;
    bool portShown = false;
    bool seeded = false;
    bool ending = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<std::string> lines;
        bool open = readLines(pending, lines);
        if ((!open || s_terminated != 0) && !ending)
            lines.push_back("quit");
        for (const std::string& line : lines)
        {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "chat")
                document.sendChatMessage(line.substr(5));
            else if (word == "play" && play == nullptr)
            {
                play.reset(new PlayThrough([](const std::string& text) { std::cout << text << std::endl; }));
                for (const auto& exit : exits)
                    play->setExitPlace(exit.first.substr(0, exit.first.find(' ')),
                                       exit.first.substr(exit.first.find(' ') + 1), exit.second);
            }
            else if (word == "exit")
            {
                std::string from, to;
                Vector at;
                words >> from >> to >> at.m_x >> at.m_y;
                exits.emplace_back(from + " " + to, at);
                if (play != nullptr)
                    play->setExitPlace(from, to, at);
            }
            else if (word == "inventory" && PlayThrough::localPlayer() != nullptr)
                std::cout << "inventory " << PlayThrough::inventory(PlayThrough::localPlayer()) << std::endl;
            else if (word == "save")
                std::cout << "saved " << document.writeSavegame(true) << std::endl;
            else if (word == "quit" && !ending && World::getWorld() != nullptr)
            {
                ending = true;
                document.onButtonSaveExitClicked();
                document.onButtonSaveExitConfirm();
            }
        }
        document.update(20.0f);
        World* world = World::getWorld();
        if (world == nullptr)
        {
            if (ending)
                break;
        }
        else
        {
            if (host && !portShown && world->getNetwork() != nullptr)
            {
                portShown = true;
                std::cout << "port " << static_cast<ZEPHServerNetwork*>(world->getNetwork())->getPort() << std::endl;
            }
            if (!host && world->getNetwork() != nullptr && world->getNetwork()->getSlotStatus(0) != shownStatus)
            {
                shownStatus = world->getNetwork()->getSlotStatus(0);
                std::cout << "status " << shownStatus << std::endl;
            }
            // The host's own player in, before anyone walks into a region made from the seed.
            if (seed >= 0 && !seeded && world->getLocalPlayer() != nullptr)
            {
                seeded = true;
                world->setSeed(seed);
                std::cout << "seed " << world->getSeed() << std::endl;
            }
            watch.update(world);
            if (play != nullptr && !ending)
            {
                PlayThrough::Phase before = play->getPhase();
                if (play->step(20.0f) != before && PlayThrough::localPlayer() != nullptr)
                    std::cout << "inventory " << PlayThrough::inventory(PlayThrough::localPlayer()) << std::endl;
            }
        }
        if (document.getGameState() == GAME_STATE_NONE && !ending &&
            document.getGuiState().shownWindows == SHOW_ERROR_DIALOG)
        {
            std::cout << "game ended" << std::endl;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::cout << "ended" << std::endl;
    World::deleteWorld();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "host" && (argc == 3 || argc == 5 || argc == 6)) && !(mode == "client" && (argc == 4 || argc == 5)))
    {
        std::cerr << "usage: worldpeer host <max players> [<data folder> <character> [<seed>]] | "
                     "worldpeer client <port> <name> [<data folder>]"
                  << std::endl;
        return 2;
    }
    int seed = -1;
    if (argc == 6)
    {
        char* end = nullptr;
        long value = std::strtol(argv[5], &end, 10);
        seed = *argv[5] != '\0' && *end == '\0' && value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
    }
    if (argc == 6 && seed < 0)
    {
        std::cerr << "worldpeer: bad seed " << argv[5] << std::endl;
        return 2;
    }
    if (const char* reported = std::getenv("VELMORA_REPORTED_VERSION"))
        protocolversion::setReportedVersion(static_cast<uint32_t>(std::strtoul(reported, nullptr, 10)));
    std::signal(SIGTERM, [](int) { s_terminated = 1; });
    LogDispatcher::getInstance().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH));
    if (argc >= 5)
    {
        // The game logs every frame at the Debug level: the rest is what a test reads.
        LogDispatcher::getInstance().addLog(
            "stdout", new StdOutLog(LOGLEVEL_ERROR | LOGLEVEL_WARNING | LOGLEVEL_INFO, Log::FLUSH));
        bool host = mode == "host";
        int result = runGame(host, host ? 0 : std::atoi(argv[2]), host ? std::atoi(argv[2]) : 1,
                             host ? argv[3] : argv[4], host ? argv[4] : argv[3], seed);
        PlayThrough::unloadApplicationData();
        LogDispatcher::getInstance().addLog("stdout", nullptr);
        return result;
    }
    // Every Lua state the World opens gets the game's script functions.
    ScriptApi::registerAll();
    EventSystem::init();
    registerPeerClass();

    int result = 0;
    if (mode == "host")
    {
        if (!World::createWorld(true, 0, true, std::atoi(argv[2])) || World::getWorld()->getNetwork() == nullptr)
        {
            result = 1;
        }
        else
        {
            World* world = World::getWorld();
            std::cout << "port " << static_cast<ZEPHServerNetwork*>(world->getNetwork())->getPort() << std::endl;
            addStartRegion(world);
            handSavegame(world, "host");
            run(world, "host");
        }
    }
    else
    {
        World::createWorld(false, 0, true, 1);
        World* world = World::getWorld();
        addStartRegion(world);
        ClientNetwork* network = static_cast<ClientNetwork*>(world->getNetwork());
        network->serverConnect("127.0.0.1", std::atoi(argv[2]));
        run(world, argv[3]);
        network->serverDisconnect();
    }
    World::deleteWorld();
    ObjectFactory::reset();
    EventSystem::cleanup();
    LogDispatcher::getInstance().addLog("stdout", nullptr);
    return result;
}
