/*
 * Exercises WindowVisibility, which turns a GuiState's bit set of shown windows and its current
 * sheet into widget visibility, window updates and a few side calls. The fixture builds a hidden
 * frame on one sheet for every widget in WIDGETS and pairs each frame with a
 * VisibilityCountingWindow under its window key. It hands WindowVisibility a lookup over those
 * windows, plus WindowCalls hooks that write into log. Each test builds a GuiState through apply.
 * It then reads which widgets are visible, how often each window updated silently or normally, and
 * which hooks ran in which order.
 */
#include "document.h"
#include "widgetregistry.h"
#include "window.h"
#include "windowvisibility.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
/// A window that counts its updates and whether they were silent.
class VisibilityCountingWindow : public Window
{
public:
    // Takes an existing frame as its root instead of building one, and has no document.
    VisibilityCountingWindow(CEGUI::Window* root) : Window(nullptr) { m_window = root; }
    // m_silent comes from the base class and tells which kind of update is running; the two
    // counters let tests tell silent refreshes from normal ones.
    void update() override { (m_silent ? silentUpdates : updates)++; }
    void updateTranslation() override {}

    int updates = 0;
    int silentUpdates = 0;
};

/// Every widget the shown windows rule over, with the window key behind it (empty for none).
const std::map<std::string, std::string> WIDGETS = {
    {"StartMenuRoot", "MainMenu"},
    {"CreditsWindow", "CreditsWindow"},
    {"HostGameWindow", "HostGame"},
    {"JoinGameWindow", "JoinGame"},
    {"OptionsWindow", "Options"},
    {"CharCreate", "CharCreate"},
    {"ErrorDialogWindow", "errorDialog"},
    {"CharInfo", "CharInfo"},
    {"Inventory", "Inventory"},
    {"ControlPanel", "ControlPanel"},
    {"QuestInfo", "QuestInfo"},
    {"MinimapWindow", "Minimap"},
    {"TradeWindow", "Trade"},
    {"WorldmapWindow", "Worldmap"},
    {"SaveExitWindow", "saveExit"},
    {"Chatline", "Chatline"},
    {"PartyInfo", "PartyInfo"},
    {"Skilltree", "SkillTree"},
};

/// The widgets on one sheet, all hidden, each with a counting window.
class WindowVisibilityTest : public ::testing::Test
{
protected:
    WindowVisibilityTest()
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        sheet = manager.createWindow("DefaultWindow", "GameScreen");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);
        for (const auto& [widget, key] : WIDGETS)
        {
            CEGUI::Window* root = manager.createWindow("TaharezLook/FrameWindow", widget);
            sheet->addChild(root);
            // Each frame starts hidden, so the tests see only what apply shows.
            root->setVisible(false);
            windows[key] = std::make_unique<VisibilityCountingWindow>(root);
        }
        // The whole tree is registered once, so visibleWidgets and the tests can look the frames
        // up by name.
        widgetregistry::add(sheet);
        // These hooks are set after visibility is built; the expected logs rely on visibility
        // reaching these later assignments through calls.
        calls.setSavegameListVisible = [this](bool visible) { log.push_back(visible ? "list shown" : "list hidden"); };
        calls.updateClassList = [this] { log.push_back("class list"); };
        calls.resetTrade = [this] { log.push_back("trade reset"); };
        calls.cancelKeyRequest = [this] { log.push_back("key request cancelled"); };
    }

    void TearDown() override { destroyAllWidgets(); }

    // hasPlayer defaults to true for the game cases; the start menu cases pass false.
    void apply(int shownWindows, int sheetShown, bool hasPlayer = true)
    {
        GuiState gui;
        gui.shownWindows = shownWindows;
        gui.sheet = sheetShown;
        visibility.apply(gui, hasPlayer);
    }

    // This uses find rather than get, so a frame that a test destroyed simply counts as not
    // visible.
    static std::set<std::string> visibleWidgets()
    {
        std::set<std::string> visible;
        for (const auto& entry : WIDGETS)
        {
            const CEGUI::Window* widget = widgetregistry::find(entry.first);
            if (widget != nullptr && widget->isVisible())
                visible.insert(entry.first);
        }
        return visible;
    }

    // at throws for a key without a window, so a wrong key fails the test at once.
    VisibilityCountingWindow& window(const std::string& key) { return *windows.at(key); }

    CEGUI::Window* sheet = nullptr;
    std::map<std::string, std::unique_ptr<VisibilityCountingWindow>> windows;
    std::vector<std::string> log;
    WindowCalls calls;
    // Declared after windows and calls because its initialiser uses both; the lookup returns
    // nullptr for keys without a window, as after windows.erase.
    WindowVisibility visibility{[this](const std::string& key) -> Window*
                                {
                                    auto it = windows.find(key);
                                    return it == windows.end() ? nullptr : it->second.get();
                                },
                                calls};
};

