/*
 * Tests that chat text from peers is escaped, so that CEGUI markup in it shows literally. It also
 * tests that the chat area's visibility, text and size follow its messages and the windows shown
 * over it. RenderedText collects the text parts of a parsed string, so shownText gives what CEGUI
 * would draw with the markup tags removed.
 */
#include "chatarea.h"
#include "document.h"
#include "markup.h"
#include "widgetregistry.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
/// Reads the text components of a rendered string.
class RenderedText : public CEGUI::RenderedString
{
public:
    // Copies the parsed string so that its protected component list can be read.
    explicit RenderedText(const CEGUI::RenderedString& other) : CEGUI::RenderedString(other) {}

    std::string text() const
    {
        std::string joined;
        for (const CEGUI::RenderedStringComponent* component : d_components)
        {
            // Only text components count; any other kind of component is skipped.
            if (const auto* text = dynamic_cast<const CEGUI::RenderedStringTextComponent*>(component))
                joined += text->getText().c_str();
        }
        return joined;
    }
};

/// What CEGUI shows of a text with markup.
std::string shownText(const std::string& text)
{
    CEGUI::BasicRenderedStringParser parser;
    // Parses with no default font or colours, since only the resulting text is compared.
    return RenderedText(parser.parse(reinterpret_cast<const CEGUI::utf8*>(text.c_str()), nullptr, nullptr)).text();
}

TEST(Markup, EscapedPeerTextsShowLiterally)
{
    const char* texts[] = {
        "[colour='FFFF0000']red?",
        "a [font='DejaVuSans-10'] b",
        "trailing \\",
        "back\\[colour='FF00FF00']slash",
        "[[[",
        "plain",
        "",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // Every case must come back as the raw input once escaped and parsed, including a trailing
        // backslash and the empty string.
        EXPECT_EQ(text, shownText(escapeMarkup(text)));
    }
    // Unescaped, the same markup would vanish.
    EXPECT_EQ("red?", shownText("[colour='FFFF0000']red?"));
}

class ChatAreaOnSheet : public ::testing::Test
{
protected:
    void TearDown() override { destroyAllWidgets(); }

    // Members are initialized in order, so the sheet exists before chat is built on it.
    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
    ChatArea chat{sheet};
};

TEST_F(ChatAreaOnSheet, ShowsMessagesLiterallyUnlessEmptyOrCovered)
{
    struct Case
    {
        std::string messages;
        int shownWindows;
        bool visible;
    };
    // Visible with no windows shown, or with only the control panel and chat line. Hidden for
    // empty text or while char, party or quest info is shown. The text is set escaped even while
    // hidden.
    const Case cases[] = {
        {"hello", 0, true},
        {"hello", SHOW_CONTROL_PANEL | SHOW_CHAT_LINE, true},
        {"", 0, false},
        {"hello", SHOW_CHAR_INFO, false},
        {"hello", SHOW_PARTY_INFO, false},
        {"hello", SHOW_QUEST_INFO, false},
        {"Bob: [colour='FFFF0000']hi", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.messages + " " + std::to_string(c.shownWindows));
        EXPECT_EQ(c.visible, chat.update(c.messages, c.shownWindows));
        EXPECT_EQ(c.visible, widgetregistry::get("ChatContent")->isVisible());
        EXPECT_EQ(escapeMarkup(c.messages), widgetregistry::get("ChatContent")->getText().c_str());
    }
}

TEST_F(ChatAreaOnSheet, GrowsUpwardWithItsLines)
{
    chat.update("one line", 0);
    const CEGUI::Window* widget = chat.getWidget();
    float oneLine = widget->getSize().d_height.d_scale;
    // The bottom edge sits at 0.82 of the parent's height.
    EXPECT_NEAR(0.82f, widget->getPosition().d_y.d_scale + oneLine, 1e-5f);

    chat.update("one line\nand a second, much longer line", 0);
    float twoLines = widget->getSize().d_height.d_scale;
    // Two lines make the widget 1.5 times the one-line height, and the top moves up so that the
    // bottom stays at 0.82.
    EXPECT_NEAR(oneLine * 3 / 2, twoLines, 1e-5f);
    EXPECT_NEAR(0.82f, widget->getPosition().d_y.d_scale + twoLines, 1e-5f);
    EXPECT_NEAR(0.07f, widget->getPosition().d_x.d_scale, 1e-6f);
    EXPECT_GT(widget->getSize().d_width.d_scale, 0.05f);
}
} // namespace
