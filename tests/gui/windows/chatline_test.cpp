/*
 * Drives a ChatLine through its edit box: text is set directly, acceptance is raised as the box's
 * text-accepted event and keys as key-down events. Results are read back from the box, from the
 * line's history and position, and from the Document's GUI state. The history holds the newest
 * entry first. Position 0 means no entry is recalled, and position p shows entry p − 1.
 */
#include "chatline.h"
#include "document.h"
#include "widgetregistry.h"
#include "world.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class ChatLineTest : public ::testing::Test
{
protected:
    void SetUp() override { m_line = std::make_unique<ChatLine>(&m_document); }
    void TearDown() override
    {
        // The ChatLine is released before destroyAllWidgets runs, while the widgets it was built
        // with still exist.
        m_line.reset();
        destroyAllWidgets();
    }

    // Assumes the line's window is an Editbox; every helper below goes through this cast.
    CEGUI::Editbox* box() const { return static_cast<CEGUI::Editbox*>(m_line->getCEGUIWindow()); }
    std::string shown() const { return box()->getText().c_str(); }

    void type(const std::string& text) const { box()->setText(text); }

    // Raises the accepted event directly, so no Enter key is needed; the line stores the text and
    // empties the box.
    void accept(const std::string& text) const
    {
        type(text);
        CEGUI::WindowEventArgs args(box());
        box()->fireEvent(CEGUI::Editbox::EventTextAccepted, args);
    }

    /// Whether the line used the key.
    bool key(CEGUI::Key::Scan scan) const
    {
        CEGUI::KeyEventArgs args(box());
        args.scancode = scan;
        box()->fireEvent(CEGUI::Window::EventKeyDown, args);
        // handled counts the handlers that took the event, so any nonzero count means the line
        // used the key.
        return args.handled > 0;
    }

    // Declared before m_line, so the Document is built first and outlives the line that keeps its
    // address.
    Document m_document;
    std::unique_ptr<ChatLine> m_line;
};
} // namespace

TEST_F(ChatLineTest, TheHistoryKeepsTheTenMostRecentLines)
{
    EXPECT_EQ(box()->getName(), "Chatline");
    EXPECT_EQ(box()->getMaxTextLength(), World::MAX_CHAT_LENGTH);
    for (int i = 1; i <= 12; ++i)
        accept("line " + std::to_string(i));
    ASSERT_EQ(m_line->getHistory().size(), ChatLine::HISTORY_SIZE);
    EXPECT_EQ(m_line->getHistory().front(), "line 12");
    EXPECT_EQ(m_line->getHistory().back(), "line 3");
    EXPECT_EQ(shown(), "") << "accepting empties the line";
}

TEST_F(ChatLineTest, ArrowsWalkTheHistoryAndReplaceWhatWasTyped)
{
    // Nothing to walk: the typed text goes, the position stays.
    type("draft");
    EXPECT_TRUE(key(CEGUI::Key::ArrowUp));
    EXPECT_EQ(m_line->getHistoryPosition(), 0u);
    EXPECT_EQ(shown(), "");
    type("draft");
    EXPECT_TRUE(key(CEGUI::Key::ArrowDown));
    EXPECT_EQ(shown(), "");

    // After four lines the front is "four". Each step below first types "edited", so every row
    // also checks that recalling throws away what was typed.
    for (const char* line : {"one", "two", "three", "four"})
        accept(line);
    const struct
    {
        CEGUI::Key::Scan key;
        const char* shown;
        size_t position;
    } steps[] = {
        {CEGUI::Key::ArrowUp, "four", 1},
        {CEGUI::Key::ArrowUp, "three", 2},
        {CEGUI::Key::ArrowUp, "two", 3},
        {CEGUI::Key::ArrowDown, "three", 2},
        {CEGUI::Key::ArrowUp, "two", 3},
        {CEGUI::Key::ArrowUp, "one", 4},
        // At the oldest entry: it shows again, edits gone.
        {CEGUI::Key::ArrowUp, "one", 4},
        {CEGUI::Key::ArrowDown, "two", 3},
    };
    for (const auto& step : steps)
    {
        type("edited");
        EXPECT_TRUE(key(step.key));
        EXPECT_EQ(shown(), step.shown);
        EXPECT_EQ(m_line->getHistoryPosition(), step.position);
    }
    EXPECT_FALSE(key(CEGUI::Key::A)) << "other keys are the edit box's";

    // A recalled line goes out again and comes to the front once more.
    accept(shown());
    EXPECT_EQ(m_line->getHistoryPosition(), 0u);
    EXPECT_EQ(m_line->getHistory(), (std::deque<std::string>{"two", "four", "three", "two", "one"}));
}

TEST_F(ChatLineTest, AnEmptyLineClosesTheChatAndIsRemembered)
{
    GuiState& gui = m_document.getGuiState();
    gui.shownWindows = SHOW_CHAT_LINE | SHOW_CONTROL_PANEL;
    gui.changeFlags = 0;
    accept("hello");
    EXPECT_EQ(gui.shownWindows, SHOW_CHAT_LINE | SHOW_CONTROL_PANEL) << "a line keeps it open";
    // An empty acceptance clears SHOW_CHAT_LINE, keeps the other bits and raises
    // GUI_CHANGE_SHOWN_WINDOWS. It still enters "" into the history, which the first ArrowUp then
    // recalls before "hello".
    accept("");
    EXPECT_EQ(gui.shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(gui.changeFlags, GUI_CHANGE_SHOWN_WINDOWS);
    EXPECT_EQ(m_line->getHistory(), (std::deque<std::string>{"", "hello"}));
    type("x");
    key(CEGUI::Key::ArrowUp);
    EXPECT_EQ(shown(), "");
    key(CEGUI::Key::ArrowUp);
    EXPECT_EQ(shown(), "hello");
}
