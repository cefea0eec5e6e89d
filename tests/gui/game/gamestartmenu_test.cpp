#include "gamefixture.h"

#include "application.h"
#include "document.h"
#include "graphicobject.h"
#include "mainmenu.h"
#include "mainwindow.h"
#include "player.h"
#include "savegamelist.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>

#include <filesystem>

namespace
{
/// The start menu after a game, as the save-and-exit question leaves it.
class GameStartMenuTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(endGame());
        frames(2);
    }

    static MainMenu* menu() { return static_cast<MainMenu*>(mainWindow()->getWindow("MainMenu")); }

    static Ogre::Viewport* viewport() { return Ogre::Root::getSingleton().getAutoCreatedWindow()->getViewport(0); }

    static void click(const std::string& button)
    {
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }
};
} // namespace

TEST_F(GameStartMenuTest, TheCharacterJustPlayedStandsInTheCampAndTheListShowsItsPortrait)
{
    EXPECT_TRUE(widgetregistry::get("StartMenuRoot")->isVisible());
    EXPECT_EQ(viewport()->getCamera()->getName(), "MainMenuCamera");
    EXPECT_EQ(widgetregistry::get("MainMenu")->getAlpha(), 0);
    EXPECT_TRUE(menu()->isSceneBuilt());

    // The savegame was read again: the character of the list is the one in the camp.
    auto* character = dynamic_cast<Player*>(document()->getLocalPlayer());
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->getOwnName().getRawText(), CHARACTER);
    GraphicObject* preview = menu()->getPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getTopNode()->getCreator()->getName(), "MainMenuSceneManager");
    EXPECT_EQ(preview->getType(), character->getLook().m_renderInfo);
    EXPECT_EQ(preview->getId(), character->getId());

    SavegameList* list = menu()->getSavegameList();
    int row = -1;
    for (int i = 0; i < list->getRowCount(); ++i)
    {
        if (list->getRowFile(i) == std::string(CHARACTER) + ".sav")
            row = i;
    }
    ASSERT_GE(row, 0);
    ASSERT_GE(list->getShownIndex(row), 0);
    const std::string prefix = std::to_string(list->getShownIndex(row));
    EXPECT_EQ(widgetregistry::get(prefix + "SaveItemName")->getText(), CHARACTER);
    EXPECT_EQ(widgetregistry::get(prefix + "SaveItemAvatar")->getProperty("Image"),
              std::string(CHARACTER) + ".pngSaveItemRootAvatarImageset/MainMenuAvatarImg");
    frames(30);
    screenshot("start_menu_after_a_game");

    // The preview's time runs: a step of the menu leaves the character's own action alone.
    const Action own = character->getAction();
    frames(5);
    EXPECT_EQ(character->getAction().m_type, own.m_type);
    EXPECT_EQ(character->getAction().m_elapsedTime, own.m_elapsedTime);

    // Another savegame of the same class and look is another figure by the fire, though every
    // character read outside a game has the id 0. The figure that shows now is marked.
    const std::string twin = Document::getSavePath("Twin.sav");
    std::filesystem::copy_file(document()->getSaveFile(), twin);
    list->update();
    preview->getTopNode()->setScale(2, 2, 2);
    ASSERT_EQ(list->getRowFile(row + 1), "Twin.sav");
    click(std::to_string(list->getShownIndex(row + 1)) + "SaveItemRoot");
    frames(1);
    ASSERT_EQ(document()->getSaveFile(), twin);
    ASSERT_NE(menu()->getPreview(), nullptr);
    EXPECT_EQ(menu()->getPreview()->getTopNode()->getScale(), Ogre::Vector3::UNIT_SCALE);
    std::filesystem::remove(twin);
    std::filesystem::remove(Document::getSavePath("Twin.png"));
    list->update();
    click(prefix + "SaveItemRoot");

    // Deleting the savegame takes the character and, in the next step, its figure.
    click(prefix + "SaveItemDelete");
    click("DeleteCharButton1");
    EXPECT_EQ(document()->getLocalPlayer(), nullptr);
    frames(1);
    EXPECT_EQ(menu()->getPreview(), nullptr);

    // The game sheet gets its own camera back; the next test creates the character again.
    document()->onButtonCreateNewChar();
    frames(2);
    EXPECT_EQ(viewport()->getCamera()->getName(), "MainMenuCamera");
}
