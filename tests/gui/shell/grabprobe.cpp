// Tells what another X client may grab while the game runs, as a desktop's
// window switcher would try it. Usage: grabprobe <window id of the game> <its state file> [free]
//   1. the keyboard must be free;
//   2. the pointer must be held by the game, whose window has the focus ("free": must stay free);
//   3. once this program's own window takes the focus, the pointer must come free;
//   4. once the game's window has the focus again, the game must take the pointer back ("free": not);
//   5. (not with "free") the game's window gets the focus while this program holds the pointer, as a
//      desktop's tool may for a moment: once it lets go, the game must take the pointer.
// Whether the pointer is held is asked without taking it, so that the question never
// makes a grab of the game fail. The game answers a change in its frames: each step waits for
// frames of the game that began after the change (its state file, VELMORA_STATE_FILE, tells
// them), however slowly it draws. Prints one line per step; exit code 0 when all hold, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace
{
/// The game's mouse moves the pointer here, in its window, when it is made (and grabs).
const int GAME_POINTER_START = 6;

/// The game's state file.
const char* s_state = nullptr;

/// The frame of the game's last state, 0 before the first.
long stateFrame()
{
    std::ifstream in(s_state);
    std::string head(32, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    long frame = 0;
    return std::sscanf(head.c_str(), "{\"frame\":%ld", &frame) == 1 ? frame : 0;
}

/// Counts the game's states from the moment it is made: the second new one comes from a frame
/// that began after that moment. A game without a new state for 60 s has stopped.
class Frames
{
public:
    Frames() : m_frame(stateFrame()), m_since(std::chrono::steady_clock::now()) {}

    /// Whether the game ran a frame that began after the start; ends the probe when the game stopped.
    bool ranOne()
    {
        const long frame = stateFrame();
        const auto now = std::chrono::steady_clock::now();
        if (frame != m_frame)
        {
            m_frame = frame;
            m_since = now;
            ++m_states;
        }
        else if (now - m_since > std::chrono::seconds(60))
        {
            std::fprintf(stderr, "grabprobe: the game wrote no state for 60 s (frame %ld)\n", m_frame);
            std::exit(1);
        }
        return m_states >= 2;
    }

private:
    long m_frame;
    std::chrono::steady_clock::time_point m_since;
    int m_states = 0;
};

/// Waits until the game ran a frame that began after the call.
void awaitFrames()
{
    Frames frames;
    while (!frames.ranOne())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

/// The server's time now: that of the event an empty change of a property of the window makes.
Time serverTime(Display* display, Window own)
{
    XChangeProperty(display, own, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, own, PropertyChangeMask, &event);
    return event.xproperty.time;
}

/// Whether another client holds the pointer. A grab with a time later than the
/// server's never succeeds: it is refused as AlreadyGrabbed while another
/// client holds the pointer, as GrabInvalidTime while it is free.
bool pointerHeld(Display* display, Window own)
{
    const Time later = serverTime(display, own) + 3600000;
    int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                              None, None, later);
    if (result == GrabSuccess)
    {
        std::fprintf(stderr, "grabprobe: a grab with a later time succeeded\n");
        std::exit(1);
    }
    return result == AlreadyGrabbed;
}

/// Asks until the pointer's grab state is the wanted one; gives up once 10 s went by (the game
/// tries a refused grab again after a while of its own) and the game ran a frame begun after the call.
bool waitForPointer(Display* display, Window own, bool heldByGame)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Frames frames;
    while (true)
    {
        // Asked after the count, so that the last answer is of the frame counted.
        const bool ran = frames.ranOne() && std::chrono::steady_clock::now() >= end;
        if (pointerHeld(display, own) == heldByGame)
            return true;
        if (ran)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

/// Whether the pointer stands where the game's mouse puts it when made, asked until the game ran a
/// frame begun after the call.
bool waitForGameMouse(Display* display, Window game)
{
    Frames frames;
    while (true)
    {
        const bool ran = frames.ranOne();
        Window root = None;
        Window child = None;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display, game, &root, &child, &rootX, &rootY, &x, &y, &mask) && x == GAME_POINTER_START &&
            y == GAME_POINTER_START)
            return true;
        if (ran)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/// Step 5: the game's window gets the focus while this program holds the pointer.
bool takenAfterAnotherGrab(Display* display, Window game, Window own)
{
    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XSync(display, False);
    if (!waitForPointer(display, own, false))
        return false;
    // Away from where the game's mouse puts the pointer: its return there shows the game's try.
    XWarpPointer(display, None, game, 0, 0, 0, 0, 300, 300);
    if (XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                     None, CurrentTime) != GrabSuccess)
    {
        std::fprintf(stderr, "grabprobe: the pointer could not be taken\n");
        return false;
    }
    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XSync(display, False);
    // The game's grab follows its pointer move in the same frame: a frame begun later finds it tried.
    bool tried = waitForGameMouse(display, game);
    awaitFrames();
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    if (!tried)
        std::fprintf(stderr, "grabprobe: the game did not move the pointer when its window got the focus\n");
    return waitForPointer(display, own, true);
}

bool report(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "free") == 0))
    {
        std::fprintf(stderr, "usage: grabprobe <window id> <state file> [free]\n");
        return 2;
    }
    s_state = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "grabprobe: no X display\n");
        return 1;
    }
    const Window game = std::strtoul(argv[1], nullptr, 0);
    const bool held = argc == 3;
    bool ok = true;

    int keyboard = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    ok = report(keyboard == GrabSuccess, "the keyboard is free") && ok;

    Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(display, own, PropertyChangeMask);
    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XSync(display, False);
    // A pointer that must stay free is asked after the game's frames that could have taken it.
    if (!held)
        awaitFrames();
    ok = report(waitForPointer(display, own, held), held ? "the game holds the pointer while its window has the focus"
                                                         : "the game leaves the pointer free") &&
         ok;

    XMapRaised(display, own);
    XSync(display, False);
    // The window must be viewable before it can take the focus (a window manager may show it late).
    for (int i = 0;; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, own, &attributes) && attributes.map_state == IsViewable)
            break;
        if (i == 6000)
        {
            std::fprintf(stderr, "grabprobe: its own window was not shown in 60 s\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XSync(display, False);
    ok =
        report(waitForPointer(display, own, false), "the pointer comes free when another window takes the focus") && ok;

    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XSync(display, False);
    if (!held)
        awaitFrames();
    ok = report(waitForPointer(display, own, held),
                held ? "the game takes the pointer back with the focus" : "the pointer stays free with the focus") &&
         ok;
    if (held)
        ok = report(takenAfterAnotherGrab(display, game, own),
                    "the game takes the pointer once another program that held it lets go") &&
             ok;
    XDestroyWindow(display, own);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
