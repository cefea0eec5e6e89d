/*
 * Test helpers for Document: a clock whose time the test sets and which records waits, a player
 * and player services whose answers are plain fields, and a gtest fixture that gives each process
 * its own user folder, builds the Document on the fake clock and can start a single-player game.
 * SetUp must run before startGame, which uses the Document. TearDown releases the Document, then
 * the World and the EventSystem, removes the registered save files and the folder, and restores
 * the Options copied in SetUp.
 */
#ifndef VELMORA_DOCUMENTTESTUTIL_H
#define VELMORA_DOCUMENTTESTUTIL_H

// A Document over a single-player World with one region and a local test
// player, a clock the test moves by hand, and player services whose client
// side (actions, trade, waypoint, cursor item, abilities) the test sets.

#include "document.h"
#include "options.h"
#include "platformhelper.h"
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
    // The value now() reports; only the test changes it, so time never moves by itself.
    double now = 0;
    // Every wait the Document asks for, in milliseconds and in call order.
    std::vector<float> waits;

    // Both lambdas capture this, so the FakeClock must outlive the returned clock; in the fixture
    // m_clock is declared before m_document and is therefore destroyed after it.
    DocumentClock clock()
    {
        DocumentClock c;
        c.now = [this] { return now; };
        c.wait = [this](float ms) { waits.push_back(ms); };
        return c;
    }
};

/// A test player whose dialogue and current action the test sets.
class DocumentPlayer : public worldtest::TestPlayer
{
public:
    explicit DocumentPlayer(int id) : TestPlayer(id) {}
    int getDialogueId() const override { return m_dialogueId; }
    std::string getActionName() const override { return m_action; }

    int m_dialogueId = 0;
    // Starts as "noaction" until a test sets another action.
    std::string m_action = "noaction";
};

class DocumentServices : public worldtest::TestPlayerServices
{
public:
    std::string getLeftAction(const WorldObject*) const override { return m_left; }
    std::string getRightAction(const WorldObject*) const override { return m_right; }
    int getTradePartner(const WorldObject*) const override { return m_tradePartner; }
    // Unlike the other answers, this one is read from the player object itself, not from a field
    // of the services.
    bool isUsingWaypoint(const WorldObject* player) const override { return cast(player)->m_usingWaypoint; }
    bool hasCursorItem(const WorldObject*) const override { return m_cursorItem; }
    bool checkAbility(const WorldObject*, const std::string& ability) const override
    {
        return m_abilities.count(ability) != 0;
    }
    std::string getLearnableAbility(const WorldObject*, int id) const override
    {
        auto it = m_learnable.find(id);
        return it != m_learnable.end() ? it->second : "";
    }
    // Linear search in ascending id order; returns the first id whose ability name matches, or -1
    // when none does.
    int findLearnableAbility(const WorldObject*, const std::string& ability) const override
    {
        for (const auto& entry : m_learnable)
            if (entry.second == ability)
                return entry.first;
        return -1;
    }
    std::vector<int> getRequiredLevels(const WorldObject*, const std::string& ability) const override
    {
        // Only "blink" has a required level, 12; every other ability gets an empty list.
        return ability == "blink" ? std::vector<int>{12} : std::vector<int>{};
    }
    void moveCamera(WorldObject*, float distance, float pitch, float yaw) override
    {
        // Records each move as {distance, pitch, yaw} for the test to inspect; nothing is moved.
        m_cameraMoves.push_back({distance, pitch, yaw});
    }

    std::string m_left = "attack";
    std::string m_right = "fireball";
    int m_tradePartner = 0;
    bool m_cursorItem = false;
    std::set<std::string> m_abilities;
    std::map<int, std::string> m_learnable;
    std::vector<std::vector<float>> m_cameraMoves;
};

/// A Document and, after startGame(), a running single-player game.
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copy of the Options singleton, written back in TearDown so options changed by a test
        // don't reach the next one.
        m_savedOptions = Options::getInstance();
        EventSystem::init();
        // A user folder of this process's own: ctest runs the binary's tests side by side.
        m_base = PlatformHelper::getBaseDirectory() + "documentfixture-" + std::to_string(getpid());
        // The result of mkdir is ignored, so a folder that already exists is reused.
        mkdir(m_base.c_str(), 0755);
        PlatformHelper::setBaseDirectory(m_base);
        // The user folder and its save folder are created beneath the new base, so paths from
        // Document::getSavePath point into this test's folder.
        std::string user = PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName();
        mkdir(user.c_str(), 0755);
        mkdir((user + "/save").c_str(), 0755);
        // Built on the fake clock, so time only moves when a test sets m_clock.now.
        m_document = std::make_unique<Document>(m_clock.clock());
    }

    void TearDown() override
    {
        // Teardown runs in reverse of setup: Document first, then the World, then the EventSystem.
        m_document.reset();
        World::deleteWorld();
        EventSystem::cleanup();
        for (const std::string& file : m_files)
        {
            std::remove(file.c_str());
            // The name with .tmp appended is removed as well; std::remove on a missing file simply
            // fails.
            std::remove((file + ".tmp").c_str());
        }
        PlatformHelper::setBaseDirectory("");
        std::error_code error;
        // The error_code overload keeps a failing removal from throwing during teardown.
        std::filesystem::remove_all(m_base, error);
        Options::getInstance() = m_savedOptions;
    }

    /// A single-player World in game state 3 with the local player in region 1 at (10, 10).
    void startGame()
    {
        World::createWorld(true, 0, true, 1);
        // The region and player are kept as raw pointers for the tests; the fixture itself never
        // deletes them.
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, m_region);
        m_player = new DocumentPlayer(World::newObjectId());
        World::getWorld()->insertPlayer(m_player, -1);
        World::getWorld()->setLocalPlayer(m_player);
        // An ASSERT failure here returns only from startGame, so the calling test goes on unless
        // it checks HasFatalFailure.
        ASSERT_TRUE(m_region->insertObject(m_player, 10.0f, 10.0f));
        m_document->setServer(true);
        m_document->setGameState(GAME_STATE_RUNNING);
        gui().sheet = GuiState::GAME_SCREEN;
        gui().shownWindows = SHOW_CONTROL_PANEL;
        // Cleared so tests see only the changes they cause themselves.
        gui().changeFlags = 0;
    }

    GuiState& gui() { return m_document->getGuiState(); }
    // Valid only after startGame, since m_player is null until then.
    std::vector<ClientCommand>& commands() { return m_player->m_commands; }

    /// A savegame file below the save folder, removed after the test.
    std::string saveFile(const std::string& name)
    {
        std::string path = Document::getSavePath(name);
        // Registered so TearDown deletes the file even when the test fails midway.
        m_files.push_back(path);
        return path;
    }

    static std::string readFile(const std::string& path)
    {
        // A file that cannot be opened yields an empty string.
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        // trunc replaces any earlier content entirely.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
    }

    Options m_savedOptions;
    std::string m_base;
    FakeClock m_clock;
    DocumentServices m_services;
    std::unique_ptr<Document> m_document;
    Region* m_region = nullptr;
    DocumentPlayer* m_player = nullptr;
    std::vector<std::string> m_files;
};
} // namespace documenttest

#endif
