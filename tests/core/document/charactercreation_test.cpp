// A character made as the character creation makes it, in a World of the game's own data.

#include "document.h"
#include "gamedata.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "shippeddatautil.h"
#include "stdstreamconv.h"
#include "world.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class CharacterCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Player creator is registered before the game data is loaded, and TearDown undoes
        // both in the opposite order.
        Player::registerCreator();
        loadShippedGameData(VELMORA_GAME_DATA);
    }

    void TearDown() override
    {
        unloadShippedGameData();
        Player::unregisterCreator();
    }
};

TEST_F(CharacterCreationTest, ANewCharacterWearsTheChosenLookAndEntersTheStartRegion)
{
    // The "warrior" subtype with the "warrior_female" look; the look's fields are checked on the
    // created player below.
    const PlayerLook* look = ObjectFactory::getPlayerLook("warrior", "warrior_female");
    ASSERT_NE(nullptr, look);
    Document document;
    document.createNewPlayer("warrior", *look);
    Player* created = document.getPlayer();
    ASSERT_NE(nullptr, created);
    EXPECT_EQ("warrior", created->getSubtype());
    EXPECT_EQ("hero#female", created->getLook().m_renderInfo);
    EXPECT_EQ("#worn", created->getLook().m_itemSuffix);
    EXPECT_EQ(2, created->getLook().m_gender);
    // Making the player sets the GUI's character-preview change flag.
    EXPECT_NE(0, document.getGuiState().changeFlags & GUI_CHANGE_CHARACTER_PREVIEW);

    // Its record enters the World as the loaded savegame does; it has no revive place yet.
    World* world = World::getWorld();
    const short start = world->getRegionId(world->getStartRegion());
    // The start region is not loaded yet, so finding it later shows that the savegame record made
    // the World load it.
    ASSERT_EQ(nullptr, world->getRegion(start));
    std::stringstream record;
    StdStreamConv cv(&record);
    created->toSavegame(&cv);
    ASSERT_TRUE(world->handleSavegame(&cv, -1));
    // Two frames of 20 ms run before the player is looked for in the region.
    world->update(20.0f);
    world->update(20.0f);

    Player* player = world->getLocalPlayer();
    ASSERT_NE(nullptr, player);
    EXPECT_EQ("hero#female", player->getLook().m_renderInfo);
    Region* region = world->getRegion(start);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(player, region->getObject(player->getId()));
    EXPECT_EQ(GameObject::STATE_ACTIVE, player->getState());
    // The player must stand within 4 units of the start location in that region.
    EXPECT_GT(4.0f, (player->getPosition() - region->getLocation(world->getStartLocation())).getLength());
}
} // namespace
