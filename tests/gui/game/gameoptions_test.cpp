/*
 * Tests the options window opened over a running game: the graphic tab's render system and video
 * modes from Ogre, volume sliders tied both ways to sound and music, and a language choice that
 * retranslates windows. SetUp copies the options singleton before opening the window through the
 * document's options button, and TearDown puts the first tab back, closes the window if it is
 * still shown, and restores the saved volumes and then the whole copy, so each test starts from
 * the options the program had.
 */
#include "gamefixture.h"

#include "document.h"
#include "gettext.h"
#include "mainwindow.h"
#include "music.h"
#include "options.h"
#include "optionswindow.h"
#include "sound.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>

#include <cstdlib>
#include <memory>

namespace
{
/// The options window opened over the running game; closed again at the end.
class GameOptionsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A copy taken before any test touches the options; TearDown assigns it back.
        m_options = Options::getInstance();
        document()->onButtonOptionsClicked();
        frames(2);
    }

    void TearDown() override
    {
        // The tests switch to other tabs, so the first tab is selected again for the next test.
        static_cast<CEGUI::TabControl*>(widgetregistry::get("OptionsWindowTab"))->setSelectedTabAtIndex(0);
        // The same button handler opens the window in SetUp, so it is called only while the window
        // is shown; otherwise it would open it again.
        if (document()->getGuiState().shownWindows & SHOW_OPTIONS)
            document()->onButtonOptionsClicked();
        Options& options = Options::getInstance();
        // The volumes go back through their setters, the calls the volume test sees act on the
        // sound and music systems, before the copy is assigned.
        options.setSoundVolume(m_options.getSoundVolume());
        options.setMusicVolume(m_options.getMusicVolume());
        options = m_options;
        frames(2);
    }

    static CEGUI::Combobox* box(const char* name) { return static_cast<CEGUI::Combobox*>(widgetregistry::get(name)); }
    static std::string text(const char* widget) { return widgetregistry::get(widget)->getText().c_str(); }

    Options m_options;
};
} // namespace

TEST_F(GameOptionsTest, TheGraphicTabListsTheRenderSystemAndTheVideoModesOgreOffers)
{
    CEGUI::Window* window = widgetregistry::get("OptionsWindow");
    ASSERT_TRUE(window->isEffectiveVisible());
    EXPECT_EQ(window->getParent(), widgetregistry::get("GameScreen"));

    Ogre::RenderSystem* system = Ogre::Root::getSingleton().getRenderSystem();
    EXPECT_EQ(system->getName(), "OpenGL Rendering Subsystem");
    EXPECT_EQ(text("VideoDriverBox"), system->getName());
    // at() throws when the render system offers no video mode option, which fails the test.
    const Ogre::ConfigOption& modes = system->getConfigOptions().at("Video Mode");
    ASSERT_FALSE(modes.possibleValues.empty());
    // The list must match Ogre's modes one for one and in the same order.
    ASSERT_EQ(box("ResolutionBox")->getItemCount(), modes.possibleValues.size());
    for (size_t i = 0; i < modes.possibleValues.size(); ++i)
        EXPECT_EQ(box("ResolutionBox")->getListboxItemFromIndex(i)->getText(), modes.possibleValues[i]);
    EXPECT_EQ(text("ResolutionBox"), modes.currentValue);

    static_cast<CEGUI::TabControl*>(widgetregistry::get("OptionsWindowTab"))->setSelectedTab("OptionsGraphic");
    box("ResolutionBox")->showDropList();
    frames(3);
    screenshot("options_graphic");
    // The drop list is closed again so it does not stay over later tests.
    box("ResolutionBox")->hideDropList();
}

TEST_F(GameOptionsTest, VolumeSlidersActOnSoundAndMusicAtOnce)
{
    // A new slider position must change the live volume with no frame run in between.
    static_cast<CEGUI::Scrollbar*>(widgetregistry::get("SoundVolumeSlider"))->setScrollPosition(0.4f);
    static_cast<CEGUI::Scrollbar*>(widgetregistry::get("MusicVolumeSlider"))->setScrollPosition(0.3f);
    EXPECT_FLOAT_EQ(SoundSystem::getSoundVolume(), 0.4f);
    EXPECT_FLOAT_EQ(MusicManager::getInstance().getMusicVolume(), 0.3f);
    // The window follows a volume set elsewhere.
    Options::getInstance().setMusicVolume(0.9f);
    // One frame lets the window take up the volume set through the options.
    frames(1);
    EXPECT_FLOAT_EQ(static_cast<CEGUI::Scrollbar*>(widgetregistry::get("MusicVolumeSlider"))->getScrollPosition(),
                    0.9f);
}

TEST_F(GameOptionsTest, ALanguageChosenWithTheMouseTranslatesEveryWindow)
{
    const std::string locale = Gettext::getLocale();
    const char* language = std::getenv("LANGUAGE");
    // The value is copied, since setenv later in the test may change what getenv's pointer points
    // at; null means the variable was unset.
    const std::unique_ptr<std::string> oldLanguage = language ? std::make_unique<std::string>(language) : nullptr;

    showOptionsTab("OptionsMisc");
    // By the expected texts below, row 1 of the language box gives German.
    chooseRow("LanguageBox", 1);
    std::map<std::string, std::string> german;
    // The host and join titles belong to windows not shown here, so hidden windows are checked
    // too.
    for (const char* widget : {"OptionsGraphic", "ShortkeyLabel7", "HostWindowTitle", "JoinWindowTitle",
                               "SaveExitLabel", "SinglePlayerButtonLabel"})
        german[widget] = text(widget);

    // Back to the language the program started with.
    chooseRow("LanguageBox", 3);
    // Read before the locale is restored, while row 3's language is still active.
    const std::string english = text("HostWindowTitle");
    // An empty locale means none was set, so Gettext is cleaned up and LANGUAGE is restored or
    // removed.
    if (locale.empty())
    {
        Gettext::cleanup();
        if (oldLanguage)
            setenv("LANGUAGE", oldLanguage->c_str(), 1);
        else
            unsetenv("LANGUAGE");
    }
    else
        Gettext::setLocale(locale.c_str());

    const std::map<std::string, std::string> expected = {
        {"OptionsGraphic", "Grafik"},
        {"ShortkeyLabel7", "Waffen wechseln"},
        {"HostWindowTitle", "Spiel eröffnen"},
        {"JoinWindowTitle", "Spiel beitreten"},
        {"SaveExitLabel", "Speichern und beenden?"},
        {"SinglePlayerButtonLabel", "Einzelspieler"},
    };
    EXPECT_EQ(german, expected);
    EXPECT_EQ(english, "Host game");
}
