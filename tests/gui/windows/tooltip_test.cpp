#include "guienvironment.h"
#include "guitext.h"
#include "tooltip.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
/// The game screen with a slot to hover and a manager with the application's times.
class Tooltips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        sheet = manager.createWindow("DefaultWindow", "GameScreen");
        slot = manager.createWindow("TaharezLook/StaticImage", "TestSlot");
        other = manager.createWindow("TaharezLook/StaticImage", "OtherSlot");
        sheet->addChild(slot);
        sheet->addChild(other);
        widgetregistry::add(sheet);
        context().setRootWindow(sheet);
        tooltips = std::make_unique<TooltipManager>();
        tooltips->setFadeInTime(200);
        tooltips->setFadeOutTime(200);
        tooltips->setDisplayTime(0);
        moveMouse(500, 600);
    }

    void TearDown() override
    {
        tooltips.reset();
        moveMouse(0, 0);
        destroyAllWidgets();
    }

    static CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }
    static const CEGUI::Font* font() { return &CEGUI::FontManager::getSingleton().get(TEST_FONT); }
    static void moveMouse(float x, float y) { context().injectMousePosition(x, y); }

    Tooltip* create(const std::string& text, int placement = TooltipManager::NEW_GROUP,
                    CEGUI::Window* hovered = nullptr)
    {
        return tooltips->createTooltip(hovered == nullptr ? slot : hovered, text, font(), placement);
    }

    void advance(float ms, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            tooltips->update(ms);
    }

    static CEGUI::Vector2f pixels(const CEGUI::UVector2& position)
    {
        return CEGUI::Vector2f(position.d_x.d_scale * TEST_DISPLAY_WIDTH + position.d_x.d_offset,
                               position.d_y.d_scale * TEST_DISPLAY_HEIGHT + position.d_y.d_offset);
    }

    CEGUI::Window* sheet = nullptr;
    CEGUI::Window* slot = nullptr;
    CEGUI::Window* other = nullptr;
    std::unique_ptr<TooltipManager> tooltips;
};
} // namespace

TEST_F(Tooltips, FadeInStayUntilTheMouseLeavesThenFadeOutAndGo)
{
    EXPECT_EQ(TooltipManager::getSingletonPtr(), tooltips.get());
    Tooltip* tooltip = create("Sword\nDamage 5-8");
    ASSERT_NE(tooltip, nullptr);
    CEGUI::Window* widget = tooltip->getWidget();
    EXPECT_EQ(widget->getType(), "VelmoraTooltip");
    EXPECT_EQ(widget->getParent(), sheet);
    EXPECT_EQ(widget->getText(), "Sword\nDamage 5-8\n");
    EXPECT_EQ(widget->getAlpha(), 0);
    EXPECT_EQ(widgetregistry::find("Tooltip__0"), widget);

    advance(20, 10);
    EXPECT_NEAR(widget->getAlpha(), TooltipManager::MAX_ALPHA, 0.001f);
    EXPECT_TRUE(tooltip->isFadingIn()); // 200 ms are not more than the fade-in time
    advance(20, 1);
    EXPECT_TRUE(tooltip->isDisplaying());
    const float shown = widget->getAlpha();
    advance(1000, 60); // a display time of 0 shows it for good
    EXPECT_TRUE(tooltip->isDisplaying());
    EXPECT_EQ(widget->getAlpha(), shown);

    CEGUI::WindowEventArgs left(slot);
    slot->fireEvent(CEGUI::Window::EventMouseLeavesArea, left);
    EXPECT_TRUE(tooltip->isFadingOut());
    advance(20, 10);
    EXPECT_FALSE(tooltip->isFinished());
    EXPECT_LT(widget->getAlpha(), shown - TooltipManager::MAX_ALPHA + 0.001f);
    advance(20, 1);
    EXPECT_EQ(widgetregistry::find("Tooltip__0"), nullptr);
    EXPECT_EQ(sheet->getChildCount(), 2u);
    EXPECT_EQ(tooltips->getTooltipCount(), 1u);
    advance(20, 1);
    EXPECT_EQ(tooltips->getTooltipCount(), 0u);
}

