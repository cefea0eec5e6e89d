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

TEST_F(Tooltips, TheTooltipKeepsAwayFromTheMouse)
{
    // Mouse in the lower half: top left, 20 pixels from both edges.
    Tooltip* top = create("Shield");
    EXPECT_EQ(pixels(top->getWidget()->getPosition()), CEGUI::Vector2f(20, 20));
    const CEGUI::UVector2 size = getTooltipSize("Shield", font());
    EXPECT_EQ(top->getWidget()->getSize(), CEGUI::USize(size.d_x, size.d_y));

    // Mouse in the upper half: the bottom edge 110 pixels above the screen's.
    moveMouse(500, 100);
    Tooltip* bottom = create("Shield\nArmour 4");
    const CEGUI::Rectf area = bottom->getWidget()->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(area.left(), 20);
    EXPECT_NEAR(area.bottom(), TEST_DISPLAY_HEIGHT - 110, 0.5f);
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
    EXPECT_EQ(pixels(tooltip->getWidget()->getPosition()), CEGUI::Vector2f(20, 20));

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
