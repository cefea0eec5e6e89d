/*
 * Tests MainWindow::chooseMusicTrack. The main menu gets the title track. The game screen gets a
 * random track from the local player's region. The game screen gives the empty name while there is
 * no local player or the region has no tracks. A state other than the two named ones also gives
 * the empty name.
 */
#include "document.h"
#include "mainwindow.h"
#include "region.h"
#include "world.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class MusicChoice : public worldtest::WorldFixture
{
};

TEST_F(MusicChoice, TheTitleOnTheStartMenuARandomRegionTrackInTheGame)
{
    EXPECT_EQ("main_title.ogg", MainWindow::chooseMusicTrack(GuiState::MAIN_MENU));
    // No local player yet.
    EXPECT_EQ("", MainWindow::chooseMusicTrack(GuiState::GAME_SCREEN));

    Player* player = addPlayer(1000, 4.0f, 4.0f, -1);
    World::getWorld()->setLocalPlayer(player);
    // A region without tracks stays silent.
    EXPECT_EQ("", MainWindow::chooseMusicTrack(GuiState::GAME_SCREEN));

    for (const char* track : {"a.ogg", "b.ogg", "c.ogg"})
        m_region->addMusic(track);
    std::map<std::string, int> chosen;
    // Three hundred picks from three tracks come to about 100 each. Requiring more than 50 for
    // each shows that every track can be chosen and that none crowds out the others.
    for (int i = 0; i < 300; ++i)
        ++chosen[MainWindow::chooseMusicTrack(GuiState::GAME_SCREEN)];
    ASSERT_EQ(3u, chosen.size());
    for (const auto& [track, times] : chosen)
        EXPECT_GT(times, 50) << track;

    // A state that is neither the main menu nor the game screen.
    EXPECT_EQ("", MainWindow::chooseMusicTrack(3));
    // The local player is cleared before the fixture tears down the world.
    World::getWorld()->setLocalPlayer(nullptr);
}
} // namespace
