/*
 * Shared helpers of the game windows: writers that touch a widget only when the value differs,
 * click handling, loading a layout together with registering its widgets, and lookups of menu
 * texts and images.
 */
#include "window.h"

#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "player.h"
#include "widgetregistry.h"

#include <CEGUI/ImageManager.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

void Window::setText(CEGUI::Window* widget, const std::string& text)
{
    // Converts once and compares with the current text, so an unchanged text causes no setText
    // call.
    CEGUI::String value = guiString(text);
    if (widget->getText() != value)
        widget->setText(value);
}

void Window::setTooltipText(CEGUI::Window* widget, const std::string& text)
{
    CEGUI::String value = guiString(text);
    if (widget->getTooltipText() != value)
        widget->setTooltipText(value);
}

void Window::setProperty(CEGUI::Window* widget, const std::string& name, const std::string& value)
{
    CEGUI::String property = guiString(name);
    CEGUI::String text = guiString(value);
    // The property's current string value is compared with the new one before setting it.
    if (widget->getProperty(property) != text)
        widget->setProperty(property, text);
}

void Window::setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget->isVisible() != visible)
        widget->setVisible(visible);
}

void Window::setAlpha(CEGUI::Window* widget, float alpha)
{
    if (widget->getAlpha() != alpha)
        widget->setAlpha(alpha);
}

void Window::consumeClicks(CEGUI::Window* widget)
{
    // Presses are consumed by returning true from consumeEvent.
    widget->subscribeEvent(CEGUI::Window::EventMouseButtonDown, CEGUI::Event::Subscriber(&Window::consumeEvent, this));
    noMultiClick(widget);
}

void Window::noMultiClick(CEGUI::Window* widget)
{
    widget->setWantsMultiClickEvents(false);
}

CEGUI::Window* Window::loadLayout(const std::string& file)
{
    CEGUI::Window* root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file);
    // Registered at once, so widgetregistry::get finds every named widget of the layout.
    widgetregistry::add(root);
    return root;
}

Player* Window::getPlayer() const
{
    return m_document->getLocalPlayer();
}

std::string Window::menuText(const std::string& text)
{
    // An empty text comes back as it is and is never looked up in the catalogue.
    return text.empty() ? text : Gettext::translate(text, "menu");
}

std::string Window::knownImage(const std::string& image)
{
    // An empty name or one the ImageManager does not define gives "", which the callers set
    // instead of the unknown image.
    return !image.empty() && CEGUI::ImageManager::getSingleton().isDefined(image) ? image : "";
}
