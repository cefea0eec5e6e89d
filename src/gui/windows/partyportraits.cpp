/*
 * Creates a fixed column of MAX_SHOWN portrait and health-bar pairs on the game sheet once, then
 * fills them on each update from a list of members in order. Places left over are hidden. The
 * widgets are found again by name through the widget registry. The local helpers write to a widget
 * only when the new value differs, so a refresh with unchanged data sets nothing.
 */
#include "partyportraits.h"

#include "document.h"
#include "markup.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

namespace
{
CEGUI::UVector2 at(float x, float y)
{
    return CEGUI::UVector2(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0));
}

CEGUI::USize size(float w, float h)
{
    return CEGUI::USize(CEGUI::UDim(w, 0), CEGUI::UDim(h, 0));
}

void setText(CEGUI::Window* widget, const std::string& property, const std::string& value)
{
    // The std::string is read as UTF-8 when it becomes a CEGUI string.
    CEGUI::String text(reinterpret_cast<const CEGUI::utf8*>(value.c_str()));
    if (widget->getProperty(property) != text)
        widget->setProperty(property, text);
}

void setTooltip(CEGUI::Window* widget, const std::string& value)
{
    CEGUI::String text(reinterpret_cast<const CEGUI::utf8*>(value.c_str()));
    if (widget->getTooltipText() != text)
        widget->setTooltipText(text);
}

void setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget->isVisible() != visible)
        widget->setVisible(visible);
}

std::string imageName(int i)
{
    return "PartyMemberImage" + std::to_string(i);
}

std::string barName(int i)
{
    return "PartyMemberHealthBar" + std::to_string(i);
}
} // namespace

PartyPortraits::PartyPortraits(CEGUI::Window* sheet)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    for (int i = 0; i < MAX_SHOWN; ++i)
    {
        CEGUI::Window* image = manager.createWindow("TaharezLook/StaticImage", imageName(i));
        sheet->addChild(image);
        // Places are 0.1 apart: image i spans y from 0.01 + 0.1i to 0.08 + 0.1i, and its bar fills
        // the 0.02 below it, so place 6 ends at 0.70.
        image->setPosition(at(0.01f, 0.01f + 0.1f * static_cast<float>(i)));
        image->setSize(size(0.05f, 0.07f));
        image->setProperty("FrameEnabled", "true");
        image->setProperty("BackgroundEnabled", "true");
        // The ID starts as the place number; update replaces it with the member's id.
        image->setID(static_cast<CEGUI::uint>(i));
        image->setVisible(false);
        widgetregistry::add(image);

        auto* bar = static_cast<CEGUI::ProgressBar*>(manager.createWindow("TaharezLook/ProgressBar", barName(i)));
        sheet->addChild(bar);
        bar->setPosition(at(0.01f, 0.08f + 0.1f * static_cast<float>(i)));
        bar->setSize(size(0.05f, 0.02f));
        bar->setProgress(1.0f);
        bar->setVisible(false);
        widgetregistry::add(bar);
    }
}

void PartyPortraits::update(const std::vector<PartyMemberView>& members, int shownWindows)
{
    int shown = 0;
    // While any of these three windows is shown, no member is drawn and the loop below hides every
    // place.
    if ((shownWindows & (SHOW_CHAR_INFO | SHOW_PARTY_INFO | SHOW_QUEST_INFO)) == 0)
    {
        for (const PartyMemberView& member : members)
        {
            if (shown == MAX_SHOWN)
                break;
            CEGUI::Window* image = widgetregistry::get(imageName(shown));
            image->setID(static_cast<CEGUI::uint>(member.id));
            setVisible(image, true);
            // An image the GUI does not know leaves the portrait empty.
            std::string picture = CEGUI::ImageManager::getSingleton().isDefined(member.image) ? member.image : "";
            setText(image, "Image", picture);
            // Names come from peers: shown as they are.
            setTooltip(image, escapeMarkup(member.name));

            auto* bar = static_cast<CEGUI::ProgressBar*>(widgetregistry::get(barName(shown)));
            // A maxHealth of 0 shows an empty bar instead of dividing by zero. A health of 30 out
            // of 120 gives 0.25, and the tooltip reads "30/120" from values cut toward zero.
            float progress = member.maxHealth > 0.0f ? member.health / member.maxHealth : 0.0f;
            if (bar->getProgress() != progress)
                bar->setProgress(progress);
            setTooltip(bar, std::to_string(static_cast<int>(member.health)) + "/" +
                                std::to_string(static_cast<int>(member.maxHealth)));
            setVisible(bar, true);
            ++shown;
        }
    }
    // Hides the places after the last member drawn, or all of them when nothing was drawn.
    for (int i = shown; i < MAX_SHOWN; ++i)
    {
        setVisible(widgetregistry::get(imageName(i)), false);
        setVisible(widgetregistry::get(barName(i)), false);
    }
}
