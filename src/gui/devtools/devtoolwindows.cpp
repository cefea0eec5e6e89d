/*
 * Registers and removes the CEGUI window factories of the developer tools, and holds helpers the
 * tools share. These cover filling a tool with a layout, emptying a tool whose build failed,
 * toggling a tool's frame with a key chord, and converting text between std::string and
 * CEGUI::String. Tool constructors call loadLayoutInto inside a try block and pass any
 * CEGUI::Exception to dropBrokenContents.
 */
#include "devtoolwindows.h"

#include "benchmarktab.h"
#include "debugcameratab.h"
#include "guidebugtab.h"
#include "iconeditortab.h"
#include "keychord.h"
#include "logger.h"
#include "luascripttab.h"
#include "textfileeditwindow.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

namespace devtools
{
namespace DebugWindowTypeName
{
// The names the factories are looked up and removed by; GuiDebugTab, IconEditorTab and
// LuaScriptTab take their WidgetTypeName from here.
const char* const BENCHMARK_TAB = "BenchmarkTab";
const char* const DEBUG_CAMERA = "DebugCamera";
const char* const ICON_EDITOR_TAB = "IconEditorTab";
const char* const GUI_DEBUG_TAB = "GuiDebugTab";
const char* const LUA_SCRIPT_TAB = "LuaScriptTab";
const char* const TEXT_FILE_EDIT_WINDOW = "TextFileEditWindow";
} // namespace DebugWindowTypeName

void registerWindowTypes()
{
    CEGUI::WindowFactoryManager::addWindowType<DebugCameraTab>();
    CEGUI::WindowFactoryManager::addWindowType<GuiDebugTab>();
    CEGUI::WindowFactoryManager::addWindowType<IconEditorTab>();
    CEGUI::WindowFactoryManager::addWindowType<BenchmarkTab>();
    CEGUI::WindowFactoryManager::addWindowType<LuaScriptTab>();
    CEGUI::WindowFactoryManager::addWindowType<TextFileEditWindow>();
}

void unregisterWindowTypes()
{
    CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
    using namespace DebugWindowTypeName;
    // A name is removed only when its factory is present, so a second call, or a call after a
    // partial registration, removes just what is there.
    for (const char* type :
         {DEBUG_CAMERA, GUI_DEBUG_TAB, ICON_EDITOR_TAB, BENCHMARK_TAB, LUA_SCRIPT_TAB, TEXT_FILE_EDIT_WINDOW})
    {
        if (factories.isFactoryPresent(type))
            factories.removeFactory(type);
    }
}

void dropBrokenContents(CEGUI::Window* tool, const CEGUI::Exception& failure)
{
    LOG_ERROR("%s not built: %s", tool->getName().c_str(), failure.getMessage().c_str());
    // Each destroyed child leaves the tool, so index 0 is always the next one and the loop ends
    // once the tool is empty.
    while (tool->getChildCount() > 0)
        CEGUI::WindowManager::getSingleton().destroyWindow(tool->getChildAtIdx(0));
}

CEGUI::Window* loadLayoutInto(CEGUI::Window* parent, const std::string& file)
{
    // A layout that cannot be loaded raises CEGUI::Exception here, before anything is added to the
    // parent.
    CEGUI::Window* root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file);
    root->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    // UDim(1, 0) is all of the parent and no pixels, whatever size the layout file gave its root.
    root->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    parent->addChild(root);
    widgetregistry::add(root);
    return root;
}

void toggleFrame(CEGUI::Window* frame, KeyChord& chord, unsigned long now)
{
    // With the last toggle at 1000 ms, a call at 1500 does nothing, because mayToggle needs more
    // than 500 ms; a call at 1501 toggles.
    if (frame == nullptr || !chord.mayToggle(now))
        return;
    if (frame->isVisible())
        frame->hide();
    else
    {
        frame->show();
        frame->activate();
    }
    chord.setToggled(now);
}

CEGUI::String toGuiText(const std::string& text)
{
    // The bytes are read as UTF-8 with an explicit length, so the text is not cut at a zero byte.
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(text.c_str()), text.size());
}

std::string fromGuiText(const CEGUI::String& text)
{
    // c_str gives CEGUI's UTF-8 bytes, and the std::string stops at the first zero byte.
    return std::string(text.c_str());
}
} // namespace devtools
