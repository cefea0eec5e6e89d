#include "gamefixture.h"

#include "creature.h"
#include "document.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreViewport.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace
{
void xdotool(const std::string& arguments)
{
    EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

/// The game screen with only the control panel open and the mouse driven as the player does.
class GameFieldInputTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        GuiState& gui = document()->getGuiState();
        gui.shownWindows = SHOW_CONTROL_PANEL;
        gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        frames(2);
    }

    /// The pixel of the render window where the ground point shows.
    static std::pair<int, int> pixelOf(const Vector& point)
    {
        Ogre::Vector2 at = scene()->getProjection(point.m_x, point.m_y, 0.0f);
        const Ogre::Viewport* viewport = scene()->getViewport();
        return {static_cast<int>(at.x * static_cast<float>(viewport->getActualWidth())),
                static_cast<int>(at.y * static_cast<float>(viewport->getActualHeight()))};
    }

    /// No object but the player stands within this distance of the point.
    static bool isOpenGround(const Vector& point, float distance)
    {
        for (const auto& [id, object] : region()->getAllObjects())
        {
            if (id != player()->getId() && object->getPosition().distanceTo(point) < distance)
                return false;
        }
        return true;
    }

    static void clickAt(int x, int y)
    {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        frames(3);
        xdotool("click 1");
        frames(2);
    }

    static const Command& plannedCommand()
    {
        auto* creature = static_cast<Creature*>(player());
        return creature->getNextCommand().m_type != "noaction" ? creature->getNextCommand() : creature->getCommand();
    }
};

TEST_F(GameFieldInputTest, EscapeWithOnlyTheControlPanelOpenAsksToSaveAndExit)
{
    CEGUI::Window* question = widgetregistry::get("SaveExitWindow");
    ASSERT_FALSE(question->isVisible());

    xdotool("key Escape");
    frames(3);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->getModalState());
    EXPECT_TRUE(document()->getGuiState().shownWindows & SHOW_SAVE_EXIT);
    EXPECT_EQ(GAME_STATE_RUNNING, document()->getGameState());
    screenshot("escape_question");

    // A click on the question's button goes to the GUI only: no walk to the point under it.
    const CEGUI::Rectf button = widgetregistry::get("GameExitAbortButton")->getUnclippedOuterRect().get();
    clickAt(static_cast<int>(button.getPosition().d_x + button.getWidth() / 2),
            static_cast<int>(button.getPosition().d_y + button.getHeight() / 2));
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(question->getModalState());
    EXPECT_EQ(SHOW_CONTROL_PANEL, document()->getGuiState().shownWindows);
    EXPECT_NE("walk", plannedCommand().m_type);
}
} // namespace
