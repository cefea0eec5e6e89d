/*
 * Tests how a World takes in players. Each test first writes a Player to a savegame stream and
 * reads it back through handleSavegame. Slot -1 yields the local player, and other slots yield a
 * peer whose hero name is checked. The local player is then driven through commands, console lines
 * and queued script updates. Other steps check the music stop hook, the list of player classes and
 * a character read outside any game. Before each World read the test defines the Lua functions
 * addPlayer and updatePlayerVars itself, and one test uses updatePlayerVars to record the id it
 * receives.
 */
#include "playertestutil.h"

#include "clientservices.h"
#include "region.h"
#include "stdstreamconv.h"

#include <sstream>

using namespace playertest;

namespace
{
class PlayerInWorldTest : public PlayerFixture
{
};

// Counts stopMusic calls in a counter owned by the test, which must outlive the time this object
// stays installed.
class MusicStops : public ClientServices
{
public:
    explicit MusicStops(int* count) : m_count(count) {}
    void stopMusic() override { ++*m_count; }

private:
    int* m_count;
};
} // namespace

TEST_F(PlayerInWorldTest, TheWorldMakesItsLocalPlayerFromASavegameAndHandsItCommandsAndConsoleLines)
{
    // The hero and its writer live in an inner block, so both are gone before the World reads the
    // same stream.
    std::stringstream text;
    {
        Player hero(0, "warrior");
        hero.setName(TranslatableString("Hero", ""));
        hero.setRevivePosition(RegionLocation{"testregion", "start"});
        StdStreamConv out(&text);
        hero.toSavegame(&out);
    }
    // updatePlayerVars stores its argument in the Lua global updated, which the script-update step
    // below reads back.
    EventSystem::doString("function addPlayer(id) end function updatePlayerVars(id) updated = id end");
    StdStreamConv in(&text);
    ASSERT_TRUE(m_world->handleSavegame(&in, -1));
    Player* player = m_world->getLocalPlayer();
    ASSERT_NE(nullptr, player);
    EXPECT_EQ("Hero", player->getName().getRawText());
    // The hero was written with id 0, so a non-zero id shows the World gave the player an id of
    // its own.
    EXPECT_NE(0, player->getId());

    m_world->handleCommand(command(COMMAND_SET_LEFT_ACTION, 0, "walk"), -1);
    EXPECT_EQ("walk", player->getLeftAction());

    // Console lines beginning with "$" act on the player: "$item ring" gives a small item of
    // subtype ring, and the values of "$return" come back as messages joined by newlines.
    m_world->handleMessage(TranslatableString("$item ring", ""), World::LOCAL_SLOT);
    EXPECT_EQ("ring", player->getEquipement()->getItem(Equipement::SMALL_ITEMS)->m_subtype);
    m_world->handleMessage(TranslatableString("$return 'one', 'two'", ""), World::LOCAL_SLOT);
    EXPECT_EQ("one\ntwo", player->getMessages());

    // Queues Lua text for this player id; runScriptUpdate is expected to run it and then call
    // updatePlayerVars, so both pending and updated change.
    EventSystem::doString(("writeUpdateString(" + std::to_string(player->getId()) + ", 'pending = 1')").c_str());
    player->runScriptUpdate();
    lua_State* L = EventSystem::getLuaState();
    EventSystem::doString("return pending, updated");
    EXPECT_EQ(1, lua_tonumber(L, -2));
    EXPECT_EQ(player->getId(), lua_tonumber(L, -1));
    // Clears the two returned values so the Lua stack starts empty for later code.
    lua_settop(L, 0);

    WorldObject* made = ObjectFactory::createObject("PLAYER", "mage", 0);
    ASSERT_NE(nullptr, dynamic_cast<Player*>(made));
    EXPECT_EQ("magic_attack_fire", dynamic_cast<Player*>(made)->getLeftAction());
    delete made;

    std::vector<PlayerClassTags> classes = Item::getWorldLink().playerClasses();
    ASSERT_EQ(2u, classes.size());
    EXPECT_EQ(std::vector<std::string>{"mage"}, classes[0].m_tags);
    EXPECT_EQ(std::vector<std::string>{"warrior"}, classes[1].m_tags);

    // A record naming class dragon is expected to be refused for slot 1.
    std::stringstream refused("20 dragon");
    StdStreamConv bad(&refused);
    EXPECT_FALSE(m_world->handleSavegame(&bad, 1)) << "an unknown class is refused";
}

