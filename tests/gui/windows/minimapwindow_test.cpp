/*
 * Tests the minimap in two ways. A plain table check covers MinimapWindow::getMarkerPosition over
 * several region sizes and positions. Window tests on the GameScreenFixture add and remove players
 * and read back the marker widgets PlayerMinimapImage0, 1 and so on. The local player's marker is
 * index 0 and opaque, other players' markers follow at half alpha, and the markers of players who
 * left are hidden.
 */
#include "minimapwindow.h"

#include "gamescreenfixture.h"

#include <memory>

using gamescreentest::TestCreature;

TEST(MinimapMarkers, TheRegionFillsThePictureAlongItsLongerSideAndIsCentredAlongTheOther)
{
    struct Case
    {
        short dimx;
        short dimy;
        float x;
        float y;
        float left;
        float top;
    };
    // The expected values fit this rule: the coordinate divided by four times the longer side,
    // plus half the unused share on the shorter axis, minus 0.015. For 64 by 32 at 256, 128 that
    // gives 256/256 − 0.015 = 0.985 across and 0.25 + 128/256 − 0.015 = 0.735 down.
    const Case cases[] = {
        {64, 64, 128, 128, 0.485f, 0.485f}, // the middle of a square region
        {64, 32, 0, 0, -0.015f, 0.235f},    // wide: the upper edge a quarter below the top
        {64, 32, 256, 128, 0.985f, 0.735f},
        {32, 64, 0, 0, 0.235f, -0.015f}, // tall: the left edge a quarter right of the picture's
        {16, 16, 32, 0, 0.485f, -0.015f},
    };
    for (const Case& c : cases)
    {
        const auto [left, top] = MinimapWindow::getMarkerPosition(c.dimx, c.dimy, c.x, c.y);
        EXPECT_NEAR(left, c.left, 1e-5) << c.dimx << "x" << c.dimy << " at " << c.x << ", " << c.y;
        EXPECT_NEAR(top, c.top, 1e-5) << c.dimx << "x" << c.dimy << " at " << c.x << ", " << c.y;
    }
}

namespace
{
class MinimapWindowTest : public gamescreentest::GameScreenFixture
{
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        m_window = std::make_unique<MinimapWindow>(&m_document);
        m_sheet->addChild(m_window->getCEGUIWindow());
    }

    void TearDown() override
    {
        m_window.reset();
        GameScreenFixture::TearDown();
    }

    /// The markers shown, as their alpha.
    static std::vector<float> shownMarkers()
    {
        std::vector<float> alphas;
        // Walks the markers by index until one is not registered, counting only the visible ones,
        // so hidden markers are left out.
        for (int i = 0; CEGUI::Window* marker = widgetregistry::find("PlayerMinimapImage" + std::to_string(i)); ++i)
        {
            if (marker->isVisible())
                alphas.push_back(marker->getAlpha());
        }
        return alphas;
    }

    std::unique_ptr<MinimapWindow> m_window;
};
} // namespace

TEST_F(MinimapWindowTest, EveryPlayerOfTheRegionHasAMarkerTheLocalOneOpaque)
{
    m_window->update();
    // The lone local marker sits in the middle, at 0.5 − 0.015 on both axes.
    EXPECT_EQ(shownMarkers(), std::vector<float>{1.0f}) << "alone: one opaque marker";
    // The label holds the region name with its bracket escaped by a backslash, so CEGUI does not
    // read it as markup.
    EXPECT_EQ(text("RegionNameLabel"), "test \\[region]");
    const CEGUI::UVector2 middle = widget("PlayerMinimapImage0")->getPosition();
    EXPECT_FLOAT_EQ(middle.d_x.d_scale, 0.485f);
    EXPECT_FLOAT_EQ(middle.d_y.d_scale, 0.485f);

    // Players are numbered after the local one: his marker stays the first.
    Player* first = addPlayer("Friend", 0, 0);
    // The second friend at 60, 4 lands at 60/64 − 0.015 = 0.9225 across.
    Player* second = addPlayer("Friend", 60, 4);
    m_window->update();
    EXPECT_EQ(shownMarkers(), (std::vector<float>{1.0f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(widget("PlayerMinimapImage1")->getPosition().d_x.d_scale, -0.015f);
    EXPECT_FLOAT_EQ(widget("PlayerMinimapImage2")->getPosition().d_x.d_scale, 0.9225f);

    // Two leave: their markers hide; the one left is the second friend's, then none is.
    World::getWorld()->deletePlayer(first);
    // Once the first friend leaves, marker 1 shows the second friend, as its top of 4/16 × 0.25 −
    // 0.015 proves, and marker 2 is hidden.
    m_window->update();
    EXPECT_EQ(shownMarkers(), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(widget("PlayerMinimapImage1")->getPosition().d_y.d_scale, 4.0f / 16 * 0.25f - 0.015f);
    EXPECT_FALSE(shown("PlayerMinimapImage2"));
    World::getWorld()->deletePlayer(second);
    m_window->update();
    EXPECT_EQ(shownMarkers(), std::vector<float>{1.0f});
    // No fourth marker was ever created, since at most three players were present.
    EXPECT_EQ(widgetregistry::find("PlayerMinimapImage3"), nullptr);
}

TEST_F(MinimapWindowTest, ClicksGoThroughToTheGameFieldAndTheMarkersStayOpaque)
{
    CEGUI::Window* root = m_window->getCEGUIWindow();
    EXPECT_EQ(root->getName(), "MinimapWindow");
    EXPECT_TRUE(root->isMousePassThroughEnabled());
    EXPECT_TRUE(widget("MinimapImage")->isMousePassThroughEnabled());
    // The root is fully transparent, yet the picture keeps an effective alpha of 1, so it does not
    // inherit its parent's alpha.
    EXPECT_EQ(root->getAlpha(), 0.0f);
    EXPECT_EQ(widget("MinimapImage")->getEffectiveAlpha(), 1.0f);

    m_window->update();
    EXPECT_EQ(text("RegionNameLabel"), "test \\[region]") << "the host names the region";
    EXPECT_EQ(widget("PlayerMinimapImage0")->getEffectiveAlpha(), 1.0f) << "the see-through root leaves it opaque";
}
