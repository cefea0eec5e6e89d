/*
 * Exercises the options window by firing CEGUI events straight at widgets found by name through
 * the widget registry, then checking the Options singleton, the Document, the render configuration
 * file and the warning dialog. The fixture keeps a copy of the Options singleton and the LANGUAGE
 * variable, sets up two render systems with their video modes, and puts everything back in
 * TearDown. Every test must set the options before calling open(), because the window reads them
 * as it is built. Tests that build a second window first reset the old one, destroy all widgets
 * and create a fresh warning dialog.
 */
#include "desktop.h"
#include "dialogwindows.h"
#include "document.h"
#include "gettext.h"
#include "listitem.h"
#include "options.h"
#include "optionswindow.h"
#include "platformhelper.h"
#include "widgetregistry.h"

#include "guiteardown.h"
#include "logcapture.h"
#include "savedlanguage.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// These names are keys for setVideoModes and also the section headers of CONFIG, so the two have
// to match letter for letter.
const char* const GL = "OpenGL Rendering Subsystem";
const char* const VULKAN = "Vulkan Rendering Subsystem";
// Both systems are windowed at 800 x 600. Tests compare the file byte for byte with this text, so
// a write that changes nothing would still show up through the file's time stamp.
const char* const CONFIG = "Render System=OpenGL Rendering Subsystem\n"
                           "\n"
                           "[OpenGL Rendering Subsystem]\n"
                           "Full Screen=No\n"
                           "Video Mode=800 x 600\n"
                           "\n"
                           "[Vulkan Rendering Subsystem]\n"
                           "Full Screen=No\n"
                           "Video Mode=800 x 600 @ 32-bit colour\n"
                           "\n";

