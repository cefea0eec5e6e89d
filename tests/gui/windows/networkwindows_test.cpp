/*
 * Tests the host and join windows against the Options singleton and a Document. The fixture copies
 * Options when it is built and restores the copy in TearDown, so values stored by one test do not
 * leak into the next. A separate table tests networksettings::readNumber, which reads a number
 * from the start of a text. The window tests fill the edit boxes, fire the start buttons directly,
 * and check the stored options, the warning label and the document's state and flags. One test
 * drives a version refusal through a FakeClientNetwork, and one types into each box through the
 * CEGUI context to check its length limit.
 */
#include "document.h"
#include "fakeclientnetwork.h"
#include "networkwindows.h"
#include "options.h"
#include "protocolversion.h"
#include "widgetregistry.h"
#include "world.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
class NetworkWindowsTest : public ::testing::Test
{
protected:
    // The copy is taken before the test body runs, so it holds the values the test started with.
    NetworkWindowsTest() : m_options(Options::getInstance()) {}

    void TearDown() override
    {
        destroyAllWidgets();
        Options::getInstance() = m_options;
    }

    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }
    static void setText(const std::string& widget, const std::string& text)
    {
        widgetregistry::get(widget)->setText(text);
    }

    static void click(const std::string& button)
    {
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }

    Options m_options;
    Document m_document;
};
} // namespace

TEST(NetworkSettings, ANumberIsReadFromTheStartOfTheText)
{
    struct Case
    {
        const char* text;
        bool read;
        int value;
    };
    // Leading spaces and a sign are accepted, and trailing text is ignored. A text with no leading
    // digit, or a value outside int such as 2147483648, is refused. On refusal the value keeps its
    // 99, which shows that nothing was written.
    const Case cases[] = {
        {" 4", true, 4},           {"4000abc", true, 4000},
        {"-12", true, -12},        {"+7", true, 7},
        {"abc", false, 99},        {"", false, 99},
        {" ", false, 99},          {"x12", false, 99},
        {"-", false, 99},          {"2147483647", true, INT_MAX},
        {"2147483648", false, 99}, {"-2147483649", false, 99},
    };
    for (const Case& c : cases)
    {
        int value = 99;
        EXPECT_EQ(networksettings::readNumber(c.text, value), c.read) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST_F(NetworkWindowsTest, HostWindowShowsTheStoredValuesAndStartsAHostWithTheReadOnes)
{
    HostGameWindow host(&m_document);
    host.update();
    EXPECT_EQ(text("PlayerNumberBox"), "8");
    EXPECT_EQ(text("HostPortBox"), "5331");
    EXPECT_EQ(text("HostWindowTitle"), "Host game");
    EXPECT_EQ(text("PlayerNumberLabel"), "Max. number of players");

    // Both texts are read from their start, " 4" as 4 and "4000abc" as 4000. Starting stores them
    // and makes the document a host of a networked game.
    setText("PlayerNumberBox", " 4");
    setText("HostPortBox", "4000abc");
    click("HostGameStartButton");
    EXPECT_EQ(Options::getInstance().getMaxNumberOfPlayers(), 4);
    EXPECT_EQ(Options::getInstance().getPort(), 4000);
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_START);
    EXPECT_TRUE(m_document.isServer());
    EXPECT_FALSE(m_document.isSinglePlayer());
}

TEST_F(NetworkWindowsTest, LettersKeepTheStoredValue)
{
    Options::getInstance().setPort(6000);
    Options::getInstance().setMaxNumberOfPlayers(3);
    HostGameWindow host(&m_document);
    // Neither text holds a number, so the stored 6000 and 3 stay and the game still starts.
    setText("PlayerNumberBox", "many");
    setText("HostPortBox", "");
    click("HostGameStartButton");
    EXPECT_EQ(Options::getInstance().getPort(), 6000);
    EXPECT_EQ(Options::getInstance().getMaxNumberOfPlayers(), 3);
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_START);
}

