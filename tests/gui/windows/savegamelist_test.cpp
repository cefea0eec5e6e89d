#include "dialogwindows.h"
#include "savegamelist.h"

#include "logcapture.h"
#include "startscreentestutil.h"

#include <sys/stat.h>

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

    /// The file the index-th row in view shows.
    std::string shownFile(int index) const
    {
        for (int row = 0; row < list->getRowCount(); ++row)
            if (list->getShownIndex(row) == index)
                return list->getRowFile(row);
        return "";
    }

    static void wheel(const std::string& widget, float change)
    {
        CEGUI::MouseEventArgs args(widgetregistry::get(widget));
        args.wheelChange = change;
        widgetregistry::get(widget)->fireEvent(CEGUI::Window::EventMouseWheel, args);
    }

    std::unique_ptr<SavegameList> list;
    std::unique_ptr<MessageQuestionWindow> question;
};

/// Stands in for the image codec: counts the pictures it is given and refuses each with an
/// exception, as the renderer's codec refuses a picture it cannot translate.
class RefusingCodec : public CEGUI::ImageCodec
{
public:
    RefusingCodec() : CEGUI::ImageCodec("RefusingCodec") { CEGUI::System::getSingleton().setImageCodec(*this); }
    ~RefusingCodec() override
    {
        CEGUI::System::getSingleton().setImageCodec(CEGUI::System::getDefaultImageCodecName());
    }
    CEGUI::Texture* load(const CEGUI::RawDataContainer& data, CEGUI::Texture* /*result*/) override
    {
        sizes.push_back(data.getSize());
        CEGUI_THROW(CEGUI::InvalidRequestException("Invalid pixel format translation"));
    }

    std::vector<size_t> sizes;
};

std::string bigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

/// The start of a PNG file declaring a picture of that size, and some bytes after it.
std::string pngStart(std::uint32_t width, std::uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + bigEndian(width) + bigEndian(height) +
           std::string("\x08\x00\0\0\0\x12\x34\x56\x78", 9) + std::string(100, 'x');
}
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

TEST_F(SavegameListTest, APortraitIsCheckedBeforeItIsDecodedAndEveryRefusalShowsTheEmblem)
{
    RefusingCodec codec;
    struct Case
    {
        const char* hero;
        std::string portrait;
        const char* warning;
        bool decoded; // handed to the codec
    };
    const Case cases[] = {
        {"Anna", "this is no picture", "portrait Anna.png not shown: no PNG picture", false},
        {"Bert", pngStart(30000, 30000), "portrait Bert.png not shown: 30000 x 30000 pixels, more than 1024 x 1024",
         false},
        {"Cara", pngStart(1025, 16), "portrait Cara.png not shown: 1025 x 16 pixels, more than 1024 x 1024", false},
        // The codec throws: the bytes must be freed once, by their owner.
        {"Dora", pngStart(256, 256), "portrait Dora.png not shown: Invalid pixel format translation", true},
        {"Emil", pngStart(1024, 1024), "portrait Emil.png not shown: Invalid pixel format translation", true},
        {"Fred", "", "portrait Fred.png not shown: no PNG picture", false},
    };
    for (const Case& c : cases)
    {
        writeSavegame(std::string(c.hero) + ".sav", c.hero);
        writeFile(saveFolder() + c.hero + ".png", c.portrait);
    }
    writeSavegame("Gina.sav", "Gina");
    ASSERT_EQ(0, mkfifo((saveFolder() + "Gina.png").c_str(), 0600));
    LogCapture log;
    list->update();
    list->updatePortraits();
    ASSERT_EQ(list->getRowCount(), 7);
    for (int row = 0; row < 6; ++row)
    {
        const Case& c = cases[row];
        EXPECT_EQ(avatar(row), "MainMenu/Logo") << c.hero;
        EXPECT_EQ(log.count(c.warning), 1u) << c.hero;
    }
    EXPECT_EQ(log.count("portrait Gina.png not shown: not a regular file"), 1u);
    EXPECT_EQ(codec.sizes, (std::vector<size_t>{133, 133}));
    EXPECT_EQ(list->getLoadedPortraitCount(), 0u);
    EXPECT_FALSE(CEGUI::System::getSingleton().getRenderer()->isTextureDefined("Dora.pngSaveItemRootAvatarImageset"));
}