/// The options window over settings of two render systems, the warning dialog beside it. The
/// keyboard names key n "K<n>"; the catalogues' folder is whatever the test sets.
class OptionsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_options is a value member, so this copies the singleton before any test touches it.
        m_options = Options::getInstance();
        const char* language = std::getenv("LANGUAGE");
        // A null pointer, not an empty string, records that LANGUAGE was unset, so TearDown can
        // unset it again rather than set it to empty.
        m_language = language == nullptr ? nullptr : std::make_unique<std::string>(language);
        Options& options = Options::getInstance();
        options.setRenderSystems({GL, VULKAN});
        options.setVideoModes(GL, {"640 x 480", "800 x 600", "1024 x  768"});
        options.setVideoModes(VULKAN, {"800 x 600 @ 32-bit colour", "1280 x 1024 @ 32-bit colour"});
        // Display mode 1 is the "Window (With Borders)" row, as the display-mode test shows.
        options.setRenderSystemName(GL);
        options.setUsedResolution("800 x 600");
        options.setDisplayMode(1);
        options.setWindowedFullscreenSupported(true);
        // Each test starts without a configuration file; the tests that need one write it
        // themselves.
        std::filesystem::remove(configPath());
        // The warning dialog has to exist before the options window and stay hidden, so
        // warningShown() reports only what Ok did.
        m_warning = std::make_unique<WarningDialogWindow>(&m_document);
        m_warning->getCEGUIWindow()->setVisible(false);
        // Ok is expected to clear SHOW_OPTIONS and leave SHOW_START_MENU.
        gui().shownWindows = SHOW_START_MENU | SHOW_OPTIONS;
    }

    void TearDown() override
    {
        // The window goes before the warning dialog and before destroyAllWidgets, so no widget
        // outlives its owner and the next test finds no leftover names in the registry.
        m_window.reset();
        m_warning.reset();
        destroyAllWidgets();
        std::filesystem::remove(configPath());
        // remove_all, because the unwritable case leaves a directory at this path.
        std::filesystem::remove_all(configPath() + ".tmp");
        Options::getInstance() = m_options;
        Gettext::cleanup();
        if (m_language)
            setenv("LANGUAGE", m_language->c_str(), 1);
        else
            unsetenv("LANGUAGE");
    }

    OptionsWindow& open()
    {
        // The folder lambda captures this and reads m_folder on every call, so a test can set the
        // catalogues' folder after the window is open.
        m_window = std::make_unique<OptionsWindow>(
            &m_document, [](int key) { return "K" + std::to_string(key); }, [this] { return m_folder; });
        return *m_window;
    }

    static std::string configPath() { return OptionsWindow::getRenderConfigPath(); }

    static void writeConfig(const std::string& text)
    {
        // The configuration's folder may not exist yet in a fresh environment.
        std::filesystem::create_directories(std::filesystem::path(configPath()).parent_path());
        // Binary mode keeps "\n" untranslated, so readConfig() returns exactly what was written on
        // every platform.
        std::ofstream(configPath(), std::ios::binary) << text;
    }

    static std::string readConfig()
    {
        std::ifstream file(configPath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }
    // The cast is unchecked; only names of combobox widgets may be passed.
    static CEGUI::Combobox* box(const char* name) { return static_cast<CEGUI::Combobox*>(widgetregistry::get(name)); }
    static CEGUI::Scrollbar* slider(const char* name)
    {
        return static_cast<CEGUI::Scrollbar*>(widgetregistry::get(name));
    }

    static void pressOn(const std::string& widget)
    {
        // Only the mouse-down event is fired, with the left button, without going through CEGUI's
        // input injection.
        CEGUI::MouseEventArgs args(widgetregistry::get(widget));
        args.button = CEGUI::LeftButton;
        widgetregistry::get(widget)->fireEvent(CEGUI::Window::EventMouseButtonDown, args);
    }

    /// The row chosen in the box's drop list, as a click on it does.
    static void choose(const char* name, size_t row)
    {
        CEGUI::Combobox* combo = box(name);
        combo->clearAllSelections();
        combo->setItemSelectState(row, true);
        // The box's text is set before the accepted event fires, so whatever handles the event
        // finds text and selection agreeing.
        combo->setText(combo->getListboxItemFromIndex(row)->getText());
        CEGUI::WindowEventArgs args(combo);
        combo->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args);
    }

    static int selectedRow(const char* name)
    {
        CEGUI::ListboxItem* row = box(name)->getSelectedItem();
        // -1 stands for no selected row, which the driver-change check relies on.
        return row == nullptr ? -1 : static_cast<int>(box(name)->getItemIndex(row));
    }

    static bool pressOk()
    {
        CEGUI::WindowEventArgs args(widgetregistry::get("OptionsCloseButton"));
        widgetregistry::get("OptionsCloseButton")->fireEvent(CEGUI::PushButton::EventClicked, args);
        // A handler that marks the event handled means the window accepted Ok; the tests treat
        // false as the window staying open.
        return args.handled != 0;
    }

    GuiState& gui() { return m_document.getGuiState(); }
    bool warningShown() const { return m_warning->getCEGUIWindow()->isVisible(); }

    Options m_options;
    std::unique_ptr<std::string> m_language;
    Document m_document;
    std::unique_ptr<WarningDialogWindow> m_warning;
    std::unique_ptr<OptionsWindow> m_window;
    std::string m_folder;
};
} // namespace

TEST_F(OptionsWindowTest, AClickedLabelWaitsForAKeyUntilAKeyTheTabsOrASecondClick)
{
    Options& options = Options::getInstance();
    options.setShortkey(23, SHORTKEY_INVENTORY);
    options.setShortkey(46, SHORTKEY_CHARINFO);
    OptionsWindow& window = open();
    window.update();
    EXPECT_EQ(text("ShortkeyLabel0"), "Inventory");
    EXPECT_EQ(text("ShortkeyValueLabel0"), "K23");
    EXPECT_EQ(text("ShortkeyValueLabel1"), "K46");
    // Each label's ID is the shortkey target of its row, so row 7 belongs to the swap-equipment
    // target.
    EXPECT_EQ(widgetregistry::get("ShortkeyLabel7")->getID(), static_cast<unsigned int>(SHORTKEY_SWAP_EQUIP));

    // A second label takes the wait over; only its target gets the next key.
    pressOn("ShortkeyValueLabel0");
    window.update();
    // "_" marks the label that is waiting for a key.
    EXPECT_EQ(text("ShortkeyValueLabel0"), "_");
    pressOn("ShortkeyValueLabel1");
    window.update();
    EXPECT_EQ(text("ShortkeyValueLabel0"), "K23");
    EXPECT_EQ(text("ShortkeyValueLabel1"), "_");
    // The wait now belongs to label 1's target; label 0 got its key name back.
    EXPECT_EQ(window.getKeyRequest(), SHORTKEY_CHARINFO);
    window.setKeyCode(37);
    window.update();
    // The key ends the wait. Key 37 takes the character-info target, and its old key 46 is
    // released.
    EXPECT_EQ(window.getKeyRequest(), 0);
    EXPECT_EQ(text("ShortkeyValueLabel1"), "K37");
    EXPECT_EQ(options.getShortkeyTarget(37), SHORTKEY_CHARINFO);
    EXPECT_EQ(options.getShortkeyTarget(46), 0);
    EXPECT_EQ(options.getKeyForTarget(SHORTKEY_INVENTORY), 23);
    // With no wait in progress, a key binds nothing.
    window.setKeyCode(38);
    EXPECT_EQ(options.getShortkeyTarget(38), 0);

    // The wait ends with a second click on its label, a press on the tabs and the view's cancel.
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"second click", [] { pressOn("ShortkeyValueLabel2"); }},
        {"tabs", [] { pressOn("OptionsWindowTab"); }},
        {"tab change",
         [] { static_cast<CEGUI::TabControl*>(widgetregistry::get("OptionsWindowTab"))->setSelectedTabAtIndex(3); }},
        {"cancel", [&window] { window.cancelKeyRequest(); }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a wait on label 2, whose target is the skill tree.
        pressOn("ShortkeyValueLabel2");
        ASSERT_EQ(window.getKeyRequest(), SHORTKEY_SKILLTREE) << c.what;
        c.end();
        EXPECT_EQ(window.getKeyRequest(), 0) << c.what;
        window.update();
        // After the wait ends, the label shows a key name again instead of "_".
        EXPECT_NE(text("ShortkeyValueLabel2"), "_") << c.what;
    }
}

