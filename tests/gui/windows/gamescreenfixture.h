#ifndef VELMORA_GAMESCREENFIXTURE_H
#define VELMORA_GAMESCREENFIXTURE_H

// The windows of the game screen on the NullRenderer over a single-player World:
// the local warrior "Hero" at (32, 32) of the region "test [region]" (id 1) of
// 16 x 16 cells (64 x 64 units) and creatures placed by the test.

#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "eventsystem.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "widgetregistry.h"
#include "world.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <string>

namespace gamescreentest
{
/// A creature of any type but a player's with a circle shape.
class TestCreature : public Creature
{
public:
    TestCreature(int id, const std::string& type) : Creature(id)
    {
        m_type = type;
        m_subtype = "tester";
        m_layer = LAYER_NORMAL;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
    }
};

class GameScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_sheet);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(m_sheet);

        EventSystem::init();
        Player::registerCreator();
        World::createWorld(true, 0, true, 1);
        m_region = new Region(16, 16, 1, "test [region]");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        auto* warrior = new PlayerBasicData();
        warrior->m_subtype = "warrior";
        warrior->m_basicAbility = "attack";
        ObjectFactory::registerPlayer("warrior", warrior);
        m_player = new Player(World::newObjectId(), "warrior");
        m_player->setName(TranslatableString("Hero", ""));
        EXPECT_TRUE(m_region->insertObject(m_player, 32, 32));
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_player);
        m_document.setGameState(GAME_STATE_RUNNING);
    }

    void TearDown() override
    {
        destroyAllWidgets();
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        Dialogue::cleanupNPCData();
        EventSystem::cleanup();
    }

    /// A creature of the type named name at the position, in the region.
    TestCreature* addCreature(const std::string& name, float x, float y, const std::string& type = "MONSTER")
    {
        auto* creature = new TestCreature(World::newObjectId(), type);
        creature->setName(TranslatableString(name, ""));
        EXPECT_TRUE(m_region->insertObject(creature, x, y));
        return creature;
    }

    /// Another player of the World, a warrior named name at the position, in the region.
    Player* addPlayer(const std::string& name, float x, float y)
    {
        auto* player = new Player(World::newObjectId(), "warrior");
        player->setName(TranslatableString(name, ""));
        EXPECT_TRUE(World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT));
        EXPECT_TRUE(m_region->insertObject(player, x, y));
        return player;
    }

    /// The creature says the text; a dialogue text when inDialogue.
    static void say(Creature* creature, const std::string& text, bool inDialogue = false,
                    const std::string& emotion = "", float time = 3000)
    {
        SpeakText speech;
        speech.m_text = TranslatableString(text, "");
        speech.m_emotion = emotion;
        speech.m_time = time;
        speech.m_inDialogue = inDialogue;
        creature->setSpeakText(speech);
    }

    static CEGUI::Window* widget(const std::string& name) { return widgetregistry::get(name); }
    static std::string text(const std::string& name) { return widget(name)->getText().c_str(); }
    static bool shown(const std::string& name) { return widget(name)->isVisible(); }
    /// The widget's area in pixels of the 1024 x 768 display.
    static CEGUI::Rectf area(const std::string& name) { return widget(name)->getUnclippedOuterRect().get(); }

    /// Sends a mouse button down to the widget as CEGUI does.
    static void press(const std::string& name)
    {
        CEGUI::MouseEventArgs args(widget(name));
        args.button = CEGUI::LeftButton;
        widget(name)->fireEvent(CEGUI::Window::EventMouseButtonDown, args);
    }

    Document m_document;
    CEGUI::Window* m_sheet = nullptr;
    Region* m_region = nullptr;
    Player* m_player = nullptr;
};
} // namespace gamescreentest

#endif
