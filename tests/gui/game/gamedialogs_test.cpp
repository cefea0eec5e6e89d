/*
 * Drives the game screen's dialogs through real frames and screenshots: tooltips fading in and
 * out, the modal save-and-exit question, the warning after a failed save, and retranslation when
 * the language changes. The fixture parents an invisible slot to the game screen and adds it to
 * the widget registry, so tooltips can be created for it. Tear-down fades out every tooltip and
 * waits before destroying the slot. countPixels checks colours inside a widget's screen rectangle,
 * and pictureDifference compares screenshots taken before and after a change.
 */
#include "gamefixture.h"

#include "dialogwindows.h"
#include "document.h"
#include "guitext.h"
#include "tooltip.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreColourValue.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace
{
// Used to place the pointer without real mouse input and to read the cursor position back for the
// placement checks.
CEGUI::GUIContext& context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

/// Pixels inside the rectangle (pixels) whose colour passes the test; a row or column the
/// rectangle covers only in part shows the scene behind it and is left out.
int countPixels(const Ogre::Image& image, const CEGUI::Rectf& area, bool (*test)(const Ogre::ColourValue&))
{
    // Rows and columns run from the ceiling of top and left to the truncated bottom and right. For
    // example, top 10.4 and bottom 20.7 count rows 11 to 19. A rectangle outside the image or with
    // no area gives 0.
    int count = 0;
    for (auto y = size_t(std::ceil(area.top())); y < size_t(area.bottom()) && y < image.getHeight(); ++y)
    {
        for (auto x = size_t(std::ceil(area.left())); x < size_t(area.right()) && x < image.getWidth(); ++x)
            count += test(image.getColourAt(x, y, 0)) ? 1 : 0;
    }
    return count;
}

/// The game screen with an invisible slot to hover, removed again afterwards.
class GameDialogsTest : public GameTest
{
protected:
    // The slot covers 60–65% across and 70–75% down its parent, so a point inside that band hovers
    // it.
    void SetUp() override
    {
        GameTest::SetUp();
        // A widget that draws nothing: the dialogs' pictures show only what the game shows.
        m_slot = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "DialogsTestSlot");
        m_slot->setPosition(CEGUI::UVector2(CEGUI::UDim(0.6f, 0), CEGUI::UDim(0.7f, 0)));
        m_slot->setSize(CEGUI::USize(CEGUI::UDim(0.05f, 0), CEGUI::UDim(0.05f, 0)));
        widgetregistry::get("GameScreen")->addChild(m_slot);
        widgetregistry::add(m_slot);
    }

    void TearDown() override
    {
        // The tooltips belong to the slot, so they are faded and given 500 ms to finish before the
        // slot is destroyed under them.
        if (TooltipManager* tooltips = TooltipManager::getSingletonPtr())
            tooltips->fadeOutAll();
        framesFor(500);
        CEGUI::WindowManager::getSingleton().destroyWindow(m_slot);
    }

    CEGUI::Window* m_slot = nullptr;
};
} // namespace

