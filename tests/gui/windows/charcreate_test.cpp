/*
 * Tests the character creation window on the start screen. Choosing a class fills its looks, and a
 * look builds the preview player. Create saves only a free, valid name and otherwise opens a modal
 * warning. Abort clears the name and returns to the start menu. The fixture puts the creation
 * window and a hidden warning window on the start-menu sheet, finds widgets by name through
 * widgetregistry and checks saves in the save folder.
 */
#include "charcreate.h"
#include "dialogwindows.h"
#include "listitem.h"

#include "startscreentestutil.h"

#include <memory>

using startscreentest::StartScreenTest;

namespace
{
/// The creation with the warning it shows, as the start-menu sheet holds them.
class CharCreateTest : public StartScreenTest
{
protected:
    void SetUp() override
    {
        StartScreenTest::SetUp();
        create = std::make_unique<CharCreate>(&m_document);
        warning = std::make_unique<WarningDialogWindow>(&m_document);
        m_sheet->addChild(create->getCEGUIWindow());
        m_sheet->addChild(warning->getCEGUIWindow());
        // The warning starts hidden, so shownWarning reports "" until a refused name opens it.
        warning->getCEGUIWindow()->setVisible(false);
    }

    void TearDown() override
    {
        // The windows are released in the reverse order of their creation, ahead of the base
        // fixture's teardown.
        warning.reset();
        create.reset();
        StartScreenTest::TearDown();
    }

    // The cast is unchecked, so the named widget must be a Listbox.
    static CEGUI::Listbox* list(const char* name) { return static_cast<CEGUI::Listbox*>(widgetregistry::get(name)); }

    /// The keys of the list's rows.
    static std::vector<std::string> keys(const char* name)
    {
        std::vector<std::string> result;
        for (size_t i = 0; i < list(name)->getItemCount(); ++i)
            result.push_back(static_cast<StrListItem*>(list(name)->getListboxItemFromIndex(i))->m_data);
        return result;
    }

    static std::string selected(const char* name)
    {
        auto* row = static_cast<StrListItem*>(list(name)->getFirstSelectedItem());
        // Gives "" when nothing is selected.
        return row != nullptr ? row->m_data : "";
    }

    /// The message id of the open warning; "" while none shows.
    static std::string shownWarning()
    {
        CEGUI::Window* label = widgetregistry::get("WarningDialogLabel");
        // A warning counts only when the window is visible and the label carries a MessageId user
        // string; the tests compare that id with the untranslated message text.
        if (!widgetregistry::get("WarningDialogWindow")->isVisible() || !label->isUserStringDefined("MessageId"))
            return "";
        return label->getUserString("MessageId").c_str();
    }

    /// The character the preview shows: class and render info of its look.
    std::string character()
    {
        auto* player = dynamic_cast<Player*>(m_document.getPlayer());
        // Empty when the document has no player or the player is not a Player; otherwise class and
        // render info joined by a slash, for example "warrior/w_m".
        return player != nullptr ? player->getSubtype() + "/" + player->getLook().m_renderInfo : "";
    }

    std::unique_ptr<CharCreate> create;
    std::unique_ptr<WarningDialogWindow> warning;
};
} // namespace

