/*
 * Tests CreditsWindow in two parts. The first part covers its static helpers: buildLines turns the
 * credits text into display lines, and scrollPosition maps milliseconds to a scroll share. The
 * second part covers the window itself, which reads its time from the lambda returning m_now, so
 * each test moves the clock by assigning to it. update sets the CreditsPane scroll position for
 * the time since the text was started.
 */
#include "creditswindow.h"
#include "document.h"
#include "guitext.h"
#include "widgetregistry.h"

#include "guienvironment.h"
#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class CreditsWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { destroyAllWidgets(); }

    static float scrollPosition()
    {
        return static_cast<CEGUI::ScrollablePane*>(widgetregistry::get("CreditsPane"))->getVerticalScrollPosition();
    }

    // The clock the window reads; tests move it forward by assigning.
    double m_now = 5000;
    Document m_document;
};

const std::string RED = "[colour='FFFF0000']";
} // namespace

TEST(CreditsText, SectionsShowInTheOrderOfTheirNamesWithHeadingsAndValues)
{
    // The text covers each kind of line. Sections are sorted by the word after "[", and the rest
    // of the heading is shown behind RED. A "key=value" line shows what follows the first "=".
    // Lines without "=", blank ones and those starting with "#" or "@" are dropped. Each section
    // ends with a " " line.
    const std::string text = "=before any section\n"
                             "[B Second]\n"
                             "name=shown without its key\n"
                             "==a=b stays\n"
                             "no separator here\n"
                             "\t\n"
                             "# a comment=not shown\n"
                             "@ another=not shown\n"
                             "[A First words]\n"
                             "=first\n"
                             "[C]\n"
                             "=under an empty heading\n";
    // The unnamed section comes first, with the lines before the first heading.
    const std::vector<std::string> expected = {
        RED,
        "before any section",
        " ",
        RED + "First words",
        "first",
        " ",
        RED + "Second",
        "shown without its key",
        "a=b stays",
        " ",
        RED,
        "under an empty heading",
        " ",
    };
    EXPECT_EQ(CreditsWindow::buildLines(text), expected);
}

TEST(CreditsText, TheBuiltInCreditsHaveElevenSectionsAndNameTheLibraries)
{
    const std::vector<std::string> lines = CreditsWindow::buildLines(CreditsWindow::getCreditsText());
    // The unnamed section and eleven named ones, each with a heading and a closing line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " "), 12);
    for (const char* library : {"OGRE 1.12 (MIT licence)", "CEGUI 0.8 (MIT licence)", "Lua 5.1 (MIT licence)",
                                "ENet (MIT licence)", "TinyXML (zlib licence)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), library), lines.end()) << library;
}

TEST(CreditsText, ScrollingWaitsTwoSecondsAndTakesForty)
{
    // Nothing moves for the first 2000 ms, then the share grows over 40000 ms: at 22000 it is
    // (22000 − 2000) / 40000 = 0.5, and from 42000 on it stays at 1.
    const std::pair<double, float> cases[] = {{0, 0.0f},     {1000, 0.0f},  {2000, 0.0f},
                                              {22000, 0.5f}, {42000, 1.0f}, {100000, 1.0f}};
    for (const auto& [ms, position] : cases)
        EXPECT_FLOAT_EQ(CreditsWindow::scrollPosition(ms), position) << ms;
}

TEST_F(CreditsWindowTest, TheTextScrollsWhileShownAndStartsAgainWhenReopened)
{
    CreditsWindow credits(&m_document, [this] { return m_now; });
    CEGUI::Window* root = credits.getCEGUIWindow();
    // One update while hidden and then showing the window makes the steps read as times since
    // 5000: each expected position equals scrollPosition of ms.
    root->setVisible(false);
    credits.update();
    root->setVisible(true);
    const std::pair<double, float> steps[] = {{1000, 0.0f}, {22000, 0.5f}, {42000, 1.0f}, {50000, 1.0f}};
    for (const auto& [ms, position] : steps)
    {
        m_now = 5000 + ms;
        credits.update();
        EXPECT_NEAR(scrollPosition(), position, 0.001f) << ms;
    }

    // Hidden and shown again only 1000 ms after the hidden update, inside the 2000 ms wait, so the
    // text is back at the top.
    root->setVisible(false);
    m_now += 1000;
    credits.update();
    root->setVisible(true);
    m_now += 1000;
    credits.update();
    EXPECT_NEAR(scrollPosition(), 0.0f, 0.001f);
}

TEST_F(CreditsWindowTest, TheTextFitsItsWidgetAndALanguageChangeKeepsIt)
{
    CreditsWindow credits(&m_document, [this] { return m_now; });
    CEGUI::Window* text = widgetregistry::get("CreditWindow");
    // The text widget's grandparent is the scrolling pane, with the pane's content container
    // between them.
    EXPECT_EQ(text->getParent()->getParent(), widgetregistry::get("CreditsPane"));
    EXPECT_EQ(text->getFont()->getName(), "DejaVuSerif-12");
    // The window is drawn at 0.4 alpha, but the pane does not inherit it and so is not faded with
    // the window.
    EXPECT_FLOAT_EQ(credits.getCEGUIWindow()->getAlpha(), 0.4f);
    EXPECT_FALSE(widgetregistry::get("CreditsPane")->inheritsAlpha());
    const CEGUI::String before = text->getText();

    credits.updateTranslation();
    EXPECT_EQ(text->getText(), before);
    const CEGUI::UVector2 size = getTooltipSize(before.c_str(), text->getFont());
    // The widget height is 1.2 times the text's height given as a share of the screen, turned into
    // pixels with TEST_DISPLAY_HEIGHT, within one pixel.
    EXPECT_NEAR(text->getPixelSize().d_height, 1.2f * size.d_y.d_scale * TEST_DISPLAY_HEIGHT, 1.0f);

    // Every line of the text shows: the widget is taller than the lines, and taller than the pane, so
    // that it scrolls.
    const auto lines = static_cast<float>(std::count(before.begin(), before.end(), '\n') + 1);
    EXPECT_GE(text->getPixelSize().d_height, lines * text->getFont()->getLineSpacing());
    EXPECT_GT(text->getPixelSize().d_height, widgetregistry::get("CreditsPane")->getPixelSize().d_height);
}
