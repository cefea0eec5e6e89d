#include "gamefixture.h"

#include "document.h"
#include "region.h"
#include "scene.h"
#include "world.h"
#include "worldobject.h"

TEST_F(GameTest, ANewCharacterStartsInTheStartRegionOnTheGameScreen)
{
    ASSERT_NE(region(), nullptr);
    EXPECT_EQ(region()->getName(), "town");
    EXPECT_EQ(player()->getState(), GameObject::STATE_ACTIVE);
    EXPECT_EQ(scene()->getRegionId(), player()->getRegionId());
    EXPECT_EQ(document()->getGuiState().sheet, GuiState::GAME_SCREEN);
    EXPECT_EQ(saveFile(), Document::getSavePath(std::string(CHARACTER) + ".sav"));
    frames(5);
    screenshot("game_start");
}