TEST_F(NetworkWindowsTest, ValuesOutsideTheirRangeAreRefusedWithAWarningAndNothingIsStored)
{
    struct Case
    {
        const char* players;
        const char* port;
        const char* warning;
    };
    const char* const PORT = "Please enter a port from 1 to 65535!";
    const char* const PLAYERS = "Please enter from 1 to 8 players!";
    // The limits are inclusive. The two cases without a warning test exactly the edges: 1 and 8
    // players, ports 1 and 65535.
    const Case cases[] = {
        {"4", "0", PORT},       {"4", "65536", PORT},    {"4", "-1", PORT}, {"0", "5000", PLAYERS},
        {"9", "5000", PLAYERS}, {"-3", "5000", PLAYERS}, {"1", "1", ""},    {"8", "65535", ""},
    };
    HostGameWindow host(&m_document);
    for (const Case& c : cases)
    {
        // Each case starts from the same stored values and from GAME_STATE_NONE. update runs
        // before the texts are set, so the previous case's warning is cleared first.
        Options::getInstance().setPort(5331);
        Options::getInstance().setMaxNumberOfPlayers(8);
        m_document.setGameState(GAME_STATE_NONE);
        host.update();
        setText("PlayerNumberBox", c.players);
        setText("HostPortBox", c.port);
        click("HostGameStartButton");
        EXPECT_EQ(text("HostWarningLabel"), c.warning) << c.players << " " << c.port;
        const bool refused = *c.warning != '\0';
        EXPECT_EQ(m_document.getGameState(), refused ? GAME_STATE_NONE : GAME_STATE_START)
            << c.players << " " << c.port;
        // std::stoi is reached only for accepted cases, whose texts are plain numbers.
        EXPECT_EQ(Options::getInstance().getPort(), refused ? 5331 : std::stoi(c.port)) << c.port;
        EXPECT_EQ(Options::getInstance().getMaxNumberOfPlayers(), refused ? 8 : std::stoi(c.players)) << c.players;
    }
    // Opening the window again clears the warning.
    setText("HostPortBox", "0");
    click("HostGameStartButton");
    host.update();
    EXPECT_EQ(text("HostWarningLabel"), "");

    Options::getInstance().setPort(5331);
    JoinGameWindow join(&m_document);
    m_document.setGameState(GAME_STATE_NONE);
    setText("HostnameBox", "example.org");
    // The join window checks the port the same way. With 70000 refused, even the host name is not
    // stored, and the state stays NONE.
    setText("PortBox", "70000");
    click("JoinGameStartButton");
    EXPECT_EQ(text("JoinWarningLabel"), PORT);
    EXPECT_EQ(Options::getInstance().getServerHost(), "127.0.0.1");
    EXPECT_EQ(Options::getInstance().getPort(), 5331);
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_NONE);
}

TEST_F(NetworkWindowsTest, JoinWindowStoresAnyHostAndStartsAClient)
{
    Options::getInstance().setServerHost("10.0.0.7");
    JoinGameWindow join(&m_document);
    join.update();
    EXPECT_EQ(text("HostnameBox"), "10.0.0.7");
    EXPECT_EQ(text("PortBox"), "5331");
    EXPECT_EQ(text("JoinWindowTitle"), "Join game");

    // An edit that was not confirmed goes when the window is refreshed.
    setText("HostnameBox", "elsewhere");
    join.update();
    EXPECT_EQ(text("HostnameBox"), "10.0.0.7");

    // The document is made a server first, to show that joining clears the flag.
    m_document.setServer(true);
    // An empty host name is accepted and stored as it is.
    setText("HostnameBox", "");
    setText("PortBox", "12345");
    click("JoinGameStartButton");
    EXPECT_EQ(Options::getInstance().getServerHost(), "");
    EXPECT_EQ(Options::getInstance().getPort(), 12345);
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_START);
    EXPECT_FALSE(m_document.isServer());
    EXPECT_FALSE(m_document.isSinglePlayer());
}

TEST_F(NetworkWindowsTest, AJoinRefusedForTheVersionIsExplainedInTheJoinWindowUntilTheNextJoin)
{
    JoinGameWindow join(&m_document);
    // The host of another version ended the connection while the client waited for the game.
    World::createWorld(false, 0, true, 2);
    FakeClientNetwork* network = new FakeClientNetwork;
    World::getWorld()->setNetwork(network);
    // The refusal carries 9 in the upper 16 bits of the word, and the warning later shows it as
    // version 9.
    network->refuseAs(protocolversion::fromWord(9u << 16));
    m_document.setServer(false);
    m_document.setSinglePlayer(false);
    m_document.setGameState(GAME_STATE_CONNECT);
    // The next step would end the game and show the join window (the Document's own tests).
    m_document.update(10);
    ASSERT_EQ(m_document.getGameState(), GAME_STATE_END);
    // The warning still appears after the world has been deleted.
    World::deleteWorld();
    join.update();
    const std::string current = std::to_string(protocolversion::CURRENT);
    EXPECT_EQ(text("JoinWarningLabel"), "The host runs version 9; this is version " + current);
    // In the language chosen later too.
    join.updateTranslation();
    EXPECT_EQ(text("JoinWarningLabel"), "The host runs version 9; this is version " + current);

    // A new try starts without it.
    Options::getInstance().setPort(5331);
    click("JoinGameStartButton");
    EXPECT_EQ(text("JoinWarningLabel"), "");
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_START);
}

TEST_F(NetworkWindowsTest, EveryBoxRefusesTheThirtySecondCharacter)
{
    HostGameWindow host(&m_document);
    JoinGameWindow join(&m_document);
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    // The windows go under a root sheet of the default context, so activating a box and injecting
    // characters reach it.
    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "MainMenu");
    context.setRootWindow(sheet);
    sheet->addChild(host.getCEGUIWindow());
    sheet->addChild(join.getCEGUIWindow());
    for (const char* box : {"PlayerNumberBox", "HostPortBox", "HostnameBox", "PortBox"})
    {
        setText(box, "");
        widgetregistry::get(box)->activate();
        // Thirty-two characters are typed and the box keeps thirty-one, so its limit is 31.
        for (int i = 0; i < 32; ++i)
            context.injectChar('1');
        EXPECT_EQ(text(box), std::string(31, '1')) << box;
    }
}
