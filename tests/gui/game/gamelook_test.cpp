// How the game's own data looks at the default camera: the trader stands in the town, the
// hero stays visible behind a tree, every item on the ground shows a model of its own, and
// a fight in the forest shows the hero and each goblin. The pictures go to screenshots/.
#include "gamefixture.h"

#include "creature.h"
#include "dropitem.h"
#include "gettext.h"
#include "graphicobject.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "player.h"
#include "region.h"
#include "scene.h"
#include "world.h"
#include "worldobject.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
/// Pixels that differ between the two pictures in a square around the point (viewport fractions).
int differingPixels(const Ogre::Image& image, const Ogre::Image& other, const Ogre::Vector2& point, int reach = 8)
{
    const int cx = int(point.x * float(image.getWidth()));
    const int cy = int(point.y * float(image.getHeight()));
    int count = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
    {
        for (int x = cx - reach; x <= cx + reach; ++x)
        {
            if (x < 0 || y < 0 || x >= int(image.getWidth()) || y >= int(image.getHeight()))
                continue;
            const Ogre::ColourValue a = image.getColourAt(size_t(x), size_t(y), 0);
            const Ogre::ColourValue b = other.getColourAt(size_t(x), size_t(y), 0);
            count += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f ? 1 : 0;
        }
    }
    return count;
}

class GameLookTest : public GameTest
{
protected:
    void TearDown() override
    {
        for (int id : m_created)
            if (region() != nullptr)
                if (GameObject* object = region()->getObject(id))
                    object->setDestroyed(true);
        frames(2);
        GameTest::TearDown();
    }

    /// The local player at a place of its region, seen through the default camera.
    static void standAt(const Vector& place)
    {
        auto* hero = dynamic_cast<Player*>(player());
        ASSERT_NE(hero, nullptr);
        hero->getCamera() = PlayerCamera();
        region()->moveObject(hero, place.m_x, place.m_y);
        frames(3);
    }

    static WorldObject* objectOfSubtype(const std::string& subtype)
    {
        for (const auto& entry : region()->getAllObjects())
            if (entry.second->getSubtype() == subtype)
                return dynamic_cast<WorldObject*>(entry.second);
        return nullptr;
    }

    /// The picture, and the picture without the graphic objects of these ids.
    static std::pair<Ogre::Image, Ogre::Image> withAndWithout(const std::string& name, const std::vector<int>& ids)
    {
        frames(1);
        Ogre::Image with = screenshot(name);
        for (int id : ids)
            scene()->getGraphicObject(id)->getTopNode()->setVisible(false);
        frames(1);
        Ogre::Image without = screenshot(name + "_without");
        for (int id : ids)
            scene()->getGraphicObject(id)->getTopNode()->setVisible(true);
        return {with, without};
    }

    std::vector<int> m_created;
};

// A figure in the picture stands along the line from the point below the camera through its
// feet; near that point, at the bottom of the default view, anyone seems to lie on the ground.
// The town puts the trader where the camera looking from the start sees him from the front.
TEST_F(GameLookTest, TheTraderStandsUprightInTheDefaultViewFromTheStart)
{
    // The regions' names as English players read them.
    withLanguage(
        "en",
        [&]
        {
            // A game begun anew shows the region's name for a while.
            ASSERT_TRUE(restartGame());
            ASSERT_EQ(region()->getName(), "town");
            standAt(region()->getLocation("start"));
            framesFor(600);
            WorldObject* trader = objectOfSubtype("trader");
            ASSERT_NE(trader, nullptr);
            const Vector at = trader->getPosition();
            const Ogre::Vector2 feet = scene()->getProjection(at.m_x, at.m_y, 0.0f);
            const Ogre::Vector2 head = scene()->getProjection(at.m_x, at.m_y, 1.9f);
            EXPECT_GT(feet.x, 0.05f);
            EXPECT_LT(feet.x, 0.95f);
            EXPECT_GT(head.y, 0.05f);
            EXPECT_LT(feet.y, 0.95f);
            // Head over feet, a clear height apart, and the figure less than 25 degrees off upright
            // (the window is 1280 by 1024).
            EXPECT_GT(feet.y - head.y, 0.02f);
            const float lean = std::atan2(std::abs(head.x - feet.x) * 1.25f, feet.y - head.y) * 180.0f / 3.14159f;
            EXPECT_LT(lean, 25.0f);
            GraphicObject* look = scene()->getGraphicObject(trader->getId());
            ASSERT_NE(look, nullptr);
            EXPECT_EQ(look->getType(), "trader");

            // The trader is where the picture shows him, and the region has the name he gives it.
            const auto pictures = withAndWithout("look_town", {trader->getId()});
            EXPECT_GT(differingPixels(pictures.first, pictures.second, scene()->getProjection(at.m_x, at.m_y, 1.0f)),
                      20);
            EXPECT_EQ(Gettext::translate(region()->getName(), "velmora"), "Elmfield");
        });
}