TEST_F(SavegameListTest, ManySavegamesScrollAndOnlyTheRowsInViewAreMade)
{
    // Rows are 102 pixels apart in a frame 700 high: seven and a part are in view.
    const int count = 60;
    for (int i = 0; i < count; ++i)
    {
        const std::string hero = "Hero" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        writeSavegame(hero + ".sav", hero);
        std::filesystem::copy_file(CEGUI_DATADIR "/imagesets/TaharezLook.png", saveFolder() + hero + ".png");
    }
    list->update();
    ASSERT_EQ(list->getRowCount(), count);
    EXPECT_NE(widgetregistry::find("7SaveItemRoot"), nullptr);
    EXPECT_EQ(widgetregistry::find("8SaveItemRoot"), nullptr);
    EXPECT_TRUE(widgetregistry::get("SavegameScrollbar")->isVisible());
    EXPECT_EQ(list->getLoadedPortraitCount(), 8u);
    EXPECT_EQ(shownFile(0), "Hero00.sav");

    // Two steps of the wheel over a row: the third savegame is at the top.
    wheel("3SaveItemRoot", -2);
    EXPECT_EQ(list->getScrollPosition(), 204);
    EXPECT_EQ(shownFile(0), "Hero02.sav");
    EXPECT_EQ(top("0SaveItemRoot"), 0);
    EXPECT_EQ(text("1SaveItemName"), "Hero03");
    EXPECT_EQ(avatar(1), "Hero03.pngSaveItemRootAvatarImageset/MainMenuAvatarImg");
    click("1SaveItemRoot");
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Hero03.sav");
    EXPECT_EQ(widgetregistry::get("1SaveItemRoot")->getProperty("NormalImage"), "MainMenu/RowSelected");
    EXPECT_EQ(widgetregistry::get("0SaveItemRoot")->getProperty("NormalImage"), "MainMenu/RowNormal");

    // Down to the end: the button below the last row ends the view, and the portraits of the rows
    // out of view have gone but for the last ones.
    for (int step = 0; step < count; ++step)
        wheel("SavegameMenu", -1);
    const float end = 102.0f * count + 1 + 100 - 700;
    EXPECT_EQ(list->getScrollPosition(), end);
    EXPECT_EQ(top("NewCharButton"), 102.0f * count + 1 - end);
    // Rows 54 to 59 are in view, the first of them in part.
    EXPECT_EQ(list->getShownIndex(count - 1), 5);
    EXPECT_EQ(list->getShownIndex(53), -1);
    EXPECT_EQ(top("0SaveItemRoot"), 102.0f * 54 - end);
    EXPECT_FALSE(widgetregistry::get("6SaveItemRoot")->isVisible());
    EXPECT_LE(list->getLoadedPortraitCount(), SavegameList::MAX_LOADED_PORTRAITS);
    EXPECT_EQ(avatar(5), "Hero59.pngSaveItemRootAvatarImageset/MainMenuAvatarImg");
    EXPECT_EQ(widgetregistry::find("8SaveItemRoot"), nullptr);

    // Deleting a row far down deletes its own savegame.
    click("5SaveItemDelete");
    click("DeleteCharButton1");
    EXPECT_FALSE(exists(saveFolder() + "Hero59.sav"));
    EXPECT_TRUE(exists(saveFolder() + "Hero58.sav"));
    ASSERT_EQ(list->getRowCount(), count - 1);
    EXPECT_EQ(shownFile(5), "Hero58.sav");

    // The scroll bar moves the list as well; the default savegame is brought into view.
    static_cast<CEGUI::Scrollbar*>(widgetregistry::get("SavegameScrollbar"))->setScrollPosition(0);
    EXPECT_EQ(shownFile(0), "Hero00.sav");
    Options::getInstance().setDefaultSavegame("Hero40.sav");
    list->selectDefaultSavegame();
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Hero40.sav");
    const int shown = list->getShownIndex(40);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(widgetregistry::get(std::to_string(shown) + "SaveItemRoot")->getProperty("NormalImage"),
              "MainMenu/RowSelected");
}
