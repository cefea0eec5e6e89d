/*
 * Holds the X CLIPBOARD selection for the game, or keeps the text in the object when no display
 * opens. Each instance has its own X connection and a hidden 1x1 window that owns the selection
 * and receives converted text: write claims ownership, and read returns the held text or asks the
 * owner to convert into a property and waits for SelectionNotify. Events met meanwhile, and in
 * processEvents, go to handleEvent, which drops the text on a SelectionClear and answers other
 * clients' requests. One error handler, installed with the first instance and removed with the
 * last, keeps X errors on these connections from ending the program.
 */
#include "systemclipboard.h"

#include "logger.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
Display* xdisplay(void* display)
{
    return static_cast<Display*>(display);
}

/// The largest text read in one piece; bigger texts come in increments,
/// which the game never pastes.
const long MAX_READ_LONGS = 1 << 16;

/// The connections of the clipboards alive, and the handler that was installed
/// before theirs.
std::vector<Display*> s_displays;
XErrorHandler s_previousHandler = nullptr;

/// A requester's window may be gone before the answer is written: Xlib's default
/// handler would end the program for that. Errors on a clipboard's connection
/// are logged; the others go on to the handler installed before.
int handleXError(Display* display, XErrorEvent* error)
{
    if (std::find(s_displays.begin(), s_displays.end(), display) == s_displays.end())
        return s_previousHandler != nullptr ? s_previousHandler(display, error) : 0;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    LOG_WARNING("The clipboard's X request %d failed: %s", static_cast<int>(error->request_code), text);
    return 0;
}

void addErrorHandling(Display* display)
{
    // Only the first clipboard installs the handler, so s_previousHandler keeps the one found
    // before any clipboard existed; later clipboards only add their connection.
    if (s_displays.empty())
        s_previousHandler = XSetErrorHandler(handleXError);
    s_displays.push_back(display);
}

void removeErrorHandling(Display* display)
{
    s_displays.erase(std::remove(s_displays.begin(), s_displays.end(), display), s_displays.end());
    if (!s_displays.empty())
        return;
    // A handler installed after this one stays.
    XErrorHandler current = XSetErrorHandler(s_previousHandler);
    // XSetErrorHandler returned the handler it replaced; when that is not handleXError, it was
    // installed later and is put back in place.
    if (current != handleXError)
        XSetErrorHandler(current);
}

std::string latin1ToUtf8(const unsigned char* data, unsigned long count)
{
    std::string text;
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned char c = data[i];
        // Latin-1 maps each byte to the code point of the same value, so bytes from 0x80 up take
        // two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
        if (c < 0x80)
            text += static_cast<char>(c);
        else
        {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
} // namespace

SystemClipboard::SystemClipboard(bool useDisplay, const char* display)
{
    // Without useDisplay no connection is tried, and the clipboard runs with m_display null, just
    // as after a failed open.
    Display* d = useDisplay ? XOpenDisplay(display) : nullptr;
    if (d == nullptr)
    {
        LOG_INFO("No X display: the clipboard stays inside the game");
        return;
    }
    m_display = d;
    addErrorHandling(d);
    m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, m_window, PropertyChangeMask);
    m_clipboard = XInternAtom(d, "CLIPBOARD", False);
    m_utf8 = XInternAtom(d, "UTF8_STRING", False);
    m_targets = XInternAtom(d, "TARGETS", False);
    m_incr = XInternAtom(d, "INCR", False);
    m_property = XInternAtom(d, "VELMORA_CLIPBOARD", False);
    XFlush(d);
}

SystemClipboard::~SystemClipboard()
{
    if (m_display == nullptr)
        return;
    XDestroyWindow(xdisplay(m_display), m_window);
    // The errors of requests still on the way arrive before the handler goes.
    XSync(xdisplay(m_display), False);
    // Removed after the XSync and before the close, so every late error of this connection still
    // meets handleXError.
    removeErrorHandling(xdisplay(m_display));
    XCloseDisplay(xdisplay(m_display));
}

bool SystemClipboard::write(const std::string& text)
{
    if (m_display == nullptr)
    {
        m_text = text;
        m_owner = true;
        return true;
    }
    Display* d = xdisplay(m_display);
    XSetSelectionOwner(d, m_clipboard, m_window, CurrentTime);
    // XSetSelectionOwner reports no failure itself, so ownership is checked by asking the server.
    if (XGetSelectionOwner(d, m_clipboard) != m_window)
    {
        LOG_ERROR("Could not take the clipboard");
        return false;
    }
    m_text = text;
    m_owner = true;
    LOG_DEBUG("Clipboard holds %zu bytes", text.size());
    return true;
}

