/*
 * Opens its own connection to the default X display and turns auto-repeat on. It sets the core
 * keyboard's repeat delay and interval through XKB, then syncs before closing.
 */
#include "desktopkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool setDesktopKeyRepeat(int delayMs, int intervalMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XAutoRepeatOn(display);
    bool ok = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delayMs),
                                   static_cast<unsigned>(intervalMs)) != 0;
    // Waits until the server has handled both requests, so the new rate is in effect when the
    // display closes.
    XSync(display, False);
    XCloseDisplay(display);
    return ok;
}
