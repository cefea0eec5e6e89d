#include "gamefixture.h"

#include "childprocess.h"
#include "document.h"
#include "objectfactory.h"
#include "options.h"
#include "party.h"
#include "platformhelper.h"
#include "player.h"
#include "protocolversion.h"
#include "quest.h"
#include "region.h"
#include "stdstreamconv.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// The character screen, the skill tree, the quest journal, the party window and the
/// chat line in the running game, driven with the mouse and the keyboard.
class GameCharWindowsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        xdotool("mousemove 5 5");
        frames(2);
        m_quest = world()->getQuest("goblins")->getState();
    }

    void TearDown() override
    {
        xdotool("mousemove 5 5");
        if (Region* here = region())
        {
            for (int id : m_created)
            {
                if (WorldObject* object = here->getObject(id))
                    object->setDestroyed(true);
            }
        }
        // The quest taken stays with the character: a new one for the next test.
        if (isInGame() && world()->getQuest("goblins")->getState() != m_quest)
        {
            EXPECT_TRUE(forgetCharacter());
        }
        if (isInGame())
        {
            show(SHOW_CONTROL_PANEL);
            hero()->setAttributePoints(0);
            hero()->setSkillPoints(0);
        }
        GameTest::TearDown();
    }

    static Player* hero() { return static_cast<Player*>(player()); }
    static bool shown(const char* widget) { return widgetregistry::get(widget)->isEffectiveVisible(); }
    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }

    static void clickOn(const std::string& widget, int button = 1)
    {
        auto [x, y] = centreOf(widget);
        clickAt(x, y, button);
    }

    static void key(const char* name)
    {
        xdotool(std::string("key ") + name);
        frames(4);
    }

    /// Points at a ground position of the region until the object under it is the one hovered.
    static bool hover(const WorldObject* object)
    {
        auto [x, y] = pixelOf(object->getPosition());
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20));
        return framesUntil([object] { return document()->getGuiState().hoveredObject == object->getId(); }, 3000);
    }

    std::vector<int> m_created;
    /// The state of the goblin quest the test found.
    int m_quest = 0;
};

/// The display number an Xvfb started with "-displayfd" writes to the pipe; -1 when it wrote
/// none within a minute.
int readDisplayNumber(int pipe)
{
    std::string number;
    pollfd wait{pipe, POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 60000) == 1 && read(pipe, &c, 1) == 1 && c != '\n')
        number += c;
    return number.empty() ? -1 : std::atoi(number.c_str());
}
} // namespace

TEST_F(GameCharWindowsTest, TheUpgradeButtonOpensTheCharacterScreenWhereAnAddButtonSpendsAPoint)
{
    hero()->setAttributePoints(2);
    frames(3);
    ASSERT_TRUE(shown("CharInfoUpgradeButton"));
    clickOn("CharInfoUpgradeButton");
    ASSERT_TRUE(framesUntil([] { return shown("CharInfo"); }, 3000));
    EXPECT_FALSE(shown("CharInfoUpgradeButton")) << "the screen is open";
    EXPECT_EQ(text("NameLabel"), CHARACTER);
    EXPECT_EQ(text("ClassValueLabel"), "Warrior");
    EXPECT_EQ(text("AttrPointsValueLabel"), "You have 2 attribute points to spend");

    const short strength = hero()->getBaseAttrMod().m_strength;
    clickOn("StrengthAddButton");
    frames(3);
    EXPECT_EQ(hero()->getAttributePoints(), 1);
    EXPECT_EQ(text("StrengthValueLabel"), std::to_string(strength + 1));
    EXPECT_EQ(text("AttrPointsValueLabel"), "You have 1 attribute points to spend");
    screenshot("character_screen");

    // "c" closes it and opens it again.
    key("c");
    EXPECT_FALSE(shown("CharInfo"));
    key("c");
    EXPECT_TRUE(shown("CharInfo"));
    hero()->setAttributePoints(0);
    key("c");
    EXPECT_FALSE(shown("CharInfo"));
}

