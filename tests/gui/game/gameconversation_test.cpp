#include "gamefixture.h"

#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "objectpicker.h"
#include "player.h"
#include "quest.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreViewport.h>

#include <algorithm>
#include <string>

namespace
{
/// Talking with the town's trader and watching creatures speak, with the mouse.
class GameConversationTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        m_start = hero()->getPosition();
        m_quest = world()->getQuest("goblins")->getState();
        m_trader = nullptr;
        for (const auto& [id, object] : region()->getAllObjects())
        {
            auto* creature = dynamic_cast<Creature*>(object);
            if (creature != nullptr && creature->getRefName() == "trader")
                m_trader = creature;
        }
        ASSERT_NE(m_trader, nullptr);
        // The hero steps next to the trader, who then stands in the middle of the view.
        ASSERT_TRUE(region()->moveObject(hero(), m_trader->getPosition().m_x + 1.5f, m_trader->getPosition().m_y));
        frames(10);
    }

    void TearDown() override
    {
        // The quest taken stays with the character: a new one for the next test.
        if (isInGame() && world()->getQuest("goblins")->getState() != m_quest)
        {
            EXPECT_TRUE(forgetCharacter());
        }
        // A conversation left open ends with the game; the next test starts it again.
        else if (isInGame() && (hero()->getDialogueId() != 0 || HasFailure()))
        {
            EXPECT_TRUE(endGame());
        }
        else if (isInGame())
        {
            region()->moveObject(hero(), m_start.m_x, m_start.m_y);
            show(SHOW_CONTROL_PANEL);
        }
        GameTest::TearDown();
    }

    static Player* hero() { return static_cast<Player*>(player()); }
    /// Widgets made on first need may not be there yet.
    static bool shown(const std::string& widget)
    {
        const CEGUI::Window* window = widgetregistry::find(widget);
        return window != nullptr && window->isEffectiveVisible();
    }

    /// The shown answer label with the text; null when none shows it.
    static CEGUI::Window* answer(const std::string& text)
    {
        for (int i = 0; CEGUI::Window* label = widgetregistry::find("AnswerLabel" + std::to_string(i)); ++i)
        {
            if (label->isEffectiveVisible() && label->getText() == text.c_str())
                return label;
        }
        return nullptr;
    }

    /// Reads on with the skip button and says goodbye with the mouse until the conversation ends.
    static bool sayGoodbye()
    {
        for (int i = 0; i < 10 && hero()->getDialogueId() != 0; ++i)
        {
            if (shown("QuestionWindow") && answer("Goodbye.") != nullptr)
            {
                auto [gx, gy] = centreOf(answer("Goodbye."));
                clickAt(gx, gy);
            }
            else if (shown("DialogueSkipAllButton"))
            {
                auto [sx, sy] = centreOf("DialogueSkipAllButton");
                clickAt(sx, sy);
            }
            framesFor(300);
        }
        return framesUntil([] { return hero()->getDialogueId() == 0 && !shown("DialogueLowerBar"); }, 10000);
    }

    /// The pixel where the middle of the creature's body shows.
    static std::pair<int, int> bodyOf(const Creature& creature)
    {
        const Ogre::Vector2 at = scene()->getProjection(creature.getPosition().m_x, creature.getPosition().m_y, 1.0f);
        const Ogre::Viewport* viewport = scene()->getViewport();
        return {static_cast<int>(at.x * static_cast<float>(viewport->getActualWidth())),
                static_cast<int>(at.y * static_cast<float>(viewport->getActualHeight()))};
    }

    /// Clicks the lower bar beside its panes, which reads the text shown, until the answer shows.
    static bool readUntilAnswer(const std::string& text)
    {
        const CEGUI::Rectf bar = widgetregistry::get("DialogueLowerBar")->getUnclippedOuterRect().get();
        for (int i = 0; i < 10 && answer(text) == nullptr; ++i)
        {
            if (!framesUntil([&] { return answer(text) != nullptr; }, 1000))
                clickAt(static_cast<int>(bar.left() + bar.getWidth() * 0.5f), static_cast<int>(bar.top() + 6));
        }
        return answer(text) != nullptr;
    }

    Creature* m_trader = nullptr;
    Vector m_start;
    /// The state of the goblin quest the test found.
    int m_quest = 0;
};
} // namespace

