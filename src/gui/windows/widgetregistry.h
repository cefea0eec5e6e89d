#ifndef VELMORA_WIDGETREGISTRY_H
#define VELMORA_WIDGETREGISTRY_H

#include <CEGUI/ForwardRefs.h>

#include <string>

/// Finds GUI widgets by name anywhere in the GUI.
///
/// CEGUI 0.8 names a widget only within its parent, while the windows find
/// their widgets by one name each. The rule for all GUI code:
/// - every widget that code looks up has a name unique in the whole GUI
///   (widgets made in numbers get a fixed prefix and their index);
/// - whoever creates a widget tree or loads a layout registers it once with
///   add (the root and every descendant with a name), attached or not;
/// - get finds a registered widget wherever it hangs and raises CEGUI's
///   UnknownObjectException for an unknown name, find returns null;
/// - a widget leaves the registry when CEGUI destroys it; adding a second
///   widget of a registered name raises CEGUI's AlreadyExistsException.
namespace widgetregistry
{
/// Registers the widget and its named descendants.
void add(CEGUI::Window* root);
CEGUI::Window* get(const std::string& name);
CEGUI::Window* find(const std::string& name);
/// Forgets every widget (the GUI is going away).
void clear();
} // namespace widgetregistry

#endif