TEST_F(GameCharWindowsTest, TheUpgradeButtonsShowOverTheGameAndUnderTheWindowsOpenedOverThem)
{
    // Each button and the window that opens over its place.
    struct Case
    {
        const char* button;
        const char* window;
        const char* key;
        const char* opens;
    };
    const Case cases[] = {{"CharInfoUpgradeButton", "QuestInfo", "q", "CharInfo"},
                          {"SkillUpgradeButton", "Inventory", "i", "Skilltree"}};
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    auto mouseOn = [&context](const char* widget)
    {
        auto [x, y] = centreOf(widget);
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        frames(3);
        return context.getWindowContainingMouse();
    };
    // The windows as they look without points to spend.
    for (const Case& c : cases)
        key(c.key);
    frames(5);
    const Ogre::Image windowsAlone = screenshot("windows_without_upgrade_buttons");
    for (const Case& c : cases)
        key(c.key);

    // With points, the buttons show over the game and a click opens their window.
    hero()->setAttributePoints(1);
    hero()->setSkillPoints(1);
    frames(3);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(shown(c.button));
        EXPECT_EQ(mouseOn(c.button), widgetregistry::get(c.button));
        clickOn(c.button);
        EXPECT_TRUE(framesUntil([&c] { return shown(c.opens); }, 3000)) << c.button;
        show(SHOW_CONTROL_PANEL);
    }

    // The journal and the inventory opened over them hide them, in the picture and for the mouse.
    xdotool("mousemove 5 5");
    for (const Case& c : cases)
        key(c.key);
    frames(5);
    const Ogre::Image windowsOver = screenshot("windows_over_upgrade_buttons");
    for (const Case& c : cases)
    {
        ASSERT_TRUE(shown(c.window));
        EXPECT_TRUE(shown(c.button)) << "still points to spend";
        const CEGUI::Rectf area = widgetregistry::get(c.button)->getUnclippedOuterRect().get();
        EXPECT_LT(pictureDifference(windowsAlone, windowsOver, area), 0.02f) << c.button;
        const CEGUI::Window* under = mouseOn(c.button);
        ASSERT_NE(under, nullptr);
        EXPECT_TRUE(under == widgetregistry::get(c.window) || under->isAncestor(widgetregistry::get(c.window)))
            << c.button << ": " << under->getName();
    }
    // A click there is one on the journal's text.
    clickOn("CharInfoUpgradeButton");
    EXPECT_FALSE(shown("CharInfo"));
    EXPECT_TRUE(shown("QuestInfo"));
}

TEST_F(GameCharWindowsTest, AnAbilityLearnedInTheSkillTreeAndBoundToAKeyIsUsedInAFight)
{
    ASSERT_EQ(hero()->getLeftAction(), "attack");
    const Ogre::Image attack = screenshot("ability_attack");
    hero()->setSkillPoints(1);
    frames(3);
    ASSERT_TRUE(shown("SkillUpgradeButton"));
    clickOn("SkillUpgradeButton");
    ASSERT_TRUE(framesUntil([] { return shown("Skilltree"); }, 3000));
    ASSERT_FALSE(hero()->checkAbility("bash"));
    ASSERT_TRUE(shown("SkillButton0")) << "bash can be learned";
    EXPECT_FALSE(shown("SkillButton1")) << "whirl needs bash and level 5";
    EXPECT_EQ(text("SkilltreeTab0"), "Combat");

    clickOn("SkillButton0");
    frames(3);
    EXPECT_TRUE(hero()->checkAbility("bash"));
    EXPECT_EQ(hero()->getSkillPoints(), 0);
    EXPECT_FALSE(shown("SkillButton0"));
    EXPECT_FLOAT_EQ(widgetregistry::get("SkillImage0")->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(widgetregistry::get("SkillDependencyConnection0")->getAlpha(), 1.0f);
    // Its tooltip shows beside the pointer, not over the health bar.
    const std::vector<std::string> tooltips = tooltipsOver("SkillImage0");
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_NE(tooltips[0].find("Bash"), std::string::npos) << tooltips[0];
    screenshot("skill_tooltip");

    // "g" pressed over the icon binds it.
    auto [x, y] = centreOf("SkillImage0");
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(framesUntil([] { return document()->getGuiState().hoveredAbility == "bash"; }, 3000));
    key("g");
    ASSERT_TRUE(framesUntil([] { return widgetregistry::find("SkillShortkeyLabel0") != nullptr; }, 3000));
    EXPECT_TRUE(shown("SkillShortkeyLabel0"));
    EXPECT_EQ(text("SkillShortkeyLabel0"), "g") << "the name the keyboard gives the key";
    frames(10);
    screenshot("skill_tree");
    xdotool("mousemove 5 5");
    key("t");
    EXPECT_FALSE(shown("Skilltree"));

    // The key makes it the left action, and a click on a goblin uses it.
    key("g");
    ASSERT_EQ(hero()->getLeftAction(), "bash");
    // The left button's slot shows the bound ability's picture, not the sword of the attack.
    frames(3);
    const CEGUI::Rectf slot = widgetregistry::get("LeftClickAbilityImage")->getUnclippedInnerRect().get();
    EXPECT_GT(pictureDifference(attack, screenshot("ability_bash"), slot), 0.1f);
    const Vector& at = hero()->getPosition();
    const int id = region()->createObject("goblin", at.m_x + 2.5f, at.m_y + 1.0f, 0.0f, 0.0f, GameObject::STATE_ACTIVE);
    m_created.push_back(id);
    frames(3);
    WorldObject* goblin = region()->getObject(id);
    ASSERT_NE(goblin, nullptr);
    ASSERT_TRUE(hover(goblin));
    xdotool("click 1");
    const AbilityInfo* bash = Action::getActionInfo("bash");
    ASSERT_NE(bash, nullptr);
    EXPECT_TRUE(framesUntil([&] { return hero()->getTimerPercent(bash->m_timerNr) > 0.0f; }, 10000))
        << "no bash: action " << hero()->getAction().m_type;
    document()->setLeftAction("attack");
}

TEST_F(GameCharWindowsTest, TheQuestJournalListsTheGoblinQuestOnceTaken)
{
    Quest* quest = world()->getQuest("goblins");
    ASSERT_NE(quest, nullptr);
    key("q");
    ASSERT_TRUE(shown("QuestInfo"));
    auto* list = static_cast<CEGUI::Listbox*>(widgetregistry::get("QuestList"));
    if (quest->getState() == 0)
    {
        EXPECT_EQ(list->getItemCount(), 0u);
        key("q");

        // The trader gives it: the hero steps up to him and talks.
        Creature* trader = creatureNamed("trader");
        ASSERT_NE(trader, nullptr);
        const Vector start = hero()->getPosition();
        ASSERT_TRUE(region()->moveObject(hero(), trader->getPosition().m_x + 1.5f, trader->getPosition().m_y));
        frames(10);
        ASSERT_TRUE(hover(trader));
        xdotool("click 1");
        ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0; }, 10000)) << "no conversation";
        const int ask = answerTo("goblins_ask");
        ASSERT_GE(ask, 0);
        document()->onAnswerClicked(ask);
        const int accept = answerTo("goblins_accept");
        ASSERT_GE(accept, 0);
        document()->onAnswerClicked(accept);
        ASSERT_TRUE(framesUntil([quest] { return quest->getState() == 1; }, 10000));
        document()->onButtonCloseTrade();
        ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() == 0; }, 10000));
        ASSERT_TRUE(region()->moveObject(hero(), start.m_x, start.m_y));
        xdotool("mousemove 5 5");
        frames(5);
        key("q");
        ASSERT_TRUE(shown("QuestInfo"));
    }
    ASSERT_EQ(list->getItemCount(), 1u);
    EXPECT_EQ(list->getListboxItemFromIndex(0)->getText(), "Goblins in the woods");
    EXPECT_TRUE(list->getListboxItemFromIndex(0)->isSelected());
    EXPECT_NE(std::string(widgetregistry::get("QuestDescription")->getText().c_str()).find("five goblins"),
              std::string::npos);
    frames(5);
    screenshot("quest_journal");
    key("q");
    EXPECT_FALSE(shown("QuestInfo"));
}