TEST_F(GameConversationTest, ClickingTheTraderShowsTheConversationWhoseAnswerTakesTheGoblinQuest)
{
    Quest* quest = world()->getQuest("goblins");
    ASSERT_NE(quest, nullptr);
    ASSERT_EQ(quest->getState(), 0) << "the hero has not taken the quest yet";
    auto [x, y] = pixelOf(m_trader->getPosition());
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20));
    ASSERT_TRUE(framesUntil([&] { return document()->getGuiState().hoveredObject == m_trader->getId(); }, 3000))
        << "the mouse is not over the trader";
    xdotool("click 1");
    ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0 && shown("DialogueLowerBar"); }, 10000))
        << "no conversation";
    EXPECT_TRUE(shown("DialogueUpperBar"));
    ASSERT_TRUE(framesUntil([] { return shown("SpeakerTextLabel1"); }, 5000)) << "the trader says nothing";
    EXPECT_EQ(widgetregistry::get("SpeakerTextLabel1")->getText(), "Welcome to Elmfield, traveller.");
    EXPECT_EQ(widgetregistry::get("SpeakerNameLabel1")->getText(), m_trader->getName().getTranslation().c_str());
    EXPECT_EQ(widgetregistry::get("SpeakerEmotionImage1")->getProperty("Image"), "hero_emotions/happy");
    EXPECT_FALSE(shown("ControlPanel")) << "the bars cover the screen";
    screenshot("conversation_greeting");

    // The greeting read, the trader asks what the hero wants; the question closes the other windows.
    ASSERT_TRUE(readUntilAnswer("Can I help you?"));
    EXPECT_TRUE(shown("QuestionWindow"));
    EXPECT_EQ(document()->getGuiState().shownWindows & ~SHOW_CHAT_LINE, SHOW_DIALOGUE_QUESTION);
    EXPECT_NE(answer("Show me your wares."), nullptr);
    EXPECT_NE(answer("Goodbye."), nullptr);
    screenshot("conversation_question");

    auto [ax, ay] = centreOf(answer("Can I help you?"));
    clickAt(ax, ay);
    ASSERT_TRUE(readUntilAnswer("I will.")) << "the trader asks no more";
    EXPECT_EQ(widgetregistry::get("QuestionLabel")->getText(), "Will you do it?");
    screenshot("conversation_quest_question");
    EXPECT_EQ(quest->getState(), 0);
    auto [qx, qy] = centreOf(answer("I will."));
    clickAt(qx, qy);
    EXPECT_TRUE(framesUntil([&] { return quest->getState() == 1; }, 5000)) << "the quest did not start";
    ASSERT_TRUE(framesUntil([] { return shown("SpeakerTextLabel1"); }, 5000));
    EXPECT_EQ(widgetregistry::get("SpeakerTextLabel1")->getText(), "Thank you. Come back when it is done.");
    EXPECT_FALSE(shown("QuestionWindow"));

    // Skipping everything ends the conversation: the bars go and the control panel is back.
    EXPECT_TRUE(sayGoodbye());
    EXPECT_TRUE(framesUntil([] { return shown("ControlPanel"); }, 3000));
    EXPECT_EQ(quest->getState(), 1);
}

TEST_F(GameConversationTest, AClickThatComesWithTheMoveOntoTheTraderTalksToHer)
{
    xdotool("mousemove 5 5");
    ASSERT_TRUE(framesUntil([] { return document()->getGuiState().hoveredObject == 0; }, 3000));
    // The move and the click reach the program in one frame, before any picking saw the trader.
    auto [x, y] = pixelOf(m_trader->getPosition());
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20) + " click 1");
    frames(1);
    const Command& planned =
        hero()->getNextCommand().m_type != "noaction" ? hero()->getNextCommand() : hero()->getCommand();
    EXPECT_NE(planned.m_type, "walk") << "walks to the ground under her";
    ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0; }, 10000)) << "no conversation";
}

TEST_F(GameConversationTest, AClickOnTheTraderWhileTheViewFollowsTheWalkingHeroTalksToHerWhenHeArrives)
{
    // From the town's east path, the trader at the top left of the screen.
    ASSERT_TRUE(region()->moveObject(hero(), 46.5f, 30.5f));
    framesFor(1500);
    auto [gx, gy] = pixelOf(Vector(40.5f, 27.5f));
    clickAt(gx, gy);
    ASSERT_EQ(hero()->getCommand().m_type, "walk");
    // The mouse rests on her while the camera follows the hero and she slides across the screen.
    const std::pair<int, int> feet = pixelOf(m_trader->getPosition());
    const int x = feet.first;
    const int y = feet.second - 30;
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    const Ogre::Viewport* viewport = scene()->getViewport();
    auto underMouseNow = [&]
    {
        return ObjectPicker::pick(scene()->getCamera(), *region(), *hero(),
                                  static_cast<float>(x) / static_cast<float>(viewport->getActualWidth()),
                                  static_cast<float>(y) / static_cast<float>(viewport->getActualHeight()), 0);
    };
    // The press comes when the screen still names her under the mouse, though the view has moved on
    // and she no longer lies under it.
    const int trader = m_trader->getId();
    ASSERT_TRUE(framesUntil(
        [&] { return document()->getGuiState().hoveredObject == trader && underMouseNow() != trader; }, 3000))
        << "she never left the mouse";
    ASSERT_GT(hero()->getPosition().distanceTo(m_trader->getPosition()), 5.0f);
    screenshot("trader_named_at_the_press");
    xdotool("click 1");
    frames(1);
    const Command& planned =
        hero()->getNextCommand().m_type != "noaction" ? hero()->getNextCommand() : hero()->getCommand();
    EXPECT_EQ(planned.m_type, "speak");
    EXPECT_EQ(planned.m_goalObjectId, trader);
    ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0 && shown("DialogueLowerBar"); }, 10000))
        << "no conversation; the hero stands at " << hero()->getPosition().m_x << " " << hero()->getPosition().m_y;
    EXPECT_LT(hero()->getPosition().distanceTo(m_trader->getPosition()), 4.0f);
    framesFor(500);
    screenshot("trader_talks_after_the_walk");
}

