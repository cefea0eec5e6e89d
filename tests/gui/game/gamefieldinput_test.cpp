#include "gamefixture.h"

#include "creature.h"
#include "document.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "markup.h"
#include "objectfactory.h"
#include "party.h"
#include "player.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldtestutil.h"

#include <CEGUI/CEGUI.h>
#include <OISKeyboard.h>
#include <OgreViewport.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
/// A ground point no click sets: a click on the game field would replace it.
const Vector FAR_AWAY(-1000.0f, -1000.0f);

/// The game screen with only the control panel open and the mouse driven as the player does.
class GameFieldInputTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        // Nothing under the mouse, as the picking finds it over open ground.
        document()->getGuiState().hoveredObject = 0;
        document()->getGuiState().hoveredItem = 0;
    }

    static Player* hero() { return player(); }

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

    /// Where the gate of the local player's region stands: its ring of light on the ground is the way out.
    static Vector gatePosition()
    {
        const std::vector<WorldObject*> gates = worldtest::objectsOfSubtype(*region(), "gate");
        if (!gates.empty())
            return gates.front()->getPosition();
        ADD_FAILURE() << "no gate in the " << region()->getName();
        return Vector(-100.0f, -100.0f);
    }

    /// The hero has no walk or other command under way.
    static bool idle()
    {
        return hero()->getCommand().m_type == "noaction" && hero()->getNextCommand().m_type == "noaction";
    }

    /// The pixel lies on the game field above the control panel.
    static bool onScreen(const std::pair<int, int>& pixel)
    {
        const Ogre::Viewport* viewport = scene()->getViewport();
        return pixel.first > 0 && pixel.first < viewport->getActualWidth() && pixel.second > 0 &&
               pixel.second < viewport->getActualHeight() * 3 / 4;
    }

    /// A click on the middle of the ring of the hero's region, which shows on the screen, leads to
    /// the region named; the frames of the arrival follow.
    static ::testing::AssertionResult throughTheRing(const std::string& to, const std::string& picture)
    {
        const Vector ring = gatePosition();
        const std::pair<int, int> middle = pixelOf(ring);
        if (!onScreen(middle))
            return ::testing::AssertionFailure() << "the ring shows at " << middle.first << " " << middle.second;
        screenshot(picture);
        clickAt(middle.first, middle.second);
        EXPECT_LT(document()->getGuiState().groundPosition.distanceTo(ring), 1.0f);
        if (!framesUntil([&] { return isInGame() && region()->getName() == to; }, 15000))
            return ::testing::AssertionFailure() << "the hero stays in the " << region()->getName() << " at "
                                                 << player()->getPosition().m_x << " " << player()->getPosition().m_y;
        framesFor(1500);
        return ::testing::AssertionSuccess();
    }

    static const Command& plannedCommand()
    {
        auto* creature = static_cast<Creature*>(player());
        return creature->getNextCommand().m_type != "noaction" ? creature->getNextCommand() : creature->getCommand();
    }
};

