#include "window.h"

#include "widgetregistry.h"

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

void Window::setText(CEGUI::Window* widget, const std::string& text)
{
    CEGUI::String value(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
    if (widget->getText() != value)
        widget->setText(value);
}

CEGUI::Window* Window::loadLayout(const std::string& file)
{
    CEGUI::Window* root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file);
    widgetregistry::add(root);
    return root;
}