TEST_F(GameCharWindowsTest, AHostSeesTheJoinedPlayerInThePartyWindowAndHisChatLine)
{
    // The client: a program folder of its own beside the tests', with a hero and the host's address.
    const std::string peer = PlatformHelper::getExecutableDirectory() + "peer/";
    std::filesystem::remove_all(peer);
    std::filesystem::create_directories(peer + ".velmora/save");
    ASSERT_TRUE(placeProgram(VELMORA_PROGRAM, peer + "velmora"));
    std::filesystem::create_directory_symlink(PlatformHelper::getExecutableDirectory() + "share", peer + "share");
    const int port = freePort();
    ASSERT_GT(port, 0);
    std::ofstream(peer + ".velmora/options.xml")
        << "<Options><Network host=\"127.0.0.1\" port=\"" << port << "\" max_players=\"8\"/></Options>\n";
    ASSERT_TRUE(endGame());
    {
        Player hero(World::newObjectId(), "archer");
        hero.setName(TranslatableString("Peer", ""));
        std::list<PlayerLook> looks;
        ObjectFactory::getPlayerLooks("archer", looks);
        ASSERT_FALSE(looks.empty());
        hero.setLook(looks.front());
        std::stringstream record;
        StdStreamConv cv(&record);
        record << '0';
        hero.toSavegame(&cv);
        cv.writeNewline();
        cv.writeInt(0);
        std::ofstream(peer + ".velmora/save/default.sav") << record.str();
    }

    // This program hosts on the port.
    ASSERT_TRUE(hostGame(port));
    ASSERT_FALSE(document()->isSinglePlayer());

    // The client runs on a display of its own, whose number the server picks and writes to the pipe.
    int numbers[2];
    ASSERT_EQ(pipe(numbers), 0);
    auto xserver =
        std::make_unique<ChildProcess>("Xvfb",
                                       std::vector<std::string>{"-displayfd", std::to_string(numbers[1]), "-noreset",
                                                                "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                       std::vector<std::string>{}, "/dev/null");
    close(numbers[1]);
    const int display = readDisplayNumber(numbers[0]);
    close(numbers[0]);
    ASSERT_GE(display, 0) << "no display for the client";
    auto onClient = [display](const std::string& arguments)
    { EXPECT_EQ(std::system(("DISPLAY=:" + std::to_string(display) + " xdotool " + arguments).c_str()), 0); };
    const std::string output = peer + "out.txt";
    ChildProcess client(peer + "velmora", {"x", "-c"},
                        {"DISPLAY=:" + std::to_string(display), "ALSOFT_DRIVERS=null", "LANG=C.UTF-8"}, output);
    const bool joined = framesUntil([] { return world()->getPlayers().size() == 2; }, 90000);
    ASSERT_TRUE(joined) << "the client did not join; its output is in " << output;
    ASSERT_TRUE(framesUntil([&] { return fileContains(output, "got data for region"); }, 60000));
    framesFor(3000);

    show(SHOW_CONTROL_PANEL | SHOW_PARTY_INFO);
    frames(5);
    EXPECT_TRUE(shown("PartyInfo"));
    EXPECT_EQ(text("PlayerName0"), CHARACTER);
    EXPECT_EQ(text("PlayerName1"), "Peer");
    EXPECT_EQ(text("PlayerClass1"), "Archer");
    EXPECT_EQ(text("PlayerLevel0"), std::to_string(static_cast<int>(player()->getBaseAttr().m_level)));
    EXPECT_EQ(text("PlayerLevel1"), "1") << "the peer's level";
    EXPECT_FALSE(widgetregistry::get("PlayerImage1")->getProperty("Image").empty()) << "the peer's portrait";
    EXPECT_FALSE(shown("PlayerName2"));
    screenshot("party_two_players");
    show(SHOW_CONTROL_PANEL);

    // Return opens the client's chat line; the typed line reaches the host's chat area.
    onClient("mousemove 512 300");
    framesFor(500);
    onClient("key Return");
    framesFor(1000);
    onClient("type --delay 50 'hello from the peer'");
    framesFor(500);
    onClient("key Return");
    EXPECT_TRUE(
        framesUntil([] { return text("ChatContent").find("<Peer> hello from the peer") != std::string::npos; }, 20000))
        << "chat area: " << text("ChatContent");
    EXPECT_TRUE(shown("ChatContent"));
    screenshot("chat_from_the_peer");

    client.stop();
    xserver.reset();
    EXPECT_TRUE(endGame());
}

TEST_F(GameCharWindowsTest, AHostOfAnotherVersionIsNamedInTheJoinWindowAtOnce)
{
    ASSERT_TRUE(endGame());
    // A host of another build: it reports another protocol version.
    const std::string output = PlatformHelper::getExecutableDirectory() + "otherhost.txt";
    ChildProcess host(VELMORA_TOOL_WORLDPEER, {"host", "2"}, {"VELMORA_REPORTED_VERSION=9"}, output);
    std::string port;
    for (int i = 0; i < 100 && port.empty(); ++i)
    {
        frames(1);
        std::ifstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 5, "port ") == 0)
                port = line.substr(5);
    }
    ASSERT_FALSE(port.empty()) << "the host did not start; its output is in " << output;

    // The player joins it through the join window.
    Options& options = Options::getInstance();
    const int oldPort = options.getPort();
    const std::string oldHost = options.getServerHost();
    document()->onButtonJoinGame();
    frames(3);
    ASSERT_TRUE(widgetregistry::get("JoinGameWindow")->isVisible());
    widgetregistry::get("HostnameBox")->setText("127.0.0.1");
    widgetregistry::get("PortBox")->setText(port);
    clickOn("JoinGameStartButton");
    const std::string warning = "The host runs version 9; this is version " + std::to_string(protocolversion::CURRENT);
    // The refusal comes as soon as the client connects, once its World has loaded the game's data:
    // long before a connection would time out (30 s).
    const bool refused = framesUntil(
        [&warning]
        {
            return document()->getGameState() == GAME_STATE_NONE &&
                   widgetregistry::get("JoinGameWindow")->isVisible() && text("JoinWarningLabel") == warning;
        },
        20000);
    options.setPort(oldPort);
    options.setServerHost(oldHost);
    EXPECT_TRUE(refused) << "warning: " << text("JoinWarningLabel");
    EXPECT_EQ(world(), nullptr);
    EXPECT_TRUE(fileContains(output, "a client of version " + std::to_string(protocolversion::CURRENT) +
                                         " was refused: this host runs version 9"));
    frames(5);
    screenshot("join_refused_for_the_version");

    // Escape leaves the window; the next test starts its game again.
    show(SHOW_START_MENU);
    host.stop();
}
