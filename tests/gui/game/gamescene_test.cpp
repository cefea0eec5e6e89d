#include "gamefixture.h"

#include "document.h"
#include "gamedata.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "logcapture.h"
#include "region.h"
#include "scene.h"
#include "screenshot.h"
#include "world.h"
#include "worldobject.h"

#include <CEGUI/ImageManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

#include <cstdio>
#include <fstream>

namespace
{
/// Fraction of the pixels in the rectangle (fractions of the picture) that differ from the colour.
double coveredFraction(const Ogre::Image& image, const Ogre::ColourValue& background, float left = 0.0f,
                       float top = 0.0f, float right = 1.0f, float bottom = 1.0f)
{
    size_t covered = 0;
    size_t all = 0;
    for (size_t y = size_t(top * image.getHeight()); y < size_t(bottom * image.getHeight()); ++y)
    {
        for (size_t x = size_t(left * image.getWidth()); x < size_t(right * image.getWidth()); ++x)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            const float difference = std::abs(c.r - background.r) + std::abs(c.g - background.g) +
                                     std::abs(c.b - background.b) + std::abs(c.a - background.a);
            covered += difference > 0.05f ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : double(covered) / double(all);
}

/// Some pixel near the point (viewport fractions) differs between the two pictures.
bool differsNear(const Ogre::Image& image, const Ogre::Image& other, const Ogre::Vector2& point)
{
    const int cx = int(point.x * float(image.getWidth()));
    const int cy = int(point.y * float(image.getHeight()));
    for (int y = cy - 6; y <= cy + 6; ++y)
    {
        for (int x = cx - 6; x <= cx + 6; ++x)
        {
            if (x < 0 || y < 0 || x >= int(image.getWidth()) || y >= int(image.getHeight()))
                continue;
            const Ogre::ColourValue a = image.getColourAt(size_t(x), size_t(y), 0);
            const Ogre::ColourValue b = other.getColourAt(size_t(x), size_t(y), 0);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f)
                return true;
        }
    }
    return false;
}
} // namespace

/// The game of the fixture, with a goblin placed beside the player for a test, removed after it.
class GameSceneTest : public GameTest
{
protected:
    void TearDown() override
    {
        // The region takes a destroyed object out in its next update.
        if (m_goblin != 0 && region() != nullptr)
        {
            if (GameObject* goblin = region()->getObject(m_goblin))
                goblin->setDestroyed(true);
            EXPECT_TRUE(
                framesUntil([this] { return region() == nullptr || region()->getObject(m_goblin) == nullptr; }, 1000));
        }
    }

    /// A goblin two units east of the player, facing it.
    void placeGoblin()
    {
        const Vector at = player()->getPosition() + Vector(2.0f, 0.5f);
        m_goblin = region()->createObject("goblin", at.m_x, at.m_y, 3.14159f, 0.0f, GameObject::STATE_ACTIVE);
        ASSERT_NE(m_goblin, 0);
    }

    /// Objects of the region that the scene shows: all but those on the spawn point layer.
    static size_t shownObjectCount()
    {
        size_t count = 0;
        for (const auto& entry : region()->getAllObjects())
            count += entry.second->getLayer() != GameObject::LAYER_SPAWNPOINT ? 1 : 0;
        return count;
    }

    int m_goblin = 0;
};

TEST_F(GameSceneTest, ANewCharacterStartsInTheStartRegionOnTheGameScreen)
{
    ASSERT_NE(region(), nullptr);
    EXPECT_EQ(region()->getName(), "town");
    EXPECT_EQ(player()->getState(), GameObject::STATE_ACTIVE);
    EXPECT_EQ(scene()->getRegionId(), player()->getRegionId());
    EXPECT_EQ(document()->getGuiState().sheet, GuiState::GAME_SCREEN);
    EXPECT_EQ(saveFile(), Document::getSavePath(std::string(CHARACTER) + ".sav"));
}

