/*
 * Checks the save-and-exit, error and warning dialogs and the yes/no question window against a
 * Document, and the widget registry that every test uses to find widgets by name. Each test builds
 * its windows, which put their widgets into the registry. It then drives them by firing CEGUI
 * events directly on those widgets and reads back the Document's shown-window flags, game state
 * and change flags. TearDown destroys every widget and clears the registry, so the next test can
 * create names such as "DeleteChar" again.
 */
#include "dialogwindows.h"
#include "document.h"
#include "widgetregistry.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
// One Document per test; the windows are locals of the test body, so they are destroyed before
// this member they were given the address of.
class DialogWindows : public ::testing::Test
{
protected:
    void TearDown() override { destroyAllWidgets(); }

    // Fires the clicked event with the widget itself as the event's window, which runs the
    // handlers the window subscribed without any mouse input; get throws for a name the registry
    // lacks.
    static void click(const char* button)
    {
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }

    // Copies CEGUI's string into a std::string so that EXPECT_EQ compares it with plain literals.
    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }

    Document document;
};
} // namespace

TEST_F(DialogWindows, ButtonsCallTheirDocumentOperationsAndCountAsHandled)
{
    SaveExitWindow saveExit(&document);
    ErrorDialogWindow error(&document);
    EXPECT_EQ(text("SaveExitLabel"), "Save and Exit?");
    EXPECT_EQ(text("GameExitAbortButton"), "Abort");
    EXPECT_EQ(text("ErrorDialogLabel"), "Network connection timed out");
    // CEGUI reads a formatting name it does not know as left aligned.
    const std::pair<const char*, const char*> formatting[] = {{"SaveExitLabel", "CentreAligned"},
                                                              {"ErrorDialogLabel", "WordWrapCentreAligned"}};
    // The exact property string is compared, because an unknown formatting name would quietly fall
    // back to left alignment and a visibility check would not notice it.
    for (const auto& [label, value] : formatting)
        EXPECT_EQ(widgetregistry::get(label)->getProperty("HorzFormatting"), value) << label;

    // Abort takes SHOW_SAVE_EXIT back to the control panel alone and keeps the game running; only
    // confirm moves it to GAME_STATE_SHUTDOWN.
    document.setGameState(GAME_STATE_RUNNING);
    document.getGuiState().shownWindows = SHOW_SAVE_EXIT;
    click("GameExitAbortButton");
    EXPECT_EQ(document.getGuiState().shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(document.getGameState(), GAME_STATE_RUNNING);
    click("GameExitConfirmButton");
    EXPECT_EQ(document.getGameState(), GAME_STATE_SHUTDOWN);

    // The error dialog's confirm clears only its own flag, keeping SHOW_CONTROL_PANEL, and shuts
    // the game down even from GAME_STATE_NONE.
    document.setGameState(GAME_STATE_NONE);
    document.getGuiState().shownWindows = SHOW_ERROR_DIALOG | SHOW_CONTROL_PANEL;
    click("ErrorDialogConfirmButton");
    EXPECT_EQ(document.getGuiState().shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(document.getGameState(), GAME_STATE_SHUTDOWN);
}

TEST_F(DialogWindows, WarningShowsModallyAndKeepsItsMessageThroughALanguageChange)
{
    WarningDialogWindow warning(&document);
    CEGUI::Window* root = warning.getCEGUIWindow();
    // Hidden first, so that the check below proves the static show made it visible again.
    root->setVisible(false);
    WarningDialogWindow::show("Please select a character first!");
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(root->getModalState());
    // Not inheriting alpha keeps the warning opaque while its parent fades.
    EXPECT_FALSE(root->inheritsAlpha());
    EXPECT_EQ(text("WarningDialogLabel"), "Please select a character first!");
    EXPECT_EQ(widgetregistry::get("WarningDialogLabel")->getProperty("HorzFormatting"), "WordWrapCentreAligned");

    // The refresh of a language change translates the open warning's message again.
    widgetregistry::get("WarningDialogLabel")->setText("stale");
    warning.updateTranslation();
    EXPECT_EQ(text("WarningDialogLabel"), "Please select a character first!");
    EXPECT_TRUE(root->getModalState());

    // Cleared so that the check after the click shows that closing the warning raises no change
    // flag.
    document.getGuiState().changeFlags = 0;
    click("WarningDialogConfirmButton");
    EXPECT_FALSE(root->isVisible());
    EXPECT_FALSE(root->getModalState());
    EXPECT_EQ(document.getGuiState().changeFlags, 0);
}

TEST_F(DialogWindows, QuestionIsBuiltHiddenAndEachButtonRunsItsOwnHandler)
{
    int answer = 0;
    // The handlers write different values, so answer tells which one ran last.
    auto yes = [&answer](const CEGUI::EventArgs&)
    {
        answer = 1;
        return true;
    };
    auto no = [&answer](const CEGUI::EventArgs&)
    {
        answer = 2;
        return true;
    };
    // "DeleteChar" prefixes each widget name: DeleteCharLabel, then DeleteCharButton1 and
    // DeleteCharButton2 in the order their texts and handlers are passed.
    MessageQuestionWindow question(&document, "DeleteChar", "Really delete savegame?", "Yes",
                                   CEGUI::Event::Subscriber(yes), "No", CEGUI::Event::Subscriber(no));
    EXPECT_FALSE(question.getCEGUIWindow()->isVisible());
    // The question has no parent, so whoever shows it must attach its root.
    EXPECT_EQ(question.getCEGUIWindow()->getParent(), nullptr);
    EXPECT_EQ(text("DeleteCharLabel"), "Really delete savegame?");
    EXPECT_EQ(text("DeleteCharButton1"), "Yes");
    EXPECT_EQ(widgetregistry::get("DeleteCharLabel")->getProperty("HorzFormatting"), "CentreAligned");
    // Button 2 is pressed before button 1, so each value proves that button ran its own handler
    // and not the one subscribed last.
    click("DeleteCharButton2");
    EXPECT_EQ(answer, 2);
    click("DeleteCharButton1");
    EXPECT_EQ(answer, 1);

    auto none = [](const CEGUI::EventArgs&) { return true; };
    // A second window with a live window's name throws CEGUI's AlreadyExistsException, because its
    // widget names are already taken.
    EXPECT_THROW(MessageQuestionWindow(&document, "DeleteChar", "?", "a", CEGUI::Event::Subscriber(none), "b",
                                       CEGUI::Event::Subscriber(none)),
                 CEGUI::AlreadyExistsException);
}

TEST_F(DialogWindows, RegistryFindsDetachedWidgetsAndForgetsDestroyedOnes)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* frame = manager.createWindow("TaharezLook/FrameWindow", "Frame");
    CEGUI::Window* child = manager.createWindow("TaharezLook/Button", "FrameButton");
    frame->addChild(child);
    // Adding the frame registers its children too, so FrameButton is found without being added
    // itself.
    widgetregistry::add(frame);
    EXPECT_EQ(widgetregistry::get("FrameButton"), child);
    // The frame's own title bar and close button are not the GUI's names.
    EXPECT_EQ(widgetregistry::find("__auto_titlebar__"), nullptr);

    // Destroying through the window manager removes the whole tree from the registry: find then
    // gives nullptr and get throws UnknownObjectException.
    manager.destroyWindow(frame);
    EXPECT_EQ(widgetregistry::find("Frame"), nullptr);
    EXPECT_EQ(widgetregistry::find("FrameButton"), nullptr);
    EXPECT_THROW(widgetregistry::get("FrameButton"), CEGUI::UnknownObjectException);
}
