#ifndef VELMORA_DOCUMENTTESTUTIL_H
#define VELMORA_DOCUMENTTESTUTIL_H

// A Document over a World with one region and its local player, a clock the
// test moves by hand, and the commands the Document sends for the player.

#include "document.h"
#include "fakeclientnetwork.h"
#include "options.h"
#include "platformhelper.h"
#include "player.h"
#include "stdstreamconv.h"
#include "translatablestring.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace documenttest
{
struct FakeClock
{
    double now = 0;
    std::vector<float> waits;

    DocumentClock clock()
    {
        DocumentClock c;
        c.now = [this] { return now; };
        c.wait = [this](float ms) { waits.push_back(ms); };
        return c;
    }
};

/// The savegame record of the player as its file holds it after the "0".
inline std::string recordOf(const Player& player)
{
    std::stringstream text;
    StdStreamConv cv(&text);
    player.toSavegame(&cv);
    return text.str();
}

/// A savegame file of a character of the tests' class: the record, then the key bindings' text.
inline std::string savegameFile(const std::string& name, const RegionLocation& revive = RegionLocation(),
                                const std::string& keys = "0 ")
{
    std::stringstream text;
    StdStreamConv cv(&text);
    worldtest::writeSavegame(cv, name, revive);
    return "0" + text.str() + "\n" + keys;
}

/// A Document and, after startGame(), a running single-player game.
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedOptions = Options::getInstance();
        EventSystem::init();
        worldtest::registerTestPlayerClass();
        // A user folder of this process's own: ctest runs the binary's tests side by side.
        m_base = PlatformHelper::getBaseDirectory() + "documentfixture-" + std::to_string(getpid());
        mkdir(m_base.c_str(), 0755);
        PlatformHelper::setBaseDirectory(m_base);
        std::string user = PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName();
        mkdir(user.c_str(), 0755);
        mkdir((user + "/save").c_str(), 0755);
        m_document = std::make_unique<Document>(m_clock.clock());
    }

    void TearDown() override
    {
        m_document.reset();
        World::deleteWorld();
        ObjectFactory::reset();
        EventSystem::cleanup();
        for (const std::string& file : m_files)
        {
            std::remove(file.c_str());
            std::remove((file + ".tmp").c_str());
        }
        PlatformHelper::setBaseDirectory("");
        std::error_code error;
        std::filesystem::remove_all(m_base, error);
        Options::getInstance() = m_savedOptions;
    }

    /// A game in game state 3 with the local player "hero" (in party 0) in region 1 at (10, 10). The
    /// World is a client's, whose connection keeps the commands it sends.
    void startGame()
    {
        World::createWorld(false, 0, true, 1);
        m_network = new FakeClientNetwork;
        World::getWorld()->setNetwork(m_network);
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        m_player = worldtest::newPlayer(World::newObjectId());
        m_player->setFraction(0);
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_player);
        ASSERT_TRUE(m_region->insertObject(m_player, 10.0f, 10.0f));
        m_document->setServer(true);
        m_document->setGameState(GAME_STATE_RUNNING);
        gui().sheet = GuiState::GAME_SCREEN;
        gui().shownWindows = SHOW_CONTROL_PANEL;
        gui().changeFlags = 0;
    }

    /// startGame with the hero renamed "changed"; the savegame that a save of him writes now.
    std::string startChangedGame()
    {
        startGame();
        m_player->setName(TranslatableString("changed", ""));
        return "0" + documenttest::recordOf(*m_player) + "\n0 \n";
    }

    GuiState& gui() { return m_document->getGuiState(); }
    /// The commands sent for the local player since the game started.
    std::vector<ClientCommand>& commands() { return m_network->m_commands; }

    /// A savegame file below the save folder, removed after the test.
    std::string saveFile(const std::string& name)
    {
        std::string path = Document::getSavePath(name);
        m_files.push_back(path);
        return path;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
    }

    Options m_savedOptions;
    std::string m_base;
    FakeClock m_clock;
    std::unique_ptr<Document> m_document;
    Region* m_region = nullptr;
    Player* m_player = nullptr;
    FakeClientNetwork* m_network = nullptr;
    std::vector<std::string> m_files;
};
} // namespace documenttest

#endif