TEST_F(GameSceneTest, TheStartRegionShowsGroundStaticObjectsThePlayerAndAMonster)
{
    placeGoblin();
    frames(5);
    GraphicObject* hero = scene()->getGraphicObject(player()->getId());
    GraphicObject* goblin = scene()->getGraphicObject(m_goblin);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->getType(), "goblin");
    Ogre::SceneManager* manager = GraphicManager::getSceneManager();
    EXPECT_TRUE(manager->hasStaticGeometry("StaticGeometry"));
    EXPECT_TRUE(manager->hasStaticGeometry("StaticObjects"));
    EXPECT_FALSE(region()->getStaticObjects().empty());

    const Ogre::Image image = screenshot("game_region");
    // Ground all around the player: no part of the middle of the view stays black.
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue::Black, 0.25f, 0.25f, 0.75f, 0.75f), 0.99);
    // The hero and the goblin are drawn where they stand: without them the picture differs
    // there, and not a little way off.
    hero->getTopNode()->setVisible(false);
    goblin->getTopNode()->setVisible(false);
    frames(1);
    const Ogre::Image without = screenshot("game_region_without_figures");
    hero->getTopNode()->setVisible(true);
    goblin->getTopNode()->setVisible(true);
    const Vector at = player()->getPosition();
    const Vector goblinAt = region()->getObject(m_goblin)->getPosition();
    EXPECT_TRUE(differsNear(image, without, scene()->getProjection(at.m_x, at.m_y, 1.0f)));
    EXPECT_TRUE(differsNear(image, without, scene()->getProjection(goblinAt.m_x, goblinAt.m_y, 0.7f)));
    EXPECT_FALSE(differsNear(image, without, scene()->getProjection(at.m_x - 1.5f, at.m_y - 1.5f, 0.0f)));
}

TEST_F(GameSceneTest, EveryObjectOfTheRegionButSpawnPointsHasAGraphicObject)
{
    placeGoblin();
    frames(2);
    size_t graphicObjects = 0;
    for (const auto& entry : scene()->getObjects())
    {
        EXPECT_NE(entry.second, nullptr) << region()->getObject(entry.first)->getNameId();
        graphicObjects += entry.second != nullptr ? 1 : 0;
    }
    EXPECT_EQ(graphicObjects, shownObjectCount());
    EXPECT_EQ(scene()->getObjects().size(), shownObjectCount());
}

TEST_F(GameSceneTest, ThePlayerLiesOnTheCentreLineOfTheView)
{
    frames(2);
    const Vector at = player()->getPosition();
    const Ogre::Vector2 projected = scene()->getProjection(at.m_x, at.m_y, 0.0f);
    EXPECT_NEAR(projected.x, 0.5f, 0.01f);
    EXPECT_GT(projected.y, 0.4f);
    EXPECT_LT(projected.y, 0.8f);
    // The hero's top node stands where its object does.
    GraphicObject* hero = scene()->getGraphicObject(player()->getId());
    ASSERT_NE(hero, nullptr);
    const Ogre::Vector3 node = hero->getTopNode()->getPosition();
    EXPECT_NEAR(node.x, at.m_x * SCENE_SCALE, 0.001f);
    EXPECT_NEAR(node.z, at.m_y * SCENE_SCALE, 0.001f);
}

TEST_F(GameSceneTest, TheMinimapShowsTheRegion)
{
    Ogre::Image minimap;
    Ogre::TextureManager::getSingleton().getByName("minimap_tex", Ogre::RGN_DEFAULT)->convertToImage(minimap);
    minimap.save(screenshotFolder() + "game_minimap.png");
    EXPECT_GT(coveredFraction(minimap, Ogre::ColourValue(0, 0, 0, 0)), 0.9);
    // The windows show it and the preview through the GUI's images.
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("minimap/minimap_img"));
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("character/character_img"));
}

TEST_F(GameSceneTest, APortraitOfTheCharacterLiesBesideTheSavegame)
{
    const std::string portrait = Scene::getPortraitPath(saveFile());
    EXPECT_EQ(portrait, Document::getSavePath(std::string(CHARACTER) + ".png"));
    Ogre::Image image = loadPng(portrait);
    ASSERT_EQ(image.getWidth(), Scene::PORTRAIT_SIZE) << portrait;
    EXPECT_EQ(image.getHeight(), Scene::PORTRAIT_SIZE);
    // The hero stands out from the black background.
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue::Black), 0.05);
    image.save(screenshotFolder() + "game_portrait.png");

    // While the character stays as it is, frames write no new portrait.
    std::remove(portrait.c_str());
    frames(5);
    EXPECT_FALSE(std::ifstream(portrait).good());
    image.save(portrait);
}