TEST_F(GameFieldInputTest, ALeftClickOnOpenGroundSendsAWalkToThePointUnderTheMouse)
{
    const Vector start = player()->getPosition();
    // A point a few units away that shows in the middle of the screen, away from any object.
    Vector goal;
    bool found = false;
    const Ogre::Viewport* viewport = scene()->getViewport();
    for (const Vector& offset : {Vector(3, 2), Vector(-3, 2), Vector(3, -2), Vector(-3, -2), Vector(0, 4)})
    {
        goal = start + offset;
        auto [x, y] = pixelOf(goal);
        if (isOpenGround(goal, 2.0f) && x > viewport->getActualWidth() / 5 && x < viewport->getActualWidth() * 4 / 5 &&
            y > viewport->getActualHeight() / 5 && y < viewport->getActualHeight() * 3 / 5)
        {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no open ground near the player at " << start.m_x << " " << start.m_y;
    auto [x, y] = pixelOf(goal);

    clickAt(x, y);
    // The goal of the command sent, which held buttons repeat.
    const GuiState& gui = document()->getGuiState();
    EXPECT_LT(gui.groundPosition.distanceTo(goal), 1.0f)
        << "sent " << gui.groundPosition.m_x << " " << gui.groundPosition.m_y << ", clicked " << goal.m_x << " "
        << goal.m_y;
    EXPECT_EQ(0, gui.clickTarget);
    EXPECT_FALSE(gui.leftButtonHeld);
    // The player makes it a walk there.
    const Command& walk = plannedCommand();
    EXPECT_EQ("walk", walk.m_type);
    EXPECT_LT(Vector(walk.m_goalX, walk.m_goalY).distanceTo(goal), 1.0f)
        << "goal " << walk.m_goalX << " " << walk.m_goalY << ", clicked " << goal.m_x << " " << goal.m_y;
    EXPECT_EQ(0, walk.m_goalObjectId);
    screenshot("walk_click");
    EXPECT_TRUE(framesUntil([&] { return player()->getPosition().distanceTo(goal) < 1.5f; }, 5000))
        << "stands at " << player()->getPosition().m_x << " " << player()->getPosition().m_y;
    screenshot("walk_arrived");
}

TEST_F(GameFieldInputTest, AClickWhileTheHeroWalksTurnsHimLongBeforeTheFirstGoal)
{
    ASSERT_EQ("town", region()->getName());
    const Vector home = player()->getPosition();
    ASSERT_TRUE(framesUntil(idle, 15000));
    // On the town's open square: a walk east, and halfway a click to the north.
    const Vector square = region()->getLocation("start");
    hero()->moveTo(square.m_x, square.m_y, true);
    framesFor(1500);
    const Vector east = square + Vector(6.0f, 0.0f);
    ASSERT_TRUE(isOpenGround(east, 2.0f) && isOpenGround(square + Vector(3.0f, -4.0f), 2.0f));
    const std::pair<int, int> eastPixel = pixelOf(east);
    ASSERT_TRUE(onScreen(eastPixel)) << eastPixel.first << " " << eastPixel.second;
    clickAt(eastPixel.first, eastPixel.second);
    ASSERT_TRUE(framesUntil([&] { return player()->getPosition().m_x > square.m_x + 1.5f; }, 5000));

    const Vector aimed = player()->getPosition();
    const std::pair<int, int> northPixel = pixelOf(aimed + Vector(0.0f, -4.0f));
    ASSERT_TRUE(onScreen(northPixel)) << northPixel.first << " " << northPixel.second;
    xdotool("mousemove " + std::to_string(northPixel.first) + " " + std::to_string(northPixel.second));
    frames(3);
    xdotool("click 1");
    // The hero walks on while the click travels, a frame of up to 100 ms at a time on a loaded
    // machine: the place of the click is where he stands in the frame that takes it.
    Vector clicked;
    Vector goal;
    ASSERT_TRUE(framesUntil(
        [&]
        {
            clicked = player()->getPosition();
            goal = Vector(plannedCommand().m_goalX, plannedCommand().m_goalY);
            return goal.m_y < aimed.m_y - 2.0f;
        },
        2000));
    EXPECT_TRUE(framesUntil([&] { return player()->getPosition().m_y < clicked.m_y - 1.0f; }, 5000));
    // Within a step of the place of the click, not at the first goal.
    EXPECT_LT(player()->getPosition().m_x, clicked.m_x + 1.5f)
        << "turned at " << player()->getPosition().m_x << ", clicked at " << clicked.m_x;
    screenshot("walk_turned");
    EXPECT_TRUE(framesUntil([&] { return idle() && player()->getPosition().distanceTo(goal) < 1.5f; }, 10000))
        << "stands at " << player()->getPosition().m_x << " " << player()->getPosition().m_y << ", goal " << goal.m_x
        << " " << goal.m_y;
    hero()->moveTo(home.m_x, home.m_y, true);
    framesFor(1500);
}

TEST_F(GameFieldInputTest, AClickBeyondTheTownsEastBorderWalksTheHeroToTheGroundsEdgeAndTheNextClickBack)
{
    ASSERT_EQ("town", region()->getName());
    const Vector home = player()->getPosition();
    // North of the exit, where a person looks for the way out; the region ends at x = 64.
    const Vector edge(60.0f, 38.0f);
    ASSERT_TRUE(isOpenGround(edge, 2.0f));
    // A walk still under way would take the hero back to its goal first.
    ASSERT_TRUE(framesUntil(idle, 15000));
    hero()->moveTo(edge.m_x, edge.m_y, true);
    // The camera follows the hero: the view settles before a point is looked up on the screen.
    framesFor(1500);

    const std::pair<int, int> beyond = pixelOf(Vector(66.0f, 40.0f));
    ASSERT_TRUE(onScreen(beyond)) << beyond.first << " " << beyond.second;
    clickAt(beyond.first, beyond.second);
    EXPECT_LT(document()->getGuiState().groundPosition.distanceTo(Vector(66.0f, 40.0f)), 1.0f);
    EXPECT_TRUE(framesUntil(idle, 15000))
        << "still walking at " << player()->getPosition().m_x << " " << player()->getPosition().m_y;
    // At the border, the whole body on the ground: beyond it lies the black.
    EXPECT_GT(player()->getPosition().m_x, 62.5f);
    EXPECT_LE(player()->getPosition().m_x + player()->getShape()->getOuterRadius(), 64.0f);
    screenshot("border_reached");

    const Vector back(56.0f, 38.0f);
    const std::pair<int, int> backPixel = pixelOf(back);
    ASSERT_TRUE(onScreen(backPixel)) << backPixel.first << " " << backPixel.second;
    clickAt(backPixel.first, backPixel.second);
    EXPECT_LT(document()->getGuiState().groundPosition.distanceTo(back), 1.0f);
    EXPECT_TRUE(framesUntil([&] { return idle() && player()->getPosition().distanceTo(back) < 1.5f; }, 15000))
        << "stands at " << player()->getPosition().m_x << " " << player()->getPosition().m_y;
    screenshot("border_back");
    hero()->moveTo(home.m_x, home.m_y, true);
    framesFor(1500);
}

TEST_F(GameFieldInputTest, AClickOnTheMiddleOfTheGlowingRingLeadsToTheForestAndTheForestsRingBack)
{
    ASSERT_EQ("town", region()->getName());
    const Vector home = player()->getPosition();
    ASSERT_TRUE(framesUntil(idle, 15000));

    // Walking east along the path, the ring under the gate ahead.
    const Vector ring = gatePosition();
    hero()->moveTo(ring.m_x - 8.5f, ring.m_y, true);
    framesFor(1500);
    ASSERT_TRUE(throughTheRing("forest", "town_ring"));
    // The forest's way back: its ring lies west of the place where the hero came in.
    ASSERT_TRUE(throughTheRing("town", "forest_ring"));
    screenshot("town_again");
    // Outside the ring it came back to.
    EXPECT_GT(player()->getPosition().distanceTo(ring), 3.0f);
    hero()->moveTo(home.m_x, home.m_y, true);
    framesFor(1500);
}

TEST_F(GameFieldInputTest, AClickOnTheDarkBeyondTheTownsEastEdgeBehindTheRingLeadsToTheForest)
{
    ASSERT_EQ("town", region()->getName());
    const Vector home = player()->getPosition();
    ASSERT_TRUE(framesUntil(idle, 15000));

    // South of the ring by the ground's east edge: the walk to the dark behind the ring runs along
    // the edge.
    const Vector ring = gatePosition();
    hero()->moveTo(ring.m_x + 2.0f, ring.m_y + 5.0f, true);
    framesFor(1500);
    const Vector dark(ring.m_x + 5.0f, ring.m_y);
    ASSERT_FALSE(region()->contains(dark));
    const std::pair<int, int> pixel = pixelOf(dark);
    ASSERT_TRUE(onScreen(pixel)) << pixel.first << " " << pixel.second;
    const Ogre::ColourValue shown = screenshot("town_dark_behind_the_ring").getColourAt(pixel.first, pixel.second, 0);
    EXPECT_LT(shown.r + shown.g + shown.b, 0.1f) << "no dark ground under the click";

    clickAt(pixel.first, pixel.second);
    EXPECT_LT(document()->getGuiState().groundPosition.distanceTo(dark), 1.0f);
    EXPECT_TRUE(framesUntil([&] { return isInGame() && region()->getName() == "forest"; }, 15000))
        << "the hero stays in the " << region()->getName() << " at " << player()->getPosition().m_x << " "
        << player()->getPosition().m_y;
    if (region()->getName() == "forest")
    {
        framesFor(1500);
        ASSERT_TRUE(throughTheRing("town", "forest_ring_back"));
    }
    hero()->moveTo(home.m_x, home.m_y, true);
    framesFor(1500);
}

TEST_F(GameFieldInputTest, AClickOnAFarGoblinWithABushBesideTheHeroInTheWayEndsInAHitOfEitherClass)
{
    const std::string archerSave = Document::getSavePath("GameArcher.sav");
    // However the test ends, the tests that follow find the tester's game.
    struct BackToTheTester
    {
        const std::string& save;
        ~BackToTheTester()
        {
            if (hero() == nullptr || hero()->getSubtype() == PLAYER_CLASS)
                return;
            endGame();
            std::remove(save.c_str());
            std::remove(Scene::getPortraitPath(save).c_str());
            document()->setSaveFile(std::string(CHARACTER) + ".sav");
            frames(1);
        }
    } back{archerSave};
    for (const char* heroClass : {PLAYER_CLASS, "archer"})
    {
        SCOPED_TRACE(heroClass);
        if (hero()->getSubtype() != heroClass)
        {
            ASSERT_TRUE(endGame());
            std::remove(archerSave.c_str());
            ASSERT_TRUE(createCharacter(heroClass, "GameArcher"));
            ASSERT_TRUE(startGame());
            show(SHOW_CONTROL_PANEL);
        }
        const Vector home = player()->getPosition();
        const Ogre::Viewport* viewport = scene()->getViewport();
        const float width = static_cast<float>(viewport->getActualWidth());
        const float height = static_cast<float>(viewport->getActualHeight());
        // As the hero met it in the forest: the goblin stands on open ground far towards the view's top right
        // corner, something fixed stands right beside the hero on the straight way there. The view follows the
        // hero: where its corner lies from the hero is the same wherever the hero stands.
        const Vector corner = mainWindow()->getGroundPosition(width * 0.86f, height * 0.16f, false) - home;
        Vector way = corner;
        way.normalize();
        // No object but the hero and the bush near the way.
        auto open = [&](const Vector& from, const WorldObject* bush)
        {
            for (float along = -1; along < corner.getLength() + 2; along += 1.0f)
            {
                const Shape near = Shape::circle(from + way * along, 2.0f);
                for (const auto& entry : region()->getAllObjects())
                {
                    if (entry.first != player()->getId() && near.intersects(*entry.second->getShape()))
                        return false;
                }
                for (const auto& entry : region()->getStaticObjects())
                {
                    if (entry.second.get() != bush && near.intersects(*entry.second->getShape()))
                        return false;
                }
            }
            return true;
        };
        const WorldObject* bush = nullptr;
        Vector at;
        for (const auto& [id, object] : region()->getStaticObjects())
        {
            const Shape& shape = *object->getShape();
            at = shape.m_center - way * (shape.m_radius + player()->getShape()->m_radius + 0.1f);
            if (object->getSubtype() == "bush" && shape.m_type == Shape::CIRCLE && open(at, object.get()))
            {
                bush = object.get();
                break;
            }
        }
        ASSERT_NE(bush, nullptr) << "no bush with open ground towards the view's corner";
        // Standing there with nothing to do.
        hero()->stopAction();
        hero()->moveTo(at.m_x, at.m_y, true);
        frames(3);
        const Vector goal = at + corner;
        const int id = region()->createObject("goblin", goal.m_x, goal.m_y, 0.0f, 0.0f, GameObject::STATE_ACTIVE);
        auto* goblin = dynamic_cast<Creature*>(region()->getObject(id));
        ASSERT_NE(goblin, nullptr);
        // It stands, and no block of its takes the hit.
        goblin->getBaseAttr().m_walkSpeed = 0;
        goblin->getBaseAttr().m_block = 0;
        goblin->recalcAttributes();
        const float health = goblin->getDynAttr().m_health;

        const Ogre::Vector2 body = scene()->getProjection(goal.m_x, goal.m_y, 0.8f);
        xdotool("mousemove " + std::to_string(static_cast<int>(body.x * width)) + " " +
                std::to_string(static_cast<int>(body.y * height)));
        EXPECT_TRUE(framesUntil([&] { return document()->getGuiState().hoveredObject == id; }, 2000));
        EXPECT_GT(std::hypot(body.x * width - width / 2, body.y * height - height / 2), 550.0f);
        screenshot(std::string("far_goblin_behind_bush_") + heroClass);
        xdotool("click 1");
        EXPECT_TRUE(framesUntil([&] { return goblin->getDynAttr().m_health < health; }, 10000))
            << "the hero stands at " << player()->getPosition().m_x << " " << player()->getPosition().m_y << " and "
            << hero()->getAction().m_type;
        screenshot(std::string("far_goblin_hit_") + heroClass);
        EXPECT_GT(player()->getPosition().distanceTo(at), 0.5f) << "it went round the bush";

        xdotool("mousemove 20 20");
        goblin->setDestroyed(true);
        hero()->stopAction();
        hero()->moveTo(home.m_x, home.m_y, true);
        framesFor(500);
    }
}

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

    // A click on the question's button goes to the GUI only, not to the game field.
    auto [x, y] = centreOf("GameExitAbortButton");
    document()->getGuiState().groundPosition = FAR_AWAY;
    clickAt(x, y);
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(question->getModalState());
    EXPECT_EQ(SHOW_CONTROL_PANEL, document()->getGuiState().shownWindows);
    EXPECT_EQ(FAR_AWAY, document()->getGuiState().groundPosition);
}

TEST_F(GameFieldInputTest, TheWheelZoomsAndOnlyADragWithTheMiddleButtonTurnsTheCamera)
{
    PlayerCamera& camera = hero()->getCamera();
    const PlayerCamera before = camera;
    xdotool("mousemove 640 300");
    frames(3);

    xdotool("click 5");
    frames(3);
    EXPECT_NEAR(before.m_goalDistance - 1.2f, camera.m_goalDistance, 0.01f);
    xdotool("click 4");
    frames(3);
    EXPECT_NEAR(before.m_goalDistance, camera.m_goalDistance, 0.01f);

    xdotool("mousemove_relative 40 0");
    frames(3);
    EXPECT_EQ(before.m_goalYaw, camera.m_goalYaw);
    EXPECT_EQ(before.m_goalPitch, camera.m_goalPitch);

    xdotool("mousedown 2");
    frames(2);
    xdotool("mousemove_relative -- -40 0");
    frames(3);
    xdotool("mouseup 2");
    frames(2);
    EXPECT_NEAR(std::fmod(before.m_goalYaw + 20.0f, 360.0f), camera.m_goalYaw, 0.01f);
    EXPECT_EQ(before.m_goalPitch, camera.m_goalPitch);
    EXPECT_FALSE(document()->getGuiState().middleButtonHeld);
    camera.moveTo(before.m_goalDistance, before.m_goalPitch, before.m_goalYaw, 0);
}

TEST_F(GameFieldInputTest, ThePlayersMessagesShowLiterallyInTheChatAreaAndAgeOnlyWhileItShows)
{
    CEGUI::Window* chat = widgetregistry::get("ChatContent");
    hero()->addMessage("Bob: [colour='FFFF0000']red?");
    frames(2);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(escapeMarkup(hero()->getMessages()), chat->getText().c_str());
    screenshot("chat_messages");

    // The quest window covers the area: the messages wait.
    show(SHOW_CONTROL_PANEL | SHOW_QUEST_INFO);
    float timer = hero()->getMessageTimer();
    framesFor(300);
    EXPECT_FALSE(chat->isVisible());
    EXPECT_EQ(timer, hero()->getMessageTimer());

    show(SHOW_CONTROL_PANEL);
    framesFor(300);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_LT(hero()->getMessageTimer(), timer - 200.0f);

    while (!hero()->getMessages().empty())
        hero()->updateMessageTimer(Player::MESSAGE_TIME_PER_CHAR * 100);
    frames(2);
    EXPECT_FALSE(chat->isVisible());
}

TEST_F(GameFieldInputTest, AKeyTappedDuringASlowFrameTypesItsCharacterOnceInTheChatLine)
{
    xdotool("key Return");
    frames(2);
    ASSERT_NE(0, document()->getGuiState().shownWindows & SHOW_CHAT_LINE);
    // The frame that reads the press is slow; the release comes before the next one reads it.
    xdotool("keydown g");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    xdotool("keyup g");
    frames(2);
    EXPECT_EQ("g", std::string(widgetregistry::get("Chatline")->getText().c_str()));

    // Held through a slow frame, it comes again.
    xdotool("keydown h");
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    frames(1);
    xdotool("keyup h");
    frames(2);
    EXPECT_EQ("ghh", std::string(widgetregistry::get("Chatline")->getText().c_str()));

    widgetregistry::get("Chatline")->setText("");
    show(SHOW_CONTROL_PANEL);
    frames(2);
}

TEST_F(GameFieldInputTest, UpgradeButtonsShowWhilePointsWaitAndOpenTheirWindow)
{
    CEGUI::Window* charInfo = widgetregistry::get("CharInfoUpgradeButton");
    CEGUI::Window* skills = widgetregistry::get("SkillUpgradeButton");
    const short attributePoints = hero()->getAttributePoints();
    const short skillPoints = hero()->getSkillPoints();
    hero()->setAttributePoints(0);
    hero()->setSkillPoints(0);
    frames(2);
    EXPECT_FALSE(charInfo->isVisible());
    EXPECT_FALSE(skills->isVisible());

    hero()->setAttributePoints(3);
    hero()->setSkillPoints(1);
    frames(2);
    EXPECT_TRUE(charInfo->isVisible());
    EXPECT_TRUE(skills->isVisible());
    screenshot("upgrade_buttons");

    // With the skill tree open its button stays hidden.
    show(SHOW_CONTROL_PANEL | SHOW_SKILLTREE);
    EXPECT_FALSE(skills->isVisible());
    EXPECT_TRUE(charInfo->isVisible());
    show(SHOW_CONTROL_PANEL);

    auto [x, y] = centreOf("CharInfoUpgradeButton");
    document()->getGuiState().groundPosition = FAR_AWAY;
    clickAt(x, y);
    frames(2);
    EXPECT_EQ(SHOW_CONTROL_PANEL | SHOW_CHAR_INFO, document()->getGuiState().shownWindows);
    EXPECT_FALSE(charInfo->isVisible());
    EXPECT_EQ(FAR_AWAY, document()->getGuiState().groundPosition);

    hero()->setAttributePoints(attributePoints);
    hero()->setSkillPoints(skillPoints);
}
} // namespace

