#include "gamefixture.h"

#include "application.h"
#include "document.h"
#include "graphicobject.h"
#include "mainmenu.h"
#include "mainwindow.h"
#include "player.h"
#include "savegamelist.h"
#include "scene.h"
#include "screenshot.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Texture.h>
#include <Ogre.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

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

    void TearDown() override
    {
        // A hero made by a test goes, and the fixture's hero is selected again.
        if (!m_newHero.empty())
        {
            const std::string path = Document::getSavePath(m_newHero);
            std::filesystem::remove(path);
            std::filesystem::remove(Scene::getPortraitPath(path));
            document()->setSaveFile(std::string(CHARACTER) + ".sav");
            menu()->getSavegameList()->update();
            frames(2);
        }
        GameTest::TearDown();
    }

    static MainMenu* menu() { return static_cast<MainMenu*>(mainWindow()->getWindow("MainMenu")); }

    static Ogre::Viewport* viewport() { return Ogre::Root::getSingleton().getAutoCreatedWindow()->getViewport(0); }

    static void click(const std::string& button)
    {
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }

    /// A click with the mouse at the widget's centre.
    static void clickOn(const CEGUI::Window* widget)
    {
        auto [x, y] = centreOf(widget);
        clickAt(x, y);
    }
    static void clickOn(const std::string& widget) { clickOn(widgetregistry::get(widget)); }

    /// The widget of the list's row that shows the savegame; null when none shows it.
    static CEGUI::Window* rowWidget(const std::string& file, const char* part)
    {
        SavegameList* list = menu()->getSavegameList();
        for (int row = 0; row < list->getRowCount(); ++row)
        {
            if (list->getRowFile(row) == file && list->getShownIndex(row) >= 0)
                return widgetregistry::get(std::to_string(list->getShownIndex(row)) + part);
        }
        return nullptr;
    }

    /// "Create" below the list, with the mouse; whether the character creation opened.
    static bool openCreation()
    {
        clickOn("NewCharButton");
        const bool opened = framesUntil([] { return widgetregistry::get("CharCreate")->isEffectiveVisible(); }, 3000);
        frames(5);
        return opened;
    }

    /// "Cancel" in the character creation, with the mouse; whether it closed.
    static bool cancelCreation()
    {
        clickOn("AbortButton");
        const bool closed = framesUntil([] { return !widgetregistry::get("CharCreate")->isEffectiveVisible(); }, 3000);
        frames(5);
        return closed;
    }

    /// In the open character creation the name typed into its box and "Create" pressed, with the mouse
    /// and the keyboard; whether the hero's row came into the list.
    bool typeNameAndCreate(const std::string& name)
    {
        m_newHero = name + ".sav";
        clickOn("NameBox");
        xdotool("type " + name);
        if (!framesUntil([&] { return widgetregistry::get("NameBox")->getText() == name.c_str(); }, 3000))
            return false;
        clickOn("CharCreateButton");
        return framesUntil([&] { return rowWidget(m_newHero, "SaveItemRoot") != nullptr; }, 3000);
    }

    /// The savegame of a hero the test made.
    std::string m_newHero;
};

/// The mean colours of the picture's rectangle in a grid of 4 x 4 cells: what a portrait shows,
/// whatever fraction of a pixel its widget lies off.
std::vector<Ogre::ColourValue> cellColours(const Ogre::Image& image, const CEGUI::Rectf& area)
{
    const int cells = 4;
    std::vector<Ogre::ColourValue> sums(cells * cells, Ogre::ColourValue::ZERO);
    std::vector<int> counts(sums.size(), 0);
    for (auto y = size_t(area.top()); y < size_t(area.bottom()); ++y)
    {
        for (auto x = size_t(area.left()); x < size_t(area.right()); ++x)
        {
            const int column = std::min(cells - 1, int((float(x) - area.left()) / area.getWidth() * cells));
            const int line = std::min(cells - 1, int((float(y) - area.top()) / area.getHeight() * cells));
            sums[size_t(line * cells + column)] += image.getColourAt(x, y, 0);
            ++counts[size_t(line * cells + column)];
        }
    }
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] /= float(std::max(1, counts[i]));
    return sums;
}

