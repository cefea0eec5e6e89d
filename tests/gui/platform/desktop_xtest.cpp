// The desktop's questions against other X clients on a display of its own.
#include "desktop.h"

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
/// A connection of its own: another client to the server.
struct Connection
{
    // display stays null when no server can be reached; the tests check this before use, and the
    // destructor then closes nothing.
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Returns GrabSuccess or the server's failure code; False means this connection gets no
    // pointer events of its own windows.
    int grabPointer() const
    {
        return XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime);
    }
    void ungrabPointer() const
    {
        XUngrabPointer(display, CurrentTime);
        // Synced so the ungrab has reached the server before the next query.
        XSync(display, False);
    }

    Display* display;
};

// Mapping takes effect asynchronously, so this polls up to 500 times at 10 ms, about 5 seconds,
// before giving up.
bool viewable(Display* display, Window window)
{
    for (int i = 0; i < 500; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

TEST(XDesktop, ThePointerQueryTellsAnotherClientsGrabAndNeverTakesThePointer)
{
    Connection own;
    Connection other;
    ASSERT_NE(nullptr, own.display) << "no X display";
    // Asks over its own connection while the grabs below come from the other one.
    desktop::PointerQuery query(own.display);

    EXPECT_FALSE(query.heldByAnother());
    // The question left the pointer free: another client takes it at once.
    ASSERT_EQ(GrabSuccess, other.grabPointer());
    EXPECT_TRUE(query.heldByAnother());
    // Asked a second time: asking leaves another client's grab in place.
    EXPECT_TRUE(query.heldByAnother());
    other.ungrabPointer();
    EXPECT_FALSE(query.heldByAnother());
    // Grabbing succeeds again after the queries, so none of them kept the pointer.
    ASSERT_EQ(GrabSuccess, other.grabPointer());
    other.ungrabPointer();

    // Without a display there is no one to ask, and the answer is false.
    desktop::PointerQuery withoutDisplay(nullptr);
    EXPECT_FALSE(withoutDisplay.heldByAnother());
}

TEST(XDesktop, AWindowNotShownHasNoFocusWithThePointerOverIt)
{
    Connection own;
    ASSERT_NE(nullptr, own.display) << "no X display";
    Display* display = own.display;
    // The focus follows the pointer, which stands in the middle of the window.
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 400, 0, 0, 0);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 200, 200);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);

    // Not yet mapped: the pointer over it gives it no focus.
    EXPECT_FALSE(desktop::hasFocus(display, window));
    XMapWindow(display, window);
    ASSERT_TRUE(viewable(display, window));
    EXPECT_TRUE(desktop::hasFocus(display, window));
    // Synced so the unmap has reached the server before asking again.
    XUnmapWindow(display, window);
    XSync(display, False);
    EXPECT_FALSE(desktop::hasFocus(display, window));
    XDestroyWindow(display, window);
}

TEST(XDesktop, WithTheFocusOnTheRootAsOnThePointersRootTheWindowUnderThePointerHasIt)
{
    Connection own;
    Connection other;
    ASSERT_NE(nullptr, own.display) << "no X display";
    Display* display = own.display;
    const Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 0, 0, 400, 400, 0, 0, 0);
    // Lies at x 500 to 700, y 0 to 200, beside ours, so x 600 at the default y 100 is on this
    // window.
    Window others = XCreateSimpleWindow(other.display, DefaultRootWindow(other.display), 500, 0, 200, 200, 0, 0, 0);
    // Another client's window lying over the lower part of ours.
    Window over = XCreateSimpleWindow(other.display, DefaultRootWindow(other.display), 0, 300, 100, 100, 0, 0, 0);
    XMapWindow(display, window);
    XMapWindow(other.display, others);
    XMapWindow(other.display, over);
    XSync(display, False);
    // Raised so it covers our window at x 0 to 100, y 300 to 400.
    XRaiseWindow(other.display, over);
    XSync(other.display, False);
    ASSERT_TRUE(viewable(display, window));
    ASSERT_TRUE(viewable(display, others));
    ASSERT_TRUE(viewable(display, over));

    struct Case
    {
        const char* what;
        Window focus;
        int pointerX;
        bool focused;
        // Last member with a default, so most cases can omit it and use y 100, within our window's
        // top part.
        int pointerY = 100;
    };
    const Case cases[] = {
        {"the pointer's root, the pointer in the window", PointerRoot, 200, true},
        {"the pointer's root, the pointer beside it", PointerRoot, 600, false},
        {"the root, the pointer in the window", root, 200, true},
        {"the root, the pointer beside it", root, 600, false},
        {"the window, the pointer beside it", window, 600, true},
        {"another client's window, the pointer in ours", others, 200, false},
        {"the pointer's root, the pointer on a window over ours", PointerRoot, 50, false, 350},
        {"the root, the pointer on a window over ours", root, 50, false, 350},
        {"the pointer's root, the pointer in ours beside the one over it", PointerRoot, 200, true, 350},
        {"the window, the pointer on a window over it", window, 50, true, 350},
    };
    for (const Case& c : cases)
    {
        XWarpPointer(display, None, root, 0, 0, 0, 0, c.pointerX, c.pointerY);
        // RevertToParent keeps the focus somewhere defined if the focused window goes away.
        XSetInputFocus(display, c.focus, RevertToParent, CurrentTime);
        XSync(display, False);
        EXPECT_EQ(c.focused, desktop::hasFocus(display, window)) << c.what;
    }
    // Puts the focus back on the pointer's root for the tests that follow.
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XDestroyWindow(display, window);
    XSync(display, False);
}

TEST(XDesktop, AWindowInAnotherClientsFrameHasTheFocusWithThePointerInIt)
{
    Connection own;
    Connection manager;
    ASSERT_NE(nullptr, own.display) << "no X display";
    Display* display = own.display;
    const Window root = DefaultRootWindow(display);
    // A window manager's frame around ours, as a reparenting one puts it.
    Window frame = XCreateSimpleWindow(manager.display, DefaultRootWindow(manager.display), 0, 0, 420, 440, 0, 0, 0);
    XSync(manager.display, False);
    Window window = XCreateSimpleWindow(display, root, 0, 0, 400, 400, 0, 0, 0);
    // Our connection moves its window into the other client's frame, so its parent is a window it
    // does not own.
    XReparentWindow(display, window, frame, 10, 30);
    XMapWindow(display, window);
    // The frame is mapped after the window, so the window becomes viewable together with it.
    XMapWindow(manager.display, frame);
    XSync(manager.display, False);
    ASSERT_TRUE(viewable(display, window));

    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XWarpPointer(display, None, root, 0, 0, 0, 0, 200, 200);
    XSync(display, False);
    EXPECT_TRUE(desktop::hasFocus(display, window));
    // On the frame's title bar, outside our window.
    XWarpPointer(display, None, root, 0, 0, 0, 0, 200, 10);
    XSync(display, False);
    EXPECT_FALSE(desktop::hasFocus(display, window));
    XDestroyWindow(display, window);
    XSync(display, False);
}
