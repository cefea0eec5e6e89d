/*
 * Tests DialogueWindow in two layers. Its static layout helpers are checked with plain numbers.
 * The window itself runs on the game-screen fixture, where creatures speak, conversations are
 * added to the region, and update lays out speech bubbles, the dialogue bars, speaker panes and
 * the question window. The window gets the fixture's Document and the view function, which turns
 * world positions into screen shares. Bubble sets are numbered from 0 as SpeechFrameN,
 * SpeechLabelN and so on, and the Document's GuiState records which windows the question leaves
 * open.
 */
#include "dialoguewindow.h"

#include "emotionset.h"
#include "gamescreenfixture.h"
#include "guienvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>

using gamescreentest::TestCreature;

TEST(DialogueWindowLayout, ALongSpeakerTextRestsOnItsFirstLinesScrollsEvenlyAndRestsOnItsEnd)
{
    // Ten lines of 15 pixels: N = 12, so the first and last 2/12 of the time rest.
    struct Case
    {
        float height;
        float elapsed;
        float duration;
        float position;
    };
    // At 300 ms the starting rest of 1200 × 2 / 12 = 200 ms is over, and the scroll runs over the
    // 800 ms left before the end rest: (300 − 200) / 800 = 0.125. 60 pixels are four lines and do
    // not scroll, while 61 pixels scroll and reach 1 by 1100.
    const Case cases[] = {
        {150, 0, 1200, 0},        {150, 200, 1200, 0},  {150, 300, 1200, 0.125f}, {150, 600, 1200, 0.5f},
        {150, 900, 1200, 0.875f}, {150, 1000, 1200, 1}, {150, 1300, 1200, 1}, // past its time: the end
        {60, 600, 1200, 0},       {61, 1100, 1200, 1},                        // four lines stay, a little more scrolls
        {150, 600, 0, 0},                                                     // no duration: the first lines
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DialogueWindow::getScrollPosition(c.height, 15, c.elapsed, c.duration), c.position, 1e-5)
            << c.height << " px at " << c.elapsed << " of " << c.duration << " ms";
}

TEST(DialogueWindowLayout, ABubbleIsAQuarterOfTheScreenPlus65WideAndAtLeast60High)
{
    struct Case
    {
        int lines;
        float labelHeight;
        float frameHeight;
        float pictureTop;
    };
    // Lines of 16 pixels: up to two lines keep the 50-pixel label, three make it 63 high.
    const Case cases[] = {{1, 50, 60, 5}, {2, 50, 60, 5}, {3, 63, 73, 11.5f}, {10, 175, 185, 67.5f}};
    for (const Case& c : cases)
    {
        DialogueWindow::BubbleLayout layout = DialogueWindow::getBubbleLayout(256, c.lines, 16);
        EXPECT_EQ(layout.labelWidth, 256) << c.lines;
        EXPECT_EQ(layout.frameWidth, 321) << c.lines;
        EXPECT_EQ(layout.labelHeight, c.labelHeight) << c.lines;
        EXPECT_EQ(layout.frameHeight, c.frameHeight) << c.lines;
        EXPECT_EQ(layout.pictureTop, c.pictureTop) << c.lines;
    }
}

TEST(DialogueWindowLayout, TheBarsCutAtTheMarkerAndAnswersShowTheirTruncatedVotes)
{
    const std::pair<const char*, const char*> texts[] = {
        {"Welcome##smiles", "Welcome"}, {"##", ""}, {"A##b##c", "A"}, {"No marker", "No marker"}, {"", ""}};
    for (const auto& [text, shown] : texts)
        EXPECT_EQ(DialogueWindow::getBarText(text), shown) << text;

    // Votes are shown truncated after the answer, so 1.1 shows as (1). An answer with no entry
    // gets nothing, while one with a vote of 0 gets (0).
    const std::map<int, float> votes = {{0, 1.1f}, {1, 2.0f}, {3, 0.0f}};
    EXPECT_EQ(DialogueWindow::getAnswerText("I will.", votes, 0), "I will. (1)");
    EXPECT_EQ(DialogueWindow::getAnswerText("Not now.", votes, 1), "Not now. (2)");
    EXPECT_EQ(DialogueWindow::getAnswerText("Later.", votes, 2), "Later.");
    EXPECT_EQ(DialogueWindow::getAnswerText("Never.", votes, 3), "Never. (0)");
}