TEST_F(GameSceneTest, EndingAndRestartingTheGameRebuildsTheSceneOfTheSameRegion)
{
    const short regionId = scene()->getRegionId();
    ASSERT_TRUE(endGame());
    EXPECT_EQ(scene()->getRegionId(), -1);
    EXPECT_TRUE(scene()->getObjects().empty());
    EXPECT_FALSE(GraphicManager::getSceneManager()->hasStaticGeometry("StaticGeometry"));
    EXPECT_EQ(document()->getGuiState().sheet, GuiState::MAIN_MENU);

    ASSERT_TRUE(startGame());
    EXPECT_EQ(scene()->getRegionId(), regionId);
    EXPECT_EQ(scene()->getObjects().size(), shownObjectCount());
    EXPECT_NE(scene()->getGraphicObject(player()->getId()), nullptr);
    EXPECT_TRUE(GraphicManager::getSceneManager()->hasStaticGeometry("StaticGeometry"));
    frames(3);
    screenshot("game_restarted");
}

TEST_F(GameSceneTest, WalkingIntoTheForestBuildsItsSceneAndComingBackTheTownsAgain)
{
    const short town = region()->getId();
    const short forest = world()->getRegionId("forest");
    ASSERT_GE(forest, 0);
    LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
    ASSERT_TRUE(world()->insertPlayerIntoRegion(player(), forest, "entry_west"));
    ASSERT_TRUE(framesUntil([forest] { return isInGame() && scene()->getRegionId() == forest; }, 5000));
    // Every goblin, the chief and the treasure find their models.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("src/gui/"), std::string::npos) << line;
    EXPECT_EQ(document()->getGuiState().changeFlags & GUI_CHANGE_REGION, 0);
    EXPECT_EQ(scene()->getObjects().size(), shownObjectCount());
    // The forest's own light.
    const RegionLight& ambient = region()->getLight(Region::LIGHT_AMBIENT);
    EXPECT_EQ(GraphicManager::getSceneManager()->getAmbientLight(),
              Ogre::ColourValue(ambient.m_current[0], ambient.m_current[1], ambient.m_current[2]));
    frames(3);
    Ogre::Image minimap;
    Ogre::TextureManager::getSingleton().getByName("minimap_tex", Ogre::RGN_DEFAULT)->convertToImage(minimap);
    minimap.save(screenshotFolder() + "game_forest_minimap.png");
    const Ogre::Image image = screenshot("game_forest");
    // The view above the control panel, whose slots are black.
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue::Black, 0.0f, 0.0f, 1.0f, 0.86f), 0.99);

    // Back where the game started, for the tests that follow.
    ASSERT_TRUE(world()->insertPlayerIntoRegion(player(), town, world()->getStartLocation()));
    ASSERT_TRUE(framesUntil([town] { return isInGame() && scene()->getRegionId() == town; }, 5000));
    EXPECT_EQ(scene()->getObjects().size(), shownObjectCount());
}

TEST_F(GameSceneTest, TheStartMenuPreviewsTheChosenCharacterAndANewOneGetsItsPortraitAtOnce)
{
    ASSERT_TRUE(endGame());
    frames(2);
    ASSERT_NE(scene()->getPreview(), nullptr);
    EXPECT_EQ(scene()->getPreview()->getType(), "hero");

    // The character creation: a look chosen, a name typed; the portrait lies beside the new savegame.
    const std::string second = Document::getSavePath("GameTesterTwo.sav");
    const std::string portrait = Scene::getPortraitPath(second);
    std::remove(second.c_str());
    std::remove(portrait.c_str());
    ASSERT_TRUE(createCharacter(PLAYER_CLASS, "GameTesterTwo", true));
    frames(2);
    const Ogre::Image image = loadPng(portrait);
    EXPECT_EQ(image.getWidth(), Scene::PORTRAIT_SIZE) << portrait;
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue::Black), 0.05);

    std::remove(second.c_str());
    std::remove(portrait.c_str());
    document()->setSaveFile(std::string(CHARACTER) + ".sav");
    frames(1);
}
