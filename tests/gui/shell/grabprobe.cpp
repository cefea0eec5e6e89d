// Tells what another X client may grab while the game runs, as a desktop's
// window switcher would try it. Usage: grabprobe <window id of the game> [free]
//   1. the keyboard must be free;
//   2. the pointer must be held by the game, whose window has the focus ("free": must stay free);
//   3. once this program's own window takes the focus, the pointer must come free;
//   4. once the game's window has the focus again, the game must take the pointer back ("free": not).
// Prints one line per step; exit code 0 when all hold, 1 otherwise.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
int grabPointer(Display* display)
{
    int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                              None, None, CurrentTime);
    if (result == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return result;
}

/// Asks until the pointer's grab state is the wanted one, for at most 10 s.
bool waitForPointer(Display* display, bool heldByGame)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        if ((grabPointer(display) != GrabSuccess) == heldByGame)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool report(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "free") == 0))
    {
        std::fprintf(stderr, "usage: grabprobe <window id> [free]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "grabprobe: no X display\n");
        return 1;
    }
    const Window game = std::strtoul(argv[1], nullptr, 0);
    const bool held = argc == 2;
    bool ok = true;

    int keyboard = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    ok = report(keyboard == GrabSuccess, "the keyboard is free") && ok;

    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XSync(display, False);
    // A pointer that must stay free is asked after the game had time to take it.
    if (!held)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    ok = report(waitForPointer(display, held), held ? "the game holds the pointer while its window has the focus"
                                                    : "the game leaves the pointer free") &&
         ok;

    Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(display, own);
    XSync(display, False);
    // The window must be viewable before it can take the focus.
    for (int i = 0; i < 100; ++i)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, own, &attributes);
        if (attributes.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XSync(display, False);
    ok = report(waitForPointer(display, false), "the pointer comes free when another window takes the focus") && ok;

    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XDestroyWindow(display, own);
    XSync(display, False);
    if (!held)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    ok = report(waitForPointer(display, held),
                held ? "the game takes the pointer back with the focus" : "the pointer stays free with the focus") &&
         ok;
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