TEST_F(CharCreateTest, AClassFillsItsLooksAndALookMakesThePreviewCharacter)
{
    create->updateClassList();
    EXPECT_EQ(keys("ClassList"), (std::vector<std::string>{"mage", "warrior"}));
    EXPECT_EQ(text("CharNameLabel"), "Name");
    EXPECT_EQ(text("CharCreateButton"), "Create");
    // The first class has no looks: no character.
    EXPECT_EQ(selected("ClassList"), "mage");
    EXPECT_TRUE(keys("LookList").empty());
    EXPECT_EQ(character(), "");
    EXPECT_TRUE(widgetregistry::get("NameBox")->isActive());

    // Selecting warrior fills its three looks, selects the first one and builds the preview from
    // it.
    list("ClassList")->setItemSelectState(static_cast<size_t>(1), true);
    EXPECT_EQ(keys("LookList"), (std::vector<std::string>{"plain", "fair", "odd"}));
    EXPECT_EQ(selected("LookList"), "plain");
    EXPECT_EQ(character(), "warrior/w_m");
    const WorldObject* first = m_document.getPlayer();

    list("LookList")->setItemSelectState(static_cast<size_t>(1), true);
    EXPECT_EQ(selected("ClassList"), "warrior");
    EXPECT_EQ(character(), "warrior/w_f");
    // Choosing another look replaces the player object instead of changing the old one.
    EXPECT_NE(m_document.getPlayer(), first);

    // A class without looks keeps the character of the one before.
    list("ClassList")->setItemSelectState(static_cast<size_t>(0), true);
    EXPECT_TRUE(keys("LookList").empty());
    EXPECT_EQ(character(), "warrior/w_f");
}

TEST_F(CharCreateTest, CreateWritesOnlyAFreeValidNameAndWarnsOtherwise)
{
    create->updateClassList();
    list("ClassList")->setItemSelectState(static_cast<size_t>(1), true);
    // A savegame for Taken makes that name count as already in use.
    writeSavegame("Taken.sav", "Taken");
    struct Case
    {
        std::string name;
        std::string warning;
    };
    const Case cases[] = {
        {"", "You must enter a hero name!"},
        {"Taken", "A character with that name already exists!"},
        {"../a", "A hero name has at most 31 letters, digits, blanks, hyphens, underscores or apostrophes and "
                 "begins with neither a blank nor a dot."},
    };
    for (const Case& c : cases)
    {
        widgetregistry::get("NameBox")->setText(c.name);
        click("CharCreateButton");
        EXPECT_EQ(shownWarning(), c.warning) << c.name;
        EXPECT_TRUE(widgetregistry::get("WarningDialogWindow")->getModalState()) << c.name;
        // A refused name leaves the shown windows unchanged.
        EXPECT_EQ(gui().shownWindows, 0) << c.name;
        // Once the warning is confirmed, typing goes to the name box again.
        click("WarningDialogConfirmButton");
        EXPECT_TRUE(widgetregistry::get("NameBox")->isActive()) << c.name;
    }
    // No save was written for the path-like name.
    EXPECT_FALSE(exists(Document::getSavePath("../a.sav")));

    // Typed, the box takes 31 characters and no more; Enter creates the hero.
    widgetregistry::get("NameBox")->setText("");
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    // 32 characters are typed, but the box keeps only the first 31: H followed by 30 a.
    for (int i = 0; i < 32; ++i)
        context.injectChar(i == 0 ? 'H' : 'a');
    const std::string longest = "H" + std::string(30, 'a');
    EXPECT_EQ(text("NameBox"), longest);
    context.injectKeyDown(CEGUI::Key::Return);
    // Return acts as Create: it writes the save under the typed name, empties the box and goes
    // back to the start menu with no warning shown.
    EXPECT_TRUE(exists(saveFolder() + longest + ".sav"));
    EXPECT_EQ(text("NameBox"), "");
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
    EXPECT_EQ(shownWarning(), "");
}

TEST_F(CharCreateTest, CancelEmptiesTheNameAndGoesBackToTheSavegameList)
{
    create->updateClassList();
    list("ClassList")->setItemSelectState(static_cast<size_t>(1), true);
    widgetregistry::get("NameBox")->setText("Half");
    // Marks the creation window as shown, so that the switch back to the start menu and its change
    // flag can be seen.
    gui().shownWindows = SHOW_CHAR_CREATE;
    click("AbortButton");
    EXPECT_EQ(text("NameBox"), "");
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
    EXPECT_EQ(gui().changeFlags, GUI_CHANGE_SHOWN_WINDOWS);
    // Cancelling keeps the preview character of the selected look.
    EXPECT_EQ(character(), "warrior/w_m");
    EXPECT_FALSE(exists(saveFolder() + "Half.sav"));
}
