#include "widgetregistry.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/Window.h>

#include <map>

namespace widgetregistry
{
namespace
{
std::map<std::string, CEGUI::Window*>& widgets()
{
    static std::map<std::string, CEGUI::Window*> map;
    return map;
}

bool onDestroyed(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    auto it = widgets().find(window->getName().c_str());
    if (it != widgets().end() && it->second == window)
        widgets().erase(it);
    return false;
}
} // namespace

void add(CEGUI::Window* root)
{
    if (root == nullptr)
        return;
    std::string name = root->getName().c_str();
    // CEGUI's own parts of a widget (title bars, scroll buttons, the pane of a tab control or a
    // scrollable pane) carry automatic names; the widgets put into them have names of their own.
    if (!root->isAutoWindow() && !name.empty())
    {
        auto [it, inserted] = widgets().emplace(name, root);
        if (inserted)
            root->subscribeEvent(CEGUI::Window::EventDestructionStarted, CEGUI::Event::Subscriber(&onDestroyed));
        else if (it->second != root)
            CEGUI_THROW(CEGUI::AlreadyExistsException("a widget named '" + root->getName() + "' exists already"));
    }
    for (size_t i = 0; i < root->getChildCount(); ++i)
        add(root->getChildAtIdx(i));
}

CEGUI::Window* find(const std::string& name)
{
    auto it = widgets().find(name);
    return it == widgets().end() ? nullptr : it->second;
}

CEGUI::Window* get(const std::string& name)
{
    CEGUI::Window* window = find(name);
    if (window == nullptr)
        CEGUI_THROW(CEGUI::UnknownObjectException("no widget named '" + CEGUI::String(name.c_str()) + "'"));
    return window;
}

void clear()
{
    widgets().clear();
}
} // namespace widgetregistry
