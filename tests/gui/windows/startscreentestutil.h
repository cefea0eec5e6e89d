#ifndef VELMORA_STARTSCREENTESTUTIL_H
#define VELMORA_STARTSCREENTESTUTIL_H

// The start screen's windows on the NullRenderer: an empty save folder, the
// player classes of the test data ("mage" without looks, "warrior" with three)
// and a start-menu sheet of 1024 x 768 pixels. Everything goes at the end.

#include "document.h"
#include "gamedata.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "options.h"
#include "player.h"
#include "stdstreamconv.h"
#include "widgetregistry.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace startscreentest
{
class StartScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options = Options::getInstance();
        Player::registerCreator();
        ASSERT_TRUE(ObjectLoader::loadPlayerData(VELMORA_TEST_DATA "/gamedata/playerclasses/classes.xml"));
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        m_sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "MainMenu");
        widgetregistry::add(m_sheet);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(m_sheet);
    }

    void TearDown() override
    {
        destroyAllWidgets();
        std::filesystem::remove_all(saveFolder());
        ObjectFactory::cleanup();
        Player::unregisterCreator();
        Options::getInstance() = m_options;
    }

    static std::string saveFolder() { return Document::getSavePath(""); }

    /// A savegame as the Document writes it, of the hero named inside, in the file of the folder.
    static void writeSavegame(const std::string& file, const std::string& hero, int level = 1,
                              const std::string& playerClass = "warrior")
    {
        Player player(0, playerClass);
        player.setName(TranslatableString(hero, ""));
        player.getBaseAttr().m_level = static_cast<char>(level);
        std::stringstream record;
        StdStreamConv cv(&record);
        record << '0';
        player.toSavegame(&cv);
        cv.writeNewline();
        cv.writeInt(0);
        writeFile(saveFolder() + file, record.str());
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }

    static void click(const std::string& button)
    {
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }

    GuiState& gui() { return m_document.getGuiState(); }

    Options m_options;
    CEGUI::Window* m_sheet = nullptr;
    Document m_document;
};
} // namespace startscreentest

#endif