TEST_F(GameFieldInputTest, AClickOnAPartyMembersPortraitIsAClickOnThatMember)
{
    // A second warrior beside the player, in its party.
    Player* companion = new Player(World::newObjectId(), PLAYER_CLASS);
    ASSERT_TRUE(world()->insertPlayer(std::unique_ptr<Player>(companion), World::NO_SLOT));
    const int id = companion->getId();
    // Dressed as a joining player is, so the portrait shows its face.
    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks(PLAYER_CLASS, looks);
    ASSERT_FALSE(looks.empty());
    companion->setLook(looks.front());
    const Vector at = player()->getPosition() + Vector(-2.0f, 1.0f);
    ASSERT_TRUE(region()->insertObject(companion, at.m_x, at.m_y));
    if (Party* own = companion->getParty())
        own->removeMember(id);
    Party* party = player()->getParty();
    ASSERT_NE(party, nullptr);
    party->addMember(id);
    companion->setFraction(static_cast<short>(party->getId()));
    frames(2);
    CEGUI::Window* portrait = widgetregistry::get("PartyMemberImage0");
    EXPECT_TRUE(portrait->isVisible());
    EXPECT_EQ(static_cast<unsigned int>(id), portrait->getID());
    EXPECT_EQ("hero_emotions/neutral", std::string(portrait->getProperty("Image").c_str()));
    EXPECT_FALSE(widgetregistry::get("PartyMemberImage1")->isVisible());
    screenshot("party_portrait");

    LogCapture log;
    auto [x, y] = centreOf("PartyMemberImage0");
    clickAt(x, y);
    EXPECT_EQ(1u, log.count("party member Click " + std::to_string(id)));
    // The click went to the member's place, not to the ground under the portrait.
    const GuiState& gui = document()->getGuiState();
    EXPECT_LT(gui.groundPosition.distanceTo(companion->getPosition()), 0.01f);
    EXPECT_FALSE(gui.leftButtonHeld);

    document()->getGuiState().hoveredObject = 0;
    party->removeMember(id);
    world()->deletePlayer(companion);
    frames(2);
    EXPECT_FALSE(portrait->isVisible());
}