TEST_F(Tooltips, TheTooltipStandsBesideThePointerInsideTheScreen)
{
    const CEGUI::UVector2 size = getTooltipSize("Shield", font());
    const float width = size.d_x.d_scale * TEST_DISPLAY_WIDTH;
    const float height = size.d_y.d_scale * TEST_DISPLAY_HEIGHT;
    const float clear = TooltipManager::POINTER_CLEARANCE;
    const float gap = TooltipManager::POINTER_GAP;
    struct Case
    {
        float x, y;
        float left, top;
    };
    const Case cases[] = {
        // Room right and below: right of and below the arrow.
        {500, 300, 500 + clear, 300 + clear},
        // At the right and the bottom edge: left of and above the pointer.
        {1010, 760, 1010 - gap - width, 760 - gap - height},
        // The top left corner.
        {0, 0, clear, clear},
    };
    for (const Case& c : cases)
    {
        moveMouse(c.x, c.y);
        Tooltip* tooltip = create("Shield");
        const CEGUI::Rectf area = tooltip->getWidget()->getUnclippedOuterRect().get();
        EXPECT_NEAR(area.left(), c.left, 1.0f) << c.x << "," << c.y;
        EXPECT_NEAR(area.top(), c.top, 1.0f) << c.x << "," << c.y;
        EXPECT_EQ(tooltip->getWidget()->getSize(), CEGUI::USize(size.d_x, size.d_y));
    }
}