TEST_F(WindowVisibilityTest, EachBitShowsItsWidgetAndTheGameWindowsOnlyOnTheGameSheet)
{
    struct Case
    {
        int shownWindows;
        int sheet;
        bool hasPlayer;
        std::set<std::string> visible;
        std::vector<std::string> calls;
    };
    const int MENU = GuiState::MAIN_MENU;
    const int GAME = GuiState::GAME_SCREEN;
    // The rows show the rules: the start menu shows the savegame list, while character creation
    // hides it and refreshes the class list. Options cancels a pending key request, showing trade
    // resets the trade window, and the skill tree shows only with a player.
    const Case cases[] = {
        {0, MENU, false, {}, {}},
        {SHOW_START_MENU, MENU, false, {"StartMenuRoot"}, {"list shown"}},
        {SHOW_CHAR_CREATE, MENU, false, {"StartMenuRoot", "CharCreate"}, {"list hidden", "class list"}},
        {SHOW_CREDITS, MENU, false, {"CreditsWindow"}, {}},
        {SHOW_START_MENU | SHOW_OPTIONS,
         MENU,
         false,
         {"StartMenuRoot", "OptionsWindow"},
         {"list shown", "key request cancelled"}},
        {SHOW_HOST_GAME, MENU, false, {"HostGameWindow"}, {}},
        {SHOW_JOIN_GAME, MENU, false, {"JoinGameWindow"}, {}},
        // Game windows stay as they are while the start menu sheet shows.
        {SHOW_CONTROL_PANEL | SHOW_INVENTORY | SHOW_SAVE_EXIT, MENU, true, {}, {}},
        {SHOW_ERROR_DIALOG, GAME, true, {"ErrorDialogWindow"}, {}},
        {SHOW_CONTROL_PANEL | SHOW_INVENTORY | SHOW_CHAR_INFO,
         GAME,
         true,
         {"ControlPanel", "Inventory", "CharInfo"},
         {}},
        {SHOW_CONTROL_PANEL | SHOW_TRADE | SHOW_MINIMAP,
         GAME,
         true,
         {"ControlPanel", "TradeWindow", "MinimapWindow"},
         {"trade reset"}},
        {SHOW_QUEST_INFO | SHOW_PARTY_INFO | SHOW_WORLDMAP | SHOW_CHAT_LINE,
         GAME,
         true,
         {"QuestInfo", "PartyInfo", "WorldmapWindow", "Chatline"},
         {}},
        {SHOW_SAVE_EXIT | SHOW_OPTIONS, GAME, true, {"SaveExitWindow", "OptionsWindow"}, {"key request cancelled"}},
        {SHOW_SKILLTREE, GAME, true, {"Skilltree"}, {}},
        {SHOW_SKILLTREE, GAME, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shownWindows) + " on sheet " + std::to_string(c.sheet));
        // Every frame is hidden and the log cleared before each row, so a row sees only its own
        // effects; the counting windows and visibility itself carry over from row to row.
        for (const auto& entry : WIDGETS)
            widgetregistry::get(entry.first)->setVisible(false);
        log.clear();
        apply(c.shownWindows, c.sheet, c.hasPlayer);
        EXPECT_EQ(c.visible, visibleWidgets());
        EXPECT_EQ(c.calls, log);
    }
}

TEST_F(WindowVisibilityTest, OnlyTheControlPanelLeftAndItUpdatesOnceSilentlyWhenItAppears)
{
    // Ten bits give ten frames.
    apply(SHOW_CONTROL_PANEL | SHOW_INVENTORY | SHOW_CHAR_INFO | SHOW_QUEST_INFO | SHOW_MINIMAP | SHOW_TRADE |
              SHOW_WORLDMAP | SHOW_CHAT_LINE | SHOW_PARTY_INFO | SHOW_SKILLTREE,
          GuiState::GAME_SCREEN);
    EXPECT_EQ(10u, visibleWidgets().size());
    // Control panel, inventory and trade refresh silently on appearing, while quest info and world
    // map get a normal update.
    EXPECT_EQ(1, window("ControlPanel").silentUpdates);
    EXPECT_EQ(1, window("Inventory").silentUpdates);
    EXPECT_EQ(1, window("Trade").silentUpdates);
    EXPECT_EQ(1, window("QuestInfo").updates);
    EXPECT_EQ(1, window("Worldmap").updates);
    // Showing the chat line also activates it, and hiding it deactivates it again.
    EXPECT_TRUE(widgetregistry::get("Chatline")->isActive());

    apply(SHOW_CONTROL_PANEL, GuiState::GAME_SCREEN);
    EXPECT_EQ(std::set<std::string>{"ControlPanel"}, visibleWidgets());
    EXPECT_FALSE(widgetregistry::get("Chatline")->isActive());
    // Already shown: no second update.
    EXPECT_EQ(1, window("ControlPanel").silentUpdates);
    EXPECT_EQ(0, window("ControlPanel").updates);

    // Hidden and shown again, the control panel updates silently a second time.
    apply(0, GuiState::GAME_SCREEN);
    apply(SHOW_CONTROL_PANEL, GuiState::GAME_SCREEN);
    EXPECT_EQ(2, window("ControlPanel").silentUpdates);
}

TEST_F(WindowVisibilityTest, TheSaveAndExitQuestionIsModalWhileShown)
{
    CEGUI::Window* question = widgetregistry::get("SaveExitWindow");
    apply(SHOW_SAVE_EXIT, GuiState::GAME_SCREEN);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->getModalState());
    apply(SHOW_CONTROL_PANEL, GuiState::GAME_SCREEN);
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(question->getModalState());
}

TEST_F(WindowVisibilityTest, MissingWidgetsAndCallsAreSkipped)
{
    // cleanDeadPool really destroys the frame, so find returns nullptr for it afterwards.
    CEGUI::WindowManager::getSingleton().destroyWindow(widgetregistry::get("ControlPanel"));
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    // Trade's frame stays but loses its window, and calls holds only empty functions; apply must
    // still show that frame and call nothing.
    windows.erase("Trade");
    calls = WindowCalls();
    apply(SHOW_CONTROL_PANEL | SHOW_TRADE | SHOW_CHAR_CREATE | SHOW_OPTIONS, GuiState::GAME_SCREEN);
    // Character creation and options show with their start menu frame even on the game sheet, and
    // the destroyed control panel is simply absent.
    EXPECT_EQ((std::set<std::string>{"TradeWindow", "StartMenuRoot", "CharCreate", "OptionsWindow"}), visibleWidgets());
}
} // namespace
