/*
 * Checks the behaviour that the Window base class gives every game window, through CountingWindow,
 * a frame with one button that counts its clicks. The fixture puts that window on a fresh sheet
 * that becomes the GUI context's root. Each test either fires CEGUI events straight at a widget or
 * injects mouse input through the context. The tests show that clicks on the background stop at
 * the window, that a double click on a button reaches it as two single clicks, and that the base
 * class setters write to a widget only when its value differs.
 */
#include "widgetregistry.h"
#include "window.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
/// A window built in code as the game windows are: a frame whose background
/// catches clicks and a button that counts its clicks.
class CountingWindow : public Window
{
public:
    // Window(nullptr) gives it no document. The frame is built here and stored in m_window, then
    // registered so that tests find CountingButton by name; consumeClicks and noMultiClick are the
    // base class hooks under test.
    CountingWindow() : Window(nullptr)
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        m_window = manager.createWindow("TaharezLook/StaticImage", "CountingWindow");
        m_window->setSize(CEGUI::USize(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.5f, 0)));
        CEGUI::Window* button = manager.createWindow("TaharezLook/Button", "CountingButton");
        button->setPosition(CEGUI::UVector2(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.5f, 0)));
        button->setSize(CEGUI::USize(CEGUI::UDim(0.2f, 0), CEGUI::UDim(0.2f, 0)));
        m_window->addChild(button);
        widgetregistry::add(m_window);
        consumeClicks(m_window);
        noMultiClick(button);
        button->subscribeEvent(CEGUI::PushButton::EventClicked,
                               CEGUI::Event::Subscriber(&CountingWindow::onClicked, this));
        // This sets the button's text to 0, so the first update finds that text unchanged.
        updateTranslation();
    }

    // Each setter writes only on a change, so the first update after construction changes just the
    // frame's text: the button already reads 0 and its alpha is already 1.
    void update() override
    {
        CEGUI::Window* button = widgetregistry::get("CountingButton");
        setText(button, std::to_string(clicks));
        setTooltipText(button, "Clicked " + std::to_string(clicks));
        setProperty(m_window, "Text", "Clicks: " + std::to_string(clicks));
        setAlpha(button, clicks > 0 ? 0.5f : 1.0f);
        setVisible(button, true);
    }

    void updateTranslation() override { setText(widgetregistry::get("CountingButton"), "0"); }

    int clicks = 0;

private:
    // Returning true marks the click as handled.
    bool onClicked(const CEGUI::EventArgs&)
    {
        ++clicks;
        return true;
    }
};

class WindowBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "WindowBaseSheet");
        sheet->addChild(window.getCEGUIWindow());
        context().setRootWindow(sheet);
    }

    void TearDown() override { destroyAllWidgets(); }

    static CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }

    /// Presses and releases the button at the pixel; whether the GUI took the press.
    static bool click(float x, float y, CEGUI::MouseButton button = CEGUI::LeftButton)
    {
        context().injectMousePosition(x, y);
        // Only the down event's handled flag is returned; the up event is sent to complete the
        // click.
        bool handled = context().injectMouseButtonDown(button);
        context().injectMouseButtonUp(button);
        return handled;
    }

    CountingWindow window;
    CEGUI::Window* sheet = nullptr;
};
} // namespace

TEST_F(WindowBase, ClicksOnTheBackgroundStopAtTheWindow)
{
    // Handled by the root, so the view passes them no further; a plain widget leaves them unhandled.
    CEGUI::Window* plain = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticImage", "Plain");
    // Each of the three buttons is tried on the window and on a plain widget that is attached
    // nowhere.
    for (CEGUI::MouseButton button : {CEGUI::LeftButton, CEGUI::RightButton, CEGUI::MiddleButton})
    {
        CEGUI::MouseEventArgs press(window.getCEGUIWindow());
        press.button = button;
        window.getCEGUIWindow()->fireEvent(CEGUI::Window::EventMouseButtonDown, press);
        EXPECT_GT(press.handled, 0u) << button;
        CEGUI::MouseEventArgs pressPlain(plain);
        pressPlain.button = button;
        plain->fireEvent(CEGUI::Window::EventMouseButtonDown, pressPlain);
        EXPECT_EQ(pressPlain.handled, 0u) << button;
    }
    // The frame itself does not ask for multi-click events either.
    EXPECT_FALSE(window.getCEGUIWindow()->wantsMultiClickEvents());
    // A right click on the background is taken by the GUI but does not press the counting button.
    EXPECT_TRUE(click(100, 100, CEGUI::RightButton));
    EXPECT_EQ(window.clicks, 0);
}

TEST_F(WindowBase, ADoubleClickOnAButtonArrivesAsTwoClicks)
{
    // With multi-click events off, the second press within the double-click time still raises a
    // plain click.
    click(300, 230);
    click(300, 230);
    EXPECT_EQ(window.clicks, 2);
}

TEST_F(WindowBase, AnUpdateWithoutChangesWritesNothing)
{
    // This counts text and alpha changes of the button and text changes of the frame; the tooltip
    // has no subscription, so it is read back instead.
    int writes = 0;
    auto count = [&writes](const CEGUI::EventArgs&)
    {
        ++writes;
        return true;
    };
    CEGUI::Window* button = widgetregistry::get("CountingButton");
    button->subscribeEvent(CEGUI::Window::EventTextChanged, CEGUI::Event::Subscriber(count));
    button->subscribeEvent(CEGUI::Window::EventAlphaChanged, CEGUI::Event::Subscriber(count));
    window.getCEGUIWindow()->subscribeEvent(CEGUI::Window::EventTextChanged, CEGUI::Event::Subscriber(count));
    window.update();
    EXPECT_EQ(writes, 1); // the window's text
    EXPECT_EQ(button->getTooltipText(), "Clicked 0");

    click(300, 230);
    writes = 0;
    window.update();
    EXPECT_EQ(writes, 3); // both texts and the button's alpha
    EXPECT_EQ(button->getText(), "1");
    EXPECT_EQ(button->getAlpha(), 0.5f);
    writes = 0;
    // Nothing has changed since the last update, so none of the setters writes.
    window.update();
    EXPECT_EQ(writes, 0);
}