TEST_F(GameFieldInputTest, AnyButtonWithAnItemOnTheCursorDropsTheItemInsteadOfClicking)
{
    Equipement* equipment = static_cast<Creature*>(player())->getEquipement();
    ASSERT_NE(equipment, nullptr);
    ASSERT_EQ(nullptr, equipment->getItem(Equipement::CURSOR_ITEM));
    const size_t dropped = region()->getDropItems().size();
    const Vector before = document()->getGuiState().groundPosition;
    Item* sword = ItemFactory::createItem(ITEM_WEAPON, "short_sword");
    ASSERT_NE(sword, nullptr);
    ASSERT_TRUE(equipment->swapItem(sword, Equipement::CURSOR_ITEM));
    ASSERT_EQ(nullptr, sword);

    const Ogre::Viewport* viewport = scene()->getViewport();
    xdotool("mousemove " + std::to_string(viewport->getActualWidth() / 3) + " " +
            std::to_string(viewport->getActualHeight() / 3));
    frames(3);
    xdotool("click 3");
    frames(3);
    EXPECT_EQ(nullptr, equipment->getItem(Equipement::CURSOR_ITEM));
    EXPECT_EQ(dropped + 1, region()->getDropItems().size());
    // No click on the game field: the held flags and the ground point stay.
    const GuiState& gui = document()->getGuiState();
    EXPECT_FALSE(gui.rightButtonHeld);
    EXPECT_EQ(before.m_x, gui.groundPosition.m_x);
    EXPECT_EQ(before.m_y, gui.groundPosition.m_y);
}

