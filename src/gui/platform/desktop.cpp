#include "desktop.h"

#include "logger.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <vector>

namespace desktop
{
namespace
{
const int ICON_SIZE = 32;

/// A round shield, gold on dark red, as _NET_WM_ICON wants it: width,
/// height, then ARGB pixels, each in a long.
std::vector<unsigned long> iconPixels()
{
    std::vector<unsigned long> data = {ICON_SIZE, ICON_SIZE};
    const float centre = (ICON_SIZE - 1) / 2.0f;
    for (int y = 0; y < ICON_SIZE; ++y)
    {
        for (int x = 0; x < ICON_SIZE; ++x)
        {
            float dx = x - centre;
            float dy = y - centre;
            float d2 = dx * dx + dy * dy;
            unsigned long pixel = 0;
            if (d2 <= 15.5f * 15.5f)
                pixel = d2 <= 11.0f * 11.0f ? 0xFF8A1C1C : 0xFFD4A52A;
            if (d2 <= 4.0f * 4.0f)
                pixel = 0xFFD4A52A;
            data.push_back(pixel);
        }
    }
    return data;
}
/// Runs the change on a short-lived connection; false when there is no display or window.
bool withWindow(unsigned long window, const std::function<void(Display*)>& change)
{
    if (window == 0)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    change(display);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}
} // namespace

ScreenMode queryScreen()
{
    ScreenMode mode;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        const char* named = XDisplayName(nullptr);
        if (*named == '\0')
            LOG_INFO("No X display, assuming a screen of %d x %d, %d bits", mode.width, mode.height, mode.depth);
        else
            LOG_WARNING("The desktop's size could not be read: the X display %s did not answer; assuming %d x %d, "
                        "%d bits",
                        named, mode.width, mode.height, mode.depth);
        return mode;
    }
    int screen = DefaultScreen(display);
    mode.width = DisplayWidth(display, screen);
    mode.height = DisplayHeight(display, screen);
    int depth = DefaultDepth(display, screen);
    // A 24-bit visual is stored in 32 bits per pixel.
    mode.depth = depth == 24 ? 32 : depth;
    mode.read = true;
    XCloseDisplay(display);
    return mode;
}

bool setWindowIcon(unsigned long window)
{
    bool done = withWindow(window,
                           [window](Display* display)
                           {
                               std::vector<unsigned long> data = iconPixels();
                               Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
                               XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                                               reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()));
                           });
    if (!done)
        LOG_INFO("No X display: the window keeps the default icon");
    return done;
}

bool makeBorderless(unsigned long window)
{
    return withWindow(window,
                      [window](Display* display)
                      {
                          // The Motif hints are what window managers read for decorations: flags 2 (decorations),
                          // decorations 0.
                          const long hints[5] = {2, 0, 0, 0, 0};
                          Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
                          XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                                          reinterpret_cast<const unsigned char*>(hints), 5);
                          XMoveWindow(display, window, 0, 0);
                      });
}

bool acceptCloseRequests(unsigned long window)
{
    return withWindow(window,
                      [window](Display* display)
                      {
                          Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
                          XSetWMProtocols(display, window, &deleteWindow, 1);
                      });
}

CloseRequestAtom::CloseRequestAtom()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    m_display = display;
    m_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
}

CloseRequestAtom::~CloseRequestAtom()
{
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

bool CloseRequestAtom::matches(unsigned long atom) const
{
    if (m_display == nullptr || atom == m_atom)
        return true;
    LOG_WARNING("The window library does not know the atom of a close request (%lu, not %lu): a close request "
                "that its message pump takes is lost",
                atom, m_atom);
    return false;
}

bool takeCloseRequest(void* display, unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    Display* x = static_cast<Display*>(display);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    bool requested = false;
    XEvent event;
    while (XCheckTypedWindowEvent(x, window, ClientMessage, &event))
    {
        if (event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            requested = true;
    }
    return requested;
}

bool hasFocus(void* display, unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    Display* x = static_cast<Display*>(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // Only the program's own window is asked about: another one may be gone by now.
    if (focus != PointerRoot && focus != DefaultRootWindow(x))
        return focus == window;
    // With the focus on the root window (where it reverts to when its holder goes) as with the pointer's
    // root, the keys go to the window under the pointer: the topmost one shown there, which may lie over
    // ours. Down from the root through the windows that hold the pointer (a window manager's frame
    // holds ours) until ours or none.
    Window under = DefaultRootWindow(x);
    for (int depth = 0; depth < 32 && under != None; ++depth)
    {
        if (under == window)
            return true;
        Window root = None;
        Window child = None;
        int rootX = 0;
        int rootY = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(x, under, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
            return false;
        under = child;
    }
    return false;
}

PointerQuery::PointerQuery(void* display) : m_display(display)
{
    if (display == nullptr)
        return;
    Display* x = static_cast<Display*>(display);
    m_window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(x, m_window, PropertyChangeMask);
}

PointerQuery::~PointerQuery()
{
    if (m_window != 0)
        XDestroyWindow(static_cast<Display*>(m_display), m_window);
}

bool PointerQuery::heldByAnother()
{
    if (m_window == 0)
        return false;
    Display* x = static_cast<Display*>(m_display);
    // The server's time: that of the event an (empty) change of a property makes.
    const Atom stamp = XInternAtom(x, "VELMORA_TIME", False);
    XChangeProperty(x, m_window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(x, m_window, PropertyChangeMask, &event);
    // A grab with a time after the server's is refused: as already grabbed while
    // another client holds the pointer, otherwise as an invalid time. An hour
    // ahead stays ahead however long the request takes.
    const Time later = event.xproperty.time + 3600000;
    int result =
        XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, later);
    if (result == GrabSuccess)
    {
        LOG_WARNING("The X server took the pointer for a question about it: letting it go");
        XUngrabPointer(x, CurrentTime);
        XFlush(x);
    }
    return result == AlreadyGrabbed;
}

namespace
{
void (*g_connectionLost)() = nullptr;
XIOErrorHandler g_foundIOErrorHandler = nullptr;

int connectionLost(Display* display)
{
    void (*lost)() = g_connectionLost;
    g_connectionLost = nullptr;
    if (lost != nullptr)
        lost();
    // The handler found says which display went and ends the program.
    return g_foundIOErrorHandler != nullptr ? g_foundIOErrorHandler(display) : 0;
}
} // namespace

void onConnectionLost(void (*lost)())
{
    g_connectionLost = lost;
    const XIOErrorHandler previous = XSetIOErrorHandler(lost != nullptr ? connectionLost : g_foundIOErrorHandler);
    if (lost != nullptr && previous != connectionLost)
        g_foundIOErrorHandler = previous;
}

std::string systemFontFolder()
{
    return "/usr/share/fonts/truetype/dejavu";
}
} // namespace desktop
