/*
 * Builds and refreshes the chat overlay. The constructor creates a frameless, click-through static
 * text on the sheet. Each update call escapes the messages and hides the area while any of the
 * three flagged windows is open. Otherwise it resizes the area with textSize so that its bottom
 * edge stays at BOTTOM while it grows upward.
 */
#include "chatarea.h"

#include "document.h"
#include "guitext.h"
#include "markup.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>

namespace
{
const float LEFT = 0.07f;
const float BOTTOM = 0.82f;

/// The relative size of the text shown in the font: the widest line plus a
/// margin, one line more than the text has.
CEGUI::USize textSize(const CEGUI::Font* font, const std::string& text)
{
    // Pixel extents are divided by the display size because the result is a fraction of the
    // screen.
    const CEGUI::Sizef display = CEGUI::System::getSingleton().getRenderer()->getDisplaySize();
    float widest = 0.0f;
    // Starts at one so the height covers one line more than the text: two text lines with 20 px
    // spacing on an 800 px display give 3 × 20 / 800 = 0.075.
    int lines = 1;
    // Measured as written: the chat's texts are escaped, not coloured.
    for (const std::string& line : splitLines(text))
    {
        widest = std::max(
            widest, font == nullptr ? 0.0f : font->getTextExtent(reinterpret_cast<const CEGUI::utf8*>(line.c_str())));
        ++lines;
    }
    float lineSpacing = font == nullptr ? 0.0f : font->getLineSpacing();
    return CEGUI::USize(CEGUI::UDim(widest / display.d_width + 0.05f, 0),
                        CEGUI::UDim(lineSpacing * static_cast<float>(lines) / display.d_height, 0));
}
} // namespace

ChatArea::ChatArea(CEGUI::Window* sheet)
{
    m_widget = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticText", "ChatContent");
    sheet->addChild(m_widget);
    m_widget->setPosition(CEGUI::UVector2(CEGUI::UDim(LEFT, 0), CEGUI::UDim(0.63f, 0)));
    m_widget->setSize(CEGUI::USize(CEGUI::UDim(0.43f, 0), CEGUI::UDim(0.2f, 0)));
    m_widget->setProperty("FrameEnabled", "false");
    m_widget->setProperty("BackgroundColours", "tl:44000000 tr:44000000 bl:44000000 br:44000000");
    m_widget->setProperty("VertFormatting", "CentreAligned");
    m_widget->setProperty("HorzFormatting", "WordWrapLeftAligned");
    m_widget->setText("");
    m_widget->setAlwaysOnTop(true);
    m_widget->setMousePassThroughEnabled(true);
    m_widget->setID(0);
    widgetregistry::add(m_widget);
}

bool ChatArea::update(const std::string& messages, int shownWindows)
{
    CEGUI::String text(reinterpret_cast<const CEGUI::utf8*>(escapeMarkup(messages).c_str()));
    // Sets the text only when it differs, so an unchanged chat does not re-lay the widget out each
    // frame.
    if (m_widget->getText() != text)
        m_widget->setText(text);
    bool visible = !messages.empty() && (shownWindows & (SHOW_CHAR_INFO | SHOW_PARTY_INFO | SHOW_QUEST_INFO)) == 0;
    if (visible)
    {
        CEGUI::USize size = textSize(m_widget->getFont(), messages);
        const CEGUI::USize& current = m_widget->getSize();
        // Moves and resizes only on a real change; a height of 0.075 puts the top at 0.82 − 0.075
        // = 0.745.
        if (std::fabs(current.d_width.d_scale - size.d_width.d_scale) > 0.0001f ||
            std::fabs(current.d_height.d_scale - size.d_height.d_scale) > 0.0001f)
        {
            m_widget->setPosition(
                CEGUI::UVector2(CEGUI::UDim(LEFT, 0), CEGUI::UDim(BOTTOM - size.d_height.d_scale, 0)));
            m_widget->setSize(size);
        }
    }
    if (m_widget->isVisible() != visible)
        m_widget->setVisible(visible);
    return visible;
}