TEST_F(GameFieldInputTest, TheCursorItemImageIsCentredOnTheMouseBySizeCode)
{
    CEGUI::Window* image = widgetregistry::find("CursorItemImage");
    bool made = image == nullptr;
    if (made)
    {
        image = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticImage", "CursorItemImage");
        widgetregistry::get("GameScreen")->addChild(image);
        widgetregistry::add(image);
    }
    const unsigned int sizeCode = image->getID();
    // Half the image's side in pixels for the size codes big, medium and small; other codes are not moved off.
    const std::pair<unsigned int, int> halves[] = {{0, 24}, {1, 16}, {2, 12}, {7, 0}};
    int x = 400;
    for (const auto& [code, half] : halves)
    {
        SCOPED_TRACE(code);
        image->setID(code);
        x += 37;
        xdotool("mousemove " + std::to_string(x) + " 300");
        frames(3);
        const CEGUI::UVector2& at = image->getPosition();
        EXPECT_EQ(0.0f, at.d_x.d_scale);
        EXPECT_EQ(static_cast<float>(x - half), at.d_x.d_offset);
        EXPECT_EQ(static_cast<float>(300 - half), at.d_y.d_offset);
    }
    // Near the corner the image stays on the screen.
    image->setID(0);
    xdotool("mousemove 5 10");
    frames(3);
    EXPECT_EQ(0.0f, image->getPosition().d_x.d_offset);
    EXPECT_EQ(0.0f, image->getPosition().d_y.d_offset);
    image->setID(sizeCode);
    if (made)
        CEGUI::WindowManager::getSingleton().destroyWindow(image);
}