TEST_F(OptionsWindowTest, AReservedKeyEndsTheWaitAndBindsNothingWhileATakenKeyChangesHands)
{
    Options& options = Options::getInstance();
    options.setShortkey(23, SHORTKEY_INVENTORY);
    options.setShortkey(50, SHORTKEY_MINIMAP);
    // The character's own binding of the key goes whatever the options make of it.
    m_document.installShortkey(60, SHORTKEY_LEFT_ABILITY + 2);
    // Key 61 is a second character binding that the options never touch; it must survive.
    m_document.installShortkey(61, SHORTKEY_LEFT_ABILITY + 3);
    OptionsWindow& window = open();

    pressOn("ShortkeyValueLabel0");
    // The wait ends, the inventory keeps key 23, and key 1 stays with the escape target.
    window.setKeyCode(1); // Escape
    EXPECT_EQ(window.getKeyRequest(), 0);
    EXPECT_EQ(options.getKeyForTarget(SHORTKEY_INVENTORY), 23);
    EXPECT_EQ(options.getShortkeyTarget(1), SHORTKEY_ESCAPE);

    pressOn("ShortkeyValueLabel0");
    window.setKeyCode(60);
    EXPECT_EQ(options.getShortkeyTarget(60), SHORTKEY_INVENTORY);
    // Binding key 60 in the options removes only the character's binding of 60.
    EXPECT_EQ(m_document.getShortkeys(), (std::map<int, int>{{61, SHORTKEY_LEFT_ABILITY + 3}}));

    // The minimap's key goes to the inventory; the minimap is left without one.
    pressOn("ShortkeyValueLabel0");
    window.setKeyCode(50);
    window.update();
    EXPECT_EQ(options.getShortkeyTarget(50), SHORTKEY_INVENTORY);
    EXPECT_EQ(options.getKeyForTarget(SHORTKEY_MINIMAP), 0);
    // Key 0 stands for no key, so the minimap's row shows "K0".
    EXPECT_EQ(text("ShortkeyValueLabel6"), "K0");
    EXPECT_EQ(text("ShortkeyValueLabel0"), "K50");
}

