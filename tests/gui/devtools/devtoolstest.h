#ifndef VELMORA_DEVTOOLSTEST_H
#define VELMORA_DEVTOOLSTEST_H

// Shared pieces of the developer tools' tests on CEGUI's NullRenderer: a fresh
// folder that is the working folder while a test runs, the game sheet, and
// clicks and keys sent to widgets as CEGUI sends them.

#include "devtoolwindows.h"
#include "logcapture.h"
#include "tempfolder.h"
#include "widgetregistry.h"

#include "../windows/guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace devtoolstest
{
namespace fs = std::filesystem;

/// Whether a line "<prefix><message>" (such as "[E] can't read x") was logged.
inline bool logged(const LogCapture& log, const std::string& line)
{
    for (const std::string& logged : log.lines())
        if (logged == line)
            return true;
    return false;
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string text(CEGUI::Window* widget)
{
    return devtools::fromGuiText(widget->getText());
}

inline std::string text(const std::string& widget)
{
    return text(widgetregistry::get(widget));
}

inline void click(CEGUI::Window* button)
{
    CEGUI::WindowEventArgs args(button);
    button->fireEvent(CEGUI::PushButton::EventClicked, args);
}

inline void click(const std::string& button)
{
    click(widgetregistry::get(button));
}

/// A menu item chosen.
inline void choose(const std::string& item)
{
    CEGUI::WindowEventArgs args(widgetregistry::get(item));
    widgetregistry::get(item)->fireEvent(CEGUI::MenuItem::EventClicked, args);
}

/// A character typed into the focused widget.
inline void type(CEGUI::utf32 character)
{
    CEGUI::System::getSingleton().getDefaultGUIContext().injectChar(character);
}

/// The game sheet with the tools' window types registered, in a fresh folder as the
/// working folder; everything goes again afterwards.
class DevToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        devtools::registerWindowTypes();
        m_sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_sheet);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(m_sheet);
        m_workingFolder = fs::current_path();
        ASSERT_TRUE(m_folder.made());
        fs::current_path(m_folder.path());
    }

    void TearDown() override
    {
        fs::current_path(m_workingFolder);
        destroyAllWidgets();
        devtools::unregisterWindowTypes();
    }

    TempFolder m_folder;
    CEGUI::Window* m_sheet = nullptr;
    fs::path m_workingFolder;
};
} // namespace devtoolstest

#endif