TEST_F(GameFieldInputTest, WhileTheLeftButtonIsHeldTheGoalFollowsTheMouse)
{
    const Ogre::Viewport* viewport = scene()->getViewport();
    const int y = viewport->getActualHeight() / 3;
    const int left = viewport->getActualWidth() / 3;
    const int right = viewport->getActualWidth() * 2 / 3;
    xdotool("mousemove " + std::to_string(left) + " " + std::to_string(y));
    frames(3);
    xdotool("mousedown 1");
    frames(3);
    const GuiState& gui = document()->getGuiState();
    EXPECT_TRUE(gui.leftButtonHeld);
    xdotool("mousemove " + std::to_string(right) + " " + std::to_string(y));
    frames(3);
    // Ground points are taken where the camera is now: it follows the walking player.
    const Vector under = mainWindow()->getGroundPosition(static_cast<float>(right), static_cast<float>(y), false);
    EXPECT_LT(gui.groundPosition.distanceTo(under), 1.0f)
        << gui.groundPosition.m_x << " " << gui.groundPosition.m_y << " under " << under.m_x << " " << under.m_y;
    xdotool("mouseup 1");
    frames(2);
    EXPECT_FALSE(gui.leftButtonHeld);
    EXPECT_EQ(0, gui.clickTarget);
}