// The crowns of the town's trees stand in front of the ground north of them; the hero's
// outline shows through.
TEST_F(GameLookTest, TheHeroShowsThroughATreeBetweenHimAndTheCamera)
{
    WorldObject* tree = nullptr;
    for (const auto& entry : region()->getStaticObjects())
    {
        WorldObject* object = entry.second.get();
        if (object->getSubtype() == "tree" && object->getPosition().m_y > 40.0f)
            tree = object;
    }
    ASSERT_NE(tree, nullptr);
    const Vector behind = tree->getPosition() + Vector(0.0f, -1.2f);
    standAt(behind);
    const Vector at = player()->getPosition();
    ASSERT_LT(std::abs(at.m_y - behind.m_y), 0.5f) << "the hero found no room behind the tree";
    const auto pictures = withAndWithout("look_hero_behind_tree", {player()->getId()});
    // Where his chest and head are, the picture changes with him.
    for (float height : {1.2f, 1.7f})
        EXPECT_GT(differingPixels(pictures.first, pictures.second, scene()->getProjection(at.m_x, at.m_y, height), 4),
                  20)
            << height;
    standAt(region()->getLocation("start"));
}

TEST_F(GameLookTest, EveryItemOnTheGroundShowsAModelOfItsOwn)
{
    standAt(region()->getLocation("start"));
    const Vector at = player()->getPosition();
    std::vector<int> items;
    int n = 0;
    for (const auto& entry : ItemFactory::getItemData())
    {
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(entry.first), entry.first);
        ASSERT_NE(item, nullptr) << entry.first;
        items.push_back(item->m_id);
        const float x = at.m_x - 4.5f + 1.5f * float(n % 7);
        const float y = at.m_y - 3.0f + 1.5f * float(n / 7);
        ASSERT_TRUE(region()->dropItem(item, x, y)) << entry.first;
        ++n;
    }
    ASSERT_GT(items.size(), 20u);
    // They land first.
    frames(40);
    std::set<std::string> meshes;
    for (int id : items)
    {
        DropItem* drop = region()->getDropItem(id);
        ASSERT_NE(drop, nullptr);
        const std::string subtype = drop->getItem()->m_subtype;
        GraphicObject* look = scene()->getGraphicObject(id);
        ASSERT_NE(look, nullptr) << subtype;
        Ogre::Entity* model = look->getEntity("");
        ASSERT_NE(model, nullptr) << subtype;
        EXPECT_NE(model->getMesh()->getName(), "dummy_r.mesh") << subtype;
        meshes.insert(model->getMesh()->getName());
    }
    // Weapons, shields, armour, headgear, gloves, rings, amulets and potions all differ.
    EXPECT_GE(meshes.size(), 18u);
    screenshot("look_items");
    for (int id : items)
        region()->deleteDropItem(id, true);
    frames(2);
}

