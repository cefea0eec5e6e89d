#ifndef VELMORA_DEVTOOLWINDOWS_H
#define VELMORA_DEVTOOLWINDOWS_H

#include <CEGUI/ForwardRefs.h>
#include <CEGUI/String.h>

#include <string>

class KeyChord;

/// The window types of the developer tools and what they share.
namespace devtools
{
/// The six tool window types, each registered under its class's name.
namespace DebugWindowTypeName
{
extern const char* const BENCHMARK_TAB;
extern const char* const DEBUG_CAMERA;
extern const char* const ICON_EDITOR_TAB;
extern const char* const GUI_DEBUG_TAB;
extern const char* const LUA_SCRIPT_TAB;
extern const char* const TEXT_FILE_EDIT_WINDOW;
} // namespace DebugWindowTypeName

/// Registers a CEGUI window factory for each tool window type; before the view exists.
void registerWindowTypes();
/// Removes the factories again.
void unregisterWindowTypes();

/// A tool whose widgets could not be made: logs why and drops what was made, so that
/// the tool stays empty rather than half built.
void dropBrokenContents(CEGUI::Window* tool, const CEGUI::Exception& failure);
/// Loads a layout, registers its widgets and lays its root over the whole parent.
CEGUI::Window* loadLayoutInto(CEGUI::Window* parent, const std::string& file);
/// Shows a hidden tool's frame (and activates it) or hides a shown one, when the chord
/// may toggle at this time (milliseconds); the chord then counts the toggle.
void toggleFrame(CEGUI::Window* frame, KeyChord& chord, unsigned long now);
/// A UTF-8 text as CEGUI's string, and back.
CEGUI::String toGuiText(const std::string& text);
std::string fromGuiText(const CEGUI::String& text);
} // namespace devtools

#endif
