// The per-frame refresh of the dialogue window on CEGUI's NullRenderer while the
// player talks with a trader who has asked a question with three answers, with 50
// creatures in view of which the argument's number speak (bubbles). The trader's
// long text scrolls as its time passes. Target: under 0.3 ms per frame.
// build/bench/gui/windows_benchmarks --benchmark_filter=Dialogue
#include "creature.h"
#include "dialogue.h"
#include "dialoguewindow.h"
#include "document.h"
#include "eventsystem.h"
#include "guienvironment.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// Times the dialogue window's per-frame refresh over a single-player World on a null GUI.
// DialogueStage sets up the root sheet, a World with one region, a local warrior and 50 goblins in
// a grid, and makes goblin 0 the trader in a dialogue with a long in-dialogue speech, a question
// and three answers. It then creates the window, and its destructor tears everything down again.
// Each frame advances the trader's speech time and refreshes the window. After the run the
// benchmark counts the visible speech bubbles and whether the question window shows.
class Goblin : public Creature
{
public:
    explicit Goblin(int id) : Creature(id)
    {
        m_type = "MONSTER";
        m_subtype = "goblin";
        m_layer = LAYER_NORMAL;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
    }
};

/// The game screen with the dialogue window over a single-player World.
class DialogueStage
{
public:
    explicit DialogueStage(int speakers)
    {
        startNullGui();
        CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(sheet);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);

        EventSystem::init();
        Player::registerCreator();
        World::createWorld(true, 0, true, 1);
        m_region = new Region(32, 32, 1, "benchregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        auto* warrior = new PlayerBasicData();
        warrior->m_subtype = "warrior";
        // The warrior's basic data is registered before the Player is built with that subtype.
        ObjectFactory::registerPlayer("warrior", warrior);
        m_player = new Player(World::newObjectId(), "warrior");
        m_region->insertObject(m_player, 64, 64);
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_player);
        m_document.setGameState(GAME_STATE_RUNNING);

        // Ten rows of five around the player, in view.
        for (int i = 0; i < 50; ++i)
        {
            auto* goblin = new Goblin(World::newObjectId());
            goblin->setName(TranslatableString("Goblin", ""));
            // Column i % 5 and row i / 5 give ten rows of five, 4 units apart; goblin 7, for
            // example, stands at (62, 48).
            m_region->insertObject(goblin, 54.0f + 4.0f * static_cast<float>(i % 5),
                                   44.0f + 4.0f * static_cast<float>(i / 5));
            if (i < speakers)
                say(goblin, "Shiny things! Give us the shiny things, or we take them " + std::to_string(i), false);
            // The trader is goblin 0, so with any speakers its bubble line is replaced by the
            // story after clearSpeakText below.
            if (i == 0)
                m_trader = goblin;
        }
        auto* dialogue = new Dialogue(1, "global", 0);
        m_region->insertDialogue(dialogue);
        dialogue->addSpeaker(m_player->getId(), "player");
        dialogue->addSpeaker(m_trader->getId(), "trader");
        dialogue->setSpeakerPosition(m_player->getId(), 0);
        dialogue->setSpeakerPosition(m_trader->getId(), 1);
        m_trader->clearSpeakText();
        std::string story;
        for (int i = 0; i < 8; ++i)
            story += "The goblins came down from the hills and took the carts, one after the other. ";
        say(m_trader, story, true);
        dialogue->addQuestion(TranslatableString("Will you help?", ""), "main_player");
        for (const char* answer : {"I will.", "Not now.", "Tell me more."})
            dialogue->addAnswer(TranslatableString(answer, ""), "end");
        // One dialogue update before the window is built, so its first refresh already sees the
        // question and answers.
        dialogue->update(10);

        // The projection maps a position to screen fractions and ignores the third value: the
        // player at (64, 64) gives (0.5, 0.6), and the grid's corners (54, 44) and (70, 80) give
        // (0.25, 0.2) and (0.65, 0.92), all inside the screen.
        m_window = std::make_unique<DialogueWindow>(&m_document, [](float x, float y, float)
                                                    { return std::make_pair((x - 44) / 40, (y - 34) / 50); });
        m_window->update();
    }

    ~DialogueStage()
    {
        // The window goes first, while the CEGUI windows and the World it reads still exist.
        m_window.reset();
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
        CEGUI::WindowManager::getSingleton().destroyAllWindows();
        CEGUI::WindowManager::getSingleton().cleanDeadPool();
        widgetregistry::clear();
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        Dialogue::cleanupNPCData();
        EventSystem::cleanup();
        stopNullGui();
    }

    static void say(Creature* creature, const std::string& text, bool inDialogue)
    {
        SpeakText speech;
        speech.m_text = TranslatableString(text, "");
        // A long time, so the bubbles stay up through the whole run.
        speech.m_time = 100000;
        speech.m_inDialogue = inDialogue;
        creature->setSpeakText(speech);
    }

    /// One frame: the trader's text goes on for 16 ms, then the view refreshes the window.
    void frame()
    {
        SpeakText& speech = m_trader->getSpeakText();
        // The speech advances 16 per frame and starts again from 0 on the frame after it passes
        // m_time, so the scrolling never stops.
        speech.m_elapsedTime = speech.m_elapsedTime > speech.m_time ? 0 : speech.m_elapsedTime + 16;
        m_window->update();
    }

private:
    Document m_document;
    Region* m_region = nullptr;
    Player* m_player = nullptr;
    Creature* m_trader = nullptr;
    std::unique_ptr<DialogueWindow> m_window;
};

void BM_DialogueWindowFrame(benchmark::State& state)
{
    DialogueStage stage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        stage.frame();
    int bubbles = 0;
    // The loop stops at the first SpeechFrame number with no registered window.
    for (int n = 0; CEGUI::Window* frame = widgetregistry::find("SpeechFrame" + std::to_string(n)); ++n)
        bubbles += frame->isVisible() ? 1 : 0;
    state.counters["bubbles"] = bubbles;
    state.counters["question"] = widgetregistry::get("QuestionWindow")->isVisible() ? 1 : 0;
}
// The number of the 50 creatures that speak.
BENCHMARK(BM_DialogueWindowFrame)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
} // namespace