/// The mean colour difference of the cells of two rectangles of the same size.
float cellDifference(const Ogre::Image& a, const CEGUI::Rectf& inA, const Ogre::Image& b, const CEGUI::Rectf& inB)
{
    const std::vector<Ogre::ColourValue> first = cellColours(a, inA);
    const std::vector<Ogre::ColourValue> second = cellColours(b, inB);
    float sum = 0;
    for (size_t i = 0; i < first.size(); ++i)
        sum += std::abs(first[i].r - second[i].r) + std::abs(first[i].g - second[i].g) +
               std::abs(first[i].b - second[i].b);
    return sum / float(first.size());
}

/// The picture that the widget's image "<texture>/<image>" shows, read back from its texture.
Ogre::Image shownPicture(const CEGUI::Window* widget)
{
    const CEGUI::String image = widget->getProperty("Image");
    const CEGUI::Texture& texture =
        CEGUI::System::getSingleton().getRenderer()->getTexture(image.substr(0, image.find('/')));
    Ogre::Image picture;
    static_cast<const CEGUI::OgreTexture&>(texture).getOgreTexture()->convertToImage(picture);
    return picture;
}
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

TEST_F(GameStartMenuTest, ANewHeroGetsItsOwnPortraitAndEveryOtherRowKeepsItsHero)
{
    // The hero just played, a warrior, is selected and shows in its row.
    frames(5);
    const std::string fileA = std::string(CHARACTER) + ".sav";
    const std::string portraitA = Scene::getPortraitPath(Document::getSavePath(fileA));
    const Ogre::Image heroA = loadPng(portraitA);
    ASSERT_EQ(heroA.getWidth(), Scene::PORTRAIT_SIZE) << portraitA;
    const CEGUI::Window* avatarA = rowWidget(fileA, "SaveItemAvatar");
    ASSERT_NE(avatarA, nullptr);
    const CEGUI::Rectf shownA = avatarA->getUnclippedInnerRect().get();
    const Ogre::Image before = screenshot("start_menu_one_hero");

    // "Create" below the list: the first class (the archer) and its first look are chosen, the name
    // typed into its box and "Create" pressed. The new hero's row comes first in the list.
    const std::string fileB = "Aldric.sav";
    const std::string portraitB = Scene::getPortraitPath(Document::getSavePath(fileB));
    ASSERT_TRUE(openCreation());
    ASSERT_NE(document()->getLocalPlayer(), nullptr);
    EXPECT_EQ(document()->getLocalPlayer()->getSubtype(), "archer");
    ASSERT_TRUE(typeNameAndCreate("Aldric"));
    xdotool("mousemove 5 5");
    frames(10);
    const Ogre::Image heroB = loadPng(portraitB);
    ASSERT_EQ(heroB.getWidth(), Scene::PORTRAIT_SIZE) << portraitB;
    const CEGUI::Rectf whole(0, 0, float(Scene::PORTRAIT_SIZE), float(Scene::PORTRAIT_SIZE));
    ASSERT_GT(pictureDifference(heroA, heroB, whole), 0.05f) << "the archer looks like the warrior";
    // The warrior's portrait is as it was.
    EXPECT_LT(pictureDifference(heroA, loadPng(portraitA), whole), 0.01f) << portraitA;

    // Each row's picture is its own hero's, in the GUI and on the screen, where the warrior's row
    // looks as it did before.
    const Ogre::Image after = screenshot("start_menu_new_hero");
    const CEGUI::Rectf shownB = rowWidget(fileB, "SaveItemAvatar")->getUnclippedInnerRect().get();
    const CEGUI::Rectf movedA = rowWidget(fileA, "SaveItemAvatar")->getUnclippedInnerRect().get();
    EXPECT_LT(cellDifference(before, shownA, after, movedA), cellDifference(before, shownA, after, shownB) / 2);
    struct Case
    {
        const std::string& file;
        const Ogre::Image& own;
    };
    for (const Case& row : {Case{fileA, heroA}, Case{fileB, heroB}})
    {
        const CEGUI::Window* avatar = rowWidget(row.file, "SaveItemAvatar");
        EXPECT_EQ(avatar->getProperty("Image"),
                  Scene::getPortraitPath(row.file) + "SaveItemRootAvatarImageset/MainMenuAvatarImg");
        EXPECT_LT(pictureDifference(shownPicture(avatar), row.own, whole), 0.01f) << row.file;
    }

    // A click selects the fixture's hero again, whose portrait stays as it was.
    clickOn(rowWidget(fileA, "SaveItemName"));
    EXPECT_EQ(document()->getSaveFile(), Document::getSavePath(fileA));
    frames(2);
    EXPECT_LT(pictureDifference(heroA, loadPng(portraitA), whole), 0.01f) << portraitA;
}

