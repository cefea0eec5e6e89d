// Another X client on the CLIPBOARD selection, for the clipboard's tests.
//   clipboardpeer -o        prints the owner's UTF8_STRING text, exit 1 when there is none
//   clipboardpeer -i TEXT   owns the selection with TEXT and serves it until another
//                           client takes the selection over (or 20 s have passed);
//                           prints "ready" once it owns the selection
//   clipboardpeer -q        owns the selection and never answers a request
//   clipboardpeer -g        asks the owner for the text and leaves at once: its
//                           window is gone before the answer comes
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Checks XPending first because events already read into Xlib's queue no longer show up on the
// socket.
bool waitForEvent(Display* display, int ms)
{
    if (XPending(display) > 0)
        return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Data on the socket need not be a whole event, so XPending is asked again after poll.
    return poll(&fd, 1, ms) > 0 && XPending(display) > 0;
}

int readSelection(Display* display, Window window, Atom clipboard, Atom utf8)
{
    // The property on the peer's own window that the owner is asked to fill with the text.
    Atom property = XInternAtom(display, "PEER_CLIPBOARD", False);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    // Gives up after 5 seconds without a SelectionNotify, exiting 1.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
    {
        if (!waitForEvent(display, 100))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify)
            continue;
        // None means there was no owner or it refused UTF8_STRING.
        if (event.xselection.property == None)
            return 1;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4 MiB is read; True deletes the property once
        // read.
        XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        if (type != utf8 || data == nullptr)
            return 1;
        // Raw bytes without a newline, so the test can compare the output with the copied text
        // exactly.
        std::fwrite(data, 1, count, stdout);
        XFree(data);
        return 0;
    }
    return 1;
}

int serveSelection(Display* display, Window window, Atom clipboard, Atom utf8, const std::string& text, bool answer)
{
    Atom targets = XInternAtom(display, "TARGETS", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // Ownership can be refused without an error, so it is checked before claiming it.
    if (XGetSelectionOwner(display, clipboard) != window)
        return 1;
    // Printed only once the selection is owned; the test waits for this line before reading the
    // clipboard.
    std::printf("ready\n");
    std::fflush(stdout);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        if (!waitForEvent(display, 100))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        // Another client took the selection, which ends the peer with exit 0.
        if (event.type == SelectionClear)
            return 0;
        // With answer false (-q) requests are read and dropped, so the requester gets no reply at
        // all.
        if (event.type != SelectionRequest || !answer)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Left at None for any target other than UTF8_STRING and TARGETS, which tells the
        // requester the target is refused.
        reply.property = None;
        if (request.target == utf8)
        {
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            reply.property = request.property;
        }
        else if (request.target == targets)
        {
            // Format 32 takes an array of longs, which Atom is in Xlib; the count 2 is the number
            // of atoms.
            Atom list[] = {targets, utf8};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), 2);
            reply.property = request.property;
        }
        // Sent to the requestor with no event mask, so it goes to the client that created that
        // window.
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
    // Running out of the 20 seconds also ends with 0.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // -i needs exactly one text argument; every other mode takes none.
    bool in = argc == 3 && std::strcmp(argv[1], "-i") == 0;
    bool quiet = argc == 2 && std::strcmp(argv[1], "-q") == 0;
    bool gone = argc == 2 && std::strcmp(argv[1], "-g") == 0;
    if (!in && !quiet && !gone && !(argc == 2 && std::strcmp(argv[1], "-o") == 0))
    {
        std::fprintf(stderr, "usage: clipboardpeer -o | -i TEXT | -q | -g\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "clipboardpeer: no X display\n");
        return 1;
    }
    // An unmapped 1x1 window, needed both as selection owner and as requestor.
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (gone)
    {
        XConvertSelection(display, clipboard, utf8, XInternAtom(display, "PEER_CLIPBOARD", False), window, CurrentTime);
        // XSync makes sure the request reached the server before closing destroys the window the
        // answer is meant for.
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    // -q owns the selection with empty text and never answers.
    int rc = in || quiet ? serveSelection(display, window, clipboard, utf8, in ? argv[2] : "", in)
                         : readSelection(display, window, clipboard, utf8);
    XCloseDisplay(display);
    return rc;
}