TEST_F(OptionsWindowTest, SlidersSetTextSpeedAndVolumesAtOnceAndFollowTheStoredValues)
{
    Options& options = Options::getInstance();
    options.setTextSpeed(1.0f);
    options.setSoundVolume(1.0f);
    options.setMusicVolume(0.25f);
    OptionsWindow& window = open();
    window.update();
    // Text speed maps linearly onto the slider, from 2.0 at position 0 down to 0.6 at position 1.
    // A speed of 1.0 therefore gives (2.0 - 1.0) / 1.4 = 0.714.
    EXPECT_NEAR(slider("TextSpeedSlider")->getScrollPosition(), 0.714f, 0.001f);
    // The volumes go onto their sliders unchanged.
    EXPECT_FLOAT_EQ(slider("SoundVolumeSlider")->getScrollPosition(), 1.0f);
    EXPECT_FLOAT_EQ(slider("MusicVolumeSlider")->getScrollPosition(), 0.25f);
    // Moving the sliders there changed nothing stored.
    EXPECT_FLOAT_EQ(options.getSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(options.getTextSpeed(), 1.0f);

    const std::pair<float, float> speeds[] = {{0.0f, 2.0f}, {1.0f, 0.6f}, {0.5f, 1.3f}};
    for (const auto& [position, speed] : speeds)
    {
        // Setting the position is enough; the speed is stored without Ok. For example, 0.5 gives
        // 2.0 - 0.7 = 1.3.
        slider("TextSpeedSlider")->setScrollPosition(position);
        EXPECT_NEAR(options.getTextSpeed(), speed, 1e-5f) << position;
    }
    slider("SoundVolumeSlider")->setScrollPosition(0.3f);
    slider("MusicVolumeSlider")->setScrollPosition(0.8f);
    EXPECT_FLOAT_EQ(options.getSoundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(options.getMusicVolume(), 0.8f);

    // A slider within a step of the stored value stays where it is.
    options.setSoundVolume(0.305f);
    window.update();
    EXPECT_FLOAT_EQ(slider("SoundVolumeSlider")->getScrollPosition(), 0.3f);
    // 0.5 is far from 0.3, so the slider moves to the stored value.
    options.setSoundVolume(0.5f);
    window.update();
    EXPECT_FLOAT_EQ(slider("SoundVolumeSlider")->getScrollPosition(), 0.5f);
}

TEST_F(OptionsWindowTest, ListChoicesAreStoredTheMomentTheyAreMade)
{
    Options& options = Options::getInstance();
    options.setDifficulty(3);
    options.setEhlColor("cyan");
    options.setGrabMouseWhenWindowed(false);
    open();
    // Rows run from difficulty 1, so difficulty 3 is row 2 and row 3 stores 4.
    EXPECT_EQ(selectedRow("DifficultyBox"), 2);
    EXPECT_EQ(text("DifficultyBox"), "Hard");
    EXPECT_EQ(selectedRow("EHColorBox"), 7);
    EXPECT_EQ(box("EHColorBox")->getItemCount(), 12u);
    EXPECT_FALSE(static_cast<CEGUI::ToggleButton*>(widgetregistry::get("GrabMouseInWindowedModeBox"))->isSelected());

    choose("DifficultyBox", 3);
    EXPECT_EQ(options.getDifficulty(), 4);
    choose("EHColorBox", 11);
    EXPECT_EQ(options.getEhlColor(), "cornflower_blue");
    choose("EHColorBox", 4);
    EXPECT_EQ(options.getEhlColor(), "blue");
    // The checkbox stores its value as soon as it changes, with no event fired by hand.
    static_cast<CEGUI::ToggleButton*>(widgetregistry::get("GrabMouseInWindowedModeBox"))->setSelected(true);
    EXPECT_TRUE(options.getGrabMouseWhenWindowed());

    // A colour the list does not hold shows the first row.
    m_window.reset();
    destroyAllWidgets();
    // The warning dialog is rebuilt because destroyAllWidgets took its widgets too.
    m_warning = std::make_unique<WarningDialogWindow>(&m_document);
    options.setEhlColor("mauve");
    open();
    EXPECT_EQ(selectedRow("EHColorBox"), 0);
    // Showing row 0 leaves the stored colour as it was.
    EXPECT_EQ(options.getEhlColor(), "mauve");
}

TEST_F(OptionsWindowTest, TheStoredLanguageIsSelectedAndAChoiceWithoutCataloguesKeepsTheLanguage)
{
    struct Case
    {
        const char* locale;
        int row;
    };
    // Row 1 holds de_DE and row 2 English (en_GB). pl_PL ends on row 0, the same row as having no
    // locale set.
    const Case cases[] = {{nullptr, 0}, {"en_GB.UTF-8", 2}, {"de_DE", 1}, {"pl_PL", 0}};
    for (const Case& c : cases)
    {
        // Each case starts Gettext afresh with "." as its folder and opens a new window.
        Gettext::init(".");
        if (c.locale != nullptr)
            Gettext::setLocale(c.locale);
        open();
        EXPECT_EQ(selectedRow("LanguageBox"), c.row) << (c.locale ? c.locale : "#default#");
        m_window.reset();
        destroyAllWidgets();
        Gettext::cleanup();
        m_warning = std::make_unique<WarningDialogWindow>(&m_document);
    }

    // Without a location of the catalogues nothing changes.
    Gettext::init(".");
    Gettext::setLocale("en_US");
    // Read once here, so the check after the choice is about the choice alone.
    Gettext::getLocaleChanged();
    open();
    // The capture starts after open(), so only messages from the choice are collected.
    LogCapture log;
    // m_folder is still empty here, so the folder lambda gives no location.
    choose("LanguageBox", 1);
    EXPECT_EQ(Options::getInstance().getLocale(), "en_US");
    EXPECT_FALSE(Gettext::getLocaleChanged());
    EXPECT_TRUE(log.contains("has no location")) << log.text();

    // "System default" takes the system's language at once, English under the C locale.
    SavedLanguage system;
    SavedLanguage::setSystemLanguage("C.UTF-8");
    // The folder lambda reads this value at once, without reopening the window.
    m_folder = ".";
    choose("LanguageBox", 1);
    EXPECT_EQ(Options::getInstance().getLocale(), "de_DE");
    EXPECT_TRUE(Gettext::getLocaleChanged());
    choose("LanguageBox", 0);
    // "#default#" is how the options store the system-default choice.
    EXPECT_EQ(Options::getInstance().getLocale(), "#default#");
    EXPECT_EQ(Gettext::getLocale(), "en");
    EXPECT_TRUE(Gettext::getLocaleChanged());
}

TEST_F(OptionsWindowTest, TheVideoListsFollowTheDriverAndTheDisplayMode)
{
    Options& options = Options::getInstance();
    open();
    // The drivers are the two render systems; the resolutions are GL's three modes.
    EXPECT_EQ(box("VideoDriverBox")->getItemCount(), 2u);
    EXPECT_EQ(text("VideoDriverBox"), GL);
    EXPECT_EQ(box("ResolutionBox")->getItemCount(), 3u);
    EXPECT_EQ(text("ResolutionBox"), "800 x 600");
    EXPECT_EQ(selectedRow("DisplayModeBox"), 1);
    EXPECT_EQ(text("DisplayModeBox"), "Window (With Borders)");
    EXPECT_EQ(box("DisplayModeBox")->getListboxItemFromIndex(2)->getText(), "Window (Fullscreen) - recommended");
    EXPECT_EQ(selectedRow("ShadowsDropDownList"), 0);

    // Windowed full screen takes the desktop's size, with the colour depth of the box's text; without
    // a display the size stays.
    box("ResolutionBox")->setText("800 x 600 @ 16-bit colour");
    choose("DisplayModeBox", 2);
    // The expected size depends on whether this run has a readable display.
    const desktop::ScreenMode screen = desktop::queryScreen();
    EXPECT_TRUE(box("ResolutionBox")->isDisabled());
    EXPECT_EQ(text("ResolutionBox"),
              (screen.read ? std::to_string(screen.width) + " x " + std::to_string(screen.height) : "800 x 600") +
                  " @ 16-bit colour");
    // Row 0 is full screen; the box is enabled again and selects 800 x 600 among GL's modes.
    choose("DisplayModeBox", 0);
    EXPECT_FALSE(box("ResolutionBox")->isDisabled());
    EXPECT_EQ(selectedRow("ResolutionBox"), 1);

    // Another driver lists its own modes and selects the current size among them.
    choose("VideoDriverBox", 1);
    EXPECT_EQ(box("ResolutionBox")->getItemCount(), 2u);
    // The current 800 x 600 matches Vulkan's first mode, colour-depth suffix included.
    EXPECT_EQ(text("ResolutionBox"), "800 x 600 @ 32-bit colour");
    EXPECT_EQ(selectedRow("ResolutionBox"), 0);
    // "1024 x  768" is not among Vulkan's modes, so switching leaves no row selected and the box
    // empty.
    options.setUsedResolution("1024 x  768");
    choose("VideoDriverBox", 1);
    EXPECT_EQ(selectedRow("ResolutionBox"), -1);
    EXPECT_EQ(text("ResolutionBox"), "");
}

TEST_F(OptionsWindowTest, AGameInTheWindowedFullScreenShowsTheDesktopsSizeThatTheModesNeedNotList)
{
    // The program's own display (none in a run without one), and a display that does not answer:
    // a size that could not be read is said in the log, and the game's own size stays.
    const char* own = std::getenv("DISPLAY");
    const std::string ownDisplay = own == nullptr ? "" : own;
    // The first pass uses the program's own DISPLAY, which may be null. The second uses a display
    // expected not to answer.
    for (const char* display : {own, ":9931"})
    {
        SCOPED_TRACE(display == nullptr ? "no display" : display);
        // Only the second pass changes DISPLAY; the first pass tests the variable as it was found.
        if (display != own)
            setenv("DISPLAY", display, 1);
        LogCapture log;
        Options::getInstance().setDisplayMode(2);
        Options::getInstance().setUsedResolution("1000 x 700");
        open();
        const desktop::ScreenMode screen = desktop::queryScreen();
        // The size can be read only on the first pass, and only when a display was set.
        EXPECT_EQ(screen.read, display != nullptr && display == own);
        EXPECT_EQ(text("DisplayModeBox"), "Window (Fullscreen) - recommended");
        EXPECT_TRUE(box("ResolutionBox")->isDisabled());
        EXPECT_EQ(text("ResolutionBox"),
                  screen.read ? std::to_string(screen.width) + " x " + std::to_string(screen.height) : "1000 x 700");
        EXPECT_EQ(log.contains("The desktop's size could not be read: the X display :9931 did not answer"),
                  display != own);
        // Ok stores the size the box shows.
        pressOk();
        EXPECT_EQ(Options::getInstance().getUsedResolution(), text("ResolutionBox"));
        // DISPLAY is put back before the next pass and before later tests, which query the screen
        // too.
        if (own == nullptr)
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", ownDisplay.c_str(), 1);
        m_window.reset();
        destroyAllWidgets();
        m_warning = std::make_unique<WarningDialogWindow>(&m_document);
    }
}

TEST_F(OptionsWindowTest, WithoutWindowedFullScreenAStoredWindowedFullScreenShowsAWindow)
{
    // Without windowed full screen, the display list loses its third row, and a stored mode 2
    // shows as the bordered window with the resolution box enabled.
    Options::getInstance().setWindowedFullscreenSupported(false);
    Options::getInstance().setDisplayMode(2);
    open();
    EXPECT_EQ(box("DisplayModeBox")->getItemCount(), 2u);
    EXPECT_EQ(text("DisplayModeBox"), "Window (With Borders)");
    EXPECT_FALSE(box("ResolutionBox")->isDisabled());
}

TEST_F(OptionsWindowTest, OkWithoutAChangeClosesAndWritesNothing)
{
    writeConfig(CONFIG);
    // The time stamp shows the file was not rewritten with the same content, not merely that the
    // content matches.
    const auto written = std::filesystem::last_write_time(configPath());
    open();
    EXPECT_TRUE(pressOk());
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
    EXPECT_EQ(readConfig(), CONFIG);
    EXPECT_EQ(std::filesystem::last_write_time(configPath()), written);
    EXPECT_FALSE(warningShown());
}

TEST_F(OptionsWindowTest, OkWithAChangeRewritesTheConfigurationAndAsksForARestartOutsideAGame)
{
    enum Setup
    {
        PRESENT,
        MISSING,
        UNWRITABLE,
    };
    struct Case
    {
        const char* what;
        Setup setup;
        int gameState;
        bool closes;
        bool restart;
        bool rewritten;
    };
    const Case cases[] = {
        {"start menu", PRESENT, GAME_STATE_NONE, true, true, true},
        {"running game", PRESENT, GAME_STATE_RUNNING, true, false, true},
        {"no file", MISSING, GAME_STATE_NONE, false, false, false},
        {"write fails", UNWRITABLE, GAME_STATE_NONE, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Each pass restarts from the saved options and repeats the fixture's setup, without
        // Vulkan's modes and with shadows off, so choosing shadow row 3 counts as a change.
        Options::getInstance() = m_options;
        Options& options = Options::getInstance();
        options.setRenderSystems({GL, VULKAN});
        options.setVideoModes(GL, {"640 x 480", "800 x 600", "1024 x  768"});
        options.setRenderSystemName(GL);
        options.setUsedResolution("800 x 600");
        options.setDisplayMode(1);
        options.setShadowMode(0);
        options.setWindowedFullscreenSupported(true);
        std::filesystem::remove(configPath());
        std::filesystem::remove_all(configPath() + ".tmp");
        if (c.setup != MISSING)
            writeConfig(CONFIG);
        // A directory at the ".tmp" path is how this case makes the write fail.
        if (c.setup == UNWRITABLE)
            std::filesystem::create_directory(configPath() + ".tmp");
        m_document.setGameState(c.gameState);
        gui().shownWindows = SHOW_START_MENU | SHOW_OPTIONS;
        open();
        // Each pass hides the warning again, so a restart request from an earlier pass cannot show
        // through.
        m_warning->getCEGUIWindow()->setVisible(false);

        LogCapture log;
        // Three changes: full screen, 640 x 480 and shadow row 3.
        choose("DisplayModeBox", 0);
        choose("ResolutionBox", 0);
        choose("ShadowsDropDownList", 3);
        EXPECT_EQ(pressOk(), c.closes) << c.what;
        EXPECT_EQ(gui().shownWindows, c.closes ? SHOW_START_MENU : SHOW_START_MENU | SHOW_OPTIONS) << c.what;
        EXPECT_EQ(warningShown(), c.restart) << c.what;
        if (c.restart)
        {
            EXPECT_EQ(text("WarningDialogLabel"), "Please restart the game\n for the changes to take effect!");
        }
        // The choices are stored whatever became of the file.
        EXPECT_EQ(options.getUsedResolution(), "640 x 480") << c.what;
        EXPECT_EQ(options.getDisplayMode(), 0) << c.what;
        EXPECT_EQ(options.getShadowMode(), 3) << c.what;
        // Full screen is written into both sections, while only the current driver's video mode
        // changes; Vulkan keeps its own mode.
        if (c.rewritten)
            EXPECT_EQ(readConfig(), "Render System=OpenGL Rendering Subsystem\n\n"
                                    "[OpenGL Rendering Subsystem]\nFull Screen=Yes\nVideo Mode=640 x 480\n\n"
                                    "[Vulkan Rendering Subsystem]\nFull Screen=Yes\n"
                                    "Video Mode=800 x 600 @ 32-bit colour\n\n")
                << c.what;
        else if (c.setup == MISSING)
            EXPECT_FALSE(std::filesystem::exists(configPath())) << c.what;
        else
            EXPECT_EQ(readConfig(), CONFIG) << c.what;
        // Only the failed write logs an error.
        EXPECT_EQ(log.contains("[E]"), c.setup == UNWRITABLE) << c.what << log.text();
        m_window.reset();
        destroyAllWidgets();
        m_warning = std::make_unique<WarningDialogWindow>(&m_document);
    }
}

TEST_F(OptionsWindowTest, OkWithoutASelectedDriverStoresNothingAndStaysOpen)
{
    // This driver is not among the listed systems, so no driver row is selected.
    Options::getInstance().setRenderSystemName("Software Rendering Subsystem");
    writeConfig(CONFIG);
    open();
    choose("DisplayModeBox", 0);
    EXPECT_FALSE(pressOk());
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU | SHOW_OPTIONS);
    // The display-mode choice is not stored; the stored mode is still 1.
    EXPECT_EQ(Options::getInstance().getDisplayMode(), 1);
    EXPECT_EQ(readConfig(), CONFIG);
}

TEST_F(OptionsWindowTest, EveryCaptionIsTranslatedAgainAndTheRowsKeepTheirTexts)
{
    open();
    // Stale texts prove that updateTranslation sets each caption again rather than leaving what
    // was there.
    for (const char* widget : {"OptionsLabel", "ShortkeyLabel8", "OptionsGraphic", "GrabMouseInWindowedModeBox"})
        widgetregistry::get(widget)->setText("stale");
    m_window->updateTranslation();
    EXPECT_EQ(text("OptionsLabel"), "Options");
    EXPECT_EQ(text("ShortkeyLabel8"), "Item Labels");
    EXPECT_EQ(text("OptionsGraphic"), "Graphic");
    EXPECT_EQ(text("GrabMouseInWindowedModeBox"), "Grab mouse in windowed mode (needs restart)");
    // The window shows over the start menu's transparent sheet.
    EXPECT_FALSE(m_window->getCEGUIWindow()->inheritsAlpha());
    EXPECT_TRUE(m_window->getCEGUIWindow()->isAlwaysOnTop());
}