SystemClipboard::ReadResult SystemClipboard::read(std::string& text, int waitMs)
{
    text.clear();
    if (m_display != nullptr)
    {
        // Pending events come first, so a SelectionClear already queued has dropped the old text
        // before ownership is judged.
        processEvents();
        Window owner = XGetSelectionOwner(xdisplay(m_display), m_clipboard);
        if (owner == None)
            return ReadResult::NoText;
        m_owner = owner == m_window;
    }
    // Owner or no display: the held text is the answer. With no display and nothing written,
    // m_owner is false and there is no text.
    if (m_display == nullptr || m_owner)
    {
        if (!m_owner)
            return ReadResult::NoText;
        text = m_text;
        return ReadResult::Text;
    }
    Display* d = xdisplay(m_display);
    // The property is emptied first so a value left from an earlier read cannot pass for this
    // answer.
    XDeleteProperty(d, m_window, m_property);
    // Asks the owner to write the text as UTF8_STRING into m_property on the own window; the owner
    // answers with a SelectionNotify.
    XConvertSelection(d, m_clipboard, m_utf8, m_property, m_window, CurrentTime);
    XFlush(d);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    XEvent event;
    for (;;)
    {
        while (XPending(d) > 0)
        {
            XNextEvent(d, &event);
            if (event.type != SelectionNotify || event.xselection.selection != m_clipboard)
            {
                handleEvent(&event);
                continue;
            }
            // A property of None is the owner's refusal of the conversion.
            if (event.xselection.property == None)
                return ReadResult::NoText;
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // Reads up to MAX_READ_LONGS 32-bit units, 262144 bytes of 8-bit text, and deletes the
            // property (True); after counts the bytes left unread, so longer text or an INCR
            // transfer gives TooLarge.
            int status = XGetWindowProperty(d, m_window, m_property, 0, MAX_READ_LONGS, True, AnyPropertyType, &type,
                                            &format, &count, &after, &data);
            ReadResult result = ReadResult::NoText;
            if (status != Success)
                result = ReadResult::NoText;
            else if (type == m_incr || after > 0)
                result = ReadResult::TooLarge;
            else if (format == 8 && type == m_utf8 && data != nullptr)
            {
                text.assign(reinterpret_cast<const char*>(data), count);
                result = ReadResult::Text;
            }
            else if (format == 8 && type == XA_STRING && data != nullptr)
            {
                text = latin1ToUtf8(data, count);
                result = ReadResult::Text;
            }
            if (data != nullptr)
                XFree(data);
            return result;
        }
        // Nothing matching yet: the time left until the deadline bounds the wait for the
        // connection's socket to become readable, after which the queue is read again.
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            LOG_WARNING("The clipboard's owner did not answer in %d ms", waitMs);
            return ReadResult::NoText;
        }
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

void SystemClipboard::processEvents()
{
    if (m_display == nullptr)
        return;
    Display* d = xdisplay(m_display);
    XEvent event;
    while (XPending(d) > 0)
    {
        XNextEvent(d, &event);
        handleEvent(&event);
    }
}

void SystemClipboard::handleEvent(void* e)
{
    auto* event = static_cast<XEvent*>(e);
    // A clear that comes after the selection was taken back is stale.
    if (event->type == SelectionClear && event->xselectionclear.selection == m_clipboard &&
        XGetSelectionOwner(xdisplay(m_display), m_clipboard) != m_window)
    {
        m_owner = false;
        m_text.clear();
    }
    else if (event->type == SelectionRequest)
        answerRequest(e);
}

void SystemClipboard::answerRequest(void* e)
{
    Display* d = xdisplay(m_display);
    const XSelectionRequestEvent& request = static_cast<XEvent*>(e)->xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the target's atom stands for it.
    Atom property = request.property == None ? request.target : request.property;
    // None in the reply tells the requester the conversion was refused; it stays so for any target
    // other than TARGETS and UTF8_STRING, or when the clipboard is not held.
    reply.property = None;
    if (m_owner && request.selection == m_clipboard)
    {
        if (request.target == m_targets)
        {
            Atom targets[] = {m_targets, m_utf8};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets), 2);
            reply.property = property;
        }
        else if (request.target == m_utf8)
        {
            XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
            reply.property = property;
        }
    }
    // The reply is sent in every case so the requester never waits in vain; with NoEventMask it
    // goes to the client that created the requestor window.
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}
