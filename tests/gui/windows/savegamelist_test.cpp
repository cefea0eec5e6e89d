#include "dialogwindows.h"
#include "savegamelist.h"

#include "logcapture.h"
#include "startscreentestutil.h"

#include <memory>

using startscreentest::StartScreenTest;

namespace
{
/// The list in a frame 400 pixels wide, so that a row is 100 pixels high, with its delete question.
class SavegameListTest : public StartScreenTest
{
protected:
    void SetUp() override
    {
        StartScreenTest::SetUp();
        CEGUI::Window* frame = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Frame");
        frame->setSize(CEGUI::USize(CEGUI::UDim(0, 400), CEGUI::UDim(0, 700)));
        m_sheet->addChild(frame);
        list = std::make_unique<SavegameList>(&m_document);
        frame->addChild(list->getCEGUIWindow());
        question = std::make_unique<MessageQuestionWindow>(
            &m_document, "DeleteChar", "Really delete savegame?", "Yes",
            CEGUI::Event::Subscriber(&SavegameList::onDeleteYes, list.get()), "No",
            CEGUI::Event::Subscriber(&SavegameList::onDeleteNo, list.get()));
        m_sheet->addChild(question->getCEGUIWindow());
    }

    void TearDown() override
    {
        question.reset();
        list.reset();
        StartScreenTest::TearDown();
    }

    static float top(const std::string& widget) { return widgetregistry::get(widget)->getPosition().d_y.d_offset; }

    static std::string avatar(int row)
    {
        return widgetregistry::get(std::to_string(row) + "SaveItemAvatar")->getProperty("Image").c_str();
    }

    std::unique_ptr<SavegameList> list;
    std::unique_ptr<MessageQuestionWindow> question;
};
} // namespace

TEST_F(SavegameListTest, RowsStandTwoPixelsApartWithTheCreateButtonBelow)
{
    list->update();
    EXPECT_EQ(list->getRowCount(), 0);
    EXPECT_EQ(top("NewCharButton"), 1);
    EXPECT_EQ(widgetregistry::get("NewCharButton")->getSize().d_height.d_offset, 100);
    EXPECT_EQ(text("NewCharButton"), "Create");

    // By file name; a file of another format gets no row and the others close up.
    writeSavegame("Cara.sav", "Cara", 12, "mage");
    writeSavegame("Anna.sav", "Anna", 3);
    writeFile(saveFolder() + "Binary.sav", "1binary");
    writeSavegame("Bert.sav", "Bert");
    writeFile(saveFolder() + "notes.txt", "0");
    list->update();
    ASSERT_EQ(list->getRowCount(), 3);
    const std::string files[] = {"Anna.sav", "Bert.sav", "Cara.sav"};
    for (int row = 0; row < 3; ++row)
    {
        const std::string prefix = std::to_string(row);
        EXPECT_EQ(list->getRowFile(row), files[row]);
        EXPECT_EQ(top(prefix + "SaveItemRoot"), 102.0f * static_cast<float>(row)) << row;
        EXPECT_EQ(widgetregistry::get(prefix + "SaveItemRoot")->getSize().d_height.d_offset, 100);
        EXPECT_EQ(avatar(row), "MainMenu/Logo");
    }
    EXPECT_EQ(top("NewCharButton"), 307);
    EXPECT_EQ(text("0SaveItemName"), "Anna");
    EXPECT_EQ(text("0SaveItemDescription"), "Level 3 warrior");
    // A class key without a catalogue entry shows as it is.
    EXPECT_EQ(text("2SaveItemDescription"), "Level 12 mage");

    click("NewCharButton");
    EXPECT_EQ(gui().shownWindows, SHOW_CHAR_CREATE);
}