TEST_F(GameDialogsTest, TooltipsFadeInBesideEachOtherAndGoWhenTheMouseLeaves)
{
    TooltipManager* tooltips = TooltipManager::getSingletonPtr();
    ASSERT_NE(tooltips, nullptr);
    const CEGUI::Sizef display = CEGUI::System::getSingleton().getRenderer()->getDisplaySize();
    // The point at 62% and 72% of the display lies inside the slot whenever the game screen fills
    // the display.
    context().injectMousePosition(display.d_width * 0.62f, display.d_height * 0.72f);
    frames(2);
    // This is the reference picture for pictureDifference: what the scene shows with no tooltip
    // over it.
    const Ogre::Image before = screenshot("tooltip_before");

    const std::string hovered = makeColouredText(TEXT_COLOUR_BLUE, "Hovered:\n", TEXT_COLOUR_BLACK) + "Long sword\n" +
                                makeColouredText(TEXT_COLOUR_RED, "Damage: 5-9", TEXT_COLOUR_BLACK) +
                                "\nRequires strength 20";
    // NEW_GROUP starts a group, and ATTACH adds the second tooltip to it. The test below checks
    // that the attached one sits flush right of the head and at the same top.
    Tooltip* head = tooltips->createTooltip(m_slot, hovered, nullptr, TooltipManager::NEW_GROUP);
    Tooltip* attached =
        tooltips->createTooltip(m_slot, "Equipped:\nDagger\nDamage: 2-4", nullptr, TooltipManager::ATTACH);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(attached, nullptr);
    // A new tooltip starts fully transparent. After 400 ms of fade-in, its alpha must be above
    // 0.69.
    EXPECT_EQ(head->getWidget()->getAlpha(), 0);
    framesFor(400);
    EXPECT_TRUE(head->isDisplaying());
    EXPECT_GT(head->getWidget()->getAlpha(), 0.69f);

    const Ogre::Image shown = screenshot("tooltips");
    const CEGUI::Rectf headArea = head->getWidget()->getUnclippedOuterRect().get();
    const CEGUI::Rectf attachedArea = attached->getWidget()->getUnclippedOuterRect().get();
    // Beside the pointer, the attached one right of the head.
    const CEGUI::Vector2f pointer = context().getMouseCursor().getPosition();
    EXPECT_FALSE(headArea.isPointInRect(pointer));
    EXPECT_FALSE(attachedArea.isPointInRect(pointer));
    // The head may sit above or below the pointer. Either way its top lies within the clearance
    // plus its own height of the pointer's y.
    EXPECT_LE(std::abs(headArea.top() - pointer.d_y), TooltipManager::POINTER_CLEARANCE + headArea.getHeight());
    EXPECT_NEAR(attachedArea.left(), headArea.right(), 0.5f);
    EXPECT_EQ(attachedArea.top(), headArea.top());
    EXPECT_GT(pictureDifference(before, shown, headArea), 0.1f);
    EXPECT_GT(pictureDifference(before, shown, attachedArea), 0.1f);
    // The tagged lines show in their colours, the rest in black.
    auto red = [](const Ogre::ColourValue& c) { return c.r > 0.6f && c.g < 0.35f && c.b < 0.35f; };
    auto blue = [](const Ogre::ColourValue& c) { return c.b > 0.6f && c.r < 0.35f && c.g < 0.45f; };
    auto dark = [](const Ogre::ColourValue& c) { return c.r + c.g + c.b < 0.6f; };
    EXPECT_GT(countPixels(shown, headArea, red), 20);
    EXPECT_GT(countPixels(shown, headArea, blue), 20);
    EXPECT_GT(countPixels(shown, attachedArea, dark), 20);
    EXPECT_EQ(countPixels(shown, attachedArea, red), 0);

    // The leave event is fired directly, so the pointer never has to move across other widgets.
    // After 500 ms no tooltip remains, and the area looks as it did before.
    CEGUI::WindowEventArgs left(m_slot);
    m_slot->fireEvent(CEGUI::Window::EventMouseLeavesArea, left);
    framesFor(500);
    EXPECT_EQ(tooltips->getTooltipCount(), 0u);
    EXPECT_LT(pictureDifference(before, screenshot("tooltips_gone"), headArea), 0.05f);
}

TEST_F(GameDialogsTest, TheSaveAndExitQuestionOpensModallyAndAQuestionShowsItsImages)
{
    document()->onButtonSaveExitClicked();
    frames(3);
    CEGUI::Window* saveExit = widgetregistry::get("SaveExitWindow");
    EXPECT_TRUE(saveExit->isVisible());
    EXPECT_TRUE(saveExit->getModalState());

    auto none = [](const CEGUI::EventArgs&) { return true; };
    // Both answers are no-op subscribers that report the event as handled. Only the window's
    // drawing is under test here.
    MessageQuestionWindow question(document(), "GameTestQuestion", "Really delete savegame?", "Yes",
                                   CEGUI::Event::Subscriber(none), "No", CEGUI::Event::Subscriber(none));
    CEGUI::Window* root = question.getCEGUIWindow();
    widgetregistry::get("GameScreen")->addChild(root);
    root->setPosition(CEGUI::UVector2(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.02f, 0)));
    root->setVisible(true);
    frames(3);
    const Ogre::Image image = screenshot("save_exit_and_question");
    // The question's frame is drawn from its own picture (gold edges over the scene).
    const CEGUI::Rectf area = root->getUnclippedOuterRect().get();
    // The sample point lies just inside the frame's left edge at mid height. It must be strongly
    // red with little blue, which is the frame picture's gold rather than the scene.
    const Ogre::ColourValue edge = image.getColourAt(size_t(area.left() + area.getWidth() * 5.5f / 256),
                                                     size_t(area.top() + area.getHeight() / 2), 0);
    EXPECT_GT(edge.r, 0.6f);
    EXPECT_GT(edge.r, edge.b + 0.2f);

    // The question window is destroyed first, so that the abort click only closes the
    // save-and-exit question. The check at the end expects only the control panel to be shown.
    CEGUI::WindowManager::getSingleton().destroyWindow(root);
    CEGUI::WindowEventArgs args(widgetregistry::get("GameExitAbortButton"));
    widgetregistry::get("GameExitAbortButton")->fireEvent(CEGUI::PushButton::EventClicked, args);
    frames(2);
    EXPECT_FALSE(saveExit->isVisible());
    EXPECT_FALSE(saveExit->getModalState());
    EXPECT_EQ(document()->getGuiState().shownWindows, SHOW_CONTROL_PANEL);
}

