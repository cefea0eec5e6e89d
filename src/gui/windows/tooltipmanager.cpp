/*
 * Creates, places and ages the game's tooltips. The one live manager is kept in a file-level
 * pointer for getSingletonPtr and for the static leave handler. Tooltips are owned in m_tooltips
 * by their unique names and chained through their next pointers from m_head into a group, laid out
 * in a row beside the mouse pointer; starting a new group fades out every earlier tooltip. update
 * advances each tooltip and erases the finished ones, unlinking them first so no group pointer is
 * left to them.
 */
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

#include <algorithm>
#include <cmath>

namespace
{
TooltipManager* instance = nullptr;

/// Marks a hovered widget whose leaving already fades the tooltips.
const char* const FADE_ON_LEAVE = "VelmoraTooltipFadeOnLeave";
} // namespace

TooltipManager::TooltipManager()
{
    // Registered even without a GUI; createTooltip then returns null because m_system is null.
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
    // The tooltips are destroyed first, each removing its widget if still alive; the file pointer
    // is cleared only if it still points here.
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
    // Names come from the counter, which createTooltip raises after each call, giving Tooltip__0,
    // Tooltip__1 and so on, so no two tooltips share a map key; the counter also rises for
    // tooltips whose creation fails.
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
    // The tooltip shows its text in the font it was measured with.
    const CEGUI::Font* shownFont = font != nullptr ? font : m_defaultFont;
    std::string text;
    const CEGUI::UVector2 size = getTooltipSizeFromLines(lines, shownFont, text);

    // Attaching needs the group's head; without one the tooltip starts a group.
    if (placement != NEW_GROUP && m_head == nullptr)
        placement = NEW_GROUP;

    std::unique_ptr<Tooltip> tooltip(makeTooltip(parent));
    ++m_counter;
    try
    {
        if (placement == NEW_GROUP)
        {
            // Earlier tooltips fade before the new one joins m_tooltips, so the new one is not
            // faded itself. The pointer position is taken once per group, and tooltips attached
            // later are placed from that same point.
            fadeOutAll();
            tooltip->create(text, CEGUI::UVector2(), size);
            m_head = tooltip.get();
            m_pointer = m_system->getDefaultGUIContext().getMouseCursor().getPosition();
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
            // Walks to the last tooltip of the chain and appends there, so the new tooltip shows
            // to the right of the others.
            Tooltip* last = m_head;
            while (last->getNext() != nullptr)
                last = last->getNext();
            tooltip->create(text, CEGUI::UVector2(), size);
            last->setNext(tooltip.get());
        }
        if (shownFont != nullptr)
            tooltip->getWidget()->setFont(shownFont);
        // Every attach places the whole group again, since the row's total width changes where it
        // fits.
        placeGroup();
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
        return nullptr;
    }
    Tooltip* result = tooltip.get();
    // The map takes ownership; the returned pointer stays valid until update erases the finished
    // tooltip.
    m_tooltips[result->getName()] = std::move(tooltip);
    return result;
}

// Example: pointer at (700, 500) on an 800x600 display, sizes 200x50 and 150x80; the row is 350
// wide and 80 high. On x, 700 + POINTER_CLEARANCE + 350 passes 800, so the row ends POINTER_GAP
// left of the pointer, starting at 350 - POINTER_GAP, and the second tooltip starts 200 further
// right. On y both share one top, found the same way from height 80.
std::vector<CEGUI::Vector2f> TooltipManager::placeBesidePointer(const CEGUI::Vector2f& pointer,
                                                                const CEGUI::Sizef& display,
                                                                const std::vector<CEGUI::Sizef>& sizes)
{
    float width = 0;
    float height = 0;
    for (const CEGUI::Sizef& size : sizes)
    {
        width += size.d_width;
        height = std::max(height, size.d_height);
    }
    // Right of and below the pointer, clear of the arrow; left of or above it where the
    // screen ends; pushed inside the screen where neither side has room.
    auto place = [](float at, float length, float screen)
    {
        float start = at + POINTER_CLEARANCE;
        if (start + length > screen)
            start = at - POINTER_GAP - length >= 0 ? at - POINTER_GAP - length : screen - length;
        return std::floor(std::max(0.0f, start));
    };
    float x = place(pointer.d_x, width, display.d_width);
    const float y = place(pointer.d_y, height, display.d_height);
    std::vector<CEGUI::Vector2f> positions;
    for (const CEGUI::Sizef& size : sizes)
    {
        positions.emplace_back(x, y);
        x += size.d_width;
    }
    return positions;
}

void TooltipManager::placeGroup()
{
    std::vector<CEGUI::Window*> widgets;
    std::vector<CEGUI::Sizef> sizes;
    // Tooltips whose widget is already gone are skipped, so positions[i] belongs to widgets[i].
    for (Tooltip* tooltip = m_head; tooltip != nullptr; tooltip = tooltip->getNext())
    {
        if (CEGUI::Window* widget = tooltip->getWidget())
        {
            widgets.push_back(widget);
            sizes.push_back(widget->getPixelSize());
        }
    }
    const std::vector<CEGUI::Vector2f> positions =
        placeBesidePointer(m_pointer, m_system->getRenderer()->getDisplaySize(), sizes);
    for (size_t i = 0; i < widgets.size(); ++i)
        widgets[i]->setPosition(CEGUI::UVector2(CEGUI::UDim(0, positions[i].d_x), CEGUI::UDim(0, positions[i].d_y)));
}

Tooltip* TooltipManager::createTooltip(CEGUI::Window* hovered, const std::string& text, const CEGUI::Font* font,
                                       int placement)
{
    // The text is split into lines and then measured like any other.
    return createTooltip(hovered, splitLines(text), font, placement);
}

void TooltipManager::fadeOutAll()
{
    for (auto& [name, tooltip] : m_tooltips)
    {
        // Finished tooltips are left as they are.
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
        // A finished tooltip is unlinked as head and as any tooltip's next before it is erased, so
        // no chain keeps a pointer to it. With the head gone, the next tooltip created starts a
        // new group.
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

// Null for a name not held, including one already erased as finished.
Tooltip* TooltipManager::getTooltip(const std::string& name) const
{
    auto it = m_tooltips.find(name);
    return it == m_tooltips.end() ? nullptr : it->second.get();
}

bool TooltipManager::onHoveredLeft(const CEGUI::EventArgs&)
{
    // Static, so it reaches the manager through the file pointer and does nothing when there is
    // none; returning true marks the event handled.
    if (instance != nullptr)
        instance->fadeOutAll();
    return true;
}