namespace
{
/// The view shows world x and y from 22 to 42 (the player stands in the middle);
/// searched are 20 units around the player, 12 to 52.
std::pair<float, float> view(float x, float y, float /*height*/)
{
    // The height is not used: (x − 22) / 20 maps 22 to 0 and 42 to 1.
    return {(x - 22) / 20, (y - 22) / 20};
}

class DialogueWindowTest : public gamescreentest::GameScreenFixture
{
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        m_window = std::make_unique<DialogueWindow>(&m_document, view);
    }

    void TearDown() override
    {
        m_window.reset();
        // Images made by a test stay in CEGUI's ImageManager singleton, so those that are defined
        // are destroyed here before the fixture's teardown.
        for (const char* image : {"hero_emotions/happy", "hero_emotions/neutral"})
        {
            if (CEGUI::ImageManager::getSingleton().isDefined(image))
                CEGUI::ImageManager::getSingleton().destroy(image);
        }
        GameScreenFixture::TearDown();
    }

    /// The numbers of the bubble sets shown.
    static std::vector<int> shownBubbles()
    {
        std::vector<int> shown;
        // Stops at the first number with no frame, so it relies on the sets being numbered from 0
        // without gaps.
        for (int n = 0; CEGUI::Window* frame = widgetregistry::find("SpeechFrame" + std::to_string(n)); ++n)
        {
            if (frame->isVisible())
                shown.push_back(n);
        }
        return shown;
    }

    /// A conversation of the player (pane 0) with a creature of that name (pane 1).
    Dialogue* talkTo(Creature* partner)
    {
        // The dialogue is built with 1, "global" and 0 and put into the region. The two
        // setSpeakerPosition calls put the player in pane 0 and the partner in pane 1.
        auto* dialogue = new Dialogue(1, "global", 0);
        m_region->insertDialogue(dialogue);
        dialogue->addSpeaker(m_player->getId(), "player");
        dialogue->addSpeaker(partner->getId(), "partner");
        dialogue->setSpeakerPosition(m_player->getId(), 0);
        dialogue->setSpeakerPosition(partner->getId(), 1);
        return dialogue;
    }

    /// The question with its answers, shown as the conversation shows it when all is said.
    static void ask(Dialogue* dialogue, const std::string& question, const std::vector<std::string>& answers,
                    const std::string& asked = "main_player")
    {
        dialogue->addQuestion(TranslatableString(question, ""), asked);
        for (const std::string& answer : answers)
            dialogue->addAnswer(TranslatableString(answer, ""), "end");
        // update(10) lets the dialogue reach the point where the question is shown. The ASSERT
        // only ends this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        dialogue->update(10);
        ASSERT_TRUE(dialogue->getQuestion()->m_shown);
    }

    std::unique_ptr<DialogueWindow> m_window;
};
} // namespace

