#ifndef VELMORA_DESKTOP_H
#define VELMORA_DESKTOP_H

#include <string>

/// What the client asks of the Linux desktop: the screen, the window icon and
/// the system fonts.
namespace desktop
{
struct ScreenMode
{
    int width = 1024;
    int height = 768;
    int depth = 32;
    /// False when no display answered: the values are the fallback, not the desktop's.
    bool read = false;
};

/// The default screen's size and depth through a short-lived X connection;
/// the fallback values, with a log line, when no display answers.
ScreenMode queryScreen();
/// Puts the program's icon on the X window (its id); false, with a log line,
/// when there is no display.
bool setWindowIcon(unsigned long window);
/// Takes the window's frame and title bar away and puts it at the top left
/// corner (a window covering the desktop).
bool makeBorderless(unsigned long window);
/// Makes the window manager's close button ask the window to close
/// (WM_DELETE_WINDOW) instead of ending the program's X connection.
bool acceptCloseRequests(unsigned long window);
/// Makes the atom of a close request ("WM_DELETE_WINDOW") exist on the X server and holds the
/// connection that made it while it lives. The window library takes the atom only if it exists when
/// it opens its display, and drops every close request when it has none; and a server forgets its
/// atoms when its last client leaves.
class CloseRequestAtom
{
public:
    CloseRequestAtom();
    ~CloseRequestAtom();
    CloseRequestAtom(const CloseRequestAtom&) = delete;
    CloseRequestAtom& operator=(const CloseRequestAtom&) = delete;

    /// Whether the window library's atom (its window's "ATOM") is the close request's;
    /// false, with a warning, when it is not. True without a display.
    bool matches(unsigned long atom) const;

private:
    void* m_display = nullptr;
    unsigned long m_atom = 0;
};
/// Whether the window manager asked to close the window since the last call:
/// takes the window's WM_DELETE_WINDOW messages from the display's queue
/// (display: the Display* that created the window).
bool takeCloseRequest(void* display, unsigned long window);
/// Whether the window has the keyboard focus (with the focus following the
/// pointer, or on the root window: whether it is the topmost window under the
/// pointer, or inside that one). display: a Display* of the window's screen.
bool hasFocus(void* display, unsigned long window);
/// Asks whether another X client holds the pointer, without ever taking it: the
/// question cannot make that client's grab, or one it is about to ask for, fail.
class PointerQuery
{
public:
    /// display: a Display* that outlives the query.
    explicit PointerQuery(void* display);
    ~PointerQuery();
    PointerQuery(const PointerQuery&) = delete;
    PointerQuery& operator=(const PointerQuery&) = delete;

    /// True while another client (another connection of this program too)
    /// holds the pointer; false while it is free or without a display.
    bool heldByAnother();

private:
    void* m_display;
    /// An unmapped window of its own, whose property changes give the server's time.
    unsigned long m_window = 0;
};
/// Calls the function when the program's connection to the X server is lost (the server ended, as at
/// a logout); when it returns, the program ends as X ends it then. Once at most; null takes it away.
void onConnectionLost(void (*lost)());
/// The folder of the DejaVu fonts.
std::string systemFontFolder();
} // namespace desktop

#endif
