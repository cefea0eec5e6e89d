#ifndef VELMORA_DRIVENGAME_H
#define VELMORA_DRIVENGAME_H

#include "gamefixture.h"

#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreColourValue.h>

#include <set>
#include <string>
#include <utility>

/// The developer tools driven as a developer drives them: clicks on widgets and rows of
/// combo boxes, typed text, colours counted in screenshots.
class DrivenGameTest : public GameTest
{
protected:
    /// The time the developer tools' chords read in these tests, so that their half
    /// second does not depend on the machine's pace. It only goes forward, across the
    /// tests: the tools keep their last toggle times.
    static unsigned long toolClock() { return s_now; }

    /// Lets more than the chords' half second pass.
    static void passTime() { s_now += 1000; }

    /// The tool hidden again, if it shows, and back on its own clock.
    template <typename Tool> static void releaseTool(Tool* tool, void (Tool::*toggle)())
    {
        if (tool != nullptr)
        {
            if (tool->isVisible())
            {
                passTime();
                (tool->*toggle)();
            }
            tool->setClock(nullptr);
        }
        frames(2);
    }

    /// The keys held down for a few frames, then released.
    static void hold(const std::string& keys)
    {
        passTime();
        xdotool("keydown " + keys);
        frames(3);
        xdotool("keyup " + keys);
        frames(2);
    }

    static std::string text(const std::string& widget) { return widgetregistry::get(widget)->getText().c_str(); }

    /// Distinct colours (in steps of 1/8) among the pixels of the rectangle.
    static size_t colours(const Ogre::Image& image, const CEGUI::Rectf& area)
    {
        std::set<int> seen;
        for (size_t y = size_t(area.top()); y < size_t(area.bottom()) && y < image.getHeight(); y += 3)
            for (size_t x = size_t(area.left()); x < size_t(area.right()) && x < image.getWidth(); x += 3)
            {
                const Ogre::ColourValue c = image.getColourAt(x, y, 0);
                seen.insert(int(c.r * 8) * 100 + int(c.g * 8) * 10 + int(c.b * 8));
            }
        return seen.size();
    }

    static void mouseTo(int x, int y)
    {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        frames(2);
    }

    static void clickOn(const CEGUI::Window* widget)
    {
        auto [x, y] = centreOf(widget);
        mouseTo(x, y);
        xdotool("click 1");
        frames(2);
    }

    static void clickOn(const std::string& widget) { clickOn(widgetregistry::get(widget)); }

    /// Opens the combo box's list with a click and clicks the row, scrolled into view.
    static void chooseInComboBox(CEGUI::Combobox* box, size_t index)
    {
        clickOn(box->getEditbox());
        ASSERT_TRUE(box->isDropDownListVisible());
        CEGUI::ComboDropList* list = box->getDropList();
        list->ensureItemIsVisible(index);
        frames(1);
        const CEGUI::Rectf rows = list->getListRenderArea();
        const CEGUI::Vector2f origin = list->getUnclippedOuterRect().get().getPosition();
        float y = origin.d_y + rows.top() - list->getVertScrollbar()->getScrollPosition();
        for (size_t i = 0; i < index; ++i)
            y += list->getListboxItemFromIndex(i)->getPixelSize().d_height;
        y += list->getListboxItemFromIndex(index)->getPixelSize().d_height / 2;
        mouseTo(int(origin.d_x + rows.left() + rows.getWidth() / 2), int(y));
        xdotool("click 1");
        frames(2);
    }

    /// Chooses the row of that text.
    static void chooseInComboBox(const std::string& combobox, const std::string& row)
    {
        auto* box = static_cast<CEGUI::Combobox*>(widgetregistry::get(combobox));
        const CEGUI::ListboxItem* item = box->findItemWithText(row.c_str(), nullptr);
        ASSERT_NE(item, nullptr) << row;
        chooseInComboBox(box, box->getItemIndex(item));
    }

    static void typeText(const std::string& typed) { xdotool("type -- '" + typed + "'"); }

private:
    static inline unsigned long s_now = 1000000;
};

#endif
