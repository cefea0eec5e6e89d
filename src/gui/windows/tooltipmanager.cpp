#include "tooltipmanager.h"

#include "guitext.h"
#include "logger.h"
#include "tooltip.h"
#include "widgetregistry.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

namespace
{
TooltipManager* instance = nullptr;

/// Marks a hovered widget whose leaving already fades the tooltips.
const char* const FADE_ON_LEAVE = "VelmoraTooltipFadeOnLeave";
} // namespace

TooltipManager::TooltipManager()
{
    instance = this;
    m_windowManager = CEGUI::WindowManager::getSingletonPtr();
    m_system = CEGUI::System::getSingletonPtr();
    if (m_windowManager == nullptr || m_system == nullptr)
    {
        LOG_ERROR("Tooltip manager without a GUI: no tooltips will be shown");
        return;
    }
    m_defaultFont = m_system->getDefaultGUIContext().getDefaultFont();
}

TooltipManager::~TooltipManager()
{
    m_tooltips.clear();
    if (instance == this)
        instance = nullptr;
}

TooltipManager* TooltipManager::getSingletonPtr()
{
    return instance;
}

Tooltip* TooltipManager::makeTooltip(CEGUI::Window* parent)
{
    return new Tooltip(parent, "Tooltip__" + std::to_string(m_counter), m_fadeInTime, m_fadeOutTime, m_displayTime,
                       MAX_ALPHA);
}

Tooltip* TooltipManager::createTooltip(CEGUI::Window* hovered, const std::vector<std::string>& lines,
                                       const CEGUI::Font* font, int placement)
{
    if (m_system == nullptr)
        return nullptr;
    CEGUI::Window* parent = widgetregistry::find("GameScreen");
    if (parent == nullptr)
    {
        LOG_ERROR("No game screen for a tooltip");
        return nullptr;
    }
    std::string text;
    const CEGUI::UVector2 size = getTooltipSizeFromLines(lines, font != nullptr ? font : m_defaultFont, text);

    // Attaching needs the group's head; without one the tooltip starts a group.
    if (placement != NEW_GROUP && m_head == nullptr)
        placement = NEW_GROUP;

    std::unique_ptr<Tooltip> tooltip(makeTooltip(parent));
    ++m_counter;
    try
    {
        if (placement == NEW_GROUP)
        {
            const CEGUI::Sizef display = m_system->getRenderer()->getDisplaySize();
            const float mouseY = m_system->getDefaultGUIContext().getMouseCursor().getPosition().d_y;
            // Away from the mouse: at the top left while it is in the lower half,
            // else ending 110 pixels above the bottom.
            float y = 20;
            if (mouseY < display.d_height / 2)
                y = display.d_height - 110 - display.d_height * size.d_y.d_scale;
            const CEGUI::UVector2 position(CEGUI::UDim(0, 20), CEGUI::UDim(0, y));
            fadeOutAll();
            tooltip->create(text, position, size);
            m_head = tooltip.get();
            if (hovered != nullptr && !hovered->isUserStringDefined(FADE_ON_LEAVE))
            {
                // One connection per widget, for its whole life: its leaving fades whatever is shown then.
                hovered->setUserString(FADE_ON_LEAVE, "1");
                hovered->subscribeEvent(CEGUI::Window::EventMouseLeavesArea,
                                        CEGUI::Event::Subscriber(&TooltipManager::onHoveredLeft));
            }
        }
        else
        {
            Tooltip* last = m_head;
            while (last->getNext() != nullptr)
                last = last->getNext();
            CEGUI::UVector2 position(CEGUI::UDim(0, 20), CEGUI::UDim(0, 20));
            if (CEGUI::Window* lastWidget = last->getWidget())
            {
                position = lastWidget->getPosition();
                position.d_x += lastWidget->getWidth();
            }
            tooltip->create(text, position, size);
            last->setNext(tooltip.get());
        }
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
        return nullptr;
    }
    Tooltip* result = tooltip.get();
    m_tooltips[result->getName()] = std::move(tooltip);
    return result;
}

Tooltip* TooltipManager::createTooltip(CEGUI::Window* hovered, const std::string& text, const CEGUI::Font* font,
                                       int placement)
{
    return createTooltip(hovered, splitLines(text), font, placement);
}

void TooltipManager::fadeOutAll()
{
    for (auto& [name, tooltip] : m_tooltips)
    {
        if (!tooltip->isFinished())
            tooltip->fadeOut();
    }
}

void TooltipManager::update(float ms)
{
    for (auto it = m_tooltips.begin(); it != m_tooltips.end();)
    {
        Tooltip* tooltip = it->second.get();
        if (!tooltip->isFinished())
        {
            tooltip->update(ms);
            ++it;
            continue;
        }
        if (m_head == tooltip)
            m_head = nullptr;
        for (auto& [name, other] : m_tooltips)
        {
            if (other->getNext() == tooltip)
                other->setNext(nullptr);
        }
        it = m_tooltips.erase(it);
    }
}

Tooltip* TooltipManager::getTooltip(const std::string& name) const
{
    auto it = m_tooltips.find(name);
    return it == m_tooltips.end() ? nullptr : it->second.get();
}

bool TooltipManager::onHoveredLeft(const CEGUI::EventArgs&)
{
    if (instance != nullptr)
        instance->fadeOutAll();
    return true;
}
