/*
 * Runs one tooltip through its phases: fading in, displaying, fading out, finished. Each update
 * call advances exactly one phase by the elapsed milliseconds, moving the alpha by a
 * per-millisecond step that the constructor derives from the maximum alpha and the phase length.
 * The widget exists from create until the fade-out ends or the object is destroyed.
 */
#include "tooltip.h"

#include "widgetregistry.h"

#include <CEGUI/BasicRenderedStringParser.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

namespace
{
/// Reads the tooltip texts: untagged text is black, colour tags show as they are.
CEGUI::RenderedStringParser* blackTextParser()
{
    // One parser, made on first use, serves every tooltip; the widgets keep a pointer to it, and
    // as a static it outlives them.
    static CEGUI::BasicRenderedStringParser parser("", CEGUI::ColourRect(CEGUI::Colour(0, 0, 0)));
    return &parser;
}
} // namespace

Tooltip::Tooltip(CEGUI::Window* parent, std::string name, float fadeInTime, float fadeOutTime, float displayTime,
                 float maxAlpha)
    : m_fadeInTime(fadeInTime), m_displayTime(displayTime), m_fadeOutTime(fadeOutTime), m_parent(parent),
      m_name(std::move(name)), m_maxAlpha(maxAlpha)
{
    // Example: a maximum alpha of 0.8 and a 400 ms fade-in give a step of 0.002 per millisecond,
    // so after 100 ms the alpha is 0.2. A zero time leaves the step at 0, and that phase ends on
    // the first update with a positive time.
    if (m_maxAlpha == 0 && m_parent != nullptr)
        m_maxAlpha = m_parent->getAlpha();
    if (m_fadeInTime > 0)
        m_fadeInStep = m_maxAlpha / m_fadeInTime;
    if (m_fadeOutTime > 0)
        m_fadeOutStep = m_maxAlpha / m_fadeOutTime;
}

Tooltip::~Tooltip()
{
    destroyWidget();
}

void Tooltip::create(const std::string& text, const CEGUI::UVector2& position, const CEGUI::UVector2& size)
{
    m_widget = CEGUI::WindowManager::getSingleton().createWindow("VelmoraTooltip", m_name);
    widgetregistry::add(m_widget);
    m_widget->setCustomRenderedStringParser(blackTextParser());
    m_widget->setText(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
    m_widget->setPosition(position);
    m_widget->setSize(CEGUI::USize(size.d_x, size.d_y));
    // Starts invisible; update raises the alpha from here.
    m_widget->setAlpha(0);
    // Over every window, and never in the mouse's way: a tooltip under the
    // mouse would make the hovered widget lose it and fade the tooltip.
    m_widget->setAlwaysOnTop(true);
    m_widget->setMousePassThroughEnabled(true);
    if (m_parent != nullptr)
        m_parent->addChild(m_widget);
}

void Tooltip::update(float ms)
{
    // Only one branch runs per call, so time left over when a phase ends is not carried into the
    // next phase.
    if (m_fadingIn)
    {
        m_fadeInElapsed += ms;
        if (m_widget != nullptr)
            m_widget->setAlpha(m_widget->getAlpha() + ms * m_fadeInStep);
        if (m_fadeInElapsed > m_fadeInTime)
        {
            m_fadingIn = false;
            m_displaying = true;
        }
    }
    else if (m_displaying && m_displayTime != 0)
    {
        m_displayElapsed += ms;
        if (m_displayElapsed > m_displayTime)
        {
            m_displaying = false;
            m_fadingOut = true;
        }
    }
    else if (m_fadingOut)
    {
        m_fadeOutElapsed += ms;
        if (m_widget != nullptr)
            m_widget->setAlpha(m_widget->getAlpha() - ms * m_fadeOutStep);
        if (m_fadeOutElapsed > m_fadeOutTime)
        {
            m_fadingOut = false;
            m_finished = true;
            // The object stays, marked finished, for its owner to remove.
            destroyWidget();
        }
    }
}

void Tooltip::fadeOut()
{
    m_fadingIn = false;
    m_displaying = false;
    m_fadingOut = true;
}

void Tooltip::destroyWidget()
{
    // m_widget is always null afterwards, so a second call, such as the destructor's after the
    // fade-out, does nothing.
    if (m_widget == nullptr)
        return;
    CEGUI::WindowManager* manager = CEGUI::WindowManager::getSingletonPtr();
    // The GUI may have destroyed every widget already (a new game screen, the end of the program).
    if (manager != nullptr && manager->isAlive(m_widget))
    {
        if (CEGUI::Window* parent = m_widget->getParent())
            parent->removeChild(m_widget);
        manager->destroyWindow(m_widget);
    }
    m_widget = nullptr;
}