TEST_F(GameStartMenuTest, CancelInTheCreationSelectsTheHeroSelectedBeforeWithItsPortrait)
{
    frames(5);
    const std::string fileA = std::string(CHARACTER) + ".sav";
    const std::string portraitA = Scene::getPortraitPath(Document::getSavePath(fileA));
    const Ogre::Image heroA = loadPng(portraitA);
    ASSERT_EQ(heroA.getWidth(), Scene::PORTRAIT_SIZE) << portraitA;

    ASSERT_TRUE(openCreation());
    ASSERT_TRUE(cancelCreation());
    EXPECT_EQ(document()->getSaveFile(), Document::getSavePath(fileA));
    ASSERT_NE(document()->getLocalPlayer(), nullptr);
    EXPECT_EQ(document()->getLocalPlayer()->getOwnName().getRawText(), CHARACTER);
    const CEGUI::Rectf whole(0, 0, float(Scene::PORTRAIT_SIZE), float(Scene::PORTRAIT_SIZE));
    EXPECT_LT(pictureDifference(heroA, loadPng(portraitA), whole), 0.01f) << portraitA;
    frames(30);
    screenshot("start_menu_after_cancel");
}

TEST_F(GameStartMenuTest, CancelInTheCreationRightAfterAHeroWasCreatedKeepsTheNewHero)
{
    // A hero made with the mouse and the keyboard is selected and stands by the fire.
    const std::string fileB = "Brannoc.sav";
    ASSERT_TRUE(openCreation());
    ASSERT_TRUE(typeNameAndCreate("Brannoc"));
    frames(5);
    ASSERT_EQ(document()->getSaveFile(), Document::getSavePath(fileB));

    // "Create" again, then "Cancel": he is still the one selected, marked in the list and by the fire.
    ASSERT_TRUE(openCreation());
    ASSERT_TRUE(cancelCreation());
    EXPECT_EQ(document()->getSaveFile(), Document::getSavePath(fileB));
    const Player* hero = document()->getLocalPlayer();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getOwnName().getRawText(), "Brannoc");
    ASSERT_NE(menu()->getPreview(), nullptr);
    EXPECT_EQ(menu()->getPreview()->getType(), hero->getLook().m_renderInfo);
    auto rowImage = [](const std::string& file)
    { return std::string(rowWidget(file, "SaveItemRoot")->getProperty("NormalImage").c_str()); };
    EXPECT_EQ(rowImage(fileB), "MainMenu/RowSelected");
    EXPECT_EQ(rowImage(std::string(CHARACTER) + ".sav"), "MainMenu/RowNormal");
    frames(30);
    screenshot("start_menu_cancel_after_create");
}
