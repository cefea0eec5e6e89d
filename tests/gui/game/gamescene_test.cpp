#include "gamefixture.h"

#include "document.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "region.h"
#include "scene.h"
#include "world.h"
#include "worldobject.h"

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

Ogre::Image loadPng(const std::string& path)
{
    Ogre::Image image;
    std::ifstream file(path, std::ios::binary);
    if (!file.good())
        return image;
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    image.load(stream, "png");
    return image;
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
    // Ground everywhere: no part of the view stays black.
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue::Black), 0.99);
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
}

TEST_F(GameSceneTest, EndingAndRestartingTheGameRebuildsTheSceneOfTheSameRegion)
{
    const short regionId = scene()->getRegionId();
    ASSERT_TRUE(endGame());
    EXPECT_EQ(scene()->getRegionId(), -1);
    EXPECT_TRUE(scene()->getObjects().empty());
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);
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