TEST_F(PlayerInWorldTest, APeersSavegameNeedsAHeroNameOfTheCreationsRule)
{
    EventSystem::doString("function addPlayer(id) end function updatePlayerVars(id) end");
    const std::pair<std::string, bool> cases[] = {
        {"Peer", true},
        {"../x", false},
        {"[colour='FFFF0000']Red", false},
        {std::string(32, 'p'), false},
    };
    // Each case takes its own slot, so an accepted peer never occupies the slot the next case
    // checks.
    int slot = 1;
    for (const auto& [name, accepted] : cases)
    {
        std::stringstream text;
        {
            Player hero(0, "warrior");
            hero.setName(TranslatableString(name, ""));
            hero.setRevivePosition(RegionLocation{"testregion", "start"});
            StdStreamConv out(&text);
            hero.toSavegame(&out);
        }
        StdStreamConv in(&text);
        EXPECT_EQ(m_world->handleSavegame(&in, slot), accepted) << name;
        EXPECT_EQ(m_world->getPlayerBySlot(slot) != nullptr, accepted) << name;
        ++slot;
    }
}

TEST_F(PlayerInWorldTest, ClearingTheMusicOfTheLocalPlayersRegionStopsWhatPlays)
{
    std::stringstream text;
    {
        Player hero(0, "warrior");
        hero.setRevivePosition(RegionLocation{"testregion", "start"});
        StdStreamConv out(&text);
        hero.toSavegame(&out);
    }
    EventSystem::doString("function addPlayer(id) end function updatePlayerVars(id) end");
    StdStreamConv in(&text);
    ASSERT_TRUE(m_world->handleSavegame(&in, -1));
    Region* region = m_world->getRegion(m_world->getLocalPlayer()->getRegionId());
    ASSERT_NE(nullptr, region);
    int stops = 0;
    // Stops are counted only while the counter is installed; clearing the music of the local
    // player's region counts once, and clearing that of a separate region counts nothing.
    ClientServices::install(new MusicStops(&stops));
    region->clearMusicList();
    Region other(8, 8, 77, "other");
    other.clearMusicList();
    ClientServices::install(nullptr);
    EXPECT_EQ(1, stops);
}

TEST_F(PlayerInWorldTest, ACharacterReadOutsideTheGameKeepsItsScriptSectionWhileAWorldRuns)
{
    // A record whose script section holds one quest line.
    EventSystem::doString("function writeSavegame() writeString('rats = {started = true}') writeNewline() end");
    std::stringstream text;
    {
        Player hero(77, "warrior");
        StdStreamConv out(&text);
        hero.toSavegame(&out);
    }
    StdStreamConv in(&text);
    // Read with no World involved, the character comes back with id 0 even though it was written
    // with 77.
    std::unique_ptr<Player> character = Player::readCharacter(&in);
    Player* player = character.get();
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(0, player->getId());
    EXPECT_EQ(std::list<std::string>{"rats = {started = true}"}, player->getSavedScriptVariables());
    // Written again without the game's scripts, the line goes on to the World untouched.
    EventSystem::doString("function writeSavegame() end");
    std::stringstream again;
    StdStreamConv out(&again);
    player->toSavegame(&out);
    // The expected text shows the spaces of the quest line written as #~#.
    EXPECT_NE(std::string::npos, again.str().find("\n1 rats#~#=#~#{started#~#=#~#true} \n")) << again.str();
}
