#include "quitsignals.h"

#include <csignal>

namespace quitsignals
{
namespace
{
const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
const int SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

// Written by the handler only: the handler of one of the signals blocks the others.
volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_last = 0;
// Read by the frame loop only.
std::sig_atomic_t g_taken = 0;

struct sigaction g_previous[SIGNAL_COUNT];
bool g_installed[SIGNAL_COUNT] = {};
struct sigaction g_previousPipe;
bool g_pipeIgnored = false;

void note(int signal)
{
    g_last = signal;
    g_received = g_received + 1;
}
} // namespace

void install()
{
    struct sigaction action = {};
    action.sa_handler = note;
    // Calls interrupted by a signal go on: the frame loop sees it after them.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : SIGNALS)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < SIGNAL_COUNT; ++i)
    {
        if (g_installed[i] || sigaction(SIGNALS[i], nullptr, &g_previous[i]) != 0 ||
            g_previous[i].sa_handler == SIG_IGN)
            continue;
        g_installed[i] = sigaction(SIGNALS[i], &action, nullptr) == 0;
    }
    // The program's output may go to a reader that the same hangup ended (a pipe to tee): its end is
    // written all the same, into a broken pipe.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (!g_pipeIgnored)
        g_pipeIgnored = sigaction(SIGPIPE, &ignore, &g_previousPipe) == 0;
}

void uninstall()
{
    for (int i = 0; i < SIGNAL_COUNT; ++i)
    {
        if (g_installed[i])
            sigaction(SIGNALS[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    if (g_pipeIgnored)
        sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_pipeIgnored = false;
}

Taken take()
{
    Taken taken;
    const std::sig_atomic_t received = g_received;
    taken.count = static_cast<int>(received - g_taken);
    g_taken = received;
    if (taken.count > 0)
        taken.signal = static_cast<int>(g_last);
    return taken;
}

const char* name(int signal)
{
    switch (signal)
    {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal";
    }
}
} // namespace quitsignals