TEST_F(GameDialogsTest, ASaveThatCannotBeWrittenWarnsAndTheGameGoesOn)
{
    // A folder in the way of the temporary file fails the write as a read-only folder does.
    const std::string blocker = saveFile() + ".tmp";
    // A directory at the save file's path plus ".tmp" makes the write fail. mkdir must succeed, or
    // the test would not exercise a failing save.
    ASSERT_EQ(0, mkdir(blocker.c_str(), 0755));
    document()->onButtonSaveExitClicked();
    frames(3);
    auto [x, y] = centreOf("GameExitConfirmButton");
    clickAt(x, y);
    CEGUI::Window* warning = widgetregistry::get("WarningDialogWindow");
    const bool warned = framesUntil([warning] { return warning->isVisible(); }, 3000);
    // The directory is removed before the ASSERT, because a failed ASSERT returns at once and
    // would otherwise leave it blocking later saves.
    rmdir(blocker.c_str());
    ASSERT_TRUE(warned);
    frames(2);
    // The failed save leaves the game running instead of ending the session.
    EXPECT_EQ(document()->getGameState(), GAME_STATE_RUNNING);
    EXPECT_TRUE(isInGame());
    EXPECT_EQ(widgetregistry::get("WarningDialogLabel")->getText(), Document::SAVE_FAILED_WARNING);
    const Ogre::Image image = screenshot("save_failed_warning");
    // The dialog is drawn over the scene: its label area differs from the ground around it.
    const CEGUI::Rectf area = warning->getUnclippedOuterRect().get();
    // The warning's text and frame give more than 50 dark pixels inside its rectangle.
    EXPECT_GT(countPixels(image, area, [](const Ogre::ColourValue& c) { return c.r + c.g + c.b < 0.6f; }), 50);

    std::tie(x, y) = centreOf("WarningDialogConfirmButton");
    clickAt(x, y);
    EXPECT_TRUE(framesUntil([warning] { return !warning->isVisible(); }, 3000));
    EXPECT_TRUE(isInGame());
}

TEST_F(GameDialogsTest, ALanguageChangeRetranslatesHiddenDialogsInTheSameFrame)
{
    // An open warning keeps its message; the start menu's hidden windows follow too.
    WarningDialogWindow::show("Please select a character first!");
    bool german = false;
    std::string abort, error, inventory, smallTab, trade, saveExit;
    std::map<std::string, std::string> texts;
    // Values are read inside the callback, while German is active. The expectations after it show
    // that the English texts are back once it returns.
    withLanguage("de",
                 [&]
                 {
                     german = widgetregistry::get("SaveExitLabel")->getText() == "Speichern und beenden?";
                     abort = widgetregistry::get("GameExitAbortButton")->getText().c_str();
                     error = widgetregistry::get("ErrorDialogLabel")->getText().c_str();
                     for (const char* widget : {"WarningDialogLabel", "SinglePlayerButtonLabel", "DeleteCharLabel",
                                                "NewCharButton", "CharClassLabel", "0SaveItemDescription"})
                         texts[widget] = widgetregistry::get(widget)->getText().c_str();
                     // The warning is hidden and made non-modal inside the callback, so it does
                     // not stay open over the later tests.
                     widgetregistry::get("WarningDialogWindow")->setVisible(false);
                     widgetregistry::get("WarningDialogWindow")->setModalState(false);
                     // The item windows, hidden or shown.
                     inventory = widgetregistry::get("InvLabel")->getText().c_str();
                     smallTab = widgetregistry::get("SmallTabButton")->getText().c_str();
                     trade = widgetregistry::get("TradeLabel")->getText().c_str();
                     saveExit = widgetregistry::get("SaveExitButton")->getTooltipText().c_str();
                 });
    EXPECT_TRUE(german);
    const std::map<std::string, std::string> expected = {
        {"WarningDialogLabel", "Bitte zuerst einen Charakter wählen!"},
        {"SinglePlayerButtonLabel", "Einzelspieler"},
        {"DeleteCharLabel", "Spielstand wirklich löschen?"},
        {"NewCharButton", "Erstellen"},
        {"CharClassLabel", "Klasse"},
        {"0SaveItemDescription", "Stufe 1 Krieger"},
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(abort, "Abbrechen");
    EXPECT_EQ(error, "Zeitüberschreitung der Netzwerkverbindung");
    EXPECT_EQ(inventory, "Inventar");
    EXPECT_EQ(smallTab, "Klein");
    EXPECT_EQ(trade, "Truhe");
    EXPECT_EQ(saveExit, "Speichern & Beenden");
    // After withLanguage the small tab button reads English again.
    EXPECT_EQ(widgetregistry::get("SmallTabButton")->getText(), "Small");
    // The save-and-exit window is still hidden, yet its label was German inside the callback,
    // which shows that hidden dialogs are retranslated too.
    EXPECT_FALSE(widgetregistry::get("SaveExitWindow")->isVisible());
    EXPECT_EQ(widgetregistry::get("SaveExitLabel")->getText(), "Save and Exit?");
}