TEST_F(SavegameListTest, DeletingRowZeroOfThreeRemovesItsFilesAndRefillsTheRows)
{
    for (const char* hero : {"Anna", "Bert", "Cara"})
        writeSavegame(std::string(hero) + ".sav", hero);
    // A portrait beside the first savegame.
    std::filesystem::copy_file(CEGUI_DATADIR "/imagesets/TaharezLook.png", saveFolder() + "Anna.png");
    list->update();
    const std::string portrait = "Anna.pngSaveItemRootAvatarImageset/MainMenuAvatarImg";
    EXPECT_EQ(avatar(0), portrait);
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined(portrait));

    // "No" keeps everything and the row selected.
    click("0SaveItemDelete");
    EXPECT_TRUE(widgetregistry::get("DeleteChar")->isVisible());
    EXPECT_TRUE(widgetregistry::get("DeleteChar")->getModalState());
    click("DeleteCharButton2");
    EXPECT_FALSE(widgetregistry::get("DeleteChar")->isVisible());
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Anna.sav");
    ASSERT_NE(m_document.getPlayer(), nullptr);

    click("0SaveItemDelete");
    click("DeleteCharButton1");
    EXPECT_FALSE(exists(saveFolder() + "Anna.sav"));
    EXPECT_FALSE(exists(saveFolder() + "Anna.png"));
    EXPECT_FALSE(widgetregistry::get("DeleteChar")->getModalState());
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(portrait));
    EXPECT_EQ(m_document.getPlayer(), nullptr);
    EXPECT_EQ(m_document.getSaveFile(), "");
    ASSERT_EQ(list->getRowCount(), 2);
    EXPECT_EQ(text("0SaveItemName"), "Bert");
    EXPECT_EQ(text("1SaveItemName"), "Cara");
    EXPECT_FALSE(widgetregistry::get("2SaveItemRoot")->isVisible());
    EXPECT_EQ(top("NewCharButton"), 205);

    // A new hero of the deleted one's name shows its own face, not the cached one.
    writeSavegame("Anna.sav", "Anna");
    list->update();
    EXPECT_EQ(avatar(0), "MainMenu/Logo");
}

TEST_F(SavegameListTest, ARowKeepsItsFileWhateverNameTheSavegameHolds)
{
    // A crafted savegame names its hero after a file outside the save folder.
    writeSavegame("Crafty.sav", "../x");
    const std::string outside = Document::getSavePath("../x.sav");
    writeSavegame("../x.sav", "x");
    writeFile(Document::getSavePath("../x.png"), "picture");
    writeSavegame("Other.sav", "[colour='FFFF0000']Red");
    list->update();
    ASSERT_EQ(list->getRowCount(), 2);
    EXPECT_EQ(text("0SaveItemName"), "../x");
    // Markup in a name shows literally.
    EXPECT_EQ(text("1SaveItemName"), "\\[colour='FFFF0000']Red");

    click("0SaveItemRoot");
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Crafty.sav");
    ASSERT_NE(m_document.getPlayer(), nullptr);
    EXPECT_EQ(m_document.getPlayer()->getOwnName().getRawText(), "../x");

    click("0SaveItemDelete");
    click("DeleteCharButton1");
    EXPECT_FALSE(exists(saveFolder() + "Crafty.sav"));
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(Document::getSavePath("../x.png")));
    std::filesystem::remove(outside);
    std::filesystem::remove(Document::getSavePath("../x.png"));
}

TEST_F(SavegameListTest, TheDefaultSavegameOfTheOptionsIsSelectedAndStandsOut)
{
    writeSavegame("Anna.sav", "Anna");
    writeSavegame("Bert.sav", "Bert");
    Options::getInstance().setDefaultSavegame("Bert.sav");
    list->update();
    list->selectDefaultSavegame();
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Bert.sav");
    EXPECT_EQ(widgetregistry::get("1SaveItemRoot")->getProperty("NormalImage"), "MainMenu/RowSelected");
    EXPECT_EQ(widgetregistry::get("0SaveItemRoot")->getProperty("NormalImage"), "MainMenu/RowNormal");
    click("0SaveItemRoot");
    EXPECT_EQ(widgetregistry::get("0SaveItemRoot")->getProperty("NormalImage"), "MainMenu/RowSelected");
    EXPECT_EQ(Options::getInstance().getDefaultSavegame(), "Anna.sav");
}

TEST_F(SavegameListTest, APortraitThatIsNoPictureShowsTheEmblemAndIsReadOnce)
{
    writeSavegame("Anna.sav", "Anna");
    writeFile(saveFolder() + "Anna.png", "no picture");
    LogCapture log;
    list->update();
    list->updatePortraits();
    list->updatePortraits();
    EXPECT_EQ(avatar(0), "MainMenu/Logo");
    EXPECT_EQ(log.count("portrait Anna.png not shown"), 1u);
}
