#ifndef VELMORA_QUITSIGNALS_H
#define VELMORA_QUITSIGNALS_H

/// The signals that ask the program to end: SIGINT (Ctrl+C in its terminal), SIGTERM (a shutdown,
/// a logout, kill) and SIGHUP (its terminal closed). Their handlers only count them; the frame loop
/// takes the count and ends the program in order.
namespace quitsignals
{
/// Installs the handlers. A signal that was ignored when the program started (nohup, a background
/// job) stays ignored. SIGPIPE is ignored: the end goes on when the program's output has no reader
/// left. Undone by uninstall.
void install();
/// Puts back the handlers that install found.
void uninstall();

struct Taken
{
    /// How many came since the last take.
    int count = 0;
    /// The last of them; 0 when none came.
    int signal = 0;
};
/// The signals that came since the last call.
Taken take();
/// "SIGINT", "SIGTERM" or "SIGHUP"; "signal" for any other.
const char* name(int signal);
} // namespace quitsignals

#endif