TEST_F(GameConversationTest, ACreatureThatSpeaksGetsABubbleOverItsHead)
{
    SpeakText call;
    call.m_text = TranslatableString("Fresh bread! Warm bread from the oven, only two coins!", "");
    call.m_emotion = "happy";
    call.m_time = 20000;
    m_trader->setSpeakText(call);
    ASSERT_TRUE(framesUntil([] { return shown("SpeechFrame0"); }, 3000)) << "no bubble";
    frames(3);
    // Wrapped to a quarter of the screen.
    std::string text = widgetregistry::get("SpeechLabel0")->getText().c_str();
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    EXPECT_EQ(text, "Fresh bread! Warm bread from the oven, only two coins!");
    EXPECT_EQ(widgetregistry::get("SpeechIamge0")->getProperty("Image"), "hero_emotions/happy");
    // Its bottom centre stands over the trader's head.
    const Ogre::Vector2 head = scene()->getProjection(m_trader->getPosition().m_x, m_trader->getPosition().m_y, 2.5f);
    const Ogre::Viewport* viewport = scene()->getViewport();
    const CEGUI::Rectf bubble = widgetregistry::get("SpeechFrame0")->getUnclippedOuterRect().get();
    EXPECT_NEAR((bubble.left() + bubble.right()) / 2, head.x * static_cast<float>(viewport->getActualWidth()), 3);
    EXPECT_NEAR(bubble.bottom(), head.y * static_cast<float>(viewport->getActualHeight()), 3);
    EXPECT_NEAR(bubble.getWidth(), static_cast<float>(viewport->getActualWidth()) / 4 + 65, 1);
    screenshot("speech_bubble");

    m_trader->clearSpeakText();
    EXPECT_TRUE(framesUntil([] { return !shown("SpeechFrame0"); }, 2000)) << "the bubble stays after the speech";
}

TEST_F(GameConversationTest, TheFirstClickOfAGameAndClicksFromEverySideOnTheTraderTalkToHer)
{
    const struct
    {
        const char* from;
        Vector offset; // of the hero from the trader
        bool firstOfGame;
    } cases[] = {
        {"the east path, the first click of a game", Vector(10.0f, 5.5f), true},
        {"the path west of her stall, about 530 px away", Vector(-7.5f, -1.5f), false},
        {"the ground north-east behind her stall", Vector(4.0f, -4.0f), false},
        {"the east path", Vector(10.0f, 5.5f), false},
        {"the square south-west of her", Vector(-5.0f, 5.0f), false},
        {"the south", Vector(0.0f, 6.5f), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        if (c.firstOfGame)
        {
            xdotool("mousemove 5 5");
            ASSERT_TRUE(restartGame());
            m_trader = creatureNamed("trader");
            ASSERT_NE(m_trader, nullptr);
        }
        const Vector home = m_trader->getPosition();
        ASSERT_TRUE(region()->moveObject(hero(), home.m_x + c.offset.m_x, home.m_y + c.offset.m_y));
        framesFor(500);
        // The move and the click come together, as a player's quick click does.
        auto [x, y] = bodyOf(*m_trader);
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0 && shown("DialogueLowerBar"); }, 10000))
            << "no conversation; the hero stands at " << hero()->getPosition().m_x << " " << hero()->getPosition().m_y;
        EXPECT_EQ(hero()->getDialogueId(), m_trader->getDialogueId());
        EXPECT_EQ(home, m_trader->getPosition());
        ASSERT_TRUE(sayGoodbye());
    }
}

TEST_F(GameConversationTest, AClickOnTheGroundBehindTheStallWalksRoundItThere)
{
    // From the path west of the stall, the trader about 530 px away: the ground in the gap between
    // the stall and the crates east of it, no wider than the hero, beside the chest.
    const Vector home = m_trader->getPosition();
    ASSERT_TRUE(region()->moveObject(hero(), home.m_x - 8.0f, home.m_y - 1.5f));
    framesFor(500);
    const Vector gap(home.m_x + 1.5f, home.m_y - 3.0f);
    auto [x, y] = pixelOf(gap);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    frames(1);
    EXPECT_EQ(document()->getGuiState().hoveredObject, 0) << "the pointer is not on the ground";
    const Command& planned =
        hero()->getNextCommand().m_type != "noaction" ? hero()->getNextCommand() : hero()->getCommand();
    EXPECT_EQ(planned.m_type, "walk");
    ASSERT_TRUE(framesUntil(
        [] { return hero()->getCommand().m_type == "noaction" && hero()->getNextCommand().m_type == "noaction"; },
        15000));
    // Round the stall to the nearest place the hero fits, not stopped at its west side.
    EXPECT_LT(hero()->getPosition().distanceTo(gap), 1.3f)
        << "stops at " << hero()->getPosition().m_x << " " << hero()->getPosition().m_y;
    framesFor(300);
    screenshot("walk_round_the_stall");
}