TEST(TooltipPlacement, AGroupStandsSideBySideAndInsideTheScreen)
{
    const CEGUI::Sizef display(800, 600);
    const CEGUI::Sizef small(100, 50);
    const CEGUI::Sizef tall(120, 200);
    const float clear = TooltipManager::POINTER_CLEARANCE;
    const float gap = TooltipManager::POINTER_GAP;
    struct Case
    {
        CEGUI::Vector2f pointer;
        std::vector<CEGUI::Sizef> sizes;
        std::vector<CEGUI::Vector2f> expected;
    };
    const Case cases[] = {
        // Right of and below the pointer, each beside the one before, tops aligned.
        {{100, 100}, {small, tall}, {{100 + clear, 100 + clear}, {200 + clear, 100 + clear}}},
        // The group is too wide right of the pointer: it ends left of it.
        {{700, 100}, {small, tall}, {{700 - gap - 220, 100 + clear}, {700 - gap - 120, 100 + clear}}},
        // Too tall below: the tallest ends above the pointer.
        {{100, 500}, {small, tall}, {{100 + clear, 500 - gap - 200}, {200 + clear, 500 - gap - 200}}},
        // No room on either side: pushed inside the screen.
        {{400, 300}, {CEGUI::Sizef(700, 500)}, {{100, 100}}},
        // Larger than the screen: from its top left corner.
        {{400, 300}, {CEGUI::Sizef(900, 700)}, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<CEGUI::Vector2f> positions = TooltipManager::placeBesidePointer(c.pointer, display, c.sizes);
        ASSERT_EQ(positions.size(), c.expected.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            EXPECT_EQ(positions[i], c.expected[i]) << c.pointer.d_x << "," << c.pointer.d_y << " #" << i;
            EXPECT_GE(positions[i].d_x, 0);
            EXPECT_GE(positions[i].d_y, 0);
        }
    }
}

TEST_F(Tooltips, AnItemDescriptionShowsEveryLineWithinItsFrame)
{
    // Item descriptions end each line with a line feed, and damage comes as lines of its own.
    const std::vector<std::string> lines = {"[colour='FF0000FF']Hovered:\n[colour='FF000000']",
                                            "Short sword\n",
                                            "Value: 30\n",
                                            "Selling Value: 15\n",
                                            "Range: 1\n",
                                            "Damage:\n",
                                            "5-8 physical damage\n",
                                            "Attack: 10"};
    moveMouse(900, 700);
    Tooltip* tooltip = tooltips->createTooltip(slot, lines, font(), TooltipManager::NEW_GROUP);
    ASSERT_NE(tooltip, nullptr);
    CEGUI::Window* widget = tooltip->getWidget();
    EXPECT_EQ(widget->getText(), "[colour='FF0000FF']Hovered:\n[colour='FF000000']Short sword\nValue: 30\n"
                                 "Selling Value: 15\nRange: 1\nDamage:\n5-8 physical damage\nAttack: 10\n");

    // What the GUI draws of the text fits the look's text area, 8 pixels in from the
    // sides and 6 from the top and bottom: nothing is cut off or wrapped.
    const CEGUI::Sizef outer = widget->getPixelSize();
    const CEGUI::RenderedString& shown = widget->getRenderedString();
    EXPECT_EQ(shown.getLineCount(), 9u); // the last one empty
    EXPECT_LE(shown.getVerticalExtent(widget), outer.d_height - 12);
    EXPECT_LE(shown.getHorizontalExtent(widget), outer.d_width - 16);
    const CEGUI::Rectf area = widget->getUnclippedOuterRect().get();
    EXPECT_GE(area.left(), 0);
    EXPECT_GE(area.top(), 0);
    EXPECT_LE(area.right(), TEST_DISPLAY_WIDTH);
    EXPECT_LE(area.bottom(), TEST_DISPLAY_HEIGHT);
}

TEST_F(Tooltips, AttachedTooltipsStandSideBySideAndANewGroupFadesEveryOther)
{
    Tooltip* head = create("Hovered:\nLong sword of the north");
    Tooltip* second = create("Equipped:\nDagger", TooltipManager::ATTACH);
    Tooltip* third = create("Equipped:\nShort sword", TooltipManager::ATTACH);
    EXPECT_EQ(second->getName(), "Tooltip__1");
    EXPECT_EQ(third->getName(), "Tooltip__2");
    EXPECT_EQ(head->getNext(), second);
    EXPECT_EQ(second->getNext(), third);
    EXPECT_FALSE(head->isFadingOut()); // attaching fades nothing

    const CEGUI::Rectf first = head->getWidget()->getUnclippedOuterRect().get();
    const CEGUI::Rectf middle = second->getWidget()->getUnclippedOuterRect().get();
    const CEGUI::Rectf last = third->getWidget()->getUnclippedOuterRect().get();
    EXPECT_NEAR(middle.left(), first.right(), 0.5f);
    EXPECT_NEAR(last.left(), middle.right(), 0.5f);
    EXPECT_EQ(middle.top(), first.top());
    EXPECT_EQ(last.top(), first.top());

    Tooltip* fresh = create("Potion", TooltipManager::NEW_GROUP, other);
    for (Tooltip* old : {head, second, third})
        EXPECT_TRUE(old->isFadingOut());
    EXPECT_TRUE(fresh->isFadingIn());
    EXPECT_EQ(fresh->getName(), "Tooltip__3");

    // Leaving a widget fades the attached tooltips too.
    advance(300);
    Tooltip* attached = create("Equipped:\nNothing", TooltipManager::ATTACH);
    EXPECT_EQ(fresh->getNext(), attached);
    CEGUI::WindowEventArgs left(other);
    other->fireEvent(CEGUI::Window::EventMouseLeavesArea, left);
    EXPECT_TRUE(fresh->isFadingOut());
    EXPECT_TRUE(attached->isFadingOut());
}

TEST_F(Tooltips, AttachingWithoutAGroupStartsOne)
{
    Tooltip* tooltip = create("Ring", TooltipManager::ATTACH);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(pixels(tooltip->getWidget()->getPosition()),
              CEGUI::Vector2f(500 + TooltipManager::POINTER_CLEARANCE, 600 + TooltipManager::POINTER_CLEARANCE));

    // Also once the group's head has faded and gone.
    tooltips->fadeOutAll();
    advance(300, 2);
    EXPECT_EQ(tooltips->getTooltipCount(), 0u);
    Tooltip* next = create("Amulet", TooltipManager::ATTACH);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(tooltips->getTooltipCount(), 1u);
}

TEST_F(Tooltips, TimesShapeTheFading)
{
    // No fade-in time: displayed at the first update, and invisible.
    tooltips->setFadeInTime(0);
    Tooltip* instant = create("Scroll");
    advance(16);
    EXPECT_TRUE(instant->isDisplaying());
    advance(16, 5);
    EXPECT_EQ(instant->getWidget()->getAlpha(), 0);

    // A display time ends the display by itself; a fade-out during the fade-in
    // starts from the alpha reached and lasts the whole fade-out time.
    tooltips->setFadeInTime(200);
    tooltips->setDisplayTime(500);
    Tooltip* timed = create("Gold");
    advance(100, 3);
    EXPECT_TRUE(timed->isDisplaying());
    advance(100, 5);
    EXPECT_TRUE(timed->isDisplaying());
    advance(100);
    EXPECT_TRUE(timed->isFadingOut());

    Tooltip* interrupted = create("Helmet");
    advance(100);
    interrupted->fadeOut();
    advance(100, 2);
    EXPECT_FALSE(interrupted->isFinished());
    advance(10);
    EXPECT_TRUE(interrupted->isFinished());
    EXPECT_EQ(interrupted->getWidget(), nullptr);
}

TEST(TooltipWidget, ZeroMaximumAlphaTakesTheParentsAlpha)
{
    CEGUI::Window* parent = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "TooltipParent");
    parent->setAlpha(0.5f);
    Tooltip tooltip(parent, "LoneTooltip", 100, 100, 0, 0);
    tooltip.create("text", CEGUI::UVector2(), CEGUI::UVector2(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0)));
    tooltip.update(100);
    EXPECT_FLOAT_EQ(tooltip.getWidget()->getAlpha(), 0.5f);
    destroyAllWidgets();
}