TEST_F(DialogueWindowTest, SpeakingCreaturesOnScreenGetBubblesWhoseSetsAreReusedAndHidden)
{
    std::vector<TestCreature*> speakers;
    for (int i = 0; i < 5; ++i)
    {
        // Goblins stand at x 24, 27, 30, 33 and 36, all at y 30 and inside the view; the first
        // says a single word and the rest a long sentence.
        speakers.push_back(addCreature("Goblin", 24.0f + 3.0f * static_cast<float>(i), 30));
        say(speakers.back(), i == 0 ? "Grr!"
                                    : "We take what is ours, and the road is ours, and the carts on it, and whatever "
                                      "the carts carry, and the oxen too.");
    }
    // At x 14 this goblin lies left of the view's edge at 22.
    say(addCreature("Goblin", 14, 32), "Off screen");
    addCreature("Silent goblin", 33, 36);
    m_window->update();
    EXPECT_EQ(shownBubbles(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(widgetregistry::find("SpeechFrame5"), nullptr) << "no set for the silent or the off-screen goblin";

    // A quarter of the 1024-pixel screen plus 65, at least 60 high, its bottom centre over the creature.
    for (int n = 0; n < 5; ++n)
    {
        const std::string index = std::to_string(n);
        const CEGUI::Rectf frame = area("SpeechFrame" + index);
        const CEGUI::Rectf label = area("SpeechLabel" + index);
        EXPECT_FLOAT_EQ(frame.getWidth(), 321) << n;
        EXPECT_FLOAT_EQ(label.getWidth(), 256) << n;
        EXPECT_GE(frame.getHeight(), 60) << n;
        EXPECT_FLOAT_EQ(frame.getHeight(), std::max(label.getHeight(), 50.0f) + 10) << n;
        // The frame's centre in pixels is turned back into world x with pixel / 1024 × 20 + 22,
        // and it must land within 0.05 of some goblin. The bottom must sit at (30 − 22) / 20 × 768
        // = 307.2 pixels.
        const float x = (frame.left() + frame.right()) / 2 / 1024 * 20 + 22;
        EXPECT_NEAR(frame.bottom(), (30.0f - 22) / 20 * 768, 1) << n;
        EXPECT_TRUE(std::any_of(speakers.begin(), speakers.end(),
                                [x](const TestCreature* goblin)
                                { return std::abs(goblin->getPosition().m_x - x) < 0.05f; }))
            << n << " stands over no goblin: " << x;
    }
    bool oneWordBubble = false;
    for (int n = 0; n < 5; ++n)
    {
        if (text("SpeechLabel" + std::to_string(n)) == "Grr!")
        {
            oneWordBubble = true;
            EXPECT_FLOAT_EQ(area("SpeechFrame" + std::to_string(n)).getHeight(), 60);
        }
        else
            EXPECT_GT(area("SpeechLabel" + std::to_string(n)).getHeight(), 50) << "three lines or more";
    }
    EXPECT_TRUE(oneWordBubble);

    // Three fall silent: their sets hide and wait; none is made anew.
    for (int i = 2; i < 5; ++i)
        speakers[static_cast<size_t>(i)]->clearSpeakText();
    m_window->update();
    EXPECT_EQ(shownBubbles(), (std::vector<int>{0, 1}));
    say(speakers[3], "Back again.");
    m_window->update();
    EXPECT_EQ(shownBubbles(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(widgetregistry::find("SpeechFrame5"), nullptr);
}

TEST_F(DialogueWindowTest, DialogueTextsShowInTheBarsAndEveryOtherTextInABubble)
{
    // The set maps happy to an image created below and sad to one that is never created.
    EmotionSet* emotions = new EmotionSet();
    emotions->m_name = "hero";
    emotions->m_defaultImage = "hero_emotions/neutral";
    emotions->m_emotionImages["happy"] = "hero_emotions/happy";
    emotions->m_emotionImages["sad"] = "hero_emotions/sad"; // not an image of the GUI
    ObjectFactory::registerEmotionSet(emotions);
    // These two images are destroyed again in TearDown.
    for (const char* image : {"hero_emotions/happy", "hero_emotions/neutral"})
        CEGUI::ImageManager::getSingleton().create("BasicImage", image);
    // A name that a peer could choose: shown as it is, not as markup.
    TestCreature* trader = addCreature("Mara [colour='FFFF0000']", 36, 32, "NPC");
    trader->setEmotionSet("hero");
    Dialogue* dialogue = talkTo(trader);
    EXPECT_FALSE(shown("DialogueUpperBar"));
    // With true the text goes to the trader's pane, cut at "##", and shows with the happy image.
    say(trader, "Welcome to Elmfield, traveller.##She smiles.", true, "happy");
    m_window->update();

    EXPECT_TRUE(shown("DialogueUpperBar"));
    EXPECT_TRUE(shown("DialogueLowerBar"));
    EXPECT_TRUE(shown("DialogueSkipAllButton"));
    // The markup in the name is escaped with a backslash before "[", so the label shows it as
    // text.
    EXPECT_EQ(text("SpeakerNameLabel1"), "Mara \\[colour='FFFF0000']");
    EXPECT_EQ(text("SpeakerTextLabel1"), "Welcome to Elmfield, traveller.");
    EXPECT_TRUE(shown("SpeakerTextLabel1"));
    EXPECT_EQ(widget("SpeakerEmotionImage1")->getProperty("Image"), "hero_emotions/happy");
    EXPECT_TRUE(shown("SpeakerNameLabel0")) << "the silent player keeps his name";
    EXPECT_EQ(text("SpeakerNameLabel0"), "Hero");
    EXPECT_FALSE(shown("SpeakerTextLabel0"));
    EXPECT_TRUE(shownBubbles().empty()) << "the bars show the trader's text";

    // A text outside the dialogue (once the dialogue's is over): a bubble, whole, and no text in the pane.
    trader->clearSpeakText();
    say(trader, "Psst.##aside", false, "sad");
    m_window->update();
    EXPECT_EQ(shownBubbles(), std::vector<int>{0});
    EXPECT_EQ(text("SpeechLabel0"), "Psst.##aside");
    EXPECT_FALSE(shown("SpeakerTextLabel1"));
    // sad names an image that was never created, so SpeechIamge0 is left without one.
    EXPECT_EQ(widget("SpeechIamge0")->getProperty("Image"), "") << "an image the GUI lacks shows none";

    // Trading hides the bars while the conversation goes on.
    m_document.getGuiState().shownWindows = SHOW_TRADE | SHOW_INVENTORY;
    m_window->update();
    EXPECT_FALSE(shown("DialogueUpperBar"));
    EXPECT_FALSE(shown("DialogueLowerBar"));

    // When it ends, the bars go.
    m_document.getGuiState().shownWindows = SHOW_CONTROL_PANEL;
    m_window->update();
    EXPECT_TRUE(shown("DialogueLowerBar"));
    m_region->deleteDialogue(dialogue->getId());
    m_window->update();
    EXPECT_FALSE(shown("DialogueLowerBar"));
}

TEST_F(DialogueWindowTest, WhileTalkingCreaturesAnywhereInTheRegionGetBubbles)
{
    TestCreature* trader = addCreature("Mara", 36, 32, "NPC");
    // At 60, 60 the goblin is outside both the view and the 12 to 52 searched around the player,
    // so it gets no bubble until a conversation starts.
    TestCreature* far = addCreature("Goblin", 60, 60);
    say(far, "Far away");
    m_window->update();
    EXPECT_TRUE(shownBubbles().empty());
    talkTo(trader);
    m_window->update();
    EXPECT_EQ(shownBubbles(), std::vector<int>{0});
    EXPECT_EQ(text("SpeechLabel0"), "Far away");
    // Cutscene alone: bars without panes.
    m_region->deleteDialogue(trader->getDialogueId());
    m_region->setCutsceneMode(true);
    m_window->update();
    EXPECT_TRUE(shown("DialogueLowerBar"));
    EXPECT_FALSE(shown("DialogueSkipAllButton"));
    EXPECT_FALSE(shown("SpeakerNameLabel0"));
    EXPECT_EQ(shownBubbles(), std::vector<int>{0});
    m_region->setCutsceneMode(false);
}

TEST_F(DialogueWindowTest, ALongSpeakerTextScrollsThroughItsTime)
{
    TestCreature* trader = addCreature("Mara", 36, 32, "NPC");
    talkTo(trader);
    std::string story;
    for (int i = 0; i < 12; ++i)
        story += "The goblins came down from the hills and took the carts, one after the other. ";
    // The last argument gives the text 1000 ms, over which the pane scrolls.
    say(trader, story, true, "", 1000);
    m_window->update();
    const CEGUI::Font* font = widget("SpeakerTextLabel1")->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getName(), "DejaVuSerif-10");
    // The label is taller than four lines, so the text has to scroll rather than fit.
    EXPECT_GT(area("SpeakerTextLabel1").getHeight(), 4 * font->getLineSpacing());
    CEGUI::Scrollbar* scrollbar = static_cast<CEGUI::ScrollablePane*>(widget("SpeakerTextPane1"))->getVertScrollbar();
    EXPECT_EQ(scrollbar->getUnitIntervalScrollPosition(), 0);
    const float top = scrollbar->getScrollPosition();

    // Halfway through its time the unit position is about 0.5. At 990 ms the text is in its final
    // rest and reads exactly 1.
    trader->getSpeakText().m_elapsedTime = 500;
    m_window->update();
    EXPECT_NEAR(scrollbar->getUnitIntervalScrollPosition(), 0.5f, 0.05f);
    EXPECT_GT(scrollbar->getScrollPosition(), top) << "the text moved";
    trader->getSpeakText().m_elapsedTime = 990;
    m_window->update();
    EXPECT_EQ(scrollbar->getUnitIntervalScrollPosition(), 1);
}

TEST_F(DialogueWindowTest, TheQuestionClosesTheOtherWindowsOnceAndItsAnswersCarryTheVotes)
{
    TestCreature* trader = addCreature("Mara", 36, 32, "NPC");
    Dialogue* dialogue = talkTo(trader);
    // Three more players answer a question to all.
    std::vector<Player*> others;
    for (int i = 0; i < 3; ++i)
    {
        others.push_back(addPlayer("Friend", 30, 30.0f + static_cast<float>(i)));
        dialogue->addSpeaker(others.back()->getId(), "friend" + std::to_string(i));
    }
    // The question is asked of all, so every speaker can vote.
    ASSERT_NO_FATAL_FAILURE(ask(dialogue, "Will you do it?", {"I will.", "Not now.", "Later."}, "all"));
    GuiState& gui = m_document.getGuiState();
    // The question keeps only the chat line: SHOW_CONTROL_PANEL and SHOW_INVENTORY go and
    // SHOW_DIALOGUE_QUESTION comes, with one change flag. Later updates leave the flags at 0.
    gui.shownWindows = SHOW_CONTROL_PANEL | SHOW_INVENTORY | SHOW_CHAT_LINE;
    gui.changeFlags = 0;
    m_window->update();
    EXPECT_EQ(gui.shownWindows, SHOW_DIALOGUE_QUESTION | SHOW_CHAT_LINE);
    EXPECT_EQ(gui.changeFlags, GUI_CHANGE_SHOWN_WINDOWS);
    gui.changeFlags = 0;
    m_window->update();
    m_window->update();
    EXPECT_EQ(gui.changeFlags, 0) << "nothing changed";

    EXPECT_TRUE(shown("QuestionWindow"));
    EXPECT_EQ(text("QuestionLabel"), "Will you do it?");
    EXPECT_EQ(text("AnswerLabel0"), "I will.");
    EXPECT_EQ(text("AnswerLabel2"), "Later.");
    EXPECT_EQ(widget("AnswerLabel1")->getAlpha(), 1.0f);
    // Below one another in the window, centred at 20 % of the screen's height.
    EXPECT_LT(area("AnswerLabel0").bottom(), area("AnswerLabel1").top() + 1);
    EXPECT_NEAR(area("QuestionWindow").top(), 0.2f * 768, 1);
    EXPECT_NEAR((area("QuestionWindow").left() + area("QuestionWindow").right()) / 2, 512, 1);

    // Two friends choose "Not now.", the player "I will." with his vote of 1.1.
    dialogue->chooseAnswer(others[0]->getId(), 1);
    dialogue->chooseAnswer(others[1]->getId(), 1);
    press("AnswerLabel0");
    EXPECT_EQ(dialogue->getQuestion()->m_votes.at(0), 1.1f) << "the click answered";
    m_window->update();
    EXPECT_EQ(text("AnswerLabel0"), "I will. (1)");
    EXPECT_EQ(text("AnswerLabel1"), "Not now. (2)");
    EXPECT_EQ(text("AnswerLabel2"), "Later.");
    // Once the player has answered, the answer labels are drawn at half alpha.
    EXPECT_EQ(widget("AnswerLabel0")->getAlpha(), 0.5f) << "the player has answered";

    // Without the chat line the mask is the question alone, set once too.
    gui.shownWindows = SHOW_DIALOGUE_QUESTION;
    gui.changeFlags = 0;
    m_window->update();
    EXPECT_EQ(gui.shownWindows, SHOW_DIALOGUE_QUESTION);
    EXPECT_EQ(gui.changeFlags, 0);
}

TEST_F(DialogueWindowTest, AQuestionWithoutAnswersShowsItsTextAndHidesWhenItCloses)
{
    TestCreature* trader = addCreature("Mara", 36, 32, "NPC");
    Dialogue* dialogue = talkTo(trader);
    ASSERT_NO_FATAL_FAILURE(ask(dialogue, "Hm?", {}));
    GuiState& gui = m_document.getGuiState();
    m_window->update();
    ASSERT_TRUE(shown("QuestionWindow"));
    const CEGUI::Font* font = widget("QuestionLabel")->getFont();
    ASSERT_NE(font, nullptr);
    // Pixel sizes are whole.
    EXPECT_NEAR(area("QuestionWindow").getWidth(), font->getTextExtent("Hm?") + 20, 1);
    EXPECT_NEAR(area("QuestionWindow").getHeight(), font->getFontHeight() + 25, 1);
    EXPECT_EQ(widgetregistry::find("AnswerLabel0"), nullptr);

    gui.changeFlags = 0;
    // Deleting the dialogue hides the window and clears SHOW_DIALOGUE_QUESTION without raising a
    // change flag.
    m_region->deleteDialogue(dialogue->getId());
    m_window->update();
    EXPECT_FALSE(shown("QuestionWindow"));
    EXPECT_EQ(gui.shownWindows & SHOW_DIALOGUE_QUESTION, 0);
    EXPECT_EQ(gui.changeFlags, 0) << "the Document restores the windows";
}

TEST_F(DialogueWindowTest, ClicksOnTheBarsAndTextsReadTheTextAndSkipAllReadsEverything)
{
    TestCreature* trader = addCreature("Mara", 36, 32, "NPC");
    Dialogue* dialogue = talkTo(trader);
    // Three texts of 10000 ms each; without a click the first would stay shown.
    dialogue->speak("partner", TranslatableString("One.", ""), "", 10000);
    dialogue->speak("partner", TranslatableString("Two.", ""), "", 10000);
    dialogue->speak("partner", TranslatableString("Three.", ""), "", 10000);
    dialogue->update(1);
    m_window->update();
    ASSERT_EQ(text("SpeakerTextLabel1"), "One.");
    // A press on the text marks it read, and the next dialogue update moves on to "Two.".
    press("SpeakerTextLabel1");
    dialogue->update(1);
    m_window->update();
    EXPECT_EQ(text("SpeakerTextLabel1"), "Two.");

    CEGUI::WindowEventArgs args(widget("DialogueSkipAllButton"));
    // The skip-all button's click is fired directly; after one more update every queued text has
    // been read and the dialogue is finished.
    widget("DialogueSkipAllButton")->fireEvent(CEGUI::PushButton::EventClicked, args);
    dialogue->update(1);
    EXPECT_TRUE(dialogue->isFinished()) << "every text was read";
}