TEST_F(GameFieldInputTest, KeysReachTheirBindingsUnlessTheOptionsWindowWaitsForOne)
{
    WindowCalls& calls = mainWindow()->getWindowCalls();
    const WindowCalls before = calls;
    bool waiting = true;
    std::vector<int> bound;
    calls.waitsForKey = [&waiting] { return waiting; };
    calls.setKeyCode = [&](int key)
    {
        bound.push_back(key);
        waiting = false;
    };

    // The options window waits: "i" is bound there and opens no inventory.
    show(SHOW_CONTROL_PANEL | SHOW_OPTIONS);
    xdotool("key i");
    frames(3);
    EXPECT_EQ(std::vector<int>{OIS::KC_I}, bound);
    EXPECT_EQ(SHOW_CONTROL_PANEL | SHOW_OPTIONS, document()->getGuiState().shownWindows);

    // Without a request "i" goes to its binding, the inventory.
    show(SHOW_CONTROL_PANEL);
    xdotool("key i");
    frames(3);
    EXPECT_EQ(SHOW_CONTROL_PANEL | SHOW_INVENTORY, document()->getGuiState().shownWindows);
    xdotool("key i");
    frames(3);
    EXPECT_EQ(SHOW_CONTROL_PANEL, document()->getGuiState().shownWindows);
    EXPECT_EQ(1u, bound.size());
    calls = before;
}