// Worn armour and gloves play the hero's actions on his own skeleton; weapon, shield and
// helmet hang on his hand and crown bones.
TEST_F(GameLookTest, TheHeroWearsArmourGlovesAndAHelmetAndHoldsWeaponAndShield)
{
    auto* hero = dynamic_cast<Player*>(player());
    ASSERT_NE(hero, nullptr);
    standAt(region()->getLocation("start"));
    const struct
    {
        int place;
        const char* subtype;
        const char* prefix;
        const char* renderInfo;
    } worn[] = {{Equipement::ARMOR, "leather_armor", "armor:", "armour_leather"},
                {Equipement::HELMET, "iron_helmet", "helmet:", "helmet"},
                {Equipement::GLOVES, "leather_gloves", "gloves:", "gloves"},
                {Equipement::WEAPON, "long_sword", "weapon:", "sword_long"},
                {Equipement::SHIELD, "tower_shield", "shield:", "shield_tower"}};
    std::vector<Item*> before;
    for (const auto& w : worn)
    {
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(w.subtype), w.subtype);
        ASSERT_NE(item, nullptr) << w.subtype;
        ASSERT_TRUE(hero->getEquipement()->swapItem(item, w.place)) << w.subtype;
        before.push_back(item);
    }
    // Close, walking toward the camera.
    hero->getCamera().m_distance = hero->getCamera().m_goalDistance = 7.0f;
    hero->setAngle(3.14159f / 2);
    hero->getAction().m_type = "walk";
    // Long enough that no frame, however slow, ends the step before the look is checked.
    hero->getAction().m_time = 1e9f;
    hero->getAction().m_elapsedTime = 0;
    frames(5);
    GraphicObject* look = scene()->getGraphicObject(hero->getId());
    ASSERT_NE(look, nullptr);
    const std::string id = std::to_string(hero->getId());
    for (const auto& w : worn)
    {
        GraphicObject* part = look->getSubobject(w.prefix + id);
        ASSERT_NE(part, nullptr) << w.prefix;
        EXPECT_EQ(part->getType(), w.renderInfo + hero->getLook().m_itemSuffix);
        ASSERT_NE(part->getEntity(""), nullptr) << w.prefix;
        EXPECT_NE(part->getEntity("")->getMesh()->getName(), "dummy_r.mesh") << w.prefix;
    }
    // The armour keeps step with the body: both are posed by the same animation.
    Ogre::Entity* body = look->getEntity("");
    Ogre::Entity* armour = look->getSubobject(std::string("armor:") + id)->getEntity("");
    ASSERT_TRUE(body->hasSkeleton() && armour->hasSkeleton());
    EXPECT_TRUE(body->getAnimationState("walk")->getEnabled());
    EXPECT_TRUE(armour->getAnimationState("walk")->getEnabled());
    EXPECT_FLOAT_EQ(body->getAnimationState("walk")->getTimePosition(),
                    armour->getAnimationState("walk")->getTimePosition());
    screenshot("look_hero_equipped");

    hero->getAction().m_type = "noaction";
    hero->getAction().m_time = 0;
    for (size_t i = 0; i < before.size(); ++i)
    {
        Item* item = before[i];
        ASSERT_TRUE(hero->getEquipement()->swapItem(item, worn[i].place));
        delete item;
    }
    hero->getCamera() = PlayerCamera();
    frames(2);
}

TEST_F(GameLookTest, AFightWithFiveGoblinsInTheForestShowsTheHeroAndEveryGoblin)
{
    // The forest's name as English players read it.
    withLanguage(
        "en",
        [&]
        {
            const short town = region()->getId();
            const short forest = world()->getRegionId("forest");
            ASSERT_TRUE(world()->insertPlayerIntoRegion(player(), forest, "entry_west"));
            ASSERT_TRUE(framesUntil([forest] { return isInGame() && scene()->getRegionId() == forest; }, 5000));
            // In a clearing: a goblin that walks under the crown of a tree or a bush is hidden by it.
            Vector clearing = player()->getPosition();
            ASSERT_TRUE(
                region()->getFreePlace(Shape::circle(clearing, 7.0f), GameObject::LAYER_NORMAL, clearing, player()));
            standAt(clearing);
            auto* hero = dynamic_cast<Creature*>(player());
            ASSERT_NE(hero, nullptr);
            // Five goblins close around the hero; he does not fall while the picture is taken.
            hero->getDynAttr().m_health = hero->getBaseAttr().m_maxHealth;
            const Vector at = player()->getPosition();
            for (int i = 0; i < 5; ++i)
            {
                const float angle = 0.6f + 1.25f * float(i);
                const int id =
                    region()->createObject("goblin", at.m_x + 2.2f * std::cos(angle), at.m_y + 2.2f * std::sin(angle),
                                           angle + 3.14159f, 0.0f, GameObject::STATE_ACTIVE);
                ASSERT_NE(id, 0);
                m_created.push_back(id);
            }
            framesFor(1200);
            hero->getDynAttr().m_health = hero->getBaseAttr().m_maxHealth;
            std::vector<int> shown = m_created;
            shown.push_back(player()->getId());
            const auto pictures = withAndWithout("look_forest_fight", shown);
            for (int id : shown)
            {
                GameObject* object = region()->getObject(id);
                ASSERT_NE(object, nullptr);
                const Vector place = object->getPosition();
                EXPECT_GT(differingPixels(pictures.first, pictures.second,
                                          scene()->getProjection(place.m_x, place.m_y, 0.8f)),
                          20)
                    << object->getSubtype() << " " << id;
            }

            for (int id : m_created)
                region()->getObject(id)->setDestroyed(true);
            m_created.clear();
            ASSERT_TRUE(world()->insertPlayerIntoRegion(player(), town, world()->getStartLocation()));
            ASSERT_TRUE(framesUntil([town] { return isInGame() && scene()->getRegionId() == town; }, 5000));
        });
}
} // namespace
